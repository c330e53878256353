// The agent's socket, session and records against the client, with a fake
// capture source in place of the kernel.
#include "fake_capture_source.h"
#include "portmon/agent/port_scope.h"
#include "portmon/capture_client.h"
#include "tests/portmon/pty_helper.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace portmon {
namespace {

// Offset 8 is c_cflag in the Linux termios layout. All other bytes stay zero, so no flow-control
// flags are set.
std::vector<uint8_t> termios115200() {
    std::vector<uint8_t> t(PM_ARG_SIZE, 0);
    const uint32_t cflag = 0010002 | 0000060; // B115200 | CS8
    std::memcpy(t.data() + 8, &cflag, 4);
    return t;
}

// At most sizeof e.arg bytes are copied, and arg_valid records how many, e.g. 36 for a termios cut
// to 36 bytes. An empty arg leaves arg_valid as makeEvent set it.
pm_event withIoctl(pm_event e, uint32_t cmd, const std::vector<uint8_t>& arg, uint64_t value = 0) {
    e.cmd = cmd;
    e.arg_value = value;
    if (!arg.empty()) {
        std::memcpy(e.arg, arg.data(), std::min(arg.size(), sizeof e.arg));
        e.arg_valid = static_cast<uint8_t>(std::min(arg.size(), sizeof e.arg));
    }
    return e;
}

class CaptureSocketTest : public ::testing::Test {
protected:
    // The agent's server on one end of a socket pair, the client on the other.
    void connect() {
        // The server runs on its own thread with this process's uid as the caller, and run's
        // result is kept in runResult. attach must succeed on the other end.
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        serverFd = pair[1];
        server = std::make_unique<CaptureServer>(source, serverFd, getuid());
        thread = std::thread([this] { runResult = server->run(); });
        ASSERT_EQ(client.attach(pair[0]), std::nullopt);
    }

    void connectAndWatch() {
        connect();
        PortTable table;
        table.portNames[0] = pty.name;
        ASSERT_EQ(client.selectSerialPorts(1, table).watched, 1u);
        ASSERT_EQ(client.setDataFormat(true), 0);
        ASSERT_EQ(client.setDataLength(64), 0);
        ASSERT_EQ(client.startCapture(), 0);
    }

    // Every record pending, fetched until the agent has none left.
    std::vector<CaptureRecord> fetchAll() {
        // Each reply must fit kFetchBufferSize. The loop ends at the first empty reply or error.
        std::vector<CaptureRecord> all;
        while (true) {
            auto reply = client.fetchRecords();
            EXPECT_EQ(reply.error, 0);
            EXPECT_LE(reply.output.size(), kFetchBufferSize);
            if (reply.error != 0 || reply.output.empty())
                return all;
            for (auto& r : parseRecords(reply.output))
                all.push_back(std::move(r));
        }
    }

    // The usual life of a port in one thread: open, set the line, write,
    // read, a failing ioctl, close.
    void pushSession(uint32_t tid, const char* comm) {
        // Six requests and their completions give twelve records. A write is a single PM_WHOLE
        // event that yields both its request and its completion.
        const uint32_t d = pty.dev;
        source.push(makeEvent(PM_OPEN, PM_ENTRY, tid, d, comm));
        source.push(makeEvent(PM_OPEN, PM_EXIT, tid, d, comm, 0));
        source.push(
            withIoctl(makeEvent(PM_IOCTL, PM_ENTRY, tid, d, comm), 0x5402, termios115200()));
        source.push(
            withIoctl(makeEvent(PM_IOCTL, PM_EXIT, tid, d, comm, 0), 0x5402, termios115200()));
        // A write comes as one event at its exit.
        source.push(makeEvent(PM_WRITE, PM_WHOLE, tid, d, comm, 5, "HELLO"));
        source.push(makeEvent(PM_READ, PM_ENTRY, tid, d, comm));
        source.push(makeEvent(PM_READ, PM_EXIT, tid, d, comm, 2, "OK"));
        source.push(withIoctl(makeEvent(PM_IOCTL, PM_ENTRY, tid, d, comm), 0x5415, {}));
        // A negative result is an error code; the expectations show this one as ENOTTY.
        source.push(withIoctl(makeEvent(PM_IOCTL, PM_EXIT, tid, d, comm, -25), 0x5415, {}));
        source.push(makeEvent(PM_CLOSE, PM_ENTRY, tid, d, comm));
        source.push(makeEvent(PM_CLOSE, PM_EXIT, tid, d, comm, 0));
    }

    void TearDown() override {
        // Stopping the client first ends the server's run; joining before that would wait forever.
        client.stop();
        if (thread.joinable())
            thread.join();
        if (serverFd >= 0)
            close(serverFd);
    }

    FakeCaptureSource source;
    int serverFd = -1;
    PtyPair pty;
    std::unique_ptr<CaptureServer> server;
    std::thread thread;
    std::atomic<int> runResult{-1};
    CaptureClient client;
};

TEST_F(CaptureSocketTest, SelectionAnswersOnlyCharacterDevicesThatExist) {
    connect();
    PtyPair other;
    PortTable table;
    table.portNames = {pty.name, "/nonexistent/ttyS9", other.name, "/etc/passwd", "", pty.name};
    table.deviceNames[0] = "pty";
    // Bit 2 is not asked for; bit 4 names nothing; bit 5 repeats bit 0's device.
    const auto answer = client.selectSerialPorts(0b111011, table);
    EXPECT_EQ(answer.error, 0);
    EXPECT_EQ(answer.watched, 0b000001u);
    EXPECT_EQ(answer.reasons[1], "/nonexistent/ttyS9: No such file or directory");
    EXPECT_EQ(answer.reasons[3], "not a character device");
    EXPECT_EQ(answer.reasons[4], "no port name");
    EXPECT_EQ(answer.reasons[5], "the same device as a port before it");
    // The fake source sees device numbers, so exactly one device reached it.
    EXPECT_EQ(source.watched(), std::vector<uint32_t>{pty.dev});

    // The parallel table is watched alongside, not instead.
    PortTable parallel;
    // Slot 3 of the parallel table is independent of slot 3 of the serial table. The sort is there
    // because the order of the watched set is not relied on.
    parallel.portNames[3] = other.name;
    EXPECT_EQ(client.selectParallelPorts(0b1000, parallel).watched, 0b1000u);
    auto watched = source.watched();
    std::sort(watched.begin(), watched.end());
    EXPECT_EQ(watched,
              (std::vector<uint32_t>{std::min(pty.dev, other.dev), std::max(pty.dev, other.dev)}));
    // Clearing the parallel table leaves the serial watch as it was.
    EXPECT_EQ(client.selectParallelPorts(0, parallel).watched, 0u);
    EXPECT_EQ(source.watched(), std::vector<uint32_t>{pty.dev});

    // A short selection is refused, not read past its end.
    EXPECT_EQ(client.request(kSelectSerialPorts, std::vector<uint8_t>(100)).error, EINVAL);
    EXPECT_EQ(client.request(0x83079999).error, ENOTTY);
}

TEST_F(CaptureSocketTest, RequestsAndCompletionsBecomeRecords) {
    connectAndWatch();
    EXPECT_TRUE(source.enabled());
    pushSession(100, "pm_helper");
    const auto records = fetchAll();

    // Every expected text carries pid 4711 whatever tid is pushed, so the tid never shows in the
    // text.
    const std::string app = "pm_helper:4711\t";
    const std::string port = "\t" + pty.name + "\t\t";
    struct Expected {
        uint32_t sequence;
        uint8_t kind;
        std::string text;
    };
    // A completion shares its request's sequence number; its first three fields are empty, then
    // come the result and the data.
    const Expected expected[] = {
        {1, kRecordRequest, app + "IRP_MJ_CREATE" + port},
        {1, kRecordCompletion, "\t\t\tSUCCESS\t"},
        {2, kRecordRequest,
         app + "IRP_MJ_DEVICE_CONTROL TCSETS" + port + "115200 8N1, no flow control"},
        {2, kRecordCompletion, "\t\t\tSUCCESS\t"},
        {3, kRecordRequest, app + "IRP_MJ_WRITE" + port + "48 45 4C 4C 4F"},
        {3, kRecordCompletion, "\t\t\tSUCCESS\t"},
        {4, kRecordRequest, app + "IRP_MJ_READ" + port},
        {4, kRecordCompletion, "\t\t\tSUCCESS\t4F 4B"},
        {5, kRecordRequest, app + "IRP_MJ_DEVICE_CONTROL TIOCMGET" + port},
        {5, kRecordCompletion, "\t\t\tENOTTY\t"},
        {6, kRecordRequest, app + "IRP_MJ_CLOSE" + port},
        {6, kRecordCompletion, "\t\t\tSUCCESS\t"},
    };
    ASSERT_EQ(records.size(), std::size(expected));
    // Checks the stamp within a minute of now, which tests the conversion through
    // unixMsFromFileTime.
    const int64_t nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].sequence, expected[i].sequence) << i;
        EXPECT_EQ(records[i].kind, expected[i].kind) << i;
        EXPECT_EQ(records[i].text, expected[i].text) << i;
        EXPECT_NEAR(double(unixMsFromFileTime(records[i].fileTime)), double(nowMs), 60000.0) << i;
    }
}

TEST_F(CaptureSocketTest, ControlCharactersInNamesCannotMakeUpFields) {
    connectAndWatch();
    // A tab or newline in comm would start a new field or record, so each is shown as '?'.
    source.push(makeEvent(PM_CLOSE, PM_ENTRY, 1, pty.dev, "a\tb\nc"));
    const auto records = fetchAll();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, "a?b?c:4711\tIRP_MJ_CLOSE\t" + pty.name + "\t\t");
}

TEST_F(CaptureSocketTest, CompletionsFindTheirRequestWhenThreadsInterleave) {
    connectAndWatch();
    const uint32_t d = pty.dev;
    // The reader's entry takes sequence 1 and the writer's whole event takes 2. The reader's exit
    // then completes 1, so the completions arrive as 2, then 1, and "42" is the hex of 'B'.
    source.push(makeEvent(PM_READ, PM_ENTRY, 1, d, "reader"));
    source.push(makeEvent(PM_WRITE, PM_WHOLE, 2, d, "writer", -11, "A"));
    source.push(makeEvent(PM_READ, PM_EXIT, 1, d, "reader", 1, "B"));
    // An exit whose entry was never seen (capture started in between) is dropped.
    source.push(makeEvent(PM_CLOSE, PM_EXIT, 3, d, "late", 0));
    const auto records = fetchAll();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[2].sequence, 2u);
    EXPECT_EQ(records[2].text, "\t\t\tEAGAIN\t");
    EXPECT_EQ(records[3].sequence, 1u);
    EXPECT_EQ(records[3].text, "\t\t\tSUCCESS\t42");
}

TEST_F(CaptureSocketTest, IoctlDetails) {
    connectAndWatch();
    // Native byte order, as the agent would read a 4-byte argument.
    auto u32 = [](uint32_t v) {
        std::vector<uint8_t> b(4);
        std::memcpy(b.data(), &v, 4);
        return b;
    };
    std::vector<uint8_t> termiosOnly = termios115200();
    // Only the first 36 bytes of the termios are readable at exit.
    termiosOnly.resize(36);
    struct Case {
        uint32_t cmd;
        std::vector<uint8_t> argAtEntry, argAtExit;
        uint64_t value;
        int64_t result;
        std::string request, content, completion;
    };
    // Content comes from the entry argument or arg_value, while the completion data comes from the
    // exit argument. An unknown command is shown as eight hex digits, and a failed get shows no
    // data.
    const Case cases[] = {
        {0x540B, {}, {}, 2, 0, "IRP_MJ_DEVICE_CONTROL TCFLSH", "TCIOFLUSH", "\t\t\tSUCCESS\t"},
        {0x5415,
         {},
         u32(0x026),
         0,
         0,
         "IRP_MJ_DEVICE_CONTROL TIOCMGET",
         "",
         "\t\t\tSUCCESS\tDTR RTS CTS"},
        {0x5416, u32(0x002), {}, 0, 0, "IRP_MJ_DEVICE_CONTROL TIOCMBIS", "DTR", "\t\t\tSUCCESS\t"},
        // A termios read at exit with only its 36 bytes readable.
        {0x5401,
         {},
         termiosOnly,
         0,
         0,
         "IRP_MJ_DEVICE_CONTROL TCGETS",
         "",
         "\t\t\tSUCCESS\t115200 8N1, no flow control"},
        // A failed get has nothing to show.
        {0x5401, {}, termiosOnly, 0, -5, "IRP_MJ_DEVICE_CONTROL TCGETS", "", "\t\t\tEIO\t"},
        {0x1234, {}, {}, 0, -25, "IRP_MJ_DEVICE_CONTROL 0x00001234", "", "\t\t\tENOTTY\t"},
    };
    // Each case is fetched before the next is pushed, so exactly its two records come back.
    for (const auto& c : cases) {
        source.push(withIoctl(makeEvent(PM_IOCTL, PM_ENTRY, 5, pty.dev, "io"), c.cmd, c.argAtEntry,
                              c.value));
        source.push(withIoctl(makeEvent(PM_IOCTL, PM_EXIT, 5, pty.dev, "io", c.result), c.cmd,
                              c.argAtExit, c.value));
        const auto records = fetchAll();
        ASSERT_EQ(records.size(), 2u) << c.request;
        EXPECT_EQ(records[0].text, "io:4711\t" + c.request + "\t" + pty.name + "\t\t" + c.content);
        EXPECT_EQ(records[1].text, c.completion) << c.request;
    }
}

TEST_F(CaptureSocketTest, FilterDecidesWhichRequestsAndCompletionsAppear) {
    connectAndWatch();
    struct Case {
        CaptureFilter filter;
        std::vector<std::string> requests;
    };
    // The six request names pushSession produces, in order.
    const std::vector<std::string> all = {
        "IRP_MJ_CREATE", "IRP_MJ_DEVICE_CONTROL TCSETS",   "IRP_MJ_WRITE",
        "IRP_MJ_READ",   "IRP_MJ_DEVICE_CONTROL TIOCMGET", "IRP_MJ_CLOSE"};
    // include is a ';' list with '*' wildcards that the process name can also match, as
    // "PM_HELPER" matching everything shows. With the third member false IRP_MJ_READ disappears;
    // with the fourth false IRP_MJ_WRITE does.
    const Case cases[] = {
        {{"*", "", true, true}, all},
        {{"IRP_MJ_READ;IRP_MJ_WRITE", "", true, true}, {"IRP_MJ_WRITE", "IRP_MJ_READ"}},
        {{"*", "IRP_MJ_DEVICE_CONTROL", true, true},
         {"IRP_MJ_CREATE", "IRP_MJ_WRITE", "IRP_MJ_READ", "IRP_MJ_CLOSE"}},
        {{"*", "*TIOCMGET", true, true},
         {"IRP_MJ_CREATE", "IRP_MJ_DEVICE_CONTROL TCSETS", "IRP_MJ_WRITE", "IRP_MJ_READ",
          "IRP_MJ_CLOSE"}},
        {{"*", "", false, true},
         {"IRP_MJ_CREATE", "IRP_MJ_DEVICE_CONTROL TCSETS", "IRP_MJ_WRITE",
          "IRP_MJ_DEVICE_CONTROL TIOCMGET", "IRP_MJ_CLOSE"}},
        {{"IRP_MJ_READ;IRP_MJ_WRITE", "", true, false}, {"IRP_MJ_READ"}},
        {{"PM_HELPER", "", true, true}, all},
        {{"OTHER*", "", true, true}, {}},
        {{"*", "PM_HELPER", true, true}, {}},
        // An empty include text means everything.
        {{"", "", true, true}, all},
    };
    for (const auto& c : cases) {
        // Discarding first keeps the previous case's records out of the count. Equal counts mean a
        // filtered-out request also loses its completion.
        ASSERT_EQ(client.discardRecords(), 0);
        ASSERT_EQ(client.setFilter(c.filter), 0);
        pushSession(7, "pm_helper");
        std::vector<std::string> requests;
        size_t completions = 0;
        for (const auto& r : fetchAll()) {
            const auto fields = splitFields(r.text);
            if (r.kind == kRecordRequest)
                requests.push_back(fields.at(1));
            else
                ++completions;
        }
        EXPECT_EQ(requests, c.requests) << c.filter.include << " / " << c.filter.exclude;
        EXPECT_EQ(completions, c.requests.size()) << c.filter.include << " / " << c.filter.exclude;
    }
}

TEST_F(CaptureSocketTest, DataFormatAndLength) {
    connectAndWatch();
    ASSERT_EQ(client.setDataFormat(false), 0);
    ASSERT_EQ(client.setDataLength(3), 0);
    EXPECT_EQ(source.dataLength(), 3u);
    // Cut to the 3-byte length, and in the text format the tab is shown as '.', giving "HE.".
    source.push(makeEvent(PM_WRITE, PM_WHOLE, 1, pty.dev, "w", 6, "HE\tLLO"));
    auto records = fetchAll();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(splitFields(records[0].text).at(4), "HE.");

    // Above the largest length the agent keeps to it.
    ASSERT_EQ(client.setDataLength(100000), 0);
    // A length above the largest is clamped rather than refused; a 2-byte payload is refused with
    // EINVAL.
    EXPECT_EQ(source.dataLength(), kMaxDataLength);
    EXPECT_EQ(client.request(kDataLength, {1, 2}).error, EINVAL);
}

TEST_F(CaptureSocketTest, NothingIsRecordedWhileStopped) {
    connectAndWatch();
    ASSERT_EQ(client.stopCapture(), 0);
    // Stopping turns the source off, so the pushed events produce nothing.
    EXPECT_FALSE(source.enabled());
    pushSession(1, "pm_helper");
    EXPECT_TRUE(fetchAll().empty());
    ASSERT_EQ(client.startCapture(), 0);
    pushSession(1, "pm_helper");
    // The twelve records are pushSession's six pairs.
    EXPECT_EQ(fetchAll().size(), 12u);
}

TEST_F(CaptureSocketTest, KernelDropsAreReportedOnce) {
    connectAndWatch();
    // The count is cumulative: 3 is reported once, and going from 3 to 5 reports only the
    // difference, 2.
    source.setDropped(3);
    auto records = fetchAll();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, kRecordNotice);
    EXPECT_EQ(records[0].text,
              "zantrel-portmond\tEVENTS LOST\t\t3 events dropped by the kernel (buffer full)\t");
    EXPECT_TRUE(fetchAll().empty());
    source.setDropped(5);
    records = fetchAll();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NE(records[0].text.find("\t2 events dropped"), std::string::npos);
}

TEST_F(CaptureSocketTest, LargeBacklogComesInWholeRecordsInOrder) {
    connectAndWatch();
    ASSERT_EQ(client.setDataLength(kMaxDataLength), 0);
    const std::string big(kMaxDataLength, 'Z');
    // Forty writes at the largest length do not fit one reply, so the backlog must take more than
    // one fetch. Each byte shows as two hex digits and a space, with none after the last, hence 3
    // * length - 1.
    const uint32_t writes = 40;
    for (uint32_t i = 0; i < writes; ++i) {
        source.push(makeEvent(PM_WRITE, PM_WHOLE, 9, pty.dev, "bulk", kMaxDataLength, big));
    }
    size_t fetches = 0;
    std::vector<CaptureRecord> all;
    while (true) {
        auto reply = client.fetchRecords();
        ASSERT_EQ(reply.error, 0);
        ASSERT_LE(reply.output.size(), kFetchBufferSize);
        if (reply.output.empty())
            break;
        ++fetches;
        for (auto& r : parseRecords(reply.output))
            all.push_back(std::move(r));
    }
    ASSERT_EQ(all.size(), 2 * writes);
    EXPECT_GT(fetches, 1u);
    for (uint32_t i = 0; i < writes; ++i) {
        EXPECT_EQ(all[2 * i].sequence, i + 1);
        EXPECT_EQ(splitFields(all[2 * i].text).at(4).size(), kMaxDataLength * 3 - 1);
        EXPECT_EQ(all[2 * i + 1].sequence, i + 1);
    }
}

TEST_F(CaptureSocketTest, BacklogStaysInOrderWhenRecordsArriveBetweenFetches) {
    connectAndWatch();
    ASSERT_EQ(client.setDataLength(kMaxDataLength), 0);
    const std::string big(kMaxDataLength, 'Z');
    // A fetch takes at most two of the large requests; more come in between, so
    // the agent's queue is fetched from the front while it grows at the back.
    uint32_t pushed = 0;
    std::vector<CaptureRecord> all;
    auto pushWrites = [&](uint32_t n) {
        for (uint32_t i = 0; i < n; ++i, ++pushed) {
            source.push(makeEvent(PM_WRITE, PM_WHOLE, 9, pty.dev, "bulk", 1,
                                  pushed % 2 ? big : std::string("x")));
        }
    };
    for (uint32_t round = 0; round < 12; ++round) {
        pushWrites(round % 3 + 4);
        auto reply = client.fetchRecords();
        ASSERT_EQ(reply.error, 0);
        ASSERT_LE(reply.output.size(), kFetchBufferSize);
        ASSERT_FALSE(reply.output.empty()) << round;
        size_t wholeBytes = 0;
        for (auto& r : parseRecords(reply.output)) {
            // The strides of the parsed records must add up to the reply's size, so no reply ends
            // in a partial record.
            wholeBytes += recordStride(r.text.size());
            all.push_back(std::move(r));
        }
        EXPECT_EQ(wholeBytes, reply.output.size()) << round;
    }
    for (auto& r : fetchAll())
        all.push_back(std::move(r));
    ASSERT_EQ(all.size(), 2 * size_t(pushed));
    // Record 2i is request i + 1 and record 2i + 1 its completion, across every fetch.
    for (uint32_t i = 0; i < pushed; ++i) {
        EXPECT_EQ(all[2 * i].sequence, i + 1);
        EXPECT_EQ(all[2 * i].kind, kRecordRequest);
        EXPECT_EQ(splitFields(all[2 * i].text).at(4).size(), i % 2 ? kMaxDataLength * 3 - 1 : 2);
        EXPECT_EQ(all[2 * i + 1].sequence, i + 1);
        EXPECT_EQ(all[2 * i + 1].kind, kRecordCompletion);
    }
}

TEST_F(CaptureSocketTest, TheServerEndsWithItsClientAndCaptureGoesOff) {
    connectAndWatch();
    EXPECT_TRUE(source.enabled());
    // When the client ends, run must return 0 and switch the source off.
    client.stop();
    thread.join();
    EXPECT_EQ(runResult, 0);
    EXPECT_FALSE(source.enabled());
}

// Which device numbers are ports: by major and minor, the node's owner and
// what sysfs says about the device.
TEST(PortScope, RefusesTheSystemsTerminalsAndOtherUsersPtys) {
    const uid_t me = 1000, other = 1001;
    const std::string system =
        "not a port: the system's terminal, console or pseudo-terminal multiplexer";
    struct Case {
        const char* what;
        unsigned major, minor;
        uid_t owner;
        bool ttyHardware;
        std::string refusal; // empty: a port
    };
    const Case cases[] = {
        {"/dev/tty", 5, 0, 0, false, system},
        {"/dev/console", 5, 1, 0, true, system},
        {"/dev/ptmx", 5, 2, 0, false, system},
        {"/dev/tty0", 4, 0, 0, false, "not a port: a virtual console"},
        {"/dev/tty63", 4, 63, me, false, "not a port: a virtual console"},
        {"/dev/vcs1", 7, 1, me, false, "not a port: a virtual console"},
        {"/dev/ttyS0", 4, 64, 0, true, ""},
        {"/dev/ttyp0", 3, 0, me, false, "not a port: a legacy pseudo-terminal"},
        {"own pty", 136, 3, me, false, ""},
        {"own pty, high major", 143, 3, me, false, ""},
        {"another user's pty", 136, 4, other, false,
         "not permitted: another user's pseudo-terminal"},
        {"root's pty", 136, 5, 0, false, "not permitted: another user's pseudo-terminal"},
        {"/dev/ttyUSB0", 188, 0, 0, true, ""},
        {"/dev/ttyACM0", 166, 0, 0, true, ""},
        {"/dev/parport0", 99, 0, 0, false, ""},
        {"/dev/lp0", 6, 0, 0, false, ""},
        {"/dev/input/event0 (not a tty)", 13, 64, 0, false, "not a serial or parallel port"},
        {"/dev/null", 1, 3, 0, false, "not a serial or parallel port"},
    };
    for (const Case& c : cases) {
        // nullopt means a port; value_or("") lets it be compared with the empty refusal.
        const auto refusal = refusalFor(c.major, c.minor, c.owner, me, c.ttyHardware);
        EXPECT_EQ(refusal.value_or(""), c.refusal) << c.what;
    }
}

// Starting reports why the agent did not come up.
TEST(CaptureClientStart, FailuresCarryTheReason) {
    TempDir dir;
    // Each script is made executable so that start gets as far as running it.
    auto script = [&](const std::string& name, const std::string& body) {
        const std::string path = dir.file(name);
        writeFileBytes(path, "#!/bin/sh\n" + body + "\n");
        chmod(path.c_str(), 0755);
        return path;
    };
    const std::string refusing = script(
        "agent", "echo 'the kernel refused the BPF program: Operation not permitted' >&2; exit 3");
    const std::string cancelled = script("pkexec-cancel", "exit 126");
    const std::string denied =
        script("pkexec-deny",
               "echo 'Error executing command as another user: Not authorized' >&2; exit 127");
    struct Case {
        StartOptions options;
        std::string reason;
    };
    // The reason comes from the agent's stderr, the pkexec exit codes 126 and 127, the missing
    // file's error, an exit without a greeting, or the greeting's own text.
    const Case cases[] = {
        {{.agentPath = refusing, .usePkexec = false},
         "the kernel refused the BPF program: Operation not permitted"},
        {{.agentPath = refusing, .pkexecPath = cancelled, .usePkexec = true},
         "pkexec cancelled: the authentication was dismissed"},
        {{.agentPath = refusing, .pkexecPath = denied, .usePkexec = true},
         "not permitted: Error executing command as another user: Not authorized"},
        {{.agentPath = dir.file("none"), .usePkexec = false},
         dir.file("none") + ": No such file or directory"},
        {{.agentPath = script("silent", "exit 0"), .usePkexec = false},
         "the capture agent ended before it was ready"},
        // What the agent says in its greeting when it cannot serve.
        {{.agentPath = script("greets", "printf '\\015\\0\\0\\0\\011\\0\\0\\0no access'; exit 2"),
          .usePkexec = false},
         "no access"},
    };
    for (const auto& c : cases) {
        CaptureClient client;
        const auto error = client.start(c.options);
        ASSERT_TRUE(error.has_value()) << c.reason;
        // Every failure carries the same message, only the reason differs, and the client is left
        // disconnected.
        EXPECT_EQ(error->message, "加载驱动程序时出错!");
        EXPECT_EQ(error->reason, c.reason);
        EXPECT_FALSE(client.connected());
    }
}

} // namespace
} // namespace portmon
