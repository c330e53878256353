// The real capture agent watching a pseudo-terminal while helper processes use
// it and another one.
#include "portmon/capture_client.h"
#include "tests/portmon/pty_helper.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <map>
#include <pty.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace portmon {
namespace {

// Runs body in a child process named comm; returns its pid once it has
// ended, and its exit status in status.
pid_t runChild(const char* comm, const std::function<int()>& body, int& status) {
    // fork() copies the whole test process; the child then renames its thread with PR_SET_NAME, so
    // the agent records it under comm followed by its pid.
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_NAME, comm);
        // _exit skips the copied process's atexit handlers and static destructors. Only the low 8
        // bits of body's result reach status, so a body that returns an errno value such as EBUSY
        // passes it through unchanged.
        _exit(body());
    }
    // The parent blocks until the child has ended, so every call the child made is over before the
    // caller fetches records for its pid.
    waitpid(pid, &status, 0);
    return pid;
}

// Raw mode with reads waiting for vmin bytes.
bool makeRaw(int fd, int vmin) {
    // Zero-initialised, so nothing half-filled is ever passed to cfmakeraw; a failing tcgetattr
    // returns false before any change is made.
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return false;
    // Raw mode turns off line editing and echo, so a read no longer waits for a newline. With
    // VTIME 0 there is no timer, and a blocking read waits until VMIN bytes have arrived. For
    // example, makeRaw(fd, 3) makes a readv wait for all of "ABC".
    cfmakeraw(&t);
    t.c_cc[VMIN] = static_cast<cc_t>(vmin);
    t.c_cc[VTIME] = 0;
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

// Stops early when read returns 0 or an error, so the result may be shorter than n and callers
// compare it with what they expect. Each read asks for at most what is still missing, capped at
// 256 bytes: n = 6 asks for 6 once.
std::string readExactly(int fd, size_t n) {
    std::string got;
    char buf[256];
    while (got.size() < n) {
        const ssize_t r = read(fd, buf, std::min(sizeof buf, n - got.size()));
        if (r <= 0)
            break;
        got.append(buf, size_t(r));
    }
    return got;
}

// A request and its completion as tab-separated fields; either is empty when that record was not
// fetched. The tests use request[0] as "comm:pid", [1] as the request name, [2] as the port and
// [4] as the data; completion[3] is the result and completion[4] the data.
struct Row {
    std::vector<std::string> request;
    std::vector<std::string> completion;
};

class AgentTest : public ::testing::Test {
protected:
    // The agent is started directly rather than through pkexec. A failure to start is accepted
    // only when its reason is a kernel refusal, and then the test is skipped; any other failure
    // fails the test in the ASSERT_NE.
    void SetUp() override {
        StartOptions options;
        options.agentPath = ZANTREL_PORTMOND;
        options.usePkexec = false; // a test never waits for a password
        options.readyTimeoutMs = kWaitTimeoutMs;
        if (auto error = client.start(options)) {
            ASSERT_NE(error->reason.find("kernel refused"), std::string::npos)
                << error->message << " " << error->reason;
            GTEST_SKIP() << error->reason;
        }
    }

    // Rows by sequence number, completions merged into their request.
    std::map<uint32_t, Row> fetchRows() {
        std::map<uint32_t, Row> rows;
        // Fetches until an empty reply or an error, so one call drains everything the agent holds.
        // Records with the same sequence number land in one Row, whatever order they arrive in.
        while (true) {
            auto reply = client.fetchRecords();
            EXPECT_EQ(reply.error, 0);
            if (reply.error != 0 || reply.output.empty())
                return rows;
            for (const auto& r : parseRecords(reply.output)) {
                auto fields = splitFields(r.text);
                // Pads with empty strings so that indexes up to 4 are valid even for a record with
                // fewer fields.
                fields.resize(5);
                if (r.kind == kRecordRequest)
                    rows[r.sequence].request = fields;
                else if (r.kind == kRecordCompletion)
                    rows[r.sequence].completion = fields;
                else
                    ADD_FAILURE() << "notice: " << r.text;
            }
        }
    }

    // Watches the one port and captures with the data shown in hexadecimal.
    void watchOnly(const std::string& port, uint32_t dataLength = 64) {
        // Only slot 0 is filled and the mask is 1, so exactly one port must come back as watched.
        // Capture is started last, after the data settings are in place.
        PortTable table;
        table.portNames[0] = port;
        const auto selection = client.selectSerialPorts(1, table);
        ASSERT_EQ(selection.error, 0);
        ASSERT_EQ(selection.watched, 1u) << port;
        ASSERT_EQ(client.setDataLength(dataLength), 0);
        ASSERT_EQ(client.setDataFormat(true), 0);
        ASSERT_EQ(client.startCapture(), 0);
    }

    // The rows of one process, in order.
    static std::vector<Row> rowsOf(const std::map<uint32_t, Row>& rows, const std::string& comm,
                                   pid_t pid) {
        // Matches request[0] exactly against "comm:pid", e.g. "pm_helper:4242". The map iterates
        // by ascending sequence, so the result is in record order. Rows that hold only a
        // completion are skipped.
        std::vector<Row> out;
        for (const auto& [sequence, row] : rows)
            if (!row.request.empty() && row.request[0] == comm + ":" + std::to_string(pid))
                out.push_back(row);
        return out;
    }

    TempDir dir;
    CaptureClient client;
};

TEST_F(AgentTest, RecordsTheRequestsOfAProgramOnAWatchedPortOnly) {
    // Only the watched pair goes into the table. discardRecords drops anything recorded earlier,
    // and an empty filter (empty include text) lets every request through.
    PtyPair watched, unwatched;
    PortTable table;
    table.portNames[0] = watched.name;
    table.deviceNames[0] = "pty";
    const auto selection = client.selectSerialPorts(1, table);
    ASSERT_EQ(selection.error, 0);
    ASSERT_EQ(selection.watched, 1u);
    ASSERT_EQ(client.discardRecords(), 0);
    ASSERT_EQ(client.setFilter({}), 0);
    ASSERT_EQ(client.setDataLength(64), 0);
    ASSERT_EQ(client.setDataFormat(true), 0);
    ASSERT_EQ(client.startCapture(), 0);

    // Both helpers use their ports in turn. Any row belonging to pm_other would fail the
    // request[0] check in the loop below, so the loop alone proves that the unwatched port leaves
    // no records.
    const pid_t other = runHelper(unwatched, "pm_other");
    const pid_t helper = runHelper(watched, "pm_helper");
    const auto rows = fetchRows();

    const std::string app = "pm_helper:" + std::to_string(helper);
    std::vector<std::string> seen;
    std::map<std::string, uint32_t> sequenceOf;
    // Completion texts begin with a tab, so completion[0] is empty. emplace keeps the first
    // sequence number of each request name when a name repeats.
    for (const auto& [sequence, row] : rows) {
        ASSERT_FALSE(row.request.empty()) << "completion without request " << sequence;
        EXPECT_EQ(row.request[0], app);
        EXPECT_EQ(row.request[2], watched.name);
        EXPECT_EQ(row.request[0].find("pm_other:" + std::to_string(other)), std::string::npos);
        ASSERT_FALSE(row.completion.empty()) << row.request[1];
        EXPECT_EQ(row.completion[0], "");
        seen.push_back(row.request[1]);
        sequenceOf.emplace(row.request[1], sequence);
    }
    // Returns the row with the lowest sequence number that has this request name, or null when
    // none does. request[1] is safe to read because the loop above asserted every request
    // non-empty.
    auto find = [&](const std::string& request) -> const Row* {
        for (const auto& [sequence, row] : rows)
            if (row.request[1] == request)
                return &row;
        return nullptr;
    };
    // tcsetattr issues TCSETS (or TCSETS2 in newer C libraries).
    const Row* setRow = find("IRP_MJ_DEVICE_CONTROL TCSETS");
    if (!setRow)
        setRow = find("IRP_MJ_DEVICE_CONTROL TCSETS2");
    const Row* openRow = find("IRP_MJ_CREATE");
    const Row* writeRow = find("IRP_MJ_WRITE");
    const Row* readRow = find("IRP_MJ_READ");
    const Row* closeRow = find("IRP_MJ_CLOSE");
    // Prints every request name seen when one of the five is missing.
    ASSERT_TRUE(openRow && setRow && writeRow && readRow && closeRow)
        << ::testing::PrintToString(seen);
    EXPECT_EQ(openRow->completion[3], "SUCCESS");
    EXPECT_EQ(setRow->request[4], "115200 8N1, no flow control");
    EXPECT_EQ(setRow->completion[3], "SUCCESS");
    EXPECT_EQ(writeRow->request[4], "48 45 4C 4C 4F");
    EXPECT_EQ(writeRow->completion[3], "SUCCESS");
    EXPECT_EQ(readRow->completion[3], "SUCCESS");
    EXPECT_EQ(readRow->completion[4], "4F 4B");
    EXPECT_EQ(closeRow->completion[3], "SUCCESS");
    // In the order the helper made them.
    EXPECT_LT(sequenceOf["IRP_MJ_CREATE"], sequenceOf[setRow->request[1]]);
    EXPECT_LT(sequenceOf[setRow->request[1]], sequenceOf["IRP_MJ_WRITE"]);
    EXPECT_LT(sequenceOf["IRP_MJ_WRITE"], sequenceOf["IRP_MJ_READ"]);
    EXPECT_LT(sequenceOf["IRP_MJ_READ"], sequenceOf["IRP_MJ_CLOSE"]);
    // Nothing may come before the open or after the close.
    EXPECT_EQ(seen.front(), "IRP_MJ_CREATE");
    EXPECT_EQ(seen.back(), "IRP_MJ_CLOSE");
}

TEST_F(AgentTest, UnwatchingAPortStopsItsRecords) {
    PtyPair watched;
    PortTable table;
    table.portNames[0] = watched.name;
    // Mask 0 unwatches the port even though the table still names it. The helper then runs on an
    // unwatched port while capture is on.
    ASSERT_EQ(client.selectSerialPorts(1, table).watched, 1u);
    ASSERT_EQ(client.startCapture(), 0);
    ASSERT_EQ(client.selectSerialPorts(0, table).watched, 0u);
    runHelper(watched, "pm_helper");
    EXPECT_TRUE(fetchRows().empty());
}

TEST_F(AgentTest, TheAgentLeavesWithItsClient) {
    // Read before stop, since the client may forget the pid afterwards.
    const pid_t agent = client.agentPid();
    ASSERT_GT(agent, 0);
    client.stop();
    // Signal 0 only tests whether the process exists. A zombie still counts as existing, so stop
    // must also have reaped the agent.
    EXPECT_NE(kill(agent, 0), 0) << "agent still running";
}

// Once the programs are attached the agent keeps only what the capture needs.
TEST_F(AgentTest, CapturesWithOnlyTheCapabilitiesItNeeds) {
    // Read while capture is idle and after SetUp, when the agent is running.
    const std::string status =
        readFileBytes("/proc/" + std::to_string(client.agentPid()) + "/status");
    auto field = [&](const std::string& name) {
        // Looks for "\nName:\t" and returns the rest of that line, or an empty string when the
        // field is absent. The value starts name.size() + 3 bytes past the newline, skipping the
        // newline, the colon and the tab: for CapEff at position 100 it starts at 109.
        const size_t at = status.find("\n" + name + ":\t");
        return at == std::string::npos
                   ? std::string()
                   : status.substr(at + name.size() + 3,
                                   status.find('\n', at + 1) - at - name.size() - 3);
    };
    const uint64_t bpfAndPerfmon = (uint64_t{1} << 39) | (uint64_t{1} << 38);
    // The fields are hexadecimal. The values must equal exactly these two bits, so any extra
    // capability fails the test, and an absent field gives an empty string that makes stoull
    // throw.
    EXPECT_EQ(std::stoull(field("CapEff"), nullptr, 16), bpfAndPerfmon);
    EXPECT_EQ(std::stoull(field("CapPrm"), nullptr, 16), bpfAndPerfmon);
    EXPECT_EQ(field("NoNewPrivs"), "1");
    // And still captures.
    PtyPair watched;
    // Proves that the reduced rights still allow a port to be added and captured.
    watchOnly(watched.name);
    const pid_t helper = runHelper(watched, "pm_helper");
    EXPECT_FALSE(rowsOf(fetchRows(), "pm_helper", helper).empty());
}

// Ports checked after capture started are watched from then on.
TEST_F(AgentTest, APortSelectedWhileCapturingIsWatched) {
    PtyPair watched;
    // Capture runs before any port is selected. The selection that follows must take effect at
    // once, without a restart.
    ASSERT_EQ(client.startCapture(), 0);
    PortTable table;
    table.portNames[0] = watched.name;
    ASSERT_EQ(client.selectSerialPorts(1, table).watched, 1u);
    const pid_t helper = runHelper(watched, "pm_helper");
    EXPECT_FALSE(rowsOf(fetchRows(), "pm_helper", helper).empty());
    ASSERT_EQ(client.selectSerialPorts(0, table).watched, 0u);
    // A helper run after the port is dropped must leave no rows under its own pid.
    EXPECT_TRUE(rowsOf(fetchRows(), "pm_helper", runHelper(watched, "pm_helper")).empty());
    // Selecting the port again must bring capture back for a later helper.
    ASSERT_EQ(client.selectSerialPorts(1, table).watched, 1u);
    const pid_t again = runHelper(watched, "pm_helper");
    EXPECT_FALSE(rowsOf(fetchRows(), "pm_helper", again).empty());
}

// The system's terminals, virtual consoles and other users' pseudo-terminals
// are refused with the reason; the client's own pseudo-terminal is watched.
TEST_F(AgentTest, WatchesOnlyPortsNotTheSystemsTerminals) {
    PtyPair own, others;
    // The slave of others now belongs to uid 65534, a different owner from own's, which keeps its
    // owner.
    ASSERT_EQ(fchown(others.slave, 65534, 65534), 0);
    struct Case {
        std::string name;
        std::string reason; // empty: watched
    };
    const std::string systemTerminal =
        "not a port: the system's terminal, console or pseudo-terminal multiplexer";
    const Case cases[] = {
        {own.name, ""},
        {"/dev/ptmx", systemTerminal},
        {"/dev/tty", systemTerminal},
        {"/dev/console", systemTerminal},
        {"tty1", "not a port: a virtual console"},
        {others.name, "not permitted: another user's pseudo-terminal"},
        {"/dev/null", "not a serial or parallel port"},
    };
    PortTable table;
    // One bit per case, so all seven are asked in a single selection (mask 0b1111111), and
    // answer.reasons[i] belongs to cases[i].
    uint32_t mask = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        table.portNames[i] = cases[i].name;
        mask |= 1u << i;
    }
    const Selection answer = client.selectSerialPorts(mask, table);
    ASSERT_EQ(answer.error, 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Where /dev/tty1 is absent, its answer would differ from the expected one, so that case
        // is not checked.
        if (cases[i].name == "tty1" && access("/dev/tty1", F_OK) != 0)
            continue; // no virtual consoles on this machine
        EXPECT_EQ(bool(answer.watched & (1u << i)), cases[i].reason.empty()) << cases[i].name;
        EXPECT_EQ(answer.reasons[i], cases[i].reason) << cases[i].name;
    }
}

// An agent whose caller (PKEXEC_UID) is not the one at the other end of the
// socket refuses to serve.
TEST(AgentStart, AClientOfAnotherUserIsRefused) {
    if (geteuid() != 0)
        GTEST_SKIP() << "the capture agent needs root";
    // Set only around start and removed before any assertion can return early, so later tests in
    // this process never see it.
    setenv("PKEXEC_UID", "12345", 1);
    CaptureClient client;
    StartOptions options;
    options.agentPath = ZANTREL_PORTMOND;
    options.usePkexec = false;
    options.readyTimeoutMs = kWaitTimeoutMs;
    const auto error = client.start(options);
    unsetenv("PKEXEC_UID");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->message, kLoadFailedMessage);
    EXPECT_EQ(error->reason, "not permitted: the client is another user than the caller");
}

TEST_F(AgentTest, AFailedOpenOfAWatchedPortIsRecordedWithItsReason) {
    struct Case {
        const char* what;
        bool locked;    // a slave whose master has not unlocked it
        bool exclusive; // held with TIOCEXCL; the opener is not root
        bool rawOpen;   // open(2) rather than openat(2)
        int flags;
        const char* result;
    };
    // Each case makes the open fail in a different way. The open(2) case exists only where the
    // SYS_open system call is defined.
    const Case cases[] = {
        {"locked slave", true, false, false, O_RDWR | O_NOCTTY, "EIO"},
        {"exclusive, not root", false, true, false, O_RDWR | O_NOCTTY, "EBUSY"},
        {"not a folder", false, false, false, O_RDONLY | O_NOCTTY | O_DIRECTORY, "ENOTDIR"},
#ifdef SYS_open
        {"open(2), exclusive", false, true, true, O_RDWR, "EBUSY"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int master = -1, slave = -1;
        std::string name;
        // posix_openpt and grantpt without unlockpt leave the slave locked; slave stays -1 and
        // only the master is kept. The other branch gets an unlocked pair and its name from
        // openpty.
        if (c.locked) {
            master = posix_openpt(O_RDWR | O_NOCTTY);
            ASSERT_GE(master, 0);
            ASSERT_EQ(grantpt(master), 0);
            name = ptsname(master);
        } else {
            char buf[128];
            ASSERT_EQ(openpty(&master, &slave, buf, nullptr, nullptr), 0);
            name = buf;
        }
        if (c.exclusive) {
            // With TIOCEXCL set, opens by anyone but root fail with EBUSY. Mode 0666 lets the
            // lowered uid pass the permission check, so the exclusive check is what stops it
            // rather than EACCES.
            ASSERT_EQ(ioctl(slave, TIOCEXCL), 0);
            ASSERT_EQ(chmod(name.c_str(), 0666), 0);
        }
        // Re-selecting for each case moves the watch to this case's port. The discard drops the
        // records of the setup, such as the slave that openpty opened.
        watchOnly(name);
        ASSERT_EQ(client.discardRecords(), 0);
        int status = 0;
        const pid_t pid = runChild(
            "pm_opener",
            [&] {
                // The exit codes 100 and 101 mean the setup failed or the open unexpectedly
                // succeeded. The errno values expected here are below 100, so a status under 100
                // is the errno of a failure that happened as planned.
                if (c.exclusive && setuid(65534) != 0) // root may open an exclusive tty
                    return 100;
                // long, because syscall returns long; the -1 branch only exists so the code builds
                // where no case uses it.
                const long fd = c.rawOpen ?
#ifdef SYS_open
                                          syscall(SYS_open, name.c_str(), c.flags)
#else
                                          -1
#endif
                                          : openat(AT_FDCWD, name.c_str(), c.flags);
                return fd >= 0 ? 101 : errno;
            },
            status);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        ASSERT_LT(WEXITSTATUS(status), 100) << "the open did not fail as meant";
        const auto rows = rowsOf(fetchRows(), "pm_opener", pid);
        // A failed open yields no file descriptor, so no later request follows it and only the
        // create row remains.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].request[1], "IRP_MJ_CREATE");
        EXPECT_EQ(rows[0].request[2], name);
        ASSERT_FALSE(rows[0].completion.empty());
        EXPECT_EQ(rows[0].completion[3], c.result);
        // The agent's result name must match the errno the child really saw, e.g. "EBUSY" for 16.
        EXPECT_EQ(rows[0].completion[3], strerrorname_np(WEXITSTATUS(status)));
        // In the locked case the slave was never opened and is still -1.
        if (slave >= 0)
            close(slave);
        close(master);
    }
}

TEST_F(AgentTest, VectoredReadsAndWritesShowTheDataOfAllTheirBuffers) {
    struct Case {
        uint32_t dataLength;
        const char* written; // what writev shows
        const char* read;    // what readv shows
    };
    // writev of "HE", "", "LLO" and "!", readv of 1, 0 and 4 bytes receiving "ABC".
    const Case cases[] = {
        {64, "48 45 4C 4C 4F 21", "41 42 43"},
        {4, "48 45 4C 4C", "41 42 43"},
        {2, "48 45", "41 42"},
        {1, "48", "41"},
    };
    // One pty serves all cases. Each case re-selects it with its own data length and discards the
    // previous case's records.
    PtyPair pty;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataLength);
        watchOnly(pty.name, c.dataLength);
        ASSERT_EQ(client.discardRecords(), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            prctl(PR_SET_NAME, "pm_vectors");
            const int fd = open(pty.name.c_str(), O_RDWR | O_NOCTTY);
            // VMIN 3 makes readv wait for all three bytes instead of returning after the first.
            // The exit codes 10 to 12 tell which step failed.
            if (fd < 0 || !makeRaw(fd, 3))
                _exit(10);
            char he[] = "HE", llo[] = "LLO", bang[] = "!";
            // Four buffers, one of them empty, totalling 6 bytes, so writev must return 6.
            iovec out[] = {{he, 2}, {nullptr, 0}, {llo, 3}, {bang, 1}};
            if (writev(fd, out, 4) != 6)
                _exit(11);
            char a[1], b[1], rest[4];
            // The three bytes arrive as 'A' in a, none in b and "BC" in rest. The record joins the
            // buffers and cuts the result to the data length: "41 42 43" for 3 bytes or more, "41
            // 42" for 2.
            iovec in[] = {{a, 1}, {b, 0}, {rest, 4}};
            if (readv(fd, in, 3) != 3)
                _exit(12);
            close(fd);
            _exit(0);
        }
        // The parent drains the six written bytes before answering, and its three bytes are what
        // complete the child's blocked readv.
        EXPECT_EQ(readExactly(pty.master, 6), "HELLO!");
        EXPECT_EQ(write(pty.master, "ABC", 3), 3);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        const auto rows = rowsOf(fetchRows(), "pm_vectors", pid);
        const Row* writeRow = nullptr;
        const Row* readRow = nullptr;
        // When a kind repeats, the later row wins.
        for (const Row& row : rows) {
            if (row.request[1] == "IRP_MJ_WRITE")
                writeRow = &row;
            if (row.request[1] == "IRP_MJ_READ")
                readRow = &row;
        }
        ASSERT_TRUE(writeRow && readRow);
        EXPECT_EQ(writeRow->request[4], c.written);
        EXPECT_EQ(writeRow->completion[3], "SUCCESS");
        EXPECT_EQ(readRow->completion[3], "SUCCESS");
        EXPECT_EQ(readRow->completion[4], c.read);
    }
}

TEST_F(AgentTest, AProgramThatEndsWithoutClosingLeavesLaterRecordsIntact) {
    PtyPair pty;
    watchOnly(pty.name);
    // One ends with the port open, one is killed while it waits in a read.
    int status = 0;
    const pid_t leaver = runChild(
        "pm_leaver",
        [&] {
            // Returns without closing the fd, so the port is still open when the process ends.
            const int fd = open(pty.name.c_str(), O_RDWR | O_NOCTTY);
            return fd >= 0 && write(fd, "A", 1) == 1 ? 0 : 1;
        },
        status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Drains the "A" so the helper later sees only its own traffic on the master.
    EXPECT_EQ(readExactly(pty.master, 1), "A");
    // The child writes to the pipe only after its open and raw setup, so once the parent reads it,
    // the child's next blocking call can only be the read.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t killed = fork();
    if (killed == 0) {
        prctl(PR_SET_NAME, "pm_killed");
        const int fd = open(pty.name.c_str(), O_RDWR | O_NOCTTY);
        if (fd < 0 || !makeRaw(fd, 1) || write(ready[1], "r", 1) != 1)
            _exit(10);
        char c;
        (void)!read(fd, &c, 1);
        _exit(11);
    }
    char r;
    ASSERT_EQ(read(ready[0], &r, 1), 1);
    close(ready[0]);
    close(ready[1]);
    // Its only blocking call after telling so is the read: wait until it sleeps.
    const std::string stat = "/proc/" + std::to_string(killed) + "/stat";
    // The state letter sits two characters after the last ')' of /proc/pid/stat. rfind is used
    // because comm may itself contain ')'; 'S' is an interruptible sleep.
    const auto asleep = [&] {
        const std::string text = readFileBytes(stat);
        const size_t paren = text.rfind(')');
        return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] == 'S';
    };
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitTimeoutMs);
    bool slept = asleep();
    // Polls every 10 ms until the reader sleeps or the deadline passes.
    for (; !slept && std::chrono::steady_clock::now() < deadline; slept = asleep())
        usleep(10000);
    // The kill and reap come before the assertions, so a timeout never leaves a blocked child
    // behind.
    kill(killed, SIGKILL);
    waitpid(killed, &status, 0);
    ASSERT_TRUE(slept) << "the reader never went to sleep";
    ASSERT_TRUE(WIFSIGNALED(status));
    // A helper run after both shows whether later records still pair and complete normally.
    const pid_t helper = runHelper(pty, "pm_helper");
    const auto rows = fetchRows();

    // Turns rows into their request names, in order.
    auto requests = [](const std::vector<Row>& list) {
        std::vector<std::string> names;
        for (const Row& row : list)
            names.push_back(row.request[1]);
        return names;
    };
    using V = std::vector<std::string>;
    // The close that the end of a process does is not a call of its own and
    // is not seen.
    const auto leaverRows = rowsOf(rows, "pm_leaver", leaver);
    EXPECT_EQ(requests(leaverRows), (V{"IRP_MJ_CREATE", "IRP_MJ_WRITE"}));
    for (const Row& row : leaverRows) {
        ASSERT_FALSE(row.completion.empty()) << row.request[1];
        EXPECT_EQ(row.completion[3], "SUCCESS");
    }
    // The read cut short by the kill still completes (with the kernel's
    // restart code, never SUCCESS).
    const auto killedRows = rowsOf(rows, "pm_killed", killed);
    ASSERT_FALSE(killedRows.empty());
    EXPECT_EQ(requests(killedRows).back(), "IRP_MJ_READ");
    ASSERT_FALSE(killedRows.back().completion.empty());
    EXPECT_NE(killedRows.back().completion[3], "SUCCESS");
    const auto helperRows = rowsOf(rows, "pm_helper", helper);
    // Each helper request must complete with SUCCESS, from the first open to the last close.
    EXPECT_EQ(requests(helperRows).front(), "IRP_MJ_CREATE");
    EXPECT_EQ(requests(helperRows).back(), "IRP_MJ_CLOSE");
    for (const Row& row : helperRows) {
        ASSERT_FALSE(row.completion.empty()) << row.request[1];
        EXPECT_EQ(row.completion[3], "SUCCESS") << row.request[1];
    }
}

// The agent serving a client of another user, who is in the dialout group:
// it becomes that user, and a port is watched only when that user could open
// it himself.
TEST(AgentAsTheClient, LooksAtPortsWithTheClientsRights) {
    if (geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    const uid_t nobody = 65534;
    const gid_t dialout = 20;
    // The client's socket pair is made by a child running as that user, so
    // that the agent sees its credentials; both ends come back here.
    int transfer[2];
    // A datagram pair made while still root carries the client's socket pair back to this process.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, transfer), 0);
    int status = 0;
    runChild(
        "pm_client",
        [&] {
            // Groups and gid must change before the uid, because once the uid is dropped the
            // process may no longer change them. The stream pair is then made as that user, so the
            // agent sees that user's credentials on it.
            if (setgroups(1, &dialout) != 0 || setresgid(nobody, nobody, nobody) != 0 ||
                setresuid(nobody, nobody, nobody) != 0)
                return 2;
            int pair[2];
            if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
                return 3;
            // One byte of ordinary data carries the SCM_RIGHTS message, so a full send returns 1.
            // The control buffer is aligned for cmsghdr and sized to hold two descriptors.
            char byte = 0;
            iovec iov{&byte, 1};
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof pair)] = {};
            msghdr msg{};
            msg.msg_iov = &iov;
            msg.msg_iovlen = 1;
            msg.msg_control = control;
            msg.msg_controllen = sizeof control;
            cmsghdr* c = CMSG_FIRSTHDR(&msg);
            c->cmsg_level = SOL_SOCKET;
            c->cmsg_type = SCM_RIGHTS;
            c->cmsg_len = CMSG_LEN(sizeof pair);
            std::memcpy(CMSG_DATA(c), pair, sizeof pair);
            return sendmsg(transfer[1], &msg, 0) == 1 ? 0 : 4;
        },
        status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    int pair[2] = {-1, -1};
    {
        char byte = 0;
        iovec iov{&byte, 1};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof pair)] = {};
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        // MSG_CMSG_CLOEXEC marks the received descriptors close-on-exec, so the spawned agent
        // inherits only what the file actions dup onto its stdin and stdout.
        ASSERT_EQ(recvmsg(transfer[0], &msg, MSG_CMSG_CLOEXEC), 1);
        std::memcpy(pair, CMSG_DATA(CMSG_FIRSTHDR(&msg)), sizeof pair);
    }
    close(transfer[0]);
    close(transfer[1]);

    // Started as pkexec would: root, with the caller named.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A dup2 target does not keep close-on-exec, so pair[1] reaches the agent as fds 0 and 1,
    // while pair[0] stays behind.
    posix_spawn_file_actions_adddup2(&actions, pair[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pair[1], STDOUT_FILENO);
    std::string agentPath = ZANTREL_PORTMOND, pkexecUid = "PKEXEC_UID=65534";
    char* argv[] = {agentPath.data(), nullptr};
    // The agent gets no environment but PKEXEC_UID.
    char* envp[] = {pkexecUid.data(), nullptr};
    pid_t agent = -1;
    ASSERT_EQ(posix_spawn(&agent, argv[0], &actions, nullptr, argv, envp), 0);
    posix_spawn_file_actions_destroy(&actions);
    // After this close the agent holds the only copy of its end, so its exit shows up at the
    // client as end of file.
    close(pair[1]);
    CaptureClient client;
    client.requestTimeoutMs = kWaitTimeoutMs;
    if (auto error = client.attach(pair[0])) {
        // Reaps the agent that ended before the skip.
        waitpid(agent, nullptr, 0);
        ASSERT_NE(error->reason.find("kernel refused"), std::string::npos) << error->reason;
        GTEST_SKIP() << error->reason;
    }
    const std::string agentStatus = readFileBytes("/proc/" + std::to_string(agent) + "/status");
    // Real, effective, saved and filesystem uid must all be 65534, and the only supplementary
    // group must be 20.
    EXPECT_NE(agentStatus.find("\nUid:\t65534\t65534\t65534\t65534\n"), std::string::npos)
        << agentStatus;
    EXPECT_NE(agentStatus.find("\nGroups:\t20 \n"), std::string::npos) << agentStatus;

    TempDir dir;
    // 0755 lets uid 65534 reach the nodes in dir. "secret" is created 0700 as root, so a name
    // inside it cannot be reached, and its reason carries the path.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    PtyPair own, closed, roots;
    ASSERT_EQ(fchown(own.slave, nobody, nobody), 0);
    ASSERT_EQ(fchown(closed.slave, nobody, nobody), 0);
    // closed belongs to uid 65534 but has mode 0, so even its owner is refused; roots stays owned
    // by root.
    ASSERT_EQ(fchmod(closed.slave, 0), 0);
    struct Case {
        std::string name;
        std::string reason; // empty: watched
    };
    std::vector<Case> cases = {
        {own.name, ""},
        {closed.name, "not permitted: Permission denied"},
        {roots.name, "not permitted: another user's pseudo-terminal"},
        {dir.path() + "/secret/ttyS0", dir.path() + "/secret/ttyS0: Permission denied"},
    };
    ASSERT_EQ(mkdir((dir.path() + "/secret").c_str(), 0700), 0);
    // The first 8250 port: through the dialout group, or not at all.
    if (access("/sys/dev/char/4:64/device", F_OK) == 0) {
        const std::string viaGroup = dir.file("ttyS0"), rootOnly = dir.file("ttyS0-root");
        // The mode passed to mknod is reduced by the umask, so the group node is chmod'ed again
        // after its chown. It is then readable through the dialout group, while the other node is
        // for root only.
        if (mknod(viaGroup.c_str(), S_IFCHR | 0660, makedev(4, 64)) == 0 &&
            mknod(rootOnly.c_str(), S_IFCHR | 0600, makedev(4, 64)) == 0 &&
            chown(viaGroup.c_str(), 0, dialout) == 0 && chmod(viaGroup.c_str(), 0660) == 0) {
            cases.push_back({viaGroup, ""});
            cases.push_back({rootOnly, "not permitted: Permission denied"});
        }
    }
    // One at a time: two names of one device would be one port.
    for (const Case& c : cases) {
        PortTable table;
        table.portNames[0] = c.name;
        const Selection answer = client.selectSerialPorts(1, table);
        ASSERT_EQ(answer.error, 0);
        EXPECT_EQ(answer.watched, c.reason.empty() ? 1u : 0u) << c.name;
        EXPECT_EQ(answer.reasons[0], c.reason) << c.name;
    }
    // Capture works with the rights the agent kept.
    PortTable table;
    table.portNames[0] = own.name;
    ASSERT_EQ(client.selectSerialPorts(1, table).watched, 1u);
    ASSERT_EQ(client.startCapture(), 0);
    const pid_t helper = runHelper(own, "pm_helper");
    bool seen = false;
    // Drains every reply. rfind(prefix, 0) == 0 tests whether the text starts with the helper's
    // "comm:pid".
    for (auto reply = client.fetchRecords(); reply.error == 0 && !reply.output.empty();
         reply = client.fetchRecords())
        for (const auto& r : parseRecords(reply.output))
            seen = seen || r.text.rfind("pm_helper:" + std::to_string(helper), 0) == 0;
    EXPECT_TRUE(seen);
    // Stops the client first, then reaps the agent.
    client.stop();
    waitpid(agent, nullptr, 0);
}

TEST(FindAgent, BesideTheProgramOnlyForRoot) {
    TempDir dir;
    // The script is written without execute permission, so findAgent must not return it.
    writeFileBytes(dir.file("zantrel-portmond"), "#!/bin/sh\n");
    EXPECT_NE(findAgent(dir.path()), dir.file("zantrel-portmond")) << "not executable";
    chmod(dir.file("zantrel-portmond").c_str(), 0755);
    if (geteuid() != 0)
        GTEST_SKIP() << "as another user needs root";
    EXPECT_EQ(findAgent(dir.path()), dir.file("zantrel-portmond"));
    // Any other user gets the installed agent or none, never a file beside
    // the program that pkexec would run as root.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    int status = 0;
    runChild(
        "pm_finder",
        [&] {
            // The gid is dropped before the uid, while setgid is still permitted.
            if (setgid(65534) != 0 || setuid(65534) != 0)
                return 2;
            const std::string found = findAgent(dir.path());
            return found.empty() || found == installedAgentPath() ? 0 : 1;
        },
        status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace
} // namespace portmon
