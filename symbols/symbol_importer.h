#pragma once

#include "symbols/program_symbols.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class Dialogs;
class FileWorkRunner;
class QWidget;
class SymbolPickerDialog;

// Takes symbols from a firmware's ELF file or GNU ld map for a page: asks
// for the file, reads it off the GUI thread, says plainly what went wrong,
// and lets the user check symbols in the picker.
class SymbolImporter : public QObject {
    Q_OBJECT
public:
    using Picked =
        std::function<void(const std::vector<ProgramSymbol>& symbols, const SymbolTable& table)>;

    // The importer of `page`, made as its child on first use.
    static SymbolImporter* of(QWidget* page, Dialogs& dialogs);

    SymbolImporter(QWidget* page, Dialogs& dialogs);
    ~SymbolImporter() override;

    // Asks for the file, then as importFile.
    void chooseFile(std::optional<SymbolMemory> memory, Picked picked);
    // Reads `path` and shows the picker, `memory` chosen in its filter;
    // `picked` runs on OK with the checked symbols (none checked: not run).
    void importFile(const QString& path, std::optional<SymbolMemory> memory, Picked picked);

    bool busy() const;
    // How the picker runs: exec() unless a test answers it.
    std::function<int(SymbolPickerDialog&)> runPicker;

signals:
    // The import ended: picked, cancelled or refused with a message.
    void finished();

private:
    void showPicker(SymbolRead read, std::optional<SymbolMemory> memory, const Picked& picked);

    QWidget* m_page;
    Dialogs& m_dialogs;
    FileWorkRunner* m_work;
};
