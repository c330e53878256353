#pragma once

#include "app/tool_page.h"
#include "hexedit/constant_list.h"
#include "hexedit/constant_list_sink.h"
#include "hexedit/constant_store.h"
#include "hexedit/grid_view.h"
#include "hexedit/hex_patch.h"
#include "hexedit/text_grid.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct Services;
struct DefinitionFault;
class FileWorkRunner;

// The HEX constant editor: a HEX file in the ROM buffer, a list of named
// constants, their bytes shown and edited in a grid and written back as a new
// HEX file; the list, the ROM size and the HEX file kept as named projects.
class HexEditorPage : public QWidget, public ToolPage, public ConstantListSink {
    Q_OBJECT
public:
    explicit HexEditorPage(Services& services, QWidget* parent = nullptr);
    ~HexEditorPage() override;

    QWidget* pageWidget() override { return this; }
    QString tabCaption() const override;
    void showStatus(StatusPanels& status) override;
    // The project names of the settings file into cbConstantProjects.
    void restoreFromSettings() override;
    // The ROM size back into the settings file.
    void closeDown() override;

    DefinitionFault sendDefinitions(const TextGrid& grid) override;

    // Handlers.
    void suitempbtnConstLoadHexClick();
    void suitempbtnConstAddClick();
    void suitempbtnConstDelClick();
    void suitempbtnConstClearClick();
    void suitempbtnFetchClick();
    void suitempbtnConstApplyClick();
    void suitempbtnConstDelListClick();
    void suitempbtnConstSaveClick();
    void suitempbtnConstLoadClick();
    void lvConstantsClick();
    void lvConstantsDblClick();
    void suitempsgConstantsKeyPress();
    // A cell typed over by the user (grid coordinates).
    void suitempsgConstantsSetEditText(int col, int row);
    void suitempcbConstantProjectsChange(int index);
    void suitempedConstantProjectNameChange();
    void suitempsbSaveProjectClick();
    void suitempsbSaveAsProjectClick();

    const TextGrid& grid() const { return m_grid; }
    const ConstantList& list() const { return m_list; }
    bool fetched() const { return m_fetched; }
    bool modified() const { return m_modified; }
    bool hexLoaded() const { return m_hexLoaded; }
    uint32_t loadedLength() const { return m_loadedLength; }
    // Reads and saves HEX files off the GUI thread.
    FileWorkRunner& fileWork() { return *m_work; }

    QLineEdit* neRomSize = nullptr;
    QPushButton* btnConstLoadHex = nullptr;
    GridView* sgConstants = nullptr;
    QPushButton* btnConstAdd = nullptr;
    QPushButton* btnConstDel = nullptr;
    QPushButton* btnConstClear = nullptr;
    QPushButton* btnFetch = nullptr;
    QPushButton* btnConstApply = nullptr;
    QTreeWidget* lvConstants = nullptr;
    QPushButton* btnConstDelList = nullptr;
    QPushButton* btnConstSave = nullptr;
    QPushButton* btnConstLoad = nullptr;
    QComboBox* cbConstantProjects = nullptr;
    QLineEdit* edConstantProjectName = nullptr;
    QToolButton* sbSaveProject = nullptr;
    QToolButton* sbSaveAsProject = nullptr;

private:
    void createControls();
    void makeFileWork();
    void connectControls();
    void showGrid();
    void showList();
    void showHexFilePanel(const QString& prefix);
    void showFault(const DefinitionFault& fault);
    void mergeGrid();
    // The typed ROM size, or nullopt after saying why it is refused.
    std::optional<int32_t> typedRomSize();
    // A new buffer of `size` bytes in place of the old one, which stays when
    // the new one cannot be had.
    bool recreateRom(int32_t size);
    // "加载HEX"; `then` runs once the load has ended, however it ended.
    void loadHexIntoRom(std::function<void()> then);
    // Reads HexFileName into the buffer off the GUI thread; the page is
    // disabled meanwhile, and `then` runs when the read has ended.
    void readHexFile(std::function<void()> then);
    void fetchLoaded();
    // Writes the loaded file with the edits to `path` off the GUI thread.
    void saveHexFile(const QString& path);
    void projectHexRead();
    void clearAll();
    void loadProject(const std::string& project);
    void saveProject(const std::string& project);
    std::span<uint8_t> rom();

    Services& m_services;
    std::unique_ptr<FileWorkRunner> m_work;
    TextGrid m_grid;
    ConstantList m_list;
    uint32_t m_loadedLength = 0;
    bool m_hexLoaded = false;
    bool m_fetched = false;
    bool m_modified = false;
    int m_lastProjectIndex = 0;
    // A project's constants, waiting for its HEX file to be read.
    std::vector<StoredConstant> m_projectConstants;
    // The HEX file in the buffer as it was read (or last saved), and the
    // buffer's bytes changed since: a save writes that text patched.
    std::string m_loadedText;
    EditedBytes m_edited;
};
