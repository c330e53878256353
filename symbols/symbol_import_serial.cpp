/*
 * Wires a page's shared SymbolImporter to the serial variable list. The picked callback builds a
 * SymbolVariableContext from the app state and from the analysis settings as they stand at pick
 * time. It then appends the variables, refreshes the page through shown and reports the result.
 */
#include "symbols/symbol_import_serial.h"

#include "app/dialogs.h"
#include "app/services.h"
#include "serial/frame_decoder.h"
#include "symbols/symbol_importer.h"
#include "symbols/symbol_variables.h"

#include <QCoreApplication>
#include <QWidget>

void importSerialVariables(QWidget* page, Services& services, const AnalysisSettings& analysis,
                           std::vector<VariableLine>& lines, std::function<void()> shown,
                           const QString& path) {
    SymbolImporter* importer = SymbolImporter::of(page, services.dialogs);
    // lines, analysis and services are captured by reference, so they must outlive the import;
    // shown is moved into the callback.
    auto picked = [&services, &analysis, &lines, shown = std::move(shown)](
                      const std::vector<ProgramSymbol>& symbols, const SymbolTable& table) {
        // Memory-map mode and its start address decide how offsets are counted; the byte order
        // comes from the file's table.
        const SymbolVariableContext context{services.state.typeList, services.state.radixList,
                                            analysis.dataMode == DataMode::MemoryMap,
                                            analysis.memMapStart, table.bigEndian};
        const SymbolVariables added = addSymbolVariables(lines, symbols, context);
        shown();
        services.dialogs.message(QString::fromStdString(symbolVariablesMessage(added)),
                                 QCoreApplication::translate("Symbols", "变量添加"),
                                 MsgIcon::Information);
    };
    // With no path the user is asked for a file; RAM is the memory the picker filters to first.
    if (path.isEmpty())
        importer->chooseFile(SymbolMemory::Ram, std::move(picked));
    else
        importer->importFile(path, SymbolMemory::Ram, std::move(picked));
}
