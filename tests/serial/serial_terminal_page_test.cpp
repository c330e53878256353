/*
 * Drives a serial terminal page against a pseudo-terminal: the page opens the slave end as its
 * port, and the test plays the device on the master end. Each test builds the page through the
 * page fixture with an enumerator that lists that terminal, then works the page's widgets and
 * slots. Opening, sending and receiving finish on the link's thread, so the test waits in the
 * event loop before it checks. The checks cover control states, status-panel texts, the bytes on
 * the line, the memo text, the dialogs shown and the history file, which is parsed back into
 * records. Teardown waits for the link threads to stop, so none outlives its test.
 */
#include "serial/serial_terminal_page.h"

#include "app/ini_file.h"
#include "app/port_tables.h"
#include "serial/send_text.h"
#include "serial/serial_link.h"
#include "tests/support/page_fixture.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <QFile>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <ostream>

// Lets gtest print QString values as quoted text in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// A pseudo-terminal: the page opens the slave end as its port, the test
// plays the device on the master end.
class Pty {
public:
    Pty() {
        int slave = -1;
        char name[256] = {};
        // If openpty fails, m_master stays -1, so ok() returns false and SetUp stops the test
        // before the page is built.
        if (openpty(&m_master, &slave, name, nullptr, nullptr) != 0)
            return;
        termios t{};
        tcgetattr(slave, &t);
        // Raw mode turns off echo, line buffering and CR/NL translation on the line, so the master
        // reads exactly the bytes the page wrote.
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
        // The slave stays open here so that the master never reads EIO
        // between the page's opens.
        m_slave = slave;
        m_path = QString::fromLocal8Bit(name);
        // With the master non-blocking, drain() can read until read() returns -1 for lack of data
        // instead of hanging the test.
        fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    }
    ~Pty() {
        if (m_slave >= 0)
            close(m_slave);
        if (m_master >= 0)
            close(m_master);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool ok() const { return m_master >= 0; }
    const QString& path() const { return m_path; }

    // A fatal assertion here returns only from this helper, so a short write fails the test but
    // does not stop the caller at once.
    void write(const std::string& bytes) const {
        ASSERT_EQ(::write(m_master, bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    }
    // Everything the page sent so far, waiting up to `ms` for `count` bytes.
    std::string read(size_t count, int ms = kWaitTimeoutMs) {
        (void)QTest::qWaitFor(
            [&] {
                // Draining inside the predicate empties the kernel buffer while waiting. The
                // result is everything gathered since the last clear(), so callers clear() before
                // each exchange they want to measure.
                drain();
                return m_got.size() >= count;
            },
            ms);
        // One more drain after a timeout means a short answer still appears in the failing
        // comparison; read(0) returns at once with what is buffered.
        drain();
        return m_got;
    }
    // Drops both the pending kernel bytes and the gathered ones, so the next read() starts from
    // zero.
    void clear() {
        drain();
        m_got.clear();
    }

private:
    // Appends until read() returns 0 or -1; with O_NONBLOCK, -1 just means that nothing more is
    // waiting.
    void drain() {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(m_master, buf, sizeof buf)) > 0)
            m_got.append(buf, static_cast<size_t>(n));
    }

    int m_master = -1;
    int m_slave = -1;
    QString m_path;
    std::string m_got;
};

// Port enumerator that returns whatever the test puts in ports. It counts serialPorts() calls so a
// test can tell when the page enumerates again.
class FixedPorts : public PortEnumerator {
public:
    std::vector<PortInfo> serialPorts() const override {
        ++calls;
        return ports;
    }
    // Mutable because serialPorts() is const but must still count its calls.
    mutable int calls = 0;
    std::vector<PortInfo> parallelPorts() const override { return {}; }
    std::vector<PortInfo> ports;
};

// Title that every error dialog must carry; expectMessage and the open-failure tests compare
// against it.
const QString kError = QStringLiteral("错误");

class SerialTerminalPageTest : public PageTest<SerialTerminalPage> {
protected:
    // The enumerator lists only the pty, so the freshly built page selects its path.
    void SetUp() override {
        ASSERT_TRUE(pty.ok());
        ports.ports = {{pty.path().toStdString(), "pty"}};
        makePage(ports);
    }
    // The base teardown runs first, and only then are the link threads waited for, so a send or
    // open still running cannot outlive the test.
    void TearDown() override {
        PageTest::TearDown();
        EXPECT_TRUE(TSerialLink::waitForStoppedThreads(kWaitTimeoutMs));
    }

    // Types the path instead of picking a list item, so it also works after the list changes.
    void openPort() {
        page->COMList->setEditText(pty.path());
        page->btnOpenPort->click();
        // The port opens on the link's thread; the page shows it when done.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page->session().isOpening(); }, kWaitTimeoutMs));
        // On failure, the text of the last dialog shown is added to the message to explain why the
        // port stayed closed.
        ASSERT_TRUE(page->portOpen())
            << (dialogs.shown().empty() ? std::string()
                                        : dialogs.shown().back().text.toStdString());
    }
    // Received bytes reach the memo through the event loop.
    void receive(const std::string& bytes, const QString& expectedMemo) {
        // The memo must match the whole expected text, not just end with the new bytes, so callers
        // pass everything it should hold.
        pty.write(bytes);
        EXPECT_TRUE(QTest::qWaitFor([&] { return page->mCOMRx->toPlainText() == expectedMemo; },
                                    kWaitTimeoutMs))
            << page->mCOMRx->toPlainText().toStdString();
    }
    // Panels change after the link thread reports, so their texts are polled rather than read
    // once.
    bool waitPanel(int index, const QString& text) {
        return QTest::qWaitFor([&] { return panels.texts[index] == text; }, kWaitTimeoutMs);
    }
    // Clears the recorded dialogs afterwards, so the next check starts from none.
    void expectMessage(const QString& text) {
        ASSERT_FALSE(dialogs.shown().empty());
        EXPECT_EQ(dialogs.shown().back().text, text);
        EXPECT_EQ(dialogs.shown().back().title, kError);
        EXPECT_EQ(dialogs.shown().back().icon, MsgIcon::Error);
        dialogs.clear();
    }
    // The answer is queued before the click, so the save dialog that the click opens returns this
    // path.
    void startHistory(const std::string& path) {
        dialogs.answerSave(QString::fromStdString(path));
        page->cbAutoSave->click();
        ASSERT_TRUE(page->historyOn());
    }
    // Records of the history file as (tag + data) after the date and time.
    std::vector<std::string> historyRecords(const std::string& path) {
        const std::string text = readFileBytes(path);
        std::vector<std::string> out;
        static const QRegularExpression record(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\t"));
        size_t pos = 0;
        // The file begins with CRLF; each record is CRLF, a stamp of the form YYYY-MM-DD
        // HH:MM:SS.mmm plus a tab, then the tag and the data.
        EXPECT_EQ(text.substr(0, 2), "\r\n");
        while (pos < text.size()) {
            const size_t start = pos + 2;
            // A record ends where a CRLF is followed by "20", the first digits of the year. A CRLF
            // inside a hex dump is followed by an address row such as 00000010, so it stays within
            // one record.
            size_t next = text.find("\r\n20", start);
            if (next == std::string::npos)
                next = text.size();
            const std::string rec = text.substr(start, next - start);
            EXPECT_TRUE(record.match(QString::fromStdString(rec)).hasMatch()) << rec;
            // 24 = 23 characters of stamp plus the tab, leaving e.g. "Send:  AT".
            out.push_back(rec.substr(24));
            pos = next;
        }
        return out;
    }

    Pty pty;
    FixedPorts ports;
};

TEST_F(SerialTerminalPageTest, StartsClosedWithTheListedPortSelected) {
    EXPECT_EQ(page->objectName(), "tsCOMTest");
    EXPECT_EQ(page->tabCaption(), "串口调试");
    EXPECT_EQ(page->COMList->currentText(), pty.path());
    EXPECT_TRUE(page->COMList->isEditable());
    EXPECT_EQ(page->cbBaudRate->currentText(), "1200");
    EXPECT_EQ(page->cbBaudRate->count(), 15);
    EXPECT_EQ(page->cbDataBits->currentText(), "8");
    EXPECT_EQ(page->cbStopBits->currentText(), "1");
    EXPECT_EQ(page->cbVerify->currentText(), "None");
    EXPECT_EQ(page->cbFlowControl->currentText(), "None");
    // Before anything arrives, the memo holds one hex-dump row of sixteen zero bytes at address 0.
    EXPECT_EQ(page->mCOMRx->toPlainText(),
              "00000000: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(page->gbCOM->title(), "通讯内容");
    EXPECT_EQ(page->rxMaxLines(), 60);
    struct Control {
        const char* name;
        QString caption;
        bool enabled;
        bool checked;
    };
    // Controls are found by object name, so a mismatch reports which one failed.
    const std::vector<Control> controls = {
        {"btnOpenPort", "打开串口", true, false},    {"btnSend", "发  送", false, false},
        {"btnSendFile", "发送文件", false, false},   {"sbStopSend", "停止发送", false, false},
        {"sbRcvReset", "计数复位", true, false},     {"sbRxFlush", "清空", true, false},
        {"cbAutoSave", "保存历史数据", true, false}, {"cbCOMAutoScroll", "自动滚动", true, false},
        {"cbStopFresh", "停止刷新", true, false},    {"cbRcvBinary", "二进制方式", true, false},
        {"cbSendBinary", "二进制发送", true, false}, {"cbInterClear", "自动清屏", true, true},
        {"rbManualSend", "手动发送", true, true},    {"rbTimedSend", "定时发送", true, false},
        {"btnGetFile", "···", true, false},
    };
    for (const Control& c : controls) {
        auto* b = control<QAbstractButton>(c.name);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), c.caption) << c.name;
        EXPECT_EQ(b->isEnabled(), c.enabled) << c.name;
        EXPECT_EQ(b->isChecked(), c.checked) << c.name;
    }
    EXPECT_FALSE(page->cbFlowControl->isEnabled());
    EXPECT_FALSE(page->edTimer->isEnabled());
    EXPECT_EQ(page->edTimer->text(), "1000");
    EXPECT_FALSE(page->lTimer->isEnabled());
    EXPECT_EQ(page->edRDTimeout->text(), "100");
    EXPECT_EQ(page->edWRTimeout->text(), "100");
    EXPECT_EQ(page->edRDDispMax->text(), "60");
    EXPECT_EQ(page->edRDDispMax->maxLength(), 3);
    EXPECT_FALSE(page->Timer2->isActive());

    // Panel 0 is the title, 1 the received count, 2 the sent count and 3 the port state.
    page->showStatus(panels);
    EXPECT_EQ(panels.texts[0], "Zantrel之---串口调试器");
    EXPECT_EQ(panels.texts[1], "接收: 0");
    EXPECT_EQ(panels.texts[2], "发送: 0");
    EXPECT_EQ(panels.texts[3], "关闭");
}

TEST_F(SerialTerminalPageTest, OpenAndCloseSwitchControlsAndPanels) {
    openPort();
    EXPECT_EQ(page->btnOpenPort->text(), "关闭串口");
    for (QWidget* w :
         {static_cast<QWidget*>(page->COMList), static_cast<QWidget*>(page->cbBaudRate),
          static_cast<QWidget*>(page->cbDataBits), static_cast<QWidget*>(page->cbStopBits),
          static_cast<QWidget*>(page->cbVerify)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(page->btnSend->isEnabled());
    EXPECT_TRUE(page->btnSendFile->isEnabled());
    // While open, panel 3 shows the path and the baud rate.
    EXPECT_EQ(panels.texts[3], pty.path() + ": 1200");
    // Opening stores the path in the settings file under Serial Ports, key 0; restoreFromSettings
    // offers it again later.
    EXPECT_EQ(IniFile(state.settingsPath).readString("Serial Ports", "0"),
              pty.path().toStdString());

    // Closing needs no wait: the state is checked right after the click.
    page->btnOpenPort->click();
    EXPECT_FALSE(page->portOpen());
    EXPECT_EQ(page->btnOpenPort->text(), "打开串口");
    EXPECT_TRUE(page->COMList->isEnabled());
    EXPECT_FALSE(page->btnSend->isEnabled());
    EXPECT_EQ(panels.texts[1], "接收: 0");
    EXPECT_EQ(panels.texts[2], "发送: 0");
    EXPECT_EQ(panels.texts[3], "关闭");
}

TEST_F(SerialTerminalPageTest, OpenFailures) {
    // An empty path is refused on the click itself, with no link created.
    page->COMList->setEditText(QString());
    page->btnOpenPort->click();
    expectMessage("无可用串口!");

    page->COMList->setEditText(QString::fromStdString(dir.file("no-such-tty")));
    page->btnOpenPort->click();
    // Nothing waits for the port on the click: the answer comes later.
    EXPECT_TRUE(dialogs.shown().empty());
    // The open runs on the link's thread; the button stays disabled while it is pending and comes
    // back with the error.
    EXPECT_FALSE(page->btnOpenPort->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.shown().empty(); }, kWaitTimeoutMs));
    EXPECT_TRUE(page->btnOpenPort->isEnabled());
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_TRUE(dialogs.shown()[0].text.startsWith("打开串口时出错!"));
    EXPECT_TRUE(dialogs.shown()[0].text.contains("no-such-tty"));
    EXPECT_FALSE(page->portOpen());
    EXPECT_EQ(page->activeLink(), nullptr);
    EXPECT_TRUE(page->COMList->isEnabled());
}

TEST_F(SerialTerminalPageTest, SendsTextOrHexBytesAndCountsThem) {
    struct Case {
        QString memo;
        bool hex;
        std::string bytes;
        QString counter;
    };
    // The sent counter is cumulative: 3 text bytes, then 2 hex bytes make 5, then 3 more make 8.
    // In hex mode "ABC" pairs into 0xAB, and the odd last digit becomes 0x0C.
    const std::vector<Case> cases = {
        {"ABC", false, "ABC", "发送: 3"},
        {"ABC", true, "\xAB\x0C", "发送: 5"},
        {"A55A01", true, "\xA5\x5A\x01", "发送: 8"},
    };
    openPort();
    for (const Case& c : cases) {
        pty.clear();
        page->mDataSend->setPlainText(c.memo);
        page->cbSendBinary->setChecked(c.hex);
        page->btnSend->click();
        EXPECT_EQ(pty.read(c.bytes.size()), c.bytes) << c.memo.toStdString();
        EXPECT_TRUE(waitPanel(2, c.counter)) << panels.texts[2].toStdString();
        // The send button is disabled while a send runs and comes back when it ends.
        EXPECT_TRUE(QTest::qWaitFor([&] { return page->btnSend->isEnabled(); }, kWaitTimeoutMs));
        EXPECT_FALSE(page->sbStopSend->isEnabled());
    }
    // Resetting zeroes both the panel and the link's own total.
    page->sbSndResetClick();
    EXPECT_EQ(panels.texts[2], "发送: 0");
    EXPECT_EQ(page->activeLink()->txTotal(), 0);
}

TEST_F(SerialTerminalPageTest, SendingClearsTheReceiveMemoWhenAsked) {
    openPort();
    page->mDataSend->setPlainText("x");
    page->btnSend->click();
    // cbInterClear starts checked, so the click empties the memo, including the placeholder row.
    EXPECT_EQ(page->mCOMRx->toPlainText(), "");
    receive("abc", "abc");
    page->cbInterClear->setChecked(false);
    // The first send has ended (it may end after the bytes came in).
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->btnSend->isEnabled(); }, kWaitTimeoutMs));
    page->btnSend->click();
    // With auto-clear off, the received text survives the next send.
    EXPECT_EQ(page->mCOMRx->toPlainText(), "abc");
}

TEST_F(SerialTerminalPageTest, TwoLineMemoSendsCrLfAndWritesTwoRecords) {
    const std::string log = dir.file("LogFile.log");
    // History is switched on before the port opens; the save dialog is asked with the default name
    // and extension.
    startHistory(log);
    EXPECT_EQ(page->gbCOM->title(), "通讯内容/保存到: LogFile.log");
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].request.fileName, "LogFile.log");
    EXPECT_EQ(dialogs.asked()[0].request.defaultExt, "log");
    openPort();
    page->mDataSend->setPlainText("AT\nOK?");
    page->btnSend->click();
    // A memo line break goes out as CRLF: 2 + 2 + 3 = 7 bytes, and each line gets its own Send
    // record.
    EXPECT_EQ(pty.read(7), "AT\r\nOK?");
    EXPECT_EQ(historyRecords(log), (std::vector<std::string>{"Send:  AT", "Send:  OK?"}));

    page->sbRxFlushClick();
    // The memo and the record both stop at the zero byte, so the C after it appears in neither.
    receive(std::string("\x41\x42\x00\x43", 4), "AB");
    EXPECT_EQ(historyRecords(log).back(), "Received:  AB");

    // Unchecking closes the file; checking again on the same file truncates it.
    page->cbAutoSave->click();
    EXPECT_FALSE(page->historyOn());
    EXPECT_EQ(page->gbCOM->title(), "通讯内容");
    startHistory(log);
    EXPECT_EQ(readFileBytes(log), "");
}

TEST_F(SerialTerminalPageTest, HexDumpRecordsEveryRowOfABlock) {
    const std::string log = dir.file("dump.log");
    startHistory(log);
    openPort();
    // Switching to binary receive empties the memo before any dump starts.
    page->cbRcvBinary->click();
    EXPECT_EQ(page->mCOMRx->toPlainText(), "");
    const QString header = "           0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F ";
    // Each row holds 16 bytes after an 8-digit hex address: 3 bytes, then 13 of the 20 Z's fill
    // row 00000000, and the other 7 start row 00000010.
    receive("ABC", header + "\n00000000: 41 42 43 ");
    receive(std::string(20, 'Z'), header +
                                      "\n00000000: 41 42 43 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A "
                                      "\n00000010: 5A 5A 5A 5A 5A 5A 5A ");
    const auto records = historyRecords(log);
    ASSERT_GE(records.size(), 1u);
    // Chunks may be split by the link; together they hold every cell once.
    std::string all;
    for (const std::string& r : records) {
        ASSERT_EQ(r.substr(0, 11), "Received:  ");
        all += r.substr(11);
    }
    // A full row stands on one line of the memo.
    const QString fullRow = "00000000: " + QString("5A ").repeated(16);
    EXPECT_LE(page->mCOMRx->fontMetrics().horizontalAdvance(fullRow),
              page->mCOMRx->viewport()->width() - 2 * page->mCOMRx->document()->documentMargin());
    // In the log, rows are joined by CRLF, and the partial last row keeps its trailing space.
    EXPECT_EQ(all, "00000000: 41 42 43 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A \r\n"
                   "00000010: 5A 5A 5A 5A 5A 5A 5A ");
}

TEST_F(SerialTerminalPageTest, StopFreshShowsAndLogsNothingButCounts) {
    const std::string log = dir.file("LogFile.log");
    startHistory(log);
    openPort();
    // Flushing first makes the memo empty, so "seen" later is its whole text.
    page->sbRxFlushClick();
    page->cbStopFresh->setChecked(true);
    pty.write("hidden");
    // The 6 hidden bytes are counted although the memo and log stay empty; "seen" then adds 4,
    // making 10.
    EXPECT_TRUE(waitPanel(1, "接收: 6"));
    EXPECT_EQ(page->mCOMRx->toPlainText(), "");
    EXPECT_EQ(readFileBytes(log), "");
    page->cbStopFresh->setChecked(false);
    receive("seen", "seen");
    EXPECT_TRUE(waitPanel(1, "接收: 10"));
    page->sbRcvResetClick();
    EXPECT_EQ(panels.texts[1], "接收: 0");
}

TEST_F(SerialTerminalPageTest, LineLimitEmptiesTheMemo) {
    // A limit below 10 is raised to 10 when the edit is left, and rxMaxLines follows.
    page->edRDDispMax->setText("5");
    page->edRDDispMaxExit();
    EXPECT_EQ(page->edRDDispMax->text(), "10");
    EXPECT_EQ(page->rxMaxLines(), 10);
    openPort();
    page->sbRxFlushClick();
    std::string ten;
    for (int i = 0; i < 10; ++i)
        ten += "L" + std::to_string(i) + "\r\n";
    QString shown = QString::fromStdString(ten);
    // The memo reports line breaks as LF, so the expected text drops the CR.
    shown.replace("\r\n", "\n");
    receive(ten, shown);
    // Ten lines reach the limit; the next receive empties the memo instead of trimming it, so only
    // "next" remains.
    receive("next", "next");
}

TEST_F(SerialTerminalPageTest, EditExitRules) {
    struct Case {
        QLineEdit* edit;
        QString typed;
        QString after;
        QString message;
    };
    const QString ms = "请填入正确的毫秒数";
    // Timeouts below 100 or negative become 100, the timer interval at least 100, and the line
    // limit at least 10. Empty or non-numeric text stays as typed, shows a message and keeps
    // focus.
    const std::vector<Case> cases = {
        {page->edRDTimeout, "50", "100", ""},
        {page->edRDTimeout, "-3", "100", ""},
        {page->edRDTimeout, "250", "250", ""},
        {page->edRDTimeout, "abc", "abc", ms},
        {page->edWRTimeout, "", "", ms},
        {page->edWRTimeout, "99", "100", ""},
        {page->edTimer, "20", "100", ""},
        {page->edTimer, "1 s", "1 s", "请设置正确的间隔时间!"},
        {page->edRDDispMax, "9", "10", ""},
        {page->edRDDispMax, "x", "x", "请填入正确的行数"},
    };
    // The timer edit starts disabled and could not take focus back otherwise.
    page->edTimer->setEnabled(true);
    page->activateWindow();
    // Focus is only reported inside the active window, so hasFocus() needs the page active.
    QApplication::setActiveWindow(page.get());
    for (const Case& c : cases) {
        // Leaving the edit of the case before runs its rule; start afresh.
        page->btnOpenPort->setFocus();
        dialogs.clear();
        c.edit->setText(c.typed);
        // setText() does not emit editingFinished, so the exit rule is fired by hand.
        emit c.edit->editingFinished();
        EXPECT_EQ(c.edit->text(), c.after) << c.typed.toStdString();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(dialogs.shown().empty()) << c.typed.toStdString();
        } else {
            expectMessage(c.message);
            EXPECT_TRUE(c.edit->hasFocus()) << c.typed.toStdString();
        }
        dialogs.clear();
    }
    // A line limit that is no number leaves the limit as it was.
    EXPECT_EQ(page->rxMaxLines(), 10);
}

TEST_F(SerialTerminalPageTest, TimedSendingStartsAndStops) {
    openPort();
    page->mDataSend->setPlainText("T");
    // Timed mode enables the interval edit and turns the send button into a start button.
    page->rbTimedSend->click();
    EXPECT_TRUE(page->edTimer->isEnabled());
    EXPECT_EQ(page->btnSend->text(), "开  始");

    // An interval that is no number is refused and the timer does not start.
    page->edTimer->setText("abc");
    page->btnSendClick();
    expectMessage("请正确设置间隔时间!");
    EXPECT_FALSE(page->timedSendRunning());

    // The spy counts ticks, which bounds how many sends can have happened.
    QSignalSpy ticks(page->Timer2, &QTimer::timeout);
    page->edTimer->setText("100");
    page->btnSendClick();
    EXPECT_TRUE(page->timedSendRunning());
    EXPECT_TRUE(page->Timer2->isActive());
    EXPECT_EQ(page->Timer2->interval(), 100);
    EXPECT_EQ(page->btnSend->text(), "停  止");
    EXPECT_FALSE(page->rbManualSend->isEnabled());
    EXPECT_FALSE(page->edTimer->isEnabled());
    // One send at once, then one per tick (a busy machine may bunch them up).
    const std::string first = pty.read(3);
    // read() waits for 3 bytes but returns all it has, so a quick run of ticks may give more.
    EXPECT_GE(first.size(), 3u);
    EXPECT_EQ(first, std::string(first.size(), 'T'));

    // The stop click sends once more (once the last tick's send is over),
    // then nothing follows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->session().sendBusy(); }, kWaitTimeoutMs));
    page->btnSendClick();
    // The stop click starts one more send, so the session is busy right after it.
    EXPECT_TRUE(page->session().sendBusy());
    EXPECT_FALSE(page->timedSendRunning());
    EXPECT_FALSE(page->Timer2->isActive());
    EXPECT_EQ(page->btnSend->text(), "开  始");
    EXPECT_TRUE(page->rbManualSend->isEnabled());
    EXPECT_TRUE(page->edTimer->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->session().sendBusy(); }, kWaitTimeoutMs));
    const auto sent = size_t(page->activeLink()->txTotal());
    // At least 3 before the stop plus the stop's own send; at most one at start, one per tick and
    // one on stop, hence ticks + 2.
    EXPECT_GE(sent, 4u);
    EXPECT_LE(sent, size_t(ticks.count()) + 2);
    EXPECT_EQ(pty.read(sent), std::string(sent, 'T'));
    // After three intervals of silence, read(0) returns at once and the total must be unchanged.
    QTest::qWait(300);
    EXPECT_EQ(pty.read(0).size(), sent);
    EXPECT_TRUE(waitPanel(2, "发送: " + QString::number(sent)));

    // Returning to manual mode restores the button text and disables the interval edit again.
    page->rbManualSend->click();
    EXPECT_EQ(page->btnSend->text(), "发  送");
    EXPECT_FALSE(page->edTimer->isEnabled());
}

// A slow line (here: a device that does not read) must not make timed sends
// pile up: a tick while a send is on its way sends nothing, and stopping
// stops everything asked for.
TEST_F(SerialTerminalPageTest, TimedSendingNeverQueuesMoreThanOneSend) {
    // At 1200 baud a job this size stays on its way for many ticks.
    page->cbBaudRate->setCurrentText("1200");
    page->edWRTimeout->setText("600000"); // a full line is no stall here
    openPort();
    QString text;
    // 4096 lines of 63 letters and a line break. job is the byte count the page sends for this
    // text, since sendBytes gives the bytes as sent, line breaks included.
    for (int i = 0; i < 4096; ++i)
        text += QString(63, QLatin1Char('a' + i % 26)) + QLatin1Char('\n');
    page->mDataSend->setPlainText(text);
    const size_t job = size_t(sendBytes(text).size());
    page->rbTimedSend->click();
    page->edTimer->setText("100");

    int mostPending = 0;
    QSignalSpy ticks(page->Timer2, &QTimer::timeout);
    // Samples the link's queue at every tick, so a tick that queued a second send would push
    // mostPending above 1.
    QObject::connect(page->Timer2, &QTimer::timeout, page.get(), [&] {
        mostPending = std::max(mostPending, page->activeLink()->sendsPending());
    });
    // Round 0 lets the last send finish after the timer stops; round 1 cancels it with the
    // stop-send button.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "device drains after stopping the timer"
                                : "停止发送 while the device does not read");
        pty.clear();
        ticks.clear();
        page->btnSendClick(); // start: one send at once
        // Six ticks pass while the first send is still blocked, because the test does not read the
        // master.
        ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.count() >= 6; }, kWaitTimeoutMs));
        page->btnSendClick(); // stop the timer; the last send is still going
        EXPECT_TRUE(page->sbStopSend->isEnabled());
        EXPECT_LE(page->activeLink()->sendsPending(), 1);
        if (round == 1) {
            page->sbStopSend->click();
            EXPECT_EQ(page->activeLink()->sendsPending(), 0);
        }
        // Whatever the device reads now is that one send at most.
        const std::string got = pty.read(2 * job, 1000);
        EXPECT_LE(got.size(), job);
        if (round == 0) {
            EXPECT_EQ(got.size(), job);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page->session().sendBusy(); }, kWaitTimeoutMs));
        EXPECT_FALSE(page->sbStopSend->isEnabled());
    }
    EXPECT_LE(mostPending, 1);
}

TEST_F(SerialTerminalPageTest, SendsAFileWithProgress) {
    const std::string file = dir.file("firmware.bin");
    std::string content;
    // Casting to char wraps the values, giving 1000 bytes that are not all alike.
    for (int i = 0; i < 1000; ++i)
        content += static_cast<char>(i * 7);
    writeFileBytes(file, content);

    // Sending before a file is chosen only shows a message.
    page->btnSendFileClick();
    expectMessage("请先选择要发送的文件!");
    dialogs.answerOpen(QString::fromStdString(file));
    // The queued answer makes the browse button fill edFileSend with the path.
    page->btnGetFile->click();
    EXPECT_EQ(page->edFileSend->text().toStdString(), file);

    const std::string log = dir.file("LogFile.log");
    startHistory(log);
    openPort();
    page->btnSendFile->click();
    EXPECT_EQ(pty.read(1000), content);
    EXPECT_TRUE(waitPanel(2, "发送: 1000"));
    EXPECT_TRUE(page->lFileSend->text().startsWith("1000/1000 字节 100%"))
        << page->lFileSend->text().toStdString();
    EXPECT_EQ(page->pbFileSend->value(), 100);
    EXPECT_TRUE(page->btnSendFile->isEnabled());
    // A file send logs one record naming the file, not its bytes.
    EXPECT_EQ(historyRecords(log), (std::vector<std::string>{"Send File:  " + file}));

    // A missing file fails on the click itself: the dialog is there before any wait, and the
    // buttons recover afterwards.
    page->edFileSend->setText(QString::fromStdString(dir.file("gone.bin")));
    page->btnSendFile->click();
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_TRUE(dialogs.shown()[0].text.startsWith("打开文件时出错!"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->btnSendFile->isEnabled(); }, kWaitTimeoutMs));
    EXPECT_FALSE(page->sbStopSend->isEnabled());
}

TEST_F(SerialTerminalPageTest, HistoryFileCancelAndFailure) {
    // nullopt plays a cancelled save dialog; the box must not stay checked.
    dialogs.answerSave(std::nullopt);
    page->cbAutoSave->click();
    EXPECT_FALSE(page->cbAutoSave->isChecked());
    EXPECT_FALSE(page->historyOn());

    // The parent folder does not exist, so the file cannot be created and the error names the
    // path.
    const std::string bad = dir.file("missing/LogFile.log");
    dialogs.answerSave(QString::fromStdString(bad));
    page->cbAutoSave->click();
    EXPECT_FALSE(page->cbAutoSave->isChecked());
    EXPECT_EQ(page->gbCOM->title(), "通讯内容");
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_TRUE(dialogs.shown()[0].text.startsWith("打开记录文件时出错!请重新设置\n"));
    EXPECT_TRUE(dialogs.shown()[0].text.contains(QString::fromStdString(bad)));
    EXPECT_EQ(dialogs.shown()[0].title, kError);
}

TEST_F(SerialTerminalPageTest, ClosingWithThePortOpenAsks) {
    // With the port closed, closing is allowed without asking.
    EXPECT_TRUE(page->closeQuery());
    EXPECT_TRUE(dialogs.shown().empty());
    openPort();
    dialogs.answerMessage(MsgResult::Cancel);
    EXPECT_FALSE(page->closeQuery());
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text, "串口已打开，要退出吗？");
    EXPECT_EQ(dialogs.shown()[0].title, "Confirm");
    EXPECT_EQ(dialogs.shown()[0].icon, MsgIcon::Question);
    EXPECT_EQ(dialogs.shown()[0].buttons, MsgButtons::OkCancel);
    // Cancel keeps the port working.
    EXPECT_TRUE(page->portOpen());
    // The expected memo is its old text plus "still", which shows that reception continues after
    // Cancel.
    receive("still", page->mCOMRx->toPlainText() + "still");

    dialogs.answerMessage(MsgResult::Ok);
    EXPECT_TRUE(page->closeQuery());
    const std::string log = dir.file("LogFile.log");
    // History is running, so closeDown must close the log as well as the port and drop the link.
    startHistory(log);
    page->closeDown();
    EXPECT_FALSE(page->portOpen());
    EXPECT_EQ(page->activeLink(), nullptr);
    EXPECT_FALSE(page->historyOn());
}

TEST_F(SerialTerminalPageTest, EncodingIsChosenOnThePageAndKeptInTheSettings) {
    EXPECT_EQ(page->cbEncoding->currentText(), "UTF-8");
    page->cbEncoding->setCurrentIndex(page->cbEncoding->findText("GB18030"));
    // setCurrentIndex() does not emit activated, the signal the page stores the choice on, so it
    // is emitted by hand.
    emit page->cbEncoding->activated(page->cbEncoding->currentIndex());
    EXPECT_EQ(page->session().encoding(), TextEncoding::Gb18030);
    EXPECT_EQ(IniFile(state.settingsPath).readString("Serial Terminal", "Encoding"), "GB18030");

    openPort();
    page->mDataSend->setPlainText(QStringLiteral("温度"));
    page->btnSend->click();
    // Two characters go out as four bytes in the chosen encoding, not as UTF-8.
    EXPECT_EQ(pty.read(4), "\xCE\xC2\xB6\xC8");

    // A second page reads the encoding back from the settings file written above.
    makePage(ports); // restores from the settings file
    EXPECT_EQ(page->cbEncoding->currentText(), "GB18030");
    EXPECT_EQ(page->session().encoding(), TextEncoding::Gb18030);
}

TEST_F(SerialTerminalPageTest, PortListKeepsTheChoiceAndOffersUsedPaths) {
    ports.ports = {{"/dev/ttyS9", "ttyS9"}, {pty.path().toStdString(), "pty"}};
    page->COMList->setEditText(pty.path());
    // clockTick rebuilds the list from the enumerator, and the typed path stays the current text.
    page->clockTick();
    EXPECT_EQ(page->COMList->count(), 2);
    EXPECT_EQ(page->COMList->itemText(0), pty.path());
    EXPECT_EQ(page->COMList->currentText(), pty.path());

    // A path used before comes back at the next start while it exists.
    openPort();
    page->btnOpenPort->click();
    ports.ports = {{"/dev/ttyS9", "ttyS9"}};
    // The pty is no longer enumerated, yet its path returns from the settings, because the slave
    // end still exists.
    page->restoreFromSettings();
    EXPECT_GE(page->COMList->findText(pty.path()), 0);
    page->COMList->setEditText("/dev/ttyS9");
    page->clockTick();
    // A tick does not overwrite a path the user typed.
    EXPECT_EQ(page->COMList->currentText(), "/dev/ttyS9");
}

// Enumerating the ports is not for every clock tick: the list is rebuilt
// when the device folders change.
TEST_F(SerialTerminalPageTest, PortListIsRebuiltOnlyWhenDevicesChange) {
    TempDir devices;
    const QByteArray folder = QFile::encodeName(QString::fromStdString(devices.path()));
    // An old time, so that the next change shows whatever the clock's grain.
    const timespec old[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.constData(), old, 0), 0);
    // Watching only the temporary folder makes its change time the sole trigger.
    page->deviceWatch = DeviceWatch({QString::fromStdString(devices.path())});
    // The first tick may enumerate; the count after it is the baseline.
    page->clockTick();
    const int before = ports.calls;
    for (int i = 0; i < 5; ++i)
        page->clockTick();
    EXPECT_EQ(ports.calls, before);

    ports.ports.push_back({"/dev/ttyUSB7", "usb"});
    // Creating a file changes the folder's change time, which the watch detects on the next tick.
    writeFileBytes(devices.file("ttyUSB7"), "");
    page->clockTick();
    EXPECT_EQ(ports.calls, before + 1);
    EXPECT_GE(page->COMList->findText("/dev/ttyUSB7"), 0);
    // With no further change, the next tick does not enumerate again.
    page->clockTick();
    EXPECT_EQ(ports.calls, before + 1);
}

} // namespace
