// Pushes a burst of bytes through a pseudo-terminal into the serial terminal
// page and reports what the page keeps up with: bytes per second, bytes lost
// and the worst lateness of a 10 ms timer on the GUI thread. The same burst
// read by `cat` from a bare pseudo-terminal pair is the yardstick.
//
// Usage: serial_page_bench [MiB]   (64 unless told otherwise)

#include "app/app_state.h"
#include "app/port_tables.h"
#include "app/scripted_dialogs.h"
#include "app/services.h"
#include "serial/serial_link.h"
#include "serial/serial_terminal_page.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

namespace {

struct Pair {
    int master = -1;
    int slave = -1;
    QString path;

    Pair() {
        char name[256] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
            return;
        termios t{};
        tcgetattr(slave, &t);
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
        path = QString::fromLocal8Bit(name);
    }
    ~Pair() {
        if (slave >= 0)
            close(slave);
        if (master >= 0)
            close(master);
    }
};

// Text lines: nothing the text view would cut at a zero byte.
std::string burstPattern() {
    std::string line;
    for (int i = 0; i < 4096 / 64; ++i) {
        char row[65];
        std::snprintf(row, sizeof row,
                      "%06d ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz01\r\n", i);
        line += std::string(row, 64);
    }
    return line;
}

// Writes `total` bytes into `fd` as fast as the reader takes them.
void pushBurst(int fd, int64_t total, std::atomic<bool>& done) {
    const std::string pattern = burstPattern();
    int64_t left = total;
    while (left > 0) {
        const size_t n = static_cast<size_t>(std::min<int64_t>(left, pattern.size()));
        const ssize_t w = ::write(fd, pattern.data(), n);
        if (w <= 0)
            break;
        left -= w;
    }
    done = true;
}

class OnePort : public PortEnumerator {
public:
    std::vector<PortInfo> serialPorts() const override { return {}; }
    std::vector<PortInfo> parallelPorts() const override { return {}; }
};

class NoPanels : public StatusPanels {
public:
    void setStatusPanel(int, const QString&) override {}
};

struct Result {
    double seconds = 0;
    int64_t received = 0;
    double worstLateMs = 0;
};

Result runPage(int64_t total, bool hexDump, const QString& logPath) {
    Result r;
    Pair pty;
    if (pty.master < 0) {
        std::fprintf(stderr, "openpty failed\n");
        return r;
    }
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    AppState state;
    state.settingsPath = dir.filePath(QStringLiteral("zantrel.INI")).toStdString();
    NoPanels panels;
    Services services{dialogs, state, panels};
    OnePort ports;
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
    page.COMList->setEditText(pty.path);
    page.btnOpenPort->click();
    if (!page.activeLink()) {
        std::fprintf(stderr, "the page could not open %s\n", qPrintable(pty.path));
        return r;
    }

    std::atomic<bool> written{false};
    QElapsedTimer clock;
    clock.start();
    std::thread writer(pushBurst, pty.master, total, std::ref(written));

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
        if (got >= total || (written && now - lastProgress > 5'000'000'000LL)) {
            r.seconds = lastProgress / 1e9;
            r.received = got;
            loop.quit();
        }
    });
    tick.start();
    loop.exec();
    writer.join();
    page.closeDown();
    TSerialLink::waitForStoppedThreads(3000);
    return r;
}

Result runCat(int64_t total) {
    Result r;
    Pair pty;
    QProcess reader;
    // head ends the pipe once the whole burst went through cat.
    reader.start(QStringLiteral("sh"),
                 {QStringLiteral("-c"),
                  QStringLiteral("cat '%1' | head -c %2 | wc -c").arg(pty.path).arg(total)});
    reader.waitForStarted();
    // Give cat the time to open the terminal.
    QThread::msleep(200);
    QElapsedTimer clock;
    clock.start();
    std::atomic<bool> written{false};
    std::thread writer(pushBurst, pty.master, total, std::ref(written));
    reader.waitForFinished(120000);
    r.seconds = clock.nsecsElapsed() / 1e9;
    r.received = reader.readAllStandardOutput().trimmed().toLongLong();
    // Let the writer go if the reader gave up early.
    close(pty.slave);
    pty.slave = -1;
    close(pty.master);
    pty.master = -1;
    writer.join();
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
    const QString log = dir.filePath(QStringLiteral("LogFile.log"));
    report("page, hex dump, history file", total, runPage(total, true, log), true);
    std::printf("%-32s %lld bytes\n", "history file size",
                static_cast<long long>(QFileInfo(log).size()));
    report("bare pty pair, cat", total, runCat(total), false);
    return 0;
}
