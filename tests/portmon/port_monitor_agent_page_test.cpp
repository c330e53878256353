// The port monitor page with the real capture agent, watching a
// pseudo-terminal that helper processes use. Needs root and a kernel that
// accepts the BPF programs.
#include "monitor_page_support.h"
#include "portmon/port_monitor_page.h"
#include "tests/support/page_fixture.h"

#include <QTest>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <ostream>
#include <set>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

using Rows = std::vector<std::vector<std::string>>;

class PortMonitorAgentPageTest : public PageTest<PortMonitorPage> {
protected:
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "the capture agent needs root";
        addSerialPorts(tables, lists, {watched.name, unwatched.name});
        makePage(tables, lists, [] {
            portmon::StartOptions options;
            options.agentPath = ZANTREL_PORTMOND;
            options.usePkexec = false; // a test never waits for a password
            return portmon::spawnAgent(options);
        });
        page->clbSerialList->item(0)->setCheckState(Qt::Checked);
        QTest::mouseClick(page->btnStartVorAve, Qt::LeftButton);
        // Starting the agent may take the whole ready time, and a bit more.
        ASSERT_TRUE(waitUntil([&] { return !page->starting(); }, 2 * kWaitTimeoutMs));
        if (!page->monitorRunning()) {
            ASSERT_EQ(dialogs.shown().size(), 1u);
            const QString text = dialogs.shown()[0].text;
            ASSERT_TRUE(text.contains("kernel refused")) << text.toStdString();
            GTEST_SKIP() << text.toStdString();
        }
        ASSERT_TRUE(dialogs.shown().empty()) << dialogs.shown()[0].text.toStdString();
        settle();
    }

    void TearDown() override {
        // A stopped agent would never see its connection close.
        if (page && page->agentPid() > 0)
            kill(page->agentPid(), SIGCONT);
        PageTest<PortMonitorPage>::TearDown();
    }

    // Until every request sent has its answer.
    void settle() {
        ASSERT_TRUE(waitUntil([&] { return !page->busy(); }));
    }
    void click(QWidget* w) {
        QTest::mouseClick(w, Qt::LeftButton);
        settle();
    }

    // The rows of one program, its name and pid in the application column.
    Rows rowsOf(pid_t pid, const char* comm) {
        page->clockTick();
        settle();
        Rows mine;
        const std::string app = std::string(comm) + ":" + std::to_string(pid);
        for (const auto& row : shownRows(*page))
            if (row[2] == app)
                mine.push_back(row);
        return mine;
    }

    static const std::vector<std::string>* find(const Rows& rows, const std::string& request) {
        for (const auto& row : rows)
            if (row[3] == request)
                return &row;
        return nullptr;
    }

    static std::set<std::string> requests(const Rows& rows) {
        std::set<std::string> names;
        for (const auto& row : rows)
            names.insert(row[3].substr(0, row[3].find(' ')));
        return names;
    }

    PtyPair watched, unwatched;
    PortTables tables;
    PortLists lists;
};

TEST_F(PortMonitorAgentPageTest, ShowsEveryRequestOfAProgramOnTheWatchedPortOnly) {
    const pid_t other = runHelper(unwatched, "pm_other");
    const pid_t helper = runHelper(watched, "pm_helper");
    const Rows rows = rowsOf(helper, "pm_helper");
    EXPECT_TRUE(rowsOf(other, "pm_other").empty());

    const auto* open = find(rows, "IRP_MJ_CREATE");
    const auto* set = find(rows, "IRP_MJ_DEVICE_CONTROL TCSETS");
    if (!set)
        set = find(rows, "IRP_MJ_DEVICE_CONTROL TCSETS2");
    const auto* write = find(rows, "IRP_MJ_WRITE");
    const auto* read = find(rows, "IRP_MJ_READ");
    const auto* close = find(rows, "IRP_MJ_CLOSE");
    ASSERT_TRUE(open && set && write && read && close) << ::testing::PrintToString(rows);
    for (const auto* row : {open, set, write, read, close}) {
        EXPECT_EQ((*row)[4], watched.name);
        EXPECT_EQ((*row)[5], "SUCCESS") << (*row)[3];
        EXPECT_FALSE((*row)[1].empty()) << (*row)[3];
    }
    EXPECT_EQ((*set)[6], "115200 8N1, no flow control");
    EXPECT_EQ((*write)[6], "HELLO");
    EXPECT_EQ((*read)[6], "OK");
    EXPECT_EQ(rows.front()[3], "IRP_MJ_CREATE");
    EXPECT_EQ(rows.back()[3], "IRP_MJ_CLOSE");

    // In hexadecimal from the next records on.
    click(page->cbMonShowHex);
    click(page->sbClearMon);
    const pid_t again = runHelper(watched, "pm_helper");
    const Rows hexRows = rowsOf(again, "pm_helper");
    ASSERT_TRUE(find(hexRows, "IRP_MJ_WRITE") && find(hexRows, "IRP_MJ_READ"));
    EXPECT_EQ((*find(hexRows, "IRP_MJ_WRITE"))[6], "48 45 4C 4C 4F");
    EXPECT_EQ((*find(hexRows, "IRP_MJ_READ"))[6], "4F 4B");
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(PortMonitorAgentPageTest, FiltersAndTheDataLengthReachTheAgent) {
    struct Case {
        const char* name;
        const char* include;
        const char* exclude;
        bool reads;
        std::set<std::string> shown; // request names, the ioctl's first word
        std::set<std::string> hidden;
    };
    const Case cases[] = {
        {"reads and writes",
         "IRP_MJ_READ;IRP_MJ_WRITE",
         "",
         true,
         {"IRP_MJ_READ", "IRP_MJ_WRITE"},
         {"IRP_MJ_CREATE", "IRP_MJ_DEVICE_CONTROL", "IRP_MJ_CLOSE"}},
        {"exclude",
         "*",
         "irp_mj_write;*CONTROL*",
         true,
         {"IRP_MJ_CREATE", "IRP_MJ_READ", "IRP_MJ_CLOSE"},
         {"IRP_MJ_WRITE", "IRP_MJ_DEVICE_CONTROL"}},
        {"reads off",
         "",
         "",
         false,
         {"IRP_MJ_CREATE", "IRP_MJ_WRITE", "IRP_MJ_CLOSE"},
         {"IRP_MJ_READ"}},
    };
    for (const Case& c : cases) {
        page->edMonInclude->setText(c.include);
        page->edMonExclude->setText(c.exclude);
        if (page->cbLogReads->isChecked() != c.reads)
            click(page->cbLogReads); // sends the filter
        click(page->btnFilterApply);
        click(page->sbClearMon);
        const pid_t helper = runHelper(watched, "pm_helper");
        const auto names = requests(rowsOf(helper, "pm_helper"));
        for (const auto& name : c.shown)
            EXPECT_TRUE(names.count(name)) << c.name << ": " << name;
        for (const auto& name : c.hidden)
            EXPECT_FALSE(names.count(name)) << c.name << ": " << name;
    }

    page->edMaxBytes->setText("3");
    click(page->btnMaxBytes);
    click(page->sbClearMon);
    const pid_t helper = runHelper(watched, "pm_helper");
    const auto rows = rowsOf(helper, "pm_helper");
    ASSERT_TRUE(find(rows, "IRP_MJ_WRITE"));
    EXPECT_EQ((*find(rows, "IRP_MJ_WRITE"))[6], "HEL");
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(PortMonitorAgentPageTest, LogFileAndSavedList) {
    const std::string log = dir.file("capture.log");
    page->edLogFile->setText(QString::fromStdString(log));
    click(page->cbLogToFile);
    const pid_t helper = runHelper(watched, "pm_helper");
    const Rows rows = rowsOf(helper, "pm_helper");
    ASSERT_FALSE(rows.empty());

    // Every request line carries its five fields, every completion line its
    // result; no sequence numbers or times.
    const std::string app = "pm_helper:" + std::to_string(helper);
    const std::string text = readFileBytes(log);
    EXPECT_NE(text.find(app + "\tIRP_MJ_WRITE\t" + watched.name + "\t\tHELLO\t\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(app + "\tIRP_MJ_CREATE\t" + watched.name + "\t\t\t\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("\t\t\tSUCCESS\tOK\t\r\n"), std::string::npos);
    // A line never starts with the sequence number (it may end a pid).
    const std::string sequence = rows.front()[0] + "\t";
    EXPECT_FALSE(text.starts_with(sequence));
    EXPECT_EQ(text.find("\n" + sequence), std::string::npos);

    const std::string saved = dir.file("list.log");
    dialogs.answerSave(QString::fromStdString(saved));
    click(page->btnMonSave);
    std::string expected;
    for (const auto& row : shownRows(*page)) {
        for (size_t i = 0; i < row.size(); ++i)
            expected += (i ? "\t" : "") + row[i];
        expected += "\r\n";
    }
    EXPECT_EQ(readFileBytes(saved), expected);
    EXPECT_NE(expected.find("\tIRP_MJ_READ\t" + watched.name + "\tSUCCESS\tOK\r\n"),
              std::string::npos);
    EXPECT_TRUE(dialogs.shown().empty());
}

// Checking and unchecking while the monitor runs changes what is watched.
TEST_F(PortMonitorAgentPageTest, APortCheckedAfterTheStartIsWatched) {
    QListWidgetItem* second = page->clbSerialList->item(1);
    EXPECT_TRUE(rowsOf(runHelper(unwatched, "pm_other"), "pm_other").empty());
    second->setCheckState(Qt::Checked);
    settle();
    EXPECT_FALSE(rowsOf(runHelper(unwatched, "pm_other"), "pm_other").empty());
    second->setCheckState(Qt::Unchecked);
    settle();
    EXPECT_TRUE(rowsOf(runHelper(unwatched, "pm_other"), "pm_other").empty());
    second->setCheckState(Qt::Checked);
    settle();
    EXPECT_FALSE(rowsOf(runHelper(unwatched, "pm_other"), "pm_other").empty());
    EXPECT_TRUE(dialogs.shown().empty());
}

// A stopped agent: the window goes on handling events, and after the
// time-out the page reports the stall and lets the agent go.
TEST_F(PortMonitorAgentPageTest, AStoppedAgentLeavesTheWindowResponsive) {
    const pid_t agent = page->agentPid();
    ASSERT_GT(agent, 0);
    page->setRequestTimeoutMs(1000);
    // The time-out applies from the next connection on; this one keeps the
    // one it was made with, so the page is started again.
    click(page->btnStartVorAve);
    ASSERT_FALSE(page->monitorRunning());
    QTest::mouseClick(page->btnStartVorAve, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !page->starting(); }, 2 * kWaitTimeoutMs));
    settle();
    ASSERT_TRUE(page->monitorRunning());
    const pid_t stopped = page->agentPid();
    ASSERT_EQ(kill(stopped, SIGSTOP), 0);
    runHelper(watched, "pm_helper");
    int fired = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++fired; });
    timer.start();
    page->clockTick(); // asks the stopped agent for records
    ASSERT_TRUE(waitUntil([&] { return !dialogs.shown().empty(); }));
    kill(stopped, SIGCONT);
    EXPECT_GT(fired, 3) << "the window handled no events while the agent was stopped";
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text,
              "驱动程序通讯错!\nthe capture agent did not answer within 1 s");
    EXPECT_FALSE(page->monitorRunning());
    // Let go, it ends once it runs again.
    EXPECT_TRUE(waitUntil([&] { return kill(stopped, 0) != 0; }));
}

} // namespace
