// How long the HEX editor page takes from Enter in its value grid to the
// next paint of the grid, with a 4,096-byte array constant displayed (4,097
// rows): each repetition types a value into the current row's cell editor and
// presses Enter there, as a user does, then waits for the grid to paint.
// Usage: hexedit_grid_bench [repetitions] [array bytes, 4096 unless given]

#include "app/app_state.h"
#include "app/services.h"
#include "bench/page_bench_support.h"
#include "hexbin/intel_hex.h"
#include "hexedit/hex_editor_page.h"
#include "tests/support/scripted_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kValueColumn = 3;

// Runs the event loop until `done` holds; false after `limitMs`. Unlike the
// tests' waitUntil it never sleeps, so the time to a paint is not rounded up
// by a sleep after it.
bool runUntil(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Notes every paint of the widget it watches.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* watched) { watched->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(object, event);
    }
};

QLineEdit* openEditor(QTableView* grid) {
    for (auto* editor : grid->viewport()->findChildren<QLineEdit*>())
        if (editor->isVisible())
            return editor;
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 25;
    const int arrayLength = argc > 2 ? std::clamp(std::atoi(argv[2]), 2, 1 << 20) : 4096;

    // The HEX image reader leaves a scratch copy in the working folder.
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    std::vector<uint8_t> image(static_cast<size_t>(arrayLength));
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 7);
    const QString hexPath = dir.filePath(QStringLiteral("table.hex"));
    const QString iniPath = dir.filePath(QStringLiteral("zantrel.INI"));
    {
        QFile hex(hexPath);
        QFile ini(iniPath);
        if (!hex.open(QIODevice::WriteOnly) || !ini.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write the HEX or settings file\n");
            return 1;
        }
        hex.write(QByteArray::fromStdString(formatHexImage(image)));
        ini.write(QByteArray("[Constants]\r\nTABLE=0\r\n[TABLE]\r\nAddress=0000\r\nLength=") +
                  QByteArray::number(arrayLength) + "\r\n");
    }

    AppState state;
    state.settingsPath = iniPath.toStdString();
    state.RomSize = std::max(32768, arrayLength);
    if (!state.RomImage.allocate(state.RomSize)) {
        std::fprintf(stderr, "no ROM buffer\n");
        return 1;
    }
    ScriptedDialogs dialogs;
    NoPanels panels;
    Services services{dialogs, state, panels};
    HexEditorPage page(services);
    page.restoreFromSettings();
    page.resize(793, 470);
    page.show();

    dialogs.answerOpen(hexPath);
    page.btnConstLoadHex->click();
    if (!runUntil([&] { return page.hexLoaded() && page.isEnabled(); }, 60000)) {
        std::fprintf(stderr, "the HEX file was not read\n");
        return 1;
    }
    page.btnConstLoad->click();
    QElapsedTimer fetchTime;
    fetchTime.start();
    page.btnFetch->click();
    const qint64 fetchMs = fetchTime.elapsed();
    auto* grid = page.findChild<QTableView*>(QStringLiteral("sgConstants"));
    const int rows = grid->model()->rowCount();
    if (!page.fetched() || rows != arrayLength + 1 || !dialogs.shown().empty()) {
        std::fprintf(stderr, "the array was not displayed (%d rows)\n", rows);
        return 1;
    }
    // The first paints (fonts, the whole page) are not the edit's doing.
    {
        QEventLoop settle;
        QTimer::singleShot(500, &settle, &QEventLoop::quit);
        settle.exec();
    }

    PaintWatch watch(grid->viewport());
    std::vector<double> times;
    int row = 1;
    grid->setCurrentIndex(grid->model()->index(row, kValueColumn));
    for (int rep = 0; rep < repetitions; ++rep) {
        const QModelIndex at = grid->model()->index(row, kValueColumn);
        grid->setFocus();
        grid->edit(at);
        QLineEdit* editor = openEditor(grid);
        if (!editor) {
            std::fprintf(stderr, "no cell editor opened on row %d\n", row);
            return 1;
        }
        editor->setText(QString::number((rep * 13) % 256));
        // Whatever opening the editor asked to paint is done before the clock
        // starts.
        QCoreApplication::processEvents();
        const int paintsBefore = watch.paints;
        QElapsedTimer clock;
        clock.start();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(editor, &enter);
        if (!runUntil([&] { return watch.paints > paintsBefore; }, 60000)) {
            std::fprintf(stderr, "no paint after Enter on row %d\n", row);
            return 1;
        }
        times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        const int now = grid->currentIndex().row();
        if (now != row + 1) {
            std::fprintf(stderr, "Enter moved from row %d to %d\n", row, now);
            return 1;
        }
        row = now;
    }
    if (!page.modified()) {
        std::fprintf(stderr, "the edits did not reach the page\n");
        return 1;
    }

    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted.size() % 2
                              ? sorted[sorted.size() / 2]
                              : (sorted[sorted.size() / 2 - 1] + sorted[sorted.size() / 2]) / 2;
    std::printf("HEX editor: %d-byte array displayed (%d grid rows, fetch %lld ms)\n", arrayLength,
                rows, static_cast<long long>(fetchMs));
    std::printf("value typed, Enter pressed, to the next paint of the grid; %d repetitions\n",
                repetitions);
    std::printf("median %.2f ms   worst %.2f ms   best %.2f ms\n", median, sorted.back(),
                sorted.front());
    return 0;
}
