/*
 * Edits constants stored in a ROM image read from an Intel HEX file, and writes the changed bytes
 * back into a copy of that file. In definition mode, rows typed into the grid are merged into
 * `m_list`, which `lvConstants` shows and the settings file can keep. A fetch then reads each
 * listed constant out of the buffer into the grid, switching to display mode (`m_fetched`), where
 * only values can be typed. Apply writes them into the buffer and `m_edited`, and a save patches
 * the loaded HEX text. File reads and saves run on `m_work` with the page disabled; the buffer,
 * ROM size, HEX file name and current project live in `m_services.state`, and projects bundle all
 * of them with a constant list.
 */
#include "hexedit/hex_editor_page.h"

#include "app/file_work.h"
#include "app/page_support.h"
#include "app/services.h"
#include "hexbin/hex_image_messages.h"
#include "hexbin/intel_hex.h"
#include "hexedit/constant_editor.h"
#include "hexedit/constant_store.h"
#include "hexedit/definitions.h"
#include "hexedit/grid_view.h"

#include <QHeaderView>
#include <QLabel>
#include <QSignalBlocker>

namespace {

// Title for the error boxes this page raises itself.
const QString kErrorTitle = QStringLiteral("Error");
// Asked before a HEX load or a project switch while display-mode edits are not yet saved
// (`m_modified`).
const QString kNotSaved = QStringLiteral("The data maybe not saved. Load anyway?");

// Returns the same pointer typed as `T`, so a member can take it without a cast.
template <class T> T* named(T* widget, const char* name, const QRect& geometry) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    return widget;
}

// The parent owns the button, so Qt deletes it with the page.
QPushButton* button(QWidget* parent, const char* name, const QString& caption,
                    const QRect& geometry) {
    return named(new QPushButton(caption, parent), name, geometry);
}

// Labels are not kept in members; only their parent holds them.
QLabel* label(QWidget* parent, const QString& text, const QRect& geometry) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(geometry);
    return l;
}

// `toStdString` gives UTF-8 bytes; paths, names and sizes pass through here on their way into the
// std::string side.
std::string utf8(const QString& text) {
    return text.toStdString();
}

} // namespace

// Order matters: the runner exists before anything can start a read, and `connectControls` needs
// `sgConstants`, which `createControls` makes. `showGrid` publishes the grid `makeConstantGrid`
// built before the view was made.
HexEditorPage::HexEditorPage(Services& services, QWidget* parent)
    : QWidget(parent), m_services(services), m_grid(makeConstantGrid()) {
    setObjectName(QStringLiteral("tsHexEditor"));
    makeFileWork();
    createControls();
    connectControls();
    showGrid();
}

// The grid's view reads m_grid, so it goes before the members do; the runner
// waits for a read that is still filling the buffer.
HexEditorPage::~HexEditorPage() {
    delete sgConstants;
}

void HexEditorPage::makeFileWork() {
    // Assigning a new runner destroys the previous one; `closeDown` relies on this to drop a busy
    // read.
    m_work = std::make_unique<FileWorkRunner>(this);
    // `readHexFile` and `saveHexFile` disable the page before starting, so a failure must
    // re-enable it here; this handler does not run a read's `then`.
    connect(m_work.get(), &FileWorkRunner::failed, this, [this] {
        setEnabled(true);
        showBadInputMessage(m_services.dialogs);
    });
}

QString HexEditorPage::tabCaption() const {
    return tr("Hex 变量编辑器");
}

// The fourth panel shows the HEX file name currently held in shared state.
void HexEditorPage::showStatus(StatusPanels& status) {
    showPagePanels(
        status, tr("Zantrel之---HEX 变量编辑器"), QStringLiteral(" "), QStringLiteral(" "),
        QStringLiteral("HEX File: ") + QString::fromStdString(m_services.state.HexFileName));
}

// Fixed geometry: the grid and its buttons on the left, the project controls and the constant list
// on the right.
void HexEditorPage::createControls() {
    label(this, tr("ROM 大小:  "), QRect(6, 10, 72, 20));
    neRomSize = named(new QLineEdit(this), "neRomSize", QRect(80, 8, 90, 24));
    btnConstLoadHex = button(this, "btnConstLoadHex", tr("加载HEX"), QRect(178, 6, 96, 28));

    // In display mode only the values can be typed over; in definition mode
    // everything but the radix, which is always decimal.
    const auto editable = [this](int col, int) {
        if (col == ConstCol::Display)
            return false;
        return !m_fetched || col == ConstCol::Value;
    };
    // The six column widths add up to 434 pixels, inside the 456-pixel view; Enter in the grid is
    // routed to `suitempsgConstantsKeyPress`.
    sgConstants = named(new GridView(
                            m_grid, {30, 139, 65, 74, 63, 63}, editable,
                            [this] { suitempsgConstantsKeyPress(); }, this),
                        "sgConstants", QRect(6, 40, 456, 380));

    btnConstAdd = button(this, "btnConstAdd", tr("添加变量"), QRect(6, 428, 86, 28));
    btnConstDel = button(this, "btnConstDel", tr("删除变量"), QRect(98, 428, 86, 28));
    btnConstClear = button(this, "btnConstClear", tr("清除所有"), QRect(190, 428, 86, 28));
    btnFetch = button(this, "btnFetch", tr("读取变量"), QRect(282, 428, 86, 28));
    btnConstApply = button(this, "btnConstApply", tr("应用修改"), QRect(374, 428, 88, 28));
    // Fetch needs a definition row or a list entry first, and Apply needs a fetched grid, so both
    // start disabled.
    btnFetch->setEnabled(false);
    btnConstApply->setEnabled(false);

    label(this, tr("加载项目："), QRect(472, 10, 70, 20));
    cbConstantProjects = named(new QComboBox(this), "cbConstantProjects", QRect(544, 8, 236, 24));
    label(this, tr("工程名："), QRect(472, 42, 70, 20));
    edConstantProjectName = named(new QLineEdit(QStringLiteral("edConstantProjectName"), this),
                                  "edConstantProjectName", QRect(544, 40, 236, 24));
    sbSaveProject = named(new QToolButton(this), "sbSaveProject", QRect(544, 72, 114, 26));
    sbSaveProject->setText(tr("存为项目"));
    sbSaveAsProject = named(new QToolButton(this), "sbSaveAsProject", QRect(666, 72, 114, 26));
    sbSaveAsProject->setText(tr("另存项目"));
    // Save is enabled once a project is picked, Save As once a name is typed.
    sbSaveProject->setEnabled(false);
    sbSaveAsProject->setEnabled(false);

    // Mirrors `m_list`, rebuilt by `showList`; several rows can be selected for one delete, and
    // nothing is edited in place.
    lvConstants = named(new QTreeWidget(this), "lvConstants", QRect(472, 106, 308, 314));
    lvConstants->setColumnCount(4);
    lvConstants->setHeaderLabels({QStringLiteral("No."), QStringLiteral("Name"),
                                  QStringLiteral("Address"), QStringLiteral("Length")});
    lvConstants->setColumnWidth(0, 30);
    lvConstants->setColumnWidth(1, 100);
    lvConstants->setColumnWidth(2, 80);
    lvConstants->setColumnWidth(3, 80);
    lvConstants->setRootIsDecorated(false);
    lvConstants->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvConstants->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvConstants->setEditTriggers(QAbstractItemView::NoEditTriggers);

    btnConstDelList = button(this, "btnConstDelList", tr("删除"), QRect(472, 428, 96, 28));
    btnConstSave = button(this, "btnConstSave", tr("保存到"), QRect(578, 428, 96, 28));
    btnConstLoad = button(this, "btnConstLoad", tr("从文件读取"), QRect(684, 428, 96, 28));
    // Delete waits for a selection, and saving the list waits for a successful fetch.
    btnConstDelList->setEnabled(false);
    btnConstSave->setEnabled(false);
}

void HexEditorPage::connectControls() {
    connect(btnConstLoadHex, &QPushButton::clicked, this,
            &HexEditorPage::suitempbtnConstLoadHexClick);
    connect(btnConstAdd, &QPushButton::clicked, this, &HexEditorPage::suitempbtnConstAddClick);
    connect(btnConstDel, &QPushButton::clicked, this, &HexEditorPage::suitempbtnConstDelClick);
    connect(btnConstClear, &QPushButton::clicked, this, &HexEditorPage::suitempbtnConstClearClick);
    connect(btnFetch, &QPushButton::clicked, this, &HexEditorPage::suitempbtnFetchClick);
    connect(btnConstApply, &QPushButton::clicked, this, &HexEditorPage::suitempbtnConstApplyClick);
    connect(btnConstDelList, &QPushButton::clicked, this,
            &HexEditorPage::suitempbtnConstDelListClick);
    connect(btnConstSave, &QPushButton::clicked, this, &HexEditorPage::suitempbtnConstSaveClick);
    connect(btnConstLoad, &QPushButton::clicked, this, &HexEditorPage::suitempbtnConstLoadClick);
    connect(lvConstants, &QTreeWidget::itemSelectionChanged, this,
            &HexEditorPage::lvConstantsClick);
    connect(lvConstants, &QTreeWidget::itemDoubleClicked, this,
            &HexEditorPage::lvConstantsDblClick);
    // Cell edits reach the page through the model, where display-mode edits mark the page
    // modified.
    connect(sgConstants->gridModel(), &TextGridModel::cellEdited, this,
            &HexEditorPage::suitempsgConstantsSetEditText);
    connect(cbConstantProjects, &QComboBox::currentIndexChanged, this,
            &HexEditorPage::suitempcbConstantProjectsChange);
    connect(edConstantProjectName, &QLineEdit::textChanged, this,
            &HexEditorPage::suitempedConstantProjectNameChange);
    connect(sbSaveProject, &QToolButton::clicked, this, &HexEditorPage::suitempsbSaveProjectClick);
    connect(sbSaveAsProject, &QToolButton::clicked, this,
            &HexEditorPage::suitempsbSaveAsProjectClick);
}

// Refills the project box from the settings file's "Projects" section without loading any project.
void HexEditorPage::restoreFromSettings() {
    // The size is shown as the settings file gave it, unsigned like the
    // number edit shows it.
    neRomSize->setText(QString::number(static_cast<uint32_t>(m_services.state.RomSize)));
    // Adding the first item to an empty combo box makes it current and emits
    // `currentIndexChanged`, which would load that project; the blocker stops this.
    const QSignalBlocker block(cbConstantProjects);
    cbConstantProjects->clear();
    for (const std::string& name : m_services.settings().readSection("Projects"))
        cbConstantProjects->addItem(QString::fromStdString(name));
    // With index -1 no project is picked, so the user's first choice loads one.
    cbConstantProjects->setCurrentIndex(-1);
}

// Writes the typed ROM size into the current project's section at exit, after stopping any running
// read.
void HexEditorPage::closeDown() {
    // The buffer is released after the close sequence: a read still
    // filling it is cancelled and waited for first.
    if (m_work->busy()) {
        makeFileWork();
        setEnabled(true);
    }
    const std::string size = utf8(neRomSize->text());
    // An empty field writes nothing.
    if (size.empty())
        return;
    // A size no buffer can have, once stored, would stop the next start; the
    // file keeps the one it has.
    if (checkRomSizeText(size).kind == RomSizeText::OutOfRange)
        return;
    const std::string& project = m_services.state.CurrentProject;
    // A write failure is reported with the file's path and reason and is not thrown on.
    IniFile ini = m_services.settings();
    try {
        // With no current project the key goes into section "Project", e.g. `[Project]
        // MaxFlashSize=<text>`.
        ini.writeString(project.empty() ? std::string("Project") : project, "MaxFlashSize", size);
    } catch (const IniWriteError& e) {
        showFileError(m_services.dialogs, QString::fromStdString(e.path()),
                      QString::fromStdString(e.reason()));
    }
}

// An invalid buffer yields an empty span. The span only views `state.RomImage`, so it goes stale
// once `recreateRom` replaces the buffer.
std::span<uint8_t> HexEditorPage::rom() {
    RomBuffer& buffer = m_services.state.RomImage;
    if (!buffer.valid())
        return {};
    return {buffer.data(), buffer.size()};
}

// What the last step changed in the grid, and only that, is repainted.
void HexEditorPage::showGrid() {
    sgConstants->publish();
}

// Rebuilt from scratch; the selection is gone with the old items, hence Delete is disabled.
void HexEditorPage::showList() {
    lvConstants->clear();
    for (const ConstantItem& c : m_list.items()) {
        auto* item = new QTreeWidgetItem(lvConstants);
        item->setText(0, QString::fromStdString(c.number));
        item->setText(1, QString::fromStdString(c.name));
        item->setText(2, QString::fromStdString(c.address));
        item->setText(3, QString::fromStdString(c.length));
    }
    btnConstDelList->setEnabled(false);
}

void HexEditorPage::showHexFilePanel(const QString& prefix) {
    m_services.status.setStatusPanel(3,
                                     prefix + QString::fromStdString(m_services.state.HexFileName));
}

// Moves to the faulty column in the current row, so the user lands on the cell to correct.
void HexEditorPage::showFault(const DefinitionFault& fault) {
    m_services.dialogs.message(QString::fromStdString(fault.message()), kErrorTitle,
                               MsgIcon::Error);
    sgConstants->moveTo({fault.column, sgConstants->position().row});
}

// Definition mode only, and only when the grid holds something: its rows go
// into the list; a faulty row is reported and the caller carries on.
void HexEditorPage::mergeGrid() {
    if (m_fetched)
        return;
    // The empty grid is one data row with a blank name; e.g. a single row named "  " trims to
    // empty and merges nothing.
    if (m_grid.dataRowCount() == 1 && trimCell(m_grid.cell(ConstCol::Name, 1)).empty())
        return;
    // The list is shown before the fault, so rows merged ahead of a faulty one are visible when
    // the message appears.
    const DefinitionFault fault = MergeGridIntoList(m_grid, m_list);
    showList();
    if (fault)
        showFault(fault);
}

// Returns the size, or reports why the text was refused, focuses the field and returns nullopt.
std::optional<int32_t> HexEditorPage::typedRomSize() {
    const std::string text = utf8(neRomSize->text());
    const RomSizeText size = checkRomSizeText(text);
    if (size.kind == RomSizeText::Ok)
        return size.size;
    m_services.dialogs.message(QString::fromStdString(romSizeMessage(size, text)), kErrorTitle,
                               MsgIcon::Error);
    neRomSize->setFocus();
    return std::nullopt;
}

// The new buffer is allocated in a local first, so a failed allocation leaves the old buffer and
// `RomSize` untouched.
bool HexEditorPage::recreateRom(int32_t size) {
    AppState& state = m_services.state;
    RomBuffer fresh;
    if (!fresh.allocate(size)) {
        m_services.dialogs.message(QStringLiteral("No enough memory. "), kErrorTitle,
                                   MsgIcon::Error);
        return false;
    }
    state.RomImage = std::move(fresh);
    state.RomSize = size;
    // Nothing in a new buffer is an edit of the file that was loaded.
    m_loadedText.clear();
    m_edited.clear();
    return true;
}

// Clears the load state up front, so a read that fails or never starts leaves `m_hexLoaded` false;
// `then` runs after a completed read and after a refused start.
void HexEditorPage::readHexFile(std::function<void()> then) {
    m_loadedLength = 0;
    m_hexLoaded = false;
    m_loadedText.clear();
    m_edited.clear();
    const std::string path = m_services.state.HexFileName;
    const std::span<uint8_t> buffer = rom();
    // Nothing on the page may touch the buffer while it is being filled.
    setEnabled(false);
    // The worker gets the path and the buffer span by value and fills the buffer in place, which
    // is why the page stays disabled.
    const bool started = m_work->start<HexImageResult>(
        tr("正在读取 HEX 文件..."),
        [path, buffer](const WorkHooks& hooks) {
            return ReadHexImage(path, buffer, "BinData.bin", hooks, {HexDialect::Extended, true});
        },
        [this, then](HexImageResult read) {
            setEnabled(true);
            showReadHexImageMessages(m_services.dialogs, read);
            m_loadedText = std::move(read.text);
            m_loadedLength = read.LoadedLength;
            // Only a read that loaded at least one byte counts; e.g. a file with no data records
            // gives `LoadedLength` 0, and a fetch then reports a load failure.
            m_hexLoaded = m_loadedLength > 0;
            if (then)
                then();
        });
    // If the runner refused the job, the page comes back and `then` still runs, so a chained fetch
    // sees `m_hexLoaded` false and reports it.
    if (!started) {
        setEnabled(true);
        if (then)
            then();
    }
}

void HexEditorPage::suitempbtnConstLoadHexClick() {
    loadHexIntoRom({});
}

// Order: confirm discarding edits, check the size, pick a file, allocate, read. Every early exit
// runs `then` through `stop`, so a caller chained on the load always continues.
void HexEditorPage::loadHexIntoRom(std::function<void()> then) {
    // Capturing `then` by reference holds because `stop` is only called before this function
    // returns.
    const auto stop = [&then] {
        if (then)
            then();
    };
    if (m_modified &&
        m_services.dialogs.message(kNotSaved, QStringLiteral("Infomation"), MsgIcon::Information,
                                   MsgButtons::OkCancel) != MsgResult::Ok)
        return stop();
    // A size that cannot be is refused before anything changes: the loaded
    // image and its edits stay.
    const std::optional<int32_t> size = typedRomSize();
    if (!size)
        return stop();
    FileRequest request;
    request.filter = QStringLiteral("Hex files (*.Hex *.a90);;All files (*)");
    request.defaultExt = QStringLiteral("Hex");
    const std::optional<QString> path = m_services.dialogs.openFile(request);
    // The buffer is only replaced once there is a file to fill it, so a
    // cancelled dialog leaves the loaded image and its edits as they were.
    if (!path)
        return stop();
    if (!recreateRom(*size))
        return stop();
    // The new buffer holds no edits, so nothing is left unsaved.
    m_modified = false;
    m_hexLoaded = false;
    m_services.state.HexFileName = utf8(*path);
    showHexFilePanel(QStringLiteral("HEX File: "));
    readHexFile(std::move(then));
}

// Definition mode only: the new row is selected with its editor open so typing goes straight in,
// and a row makes Fetch possible.
void HexEditorPage::suitempbtnConstAddClick() {
    if (m_fetched)
        return;
    const GridPosition to = AddConstantRow(m_grid);
    showGrid();
    sgConstants->moveTo(to);
    sgConstants->setFocus();
    sgConstants->editCell(to);
    btnFetch->setEnabled(true);
}

void HexEditorPage::suitempbtnConstDelClick() {
    if (m_fetched)
        return;
    // When `DeleteConstantRow` returns false, Fetch and Apply are disabled. The cursor stays on
    // the same row number, clamped to the last row: deleting row 5 of 5 leaves it on row 4.
    const int row = sgConstants->position().row;
    if (!DeleteConstantRow(m_grid, row)) {
        btnFetch->setEnabled(false);
        btnConstApply->setEnabled(false);
    }
    showGrid();
    sgConstants->moveTo({-1, std::min(row, m_grid.lastRow())});
}

void HexEditorPage::suitempbtnConstClearClick() {
    // Confirmation is asked only in display mode with edits not yet saved.
    if (m_fetched && m_modified &&
        m_services.dialogs.message(QStringLiteral("Data seems not saved, clear anyway?"),
                                   QStringLiteral("Info"), MsgIcon::Information,
                                   MsgButtons::OkCancel) != MsgResult::Ok)
        return;
    clearAll();
}

// Back to definition mode with an empty grid; list entries can still be fetched, so Fetch is
// disabled only when the list is empty too.
void HexEditorPage::clearAll() {
    ClearConstantGrid(m_grid);
    m_fetched = false;
    m_modified = false;
    showGrid();
    btnConstAdd->setEnabled(true);
    btnConstDel->setEnabled(true);
    if (m_list.empty())
        btnFetch->setEnabled(false);
    btnConstApply->setEnabled(false);
}

void HexEditorPage::suitempbtnFetchClick() {
    // With a HEX image already read, fetch at once; otherwise load one first and fetch in its
    // continuation.
    if (m_hexLoaded) {
        fetchLoaded();
        return;
    }
    loadHexIntoRom([this] {
        // Reached also when the file dialog was cancelled or the size refused, since
        // `loadHexIntoRom` runs its continuation on every exit.
        if (!m_hexLoaded) {
            m_services.dialogs.message(QStringLiteral("Failure loading HEX file."), kErrorTitle,
                                       MsgIcon::Error);
            return;
        }
        fetchLoaded();
    });
}

void HexEditorPage::fetchLoaded() {
    // Typed rows join the list first, so they are fetched with it; an empty list leaves the page
    // in definition mode.
    mergeGrid();
    if (m_list.empty())
        return;
    // Fills the grid from the list entries and the bytes in the buffer.
    const FetchResult result = FetchConstants(m_list, rom(), m_grid);
    showGrid();
    // An entry from the settings file that does not convert ends the display
    // there. The rows of the entries before it stay, but the page is in
    // definition mode, where a row of that name can put the entry right.
    if (result.kind == FetchResult::BadEntry) {
        m_fetched = false;
        btnConstAdd->setEnabled(true);
        btnConstDel->setEnabled(true);
        btnConstApply->setEnabled(false);
        showBadInputMessage(m_services.dialogs);
        return;
    }
    // Display mode: the row set is fixed, while saving the list and applying edits become
    // possible.
    m_fetched = true;
    btnConstAdd->setEnabled(false);
    btnConstDel->setEnabled(false);
    btnConstSave->setEnabled(true);
    btnConstApply->setEnabled(true);
}

void HexEditorPage::suitempbtnConstApplyClick() {
    // Writes the grid's values into the buffer and records the changed bytes in `m_edited`; only a
    // full success goes on to the save dialog.
    const ApplyResult applied = ApplyEdits(m_grid, rom(), &m_edited);
    switch (applied.kind) {
    case ApplyResult::Applied:
        break;
    case ApplyResult::BadValue:
        m_services.dialogs.message(QString::fromStdString(applied.message), kErrorTitle,
                                   MsgIcon::Error);
        // A value that does not convert or does not fit in the ROM puts the cursor on that row's
        // Value cell.
        sgConstants->moveTo({ConstCol::Value, applied.row});
        return;
    case ApplyResult::OutsideRom:
        m_services.dialogs.message(QString::fromStdString(applied.message), kErrorTitle,
                                   MsgIcon::Error);
        sgConstants->moveTo({ConstCol::Value, applied.row});
        return;
    case ApplyResult::BadEntry:
        showBadInputMessage(m_services.dialogs);
        return;
    }
    FileRequest request;
    request.filter = QStringLiteral("Hex files (*.hex);;All files (*)");
    request.defaultExt = QStringLiteral("hex");
    const std::optional<QString> path = m_services.dialogs.saveFile(request);
    // A cancelled dialog leaves the edits in the buffer and in `m_edited`, so a later Apply can
    // save them.
    if (!path)
        return;
    m_services.status.setStatusPanel(3, tr("HEX文件: ") + *path);
    saveHexFile(*path);
}

namespace {

// Carries both results back to the GUI thread; `written` is filled only when the patch succeeded.
struct HexSave {
    HexPatch patch;
    HexWriteResult written;
};

} // namespace

// The file that was loaded, with the edited bytes put in and nothing else
// changed, written off the GUI thread: an image of megabytes takes a moment.
// The page is disabled meanwhile, so the buffer, the loaded text and the
// edited bytes stay as they are until the save has ended.
void HexEditorPage::saveHexFile(const QString& path) {
    const std::string target = utf8(path);
    setEnabled(false);
    const bool started = m_work->start<HexSave>(
        tr("正在保存 HEX 文件..."),
        [text = std::string_view(m_loadedText), edited = m_edited, image = rom(),
         target](const WorkHooks&) {
            HexSave save;
            save.patch = patchHexText(text, edited, image);
            // Nothing is written when the loaded text could not be patched.
            if (save.patch.status == HexPatch::Patched)
                save.written = writeHexText(target, save.patch.text);
            return save;
        },
        [this, path](HexSave save) {
            setEnabled(true);
            if (save.patch.status != HexPatch::Patched) {
                m_services.dialogs.message(QString::fromStdString(save.patch.message), kErrorTitle,
                                           MsgIcon::Error);
                return;
            }
            // On a failed write the loaded text, the edits and the file name stay as they were, so
            // the save can be tried again.
            if (!showWriteHexImageMessage(m_services.dialogs, save.written, path))
                return;
            // The patched text becomes the loaded text, so a later save patches on top of it; its
            // edits are now in the text and are cleared.
            m_loadedText = std::move(save.patch.text);
            m_edited.clear();
            m_modified = false;
            btnConstApply->setEnabled(false);
            m_services.state.HexFileName = utf8(path);
        });
    if (!started)
        setEnabled(true);
}

void HexEditorPage::suitempbtnConstSaveClick() {
    // Typed rows join the list before it is stored; a refused list and a failed write get
    // different messages.
    mergeGrid();
    IniFile ini = m_services.settings();
    const StoreResult saved = SaveConstantList(ini, m_list);
    if (saved.kind == StoreResult::Refused)
        m_services.dialogs.message(QString::fromStdString(saved.message), kErrorTitle,
                                   MsgIcon::Error);
    else if (saved.kind == StoreResult::WriteFailed)
        showFileError(m_services.dialogs, QString::fromStdString(ini.path()),
                      QString::fromStdString(saved.message));
}

void HexEditorPage::suitempbtnConstLoadClick() {
    // The list is shown whatever was read; Fetch is enabled only when at least one entry came in.
    const int read = LoadConstantList(m_services.settings(), m_list);
    showList();
    if (read > 0)
        btnFetch->setEnabled(true);
}

void HexEditorPage::suitempbtnConstDelListClick() {
    std::vector<size_t> positions;
    // `showList` adds items in list order, so each item's top-level index is its position in
    // `m_list`.
    for (QTreeWidgetItem* item : lvConstants->selectedItems())
        positions.push_back(static_cast<size_t>(lvConstants->indexOfTopLevelItem(item)));
    if (positions.empty())
        return;
    IniFile ini = m_services.settings();
    const StoreResult deleted = DeleteListedConstants(ini, m_list, positions);
    showList();
    lvConstants->setFocus();
    if (deleted.kind == StoreResult::WriteFailed)
        showFileError(m_services.dialogs, QString::fromStdString(ini.path()),
                      QString::fromStdString(deleted.message));
    else if (deleted.kind == StoreResult::Refused)
        m_services.dialogs.message(QString::fromStdString(deleted.message), kErrorTitle,
                                   MsgIcon::Error);
}

void HexEditorPage::lvConstantsClick() {
    btnConstDelList->setEnabled(!lvConstants->selectedItems().isEmpty());
}

void HexEditorPage::lvConstantsDblClick() {
    // Double-click jumps only in display mode, scrolling the grid to the first row whose Name
    // matches exactly; row 0 is skipped.
    if (!m_fetched)
        return;
    QTreeWidgetItem* item = lvConstants->currentItem();
    if (!item)
        return;
    const std::string name = utf8(item->text(1));
    for (int row = 1; row < m_grid.rowCount(); ++row) {
        if (m_grid.cell(ConstCol::Name, row) == name) {
            sgConstants->scrollToTop(row);
            return;
        }
    }
}

void HexEditorPage::suitempsgConstantsKeyPress() {
    // `EnterInConstantGrid` decides where the cursor goes next and whether the grid now holds
    // something to fetch.
    const EnterStep step = EnterInConstantGrid(m_grid, sgConstants->position().row, m_fetched);
    showGrid();
    sgConstants->moveTo(step.to);
    if (step.enableFetch)
        btnFetch->setEnabled(true);
}

void HexEditorPage::suitempsgConstantsSetEditText(int, int) {
    // Only display-mode edits count as unsaved changes; definition-mode edits change no bytes.
    if (m_fetched) {
        m_modified = true;
        btnConstApply->setEnabled(true);
    }
}

// Sends another grid's definitions into the list; the fault is returned to the caller rather than
// shown here.
DefinitionFault HexEditorPage::sendDefinitions(const TextGrid& grid) {
    // A grid of one unnamed row sends nothing, and "读取变量" stays as it is.
    if (!holdsDefinitions(grid))
        return {};
    const DefinitionFault fault = SendDefinitionsToList(grid, m_list);
    showList();
    btnFetch->setEnabled(true);
    return fault;
}

void HexEditorPage::suitempcbConstantProjectsChange(int index) {
    // Index -1 comes from clearing the box and loads nothing.
    if (index < 0)
        return;
    if (m_modified &&
        m_services.dialogs.message(kNotSaved, QStringLiteral("Infomation"), MsgIcon::Information,
                                   MsgButtons::OkCancel) != MsgResult::Ok) {
        // The previous choice is restored with signals blocked, so the revert does not re-enter
        // this handler.
        const QSignalBlocker block(cbConstantProjects);
        cbConstantProjects->setCurrentIndex(m_lastProjectIndex);
        return;
    }
    m_modified = false;
    m_lastProjectIndex = index;
    m_services.state.CurrentProject = utf8(cbConstantProjects->itemText(index));
    loadProject(m_services.state.CurrentProject);
    sbSaveProject->setEnabled(true);
}

// Clears grid and list, then sets the project's ROM size, a new buffer and its HEX file. Its
// constants are kept in `m_projectConstants` until the asynchronous read has ended, when
// `projectHexRead` merges them.
void HexEditorPage::loadProject(const std::string& project) {
    clearAll();
    m_list.clear();
    showList();
    const ProjectContent content = LoadProject(m_services.settings(), project);
    AppState& state = m_services.state;
    neRomSize->setText(QString::number(content.maxFlashSize));
    // A size that cannot be stops here, before the buffer is touched: the
    // image in it, and the file it came from, stay.
    const std::optional<int32_t> size = typedRomSize();
    if (!size || !recreateRom(*size))
        return;
    state.HexFileName = content.hexFile;
    m_modified = false;
    showHexFilePanel(QStringLiteral("HEX File: "));
    m_loadedLength = 0;
    m_hexLoaded = false;
    m_projectConstants = content.constants;
    // A project without a HEX file merges its constants at once.
    if (state.HexFileName.empty())
        projectHexRead();
    else
        readHexFile([this] { projectHexRead(); });
}

// The rest of a project load, once its HEX file has been read.
void HexEditorPage::projectHexRead() {
    // Moved out and cleared, so a later load cannot merge this project's constants again.
    const std::vector<StoredConstant> constants = std::move(m_projectConstants);
    m_projectConstants.clear();
    // When nothing was merged, the list and Fetch stay as they are.
    if (mergeStoredConstants(constants, m_list) == 0)
        return;
    showList();
    btnFetch->setEnabled(true);
    // A project naming a HEX file is fetched at once; if its read failed, the fetch click offers
    // to load a file instead.
    if (!m_services.state.HexFileName.empty())
        suitempbtnFetchClick();
}

// Stores the typed ROM size text, the HEX file name and the list under `project`.
void HexEditorPage::saveProject(const std::string& project) {
    IniFile ini = m_services.settings();
    const StoreResult saved =
        SaveProject(ini, project, utf8(neRomSize->text()), m_services.state.HexFileName, m_list);
    if (saved.kind == StoreResult::Refused)
        m_services.dialogs.message(QString::fromStdString(saved.message), kErrorTitle,
                                   MsgIcon::Error);
    else if (saved.kind == StoreResult::WriteFailed)
        showFileError(m_services.dialogs, QString::fromStdString(ini.path()),
                      QString::fromStdString(saved.message));
}

void HexEditorPage::suitempedConstantProjectNameChange() {
    // A name of only blanks, e.g. "  ", keeps Save As disabled.
    sbSaveAsProject->setEnabled(!edConstantProjectName->text().trimmed().isEmpty());
}

void HexEditorPage::suitempsbSaveProjectClick() {
    // `CurrentProject` comes from the project box or a successful Save As.
    saveProject(m_services.state.CurrentProject);
}

// A name the settings file cannot keep is refused by the save and does not
// become the current project, where the ROM size would be written at exit.
void HexEditorPage::suitempsbSaveAsProjectClick() {
    const std::string name = utf8(edConstantProjectName->text());
    IniFile ini = m_services.settings();
    const StoreResult saved =
        SaveProject(ini, name, utf8(neRomSize->text()), m_services.state.HexFileName, m_list);
    if (saved.kind == StoreResult::Refused) {
        m_services.dialogs.message(QString::fromStdString(saved.message), kErrorTitle,
                                   MsgIcon::Error);
        return;
    }
    // A failed write still makes the name current, since it was not refused.
    m_services.state.CurrentProject = name;
    if (saved.kind == StoreResult::WriteFailed)
        showFileError(m_services.dialogs, QString::fromStdString(ini.path()),
                      QString::fromStdString(saved.message));
}
