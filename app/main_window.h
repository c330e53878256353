#pragma once

#include "app/app_state.h"
#include "app/language.h"
#include "app/port_tables.h"
#include "app/services.h"
#include "app/status_bar.h"

#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

class Dialogs;
class ToolPage;

struct MainWindowOptions {
    std::string settingsPath;
    Dialogs* dialogs = nullptr;
    const PortEnumerator* ports = nullptr;
    // Object name of the page to show first; the About page when empty.
    QString startPage;
    // The language the texts are shown in (the catalogue is installed by
    // then); the About page offers the other one for the next start.
    UiLanguage language = UiLanguage::Chinese;
};

// The one main window: the tool pages, the status bar, the exit button and
// the two timers. Its constructor runs the start-up sequence; closing runs the
// close sequence.
class TfrmMain : public QMainWindow, public StatusPanels {
    Q_OBJECT
public:
    explicit TfrmMain(const MainWindowOptions& options, QWidget* parent = nullptr);
    ~TfrmMain() override;

    void setStatusPanel(int index, const QString& text) override;
    QString statusPanel(int index) const { return sbBar1->panelText(index); }

    AppState& state() { return m_state; }
    // The port tables and lists built at start-up, for the port monitor and
    // the terminal's port list.
    const PortTables& portTables() const { return m_portTables; }
    const PortLists& portLists() const { return m_portLists; }
    Services& services() { return *m_services; }
    // True when start-up could not allocate the ROM image and asked the
    // application to end.
    bool terminateRequested() const { return m_terminateRequested; }

    // Controls, named as the user manual names them.
    QTabWidget* pcToolSet = nullptr;
    StatusBar* sbBar1 = nullptr;
    QPushButton* btnExit = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    QWidget* RTCalc = nullptr;
    QWidget* LEDCoder = nullptr;
    QWidget* ColorResister = nullptr;
    QWidget* tsHexBin = nullptr;
    QWidget* tsCOMTest = nullptr;
    QWidget* tsSerialMon = nullptr;
    QWidget* tsHexEditor = nullptr;
    QWidget* tsHexEDSettings = nullptr;
    QWidget* TabSheet1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QLabel* lblLanguage = nullptr;
    QComboBox* cbLanguage = nullptr;
    QLabel* lblLanguageNote = nullptr;

    // The tool pages in tab order (the About page is not a tool).
    const std::vector<ToolPage*>& pages() const { return m_pages; }

    void btnExitClick();
    // Keeps the chosen interface language in the settings file for the next
    // start.
    void cbLanguageChange();
    void Timer1Timer();
    void FormCloseQuery(bool& CanClose);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void createPages();
    void FormCreate();
    void writeDefaultSettingsIfMissing();
    void readRomSize();
    void allocateRomImage();
    void buildPortTables();
    void pageChanged(int index);

    AppState m_state;
    Dialogs& m_dialogs;
    UiLanguage m_language = UiLanguage::Chinese;
    std::unique_ptr<PortEnumerator> m_ownPorts;
    const PortEnumerator* m_ports = nullptr;
    std::unique_ptr<Services> m_services;
    PortTables m_portTables;
    PortLists m_portLists;
    std::vector<ToolPage*> m_pages;
    bool m_terminateRequested = false;
};

// The clock text of status panel 4.
QString clockText();
