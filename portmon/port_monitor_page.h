#pragma once

#include "app/port_tables.h"
#include "app/tool_page.h"
#include "portmon/agent_connection.h"
#include "portmon/capture_client.h"
#include "portmon/monitor_list.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

struct Services;

// The rows of the monitor list as a model. Records are applied to the rows
// during a tick and published to the view once at its end, so a tick that
// brings tens of thousands of records costs one view update.
class MonitorRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit MonitorRowsModel(QObject* parent = nullptr);

    portmon::MonitorRows::Result apply(uint32_t sequence, const std::vector<std::string>& fields,
                                       const std::string& timeText);
    void setMaxLines(uint32_t maxLines) { m_rows.setMaxLines(maxLines); }
    uint32_t maxLines() const { return m_rows.maxLines(); }
    // Tells the view what changed since the last publish; true when rows
    // were added.
    bool publish();
    void clear();
    const portmon::MonitorRows& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    portmon::MonitorRows m_rows;
    int m_published = 0; // rows the view knows of
    bool m_cleared = false;
    size_t m_firstUpdated = SIZE_MAX;
};

// The port monitor: starts the capture agent, tells it which ports to watch
// and what to record, shows its records every clock tick, logs them to a
// file and saves the list. Every request to the agent is asynchronous: its
// answer comes back later through the event loop.
class PortMonitorPage : public QWidget, public ToolPage {
    Q_OBJECT
public:
    // Starts the agent without waiting for it (spawnAgent); the page then
    // waits for its greeting through the event loop.
    using AgentStarter =
        std::function<std::variant<portmon::AgentProcess, portmon::CaptureError>()>;
    // Sets status panels 1 to 3 as the serial terminal does.
    using SerialPanels = std::function<void(StatusPanels&)>;

    // `tables` and `lists` are filled by the start-up step before
    // restoreFromSettings and must outlive the page. With `ports` the check
    // lists follow ports that come and go.
    PortMonitorPage(Services& services, const PortTables& tables, const PortLists& lists,
                    AgentStarter starter, SerialPanels serialPanels = {},
                    const PortEnumerator* ports = nullptr, QWidget* parent = nullptr);
    ~PortMonitorPage() override;

    QWidget* pageWidget() override { return this; }
    QString tabCaption() const override;
    void showStatus(StatusPanels& status) override;
    void restoreFromSettings() override;
    void clockTick() override;
    void closeDown() override;

    bool monitorRunning() const { return m_monitorRunning; }
    bool starting() const { return m_agent && !m_agent->ready(); }
    // Requests sent whose answers have not come yet (a fetch in progress too).
    bool busy() const { return m_agent && (!m_agent->ready() || m_agent->pending() > 0); }
    pid_t agentPid() const { return m_agent ? m_agent->agentPid() : -1; }
    // How long an answer may take before the agent counts as stalled.
    void setRequestTimeoutMs(int ms) { m_requestTimeoutMs = ms; }
    // Compares the machine's ports with the check lists (each clock tick).
    void refreshPorts();
    uint64_t lostEvents() const { return m_lostEvents; }
    const MonitorRowsModel& monitorRows() const { return *m_rows; }

    // Controls, named as the user manual names them.
    QGroupBox* gbMonitor = nullptr;
    QListWidget* clbSerialList = nullptr;
    QListWidget* clbParallelList = nullptr;
    QPushButton* btnStartVorAve = nullptr;
    QCheckBox* cbStartMoniter = nullptr;
    QCheckBox* cbLogReads = nullptr;
    QCheckBox* cbLogWrites = nullptr;
    QCheckBox* cbDataOnly = nullptr;
    QLineEdit* edMonInclude = nullptr;
    QLineEdit* edMonExclude = nullptr;
    QPushButton* btnFilterApply = nullptr;
    QLineEdit* edMaxBytes = nullptr;
    QPushButton* btnMaxBytes = nullptr;
    QLineEdit* edMaxLines = nullptr;
    QPushButton* btnMaxLines = nullptr;
    QCheckBox* cbMonShowHex = nullptr;
    QCheckBox* cbMonShowClock = nullptr;
    QCheckBox* cbMonShowIRP = nullptr;
    QCheckBox* cbMonShowResult = nullptr;
    QCheckBox* cbMonAutoScroll = nullptr;
    QCheckBox* cbLogToFile = nullptr;
    QLineEdit* edLogFile = nullptr;
    QPushButton* btnLogFile = nullptr;
    QPushButton* btnMonSave = nullptr;
    QPushButton* btnMonSaveAs = nullptr;
    QToolButton* sbClearMon = nullptr;
    QTreeView* lvMonData = nullptr;

    // Handlers.
    void btnStartParMonClick();
    void stopMonitor();
    void configureMonitor();
    void drainCapture();
    bool applyFilter();
    enum class PortKind { Serial, Parallel };
    bool selectPorts(PortKind kind);
    void clbSerialListClickCheck();
    void clbParallelListClickCheck();
    void cbStartMoniterClick();
    void cbLogReadsClick();
    void cbDataOnlyClick();
    void btnFilterApplyClick();
    bool btnMaxBytesClick();
    void edMaxBytesExit();
    void btnMaxLinesClick();
    void cbMonShowHexClick();
    void cbMonShowClockClick();
    void cbMonShowIRPClick();
    void cbMonShowResultClick();
    void sbClearMonClick();
    void btnLogFileClick();
    void edLogFileChange();
    void btnMonSaveClick();
    void btnMonSaveAsClick();

private:
    void createControls();
    void connectHandlers();
    void fillLists();
    void installFinished();
    void agentFailed(const QString& message, const QString& reason);
    void uninstall();
    // Sends a request; a failure answer runs requestFailed, success `then`.
    void send(uint32_t code, std::vector<uint8_t> input = {},
              std::function<void(const std::vector<uint8_t>&)> then = {});
    void fetchNext();
    void showLostEvents();
    void takeRecords(const std::vector<uint8_t>& records);
    // A failed request: the message, then the monitor stops. Returns false.
    bool requestFailed(int error);
    void showColumn(int column, bool shown, int width);
    void showError(const QString& text);
    void showFileFailure(const QString& what, const QString& path, const QString& reason);
    std::optional<QString> askSaveFile(const QString& name);
    void saveList(const QString& path);

    Services& m_services;
    const PortTables& m_startTables;
    const PortLists& m_startLists;
    // The ports of the check lists: line i is entry i.
    PortTables m_tables;
    PortLists m_lists;
    const PortEnumerator* m_ports;
    AgentStarter m_starter;
    SerialPanels m_serialPanels;
    MonitorRowsModel* m_rows = nullptr;
    portmon::AgentConnection* m_agent = nullptr;
    int m_requestTimeoutMs = 10000;
    bool m_fetching = false;
    bool m_monitorRunning = false;
    uint32_t m_serialMask = 0;
    uint32_t m_parallelMask = 0;
    uint64_t m_lostEvents = 0;
    QString m_monitorSaveFile;
};
