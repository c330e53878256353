// The serial terminal's controls and where they stand.

#include "serial/serial_terminal_page.h"

#include "app/controls.h"
#include "app/page_support.h"

#include <QCompleter>
#include <QCoreApplication>
#include <QHeaderView>
#include <QStringListModel>

namespace {

using controls::label;
using controls::make;

// Items are added before setCurrentText, which selects an entry only when an item with that text
// is already there; "1200" in the baud list selects index 3.
QComboBox* dropDown(QWidget* parent, const char* name, const QStringList& items,
                    const QString& selected, const QRect& geometry) {
    auto* c = make<QComboBox>(parent, name, geometry);
    c->addItems(items);
    c->setCurrentText(selected);
    return c;
}

} // namespace

// This caption is also used to put the open button back after a port closes in btnOpenPortClick.
QString SerialTerminalPage::openCaption() {
    return tr("打开串口");
}

// historyOff sets this title again when logging stops, replacing the "保存到" title that names the
// log file.
QString SerialTerminalPage::groupCaption() {
    return tr("通讯内容");
}

void SerialTerminalPage::createPortControls() {
    // The group box must be created first, because every later create* function places its
    // controls inside gbCOM.
    gbCOM = make<QGroupBox>(this, "gbCOM", groupCaption(), QRect(2, 0, 500, 465));
    label(gbCOM, tr("串口:"), QRect(8, 20, 34, 24));
    COMList = make<QComboBox>(gbCOM, "COMList", QRect(42, 20, 172, 24));
    // The port box is editable so a device path can be typed in; NoInsert stops the typed text
    // from being added as a list item, and btnOpenPortClick reads the text trimmed.
    COMList->setEditable(true);
    COMList->setInsertPolicy(QComboBox::NoInsert);
    COMList->setToolTip(tr("可直接键入设备路径，如 /dev/pts/3、/dev/rfcomm0"));
    // The completer matches text anywhere in an entry, so typing "rfcomm" offers "/dev/rfcomm0";
    // it suggests whatever m_completionModel holds.
    m_completionModel = new QStringListModel(this);
    m_completer = new QCompleter(m_completionModel, this);
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    m_completer->setFilterMode(Qt::MatchContains);
    COMList->setCompleter(m_completer);

    label(gbCOM, tr("波特率:"), QRect(222, 20, 46, 24));
    // Baud rate text is parsed as a number when the port opens, so custom text typed in any form
    // must still parse.
    cbBaudRate = dropDown(gbCOM, "cbBaudRate",
                          {"110", "300", "600", "1200", "2400", "4800", "9600", "14400", "19200",
                           "38400", "56000", "57600", "115200", "128000", "256000"},
                          QStringLiteral("1200"), QRect(268, 20, 80, 24));
    label(gbCOM, tr("数据位:"), QRect(358, 20, 46, 24));
    cbDataBits = dropDown(gbCOM, "cbDataBits", {"5", "6", "7", "8"}, QStringLiteral("8"),
                          QRect(404, 20, 50, 24));

    label(gbCOM, tr("停止位:"), QRect(8, 48, 46, 24));
    // The port settings take this combo's index, not its text, so the order "1", "1.5", "2" fixes
    // which stop-bit setting each entry means.
    cbStopBits = dropDown(gbCOM, "cbStopBits", {"1", "1.5", "2"}, QStringLiteral("1"),
                          QRect(54, 48, 54, 24));
    label(gbCOM, tr("校验:"), QRect(116, 48, 34, 24));
    // Parity is also passed by index, so "None", "Odd", "Even", "Mark", "Space" must keep this
    // order.
    cbVerify = dropDown(gbCOM, "cbVerify", {"None", "Odd", "Even", "Mark", "Space"},
                        QStringLiteral("None"), QRect(150, 48, 72, 24));
    label(gbCOM, tr("流控:"), QRect(230, 48, 34, 24));
    cbFlowControl = dropDown(gbCOM, "cbFlowControl", {"Hardware", "Software", "None", "Custom"},
                             QStringLiteral("None"), QRect(264, 48, 92, 24));
    cbFlowControl->setEnabled(false);
    btnOpenPort = make<QPushButton>(gbCOM, "btnOpenPort", openCaption(), QRect(390, 46, 102, 28));

    label(gbCOM, tr("超时设置(ms):读"), QRect(8, 78, 102, 22));
    // Both timeouts start at 100, the smallest value their exit rule accepts.
    edRDTimeout =
        make<QLineEdit>(gbCOM, "edRDTimeout", QStringLiteral("100"), QRect(110, 78, 44, 22));
    label(gbCOM, tr("写"), QRect(158, 78, 16, 22));
    edWRTimeout =
        make<QLineEdit>(gbCOM, "edWRTimeout", QStringLiteral("100"), QRect(174, 78, 44, 22));
    label(gbCOM, tr("最大行数:"), QRect(228, 78, 60, 22));
    edRDDispMax =
        make<QLineEdit>(gbCOM, "edRDDispMax", QStringLiteral("60"), QRect(288, 78, 36, 22));
    // Three characters cap the line limit at 999, and the exit rule sets a minimum of 10.
    edRDDispMax->setMaxLength(3);
    cbAutoSave = make<QCheckBox>(gbCOM, "cbAutoSave", tr("保存历史数据"), QRect(364, 78, 128, 22));
}

void SerialTerminalPage::createReceiveControls() {
    label(gbCOM, tr("接收内容："), QRect(8, 106, 66, 22));
    cbCOMAutoScroll =
        make<QCheckBox>(gbCOM, "cbCOMAutoScroll", tr("自动滚动"), QRect(76, 106, 80, 22));
    cbStopFresh = make<QCheckBox>(gbCOM, "cbStopFresh", tr("停止刷新"), QRect(158, 106, 80, 22));
    cbRcvBinary = make<QCheckBox>(gbCOM, "cbRcvBinary", tr("二进制方式"), QRect(240, 106, 96, 22));
    sbRcvReset = make<QToolButton>(gbCOM, "sbRcvReset", tr("计数复位"), QRect(352, 105, 76, 24));
    sbRxFlush = make<QToolButton>(gbCOM, "sbRxFlush", tr("清空"), QRect(432, 105, 60, 24));

    // The memo is read-only because only flushMemo and the flush and clear buttons change its
    // text.
    mCOMRx = make<QPlainTextEdit>(gbCOM, "mCOMRx", QRect(8, 132, 484, 140));
    mCOMRx->setReadOnly(true);
    mCOMRx->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mCOMRx->setFont(fixedPitchFont());
    const QString initial =
        QStringLiteral("00000000: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    mCOMRx->setPlainText(initial);
    // The session receives the same starting text the memo shows, so both start from identical
    // content.
    m_session->memoReset(initial);
    // The memo never holds more than the line limit (at most 999 lines), so
    // undo history is only memory spent.
    mCOMRx->setUndoRedoEnabled(false);
}

void SerialTerminalPage::createSendControls() {
    label(gbCOM, tr("发送数据："), QRect(8, 278, 66, 22));
    cbSendBinary = make<QCheckBox>(gbCOM, "cbSendBinary", tr("二进制发送"), QRect(76, 278, 96, 22));
    cbInterClear = make<QCheckBox>(gbCOM, "cbInterClear", tr("自动清屏"), QRect(174, 278, 84, 22));
    // With this on, sendData empties the receive memo before each send.
    cbInterClear->setChecked(true);
    sbStopSend = make<QToolButton>(gbCOM, "sbStopSend", tr("停止发送"), QRect(272, 277, 76, 24));
    // Stop stays disabled until setSending(true); send and send-file stay disabled until a port
    // opens.
    sbStopSend->setEnabled(false);
    sbSndReset = make<QToolButton>(gbCOM, "sbSndReset", tr("计数复位"), QRect(352, 277, 76, 24));
    sbTxFlush = make<QToolButton>(gbCOM, "sbTxFlush", tr("清空"), QRect(432, 277, 60, 24));

    mDataSend = make<QPlainTextEdit>(gbCOM, "mDataSend", QRect(8, 304, 248, 80));
    mDataSend->setFont(fixedPitchFont());

    edFileSend = make<QLineEdit>(gbCOM, "edFileSend", QRect(8, 390, 300, 24));
    btnGetFile =
        make<QPushButton>(gbCOM, "btnGetFile", QStringLiteral("···"), QRect(310, 389, 32, 26));
    btnSendFile = make<QPushButton>(gbCOM, "btnSendFile", tr("发送文件"), QRect(346, 389, 80, 26));
    btnSendFile->setEnabled(false);
    pbFileSend = make<QProgressBar>(gbCOM, "pbFileSend", QRect(430, 392, 62, 20));
    pbFileSend->setRange(0, 100);
    pbFileSend->setValue(0);
    pbFileSend->setTextVisible(false);
    lFileSend = make<QLabel>(gbCOM, "lFileSend", QRect(8, 416, 360, 18));
    label(gbCOM, tr("编码:"), QRect(372, 414, 34, 22));
    cbEncoding = make<QComboBox>(gbCOM, "cbEncoding", QRect(406, 414, 86, 22));
    // Items follow textEncodingNames order, and restoreFromSettings picks an entry by casting
    // TextEncoding to an index, so this list must follow the enum's order.
    for (const QString& name : textEncodingNames())
        cbEncoding->addItem(name);
    cbEncoding->setToolTip(tr("发送和显示文本所用的字符编码"));

    rbManualSend = make<QRadioButton>(gbCOM, "rbManualSend", tr("手动发送"), QRect(8, 437, 84, 22));
    rbManualSend->setChecked(true);
    rbTimedSend = make<QRadioButton>(gbCOM, "rbTimedSend", tr("定时发送"), QRect(94, 437, 84, 22));
    // The interval edit and its unit label stay disabled until timed mode is chosen in
    // rbTimedSendClick.
    edTimer = make<QLineEdit>(gbCOM, "edTimer", QStringLiteral("1000"), QRect(182, 437, 60, 22));
    edTimer->setEnabled(false);
    lTimer = make<QLabel>(gbCOM, "lTimer", tr("毫秒"), QRect(246, 437, 36, 22));
    lTimer->setEnabled(false);
    btnSend = make<QPushButton>(gbCOM, "btnSend", tr("发  送"), QRect(390, 434, 102, 28));
    btnSend->setEnabled(false);

    // Single-shot 40 ms timer: applyUpdate starts it only when it is idle, so a burst of blocks
    // reaches the memo at most about 25 times a second.
    m_memoFlush = new QTimer(this);
    m_memoFlush->setSingleShot(true);
    m_memoFlush->setInterval(40);
    connect(m_memoFlush, &QTimer::timeout, this, &SerialTerminalPage::flushMemo);

    // The 1000 ms set here only holds until a timed run starts, when btnSendClick replaces it with
    // the edit's value.
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(1000);
}

void SerialTerminalPage::createInteractiveControls() {
    pnlInteractive = make<QWidget>(gbCOM, "pnlInteractive", QRect(260, 302, 232, 84));
    cbInteractive =
        make<QCheckBox>(pnlInteractive, "cbInteractive", tr("交互方式"), QRect(0, 0, 80, 20));
    cbMaster = make<QCheckBox>(pnlInteractive, "cbMaster", tr("主发方"), QRect(82, 0, 66, 20));
    cbMaster->setChecked(true);
    cbInterLoop =
        make<QCheckBox>(pnlInteractive, "cbInterLoop", tr("循环发送"), QRect(150, 0, 82, 20));
    // The list and the table share the same rect; the table is hidden, so only the list shows in
    // that space.
    clbInteractive = make<QListWidget>(pnlInteractive, "clbInteractive", QRect(0, 22, 232, 38));
    clbInteractive->setToolTip(tr("交互命令"));
    vleInteractive = make<QTableWidget>(pnlInteractive, "vleInteractive", QRect(0, 22, 232, 38));
    // Two columns hold a received command and its reply, starting with one empty row.
    vleInteractive->setColumnCount(2);
    vleInteractive->setHorizontalHeaderLabels({tr("收到的指令"), tr("应答数据")});
    vleInteractive->setRowCount(1);
    vleInteractive->hide();
    sbInterAdd = make<QToolButton>(pnlInteractive, "sbInterAdd", tr("添加"), QRect(0, 62, 56, 22));
    sbInterEdit =
        make<QToolButton>(pnlInteractive, "sbInterEdit", tr("替换"), QRect(58, 62, 56, 22));
    sbInterDel =
        make<QToolButton>(pnlInteractive, "sbInterDel", tr("删除"), QRect(116, 62, 56, 22));
    sbInterSave =
        make<QToolButton>(pnlInteractive, "sbInterSave", tr("保存"), QRect(174, 62, 58, 22));
    // Only the cbInteractive checkbox starts enabled; the other panel controls stay off until
    // something turns them on.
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
    gbCOMVars = make<QGroupBox>(this, "gbCOMVars", tr("变量监视"), QRect(506, 0, 277, 465));
    gbDataMode = make<QGroupBox>(gbCOMVars, "gbDataMode", tr("数据内容"), QRect(8, 18, 261, 208));
    rbDataNormal =
        make<QRadioButton>(gbDataMode, "rbDataNormal", tr("普通数据"), QRect(8, 20, 80, 20));
    rbDataNormal->setChecked(true);
    rbMultiVars =
        make<QRadioButton>(gbDataMode, "rbMultiVars", tr("变量组合"), QRect(90, 20, 80, 20));
    rbMemMap = make<QRadioButton>(gbDataMode, "rbMemMap", tr("内存映射"), QRect(172, 20, 84, 20));
    gbMemMap = make<QGroupBox>(gbDataMode, "gbMemMap", QRect(6, 42, 249, 108));

    lMemStart = make<QLabel>(gbMemMap, "lMemStart", tr("内存起始地址(0x)"), QRect(6, 8, 124, 22));
    leMemStart =
        make<QLineEdit>(gbMemMap, "leMemStart", QStringLiteral("0000"), QRect(132, 8, 110, 22));
    cbMemFixLength =
        make<QCheckBox>(gbMemMap, "cbMemFixLength", tr("固定字节数"), QRect(6, 32, 124, 22));
    edMemFixLength =
        make<QLineEdit>(gbMemMap, "edMemFixLength", QStringLiteral("10"), QRect(132, 32, 110, 22));
    label(gbMemMap, tr("数据块首标识:"), QRect(6, 56, 124, 22));
    leMemHead =
        make<QLineEdit>(gbMemMap, "leMemHead", QStringLiteral("A55A"), QRect(132, 56, 110, 22));
    label(gbMemMap, tr("数据块尾标识:"), QRect(6, 80, 124, 22));
    leMemEnd =
        make<QLineEdit>(gbMemMap, "leMemEnd", QStringLiteral("FEDC"), QRect(132, 80, 110, 22));
    // Head and end markers take at most 16 characters each.
    leMemHead->setMaxLength(16);
    leMemEnd->setMaxLength(16);

    cbVarFixLength = make<QCheckBox>(gbDataMode, "cbVarFixLength", tr("字符串式变量(值)"),
                                     QRect(8, 152, 130, 22));
    cbVarFixLength->setChecked(true);
    label(gbDataMode, tr("分隔符(回车\\n)"), QRect(140, 152, 86, 22));
    leVarSplit =
        make<QLineEdit>(gbDataMode, "leVarSplit", QStringLiteral("#"), QRect(226, 152, 29, 22));
    btnVarApply = make<QPushButton>(gbDataMode, "btnVarApply", tr("应 用"), QRect(8, 176, 100, 26));
    btnVarHelp = make<QPushButton>(gbDataMode, "btnVarHelp", tr("帮 助"), QRect(155, 176, 100, 26));
    // textEdited fires only for user typing, not for setText, so rewriting the text inside the
    // handler does not trigger it again.
    for (QLineEdit* edit : {leMemStart, leMemHead, leMemEnd}) {
        // Hexadecimal fields show capitals whatever is typed.
        connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
            const QString upper = text.toUpper();
            if (upper != text) {
                // setText moves the cursor to the end, so the position is saved and put back;
                // capitalising hex digits keeps the length, so typing "a55a" gives "A55A" with the
                // cursor still at 4.
                const int pos = edit->cursorPosition();
                edit->setText(upper);
                edit->setCursorPosition(pos);
            }
        });
    }
    // All memory-map and variable-format fields start disabled along with the Apply and Help
    // buttons, so they cannot be edited at first.
    for (QWidget* w : std::initializer_list<QWidget*>{leMemStart, cbMemFixLength, edMemFixLength,
                                                      leMemHead, leMemEnd, cbVarFixLength,
                                                      leVarSplit, btnVarApply, btnVarHelp})
        w->setEnabled(false);

    // Seven columns share a default width of 52 except "No." at 44 and "Value" at 70; rows cannot
    // be edited in place, and several can be selected at once.
    lvCOMVars = make<QTreeWidget>(gbCOMVars, "lvCOMVars", QRect(8, 230, 261, 166));
    lvCOMVars->setRootIsDecorated(false);
    lvCOMVars->setHeaderLabels({"No.", "Name", "Value", "Type", "Offset", "Mask/Length", "Radix"});
    lvCOMVars->header()->setDefaultSectionSize(52);
    lvCOMVars->setColumnWidth(0, 44);
    lvCOMVars->setColumnWidth(2, 70);
    lvCOMVars->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvCOMVars->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvCOMVars->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvCOMVars->setUniformRowHeights(true);

    btnAddVars = make<QPushButton>(gbCOMVars, "btnAddVars", tr("添加"), QRect(8, 432, 38, 26));
    btnEditVars = make<QPushButton>(gbCOMVars, "btnEditVars", tr("修改"), QRect(48, 432, 38, 26));
    btnDelVars = make<QPushButton>(gbCOMVars, "btnDelVars", tr("删除"), QRect(88, 432, 38, 26));
    btnSaveVars = make<QPushButton>(gbCOMVars, "btnSaveVars", tr("保存"), QRect(128, 432, 38, 26));
    btnReadMap = make<QPushButton>(gbCOMVars, "btnReadMap", tr("读MAP"), QRect(168, 432, 56, 26));
    // The ELF button sits one row above the MAP button in the same column, at y 401 instead of
    // 432.
    btnReadElf = make<QPushButton>(gbCOMVars, "btnReadElf", tr("读ELF"), QRect(168, 401, 56, 26));
    btnPlotVars = make<QPushButton>(gbCOMVars, "btnPlotVars", tr("曲线"), QRect(226, 432, 43, 26));
}
