#include "serial/serial_terminal_page.h"

#include "app/controls.h"
#include "app/dialogs.h"
#include "app/page_support.h"
#include "app/port_tables.h"
#include "app/services.h"
#include "app/text_to_int.h"
#include "serial/send_text.h"
#include "serial/serial_link.h"

#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QScrollBar>
#include <QStringListModel>
#include <QTextCursor>

#include <algorithm>

namespace {

using controls::label;
using controls::make;

const QString kErrorTitle = QStringLiteral("错误");
const QString kOpenCaption = QStringLiteral("打开串口");
const QString kCloseCaption = QStringLiteral("关闭串口");
const QString kRxMemoInitial =
    QStringLiteral("00000000: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
const QString kGroupCaption = QStringLiteral("通讯内容");
const char kPortsSection[] = "Serial Ports";
constexpr int kRememberedPorts = 10;

QComboBox* dropDown(QWidget* parent, const char* name, const QStringList& items,
                    const QString& selected, const QRect& geometry) {
    auto* c = make<QComboBox>(parent, name, geometry);
    c->addItems(items);
    c->setCurrentText(selected);
    return c;
}

QString rxText(qint64 n) {
    return QStringLiteral("接收: %1").arg(n);
}
QString txText(qint64 n) {
    return QStringLiteral("发送: %1").arg(n);
}

// Paths a user may type for a port: terminals, Bluetooth serial links and
// the stable names of USB adapters.
QStringList devicePaths() {
    QStringList paths;
    const QDir dev(QStringLiteral("/dev"));
    for (const QString& name : dev.entryList({QStringLiteral("tty*"), QStringLiteral("rfcomm*")},
                                             QDir::System | QDir::Files, QDir::Name))
        paths << dev.filePath(name);
    const QDir pts(QStringLiteral("/dev/pts"));
    for (const QString& name : pts.entryList(QDir::System | QDir::Files, QDir::Name))
        if (name != QLatin1String("ptmx"))
            paths << pts.filePath(name);
    const QDir byId(QStringLiteral("/dev/serial/by-id"));
    for (const QString& name :
         byId.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        paths << byId.filePath(name);
    return paths;
}

} // namespace

SerialTerminalPage::SerialTerminalPage(Services& services, const PortEnumerator& ports,
                                       QWidget* parent)
    : QWidget(parent), m_services(services), m_ports(ports),
      m_session(new SerialSession(services.state, kRxMemoInitial, this)) {
    setObjectName(QStringLiteral("tsCOMTest"));
    gbCOM = make<QGroupBox>(this, "gbCOM", kGroupCaption, QRect(2, 0, 500, 465));
    createPortControls();
    createReceiveControls();
    createSendControls();
    createInteractiveControls();
    createVariableMonitor();
    connectControls();
    connectSession();
    refreshPortList();
    COMList->setCurrentIndex(COMList->count() > 0 ? 0 : -1);
}

SerialTerminalPage::~SerialTerminalPage() {
    // An edit losing the focus while the page is torn down must not run an
    // exit rule on a half-destroyed page.
    for (QLineEdit* edit : {edTimer, edRDTimeout, edWRTimeout, edRDDispMax})
        disconnect(edit, nullptr, this, nullptr);
    disconnect(m_session, nullptr, this, nullptr);
    m_session->close();
}

QString SerialTerminalPage::tabCaption() const {
    return QStringLiteral("串口调试");
}

bool SerialTerminalPage::portOpen() const {
    return m_services.state.portOpen;
}

void SerialTerminalPage::createPortControls() {
    label(gbCOM, QStringLiteral("串口:"), QRect(8, 20, 34, 24));
    COMList = make<QComboBox>(gbCOM, "COMList", QRect(42, 20, 172, 24));
    COMList->setEditable(true);
    COMList->setInsertPolicy(QComboBox::NoInsert);
    COMList->setToolTip(QStringLiteral("可直接键入设备路径，如 /dev/pts/3、/dev/rfcomm0"));
    m_completionModel = new QStringListModel(this);
    m_completer = new QCompleter(m_completionModel, this);
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    m_completer->setFilterMode(Qt::MatchContains);
    COMList->setCompleter(m_completer);

    label(gbCOM, QStringLiteral("波特率:"), QRect(222, 20, 46, 24));
    cbBaudRate = dropDown(gbCOM, "cbBaudRate",
                          {"110", "300", "600", "1200", "2400", "4800", "9600", "14400", "19200",
                           "38400", "56000", "57600", "115200", "128000", "256000"},
                          QStringLiteral("1200"), QRect(268, 20, 80, 24));
    label(gbCOM, QStringLiteral("数据位:"), QRect(358, 20, 46, 24));
    cbDataBits = dropDown(gbCOM, "cbDataBits", {"5", "6", "7", "8"}, QStringLiteral("8"),
                          QRect(404, 20, 50, 24));

    label(gbCOM, QStringLiteral("停止位:"), QRect(8, 48, 46, 24));
    cbStopBits = dropDown(gbCOM, "cbStopBits", {"1", "1.5", "2"}, QStringLiteral("1"),
                          QRect(54, 48, 54, 24));
    label(gbCOM, QStringLiteral("校验:"), QRect(116, 48, 34, 24));
    cbVerify = dropDown(gbCOM, "cbVerify", {"None", "Odd", "Even", "Mark", "Space"},
                        QStringLiteral("None"), QRect(150, 48, 72, 24));
    label(gbCOM, QStringLiteral("流控:"), QRect(230, 48, 34, 24));
    cbFlowControl = dropDown(gbCOM, "cbFlowControl", {"Hardware", "Software", "None", "Custom"},
                             QStringLiteral("None"), QRect(264, 48, 92, 24));
    cbFlowControl->setEnabled(false);
    btnOpenPort = make<QPushButton>(gbCOM, "btnOpenPort", kOpenCaption, QRect(390, 46, 102, 28));

    label(gbCOM, QStringLiteral("超时设置(ms):读"), QRect(8, 78, 102, 22));
    edRDTimeout =
        make<QLineEdit>(gbCOM, "edRDTimeout", QStringLiteral("100"), QRect(110, 78, 44, 22));
    label(gbCOM, QStringLiteral("写"), QRect(158, 78, 16, 22));
    edWRTimeout =
        make<QLineEdit>(gbCOM, "edWRTimeout", QStringLiteral("100"), QRect(174, 78, 44, 22));
    label(gbCOM, QStringLiteral("最大行数:"), QRect(228, 78, 60, 22));
    edRDDispMax =
        make<QLineEdit>(gbCOM, "edRDDispMax", QStringLiteral("60"), QRect(288, 78, 36, 22));
    edRDDispMax->setMaxLength(3);
    cbAutoSave = make<QCheckBox>(gbCOM, "cbAutoSave", QStringLiteral("保存历史数据"),
                                 QRect(364, 78, 128, 22));
}

void SerialTerminalPage::createReceiveControls() {
    label(gbCOM, QStringLiteral("接收内容："), QRect(8, 106, 66, 22));
    cbCOMAutoScroll = make<QCheckBox>(gbCOM, "cbCOMAutoScroll", QStringLiteral("自动滚动"),
                                      QRect(76, 106, 80, 22));
    cbStopFresh =
        make<QCheckBox>(gbCOM, "cbStopFresh", QStringLiteral("停止刷新"), QRect(158, 106, 80, 22));
    cbRcvBinary = make<QCheckBox>(gbCOM, "cbRcvBinary", QStringLiteral("二进制方式"),
                                  QRect(240, 106, 96, 22));
    sbRcvReset =
        make<QToolButton>(gbCOM, "sbRcvReset", QStringLiteral("计数复位"), QRect(352, 105, 76, 24));
    sbRxFlush =
        make<QToolButton>(gbCOM, "sbRxFlush", QStringLiteral("清空"), QRect(432, 105, 60, 24));

    mCOMRx = make<QPlainTextEdit>(gbCOM, "mCOMRx", QRect(8, 132, 484, 140));
    mCOMRx->setReadOnly(true);
    mCOMRx->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mCOMRx->setFont(fixedPitchFont());
    mCOMRx->setPlainText(kRxMemoInitial);
    // The memo never holds more than the line limit (at most 999 lines), so
    // undo history is only memory spent.
    mCOMRx->setUndoRedoEnabled(false);
}

void SerialTerminalPage::createSendControls() {
    label(gbCOM, QStringLiteral("发送数据："), QRect(8, 278, 66, 22));
    cbSendBinary = make<QCheckBox>(gbCOM, "cbSendBinary", QStringLiteral("二进制发送"),
                                   QRect(76, 278, 96, 22));
    cbInterClear =
        make<QCheckBox>(gbCOM, "cbInterClear", QStringLiteral("自动清屏"), QRect(174, 278, 84, 22));
    cbInterClear->setChecked(true);
    sbStopSend =
        make<QToolButton>(gbCOM, "sbStopSend", QStringLiteral("停止发送"), QRect(272, 277, 76, 24));
    sbStopSend->setEnabled(false);
    sbSndReset =
        make<QToolButton>(gbCOM, "sbSndReset", QStringLiteral("计数复位"), QRect(352, 277, 76, 24));
    sbTxFlush =
        make<QToolButton>(gbCOM, "sbTxFlush", QStringLiteral("清空"), QRect(432, 277, 60, 24));

    mDataSend = make<QPlainTextEdit>(gbCOM, "mDataSend", QRect(8, 304, 248, 80));
    mDataSend->setFont(fixedPitchFont());

    edFileSend = make<QLineEdit>(gbCOM, "edFileSend", QRect(8, 390, 300, 24));
    btnGetFile =
        make<QPushButton>(gbCOM, "btnGetFile", QStringLiteral("···"), QRect(310, 389, 32, 26));
    btnSendFile = make<QPushButton>(gbCOM, "btnSendFile", QStringLiteral("发送文件"),
                                    QRect(346, 389, 80, 26));
    btnSendFile->setEnabled(false);
    pbFileSend = make<QProgressBar>(gbCOM, "pbFileSend", QRect(430, 392, 62, 20));
    pbFileSend->setRange(0, 100);
    pbFileSend->setValue(0);
    pbFileSend->setTextVisible(false);
    lFileSend = make<QLabel>(gbCOM, "lFileSend", QRect(8, 416, 484, 18));

    rbManualSend = make<QRadioButton>(gbCOM, "rbManualSend", QStringLiteral("手动发送"),
                                      QRect(8, 437, 84, 22));
    rbManualSend->setChecked(true);
    rbTimedSend = make<QRadioButton>(gbCOM, "rbTimedSend", QStringLiteral("定时发送"),
                                     QRect(94, 437, 84, 22));
    edTimer = make<QLineEdit>(gbCOM, "edTimer", QStringLiteral("1000"), QRect(182, 437, 60, 22));
    edTimer->setEnabled(false);
    lTimer = make<QLabel>(gbCOM, "lTimer", QStringLiteral("毫秒"), QRect(246, 437, 36, 22));
    lTimer->setEnabled(false);
    btnSend =
        make<QPushButton>(gbCOM, "btnSend", QStringLiteral("发  送"), QRect(390, 434, 102, 28));
    btnSend->setEnabled(false);

    m_memoFlush = new QTimer(this);
    m_memoFlush->setSingleShot(true);
    m_memoFlush->setInterval(40);
    connect(m_memoFlush, &QTimer::timeout, this, &SerialTerminalPage::flushMemo);

    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(1000);
}

void SerialTerminalPage::createInteractiveControls() {
    pnlInteractive = make<QWidget>(gbCOM, "pnlInteractive", QRect(260, 302, 232, 84));
    cbInteractive = make<QCheckBox>(pnlInteractive, "cbInteractive", QStringLiteral("交互方式"),
                                    QRect(0, 0, 80, 20));
    cbMaster =
        make<QCheckBox>(pnlInteractive, "cbMaster", QStringLiteral("主发方"), QRect(82, 0, 66, 20));
    cbMaster->setChecked(true);
    cbInterLoop = make<QCheckBox>(pnlInteractive, "cbInterLoop", QStringLiteral("循环发送"),
                                  QRect(150, 0, 82, 20));
    clbInteractive = make<QListWidget>(pnlInteractive, "clbInteractive", QRect(0, 22, 232, 38));
    clbInteractive->setToolTip(QStringLiteral("交互命令"));
    vleInteractive = make<QTableWidget>(pnlInteractive, "vleInteractive", QRect(0, 22, 232, 38));
    vleInteractive->setColumnCount(2);
    vleInteractive->setHorizontalHeaderLabels(
        {QStringLiteral("收到的指令"), QStringLiteral("应答数据")});
    vleInteractive->setRowCount(1);
    vleInteractive->hide();
    sbInterAdd = make<QToolButton>(pnlInteractive, "sbInterAdd", QStringLiteral("添加"),
                                   QRect(0, 62, 56, 22));
    sbInterEdit = make<QToolButton>(pnlInteractive, "sbInterEdit", QStringLiteral("替换"),
                                    QRect(58, 62, 56, 22));
    sbInterDel = make<QToolButton>(pnlInteractive, "sbInterDel", QStringLiteral("删除"),
                                   QRect(116, 62, 56, 22));
    sbInterSave = make<QToolButton>(pnlInteractive, "sbInterSave", QStringLiteral("保存"),
                                    QRect(174, 62, 58, 22));
    cbMaster->setEnabled(false);
    cbInterLoop->setEnabled(false);
    clbInteractive->setEnabled(false);
    vleInteractive->setEnabled(false);
    vleInteractive->verticalHeader()->hide();
    vleInteractive->horizontalHeader()->setStretchLastSection(true);
    vleInteractive->horizontalHeader()->setDefaultSectionSize(110);
    vleInteractive->setSelectionBehavior(QAbstractItemView::SelectRows);
    vleInteractive->setSelectionMode(QAbstractItemView::SingleSelection);
    for (QToolButton* b : {sbInterAdd, sbInterEdit, sbInterDel, sbInterSave})
        b->setEnabled(false);
}

void SerialTerminalPage::createVariableMonitor() {
    gbCOMVars =
        make<QGroupBox>(this, "gbCOMVars", QStringLiteral("变量监视"), QRect(506, 0, 277, 465));
    gbDataMode = make<QGroupBox>(gbCOMVars, "gbDataMode", QStringLiteral("数据内容"),
                                 QRect(8, 18, 261, 208));
    rbDataNormal = make<QRadioButton>(gbDataMode, "rbDataNormal", QStringLiteral("普通数据"),
                                      QRect(8, 20, 80, 20));
    rbDataNormal->setChecked(true);
    rbMultiVars = make<QRadioButton>(gbDataMode, "rbMultiVars", QStringLiteral("变量组合"),
                                     QRect(90, 20, 80, 20));
    rbMemMap = make<QRadioButton>(gbDataMode, "rbMemMap", QStringLiteral("内存映射"),
                                  QRect(172, 20, 84, 20));
    gbMemMap = make<QGroupBox>(gbDataMode, "gbMemMap", QRect(6, 42, 249, 108));

    lMemStart = make<QLabel>(gbMemMap, "lMemStart", QStringLiteral("内存起始地址(0x)"),
                             QRect(6, 8, 124, 22));
    leMemStart =
        make<QLineEdit>(gbMemMap, "leMemStart", QStringLiteral("0000"), QRect(132, 8, 110, 22));
    cbMemFixLength = make<QCheckBox>(gbMemMap, "cbMemFixLength", QStringLiteral("固定字节数"),
                                     QRect(6, 32, 124, 22));
    edMemFixLength =
        make<QLineEdit>(gbMemMap, "edMemFixLength", QStringLiteral("10"), QRect(132, 32, 110, 22));
    label(gbMemMap, QStringLiteral("数据块首标识:"), QRect(6, 56, 124, 22));
    leMemHead =
        make<QLineEdit>(gbMemMap, "leMemHead", QStringLiteral("A55A"), QRect(132, 56, 110, 22));
    label(gbMemMap, QStringLiteral("数据块尾标识:"), QRect(6, 80, 124, 22));
    leMemEnd =
        make<QLineEdit>(gbMemMap, "leMemEnd", QStringLiteral("FEDC"), QRect(132, 80, 110, 22));
    leMemHead->setMaxLength(16);
    leMemEnd->setMaxLength(16);

    cbVarFixLength = make<QCheckBox>(gbDataMode, "cbVarFixLength",
                                     QStringLiteral("字符串式变量(值)"), QRect(8, 152, 130, 22));
    cbVarFixLength->setChecked(true);
    label(gbDataMode, QStringLiteral("分隔符(回车\\n)"), QRect(140, 152, 86, 22));
    leVarSplit =
        make<QLineEdit>(gbDataMode, "leVarSplit", QStringLiteral("#"), QRect(226, 152, 29, 22));
    btnVarApply = make<QPushButton>(gbDataMode, "btnVarApply", QStringLiteral("应 用"),
                                    QRect(8, 176, 100, 26));
    btnVarHelp = make<QPushButton>(gbDataMode, "btnVarHelp", QStringLiteral("帮 助"),
                                   QRect(155, 176, 100, 26));
    for (QLineEdit* edit : {leMemStart, leMemHead, leMemEnd}) {
        // Hexadecimal fields show capitals whatever is typed.
        connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
            const QString upper = text.toUpper();
            if (upper != text) {
                const int pos = edit->cursorPosition();
                edit->setText(upper);
                edit->setCursorPosition(pos);
            }
        });
    }
    for (QWidget* w : std::initializer_list<QWidget*>{leMemStart, cbMemFixLength, edMemFixLength,
                                                      leMemHead, leMemEnd, cbVarFixLength,
                                                      leVarSplit, btnVarApply, btnVarHelp})
        w->setEnabled(false);

    lvCOMVars = make<QTreeWidget>(gbCOMVars, "lvCOMVars", QRect(8, 230, 261, 196));
    lvCOMVars->setRootIsDecorated(false);
    lvCOMVars->setHeaderLabels({"No.", "Name", "Value", "Type", "Offset", "Mask/Length", "Radix"});
    lvCOMVars->header()->setDefaultSectionSize(52);
    lvCOMVars->setColumnWidth(0, 44);
    lvCOMVars->setColumnWidth(2, 70);
    lvCOMVars->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvCOMVars->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvCOMVars->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvCOMVars->setUniformRowHeights(true);

    btnAddVars =
        make<QPushButton>(gbCOMVars, "btnAddVars", QStringLiteral("添加"), QRect(8, 432, 38, 26));
    btnEditVars =
        make<QPushButton>(gbCOMVars, "btnEditVars", QStringLiteral("修改"), QRect(48, 432, 38, 26));
    btnDelVars =
        make<QPushButton>(gbCOMVars, "btnDelVars", QStringLiteral("删除"), QRect(88, 432, 38, 26));
    btnSaveVars = make<QPushButton>(gbCOMVars, "btnSaveVars", QStringLiteral("保存"),
                                    QRect(128, 432, 38, 26));
    btnReadMap = make<QPushButton>(gbCOMVars, "btnReadMap", QStringLiteral("读MAP"),
                                   QRect(168, 432, 56, 26));
    btnPlotVars = make<QPushButton>(gbCOMVars, "btnPlotVars", QStringLiteral("曲线"),
                                    QRect(226, 432, 43, 26));
}

void SerialTerminalPage::connectControls() {
    connect(btnOpenPort, &QPushButton::clicked, this, &SerialTerminalPage::btnOpenPortClick);
    connect(btnSend, &QPushButton::clicked, this, &SerialTerminalPage::btnSendClick);
    connect(btnGetFile, &QPushButton::clicked, this, &SerialTerminalPage::btnGetFileClick);
    connect(btnSendFile, &QPushButton::clicked, this, &SerialTerminalPage::btnSendFileClick);
    connect(sbStopSend, &QToolButton::clicked, this, &SerialTerminalPage::sbStopSendClick);
    connect(sbRxFlush, &QToolButton::clicked, this, &SerialTerminalPage::sbRxFlushClick);
    connect(sbTxFlush, &QToolButton::clicked, this, &SerialTerminalPage::sbTxFlushClick);
    connect(sbRcvReset, &QToolButton::clicked, this, &SerialTerminalPage::sbRcvResetClick);
    connect(sbSndReset, &QToolButton::clicked, this, &SerialTerminalPage::sbSndResetClick);
    connect(cbRcvBinary, &QCheckBox::clicked, this, &SerialTerminalPage::cbRcvBinaryClick);
    connect(rbTimedSend, &QRadioButton::clicked, this, &SerialTerminalPage::rbTimedSendClick);
    connect(rbManualSend, &QRadioButton::clicked, this, &SerialTerminalPage::rbManualSendClick);
    connect(edTimer, &QLineEdit::editingFinished, this, &SerialTerminalPage::edTimerExit);
    connect(Timer2, &QTimer::timeout, this, &SerialTerminalPage::Timer2Timer);
    connect(edRDTimeout, &QLineEdit::editingFinished, this, &SerialTerminalPage::edRDTimeoutExit);
    connect(edWRTimeout, &QLineEdit::editingFinished, this, &SerialTerminalPage::edWRTimeoutExit);
    connect(edRDDispMax, &QLineEdit::editingFinished, this, &SerialTerminalPage::edRDDispMaxExit);
    connect(cbAutoSave, &QCheckBox::clicked, this, &SerialTerminalPage::cbAutoSaveClick);
    for (QCheckBox* box : {cbStopFresh, cbRcvBinary, cbInterClear, cbInteractive, cbMaster})
        connect(box, &QCheckBox::toggled, this, &SerialTerminalPage::syncReceiveOptions);
    connectAnalysisControls();
}

void SerialTerminalPage::syncReceiveOptions() {
    ReceiveOptions& o = m_session->options();
    o.stopFresh = cbStopFresh->isChecked();
    o.hexDump = cbRcvBinary->isChecked();
    o.clearOnSend = cbInterClear->isChecked();
    o.interactive = cbInteractive->isChecked();
    o.master = cbMaster->isChecked();
}

void SerialTerminalPage::connectSession() {
    syncReceiveOptions();
    SerialSession* s = m_session;
    connect(s, &SerialSession::memoChanged, this, &SerialTerminalPage::applyUpdate);
    connect(s, &SerialSession::rxTotalChanged, this,
            [this](qint64 n) { m_services.status.setStatusPanel(1, rxText(n)); });
    connect(s, &SerialSession::txTotalChanged, this,
            [this](qint64 n) { m_services.status.setStatusPanel(2, txText(n)); });
    connect(s, &SerialSession::sendEnded, this, &SerialTerminalPage::onSendEnded);
    connect(s, &SerialSession::sendProgress, this,
            [this](quint32 bytes) { fileProgress(bytes, false); });
    connect(s, &SerialSession::commError, this,
            [this] { m_services.status.setStatusPanel(3, QStringLiteral("通讯出错！")); });
    connect(s, &SerialSession::lineIdle, this, &SerialTerminalPage::answerAsSlave);
    connect(s, &SerialSession::variablesDecoded, this, &SerialTerminalPage::onVariablesDecoded);
    connect(
        s, &SerialSession::historyFailed, this, [this](const QString& path, const QString& reason) {
            historyOff();
            error(QStringLiteral("写入记录文件时出错!\n") + path + QStringLiteral(": ") + reason);
        });
}

void SerialTerminalPage::error(const QString& text) {
    m_services.dialogs.message(text, kErrorTitle, MsgIcon::Error);
}

// ---- status panels -------------------------------------------------------

void SerialTerminalPage::showStatus(StatusPanels& status) {
    status.setStatusPanel(0, QStringLiteral("Zantrel之---串口调试器"));
    if (m_session->isOpen()) {
        status.setStatusPanel(1, rxText(m_session->rxTotal()));
        status.setStatusPanel(2, txText(m_session->txTotal()));
        status.setStatusPanel(3, m_session->portName() + QStringLiteral(": ") +
                                     QString::number(static_cast<quint32>(m_session->baudRate())));
    } else {
        status.setStatusPanel(1, rxText(0));
        status.setStatusPanel(2, txText(0));
        status.setStatusPanel(3, QStringLiteral("关闭"));
    }
}

void SerialTerminalPage::setCounterPanels() {
    showStatus(m_services.status);
}

// ---- settings, clock, close ---------------------------------------------

void SerialTerminalPage::restoreFromSettings() {
    m_rememberedPorts.clear();
    for (const auto& [key, value] : m_services.settings().readSectionPairs(kPortsSection)) {
        const QString path = QString::fromStdString(value);
        if (!path.isEmpty() && !m_rememberedPorts.contains(path))
            m_rememberedPorts << path;
    }
    const QString current = COMList->currentText();
    refreshPortList();
    if (current.isEmpty() && COMList->count() > 0)
        COMList->setCurrentIndex(0);
    restoreAnalysisSettings();
}

void SerialTerminalPage::rememberPort(const QString& path) {
    m_rememberedPorts.removeAll(path);
    m_rememberedPorts.prepend(path);
    while (m_rememberedPorts.size() > kRememberedPorts)
        m_rememberedPorts.removeLast();
    std::vector<std::pair<std::string, std::string>> pairs;
    for (int i = 0; i < m_rememberedPorts.size(); ++i)
        pairs.emplace_back(std::to_string(i), m_rememberedPorts[i].toStdString());
    runHandler(m_services.dialogs,
               [&] { m_services.settings().replaceSection(kPortsSection, pairs); });
}

void SerialTerminalPage::refreshPortList() {
    QStringList items;
    for (const PortInfo& p : m_ports.serialPorts())
        items << QString::fromStdString(p.portName);
    for (const QString& path : m_rememberedPorts)
        if (QFileInfo::exists(path))
            items << path;
    items.removeDuplicates();
    std::sort(items.begin(), items.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    if (items != m_portItems) {
        // Keep what is chosen or typed while the items change under it.
        const QString current = COMList->currentText();
        const QSignalBlocker block(COMList);
        COMList->clear();
        COMList->addItems(items);
        COMList->setCurrentIndex(-1);
        COMList->setEditText(current);
        m_portItems = items;
    }
    QStringList completions = items + devicePaths();
    completions.removeDuplicates();
    if (completions != m_completionModel->stringList())
        m_completionModel->setStringList(completions);
}

void SerialTerminalPage::clockTick() {
    if (COMList->isEnabled() && !COMList->view()->isVisible())
        refreshPortList();
}

bool SerialTerminalPage::closeQuery() {
    if (!m_session->isOpen())
        return true;
    return m_services.dialogs.message(QStringLiteral("串口已打开，要退出吗？"),
                                      QStringLiteral("Confirm"), MsgIcon::Question,
                                      MsgButtons::OkCancel) == MsgResult::Ok;
}

void SerialTerminalPage::closeDown() {
    Timer2->stop();
    if (m_session->isOpen())
        stopLink();
    m_session->closeHistory();
}

// ---- open and close --------------------------------------------------------

void SerialTerminalPage::stopLink() {
    m_session->close();
    setSending(false);
    btnSend->setEnabled(false);
    btnSendFile->setEnabled(false);
    m_services.state.portOpen = false;
}

void SerialTerminalPage::btnOpenPortClick() {
    if (portOpen() || m_session->isOpen()) {
        stopLink();
        for (QWidget* w : {static_cast<QWidget*>(COMList), static_cast<QWidget*>(cbBaudRate),
                           static_cast<QWidget*>(cbDataBits), static_cast<QWidget*>(cbStopBits),
                           static_cast<QWidget*>(cbVerify)})
            w->setEnabled(true);
        m_services.status.setStatusPanel(3, QStringLiteral("关闭"));
        m_services.status.setStatusPanel(1, rxText(0));
        m_services.status.setStatusPanel(2, txText(0));
        btnOpenPort->setText(kOpenCaption);
        return;
    }

    const QString name = COMList->currentText().trimmed();
    if (name.isEmpty()) {
        error(QStringLiteral("无可用串口!"));
        return;
    }
    runHandler(m_services.dialogs, [&] {
        SerialLineSettings settings;
        settings.name = name;
        settings.baudRate = textToInt(cbBaudRate->currentText().toStdString());
        settings.parityIndex = cbVerify->currentIndex();
        settings.dataBits = textToInt(cbDataBits->currentText().toStdString());
        settings.stopBitsIndex = cbStopBits->currentIndex();
        settings.readTimeoutMs = textToInt(edRDTimeout->text().toStdString());
        settings.writeTimeoutMs = textToInt(edWRTimeout->text().toStdString());

        const SerialOpenResult opened = m_session->open(settings);
        if (!opened.ok()) {
            QString text = opened.message;
            if (!opened.reason.isEmpty())
                text += QStringLiteral("\n") + name + QStringLiteral(": ") + opened.reason;
            error(text);
            return;
        }
        for (QWidget* w : {static_cast<QWidget*>(COMList), static_cast<QWidget*>(cbBaudRate),
                           static_cast<QWidget*>(cbDataBits), static_cast<QWidget*>(cbStopBits),
                           static_cast<QWidget*>(cbVerify)})
            w->setEnabled(false);
        btnSend->setEnabled(true);
        btnSendFile->setEnabled(true);
        setCounterPanels();
        btnOpenPort->setText(kCloseCaption);
        m_services.state.portOpen = true;
        rememberPort(name);
    });
}

// ---- sending ---------------------------------------------------------------

void SerialTerminalPage::setSending(bool sending) {
    btnSend->setEnabled(!sending && m_session->isOpen());
    btnSendFile->setEnabled(!sending && m_session->isOpen());
    sbStopSend->setEnabled(sending);
}

void SerialTerminalPage::sendData() {
    const QString text = mDataSend->toPlainText();
    if (text.isEmpty() || !portOpen() || !m_session->isOpen())
        return;
    if (cbInterClear->isChecked())
        sbRxFlushClick();
    setSending(true);
    m_session->sendText(text, cbSendBinary->isChecked());
}

void SerialTerminalPage::btnSendClick() {
    if (rbManualSend->isChecked()) {
        sendData();
        return;
    }
    if (!m_timedSendRunning) {
        const std::optional<int32_t> interval = tryTextToInt(edTimer->text().toStdString());
        if (!interval) {
            error(QStringLiteral("请正确设置间隔时间!"));
            edTimer->setFocus();
            return;
        }
        // A timer cannot run backwards; the edit's exit rule keeps it at
        // 100 ms or more anyway.
        Timer2->setInterval(std::max(*interval, 1));
        rbManualSend->setEnabled(false);
        edTimer->setEnabled(false);
        lTimer->setEnabled(false);
        btnSend->setText(QStringLiteral("停  止"));
        Timer2->start();
        m_timedSendRunning = true;
        sendData();
    } else {
        Timer2->stop();
        rbManualSend->setEnabled(true);
        edTimer->setEnabled(true);
        lTimer->setEnabled(true);
        btnSend->setText(QStringLiteral("开  始"));
        m_timedSendRunning = false;
        sendData();
    }
}

void SerialTerminalPage::Timer2Timer() {
    masterStep();
    sendData();
}

void SerialTerminalPage::rbTimedSendClick() {
    edTimer->setEnabled(true);
    lTimer->setEnabled(true);
    btnSend->setText(QStringLiteral("开  始"));
}

void SerialTerminalPage::rbManualSendClick() {
    edTimer->setEnabled(false);
    lTimer->setEnabled(false);
    btnSend->setText(QStringLiteral("发  送"));
}

void SerialTerminalPage::btnGetFileClick() {
    FileRequest request;
    request.filter = QStringLiteral("All files (*)");
    request.fileName = edFileSend->text();
    if (const auto path = m_services.dialogs.openFile(request))
        edFileSend->setText(*path);
}

void SerialTerminalPage::btnSendFileClick() {
    const QString path = edFileSend->text();
    if (path.isEmpty()) {
        error(QStringLiteral("请先选择要发送的文件!"));
        return;
    }
    if (!m_session->isOpen())
        return;
    setSending(true);
    const SerialSendResult result = m_session->sendFile(path);
    if (!result.ok()) {
        // The link still reports the end of the send, which gives the
        // buttons back.
        error(result.message + QStringLiteral("\n") + path + QStringLiteral(": ") + result.reason);
        return;
    }
    m_fileSending = true;
    m_fileTotal = QFileInfo(path).size();
    m_fileSent = 0;
    m_fileClock.start();
    fileProgress(0, false);
}

void SerialTerminalPage::fileProgress(qint64 moreBytes, bool done) {
    if (!m_fileSending)
        return;
    m_fileSent += moreBytes;
    if (done)
        m_fileSent = std::max(m_fileSent, m_fileTotal);
    const qint64 shown = std::min(m_fileSent, m_fileTotal);
    pbFileSend->setValue(m_fileTotal > 0 ? static_cast<int>(shown * 100 / m_fileTotal) : 100);
    lFileSend->setText(sendProgressText(m_fileSent, m_fileTotal, m_fileClock.elapsed()));
    if (done)
        m_fileSending = false;
}

void SerialTerminalPage::sbStopSendClick() {
    m_session->stopSend();
    if (m_fileSending) {
        lFileSend->setText(lFileSend->text() + QStringLiteral(" 已停止"));
        m_fileSending = false;
    }
    btnSend->setEnabled(true);
    btnSendFile->setEnabled(true);
    sbStopSend->setEnabled(false);
}

// ---- counters and clearing -------------------------------------------------

void SerialTerminalPage::sbRcvResetClick() {
    if (!m_session->isOpen())
        return;
    m_session->resetRxTotal();
    m_services.status.setStatusPanel(1, rxText(0));
}

void SerialTerminalPage::sbSndResetClick() {
    if (!m_session->isOpen())
        return;
    m_session->resetTxTotal();
    m_services.status.setStatusPanel(2, txText(0));
}

void SerialTerminalPage::sbRxFlushClick() {
    m_memoFlush->stop();
    m_memoClearPending = false;
    m_memoPending.clear();
    mCOMRx->clear();
    m_session->memoCleared();
}

void SerialTerminalPage::sbTxFlushClick() {
    mDataSend->clear();
}

void SerialTerminalPage::cbRcvBinaryClick() {
    sbRxFlushClick();
}

// ---- setting edits -----------------------------------------------------------

std::optional<int32_t> SerialTerminalPage::numberEditExit(QLineEdit* edit, int32_t minimum,
                                                          const QString& message) {
    // The message box takes the focus from the edit; that must not count as
    // leaving it again.
    if (m_inExitRule)
        return std::nullopt;
    const std::optional<int32_t> value = tryTextToInt(edit->text().toStdString());
    if (!value) {
        m_inExitRule = true;
        error(message);
        m_inExitRule = false;
        edit->setFocus();
        return std::nullopt;
    }
    if (*value < minimum) {
        edit->setText(QString::number(minimum));
        return minimum;
    }
    return value;
}

void SerialTerminalPage::edTimerExit() {
    numberEditExit(edTimer, 100, QStringLiteral("请设置正确的间隔时间!"));
}

void SerialTerminalPage::edRDTimeoutExit() {
    numberEditExit(edRDTimeout, 100, QStringLiteral("请填入正确的毫秒数"));
}

void SerialTerminalPage::edWRTimeoutExit() {
    numberEditExit(edWRTimeout, 100, QStringLiteral("请填入正确的毫秒数"));
}

void SerialTerminalPage::edRDDispMaxExit() {
    if (const auto lines = numberEditExit(edRDDispMax, 10, QStringLiteral("请填入正确的行数")))
        m_session->setMaxLines(*lines);
}

// ---- history file ------------------------------------------------------------

void SerialTerminalPage::historyOff() {
    m_session->closeHistory();
    cbAutoSave->setChecked(false);
    gbCOM->setTitle(kGroupCaption);
}

void SerialTerminalPage::cbAutoSaveClick() {
    if (!cbAutoSave->isChecked()) {
        historyOff();
        return;
    }
    FileRequest request;
    request.filter = QStringLiteral("Log files (*.log);;All files (*)");
    request.defaultExt = QStringLiteral("log");
    request.fileName = QStringLiteral("LogFile.log");
    const std::optional<QString> path = m_services.dialogs.saveFile(request);
    if (!path) {
        historyOff();
        return;
    }
    QString reason;
    if (!m_session->openHistory(*path, reason)) {
        historyOff();
        error(QStringLiteral("打开记录文件时出错!请重新设置\n") + *path + QStringLiteral(": ") +
              reason);
        return;
    }
    gbCOM->setTitle(QStringLiteral("通讯内容/保存到: ") + QFileInfo(*path).fileName());
}

// ---- receiving -----------------------------------------------------------------

// Blocks come faster than anyone reads; the memo takes what they added a few
// times a second instead of once per block, which keeps the window's paint
// and layout work bounded under a burst.
void SerialTerminalPage::applyUpdate(const ReceivedUpdate& update) {
    if (update.clearFirst) {
        m_memoClearPending = true;
        m_memoPending.clear();
    }
    m_memoPending += update.append;
    if (!m_memoFlush->isActive())
        m_memoFlush->start();
}

void SerialTerminalPage::flushMemo() {
    m_memoFlush->stop();
    if (m_memoClearPending)
        mCOMRx->clear();
    if (!m_memoPending.isEmpty()) {
        // Appending at the end leaves the user's view where it is unless the
        // memo follows the data.
        QScrollBar* bar = mCOMRx->verticalScrollBar();
        const int top = bar->value();
        QTextCursor cursor(mCOMRx->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(m_memoPending);
        if (!cbCOMAutoScroll->isChecked())
            bar->setValue(top);
    }
    if (cbCOMAutoScroll->isChecked() && (m_memoClearPending || !m_memoPending.isEmpty()))
        mCOMRx->verticalScrollBar()->setValue(mCOMRx->verticalScrollBar()->maximum());
    m_memoClearPending = false;
    m_memoPending.clear();
}

void SerialTerminalPage::onSendEnded(quint32 bytes) {
    if (btnOpenPort->text() == kCloseCaption) {
        btnSend->setEnabled(true);
        btnSendFile->setEnabled(true);
    }
    sbStopSend->setEnabled(false);
    fileProgress(bytes, true);
}
