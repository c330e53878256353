#pragma once

// The way to the capture agent: starting it (directly as root, else through
// pkexec) with one end of a socket pair as its standard input and output, the
// request encodings, and a plain blocking client for tools and tests. The
// port monitor page uses AgentConnection (agent_connection.h) instead, which
// never blocks. A fetched buffer is read with parseRecords and splitFields,
// its time stamps with unixMsFromFileTime (capture_records.h).

#include "portmon/capture_records.h"
#include "portmon/protocol.h"

#include <QtGlobal>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <variant>
#include <vector>

namespace portmon {

// A failure to start or reach the agent: message is what the page shows
// first ("加载驱动程序时出错!"), reason the second line (why).
struct CaptureError {
    std::string message;
    std::string reason;
    bool operator==(const CaptureError&) const = default;
};

inline constexpr char kLoadFailedMessage[] =
    QT_TRANSLATE_NOOP("PortMonitor", "加载驱动程序时出错!");
inline constexpr char kCommunicationMessage[] = QT_TRANSLATE_NOOP("PortMonitor", "驱动程序通讯错!");

// A port table as the selection request carries it: entry i is bit i.
struct PortTable {
    std::array<std::string, kPortCount> portNames;
    std::array<std::string, kPortCount> deviceNames;
};

struct CaptureFilter {
    std::string include = "*"; // at most 128 bytes are sent
    std::string exclude;
    bool recordReads = true;
    bool recordWrites = true;
};

struct StartOptions {
    std::string agentPath; // the zantrel-portmond executable (see findAgent)
    std::string pkexecPath = "pkexec";
    int readyTimeoutMs = 120000; // pkexec waits for the user's password
    // Through pkexec, or directly; unset: directly only when already root.
    std::optional<bool> usePkexec;
};

// The agent to start: as root (tests, a build tree run by root) the one
// beside the program when there is one; otherwise only the installed one,
// owned by root, which the polkit policy names, so that pkexec never runs a
// file the user could have changed. Empty when there is none.
std::string findAgent(const std::string& executableDir);
// Where the installed agent is.
std::string installedAgentPath();

// A started agent: our end of the socket pair, the process (pkexec or the
// agent) and the read end of its standard error. Descriptors are the
// receiver's to close.
struct AgentProcess {
    int fd = -1;
    pid_t pid = -1;
    int errorFd = -1;
    bool viaPkexec = false;
};
// Starts the agent without waiting for it (posix_spawn, safe in a threaded
// program). The greeting then says whether it serves.
std::variant<AgentProcess, CaptureError> spawnAgent(const StartOptions& options);

// Why a start failed, from what the agent or pkexec said and how it ended
// (exited: status is waitpid's).
std::string startFailureReason(const std::string& greetingText, const std::string& errorOutput,
                               bool exited, int status, bool viaPkexec);

// Request encodings, shared with tests.
std::vector<uint8_t> encodePortSelection(uint32_t mask, const PortTable& table);
std::vector<uint8_t> encodeFilter(const CaptureFilter& filter);
std::vector<uint8_t> encodeValue(uint32_t value);

// The answer to a port selection: the watched mask and, per port that is not
// watched, the agent's reason.
struct Selection {
    int error = 0;
    uint32_t watched = 0;
    std::array<std::string, kPortCount> reasons;
};
Selection decodeSelection(const std::vector<uint8_t>& output);

// Blocking client: each request waits for its answer (up to the time-out).
class CaptureClient {
public:
    CaptureClient() = default;
    ~CaptureClient();
    CaptureClient(const CaptureClient&) = delete;
    CaptureClient& operator=(const CaptureClient&) = delete;

    // Starts the agent and waits for its greeting.
    std::optional<CaptureError> start(const StartOptions& options);
    // Takes a connected socket (an agent served in this process by tests)
    // and waits for its greeting.
    std::optional<CaptureError> attach(int fd);
    bool connected() const { return m_fd >= 0; }
    // Disconnects (the agent then exits) and reaps the agent process.
    void stop();

    struct Reply {
        int error = 0; // 0 = success, else errno (EPIPE when the agent is gone)
        std::vector<uint8_t> output;
    };
    Reply request(uint32_t code, const std::vector<uint8_t>& input = {});

    // The requests; a failure returns the errno value.
    int startCapture();
    int stopCapture();
    int discardRecords();
    int setFilter(const CaptureFilter& filter);
    int setDataFormat(bool hex);
    int setDataLength(uint32_t length);
    Selection selectSerialPorts(uint32_t mask, const PortTable& table);
    Selection selectParallelPorts(uint32_t mask, const PortTable& table);
    // One buffer of records (empty when none are pending).
    Reply fetchRecords();

    pid_t agentPid() const { return m_agent; }
    int requestTimeoutMs = 10000;

private:
    std::optional<CaptureError> awaitGreeting(int timeoutMs, int errorFd, bool viaPkexec);
    int m_fd = -1;
    pid_t m_agent = -1;
};

} // namespace portmon
