// The simulated device's burst (bytes i mod 251) through a pseudo-terminal
// into the serial terminal page: what the page keeps up with in bytes per
// second, the bytes lost and the worst lateness of a 10 ms timer on the GUI
// thread. The same burst read by `cat` from a bare pseudo-terminal pair is
// the yardstick.
//
// Usage: serial_page_bench [MiB]   (64 unless told otherwise)

#include "app/app_state.h"
#include "app/port_tables.h"
#include "app/services.h"
#include "bench/page_bench_support.h"
#include "serial/serial_link.h"
#include "serial/serial_terminal_page.h"
#include "tests/support/scripted_dialogs.h"
#include "tools/devsim/devsim.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// The simulated device's burst, on a thread of its own so that it writes
// while the GUI thread is busy; `done` is set once every byte went out.
class Burst {
public:
    Burst(PtyDevice& pty, int64_t total) {
        m_thread.reset(QThread::create([this, &pty, total] {
            DevSimOptions options;
            options.mode = DevSimOptions::Mode::Burst;
            options.burstBytes = total;
            DevSim sim(pty, options);
            QEventLoop loop;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (sim.burstDone() || m_abort) {
                    done = sim.burstDone();
                    loop.quit();
                }
            });
            poll.start(5);
            sim.start();
            loop.exec();
        }));
        m_thread->start();
    }
    ~Burst() {
        m_abort = true;
        m_thread->wait();
    }
    std::atomic<bool> done{false};

private:
    std::atomic<bool> m_abort{false};
    std::unique_ptr<QThread> m_thread;
};

struct Result {
    double seconds = 0;
    int64_t received = 0;
    double worstLateMs = 0;
};

Result runPage(int64_t total, bool hexDump, const QString& logPath) {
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
    state.settingsPath = dir.filePath(QStringLiteral("zantrel.INI")).toStdString();
    NoPanels panels;
    Services services{dialogs, state, panels};
    NoPorts ports;
    SerialTerminalPage page(services, ports);
    page.resize(785, 465);
    page.show();
    if (hexDump)
        page.cbRcvBinary->click();
    if (!logPath.isEmpty()) {
        dialogs.answerSave(logPath);
        page.cbAutoSave->click();
    }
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

    QElapsedTimer clock;
    clock.start();
    Burst burst(pty, total);

    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(10);
    qint64 last = clock.nsecsElapsed();
    qint64 lastProgress = last;
    int64_t lastCount = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        r.worstLateMs = std::max(r.worstLateMs, (now - last) / 1e6 - 10.0);
        last = now;
        const int64_t got = page.activeLink()->rxTotal();
        if (got != lastCount) {
            lastCount = got;
            lastProgress = now;
        }
        // Done when everything arrived, or nothing moved for 5 s after the
        // writer finished.
        if (got >= total || (burst.done && now - lastProgress > 5'000'000'000LL)) {
            r.seconds = lastProgress / 1e9;
            r.received = got;
            loop.quit();
        }
    });
    tick.start();
    loop.exec();
    page.closeDown();
    TSerialLink::waitForStoppedThreads(3000);
    return r;
}

Result runCat(int64_t total) {
    Result r;
    PtyDevice pty;
    QString error;
    if (!pty.open(&error))
        return r;
    QProcess reader;
    reader.start(QStringLiteral("sh"),
                 {QStringLiteral("-c"), QStringLiteral("cat '%1' | wc -c").arg(pty.slavePath())});
    reader.waitForStarted();
    // Give cat the time to open the terminal.
    QThread::msleep(200);
    QElapsedTimer clock;
    clock.start();
    {
        Burst burst(pty, total);
        while (!burst.done && clock.elapsed() < 300000)
            QThread::msleep(1);
    }
    // The device hangs up once its last byte is written: cat reads what the
    // terminal still holds, then ends.
    QThread::msleep(100);
    pty.unplug();
    reader.waitForFinished(60000);
    r.seconds = (clock.nsecsElapsed() - 100'000'000LL) / 1e9;
    r.received = reader.readAllStandardOutput().trimmed().toLongLong();
    return r;
}

void report(const char* what, int64_t total, const Result& r, bool timer) {
    const double rate = r.seconds > 0 ? r.received / r.seconds : 0;
    std::printf("%-32s %8.1f MiB/s  %12lld bytes lost", what, rate / (1024 * 1024),
                static_cast<long long>(total - r.received));
    if (timer)
        std::printf("  worst 10 ms timer lateness %.1f ms", r.worstLateMs);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int64_t mib = argc > 1 ? std::max(1, std::atoi(argv[1])) : 64;
    const int64_t total = mib * 1024 * 1024;
    QTemporaryDir dir;

    std::printf("burst of %lld MiB\n", static_cast<long long>(mib));
    report("page, text", total, runPage(total, false, {}), true);
    report("page, hex dump", total, runPage(total, true, {}), true);
    const QString log = dir.filePath(QStringLiteral("LogFile.log"));
    report("page, hex dump, history file", total, runPage(total, true, log), true);
    std::printf("%-32s %lld bytes\n", "history file size",
                static_cast<long long>(QFileInfo(log).size()));
    report("bare pty pair, cat", total, runCat(total), false);
    return 0;
}
