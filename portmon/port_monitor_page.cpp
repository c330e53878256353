/*
 * A Qt page that watches serial and parallel ports through a separate capture agent and lists what
 * it captures. The install button spawns the agent through m_starter and wraps it in an
 * AgentConnection; when that reports started, configureMonitor sends port masks, filter, data
 * length and format in order. On each clock tick the page refreshes the port lists and, while
 * capturing with a port watched, chains fetch requests until the agent answers with an empty
 * buffer. takeRecords parses every buffer into MonitorRowsModel, writes log lines and updates the
 * lost-event panel; the model shows its changes to the view only on publish, once per buffer.
 * stopMonitor is the one way back to the stopped state.
 */
#include "portmon/port_monitor_page.h"

#include "app/controls.h"
#include "app/dialogs.h"
#include "app/page_support.h"
#include "app/port_tables.h"
#include "app/services.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QSaveFile>
#include <QSignalBlocker>

#include <cstring>

namespace {

using controls::label;
using controls::make;

QString errorTitle() {
    return QCoreApplication::translate("PortMonitorPage", "错误");
}
QString installCaption() {
    return QCoreApplication::translate("PortMonitorPage", "安装驱动");
}
QString uninstallCaption() {
    return QCoreApplication::translate("PortMonitorPage", "卸载驱动");
}
const QString kLogFilter = QStringLiteral("Log files (*.log);;All files (*.*)");
const QString kDataOnlyInclude = QStringLiteral("IRP_MJ_READ;IRP_MJ_WRITE");
// Patterns travel in 128-byte fields that end with a NUL.
constexpr int kPatternLength = 127;
// Widths of the columns when shown: No., time, application, request, port,
// result (the view's default), content.
constexpr int kColumnWidths[portmon::kMonitorColumns] = {40, 60, 100, 200, 70, 0, 500};

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}
// A message of the capture logic (its source text marked for translation).
QString message(const std::string& s) {
    // Uses the "PortMonitor" context that QT_TRANSLATE_NOOP marks in the capture logic, so those
    // messages are looked up as the same entries.
    return QCoreApplication::translate("PortMonitor", s.c_str());
}
std::string utf8(const QString& s) {
    return s.toStdString();
}

// The error number comes from an agent request and is worded in the system's local 8-bit encoding.
QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

// ---- the model --------------------------------------------------------------

MonitorRowsModel::MonitorRowsModel(QObject* parent) : QAbstractTableModel(parent) {}

portmon::MonitorRows::Result MonitorRowsModel::apply(uint32_t sequence,
                                                     const std::vector<std::string>& fields,
                                                     const std::string& timeText) {
    // The rows change here without the view being told; publish reports the change later. A clear
    // is remembered until then, and m_firstUpdated keeps the lowest updated row, with SIZE_MAX
    // meaning none.
    const auto result = m_rows.apply(sequence, fields, timeText);
    if (result.cleared)
        m_cleared = true;
    if (result.outcome == portmon::MonitorRows::Outcome::Updated)
        m_firstUpdated = std::min(m_firstUpdated, result.row);
    return result;
}

// Example: 10 rows published, then a batch updates row 4 and adds two rows. dataChanged covers
// rows 4-9 and rows 10-11 are inserted; updated rows past m_published need no dataChanged, because
// the insert covers them. After a clear the model resets, since the earlier rows are gone. The
// return value, row added or list restarted, decides auto-scroll.
bool MonitorRowsModel::publish() {
    const int size = static_cast<int>(m_rows.size());
    const bool added = m_cleared || size > m_published;
    if (m_cleared) {
        beginResetModel();
        m_published = size;
        m_cleared = false;
        endResetModel();
    } else {
        if (m_firstUpdated < static_cast<size_t>(m_published))
            emit dataChanged(index(static_cast<int>(m_firstUpdated), 0),
                             index(m_published - 1, portmon::kMonitorColumns - 1));
        if (size > m_published) {
            beginInsertRows({}, m_published, size - 1);
            m_published = size;
            endInsertRows();
        }
    }
    // Back to "no update" for the next batch.
    m_firstUpdated = SIZE_MAX;
    return added;
}

void MonitorRowsModel::clear() {
    beginResetModel();
    m_rows.clear();
    m_published = 0;
    m_cleared = false;
    m_firstUpdated = SIZE_MAX;
    endResetModel();
}

int MonitorRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_published;
}

int MonitorRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : portmon::kMonitorColumns;
}

QVariant MonitorRowsModel::data(const QModelIndex& index, int role) const {
    // Between a clearing apply and the next publish, m_rows can be shorter than m_published, so
    // both bounds are checked.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_published ||
        static_cast<size_t>(index.row()) >= m_rows.size())
        return {};
    return qs(
        m_rows.at(static_cast<size_t>(index.row())).columns[static_cast<size_t>(index.column())]);
}

QVariant MonitorRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    static const char* const kCaptions[portmon::kMonitorColumns] = {
        "No.", "Data/Time", "Application", "Command", "Port", "Result", "Content"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= portmon::kMonitorColumns)
        return {};
    return QString::fromLatin1(kCaptions[section]);
}

// ---- the page ---------------------------------------------------------------

PortMonitorPage::PortMonitorPage(Services& services, const PortTables& tables,
                                 const PortLists& lists, AgentStarter starter,
                                 SerialPanels serialPanels, const PortEnumerator* ports,
                                 QWidget* parent)
    : QWidget(parent), m_services(services), m_startTables(tables), m_startLists(lists),
      m_ports(ports), m_starter(std::move(starter)), m_serialPanels(std::move(serialPanels)) {
    setObjectName(QStringLiteral("tsSerialMon"));
    // The controls must exist before connectHandlers wires their signals.
    createControls();
    connectHandlers();
}

// The agent connection is a child: it closes, and the agent then ends.
PortMonitorPage::~PortMonitorPage() = default;

QString PortMonitorPage::tabCaption() const {
    return tr("串口监视");
}

void PortMonitorPage::createControls() {
    // Every control is placed at a fixed position inside the group box.
    gbMonitor = make<QGroupBox>(this, "gbMonitor", tr("端口监视"), QRect(2, 2, 779, 462));
    QWidget* g = gbMonitor;

    label(g, tr("串口:"), QRect(8, 18, 60, 16));
    clbSerialList = make<QListWidget>(g, "clbSerialList", QRect(8, 34, 192, 92));
    label(g, tr("并口:"), QRect(8, 128, 60, 16));
    clbParallelList = make<QListWidget>(g, "clbParallelList", QRect(8, 144, 192, 52));

    btnStartVorAve =
        make<QPushButton>(g, "btnStartVorAve", installCaption(), QRect(8, 202, 92, 24));
    cbStartMoniter = make<QCheckBox>(g, "cbStartMoniter", tr("开始捕捉"), QRect(108, 204, 92, 20));
    // The capture box starts checked but disabled. installFinished enables it once an agent runs,
    // and stopMonitor disables it again.
    cbStartMoniter->setChecked(true);
    cbStartMoniter->setEnabled(false);
    cbLogReads = make<QCheckBox>(g, "cbLogReads", tr("捕捉读操作"), QRect(8, 232, 96, 20));
    cbLogWrites = make<QCheckBox>(g, "cbLogWrites", tr("捕捉写操作"), QRect(108, 232, 96, 20));
    cbLogReads->setChecked(true);
    cbLogWrites->setChecked(true);
    cbDataOnly = make<QCheckBox>(g, "cbDataOnly", tr("只显示读写操作"), QRect(8, 254, 192, 20));

    label(g, tr("包含:"), QRect(8, 282, 46, 20));
    edMonInclude = make<QLineEdit>(g, "edMonInclude", QStringLiteral("*"), QRect(56, 280, 144, 22));
    label(g, tr("不包含:"), QRect(8, 308, 46, 20));
    edMonExclude = make<QLineEdit>(g, "edMonExclude", QRect(56, 306, 144, 22));
    // maxLength counts characters, not UTF-8 bytes, so monitorFilter can still refuse a non-ASCII
    // pattern that fits here: 127 three-byte characters are 381 bytes.
    edMonInclude->setMaxLength(kPatternLength);
    edMonExclude->setMaxLength(kPatternLength);
    btnFilterApply = make<QPushButton>(g, "btnFilterApply", tr("应用"), QRect(144, 332, 56, 24));

    cbLogToFile = make<QCheckBox>(g, "cbLogToFile", tr("捕捉到文件"), QRect(8, 364, 120, 20));
    edLogFile =
        make<QLineEdit>(g, "edLogFile", QStringLiteral("PortMon.log"), QRect(8, 386, 160, 22));
    btnLogFile = make<QPushButton>(g, "btnLogFile", QStringLiteral("..."), QRect(170, 386, 30, 22));
    btnMonSave = make<QPushButton>(g, "btnMonSave", tr("保存数据"), QRect(8, 420, 92, 24));
    btnMonSaveAs = make<QPushButton>(g, "btnMonSaveAs", tr("另存为.."), QRect(108, 420, 92, 24));

    lvMonData = make<QTreeView>(g, "lvMonData", QRect(208, 18, 563, 370));
    m_rows = new MonitorRowsModel(this);
    lvMonData->setModel(m_rows);
    lvMonData->setRootIsDecorated(false);
    lvMonData->setItemsExpandable(false);
    lvMonData->setUniformRowHeights(true);
    lvMonData->setAllColumnsShowFocus(true);
    lvMonData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvMonData->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvMonData->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvMonData->header()->setStretchLastSection(false);
    // A width of 0 (the Result column) leaves the view's default width.
    for (int c = 0; c < portmon::kMonitorColumns; ++c) {
        if (kColumnWidths[c] > 0)
            lvMonData->setColumnWidth(c, kColumnWidths[c]);
    }

    label(g, tr("缓冲长度:"), QRect(208, 398, 60, 20));
    edMaxBytes = make<QLineEdit>(g, "edMaxBytes", QStringLiteral("64"), QRect(268, 396, 50, 22));
    edMaxBytes->setToolTip(QStringLiteral("8192 Max"));
    btnMaxBytes = make<QPushButton>(g, "btnMaxBytes", tr("应用"), QRect(322, 395, 46, 24));
    label(g, tr("显示行数:"), QRect(380, 398, 60, 20));
    edMaxLines = make<QLineEdit>(g, "edMaxLines", QStringLiteral("64"), QRect(440, 396, 50, 22));
    edMaxLines->setToolTip(QStringLiteral("999 Max"));
    btnMaxLines = make<QPushButton>(g, "btnMaxLines", tr("应用"), QRect(494, 395, 46, 24));
    cbMonShowHex = make<QCheckBox>(g, "cbMonShowHex", tr("二进制显示"), QRect(556, 398, 100, 20));
    cbMonAutoScroll =
        make<QCheckBox>(g, "cbMonAutoScroll", tr("自动滚动"), QRect(666, 398, 100, 20));
    cbMonAutoScroll->setChecked(true);

    cbMonShowClock = make<QCheckBox>(g, "cbMonShowClock", tr("显示时间"), QRect(208, 426, 86, 20));
    cbMonShowIRP = make<QCheckBox>(g, "cbMonShowIRP", tr("显示命令"), QRect(298, 426, 86, 20));
    cbMonShowResult =
        make<QCheckBox>(g, "cbMonShowResult", tr("显示结果"), QRect(388, 426, 86, 20));
    cbMonShowClock->setChecked(true);
    cbMonShowIRP->setChecked(true);
    cbMonShowResult->setChecked(true);
    sbClearMon = make<QToolButton>(g, "sbClearMon", tr("清空显示"), QRect(676, 422, 94, 26));
}

void PortMonitorPage::connectHandlers() {
    connect(btnStartVorAve, &QPushButton::clicked, this, &PortMonitorPage::btnStartParMonClick);
    connect(clbSerialList, &QListWidget::itemChanged, this,
            &PortMonitorPage::clbSerialListClickCheck);
    connect(clbParallelList, &QListWidget::itemChanged, this,
            &PortMonitorPage::clbParallelListClickCheck);
    connect(cbStartMoniter, &QCheckBox::clicked, this, &PortMonitorPage::cbStartMoniterClick);
    connect(cbLogReads, &QCheckBox::clicked, this, &PortMonitorPage::cbLogReadsClick);
    connect(cbLogWrites, &QCheckBox::clicked, this, &PortMonitorPage::cbLogReadsClick);
    connect(cbDataOnly, &QCheckBox::clicked, this, &PortMonitorPage::cbDataOnlyClick);
    connect(btnFilterApply, &QPushButton::clicked, this, &PortMonitorPage::btnFilterApplyClick);
    connect(btnMaxBytes, &QPushButton::clicked, this, &PortMonitorPage::btnMaxBytesClick);
    connect(edMaxBytes, &QLineEdit::editingFinished, this, &PortMonitorPage::edMaxBytesExit);
    connect(btnMaxLines, &QPushButton::clicked, this, &PortMonitorPage::btnMaxLinesClick);
    connect(cbMonShowHex, &QCheckBox::clicked, this, &PortMonitorPage::cbMonShowHexClick);
    connect(cbMonShowClock, &QCheckBox::clicked, this, &PortMonitorPage::cbMonShowClockClick);
    connect(cbMonShowIRP, &QCheckBox::clicked, this, &PortMonitorPage::cbMonShowIRPClick);
    connect(cbMonShowResult, &QCheckBox::clicked, this, &PortMonitorPage::cbMonShowResultClick);
    connect(sbClearMon, &QToolButton::clicked, this, &PortMonitorPage::sbClearMonClick);
    connect(btnLogFile, &QPushButton::clicked, this, &PortMonitorPage::btnLogFileClick);
    connect(edLogFile, &QLineEdit::textChanged, this, &PortMonitorPage::edLogFileChange);
    connect(btnMonSave, &QPushButton::clicked, this, &PortMonitorPage::btnMonSaveClick);
    connect(btnMonSaveAs, &QPushButton::clicked, this, &PortMonitorPage::btnMonSaveAsClick);
}

// The check lists follow the port tables, which the start-up step builds
// before it restores the pages.
void PortMonitorPage::restoreFromSettings() {
    // refreshPorts compares the lists it builds later against these copies.
    m_tables = m_startTables;
    m_lists = m_startLists;
    fillLists();
}

// Lines of ports that are still there keep their check marks.
void PortMonitorPage::fillLists() {
    // The blockers stop itemChanged from firing for every rebuilt item, which would send port
    // selections in the middle of the rebuild.
    const QSignalBlocker serialBlocker(clbSerialList);
    const QSignalBlocker parallelBlocker(clbParallelList);
    auto fill = [](QListWidget* list, const std::vector<std::string>& lines) {
        QStringList checked;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked)
                checked << list->item(i)->text();
        list->clear();
        for (const std::string& line : lines) {
            auto* item = new QListWidgetItem(qs(line), list);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            // Check marks are kept by line text, so a port that moves to another line keeps its
            // mark.
            item->setCheckState(checked.contains(item->text()) ? Qt::Checked : Qt::Unchecked);
        }
    };
    fill(clbSerialList, m_lists.serialLines);
    fill(clbParallelList, m_lists.parallelLines);
}

void PortMonitorPage::refreshPorts() {
    if (!m_ports)
        return;
    PortTables tables;
    PortLists lists = buildPortTables(*m_ports, tables);
    // Unchanged lists leave the check marks and the agent's masks as they are.
    if (lists.serialLines == m_lists.serialLines && lists.parallelLines == m_lists.parallelLines)
        return;
    // A checked port that went away is no longer watched: say so.
    QStringList gone;
    for (auto [list, fresh] : {std::pair{clbSerialList, &lists.serialLines},
                               std::pair{clbParallelList, &lists.parallelLines}}) {
        for (int i = 0; i < list->count(); ++i) {
            const std::string line = utf8(list->item(i)->text());
            if (list->item(i)->checkState() == Qt::Checked &&
                std::find(fresh->begin(), fresh->end(), line) == fresh->end())
                gone << list->item(i)->text();
        }
    }
    // These must be worked out before m_lists is replaced below.
    const bool serialChanged = lists.serialLines != m_lists.serialLines;
    const bool parallelChanged = lists.parallelLines != m_lists.parallelLines;
    m_tables = tables;
    m_lists = std::move(lists);
    // The marks of lines that are gone are lost here, because their text is no longer in the
    // lists.
    fillLists();
    for (const QString& line : gone)
        showError(tr("端口已被移除，不再监视: ") + line);
    // The same ports may now sit on other lines: the agent learns the new mask.
    if (m_monitorRunning && m_agent && m_agent->ready()) {
        if (serialChanged)
            selectPorts(PortKind::Serial);
        if (parallelChanged)
            selectPorts(PortKind::Parallel);
    }
}

void PortMonitorPage::showStatus(StatusPanels& status) {
    status.setStatusPanel(0, tr("Zantrel之---串口监视器"));
    if (m_serialPanels) {
        // The serial page's panels are shown when it supplies them; otherwise fixed zero counters
        // and "closed" are shown.
        m_serialPanels(status);
    } else {
        status.setStatusPanel(1, tr("接收: 0"));
        status.setStatusPanel(2, tr("发送: 0"));
        status.setStatusPanel(3, tr("关闭"));
    }
}

void PortMonitorPage::clockTick() {
    // Port lists and masks are brought up to date first, then records are fetched, then the
    // lost-event panel is rewritten.
    refreshPorts();
    drainCapture();
    showLostEvents();
}

// Events the agent could not capture are counted beside the clock, which the
// main window writes each tick, as long as this capture lasts.
void PortMonitorPage::showLostEvents() {
    // Nothing is written while nothing has been lost; each new start resets the count.
    if (m_lostEvents > 0)
        m_services.status.setStatusPanel(
            4, qs(portmon::lostEventsPanelText(QDateTime::currentMSecsSinceEpoch(), m_lostEvents)));
}

void PortMonitorPage::closeDown() {
    // A start still waiting for the user finds the monitor stopped and lets
    // its agent go.
    m_monitorRunning = false;
    if (m_agent)
        stopMonitor();
}

void PortMonitorPage::showError(const QString& text) {
    m_services.dialogs.message(text, errorTitle(), MsgIcon::Error);
}

// The page's message first, then the file and the system's reason.
void PortMonitorPage::showFileFailure(const QString& what, const QString& path,
                                      const QString& reason) {
    showError(what + QStringLiteral("\n") + path + QStringLiteral(": ") + reason);
}

// ---- starting and stopping the agent -----------------------------------------

void PortMonitorPage::btnStartParMonClick() {
    if (starting())
        return;
    // A click while running acts as uninstall.
    if (m_monitorRunning) {
        uninstall();
        return;
    }
    m_monitorRunning = true;
    m_lostEvents = 0;
    // Without a starter, the page takes the same error path as a failed spawn, with the reason "no
    // capture agent".
    auto spawned =
        m_starter ? m_starter()
                  : std::variant<portmon::AgentProcess, portmon::CaptureError>(
                        portmon::CaptureError{portmon::kLoadFailedMessage, "no capture agent"});
    if (const auto* error = std::get_if<portmon::CaptureError>(&spawned)) {
        showError(message(error->message) + QStringLiteral("\n") + qs(error->reason));
        // stopMonitor clears m_monitorRunning and resets the button.
        stopMonitor();
        return;
    }
    // The button stays disabled until started or failed arrives, so a second spawn cannot begin.
    btnStartVorAve->setEnabled(false);
    // pkexec may wait long for the password; the page stays usable meanwhile.
    m_agent = new portmon::AgentConnection(std::get<portmon::AgentProcess>(spawned), 120000,
                                           m_requestTimeoutMs, this);
    // stopMonitor disconnects both signals before it releases the connection.
    connect(m_agent, &portmon::AgentConnection::started, this, &PortMonitorPage::installFinished);
    connect(m_agent, &portmon::AgentConnection::failed, this, &PortMonitorPage::agentFailed);
}

void PortMonitorPage::installFinished() {
    btnStartVorAve->setEnabled(true);
    // If the monitor was stopped while the agent was starting, the agent is released instead of
    // configured.
    if (!m_monitorRunning) {
        stopMonitor();
        return;
    }
    cbStartMoniter->setEnabled(true);
    btnStartVorAve->setText(uninstallCaption());
    configureMonitor();
}

void PortMonitorPage::agentFailed(const QString& message, const QString& reason) {
    btnStartVorAve->setEnabled(true);
    // The message is source text from the capture logic, translated in the same context as
    // message().
    showError(QCoreApplication::translate("PortMonitor", message.toUtf8().constData()) +
              QStringLiteral("\n") + reason);
    stopMonitor();
}

// The agent stops capturing when its connection closes.
void PortMonitorPage::uninstall() {
    m_monitorRunning = false;
    stopMonitor();
}

// Back to the stopped state, whatever stopped it: the button offers to start
// again and capturing cannot be switched on without an agent.
void PortMonitorPage::stopMonitor() {
    m_monitorRunning = false;
    m_fetching = false;
    if (m_agent) {
        // The page disconnects first so that signals emitted during shutdown do not reach it.
        // deleteLater is used because stopMonitor can run inside this connection's own callback
        // (send to requestFailed to here).
        disconnect(m_agent, nullptr, this, nullptr);
        m_agent->shutdown();
        m_agent->deleteLater();
        m_agent = nullptr;
    }
    // Zero masks keep drainCapture from fetching until a selectPorts answer sets them again.
    m_serialMask = 0;
    m_parallelMask = 0;
    cbStartMoniter->setEnabled(false);
    btnStartVorAve->setEnabled(true);
    btnStartVorAve->setText(installCaption());
}

bool PortMonitorPage::requestFailed(int error) {
    showError(message(portmon::kCommunicationMessage) + QStringLiteral("\n") + systemReason(error));
    stopMonitor();
    return false;
}

// Without an agent the request is dropped and then is never called. On an error the monitor stops
// and then is skipped.
void PortMonitorPage::send(uint32_t code, std::vector<uint8_t> input,
                           std::function<void(const std::vector<uint8_t>&)> then) {
    if (!m_agent)
        return;
    m_agent->request(code, std::move(input),
                     [this, then = std::move(then)](int error, const std::vector<uint8_t>& out) {
                         if (error != 0)
                             requestFailed(error);
                         else if (then)
                             then(out);
                     });
}

// The requests go out in this order and are answered in it; the first that
// fails stops the monitor, and the answers after it are not looked at.
void PortMonitorPage::configureMonitor() {
    // The port masks go first and the start command last, sent only if the capture box is checked.
    // btnMaxBytesClick reads the length edit and sends it, since running and agent both hold here.
    selectPorts(PortKind::Serial);
    selectPorts(PortKind::Parallel);
    send(portmon::kDiscardRecords);
    applyFilter();
    btnMaxBytesClick();
    send(portmon::kDataFormat, portmon::encodeValue(cbMonShowHex->isChecked() ? 1 : 0));
    if (cbStartMoniter->isChecked())
        send(portmon::kStartCapture);
}

// ---- what to watch and record -------------------------------------------------

bool PortMonitorPage::selectPorts(PortKind kind) {
    if (!m_agent)
        return false;
    const bool serial = kind == PortKind::Serial;
    QListWidget* list = serial ? clbSerialList : clbParallelList;
    const PortTable& names = serial ? m_tables.serialPortNames : m_tables.parallelPortNames;
    const PortTable& devices = serial ? m_tables.serialDeviceNames : m_tables.parallelDeviceNames;
    portmon::PortTable table;
    uint32_t mask = 0;
    for (size_t i = 0; i < portmon::kPortCount; ++i) {
        table.portNames[i] = names.at(i);
        table.deviceNames[i] = devices.at(i);
        const int line = static_cast<int>(i);
        if (line < list->count() && list->item(line)->checkState() == Qt::Checked)
            mask |= 1u << i;
    }
    const uint32_t code = serial ? portmon::kSelectSerialPorts : portmon::kSelectParallelPorts;
    // The table is captured by value, so error messages name the ports as they were sent even if
    // refreshPorts replaces m_tables before the answer arrives.
    send(code, portmon::encodePortSelection(mask, table),
         [this, serial, list, table](const std::vector<uint8_t>& output) {
             const portmon::Selection answer = portmon::decodeSelection(output);
             if (answer.error != 0) {
                 requestFailed(answer.error);
                 return;
             }
             (serial ? m_serialMask : m_parallelMask) = answer.watched;
             for (int line = 0; line < list->count() && line < int(portmon::kPortCount); ++line) {
                 QListWidgetItem* item = list->item(line);
                 const size_t i = size_t(line);
                 if (item->checkState() != Qt::Checked || (answer.watched & (1u << line)))
                     continue;
                 QString text = tr("无法监视端口") + qs(table.portNames[i]);
                 if (!answer.reasons[i].empty())
                     text += QStringLiteral("\n") + qs(answer.reasons[i]);
                 showError(text);
                 // The blocker keeps the uncheck from reaching clbSerialListClickCheck and sending
                 // yet another selection.
                 const QSignalBlocker blocker(list);
                 item->setCheckState(Qt::Unchecked);
             }
         });
    return true;
}

void PortMonitorPage::clbSerialListClickCheck() {
    // While stopped, the check marks are sent by configureMonitor at the next start.
    if (m_monitorRunning && m_agent && m_agent->ready())
        selectPorts(PortKind::Serial);
}

void PortMonitorPage::clbParallelListClickCheck() {
    if (m_monitorRunning && m_agent && m_agent->ready())
        selectPorts(PortKind::Parallel);
}

bool PortMonitorPage::applyFilter() {
    const auto result =
        portmon::monitorFilter(utf8(edMonInclude->text()), utf8(edMonExclude->text()),
                               cbLogReads->isChecked(), cbLogWrites->isChecked());
    // The text is checked even while stopped, so the user learns of a too-long pattern at once.
    if (!result.filter) {
        // Nothing is sent; the agent keeps the filter it has.
        showError(qs(result.failure));
        return true;
    }
    // A filter is only sent while running with an agent; configureMonitor sends it at start.
    if (!m_monitorRunning || !m_agent)
        return true;
    send(portmon::kSetFilter, portmon::encodeFilter(*result.filter));
    return true;
}

void PortMonitorPage::btnFilterApplyClick() {
    applyFilter();
}

void PortMonitorPage::cbLogReadsClick() {
    // With neither reads nor writes recorded, data-only would show nothing. It is unchecked, which
    // puts the include back to "*", and then disabled.
    if (!cbLogReads->isChecked() && !cbLogWrites->isChecked()) {
        if (cbDataOnly->isChecked()) {
            cbDataOnly->setChecked(false);
            // setChecked does not emit clicked, so the handler is called directly.
            cbDataOnlyClick();
        }
        cbDataOnly->setEnabled(false);
    } else {
        cbDataOnly->setEnabled(true);
    }
    applyFilter();
}

void PortMonitorPage::cbDataOnlyClick() {
    // The include edit is overwritten, so a pattern typed before is lost, and unchecking always
    // restores "*".
    edMonInclude->setText(cbDataOnly->isChecked() ? kDataOnlyInclude : QStringLiteral("*"));
    applyFilter();
}

void PortMonitorPage::cbStartMoniterClick() {
    if (cbStartMoniter->isChecked()) {
        // The box is only enabled while an agent exists, but the message still covers a click
        // without one.
        if (!m_agent)
            showError(tr("尚未安装驱动程序，请先安装驱动！"));
        else
            send(portmon::kStartCapture);
    } else if (m_agent) {
        send(portmon::kStopCapture);
    }
}

// ---- sizes and display -----------------------------------------------------------

bool PortMonitorPage::btnMaxBytesClick() {
    // On a bad text the default 64 is still sent, while the edit keeps the bad text. Only a
    // limited value is written back into the edit.
    const auto size = portmon::parseDataLength(utf8(edMaxBytes->text()));
    if (!size.failure.empty())
        showError(message(size.failure));
    if (size.limited)
        edMaxBytes->setText(QString::number(size.value));
    if (m_monitorRunning && m_agent)
        send(portmon::kDataLength, portmon::encodeValue(size.value));
    return true;
}

void PortMonitorPage::edMaxBytesExit() {
    // This only corrects the edit; nothing is sent until Apply.
    const auto size = portmon::parseDataLength(utf8(edMaxBytes->text()));
    if (!size.failure.empty())
        showError(message(size.failure));
    if (size.limited)
        edMaxBytes->setText(QString::number(size.value));
}

void PortMonitorPage::btnMaxLinesClick() {
    const auto size = portmon::parseMaxLines(utf8(edMaxLines->text()));
    if (!size.failure.empty())
        showError(message(size.failure));
    if (size.limited)
        edMaxLines->setText(QString::number(size.value));
    // The limit takes effect at the next added row; a list already longer than the limit is
    // emptied then.
    m_rows->setMaxLines(size.value);
}

void PortMonitorPage::cbMonShowHexClick() {
    if (m_monitorRunning && m_agent)
        send(portmon::kDataFormat, portmon::encodeValue(cbMonShowHex->isChecked() ? 1 : 0));
}

void PortMonitorPage::showColumn(int column, bool shown, int width) {
    lvMonData->setColumnHidden(column, !shown);
    if (shown)
        lvMonData->setColumnWidth(column, width);
}

void PortMonitorPage::cbMonShowClockClick() {
    showColumn(1, cbMonShowClock->isChecked(), 60);
}

void PortMonitorPage::cbMonShowIRPClick() {
    showColumn(3, cbMonShowIRP->isChecked(), 200);
}

void PortMonitorPage::cbMonShowResultClick() {
    showColumn(5, cbMonShowResult->isChecked(), 50);
}

void PortMonitorPage::sbClearMonClick() {
    if (m_monitorRunning && m_agent)
        send(portmon::kDiscardRecords);
    m_rows->clear();
}

// ---- the capture, every tick ---------------------------------------------------

// Each tick asks for records, and each answer with records asks again until
// the agent has none left; the window handles its events between answers.
void PortMonitorPage::drainCapture() {
    // m_fetching keeps a single fetch chain running across ticks.
    if (!m_monitorRunning || !m_agent || !m_agent->ready() || !cbStartMoniter->isChecked() ||
        (m_serialMask == 0 && m_parallelMask == 0) || m_fetching)
        return;
    m_fetching = true;
    fetchNext();
}

void PortMonitorPage::fetchNext() {
    send(portmon::kFetchRecords, {}, [this](const std::vector<uint8_t>& records) {
        // An empty answer ends the chain; the next tick starts a new one.
        if (records.empty()) {
            m_fetching = false;
            return;
        }
        takeRecords(records);
        // m_agent is null here if the monitor was stopped while the records were handled;
        // stopMonitor has then also cleared m_fetching.
        if (m_agent)
            fetchNext();
    });
}

void PortMonitorPage::takeRecords(const std::vector<uint8_t>& records) {
    if (records.size() < 6)
        return;
    // The log is opened for each buffer in append mode and closed at the end, so the file is not
    // held open between fetches.
    QFile log;
    bool logOpen = false;
    if (cbLogToFile->isChecked()) {
        log.setFileName(edLogFile->text());
        if (log.open(QIODevice::WriteOnly | QIODevice::Append)) {
            logOpen = true;
        } else {
            // Logging is switched off on failure so the error is shown once, not on every buffer.
            cbLogToFile->setChecked(false);
            showFileFailure(tr("打开Log文件时出错!"), log.fileName(), log.errorString());
        }
    }
    // All lines of a buffer are collected and written in one call.
    std::string lines;
    const uint64_t lostBefore = m_lostEvents;
    for (const auto& record : portmon::parseRecords(records)) {
        if (const auto lost = portmon::lostEventCount(record))
            m_lostEvents += *lost;
        // Every record, notices included, goes through the rows, and each one adds a log line.
        const auto fields = portmon::splitFields(record.text);
        const auto result =
            m_rows->apply(record.sequence, fields, portmon::monitorTimeText(record.fileTime));
        if (logOpen)
            lines += portmon::monitorLogLine(fields, result.outcome);
    }
    if (logOpen &&
        (log.write(lines.data(), qint64(lines.size())) != qint64(lines.size()) || !log.flush())) {
        // One message for the failure, not one per record; logging stops
        // until the user switches it on again.
        const QString reason = log.errorString();
        log.close();
        cbLogToFile->setChecked(false);
        showFileFailure(tr("写入文件时出错!"), log.fileName(), reason);
    }
    log.close();
    // The lost count is shown at once instead of waiting for the next tick.
    if (m_lostEvents != lostBefore)
        showLostEvents();
    // Only new rows move the view, so a reader scrolled back stays put
    // while nothing comes.
    if (m_rows->publish() && cbMonAutoScroll->isChecked())
        lvMonData->scrollToBottom();
}

// ---- log file and saving ------------------------------------------------------

void PortMonitorPage::btnLogFileClick() {
    const auto path = m_services.dialogs.saveFile(
        {tr("捕捉到文件"), kLogFilter, QStringLiteral("log"), edLogFile->text()});
    if (path)
        edLogFile->setText(*path);
}

void PortMonitorPage::edLogFileChange() {
    cbLogToFile->setChecked(false);
    // A new file name switches logging off, so writing to it must be turned on again; an empty
    // name disables the box.
    cbLogToFile->setEnabled(!edLogFile->text().isEmpty());
}

std::optional<QString> PortMonitorPage::askSaveFile(const QString& name) {
    const auto path =
        m_services.dialogs.saveFile({tr("保存数据"), kLogFilter, QStringLiteral("log"), name});
    if (!path)
        return std::nullopt;
    // Declining the overwrite question, like cancelling the dialog, saves nothing.
    if (QFileInfo::exists(*path) &&
        m_services.dialogs.message(tr("文件已经存在，要覆盖它吗?"), tr("文件覆盖"),
                                   MsgIcon::Warning, MsgButtons::OkCancel) != MsgResult::Ok)
        return std::nullopt;
    return path;
}

void PortMonitorPage::btnMonSaveClick() {
    // Only the first Save asks for a file; later saves overwrite it without asking.
    if (m_monitorSaveFile.isEmpty()) {
        const auto path = askSaveFile(QStringLiteral("Portmon.log"));
        if (!path)
            return;
        m_monitorSaveFile = *path;
    }
    saveList(m_monitorSaveFile);
}

void PortMonitorPage::btnMonSaveAsClick() {
    const auto path = askSaveFile(m_monitorSaveFile.isEmpty() ? QStringLiteral("Portmon.log")
                                                              : m_monitorSaveFile);
    if (!path)
        return;
    m_monitorSaveFile = *path;
    saveList(m_monitorSaveFile);
}

void PortMonitorPage::saveList(const QString& path) {
    std::string text;
    // Every column is written, hidden ones included.
    for (const auto& row : m_rows->rows().rows())
        text += portmon::monitorSavedLine(row);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file unchanged.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        showFileFailure(tr("打开文件时出错!"), path, file.errorString());
        return;
    }
    if (file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.commit())
        showFileFailure(tr("写入文件时出错!"), path, file.errorString());
}
