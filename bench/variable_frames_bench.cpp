// Framed memory images with 50 variables streamed through a pseudo-terminal
// into the serial terminal page in memory-map mode: frames decoded per
// second, frames lost (by the image's frame counter) and the worst and 99th
// percentile lateness of a 10 ms timer on the GUI thread, with and without
// the curve window.
//
// Usage: variable_frames_bench [seconds] [frames per second] [list|curves]
// The device sends for `seconds` (10); a rate of 0 (the default) sends as
// fast as the pseudo-terminal takes the bytes. Every frame sent is waited
// for until none has been decoded for 3 s.

#include "app/app_state.h"
#include "app/ini_file.h"
#include "app/port_tables.h"
#include "app/services.h"
#include "bench/load_average.h"
#include "bench/page_bench_support.h"
#include "serial/serial_link.h"
#include "serial/serial_terminal_page.h"
#include "serial/variable_plot.h"
#include "tests/support/scripted_dialogs.h"
#include "tools/devsim/devsim.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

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

// The device: frames from a thread of its own, at a steady rate or as fast
// as the pseudo-terminal takes them (perSecond 0).
class Stream {
public:
    Stream(int fd, int perSecond, int seconds) {
        m_thread.reset(QThread::create([this, fd, perSecond, seconds] {
            QElapsedTimer clock;
            clock.start();
            const int64_t limit = int64_t(seconds) * 1'000'000'000;
            const int64_t total = int64_t(perSecond) * seconds;
            QByteArray bytes;
            while (!m_abort && clock.nsecsElapsed() < limit && (perSecond == 0 || sent < total)) {
                const int64_t due = perSecond == 0
                                        ? sent + 256
                                        : std::min<int64_t>(total, clock.nsecsElapsed() *
                                                                       perSecond / 1'000'000'000);
                bytes.clear();
                // Numbered from 1: the list shows 0 before the first frame.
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
                if (perSecond != 0)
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

// Times every event the GUI thread handles, so a late timer can be told
// apart from a long handler: the longest one and what it was.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (m_depth++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        QElapsedTimer clock;
        clock.start();
        const int type = event->type();
        const char* name = receiver->metaObject()->className();
        const bool handled = QApplication::notify(receiver, event);
        const double ms = clock.nsecsElapsed() / 1e6;
        --m_depth;
        if (ms > longestMs) {
            longestMs = ms;
            longestType = type;
            longestReceiver = name;
        }
        return handled;
    }
    void resetLongest() {
        longestMs = 0;
        longestType = 0;
        longestReceiver.clear();
    }
    double longestMs = 0;
    int longestType = 0;
    std::string longestReceiver;

private:
    int m_depth = 0;
};

struct Result {
    int64_t sent = 0;
    int64_t decoded = 0;
    int64_t lost = 0;
    int64_t outOfOrder = 0; // a counter not above the one before it
    double sendSeconds = 0;
    double decodeSeconds = 0; // from the first byte sent to the last frame decoded
    double worstLateMs = 0;
    double worstAtSeconds = 0;
    double p99LateMs = 0;
    double redrawsPerSecond = 0;
    double longestEventMs = 0;
    std::string longestEvent;
    std::string load;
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
    // The port opens on the link's thread.
    while (page.session().isOpening())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!page.activeLink()) {
        std::fprintf(stderr, "the page could not open %s\n", qPrintable(pty.slavePath()));
        return r;
    }

    // Every frame's values, as decoded; the list view shows only some.
    uint32_t lastCounter = 0;
    qint64 lastDecodeAt = -1;
    QElapsedTimer clock;
    QObject::connect(&page, &SerialTerminalPage::variablesDecoded, [&] {
        const uint32_t n = counterOf(static_cast<uint32_t>(std::stoul(page.variables()[0].value)));
        if (n <= lastCounter)
            ++r.outOfOrder;
        lastCounter = n;
        ++r.decoded;
        lastDecodeAt = clock.nsecsElapsed();
    });

    // The window is painted once before the device starts, as it would
    // be on a desk: the first paint loads fonts and lays everything out.
    {
        QEventLoop settle;
        QTimer::singleShot(500, &settle, &QEventLoop::quit);
        settle.exec();
    }

    r.load = loadAverage();
    auto* app = static_cast<TimedApplication*>(QCoreApplication::instance());
    app->resetLongest();
    clock.start();
    Stream stream(pty.masterFd(), perSecond, seconds);
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(10);
    qint64 last = clock.nsecsElapsed();
    qint64 doneAt = -1;
    std::vector<double> lateness;
    std::vector<double> ticksAt;
    int redrawsAtStart = page.plotWindow() ? page.plotWindow()->redrawCount() : 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        lateness.push_back(std::max(0.0, (now - last) / 1e6 - 10.0));
        ticksAt.push_back(now / 1e9);
        last = now;
        if (stream.done && doneAt < 0)
            doneAt = now;
        // Everything sent has been decoded, or nothing more comes.
        const qint64 quietSince = std::max(doneAt, lastDecodeAt);
        if (doneAt >= 0 && (r.decoded >= stream.sent || now - quietSince > 3'000'000'000LL))
            loop.quit();
    });
    tick.start();
    loop.exec();
    r.longestEventMs = app->longestMs;
    r.longestEvent = app->longestReceiver + " event " + std::to_string(app->longestType);
    r.sendSeconds = doneAt / 1e9;
    r.decodeSeconds = lastDecodeAt / 1e9;
    r.sent = stream.sent;
    r.lost = r.sent - r.decoded;
    if (!lateness.empty()) {
        const auto worst = std::max_element(lateness.begin(), lateness.end());
        r.worstAtSeconds = ticksAt[static_cast<size_t>(worst - lateness.begin())];
        std::sort(lateness.begin(), lateness.end());
        r.worstLateMs = lateness.back();
        r.p99LateMs = lateness[lateness.size() * 99 / 100];
    }
    if (page.plotWindow() && r.decodeSeconds > 0)
        r.redrawsPerSecond = (page.plotWindow()->redrawCount() - redrawsAtStart) / r.decodeSeconds;
    page.closeDown();
    TSerialLink::waitForStoppedThreads(3000);
    return r;
}

void report(const char* what, const Result& r) {
    std::printf(
        "%-16s sent %8lld in %.1f s  decoded %8lld (%7.0f frames/s)  lost %lld  "
        "out of order %lld  10 ms timer late: worst %.1f ms (at %.2f s), 99%% %.1f ms",
        what, static_cast<long long>(r.sent), r.sendSeconds, static_cast<long long>(r.decoded),
        r.decodeSeconds > 0 ? r.decoded / r.decodeSeconds : 0.0, static_cast<long long>(r.lost),
        static_cast<long long>(r.outOfOrder), r.worstLateMs, r.worstAtSeconds, r.p99LateMs);
    if (r.redrawsPerSecond > 0)
        std::printf("  curves redrawn %.1f/s", r.redrawsPerSecond);
    std::printf("  longest event %.1f ms (%s)  [load %s]\n", r.longestEventMs,
                r.longestEvent.c_str(), r.load.c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int perSecond = argc > 2 ? std::max(0, std::atoi(argv[2])) : 0;
    if (perSecond == 0)
        std::printf("%d-byte images with %d variables, as fast as possible for %d s\n", kImageSize,
                    kVariables, seconds);
    else
        std::printf("%d-byte images with %d variables, %d frames/s for %d s\n", kImageSize,
                    kVariables, perSecond, seconds);
    const std::string only = argc > 3 ? argv[3] : "";
    if (only != "curves")
        report("list only", run(seconds, perSecond, false));
    if (only != "list")
        report("list and curves", run(seconds, perSecond, true));
    return 0;
}
