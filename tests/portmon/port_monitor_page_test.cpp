// The port monitor page against the agent's real socket code, with a fake
// capture source in place of the kernel (no root needed).
#include "fake_capture_source.h"
#include "monitor_page_support.h"
#include "portmon/port_monitor_page.h"
#include "tests/support/page_fixture.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <variant>

// Lets gtest print a QString in a failed assertion as quoted UTF-8 text rather than as raw object
// bytes; EXPECT_EQ on QString values relies on it for readable output.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

using portmon::AgentProcess;
using portmon::CaptureError;
using Rows = std::vector<std::vector<std::string>>;

// Runs the page against the agent's real CaptureServer inside this process, fed by a
// FakeCaptureSource. A test pushes events into source, calls tick() so the page fetches them, and
// then reads the rows back through shownRows.
class PortMonitorPageTest : public PageTest<PortMonitorPage> {
protected:
    // The order matters. Destroying the page closes its end of the socket pair, which is what
    // makes server->run() return. Only then can the join finish, and only after the join may the
    // server's fd be closed.
    void TearDown() override {
        page.reset(); // disconnects: the server's run() returns
        // A test that never installed has no thread. Tests that joined the thread themselves to
        // wait for the disconnect leave it unjoinable, so the guard skips both.
        if (serverThread.joinable())
            serverThread.join();
        // Stays -1 when the page never called its starter.
        if (serverFd >= 0)
            close(serverFd);
    }

    // The agent's server on one end of a socket pair, in a thread of this
    // process; the page gets the other end.
    PortMonitorPage::AgentStarter inProcessAgent() {
        // The page calls this starter when the install button is clicked. It captures the fixture,
        // so the socket end, the server and its thread stay fixture members after the call
        // returns.
        return [this]() -> std::variant<AgentProcess, CaptureError> {
            int pair[2];
            // SOCK_CLOEXEC keeps both ends out of any program the test later executes. A failure
            // is returned as a CaptureError, just as a real start failure would be.
            if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
                return CaptureError{"socketpair", std::strerror(errno)};
            // Remembered so TearDown can close the server's end once the server thread has ended.
            serverFd = pair[1];
            // The server serves the fake source over its end of the pair, with this process's uid
            // as its last argument.
            server = std::make_unique<portmon::CaptureServer>(source, serverFd, getuid());
            // The server answers in its own thread while the page waits for replies in the test's
            // thread, until the page disconnects.
            serverThread = std::thread([this] { server->run(); });
            // The page's end of the pair goes back to the page as the agent's connection.
            return AgentProcess{pair[0], -1, -1, false};
        };
    }

    // The page on the pty (line 0) and the given further ports.
    PortMonitorPage& build(std::vector<std::string> more = {}) {
        more.insert(more.begin(), pty.name);
        addSerialPorts(tables, lists, more);
        return makePage(tables, lists, inProcessAgent());
    }

    // Until every request sent has its answer.
    void settle() {
        ASSERT_TRUE(waitUntil([&] { return !page->busy(); }));
    }
    void click(QWidget* w) {
        QTest::mouseClick(w, Qt::LeftButton);
        settle();
    }
    // A check-state change is sent to the agent as a watch change, so the helper waits for the
    // answer before the test looks at the source.
    void check(QListWidget* list, int line, Qt::CheckState state) {
        list->item(line)->setCheckState(state);
        settle();
    }

    // Checks the listed lines, then installs and waits for the start to end.
    void install(std::vector<int> lines = {0}) {
        // The lines are checked before the start so the install sends them as the first watch set.
        for (int line : lines)
            page->clbSerialList->item(line)->setCheckState(Qt::Checked);
        QTest::mouseClick(page->btnStartVorAve, Qt::LeftButton);
        // starting() stays true until the agent's greeting has been handled. settle() then waits
        // for the configuration requests the start sent.
        ASSERT_TRUE(waitUntil([&] { return !page->starting(); }));
        settle();
    }

    // One tick asks the agent for records. settle() waits for that fetch and any follow-up fetches
    // to be answered, so the rows are complete when tick() returns.
    void tick() {
        page->clockTick();
        settle();
    }

    // A request event (PM_ENTRY) on the pty, with result 0. The tid is what later lets a
    // completion find this row.
    void pushRequest(uint32_t tid, uint8_t op, const std::string& data = {}) {
        source.push(makeEvent(op, PM_ENTRY, tid, pty.dev, "pm_helper", 0, data));
    }
    // A completion event (PM_EXIT). Given the same tid as an earlier request, it fills that
    // request's row instead of adding a new one, as the install test shows for tid 2.
    void pushCompletion(uint32_t tid, uint8_t op, int64_t result, const std::string& data = {}) {
        source.push(makeEvent(op, PM_EXIT, tid, pty.dev, "pm_helper", result, data));
    }

    // Collects the texts of every dialog shown so far, for the failure message of an assertion.
    std::vector<QString> messages() const {
        std::vector<QString> texts;
        for (const auto& s : dialogs.shown())
            texts.push_back(s.text);
        return texts;
    }

    PtyPair pty;
    FakeCaptureSource source;
    std::unique_ptr<portmon::CaptureServer> server;
    std::thread serverThread;
    int serverFd = -1;
    PortTables tables;
    PortLists lists;
    // The expected Application column for every event pushed by this fixture, in the comm:pid form
    // that column uses.
    const std::string app = "pm_helper:4711";
};

// Checks the untouched page: the captions, checked and enabled states, the default edit texts, the
// check lists and the list view's columns.
TEST_F(PortMonitorPageTest, ControlsStartAsTheManualSays) {
    // A second port gives the serial list two lines, so the test can see that a line other than
    // the pty starts unchecked.
    PortMonitorPage& p = build({"/dev/ttyS9"});
    EXPECT_EQ(p.objectName(), "tsSerialMon");
    EXPECT_EQ(p.tabCaption(), "串口监视");
    EXPECT_EQ(p.gbMonitor->title(), "端口监视");
    struct Box {
        const char* name;
        const char* caption;
        bool checked;
        bool enabled;
    };
    // Start capture begins checked but disabled. The install test shows it becomes enabled only
    // once the agent is running.
    const Box boxes[] = {
        {"cbStartMoniter", "开始捕捉", true, false}, {"cbLogReads", "捕捉读操作", true, true},
        {"cbLogWrites", "捕捉写操作", true, true},   {"cbDataOnly", "只显示读写操作", false, true},
        {"cbMonShowHex", "二进制显示", false, true}, {"cbMonShowClock", "显示时间", true, true},
        {"cbMonShowIRP", "显示命令", true, true},    {"cbMonShowResult", "显示结果", true, true},
        {"cbMonAutoScroll", "自动滚动", true, true}, {"cbLogToFile", "捕捉到文件", false, true},
    };
    // Each control is looked up by the object name in the table, so a renamed widget fails at the
    // ASSERT_NE rather than crashing.
    for (const Box& b : boxes) {
        auto* box = control<QCheckBox>(b.name);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QString::fromUtf8(b.caption)) << b.name;
        EXPECT_EQ(box->isChecked(), b.checked) << b.name;
        EXPECT_EQ(box->isEnabled(), b.enabled) << b.name;
    }
    struct Text {
        const char* name;
        const char* text;
    };
    const Text buttons[] = {{"btnStartVorAve", "安装驱动"}, {"btnFilterApply", "应用"},
                            {"btnMaxBytes", "应用"},        {"btnMaxLines", "应用"},
                            {"btnLogFile", "..."},          {"btnMonSave", "保存数据"},
                            {"btnMonSaveAs", "另存为.."}};
    for (const Text& b : buttons)
        EXPECT_EQ(control<QPushButton>(b.name)->text(), QString::fromUtf8(b.text)) << b.name;
    EXPECT_EQ(control<QToolButton>("sbClearMon")->text(), "清空显示");
    const Text edits[] = {{"edMonInclude", "*"},
                          {"edMonExclude", ""},
                          {"edMaxBytes", "64"},
                          {"edMaxLines", "64"},
                          {"edLogFile", "PortMon.log"}};
    for (const Text& e : edits)
        EXPECT_EQ(control<QLineEdit>(e.name)->text(), QString::fromUtf8(e.text)) << e.name;
    EXPECT_EQ(p.edMaxBytes->toolTip(), "8192 Max");
    EXPECT_EQ(p.edMaxLines->toolTip(), "999 Max");

    // Two lines: the pty and /dev/ttyS9. The parallel list stays empty because addSerialPorts
    // fills only the serial lines.
    ASSERT_EQ(p.clbSerialList->count(), 2);
    EXPECT_EQ(p.clbSerialList->item(0)->text(), QString::fromStdString(pty.name + ": pty0"));
    EXPECT_EQ(p.clbSerialList->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(p.clbParallelList->count(), 0);

    const char* const captions[] = {"No.",  "Data/Time", "Application", "Command",
                                    "Port", "Result",    "Content"};
    // A width of -1 means the initial width of that column (Result) is not checked here.
    // ColumnSwitches checks its width after the column is shown again.
    const int widths[] = {40, 60, 100, 200, 70, -1, 500};
    auto* header = p.lvMonData->header();
    ASSERT_EQ(p.lvMonData->model()->columnCount(), 7);
    for (int c = 0; c < 7; ++c) {
        EXPECT_EQ(p.lvMonData->model()->headerData(c, Qt::Horizontal).toString(), captions[c]);
        if (widths[c] > 0) {
            EXPECT_EQ(header->sectionSize(c), widths[c]) << c;
        }
    }
    EXPECT_EQ(p.lvMonData->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(p.lvMonData->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(p.lvMonData->editTriggers(), QAbstractItemView::NoEditTriggers);
}

// No agent starter is given; the lambda plays the terminal page and fills panels 1 to 3.
// showStatus then has to keep those panels and put only the monitor's own title in panel 0.
TEST_F(PortMonitorPageTest, ShowsTheTerminalsPanelsUnderItsTitle) {
    addSerialPorts(tables, lists, {pty.name});
    makePage(tables, lists, PortMonitorPage::AgentStarter{}, [](StatusPanels& status) {
        status.setStatusPanel(1, "接收: 12");
        status.setStatusPanel(2, "发送: 3");
        status.setStatusPanel(3, "/dev/ttyUSB0: 9600");
    });
    page->showStatus(panels);
    EXPECT_EQ(panels.texts[0], "Zantrel之---串口监视器");
    EXPECT_EQ(panels.texts[1], "接收: 12");
    EXPECT_EQ(panels.texts[2], "发送: 3");
    EXPECT_EQ(panels.texts[3], "/dev/ttyUSB0: 9600");
}

// Installs on the pty and checks what the agent received: the watched devices, a data length of 64
// (the default of edMaxBytes) and capture enabled. Then it follows records into rows across two
// ticks.
TEST_F(PortMonitorPageTest, InstallConfiguresTheAgentAndRowsFollowItsRecords) {
    PortMonitorPage& p = build();
    install();
    EXPECT_TRUE(p.monitorRunning());
    EXPECT_EQ(p.btnStartVorAve->text(), "卸载驱动");
    EXPECT_TRUE(p.cbStartMoniter->isEnabled());
    EXPECT_TRUE(dialogs.shown().empty()) << messages().front().toStdString();
    EXPECT_EQ(source.watched(), std::vector<uint32_t>{pty.dev});
    EXPECT_EQ(source.dataLength(), 64u);
    EXPECT_TRUE(source.enabled());

    // The open request and its completion arrive in the same tick and give a single row with
    // SUCCESS. The write and read, still unanswered, leave their Result columns empty.
    pushRequest(1, PM_OPEN);
    pushCompletion(1, PM_OPEN, 0);
    pushRequest(1, PM_WRITE, "HELLO");
    pushRequest(2, PM_READ);
    tick();
    const std::string port = pty.name;
    Rows rows = shownRows(p);
    ASSERT_EQ(rows.size(), 3u);
    // The time differs from run to run, so it is only checked to be non-empty and is cleared
    // before the whole table is compared.
    for (auto& row : rows) {
        EXPECT_FALSE(row[1].empty()); // the time
        row[1].clear();
    }
    EXPECT_EQ(rows, (Rows{{"1", "", app, "IRP_MJ_CREATE", port, "SUCCESS", ""},
                          {"2", "", app, "IRP_MJ_WRITE", port, "", "HELLO"},
                          {"3", "", app, "IRP_MJ_READ", port, "", ""}}));
    // Completions in a later tick fill their rows, keeping the fields they leave empty.
    pushCompletion(2, PM_READ, 2, "OK");
    // A negative result is shown as the errno name: -11 is EAGAIN on Linux. The content the write
    // request carried stays in its row.
    pushCompletion(1, PM_WRITE, -11);
    tick();
    rows = shownRows(p);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1][5], "EAGAIN");
    EXPECT_EQ(rows[1][6], "HELLO");
    EXPECT_EQ(rows[2][5], "SUCCESS");
    EXPECT_EQ(rows[2][6], "OK");

    // Hexadecimal from the next records on.
    click(p.cbMonShowHex);
    // Only records fetched after the switch are shown in hexadecimal: "HI" becomes the ASCII codes
    // "48 49", while the earlier rows keep their text.
    pushRequest(3, PM_WRITE, "HI");
    tick();
    EXPECT_EQ(shownRows(p).back()[6], "48 49");

    // Uninstalling lets the agent go, which stops the capture.
    click(p.btnStartVorAve);
    EXPECT_FALSE(p.monitorRunning());
    EXPECT_EQ(p.btnStartVorAve->text(), "安装驱动");
    EXPECT_FALSE(p.cbStartMoniter->isEnabled());
    // run() returns once the page has disconnected. Only after the join is the fake source's state
    // final and safe to read from this thread.
    serverThread.join();
    EXPECT_FALSE(source.enabled());
    EXPECT_TRUE(dialogs.shown().empty());
}

// closeDown has to end the connection by itself, without the page being destroyed; the join below
// would block otherwise.
TEST_F(PortMonitorPageTest, ClosingTheProgramLetsTheAgentGo) {
    PortMonitorPage& p = build();
    install();
    ASSERT_TRUE(p.monitorRunning());
    p.closeDown();
    EXPECT_FALSE(p.monitorRunning());
    serverThread.join(); // returns once the page has disconnected
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(PortMonitorPageTest, NothingIsFetchedWithoutCaptureOrPorts) {
    PortMonitorPage& p = build();
    install({});
    pushRequest(1, PM_OPEN);
    tick();
    EXPECT_EQ(p.lvMonData->model()->rowCount(), 0);
    check(p.clbSerialList, 0, Qt::Checked); // selects it at once
    EXPECT_EQ(source.watched(), std::vector<uint32_t>{pty.dev});
    tick();
    EXPECT_EQ(p.lvMonData->model()->rowCount(), 1);
    // With capture switched off, the tick between the two clicks adds no row. The table ends with
    // only the early open request and the close pushed after capture came back on.
    click(p.cbStartMoniter); // off
    EXPECT_FALSE(source.enabled());
    tick();
    click(p.cbStartMoniter); // on
    EXPECT_TRUE(source.enabled());
    pushRequest(2, PM_CLOSE);
    tick();
    Rows rows = shownRows(p);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][3], "IRP_MJ_CREATE");
    EXPECT_EQ(rows[1][3], "IRP_MJ_CLOSE");
}

// The list is emptied when a new row would go past the limit. With limit 2, rows 1 and 2 fit, row
// 3 empties the list, row 4 joins it, and row 5 empties it again, leaving {5}. With limit 3, row 4
// empties and leaves {4,5}. Limit 0 empties on every row, and 5000 is cut to 999, which keeps all
// five.
TEST_F(PortMonitorPageTest, MaxLinesEmptiesTheListAtTheLimit) {
    struct Case {
        const char* text;
        const char* shown;                 // the edit afterwards
        std::vector<std::string> captions; // after five requests
    };
    const Case cases[] = {
        {"0", "0", {"5"}},
        {"2", "2", {"5"}},
        {"3", "3", {"4", "5"}},
        {"5000", "999", {"1", "2", "3", "4", "5"}},
    };
    PortMonitorPage& p = build();
    install();
    // The tid keeps counting across the cases so that no new request can match a pending row left
    // from an earlier case.
    uint32_t tid = 1;
    for (const Case& c : cases) {
        // Clearing first means each case starts its count of rows from zero.
        click(p.sbClearMon);
        p.edMaxLines->setText(c.text);
        click(p.btnMaxLines);
        EXPECT_EQ(p.edMaxLines->text(), c.shown);
        for (int i = 0; i < 5; ++i)
            pushRequest(tid++, PM_OPEN);
        tick();
        std::vector<std::string> captions;
        for (const auto& row : shownRows(p))
            captions.push_back(row[0]);
        // Captions count on across cases; compare their order within the case.
        const uint32_t first = tid - 5;
        std::vector<std::string> expected;
        for (const auto& e : c.captions)
            expected.push_back(std::to_string(first + std::stoul(e) - 1));
        EXPECT_EQ(captions, expected) << c.text;
    }
    EXPECT_TRUE(dialogs.shown().empty());
    // Text that is not a number brings up the error message and its title, checked below.
    p.edMaxLines->setText("x");
    click(p.btnMaxLines);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text, "请填入正确的数值!");
    EXPECT_EQ(dialogs.shown()[0].title, "错误");
    EXPECT_EQ(p.monitorRows().maxLines(), 64u);
}

// The log file gets one line per request and one per completion, each ending in CRLF. A completion
// whose row has already been dropped from the list still writes a line to the log, here an empty
// one.
TEST_F(PortMonitorPageTest, LogFileLinesAndACompletionWhoseRowWasCleared) {
    PortMonitorPage& p = build();
    const QString log = QString::fromStdString(dir.file("mon.log"));
    // The earlier content must still lead the file afterwards, so logging appends to an existing
    // file rather than replacing it.
    writeFileBytes(log.toStdString(), "earlier\r\n");
    p.edLogFile->setText(log);
    // Logging is switched on before the install and stays on through the start.
    click(p.cbLogToFile);
    ASSERT_TRUE(p.cbLogToFile->isChecked());
    install();
    // One row at most: the close request drops the write's row.
    p.edMaxLines->setText("1");
    click(p.btnMaxLines);
    pushRequest(1, PM_WRITE, "A");
    pushRequest(2, PM_CLOSE);
    pushCompletion(2, PM_CLOSE, 0);
    tick();
    const Rows before = shownRows(p);
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0][3], "IRP_MJ_CLOSE");
    // This completion belongs to tid 1, whose write row the close request already pushed out of
    // the list.
    pushCompletion(1, PM_WRITE, 1);
    tick();
    // The list is left as it was: the late completion neither adds a row nor changes the close
    // row.
    EXPECT_EQ(shownRows(p), before);
    const std::string port = pty.name;
    EXPECT_EQ(readFileBytes(log.toStdString()),
              "earlier\r\n" + app + "\tIRP_MJ_WRITE\t" + port + "\t\tA\t\r\n" + app +
                  "\tIRP_MJ_CLOSE\t" + port + "\t\t\t\r\n" + "\t\t\tSUCCESS\t\t\r\n" + "\r\n");
    EXPECT_TRUE(dialogs.shown().empty());

    // A new name switches logging off until it is chosen again.
    p.edLogFile->setText("");
    EXPECT_FALSE(p.cbLogToFile->isChecked());
    EXPECT_FALSE(p.cbLogToFile->isEnabled());
    p.edLogFile->setText(log);
    EXPECT_TRUE(p.cbLogToFile->isEnabled());
}

// The file is opened only when the first record is logged, so the error appears after the tick,
// not when the box is clicked.
TEST_F(PortMonitorPageTest, ALogFileThatCannotBeOpenedSwitchesLoggingOff) {
    PortMonitorPage& p = build();
    const QString log = QString::fromStdString(dir.file("no/such/folder/mon.log"));
    p.edLogFile->setText(log);
    click(p.cbLogToFile);
    install();
    pushRequest(1, PM_OPEN);
    tick();
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_TRUE(dialogs.shown()[0].text.startsWith("打开Log文件时出错!\n" + log + ": "))
        << dialogs.shown()[0].text.toStdString();
    // Something must follow the prefix and the path: the system's reason why the open failed.
    EXPECT_GT(dialogs.shown()[0].text.size(), ("打开Log文件时出错!\n" + log + ": ").size());
    EXPECT_EQ(dialogs.shown()[0].title, "错误");
    EXPECT_EQ(dialogs.shown()[0].icon, MsgIcon::Error);
    EXPECT_FALSE(p.cbLogToFile->isChecked());
    // The row is still listed even though the log could not take it.
    EXPECT_EQ(p.lvMonData->model()->rowCount(), 1); // the list goes on
    pushRequest(2, PM_OPEN);
    tick();
    // Logging is now off, so a further record brings up no second message.
    EXPECT_EQ(dialogs.shown().size(), 1u);
}

TEST_F(PortMonitorPageTest, FilterControls) {
    PortMonitorPage& p = build();
    install();
    // Reads the Command column and then clears the list, so each step below sees only its own
    // rows.
    auto requests = [&] {
        std::vector<std::string> seen;
        for (const auto& row : shownRows(p))
            seen.push_back(row[3]);
        click(p.sbClearMon);
        return seen;
    };
    // Pushes an open, a write and a read with consecutive tids. The steps use bases 10, 20 and 30
    // so their tids never meet.
    auto pushAll = [&](uint32_t tid) {
        pushRequest(tid, PM_OPEN);
        pushRequest(tid + 1, PM_WRITE, "A");
        pushRequest(tid + 2, PM_READ);
    };

    // Reads and writes only.
    click(p.cbDataOnly);
    // Data only rewrites the include filter to exactly reads and writes.
    EXPECT_EQ(p.edMonInclude->text(), "IRP_MJ_READ;IRP_MJ_WRITE");
    pushAll(10);
    tick();
    EXPECT_EQ(requests(), (std::vector<std::string>{"IRP_MJ_WRITE", "IRP_MJ_READ"}));

    // Neither reads nor writes: "only reads and writes" cannot stay on.
    click(p.cbLogReads);
    // With reads off, Data only can still stay on, since writes are still captured.
    EXPECT_TRUE(p.cbDataOnly->isEnabled());
    click(p.cbLogWrites);
    // With both reads and writes off, Data only is unchecked and disabled, and the include filter
    // goes back to "*". Of the three pushed requests, only the open shows.
    EXPECT_FALSE(p.cbDataOnly->isChecked());
    EXPECT_FALSE(p.cbDataOnly->isEnabled());
    EXPECT_EQ(p.edMonInclude->text(), "*");
    pushAll(20);
    tick();
    EXPECT_EQ(requests(), (std::vector<std::string>{"IRP_MJ_CREATE"}));
    click(p.cbLogWrites);
    // Turning writes back on re-enables Data only without checking it. Reads stay off for the next
    // step.
    EXPECT_TRUE(p.cbDataOnly->isEnabled());

    // An empty include takes every request; the exclude, typed in lower case, still matches.
    p.edMonInclude->setText("");
    p.edMonExclude->setText("irp_mj_create");
    click(p.btnFilterApply);
    pushAll(30);
    tick();
    // Reads are still off from the step before, and the open is excluded, so of the three requests
    // only the write remains.
    EXPECT_EQ(requests(), (std::vector<std::string>{"IRP_MJ_WRITE"}));
    EXPECT_TRUE(dialogs.shown().empty());
}

// Applying the length: a value above 8192 and -1 are both cut to 8192 and sent. Text that is not a
// number is left in the edit, brings up a message, and sends the default 64.
TEST_F(PortMonitorPageTest, DataLengthSetting) {
    struct Case {
        const char* text;
        const char* shown;
        uint32_t sent;
        const char* message;
    };
    const Case cases[] = {
        {"16", "16", 16, nullptr},
        {"9000", "8192", 8192, nullptr},
        {"-1", "8192", 8192, nullptr},
        {"abc", "abc", 64, "非法的缓冲长度!请重新设置或用默认值：64"},
    };
    PortMonitorPage& p = build();
    install();
    for (const Case& c : cases) {
        // Cleared per case so each case counts only its own messages.
        dialogs.clear();
        p.edMaxBytes->setText(c.text);
        click(p.btnMaxBytes);
        EXPECT_EQ(p.edMaxBytes->text(), c.shown) << c.text;
        EXPECT_EQ(source.dataLength(), c.sent) << c.text;
        if (c.message) {
            ASSERT_EQ(dialogs.shown().size(), 1u) << c.text;
            EXPECT_EQ(dialogs.shown()[0].text, QString::fromUtf8(c.message));
        } else {
            EXPECT_TRUE(dialogs.shown().empty()) << c.text;
        }
    }
    // Leaving the edit limits it without sending.
    dialogs.clear();
    p.edMaxBytes->setText("10000");
    // Leaving the edit only limits its text: the source keeps the 64 sent by the "abc" case. An
    // invalid text brings up the message here as well, and still sends nothing.
    p.edMaxBytesExit();
    EXPECT_EQ(p.edMaxBytes->text(), "8192");
    EXPECT_EQ(source.dataLength(), 64u);
    p.edMaxBytes->setText("q");
    p.edMaxBytesExit();
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(source.dataLength(), 64u);

    // The cut reaches the content.
    p.edMaxBytes->setText("3");
    // A length of 3 cuts the captured data, so the five-byte write shows only its first three
    // bytes.
    click(p.btnMaxBytes);
    pushRequest(1, PM_WRITE, "HELLO");
    tick();
    EXPECT_EQ(shownRows(p).back()[6], "HEL");
}

TEST_F(PortMonitorPageTest, AutoScrollFollowsNewRowsOnly) {
    PortMonitorPage& p = build();
    install();
    // A limit of 999 keeps the 100 rows of each batch; the default 64 would empty the list partway
    // through.
    p.edMaxLines->setText("999");
    click(p.btnMaxLines);
    auto* bar = p.lvMonData->verticalScrollBar();
    uint32_t tid = 1;
    auto addRows = [&] {
        for (int i = 0; i < 100; ++i)
            pushRequest(tid++, PM_OPEN);
        tick();
        // Lets the view lay out the new rows so the scroll bar's range covers them before it is
        // read.
        QCoreApplication::processEvents();
    };
    addRows();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    // A reader scrolled back is left alone while nothing comes.
    bar->setValue(0);
    tick();
    EXPECT_EQ(bar->value(), 0);
    // Auto scroll starts checked, so this click turns it off, and the next 100 rows leave the bar
    // at 0.
    click(p.cbMonAutoScroll);
    addRows();
    EXPECT_EQ(bar->value(), 0);
}

// Hiding and showing a column again sets a fixed width (60, 200 or 50), not the 123 it had just
// before it was hidden.
TEST_F(PortMonitorPageTest, ColumnSwitches) {
    struct Case {
        const char* box;
        int column;
        int width;
    };
    const Case cases[] = {
        {"cbMonShowClock", 1, 60}, {"cbMonShowIRP", 3, 200}, {"cbMonShowResult", 5, 50}};
    PortMonitorPage& p = build();
    for (const Case& c : cases) {
        auto* box = control<QCheckBox>(c.box);
        p.lvMonData->setColumnWidth(c.column, 123);
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_TRUE(p.lvMonData->isColumnHidden(c.column)) << c.box;
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_FALSE(p.lvMonData->isColumnHidden(c.column)) << c.box;
        EXPECT_EQ(p.lvMonData->columnWidth(c.column), c.width) << c.box;
    }
}

TEST_F(PortMonitorPageTest, SavingAsksForAFileOnlyTheFirstTime) {
    PortMonitorPage& p = build();
    install();
    pushRequest(1, PM_WRITE, "A");
    pushCompletion(1, PM_WRITE, 1);
    pushRequest(2, PM_CLOSE);
    tick();
    const Rows rows = shownRows(p);
    ASSERT_EQ(rows.size(), 2u);
    // Builds the list's file text: the columns joined by tabs and each row ended by CRLF, the same
    // form the saved file must have.
    auto savedText = [&](const Rows& r) {
        std::string text;
        for (const auto& row : r) {
            for (size_t i = 0; i < row.size(); ++i)
                text += (i ? "\t" : "") + row[i];
            text += "\r\n";
        }
        return text;
    };
    const std::string path = dir.file("list.log");
    // An existing file is needed so that the first save asks whether to overwrite it.
    writeFileBytes(path, "old");

    // Cancel at the overwrite question keeps the file and asks again next time.
    dialogs.answerSave(QString::fromStdString(path));
    // Answers the overwrite question. The save dialog itself takes the path queued just above.
    dialogs.answerMessage(MsgResult::Cancel);
    click(p.btnMonSave);
    EXPECT_EQ(readFileBytes(path), "old");

    dialogs.answerSave(QString::fromStdString(path));
    dialogs.answerMessage(MsgResult::Ok);
    click(p.btnMonSave);
    EXPECT_EQ(readFileBytes(path), savedText(rows));
    // Two save dialogs so far. The second still offers the default name, so the cancelled save
    // left no name remembered.
    ASSERT_EQ(dialogs.asked().size(), 2u);
    EXPECT_EQ(dialogs.asked()[1].request.fileName, "Portmon.log");
    EXPECT_EQ(dialogs.asked()[1].request.defaultExt, "log");
    // Both saves asked the overwrite question; the second one, answered Ok, is checked below.
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(dialogs.shown()[1].text, "文件已经存在，要覆盖它吗?");
    EXPECT_EQ(dialogs.shown()[1].title, "文件覆盖");
    EXPECT_EQ(dialogs.shown()[1].icon, MsgIcon::Warning);
    EXPECT_EQ(dialogs.shown()[1].buttons, MsgButtons::OkCancel);

    // The second save goes to the same file without a question.
    pushRequest(3, PM_OPEN);
    tick();
    click(p.btnMonSave);
    EXPECT_EQ(dialogs.asked().size(), 2u);
    EXPECT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(readFileBytes(path), savedText(shownRows(p)));
    EXPECT_EQ(shownRows(p).size(), 3u);

    // Save as offers the remembered name and keeps the new one.
    const std::string other = dir.file("other.log");
    dialogs.answerSave(QString::fromStdString(other));
    click(p.btnMonSaveAs);
    EXPECT_EQ(dialogs.asked().back().request.fileName, QString::fromStdString(path));
    EXPECT_EQ(readFileBytes(other), savedText(shownRows(p)));
    click(p.btnMonSave);
    EXPECT_EQ(dialogs.asked().size(), 3u);
}

// The file sits in a folder made read-only (0555), so the save cannot replace it. Afterwards the
// folder is made writable again so the test can read the file and the directory can be removed.
TEST_F(PortMonitorPageTest, ASaveThatCannotBeWrittenLeavesTheFileAndSaysWhy) {
    PortMonitorPage& p = build();
    const std::string folder = dir.file("locked");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string path = folder + "/list.log";
    writeFileBytes(path, "kept");
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    // When the folder is still writable, as it is for root, the folder's own path is given as the
    // target, because a directory cannot be opened as a file.
    if (access(folder.c_str(), W_OK) == 0) {
        // Root writes anywhere; a folder path stands in for an unwritable target.
        chmod(folder.c_str(), 0755);
        dialogs.answerSave(QString::fromStdString(folder));
    } else {
        dialogs.answerSave(QString::fromStdString(path));
    }
    click(p.btnMonSave);
    // Restored right after the click, before any assertion can end the test with the folder
    // locked.
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(readFileBytes(path), "kept");
    ASSERT_FALSE(dialogs.shown().empty());
    const auto& last = dialogs.shown().back();
    EXPECT_TRUE(last.text.startsWith("打开文件时出错!\n")) << last.text.toStdString();
    EXPECT_EQ(last.title, "错误");
}

// The agent cannot watch the second port, so the page reports why and unchecks only that line. The
// pty stays checked and watched, and the monitor keeps running.
TEST_F(PortMonitorPageTest, APortTheAgentCannotWatchIsUnchecked) {
    PortMonitorPage& p = build({"/nonexistent/ttyS9"});
    install({0, 1});
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text,
              "无法监视端口/nonexistent/ttyS9\n/nonexistent/ttyS9: No such file or directory");
    EXPECT_EQ(dialogs.shown()[0].title, "错误");
    EXPECT_EQ(p.clbSerialList->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(p.clbSerialList->item(1)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(p.monitorRunning());
}

// After a failed request: the message, the stopped state, the agent let go.
void expectStoppedAfterFailure(PortMonitorPage& p, const ScriptedDialogs& dialogs,
                               std::thread& serverThread) {
    // The message ends with the system text for EIO, turned into a QString the way the expectation
    // assumes the page does. There must be exactly one message.
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text,
              "驱动程序通讯错!\n" + QString::fromLocal8Bit(std::strerror(EIO)));
    EXPECT_EQ(dialogs.shown()[0].title, "错误");
    EXPECT_EQ(dialogs.shown()[0].icon, MsgIcon::Error);
    EXPECT_FALSE(p.monitorRunning());
    EXPECT_EQ(p.btnStartVorAve->text(), "安装驱动");
    EXPECT_FALSE(p.cbStartMoniter->isEnabled());
    // The join returning proves the page closed its connection after the failure.
    serverThread.join(); // the agent's connection is gone
    // A tick after the stop must send no request, so no second message appears.
    p.clockTick();       // and nothing more is asked of it
    EXPECT_EQ(dialogs.shown().size(), 1u);
}

TEST_F(PortMonitorPageTest, AFailedRequestDuringInstallStopsTheMonitor) {
    PortMonitorPage& p = build();
    // The watch request sent by the install fails, so the start ends stopped instead of running.
    source.failWatch(true);
    install();
    expectStoppedAfterFailure(p, dialogs, serverThread);
}

TEST_F(PortMonitorPageTest, AFailedRequestWhileRunningStopsTheMonitor) {
    PortMonitorPage& p = build();
    install();
    ASSERT_TRUE(p.monitorRunning());
    // Unchecking the line sends a watch change while running, and that request fails.
    source.failWatch(true);
    check(p.clbSerialList, 0, Qt::Unchecked);
    expectStoppedAfterFailure(p, dialogs, serverThread);
}

// Two ways a start can fail: the starter returns a CaptureError at once, or the agent connects and
// its greeting is a refusal. Both must show the same message and leave the page ready to try
// again.
TEST_F(PortMonitorPageTest, AnAgentThatCannotStartLeavesTheMonitorStopped) {
    addSerialPorts(tables, lists, {pty.name});
    int agentEnd = -1;
    const auto refusing = [&]() -> std::variant<AgentProcess, CaptureError> {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
            return CaptureError{"socketpair", std::strerror(errno)};
        // The agent's end is kept so the test itself can write the refusal as the greeting.
        agentEnd = pair[1];
        return AgentProcess{pair[0], -1, -1, false};
    };
    const std::string refusal = "the kernel refused the BPF programs";
    struct Case {
        PortMonitorPage::AgentStarter starter;
        bool greets; // the agent says why in its greeting
    };
    const Case cases[] = {
        {[&]() -> std::variant<AgentProcess, CaptureError> {
             return CaptureError{portmon::kLoadFailedMessage, refusal};
         },
         false},
        {refusing, true},
    };
    for (const Case& c : cases) {
        dialogs.clear();
        // A fresh page for each case, built with that case's starter.
        PortMonitorPage& p = makePage(tables, lists, c.starter);
        QTest::mouseClick(p.btnStartVorAve, Qt::LeftButton);
        if (c.greets) {
            // While the start waits for the greeting, the install button is disabled and no
            // message is up yet.
            EXPECT_FALSE(p.btnStartVorAve->isEnabled()); // while it starts
            EXPECT_TRUE(dialogs.shown().empty());
            // The refusal (ENODEV with its text) is written as the greeting. Closing the end
            // afterwards leaves the page nothing more to read.
            portmon::sendRefusal(agentEnd, ENODEV, refusal);
            close(agentEnd);
            ASSERT_TRUE(waitUntil([&] { return !p.starting(); }));
        }
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(dialogs.shown()[0].text,
                  QString::fromStdString("加载驱动程序时出错!\n" + refusal));
        EXPECT_EQ(dialogs.shown()[0].title, "错误");
        EXPECT_FALSE(p.monitorRunning());
        EXPECT_TRUE(p.btnStartVorAve->isEnabled());
        EXPECT_EQ(p.btnStartVorAve->text(), "安装驱动");
        EXPECT_FALSE(p.cbStartMoniter->isEnabled());
    }
}

// How a start through pkexec ended reaches the page, from its exit status
// and what it said on standard error.
TEST_F(PortMonitorPageTest, AStartThatEndsEarlySaysWhy) {
    // A script stands in for pkexec. Its exit code and standard error decide the reason shown: 126
    // gives the cancelled text, 127 gives the not-permitted text followed by what it printed, and
    // 0 with no greeting gives the ended-before-ready text.
    addSerialPorts(tables, lists, {pty.name});
    auto script = [&](const std::string& name, const std::string& body) {
        const std::string path = dir.file(name);
        writeFileBytes(path, "#!/bin/sh\n" + body + "\n");
        // The script needs execute permission to be run in place of pkexec.
        chmod(path.c_str(), 0755);
        return path;
    };
    struct Case {
        std::string pkexec;
        std::string reason;
    };
    const Case cases[] = {
        {script("cancel", "exit 126"), "pkexec cancelled: the authentication was dismissed"},
        {script("deny", "echo 'Error executing command as another user: Not authorized' >&2; "
                        "exit 127"),
         "not permitted: Error executing command as another user: Not authorized"},
        {script("silent", "exit 0"), "the capture agent ended before it was ready"},
    };
    for (const Case& c : cases) {
        dialogs.clear();
        // Copied into the starter by value, because the page keeps the starter and may call it
        // after this loop iteration.
        const std::string pkexec = c.pkexec;
        PortMonitorPage& p = makePage(tables, lists, [pkexec] {
            portmon::StartOptions options;
            // The agent path is never run, since each script exits without executing it.
            options.agentPath = "/nonexistent/zantrel-portmond";
            options.pkexecPath = pkexec;
            options.usePkexec = true;
            return portmon::spawnAgent(options);
        });
        QTest::mouseClick(p.btnStartVorAve, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !p.starting(); }));
        ASSERT_EQ(dialogs.shown().size(), 1u) << c.reason;
        EXPECT_EQ(dialogs.shown()[0].text,
                  QString::fromStdString("加载驱动程序时出错!\n" + c.reason));
        EXPECT_FALSE(p.monitorRunning());
        EXPECT_TRUE(p.btnStartVorAve->isEnabled());
    }
}

// An agent that stops answering: the window goes on handling its events, and
// after the time-out the page says so and lets the agent go.
TEST_F(PortMonitorPageTest, AStalledAgentIsReportedAfterTheTimeOut) {
    addSerialPorts(tables, lists, {pty.name});
    int agentEnd = -1;
    PortMonitorPage& p = makePage(tables, lists, [&]() -> std::variant<AgentProcess, CaptureError> {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
            return CaptureError{"socketpair", std::strerror(errno)};
        agentEnd = pair[1];
        return AgentProcess{pair[0], -1, -1, false};
    });
    // A short time-out keeps the wait for the stall brief.
    p.setRequestTimeoutMs(500);
    QTest::mouseClick(p.btnStartVorAve, Qt::LeftButton);
    // The test's end acts as the agent. This greeting is enough for the start to finish, and the
    // requests that follow it are never answered.
    const portmon::ReplyHeader welcome{0, 0};
    ASSERT_EQ(write(agentEnd, &welcome, sizeof welcome), ssize_t(sizeof welcome));
    ASSERT_TRUE(waitUntil([&] { return !p.starting(); }));
    EXPECT_TRUE(p.monitorRunning());
    // The requests of the start are never answered.
    int fired = 0;
    // The timer fires only while the event loop runs. More than three firings at 10 ms show that
    // the window handled events during the wait.
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++fired; });
    timer.start();
    ASSERT_TRUE(waitUntil([&] { return !dialogs.shown().empty(); }));
    EXPECT_GT(fired, 3) << "the window handled no events while waiting";
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text,
              "驱动程序通讯错!\nthe capture agent did not answer within 1 s");
    EXPECT_FALSE(p.monitorRunning());
    EXPECT_EQ(p.btnStartVorAve->text(), "安装驱动");
    // The agent's end sees the connection closed.
    char byte;
    ssize_t n;
    // Drains whatever requests the page sent. A read of 0 means the page closed its end; -1 would
    // mean a read error instead.
    while ((n = read(agentEnd, &byte, 1)) > 0) {
    }
    EXPECT_EQ(n, 0);
    close(agentEnd);
}

// Ports that come and go while the program runs: a new one can be checked
// and watched; a checked one that goes is unchecked with a message.
TEST_F(PortMonitorPageTest, CheckListsFollowPortsThatComeAndGo) {
    // A port list the test can change between ticks. The asserts after each tick show that tick()
    // is when the page picks up the change.
    class Ports : public PortEnumerator {
    public:
        std::vector<PortInfo> serial;
        std::vector<PortInfo> serialPorts() const override { return serial; }
        std::vector<PortInfo> parallelPorts() const override { return {}; }
    } ports;
    PtyPair later;
    ports.serial = {{pty.name, "pty0"}};
    // The tables and lines come from the enumerator, not from addSerialPorts, so the first line
    // already matches what the enumerator reports.
    lists = buildPortTables(ports, tables);
    PortMonitorPage& p =
        makePage(tables, lists, inProcessAgent(), PortMonitorPage::SerialPanels{}, &ports);
    install({0});
    ASSERT_EQ(p.clbSerialList->count(), 1);

    ports.serial = {{later.name, "later"}, {pty.name, "pty0"}};
    tick();
    ASSERT_EQ(p.clbSerialList->count(), 2);
    EXPECT_EQ(p.clbSerialList->item(0)->text(), QString::fromStdString(later.name + ": later"));
    EXPECT_EQ(p.clbSerialList->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(p.clbSerialList->item(1)->checkState(), Qt::Checked)
        << "the check stays with its port";
    EXPECT_EQ(source.watched(), std::vector<uint32_t>{pty.dev});
    check(p.clbSerialList, 0, Qt::Checked);
    auto watched = source.watched();
    // The order in which the agent got the two devices is not fixed, so both lists are sorted
    // before they are compared.
    std::sort(watched.begin(), watched.end());
    EXPECT_EQ(watched,
              (std::vector<uint32_t>{std::min(pty.dev, later.dev), std::max(pty.dev, later.dev)}));
    EXPECT_TRUE(dialogs.shown().empty());

    // The removed port was checked, so the page reports it, stops watching its device, and keeps
    // running for the pty.
    ports.serial = {{pty.name, "pty0"}};
    tick();
    ASSERT_EQ(p.clbSerialList->count(), 1);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text,
              QString::fromStdString("端口已被移除，不再监视: " + later.name + ": later"));
    EXPECT_EQ(source.watched(), std::vector<uint32_t>{pty.dev});
    EXPECT_TRUE(p.monitorRunning());
}

TEST_F(PortMonitorPageTest, LostEventsAreCountedBesideTheClock) {
    PortMonitorPage& p = build();
    install();
    // Panel 4 holds the clock. Marking it shows whether a tick with nothing lost leaves it alone.
    panels.texts[4] = "clock";
    tick();
    EXPECT_EQ(panels.texts[4], "clock"); // nothing lost, the clock stays
    source.setDropped(5);
    pushRequest(1, PM_OPEN);
    tick();
    EXPECT_TRUE(panels.texts[4].endsWith(" 丢失:5")) << panels.texts[4].toStdString();
    // The number shown is the total the source reports, 12, not 5 plus 12.
    source.setDropped(12);
    tick();
    EXPECT_TRUE(panels.texts[4].endsWith(" 丢失:12")) << panels.texts[4].toStdString();
    EXPECT_EQ(p.lostEvents(), 12u);
    // The notices are rows of the list too.
    int notices = 0;
    // Each rise in the lost count adds one notice row, so the rises to 5 and to 12 give two.
    for (const auto& row : shownRows(p))
        notices += row[3] == "EVENTS LOST";
    EXPECT_EQ(notices, 2);
}

TEST_F(PortMonitorPageTest, ATickTakesEveryPendingRecord) {
    PortMonitorPage& p = build();
    install();
    // Logging is switched on after the install and takes every record, even those the 64-line
    // limit later drops from the list.
    p.edLogFile->setText(QString::fromStdString(dir.file("big.log")));
    click(p.cbLogToFile);
    // More than one fetch buffer of records: the tick asks again after each
    // answer until the agent has none left.
    const int requests = 3000;
    // 3000 records of 40 bytes each fill more than one fetch. The last row numbered 3000 and the
    // 3000 log lines, one per request, show that a single tick fetched them all.
    for (int i = 0; i < requests; ++i)
        pushRequest(uint32_t(i + 1), PM_WRITE, std::string(40, 'x'));
    tick();
    const Rows rows = shownRows(p);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back()[0], std::to_string(requests));
    const std::string log = readFileBytes(dir.file("big.log"));
    EXPECT_EQ(size_t(std::count(log.begin(), log.end(), '\n')), size_t(requests));
}

} // namespace
