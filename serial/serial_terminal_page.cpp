/*
 * Serves as the serial terminal tab: the constructor builds the controls, wires them to the
 * handlers below and then connects the SerialSession's signals, which carry everything the link
 * reports back. Opening is asynchronous: btnOpenPortClick collects the line settings and calls
 * openAsync, and onOpened either reports the failure or locks the settings, enables sending and
 * sets the shared portOpen flag that stopLink clears. Received text reaches the page as
 * ReceivedUpdate blocks that applyUpdate buffers and flushMemo writes into the memo at most once
 * per 40 ms timer run. Text, timed and file sends go through the session, and sendEnded hands the
 * buttons back and completes file progress. Status panel 1 shows received and lost counts, panel 2
 * sent bytes and panel 3 the port state.
 */
#include "serial/serial_terminal_page.h"

#include "app/controls.h"
#include "app/dialogs.h"
#include "app/page_support.h"
#include "app/port_tables.h"
#include "app/services.h"
#include "app/text_to_int.h"
#include "serial/send_text.h"
#include "serial/serial_link.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QScrollBar>
#include <QTextCursor>

#include <algorithm>

namespace {

// These helpers translate in the "SerialTerminalPage" context, the one named after the class, so
// their strings sit beside the class's tr() strings.
QString errorTitle() {
    return QCoreApplication::translate("SerialTerminalPage", "错误");
}
QString closeCaption() {
    return QCoreApplication::translate("SerialTerminalPage", "关闭串口");
}
const char kTerminalSection[] = "Serial Terminal";
const char kEncodingKey[] = "Encoding";

// The lost count appears only when it is above zero: rxText(120, 3) gives "接收: 120 丢失: 3", while
// rxText(120) and rxText(120, 0) both give "接收: 120".
QString rxText(qint64 n, qint64 lost = 0) {
    if (lost > 0)
        return QCoreApplication::translate("SerialTerminalPage", "接收: %1 丢失: %2")
            .arg(n)
            .arg(lost);
    return QCoreApplication::translate("SerialTerminalPage", "接收: %1").arg(n);
}
QString txText(qint64 n) {
    return QCoreApplication::translate("SerialTerminalPage", "发送: %1").arg(n);
}

} // namespace

// The session is created in the initializer list with the page as parent, so it already exists
// when the create* functions run; createReceiveControls hands it the memo's first text.
SerialTerminalPage::SerialTerminalPage(Services& services, const PortEnumerator& ports,
                                       QWidget* parent)
    : QWidget(parent), m_services(services), m_ports(ports),
      m_session(new SerialSession(services.state, {}, this)) {
    setObjectName(QStringLiteral("tsCOMTest"));
    createPortControls();
    createReceiveControls();
    createSendControls();
    createInteractiveControls();
    createVariableMonitor();
    // Signals are wired only after every control exists, and connectSession runs after
    // connectControls so the checkboxes' current state can be copied into the session options.
    connectControls();
    connectSession();
    refreshPortList();
    // With no ports the index is -1, which leaves the editable combo blank; btnOpenPortClick then
    // refuses to open unless a path has been typed in.
    COMList->setCurrentIndex(COMList->count() > 0 ? 0 : -1);
}

SerialTerminalPage::~SerialTerminalPage() {
    // An edit losing the focus while the page is torn down must not run an
    // exit rule on a half-destroyed page.
    for (QLineEdit* edit : {edTimer, edRDTimeout, edWRTimeout, edRDDispMax})
        disconnect(edit, nullptr, this, nullptr);
    // The session's signals are cut before close() so anything it emits while closing never
    // reaches a page that is being destroyed.
    disconnect(m_session, nullptr, this, nullptr);
    m_session->close();
}

QString SerialTerminalPage::tabCaption() const {
    return tr("串口调试");
}

// This reads the flag shared through services.state, which onOpened sets and stopLink clears;
// btnOpenPortClick checks both it and the session itself.
bool SerialTerminalPage::portOpen() const {
    return m_services.state.portOpen;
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
    // activated fires only on a user choice, so restoreFromSettings calling setCurrentIndex does
    // not write the encoding straight back to the settings.
    connect(cbEncoding, &QComboBox::activated, this, &SerialTerminalPage::cbEncodingChange);
    // toggled fires for changes made in code as well as clicks, so the session options follow
    // these boxes however they change.
    for (QCheckBox* box : {cbStopFresh, cbRcvBinary, cbInterClear, cbInteractive, cbMaster})
        connect(box, &QCheckBox::toggled, this, &SerialTerminalPage::syncReceiveOptions);
    connectAnalysisControls();
}

void SerialTerminalPage::syncReceiveOptions() {
    // The options are written through the session's own reference, and each of the five flags is
    // taken straight from its checkbox.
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
    // Panel 1 shows two counters; each handler takes its own value from the signal and reads the
    // other one from the session, so the text stays whole whichever changes.
    connect(s, &SerialSession::rxTotalChanged, this, [this](qint64 n) {
        m_services.status.setStatusPanel(1, rxText(n, m_session->lostTotal()));
    });
    connect(s, &SerialSession::lostTotalChanged, this, [this](qint64 lost) {
        m_services.status.setStatusPanel(1, rxText(m_session->rxTotal(), lost));
    });
    connect(s, &SerialSession::txTotalChanged, this,
            [this](qint64 n) { m_services.status.setStatusPanel(2, txText(n)); });
    connect(s, &SerialSession::opened, this, &SerialTerminalPage::onOpened);
    connect(s, &SerialSession::sendEnded, this, &SerialTerminalPage::onSendEnded);
    connect(s, &SerialSession::sendProgress, this,
            [this](quint32 bytes) { fileProgress(bytes, false); });
    connect(s, &SerialSession::commError, this,
            [this] { m_services.status.setStatusPanel(3, tr("通讯出错！")); });
    connect(s, &SerialSession::lineIdle, this, &SerialTerminalPage::answerAsSlave);
    connect(s, &SerialSession::variablesDecoded, this, &SerialTerminalPage::onVariablesDecoded);
    // History is turned off before the error box appears, so the checkbox and group title already
    // show that logging has stopped while the message is on screen.
    connect(s, &SerialSession::historyFailed, this,
            [this](const QString& path, const QString& reason) {
                historyOff();
                error(tr("写入记录文件时出错!\n") + path + QStringLiteral(": ") + reason);
            });
}

void SerialTerminalPage::error(const QString& text) {
    m_services.dialogs.message(text, errorTitle(), MsgIcon::Error);
}

// ---- status panels -------------------------------------------------------

void SerialTerminalPage::showStatus(StatusPanels& status) {
    // Panel 0 holds the title, 1 the received count, 2 the sent count and 3 the port name with its
    // baud rate, or the closed caption when no port is open.
    status.setStatusPanel(0, tr("Zantrel之---串口调试器"));
    if (m_session->isOpen()) {
        status.setStatusPanel(1, rxText(m_session->rxTotal(), m_session->lostTotal()));
        status.setStatusPanel(2, txText(m_session->txTotal()));
        status.setStatusPanel(3, m_session->portName() + QStringLiteral(": ") +
                                     QString::number(static_cast<quint32>(m_session->baudRate())));
    } else {
        status.setStatusPanel(1, rxText(0));
        status.setStatusPanel(2, txText(0));
        status.setStatusPanel(3, tr("关闭"));
    }
}

void SerialTerminalPage::setCounterPanels() {
    showStatus(m_services.status);
}

// ---- settings, clock, close ---------------------------------------------

void SerialTerminalPage::restoreFromSettings() {
    // Remembered paths keep the order they were first seen in; empty values and repeats are
    // skipped, so two keys holding the same path give one entry.
    m_rememberedPorts.clear();
    for (const auto& [key, value] : m_services.settings().readSectionPairs(portsSection())) {
        const QString path = QString::fromStdString(value);
        if (!path.isEmpty() && !m_rememberedPorts.contains(path))
            m_rememberedPorts << path;
    }
    const std::string encoding =
        m_services.settings().readString(kTerminalSection, kEncodingKey, "UTF-8");
    // A missing key reads as "UTF-8", and a name that textEncodingNamed does not know also falls
    // back to Utf8; the enum value doubles as the combo index.
    const TextEncoding chosen =
        textEncodingNamed(QString::fromStdString(encoding)).value_or(TextEncoding::Utf8);
    cbEncoding->setCurrentIndex(static_cast<int>(chosen));
    m_session->setEncoding(chosen);
    // refreshPortList may rebuild the list, so the first entry is picked only when the combo was
    // blank beforehand and a typed or chosen port is kept.
    const QString current = COMList->currentText();
    refreshPortList();
    if (current.isEmpty() && COMList->count() > 0)
        COMList->setCurrentIndex(0);
    restoreAnalysisSettings();
}

bool SerialTerminalPage::closeQuery() {
    if (!m_session->isOpen())
        return true;
    // Leaving is allowed without asking when the port is closed; otherwise only an Ok answer
    // allows it.
    return m_services.dialogs.message(tr("串口已打开，要退出吗？"), QStringLiteral("Confirm"),
                                      MsgIcon::Question, MsgButtons::OkCancel) == MsgResult::Ok;
}

void SerialTerminalPage::closeDown() {
    // The timer stops first so that no tick can start a send while the link shuts down, and
    // history is closed even when no port was open.
    Timer2->stop();
    if (m_session->isOpen() || m_session->isOpening())
        stopLink();
    m_session->closeHistory();
}

// ---- open and close --------------------------------------------------------

void SerialTerminalPage::stopLink() {
    // setSending(false) runs after close(), so isOpen() is already false and both send buttons end
    // up disabled.
    m_session->close();
    setSending(false);
    btnSend->setEnabled(false);
    btnSendFile->setEnabled(false);
    m_services.state.portOpen = false;
}

void SerialTerminalPage::btnOpenPortClick() {
    // While an open is in progress the click is ignored, because the button is disabled until
    // onOpened and a second openAsync must not start.
    if (m_session->isOpening())
        return;
    if (portOpen() || m_session->isOpen()) {
        stopLink();
        // Closing hands the line settings back for editing and resets the panels and caption to
        // the closed state directly.
        for (QWidget* w : {static_cast<QWidget*>(COMList), static_cast<QWidget*>(cbBaudRate),
                           static_cast<QWidget*>(cbDataBits), static_cast<QWidget*>(cbStopBits),
                           static_cast<QWidget*>(cbVerify)})
            w->setEnabled(true);
        m_services.status.setStatusPanel(3, tr("关闭"));
        m_services.status.setStatusPanel(1, rxText(0));
        m_services.status.setStatusPanel(2, txText(0));
        btnOpenPort->setText(openCaption());
        return;
    }

    const QString name = COMList->currentText().trimmed();
    if (name.isEmpty()) {
        error(tr("无可用串口!"));
        return;
    }
    runHandler(m_services.dialogs, [&] {
        SerialLineSettings settings;
        settings.name = name;
        // Baud rate and data bits go as numbers parsed from their text, while parity and stop bits
        // go as combo indexes, so reordering those two lists changes the values sent.
        settings.baudRate = textToInt(cbBaudRate->currentText().toStdString());
        settings.parityIndex = cbVerify->currentIndex();
        settings.dataBits = textToInt(cbDataBits->currentText().toStdString());
        settings.stopBitsIndex = cbStopBits->currentIndex();
        settings.readTimeoutMs = textToInt(edRDTimeout->text().toStdString());
        settings.writeTimeoutMs = textToInt(edWRTimeout->text().toStdString());
        // The port opens on the link's thread; onOpened() shows the result.
        btnOpenPort->setEnabled(false);
        m_session->openAsync(settings);
    });
}

void SerialTerminalPage::onOpened(const SerialOpenResult& opened) {
    // The button comes back on both paths because btnOpenPortClick disabled it before calling
    // openAsync.
    btnOpenPort->setEnabled(true);
    const QString name = m_session->portName();
    if (!opened.ok()) {
        QString text = opened.message;
        // The port name and reason are added only when the link gave a reason; otherwise the bare
        // message is shown.
        if (!opened.reason.isEmpty())
            text += QStringLiteral("\n") + name + QStringLiteral(": ") + opened.reason;
        error(text);
        return;
    }
    // The line settings stay locked while the port is open, because changing them would not reach
    // a port that is already open.
    for (QWidget* w : {static_cast<QWidget*>(COMList), static_cast<QWidget*>(cbBaudRate),
                       static_cast<QWidget*>(cbDataBits), static_cast<QWidget*>(cbStopBits),
                       static_cast<QWidget*>(cbVerify)})
        w->setEnabled(false);
    btnSend->setEnabled(true);
    btnSendFile->setEnabled(true);
    setCounterPanels();
    btnOpenPort->setText(closeCaption());
    m_services.state.portOpen = true;
    rememberPort(name);
}

// ---- sending ---------------------------------------------------------------

void SerialTerminalPage::setSending(bool sending) {
    // The send buttons come back only when nothing is being sent and the port is open, while the
    // stop button is enabled only during a send.
    btnSend->setEnabled(!sending && m_session->isOpen());
    btnSendFile->setEnabled(!sending && m_session->isOpen());
    sbStopSend->setEnabled(sending);
}

void SerialTerminalPage::sendData() {
    const QString text = mDataSend->toPlainText();
    // Empty text, a closed port or a send still running all leave this call doing nothing, so the
    // buttons are left as they are.
    if (text.isEmpty() || !portOpen() || !m_session->isOpen() || m_session->sendBusy())
        return;
    // With auto-clear on, the receive memo and its pending text are emptied before each send, so
    // the memo shows only the reply to that send.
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
    // In timed mode the button starts and stops the run, and its caption switches between "停  止"
    // and "开  始".
    if (!m_timedSendRunning) {
        // A value that does not parse stops the start and returns the focus to the edit, so the
        // timer never runs with an unknown interval.
        const std::optional<int32_t> interval = tryTextToInt(edTimer->text().toStdString());
        if (!interval) {
            error(tr("请正确设置间隔时间!"));
            edTimer->setFocus();
            return;
        }
        // A timer cannot run backwards; the edit's exit rule keeps it at
        // 100 ms or more anyway.
        Timer2->setInterval(std::max(*interval, 1));
        rbManualSend->setEnabled(false);
        edTimer->setEnabled(false);
        lTimer->setEnabled(false);
        btnSend->setText(tr("停  止"));
        // The run sends once right away and then once per tick.
        Timer2->start();
        m_timedSendRunning = true;
        sendData();
    } else {
        Timer2->stop();
        rbManualSend->setEnabled(true);
        edTimer->setEnabled(true);
        lTimer->setEnabled(true);
        btnSend->setText(tr("开  始"));
        m_timedSendRunning = false;
        sendData();
    }
}

void SerialTerminalPage::Timer2Timer() {
    // A tick while the last send is still going sends nothing: timed sends
    // never pile up behind a slow line.
    if (m_session->sendBusy())
        return;
    // masterStep runs before sendData on every tick that finds the line free.
    masterStep();
    sendData();
}

void SerialTerminalPage::rbTimedSendClick() {
    edTimer->setEnabled(true);
    lTimer->setEnabled(true);
    btnSend->setText(tr("开  始"));
}

void SerialTerminalPage::rbManualSendClick() {
    edTimer->setEnabled(false);
    lTimer->setEnabled(false);
    btnSend->setText(tr("发  送"));
}

void SerialTerminalPage::btnGetFileClick() {
    FileRequest request;
    request.filter = QStringLiteral("All files (*)");
    // The dialog opens on the current path, and the edit changes only when a file is chosen, so
    // cancelling keeps the old path.
    request.fileName = edFileSend->text();
    if (const auto path = m_services.dialogs.openFile(request))
        edFileSend->setText(*path);
}

void SerialTerminalPage::btnSendFileClick() {
    const QString path = edFileSend->text();
    if (path.isEmpty()) {
        error(tr("请先选择要发送的文件!"));
        return;
    }
    if (!m_session->isOpen() || m_session->sendBusy())
        return;
    setSending(true);
    const SerialSendResult result = m_session->sendFile(path);
    if (!result.ok()) {
        // The link still reports the end of the send, which gives the
        // buttons back.
        error(result.message + QStringLiteral("\n") + path + QStringLiteral(": ") + result.reason);
        return;
    }
    // File tracking starts only after sendFile succeeds; on failure m_fileSending stays false, so
    // later progress and end signals leave the bar alone.
    m_fileSending = true;
    // The total is the file size on disk when the send starts; a file that grows during the send
    // can push m_fileSent past it, so the bar clamps below.
    m_fileTotal = QFileInfo(path).size();
    m_fileSent = 0;
    m_fileClock.start();
    fileProgress(0, false);
}

void SerialTerminalPage::fileProgress(qint64 moreBytes, bool done) {
    if (!m_fileSending)
        return;
    // Progress arrives as increments. With a total of 2000 and 500 bytes sent, shown is 500 and
    // the bar reads 500*100/2000 = 25; the product is formed in qint64 before the cast to int.
    m_fileSent += moreBytes;
    // When the send ends, the count is raised to at least the total so the bar reaches 100 even if
    // some increments never arrived.
    if (done)
        m_fileSent = std::max(m_fileSent, m_fileTotal);
    const qint64 shown = std::min(m_fileSent, m_fileTotal);
    // An empty file, with a total of 0, shows 100 at once instead of dividing by zero.
    pbFileSend->setValue(m_fileTotal > 0 ? static_cast<int>(shown * 100 / m_fileTotal) : 100);
    lFileSend->setText(sendProgressText(m_fileSent, m_fileTotal, m_fileClock.elapsed()));
    if (done)
        m_fileSending = false;
}

void SerialTerminalPage::sbStopSendClick() {
    // Clearing m_fileSending makes the later fileProgress call from onSendEnded return early, so
    // the "已停止" mark stays in the label.
    m_session->stopSend();
    if (m_fileSending) {
        lFileSend->setText(lFileSend->text() + tr(" 已停止"));
        m_fileSending = false;
    }
    btnSend->setEnabled(true);
    btnSendFile->setEnabled(true);
    sbStopSend->setEnabled(false);
}

// ---- counters and clearing -------------------------------------------------

void SerialTerminalPage::sbRcvResetClick() {
    // Counters reset only while a port is open; panels 1 and 2 are set to zero at once instead of
    // waiting for the session's signal.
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
    // Pending text and the clear flag are dropped together with the timer, so a flush already
    // queued cannot bring back text from before the clear.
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
    // clicked comes after toggled, so syncReceiveOptions has already switched the display mode by
    // the time the memo is emptied and starts again in the new mode.
    sbRxFlushClick();
}

// ---- setting edits -----------------------------------------------------------

std::optional<int32_t> SerialTerminalPage::numberEditExit(QLineEdit* edit, int32_t minimum,
                                                          const QString& message) {
    // The message box takes the focus from the edit; that must not count as
    // leaving it again.
    if (m_inExitRule)
        return std::nullopt;
    // The text must parse as a number. A bad value shows the message with m_inExitRule set and
    // then refocuses the edit; a value under the minimum is replaced, so "50" with a minimum of
    // 100 becomes "100" and 100 is returned.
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
    // Timer and timeout edits are kept at 100 ms or more; only the returned value is ignored here,
    // and btnSendClick and btnOpenPortClick read the edits' text themselves.
    numberEditExit(edTimer, 100, tr("请设置正确的间隔时间!"));
}

void SerialTerminalPage::edRDTimeoutExit() {
    numberEditExit(edRDTimeout, 100, tr("请填入正确的毫秒数"));
}

void SerialTerminalPage::edWRTimeoutExit() {
    numberEditExit(edWRTimeout, 100, tr("请填入正确的毫秒数"));
}

void SerialTerminalPage::edRDDispMaxExit() {
    // The line limit has a minimum of 10 and at most three characters, so the session only ever
    // receives limits from 10 to 999.
    if (const auto lines = numberEditExit(edRDDispMax, 10, tr("请填入正确的行数")))
        m_session->setMaxLines(*lines);
}

void SerialTerminalPage::cbEncodingChange() {
    // A name that the encoding list does not know changes nothing and is not saved.
    const auto encoding = textEncodingNamed(cbEncoding->currentText());
    if (!encoding)
        return;
    // The session switches encoding first; only the settings write is wrapped in runHandler.
    m_session->setEncoding(*encoding);
    runHandler(m_services.dialogs, [&] {
        m_services.settings().writeString(kTerminalSection, kEncodingKey,
                                          cbEncoding->currentText().toStdString());
    });
}

// ---- history file ------------------------------------------------------------

void SerialTerminalPage::historyOff() {
    // Every path that stops logging runs through here, so the checkbox and group title always
    // return to the not-logging state together.
    m_session->closeHistory();
    cbAutoSave->setChecked(false);
    gbCOM->setTitle(groupCaption());
}

void SerialTerminalPage::cbAutoSaveClick() {
    // Checking the box asks for a file; cancelling the dialog or failing to open the file unchecks
    // it again through historyOff.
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
        error(tr("打开记录文件时出错!请重新设置\n") + *path + QStringLiteral(": ") + reason);
        return;
    }
    // The title shows only the file name, not the full path.
    gbCOM->setTitle(tr("通讯内容/保存到: ") + QFileInfo(*path).fileName());
}

// ---- receiving -----------------------------------------------------------------

// Blocks come faster than anyone reads; the memo takes what they added a few
// times a second instead of once per block, which keeps the window's paint
// and layout work bounded under a burst.
void SerialTerminalPage::applyUpdate(const ReceivedUpdate& update) {
    // A clear makes all earlier pending text pointless because the memo will be emptied before the
    // append; the flag is kept so that flushMemo still clears the memo widget.
    if (update.clearFirst) {
        m_memoClearPending = true;
        m_memoPending.clear();
    }
    m_memoPending += update.append;
    // A running timer is not restarted, so the first block of a burst sets the 40 ms deadline and
    // later blocks cannot push it back.
    if (!m_memoFlush->isActive())
        m_memoFlush->start();
}

void SerialTerminalPage::flushMemo() {
    // Stopping the timer makes a direct call safe as well; a pending timeout would otherwise fire
    // again with nothing left to write.
    m_memoFlush->stop();
    if (m_memoClearPending)
        mCOMRx->clear();
    if (!m_memoPending.isEmpty()) {
        // Appending at the end leaves the user's view where it is unless the
        // memo follows the data.
        QScrollBar* bar = mCOMRx->verticalScrollBar();
        const int top = bar->value();
        // A separate cursor writes the text so that the user's own cursor and selection in the
        // memo are not moved.
        QTextCursor cursor(mCOMRx->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(m_memoPending);
        if (!cbCOMAutoScroll->isChecked())
            bar->setValue(top);
    }
    // Auto-scroll jumps to the bottom after a clear as well as after an append, and a flush with
    // nothing pending leaves the view alone.
    if (cbCOMAutoScroll->isChecked() && (m_memoClearPending || !m_memoPending.isEmpty()))
        mCOMRx->verticalScrollBar()->setValue(mCOMRx->verticalScrollBar()->maximum());
    m_memoClearPending = false;
    m_memoPending.clear();
}

void SerialTerminalPage::onSendEnded(quint32 bytes, bool fileSend) {
    // The send buttons come back only while the open button shows the close caption, which
    // onOpened sets only after a successful open.
    if (btnOpenPort->text() == closeCaption()) {
        btnSend->setEnabled(true);
        btnSendFile->setEnabled(true);
    }
    sbStopSend->setEnabled(false);
    // A file send ends with its last byte count and done set to true, which fills the bar and ends
    // file tracking.
    if (fileSend)
        fileProgress(bytes, true);
}
