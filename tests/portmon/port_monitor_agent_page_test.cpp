// The port monitor page with the real capture agent, watching a
// pseudo-terminal that helper processes use. Needs root and a kernel that
// accepts the BPF programs.
#include "monitor_page_support.h"
#include "portmon/port_monitor_page.h"
#include "tests/support/page_fixture.h"

#include <QTest>

#include <algorithm>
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

using portmon::CaptureClient;
using Rows = std::vector<std::vector<std::string>>;

class PortMonitorAgentPageTest : public PageTest<PortMonitorPage> {
protected:
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "the capture agent needs root";
        addSerialPorts(tables, lists, {watched.name, unwatched.name});
        const std::string socket = dir.file("agent.sock");
        makePage(tables, lists, [socket](CaptureClient& client) {
            portmon::StartOptions options;
            options.agentPath = ZANTREL_PORTMOND;
            options.socketPath = socket;
            options.usePkexec = false; // a test never waits for a password
            options.readyTimeoutMs = kWaitTimeoutMs;
            return client.start(options);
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
    }

    // The rows of one program, its name and pid in the application column.
    Rows rowsOf(pid_t pid, const char* comm) {
        page->clockTick();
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
    QTest::mouseClick(page->cbMonShowHex, Qt::LeftButton);
    QTest::mouseClick(page->sbClearMon, Qt::LeftButton);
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
            QTest::mouseClick(page->cbLogReads, Qt::LeftButton); // sends the filter
        QTest::mouseClick(page->btnFilterApply, Qt::LeftButton);
        QTest::mouseClick(page->sbClearMon, Qt::LeftButton);
        const pid_t helper = runHelper(watched, "pm_helper");
        const auto names = requests(rowsOf(helper, "pm_helper"));
        for (const auto& name : c.shown)
            EXPECT_TRUE(names.count(name)) << c.name << ": " << name;
        for (const auto& name : c.hidden)
            EXPECT_FALSE(names.count(name)) << c.name << ": " << name;
    }

    page->edMaxBytes->setText("3");
    QTest::mouseClick(page->btnMaxBytes, Qt::LeftButton);
    QTest::mouseClick(page->sbClearMon, Qt::LeftButton);
    const pid_t helper = runHelper(watched, "pm_helper");
    const auto rows = rowsOf(helper, "pm_helper");
    ASSERT_TRUE(find(rows, "IRP_MJ_WRITE"));
    EXPECT_EQ((*find(rows, "IRP_MJ_WRITE"))[6], "HEL");
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(PortMonitorAgentPageTest, LogFileAndSavedList) {
    const std::string log = dir.file("capture.log");
    page->edLogFile->setText(QString::fromStdString(log));
    QTest::mouseClick(page->cbLogToFile, Qt::LeftButton);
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
    QTest::mouseClick(page->btnMonSave, Qt::LeftButton);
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

} // namespace
