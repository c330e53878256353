// How long taking the symbols of a firmware's ELF file into the picker
// takes: reading the file with its symbol table and DWARF types, then the
// picker dialog built, shown and painted with its first rows, as the user
// waits for it after choosing the file.
// Usage: symbol_import_bench FILE.elf [repetitions]
// (bench/make_symbol_bench_elf.sh makes a file of 5,000 symbols, about 2 MB.)

#include "symbols/program_symbols.h"
#include "symbols/symbol_picker.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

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

double ms(qint64 ns) {
    return static_cast<double>(ns) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE.elf [repetitions]\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;

    std::vector<qint64> readTimes, pickerTimes, totals, filterTimes, sortTimes;
    size_t symbols = 0, rows = 0;
    for (int i = 0; i < repetitions; ++i) {
        QElapsedTimer clock;
        clock.start();
        SymbolRead read = readSymbolFile(path);
        const qint64 readNs = clock.nsecsElapsed();
        if (!read.ok()) {
            std::fprintf(stderr, "%s\n", read.message().c_str());
            return 1;
        }
        rows = read.table.symbols.size();
        symbols =
            static_cast<size_t>(std::count_if(read.table.symbols.begin(), read.table.symbols.end(),
                                              [](const ProgramSymbol& s) { return !s.part; }));
        SymbolPickerDialog dialog(std::move(read.table), QString::fromStdString(path),
                                  std::nullopt);
        PaintWatch watch(dialog.tvSymbols->viewport());
        dialog.show();
        while (watch.paints == 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const qint64 totalNs = clock.nsecsElapsed();
        // A filter typed and a header clicked, each to the next paint.
        const auto untilPainted = [&](const std::function<void()>& step) {
            QElapsedTimer t;
            t.start();
            const int before = watch.paints;
            step();
            while (watch.paints == before)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            return t.nsecsElapsed();
        };
        filterTimes.push_back(untilPainted([&] { dialog.edSymbolFilter->setText("rec_1"); }));
        dialog.edSymbolFilter->clear();
        sortTimes.push_back(untilPainted(
            [&] { dialog.tvSymbols->sortByColumn(SymbolTableModel::Name, Qt::AscendingOrder); }));
        readTimes.push_back(readNs);
        pickerTimes.push_back(totalNs - readNs);
        totals.push_back(totalNs);
    }
    const auto report = [](const char* what, std::vector<qint64> v) {
        std::sort(v.begin(), v.end());
        std::printf("%-28s median %7.1f ms   min %7.1f ms   max %7.1f ms\n", what,
                    ms(v[v.size() / 2]), ms(v.front()), ms(v.back()));
    };
    std::printf("%s: %zu symbols, %zu rows with members and elements, %d repetitions\n",
                path.c_str(), symbols, rows, repetitions);
    report("read ELF + DWARF", readTimes);
    report("picker built and painted", pickerTimes);
    report("total (target < 200 ms)", totals);
    report("filter typed, to the paint", filterTimes);
    report("sorted by name, to the paint", sortTimes);
    return 0;
}
