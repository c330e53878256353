/*
 * Builds the HEX variable settings page: a definition grid, buttons to add, delete, clear, save,
 * load and send rows to the constant list, and controls that fill the grid from map or ELF files.
 * Every handler follows one order: run a step of the definition or map-reader logic on m_grid,
 * call showGrid so the view publishes what changed, then place the cursor and set the Save button.
 * Save starts disabled; steps that add rows enable it, and clearing the only row disables it. A
 * file picked on a map button is checked for ELF and handed to the symbol importer; otherwise the
 * reader of the chosen compiler reads it.
 */
#include "hexedit/hex_ed_settings_page.h"

#include "app/page_support.h"
#include "app/services.h"
#include "hexedit/constant_list_sink.h"
#include "hexedit/definitions.h"
#include "hexedit/grid_view.h"
#include "hexedit/map_readers.h"
#include "symbols/symbol_definitions.h"
#include "symbols/symbol_importer.h"

#include <QButtonGroup>
#include <QFile>

namespace {

const QString kErrorTitle = QStringLiteral("Error");

// Sets the object name and geometry and returns the same pointer with its own type, so one line
// can create, name, place and store a widget.
template <class T> T* named(T* widget, const char* name, const QRect& geometry) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    return widget;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption,
                    const QRect& geometry) {
    return named(new QPushButton(caption, parent), name, geometry);
}

} // namespace

HexEdSettingsPage::HexEdSettingsPage(Services& services, ConstantListSink* list, QWidget* parent)
    : QWidget(parent), m_services(services), m_list(list), m_grid(makeDefinitionGrid()) {
    setObjectName(QStringLiteral("tsHexEDSettings"));
    createControls();
    connectControls();
    showGrid();
}

// The grid's view reads m_grid, so it goes before the members do.
HexEdSettingsPage::~HexEdSettingsPage() {
    // Deleting a child widget removes it from its parent, so QWidget's destructor does not delete
    // it a second time.
    delete sgVars;
}

QString HexEdSettingsPage::tabCaption() const {
    return tr("HEX 变量设置");
}

void HexEdSettingsPage::showStatus(StatusPanels& status) {
    showPagePanels(status, tr("Zantrel之---HEX 变量设置"), QStringLiteral(" "), QStringLiteral(" "),
                   QStringLiteral("HEX File: ") +
                       QString::fromStdString(m_services.state.HexFileName));
}

void HexEdSettingsPage::createControls() {
    // There are eight widths, one per definition column. Every cell is editable, and Enter runs
    // suitempsgVarsKeyPress.
    sgVars = named(new GridView(
                       m_grid, {30, 167, 68, 71, 59, 63, 55, 59}, [](int, int) { return true; },
                       [this] { suitempsgVarsKeyPress(); }, this),
                   "sgVars", QRect(6, 6, 596, 380));

    const int x = 616;
    const int w = 160;
    btnVarsAdd = button(this, "btnVarsAdd", tr("添加"), QRect(x, 10, w, 28));
    btnVarsDelete = button(this, "btnVarsDelete", tr("删除"), QRect(x, 44, w, 28));
    btnVarsClear = button(this, "btnVarsClear", tr("清除"), QRect(x, 78, w, 28));
    btnVarsSave = button(this, "btnVarsSave", tr("保存"), QRect(x, 126, w, 28));
    btnVarsLoad = button(this, "btnVarsLoad", tr("载入"), QRect(x, 160, w, 28));
    btnToFetch = button(this, "btnToFetch", tr("添加到列表"), QRect(x, 208, w, 28));
    // Save stays disabled until a step may have put rows into the grid.
    btnVarsSave->setEnabled(false);

    gbVars = named(new QGroupBox(tr("Map文件"), this), "gbVars", QRect(6, 394, 200, 68));
    rbVarReadAll =
        named(new QRadioButton(tr("所有变量"), gbVars), "rbVarReadAll", QRect(10, 20, 180, 20));
    rbVarDisplayedOnly = named(new QRadioButton(tr("仅显示的变量"), gbVars), "rbVarDisplayedOnly",
                               QRect(10, 42, 180, 20));
    rbVarReadAll->setChecked(true);

    gbCompilers =
        named(new QGroupBox(tr("生成Map的编译器"), this), "gbCompilers", QRect(214, 394, 200, 68));
    rbICC = named(new QRadioButton(QStringLiteral("ICC AVR"), gbCompilers), "rbICC",
                  QRect(10, 20, 180, 20));
    rbIAR = named(new QRadioButton(QStringLiteral("IAR AVR"), gbCompilers), "rbIAR",
                  QRect(10, 42, 180, 20));
    rbGNU = named(new QRadioButton(QStringLiteral("GNU ld"), gbCompilers), "rbGNU",
                  QRect(104, 20, 90, 20));
    rbGNU->setToolTip(QStringLiteral("avr-gcc, arm-none-eabi-gcc (-Wl,-Map=...)"));
    rbICC->setChecked(true);

    btnReadFromMap =
        button(this, "btnReadFromMap", tr("从Map文件读取常量"), QRect(422, 398, 180, 28));
    btnReadVarsFromMap =
        button(this, "btnReadVarsFromMap", tr("从Map文件读取变量"), QRect(422, 432, 180, 28));
    btnReadFromElf =
        button(this, "btnReadFromElf", tr("从ELF文件选取..."), QRect(616, 398, 160, 28));
}

void HexEdSettingsPage::connectControls() {
    connect(btnVarsAdd, &QPushButton::clicked, this, &HexEdSettingsPage::suitempbtnVarsAddClick);
    connect(btnVarsDelete, &QPushButton::clicked, this,
            &HexEdSettingsPage::suitempbtnVarsDeleteClick);
    connect(btnVarsClear, &QPushButton::clicked, this,
            &HexEdSettingsPage::suitempbtnVarsClearClick);
    connect(btnVarsSave, &QPushButton::clicked, this, &HexEdSettingsPage::suitempbtnVarsSaveClick);
    connect(btnVarsLoad, &QPushButton::clicked, this, &HexEdSettingsPage::suitempbtnVarsLoadClick);
    connect(btnToFetch, &QPushButton::clicked, this, &HexEdSettingsPage::suitempbtnToFetchClick);
    connect(btnReadFromMap, &QPushButton::clicked, this,
            &HexEdSettingsPage::suitempbtnReadFromMapClick);
    connect(btnReadVarsFromMap, &QPushButton::clicked, this,
            &HexEdSettingsPage::btnReadVarsFromMapClick);
    connect(btnReadFromElf, &QPushButton::clicked, this, &HexEdSettingsPage::btnReadFromElfClick);
}

// What the last step changed in the grid, and only that, is repainted.
void HexEdSettingsPage::showGrid() {
    sgVars->publish();
}

void HexEdSettingsPage::moveTo(GridPosition to) {
    sgVars->moveTo(to);
    // Focus goes back to the grid, because clicking a button took it away.
    sgVars->setFocus();
}

// Only the column changes: the current row stays where the user left it.
void HexEdSettingsPage::showFault(const DefinitionFault& fault) {
    m_services.dialogs.message(QString::fromStdString(fault.message()), kErrorTitle,
                               MsgIcon::Error);
    sgVars->moveTo({fault.column, sgVars->position().row});
}

void HexEdSettingsPage::suitempbtnVarsAddClick() {
    const GridPosition to = AddDefinitionRow(m_grid);
    showGrid();
    btnVarsSave->setEnabled(true);
    moveTo(to);
}

void HexEdSettingsPage::suitempsgVarsKeyPress() {
    const GridPosition to = EnterInGrid(m_grid, sgVars->position().row);
    showGrid();
    // There is no setFocus here because Enter came from the grid itself. A column of -1 from
    // EnterInGrid keeps the column.
    sgVars->moveTo(to);
    btnVarsSave->setEnabled(true);
}

void HexEdSettingsPage::suitempbtnVarsDeleteClick() {
    const int row = sgVars->position().row;
    // False means the only data row was cleared, so there is nothing left to save.
    if (!DeleteDefinitionRow(m_grid, row))
        btnVarsSave->setEnabled(false);
    showGrid();
    // The column stays, and the row is clamped to the grid's last row, so deleting the bottom row
    // lands on the new bottom row.
    sgVars->moveTo({-1, std::min(row, m_grid.lastRow())});
}

void HexEdSettingsPage::suitempbtnVarsClearClick() {
    ClearDefinitions(m_grid);
    showGrid();
    btnVarsSave->setEnabled(false);
}

void HexEdSettingsPage::suitempbtnVarsSaveClick() {
    // The settings come as an IniFile that SaveDefinitions writes through; its path names the file
    // when a write fails.
    IniFile ini = m_services.settings();
    const SettingsSave saved = SaveDefinitions(ini, m_grid);
    switch (saved.kind) {
    case SettingsSave::Written:
    // Nothing to save (one unnamed row) passes silently, like a successful write.
    case SettingsSave::NothingToSave:
        break;
    case SettingsSave::BadRow:
        showFault(saved.fault);
        break;
    case SettingsSave::Refused:
        m_services.dialogs.message(QString::fromStdString(saved.message), kErrorTitle,
                                   MsgIcon::Error);
        break;
    case SettingsSave::WriteFailed:
        showFileError(m_services.dialogs, QString::fromStdString(ini.path()),
                      QString::fromStdString(saved.message));
        break;
    }
}

void HexEdSettingsPage::suitempbtnVarsLoadClick() {
    // When no names were read, nothing is published and the Save button and cursor stay as they
    // were.
    if (LoadDefinitions(m_services.settings(), m_grid) == 0)
        return;
    showGrid();
    btnVarsSave->setEnabled(true);
    // The cursor goes to the name column (column 1) of the current row.
    moveTo({1, sgVars->position().row});
}

void HexEdSettingsPage::suitempbtnToFetchClick() {
    // Without a list sink the button does nothing.
    if (!m_list)
        return;
    // Rows before the faulty one stay merged into the list; only the cursor's column moves to the
    // fault.
    if (const DefinitionFault fault = m_list->sendDefinitions(m_grid))
        showFault(fault);
}

void HexEdSettingsPage::suitempbtnReadFromMapClick() {
    readMap(true);
}

void HexEdSettingsPage::btnReadVarsFromMapClick() {
    readMap(false);
}

void HexEdSettingsPage::readMap(bool constants) {
    FileRequest request;
    request.filter = QStringLiteral("Map files (*.map *.mp);;All files (*)");
    request.defaultExt = QStringLiteral("map");
    const std::optional<QString> path = m_services.dialogs.openFile(request);
    if (!path)
        return;
    // Every reader gets the grid and the "所有变量" choice from the Map文件 group.
    const MapTarget target{m_grid, rbVarReadAll->isChecked()};
    const std::string file = path->toStdString();
    QFile head(*path);
    // The first four bytes decide. An ELF file goes to the symbol importer whatever compiler is
    // chosen: the constants button asks for code memory, the variables button for RAM. A file that
    // cannot be opened here falls through to the map readers.
    if (head.open(QIODevice::ReadOnly) && looksLikeElf(head.read(4).toStdString())) {
        importSymbols(*path, constants ? SymbolMemory::Code : SymbolMemory::Ram);
        return;
    }
    if (rbGNU->isChecked()) {
        const GnuMapDefinitions read = readGnuMapDefinitions(file, target, constants);
        // The grid is published before any error message, so rows read before a failure show, and
        // their count still updates Save.
        showGrid();
        if (!read.read.ok())
            m_services.dialogs.message(QString::fromStdString(read.read.message()), kErrorTitle,
                                       MsgIcon::Error);
        symbolsWritten(read.count);
        return;
    }
    // The IAR reader takes code-space symbols for either button.
    const MapImport import =
        rbIAR->isChecked() ? ReadIarMap(file, target)
                           : ReadIccMap(file, target, constants ? IccArea::Lit : IccArea::Bss);
    showGrid();
    showMapImport(import);
}

void HexEdSettingsPage::showMapImport(const MapImport& import) {
    switch (import.kind) {
    case MapImport::Done:
        // Save is enabled only when the reader wrote rows.
        if (import.count > 0)
            btnVarsSave->setEnabled(true);
        break;
    case MapImport::OpenFailed:
        showFileError(m_services.dialogs, QString::fromStdString(import.path),
                      QString::fromStdString(import.message()) + QStringLiteral("\n") +
                          QString::fromStdString(import.reason));
        break;
    case MapImport::BadAddress:
        showBadInputMessage(m_services.dialogs);
        break;
    }
}

void HexEdSettingsPage::btnReadFromElfClick() {
    // An empty path makes importSymbols ask the importer to let the user choose a file; no memory
    // kind is passed.
    importSymbols({}, std::nullopt);
}

void HexEdSettingsPage::importSymbols(const QString& path, std::optional<SymbolMemory> memory) {
    SymbolImporter* importer = SymbolImporter::of(this, m_services.dialogs);
    auto picked = [this](const std::vector<ProgramSymbol>& symbols, const SymbolTable&) {
        // Picked symbols go into the grid with the same "所有变量" choice the map readers use, then
        // the grid is published and Save is updated.
        const int count = writeSymbolDefinitions({m_grid, rbVarReadAll->isChecked()}, symbols);
        showGrid();
        symbolsWritten(count);
    };
    // Only an empty path opens the chooser; a path from readMap is imported directly with the
    // memory that readMap chose.
    if (path.isEmpty())
        importer->chooseFile(memory, std::move(picked));
    else
        importer->importFile(path, memory, std::move(picked));
}

void HexEdSettingsPage::symbolsWritten(int count) {
    // Save is only ever enabled here, never disabled, so an import that writes nothing leaves it
    // as it was.
    if (count > 0)
        btnVarsSave->setEnabled(true);
}
