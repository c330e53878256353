// Framed memory images with 50 variables streamed through a pseudo-terminal
// into the serial terminal page in memory-map mode: frames decoded per
// second, frames lost (by the image's frame counter) and the worst lateness
// of a 10 ms timer on the GUI thread, with and without the curve window.
//
// Usage: variable_frames_bench [seconds] [frames per second]   (10 and 2000)

#include "app/app_state.h"
#include "app/ini_file.h"
#include "app/port_tables.h"
#include "app/services.h"
#include "serial/serial_link.h"
#include "serial/serial_terminal_page.h"
#include "tests/support/scripted_dialogs.h"
#include "tools/devsim/devsim.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

namespace {

constexpr int kImageSize = 64;
constexpr int kVariables = 50; // the counter and 49 bytes

// Image `n`: the frame counter as four 7-bit digits (so the image never
// holds the end mark FE DC), then bytes that change with every frame.
QByteArray frame(uint32_t n) {
    QByteArray image(kImageSize, '\0');
    for (int i = 0; i < 4; ++i)
        image[i] = static_cast<char>((n >> (7 * i)) & 0x7F);
    for (int i = 4; i < 4 + kVariables - 1; ++i)
        image[i] = static_cast<char>((n + static_cast<uint32_t>(i)) & 0x7F);
    return QByteArray("\xA5\x5A", 2) + image + QByteArray("\xFE\xDC", 2);
}

uint32_t counterOf(uint32_t shown) {
    uint32_t n = 0;
    for (int i = 0; i < 4; ++i)
        n |= ((shown >> (8 * i)) & 0x7F) << (7 * i);
    return n;
}

// The device: frames at a steady rate from a thread of its own.
class Stream {
public:
    Stream(int fd, int perSecond, int seconds) {
        m_thread.reset(QThread::create([this, fd, perSecond, seconds] {
            QElapsedTimer clock;
            clock.start();
            const int64_t total = int64_t(perSecond) * seconds;
            while (!m_abort && sent < total) {
                const int64_t due =
                    std::min<int64_t>(total, clock.nsecsElapsed() * perSecond / 1'000'000'000);
                QByteArray bytes;
                // Numbered from 1: the list shows 0 before the first frame,
                // and an unchanged Value would not be noticed.
                for (int64_t n = sent; n < due; ++n)
                    bytes += frame(static_cast<uint32_t>(n + 1));
                qsizetype at = 0;
                while (at < bytes.size() && !m_abort) {
                    const ssize_t w =
                        ::write(fd, bytes.constData() + at, size_t(bytes.size() - at));
                    if (w > 0)
                        at += w;
                    else
                        QThread::usleep(200);
                }
                sent = due;
                QThread::usleep(500);
            }
            done = true;
        }));
        m_thread->start();
    }
    ~Stream() {
        m_abort = true;
        m_thread->wait();
    }
    std::atomic<int64_t> sent{0};
    std::atomic<bool> done{false};

private:
    std::atomic<bool> m_abort{false};
    std::unique_ptr<QThread> m_thread;
};

class NoPorts : public PortEnumerator {
public:
    std::vector<PortInfo> serialPorts() const override { return {}; }
    std::vector<PortInfo> parallelPorts() const override { return {}; }
};

class NoPanels : public StatusPanels {
public:
    void setStatusPanel(int, const QString&) override {}
};

struct Result {
    int64_t sent = 0;
    int64_t decoded = 0;
    int64_t lost = 0;
    double seconds = 0;
    double worstLateMs = 0;
};

Result run(int seconds, int perSecond, bool plot) {
    Result r;
    PtyDevice pty;
    QString error;
    if (!pty.open(&error)) {
        std::fprintf(stderr, "no pseudo-terminal: %s\n", qPrintable(error));
        return r;
    }
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    AppState state;
    state.typeList = makeTypeList();
    state.radixList = makeRadixList();
    state.settingsPath = dir.filePath(QStringLiteral("zantrel.INI")).toStdString();
    {
        IniFile ini(state.settingsPath);
        std::vector<std::pair<std::string, std::string>> lines;
        lines.emplace_back("0", "counter,0,long,0000,4,Dec");
        for (int i = 1; i < kVariables; ++i) {
            char offset[8];
            std::snprintf(offset, sizeof offset, "%04X", 3 + i);
            lines.emplace_back(std::to_string(i),
                               "v" + std::to_string(i) + ",0,char," + offset + ",1,Dec");
        }
        ini.replaceSection("VAR List", lines);
        ini.writeInteger("Var Count", "Count", kVariables);
    }
    NoPanels panels;
    Services services{dialogs, state, panels};
    NoPorts ports;
    SerialTerminalPage page(services, ports);
    page.restoreFromSettings();
    page.resize(785, 465);
    page.show();
    page.rbMemMap->click();
    page.btnVarApply->click();
    if (plot)
        page.btnPlotVarsClick();
    page.cbBaudRate->setCurrentText(QStringLiteral("115200"));
    page.COMList->setEditText(pty.slavePath());
    page.btnOpenPort->click();
    if (!page.activeLink()) {
        std::fprintf(stderr, "the page could not open %s\n", qPrintable(pty.slavePath()));
        return r;
    }

    // Every decoded frame changes the counter's Value.
    std::set<uint32_t> seen;
    QTreeWidgetItem* counter = page.lvCOMVars->topLevelItem(0);
    QObject::connect(page.lvCOMVars, &QTreeWidget::itemChanged,
                     [&](QTreeWidgetItem* item, int column) {
                         if (item == counter && column == 2)
                             seen.insert(counterOf(item->text(2).toUInt()));
                     });

    QElapsedTimer clock;
    clock.start();
    Stream stream(pty.masterFd(), perSecond, seconds);
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(10);
    qint64 last = clock.nsecsElapsed();
    qint64 doneAt = -1;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        r.worstLateMs = std::max(r.worstLateMs, (now - last) / 1e6 - 10.0);
        last = now;
        if (stream.done && doneAt < 0)
            doneAt = now;
        // A second after the device's last frame everything has arrived.
        if (doneAt >= 0 && now - doneAt > 1'000'000'000LL)
            loop.quit();
    });
    tick.start();
    loop.exec();
    r.seconds = doneAt / 1e9;
    r.sent = stream.sent;
    r.decoded = static_cast<int64_t>(seen.size());
    r.lost = r.sent - r.decoded;
    page.closeDown();
    TSerialLink::waitForStoppedThreads(3000);
    return r;
}

void report(const char* what, const Result& r) {
    std::printf("%-22s sent %7lld  decoded %7lld (%7.0f frames/s)  lost %6lld  worst 10 ms timer "
                "lateness %.1f ms\n",
                what, static_cast<long long>(r.sent), static_cast<long long>(r.decoded),
                r.seconds > 0 ? r.decoded / r.seconds : 0.0, static_cast<long long>(r.lost),
                r.worstLateMs);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int perSecond = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2000;
    std::printf("%d-byte images with %d variables, %d frames/s for %d s\n", kImageSize, kVariables,
                perSecond, seconds);
    report("list only", run(seconds, perSecond, false));
    report("list and curves", run(seconds, perSecond, true));
    return 0;
}
