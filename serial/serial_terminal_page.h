#pragma once

#include "app/tool_page.h"
#include "serial/device_watch.h"
#include "serial/serial_session.h"
#include "serial/variable_scheme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct Services;
class PortEnumerator;
class QCompleter;
class QStringListModel;
class TSerialLink;
class TfrmVar;
class VariablePlotWindow;

// The serial terminal: port and line settings, sending typed text, hex bytes
// or files by hand or on a timer, the receive memo as text or hex dump, byte
// counters in the status bar and the history file.
//
// The page is the view of a SerialSession, which owns the link and all the
// data work; the page moves data between its controls and the session, so
// the counters and port state reach the status bar whatever page is in front.
class SerialTerminalPage : public QWidget, public ToolPage {
    Q_OBJECT
public:
    // `ports` lists the machine's serial ports; it must outlive the page.
    SerialTerminalPage(Services& services, const PortEnumerator& ports, QWidget* parent = nullptr);
    ~SerialTerminalPage() override;

    QWidget* pageWidget() override { return this; }
    QString tabCaption() const override;
    void showStatus(StatusPanels& status) override;
    void restoreFromSettings() override;
    void clockTick() override;
    bool closeQuery() override;
    void closeDown() override;

    // 通讯内容
    QGroupBox* gbCOM = nullptr;
    QComboBox* COMList = nullptr;
    QComboBox* cbBaudRate = nullptr;
    QComboBox* cbDataBits = nullptr;
    QComboBox* cbStopBits = nullptr;
    QComboBox* cbVerify = nullptr;
    QComboBox* cbFlowControl = nullptr;
    QPushButton* btnOpenPort = nullptr;
    QLineEdit* edRDTimeout = nullptr;
    QLineEdit* edWRTimeout = nullptr;
    QLineEdit* edRDDispMax = nullptr;
    QCheckBox* cbAutoSave = nullptr;
    QCheckBox* cbCOMAutoScroll = nullptr;
    QCheckBox* cbStopFresh = nullptr;
    QCheckBox* cbRcvBinary = nullptr;
    QToolButton* sbRcvReset = nullptr;
    QToolButton* sbRxFlush = nullptr;
    QPlainTextEdit* mCOMRx = nullptr;
    QCheckBox* cbSendBinary = nullptr;
    QToolButton* sbStopSend = nullptr;
    QToolButton* sbSndReset = nullptr;
    QToolButton* sbTxFlush = nullptr;
    QPlainTextEdit* mDataSend = nullptr;
    QLineEdit* edFileSend = nullptr;
    QPushButton* btnGetFile = nullptr;
    QPushButton* btnSendFile = nullptr;
    QProgressBar* pbFileSend = nullptr;
    QLabel* lFileSend = nullptr;
    // Character encoding of sent and shown text, kept in the settings file.
    QComboBox* cbEncoding = nullptr;
    QRadioButton* rbManualSend = nullptr;
    QRadioButton* rbTimedSend = nullptr;
    QLineEdit* edTimer = nullptr;
    QLabel* lTimer = nullptr;
    QPushButton* btnSend = nullptr;
    QCheckBox* cbInterClear = nullptr;
    QTimer* Timer2 = nullptr;

    // Command sets.
    QWidget* pnlInteractive = nullptr;
    QCheckBox* cbInteractive = nullptr;
    QCheckBox* cbMaster = nullptr;
    QCheckBox* cbInterLoop = nullptr;
    QListWidget* clbInteractive = nullptr;
    QTableWidget* vleInteractive = nullptr;
    QToolButton* sbInterAdd = nullptr;
    QToolButton* sbInterEdit = nullptr;
    QToolButton* sbInterDel = nullptr;
    QToolButton* sbInterSave = nullptr;

    // 变量监视 and 数据内容.
    QGroupBox* gbCOMVars = nullptr;
    QGroupBox* gbDataMode = nullptr;
    QRadioButton* rbDataNormal = nullptr;
    QRadioButton* rbMultiVars = nullptr;
    QRadioButton* rbMemMap = nullptr;
    QGroupBox* gbMemMap = nullptr;
    QLabel* lMemStart = nullptr;
    QLineEdit* leMemStart = nullptr;
    QCheckBox* cbMemFixLength = nullptr;
    QLineEdit* edMemFixLength = nullptr;
    QLineEdit* leMemHead = nullptr;
    QLineEdit* leMemEnd = nullptr;
    QCheckBox* cbVarFixLength = nullptr;
    QLineEdit* leVarSplit = nullptr;
    QPushButton* btnVarApply = nullptr;
    QPushButton* btnVarHelp = nullptr;
    QTreeWidget* lvCOMVars = nullptr;
    QPushButton* btnAddVars = nullptr;
    QPushButton* btnEditVars = nullptr;
    QPushButton* btnDelVars = nullptr;
    QPushButton* btnSaveVars = nullptr;
    QPushButton* btnReadMap = nullptr;
    QPushButton* btnReadElf = nullptr;
    QPushButton* btnPlotVars = nullptr;

    // Runs the variable dialog modally and returns its result code. Tests
    // replace it to fill in and close the real dialog without a nested loop.
    std::function<int(TfrmVar&)> runVariableDialog;

    void btnOpenPortClick();
    void btnSendClick();
    void btnGetFileClick();
    void btnSendFileClick();
    void sbStopSendClick();
    void sbRxFlushClick();
    void sbTxFlushClick();
    void sbRcvResetClick();
    void sbSndResetClick();
    void cbRcvBinaryClick();
    void rbTimedSendClick();
    void rbManualSendClick();
    void edTimerExit();
    void Timer2Timer();
    void edRDTimeoutExit();
    void edWRTimeoutExit();
    void edRDDispMaxExit();
    void cbAutoSaveClick();
    void cbEncodingChange();

    void rbDataNormalClick();
    void rbMultiVarsClick();
    void rbMemMapClick();
    void cbMemFixLengthClick();
    void cbVarFixLengthClick();
    void btnVarApplyClick();
    void btnAddVarsClick();
    void btnEditVarsClick();
    void btnDelVarsClick();
    void btnSaveVarsClick();
    void btnReadMapClick();
    void btnReadElfClick();
    void btnPlotVarsClick();

    void cbInteractiveClick();
    void cbMasterClick();
    void clbInteractiveClick();
    void vleInteractiveClick();
    void sbInterAddClick();
    void sbInterEditClick();
    void sbInterDelClick();
    void sbInterSaveClick();

    void sendData();

    SerialSession& session() { return *m_session; }
    // What the clock looks at before it rebuilds the port list.
    DeviceWatch deviceWatch;
    bool timedSendRunning() const { return m_timedSendRunning; }
    bool historyOn() const { return m_session->historyOn(); }
    int32_t rxMaxLines() const { return m_session->maxLines(); }
    bool portOpen() const;
    // The open link, for tests and the close sequence; null while closed.
    TSerialLink* activeLink() const { return m_session->link(); }
    const AnalysisSettings& analysisSettings() const { return m_session->analysisSettings(); }
    const std::vector<VariableLine>& variables() const { return m_session->variables(); }
    const PlotSamples& plotSamples() const { return m_session->plotSamples(); }
    // The curve window while it exists.
    VariablePlotWindow* plotWindow() const { return m_plot; }

signals:
    // A frame's variables were decoded into variables(); sent for every
    // frame, while the list view shows the values a few times a second.
    void variablesDecoded();

private:
    static QString openCaption();
    // Settings section of the paths used before.
    static const char* portsSection();
    static QString groupCaption();
    void createPortControls();
    void createReceiveControls();
    void createSendControls();
    void createInteractiveControls();
    void createVariableMonitor();
    void connectControls();

    void connectAnalysisControls();
    void connectSession();
    void restoreAnalysisSettings();
    // Options of the receive display as the check boxes show them.
    void syncReceiveOptions();
    void onVariablesDecoded();
    // Puts the decoded values into the list view's Value column.
    void showVariableValues();
    void answerAsSlave();
    void masterStep();
    void plainDataStates();
    std::vector<SlaveAnswerRow> slaveRows() const;
    // Shows why an answer command cannot be saved and makes its row current;
    // false when every command can be.
    bool refuseUnstorableSlaveCommand();
    void setSlaveRows(const std::vector<SlaveAnswerRow>& rows);
    // The list view shows the session's variables; rows match by index.
    void showVariables();
    void showVariableRow(int row);
    std::optional<int> firstSelectedVariable() const;
    bool editVariable(EditedVariable& record);
    void onSendEnded(quint32 bytes, bool fileSend);
    void onOpened(const SerialOpenResult& result);
    void stopLink();
    void setSending(bool sending);
    void setCounterPanels();
    void historyOff();
    void applyUpdate(const ReceivedUpdate& update);
    void flushMemo();
    void fileProgress(qint64 moreBytes, bool done);

    // Exit rule of a number edit: below `minimum` becomes `minimum`; a text
    // that is no number shows `message` and takes the focus back.
    std::optional<int32_t> numberEditExit(QLineEdit* edit, int32_t minimum, const QString& message);
    void error(const QString& text);

    // Port list: enumerated ports and the paths used before that still
    // exist, sorted ignoring case; typing any path works too.
    void refreshPortList();
    void rememberPort(const QString& path);

    Services& m_services;
    const PortEnumerator& m_ports;
    SerialSession* m_session = nullptr;
    bool m_timedSendRunning = false;
    bool m_showingVariables = false;
    // Frames come far faster than anyone reads the list: their values reach
    // the list view when this timer runs out.
    QTimer* m_valuesRefresh = nullptr;
    VariablePlotWindow* m_plot = nullptr;
    bool m_inExitRule = false;
    // What received blocks did to the memo since it was last painted.
    QTimer* m_memoFlush = nullptr;
    bool m_memoClearPending = false;
    QString m_memoPending;
    QStringList m_portItems;
    QStringList m_rememberedPorts;
    QStringListModel* m_completionModel = nullptr;
    QCompleter* m_completer = nullptr;
    // File sending in progress.
    bool m_fileSending = false;
    qint64 m_fileTotal = 0;
    qint64 m_fileSent = 0;
    QElapsedTimer m_fileClock;
};
