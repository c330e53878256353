// zantrel-devsim: a simulated microcontroller on a pseudo-terminal, for trying
// the serial terminal without hardware.

#include "tools/devsim/devsim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Written by the signal handler at index 0 and watched by a notifier at index 1, turning a signal
// into an event-loop wakeup.
int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    (void)!::write(signalPipe[0], &byte, 1);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zantrel-devsim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulated device on a pseudo-terminal. Prints the port to open and keeps a link to it.\n"
        "Modes: echo (sends back what it receives), line (a numbered text line every period),\n"
        "burst (N bytes of i mod 251 as fast as possible, then the time taken),\n"
        "frames (memory images A5 5A <16 bytes> FE DC every period, variables changing)."));
    parser.addHelpOption();
    const QCommandLineOption mode({QStringLiteral("m"), QStringLiteral("mode")},
                                  QStringLiteral("echo, line, burst or frames (default echo)."),
                                  QStringLiteral("mode"), QStringLiteral("echo"));
    const QCommandLineOption link({QStringLiteral("l"), QStringLiteral("link")},
                                  QStringLiteral("Symlink to the port (default /tmp/zantrel-sim)."),
                                  QStringLiteral("path"), QStringLiteral("/tmp/zantrel-sim"));
    const QCommandLineOption period({QStringLiteral("p"), QStringLiteral("period")},
                                    QStringLiteral("Line and frame period in ms (default 1000)."),
                                    QStringLiteral("ms"), QStringLiteral("1000"));
    const QCommandLineOption bytes({QStringLiteral("n"), QStringLiteral("bytes")},
                                   QStringLiteral("Burst length in bytes (default 1048576)."),
                                   QStringLiteral("count"), QStringLiteral("1048576"));
    const QCommandLineOption wait({QStringLiteral("w"), QStringLiteral("wait")},
                                  QStringLiteral("Burst: start after this many ms (default 3000), "
                                                 "time to open the port."),
                                  QStringLiteral("ms"), QStringLiteral("3000"));
    parser.addOptions({mode, link, period, bytes, wait});
    parser.process(app);

    DevSimOptions options;
    const QString modeName = parser.value(mode);
    if (modeName == QLatin1String("echo"))
        options.mode = DevSimOptions::Mode::Echo;
    else if (modeName == QLatin1String("line"))
        options.mode = DevSimOptions::Mode::Line;
    else if (modeName == QLatin1String("burst"))
        options.mode = DevSimOptions::Mode::Burst;
    else if (modeName == QLatin1String("frames"))
        options.mode = DevSimOptions::Mode::Frames;
    else {
        std::fprintf(stderr, "unknown mode: %s\n", qPrintable(modeName));
        return 2;
    }
    // Bad mode or numbers exit with 2; failures to open or link the pty exit with 1.
    bool periodOk = false, bytesOk = false, waitOk = false;
    options.periodMs = parser.value(period).toInt(&periodOk);
    options.burstBytes = parser.value(bytes).toLongLong(&bytesOk);
    const int waitMs = parser.value(wait).toInt(&waitOk);
    if (!periodOk || options.periodMs <= 0 || !bytesOk || options.burstBytes < 0 || !waitOk ||
        waitMs < 0) {
        std::fprintf(stderr, "period, bytes and wait must be non-negative numbers\n");
        return 2;
    }
    options.linkPath = parser.value(link);

    PtyDevice pty;
    QString error;
    if (!pty.open(&error)) {
        std::fprintf(stderr, "cannot open a pseudo-terminal: %s\n", qPrintable(error));
        return 1;
    }
    if (!options.linkPath.isEmpty() && !pty.setLink(options.linkPath, &error)) {
        std::fprintf(stderr, "cannot link %s: %s\n", qPrintable(options.linkPath),
                     qPrintable(error));
        return 1;
    }
    // The slave path is the first output line, flushed so a reader on a pipe sees it at once.
    std::printf("%s\n", qPrintable(pty.slavePath()));
    if (!options.linkPath.isEmpty())
        std::printf("linked as %s\n", qPrintable(options.linkPath));
    std::fflush(stdout);

    // Ctrl+C and kill end the event loop, so that the link is removed.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) == 0) {
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        std::signal(SIGHUP, onSignal);
    }
    QSocketNotifier quitNotifier(signalPipe[1], QSocketNotifier::Read);
    QObject::connect(&quitNotifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);

    // Declared after pty, so sim is destroyed first, then pty's destructor unplugs and removes the
    // link after the loop ends.
    DevSim sim(pty, options);
    // Start runs once the loop is up; burst mode waits waitMs so a terminal can open the port
    // before bytes flow.
    QTimer::singleShot(options.mode == DevSimOptions::Mode::Burst ? waitMs : 0, &sim,
                       [&] { sim.start(); });
    if (options.mode == DevSimOptions::Mode::Burst) {
        auto* watch = new QTimer(&app);
        // Polls every 100 ms until the burst completes, prints the size, time and rate once, then
        // stops; the rate is 0 when no time was measured.
        QObject::connect(watch, &QTimer::timeout, &app, [&] {
            if (!sim.burstDone())
                return;
            const double seconds = sim.burstMs() / 1000.0;
            std::printf("burst of %lld bytes written in %.3f s (%.0f bytes/s)\n",
                        static_cast<long long>(sim.bytesWritten()), seconds,
                        seconds > 0 ? sim.bytesWritten() / seconds : 0.0);
            std::fflush(stdout);
            watch->stop();
        });
        watch->start(100);
    }
    return app.exec();
}
