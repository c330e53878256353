// How late the GUI thread gets while the HEX/BIN page computes the CRC of a
// 1 GiB file: a 10 ms timer on the GUI thread records its worst lateness.
// Usage: gui_latency_bench [folder for the 1 GiB temporary file]

#include "app/app_state.h"
#include "app/services.h"
#include "bench/page_bench_support.h"
#include "hexbin/hex_bin_page.h"
#include "tests/support/scripted_dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

// Measures how late the GUI thread gets while the HEX/BIN page computes the CRC of a sparse 1 GiB
// temporary file, once for each of three CRC choices. For each choice it clicks the radio button,
// sets the scripted open-file answer, starts a 10 ms timer that records the largest gap beyond 10
// ms, then clicks the CRC button. A local event loop runs until the page's file work emits
// finished. Each choice prints one table row, and any dialog shown during a run sets the exit
// status to 1.
int main(int argc, char** argv) {
    // An existing platform setting is kept, so the page can be watched on screen, while without
    // one it runs with no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::string folder = argc > 1 ? argv[1] : "/tmp";
    std::string path = folder + "/zantrel-latency-XXXXXX";
    // mkstemp rewrites the XXXXXX in place, so path holds the real file name from here on.
    const int fd = ::mkstemp(path.data());
    // Sparse: no disk space, and the CRC still reads every byte.
    if (fd < 0 || ::ftruncate(fd, qint64{1} << 30) != 0) {
        std::fprintf(stderr, "cannot make a 1 GiB file in %s\n", folder.c_str());
        return 1;
    }
    ::close(fd);

    AppState state;
    ScriptedDialogs dialogs;
    NoPanels panels;
    Services services{dialogs, state, panels};
    HexBinPage page(services);
    page.show();
    // The first paint of the page (fonts, the help text) is not the CRC's doing.
    {
        QEventLoop settle;
        // Half a second is given to this first paint, so it does not count as lateness.
        QTimer::singleShot(500, &settle, &QEventLoop::quit);
        settle.exec();
    }

    std::printf("CRC of a 1 GiB file on the HEX/BIN page; 10 ms timer on the GUI thread\n");
    std::printf("%-10s %10s %14s %10s %8s\n", "CRC", "seconds", "worst late ms", "at ms", "ticks");
    std::printf(
        "(\"at ms\": when the worst tick came, from the click; \"dialog\": first tick that saw\n"
        " the progress dialog)\n");
    int status = 0;
    for (QRadioButton* choice : {page.rbHBCRCCCITT, page.rbHBCRC16, page.rbHBCRC32}) {
        choice->click();
        // The answer is set before the click that asks for a file.
        dialogs.answerOpen(QString::fromStdString(path));
        QElapsedTimer sinceTick;
        qint64 worst = 0, worstAt = 0, dialogAt = -1;
        int ticks = 0;
        QElapsedTimer total;
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            // dialogAt stays -1 when no tick ever saw the progress dialog.
            if (dialogAt < 0 && page.fileWork().progressDialog())
                dialogAt = total.elapsed();
            // Lateness is the gap minus the interval: a tick 250 ms after the last one counts as
            // 240 ms late.
            if (sinceTick.elapsed() - 10 > worst) {
                worst = sinceTick.elapsed() - 10;
                worstAt = total.elapsed();
            }
            sinceTick.restart();
            ++ticks;
        });
        QEventLoop loop;
        QObject::connect(&page.fileWork(), &FileWorkRunner::finished, &loop, &QEventLoop::quit);
        total.start();
        sinceTick.start();
        timer.start();
        page.btnCRC->click();
        // When the work is no longer busy after the click, finished may already have been emitted,
        // and exec() would then wait forever.
        if (page.fileWork().busy())
            loop.exec();
        timer.stop();
        const double seconds = static_cast<double>(total.elapsed()) / 1000;
        std::printf("%-10s %10.2f %14lld %10lld %8d   dialog %lld ms   %s\n",
                    choice->text().left(10).toUtf8().constData(), seconds,
                    static_cast<long long>(worst), static_cast<long long>(worstAt), ticks,
                    static_cast<long long>(dialogAt), page.edHBCRC->text().toUtf8().constData());
        // Any dialog the page showed during the run means the CRC failed.
        if (!dialogs.shown().empty()) {
            std::fprintf(stderr, "failed: %s\n", dialogs.shown().back().text.toUtf8().constData());
            status = 1;
        }
    }
    ::unlink(path.c_str());
    return status;
}
