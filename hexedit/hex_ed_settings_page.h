#pragma once

#include "app/tool_page.h"
#include "hexedit/grid_view.h"
#include "hexedit/text_grid.h"
#include "symbols/program_symbols.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <optional>

struct Services;
class ConstantListSink;
struct DefinitionFault;
struct MapImport;

// The HEX editor's settings page: the definition grid typed by hand or read
// from a compiler's map file, kept in the settings file and handed over to
// the editor's constants list.
class HexEdSettingsPage : public QWidget, public ToolPage {
    Q_OBJECT
public:
    // `list` receives "添加到列表"; without one the button does nothing.
    explicit HexEdSettingsPage(Services& services, ConstantListSink* list = nullptr,
                               QWidget* parent = nullptr);
    ~HexEdSettingsPage() override;

    QWidget* pageWidget() override { return this; }
    QString tabCaption() const override;
    void showStatus(StatusPanels& status) override;

    // Handlers.
    void suitempbtnVarsAddClick();
    void suitempbtnVarsDeleteClick();
    void suitempbtnVarsClearClick();
    void suitempbtnVarsSaveClick();
    void suitempbtnVarsLoadClick();
    void suitempbtnToFetchClick();
    void suitempsgVarsKeyPress();
    void suitempbtnReadFromMapClick();
    void btnReadVarsFromMapClick();
    // Symbols picked from a firmware's ELF file or GNU ld map.
    void btnReadFromElfClick();

    const TextGrid& grid() const { return m_grid; }

    GridView* sgVars = nullptr;
    QPushButton* btnVarsAdd = nullptr;
    QPushButton* btnVarsDelete = nullptr;
    QPushButton* btnVarsClear = nullptr;
    QPushButton* btnVarsSave = nullptr;
    QPushButton* btnVarsLoad = nullptr;
    QPushButton* btnToFetch = nullptr;
    QGroupBox* gbVars = nullptr;
    QRadioButton* rbVarReadAll = nullptr;
    QRadioButton* rbVarDisplayedOnly = nullptr;
    QGroupBox* gbCompilers = nullptr;
    QRadioButton* rbICC = nullptr;
    QRadioButton* rbIAR = nullptr;
    QRadioButton* rbGNU = nullptr;
    QPushButton* btnReadFromMap = nullptr;
    QPushButton* btnReadVarsFromMap = nullptr;
    QPushButton* btnReadFromElf = nullptr;

private:
    void createControls();
    void connectControls();
    void showGrid();
    void moveTo(GridPosition to);
    void showFault(const DefinitionFault& fault);
    void readMap(bool constants);
    void showMapImport(const MapImport& import);
    // Picked symbols become rows; `memory` is the memory the picker shows first.
    void importSymbols(const QString& path, std::optional<SymbolMemory> memory);
    void symbolsWritten(int count);

    Services& m_services;
    ConstantListSink* m_list;
    TextGrid m_grid;
};
