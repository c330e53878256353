#pragma once

// The port monitor page's way to the capture agent: starting it (directly as
// root, else through pkexec), the requests it answers, and stopping it.
//
// One object per agent, used from one thread at a time. start() blocks while
// pkexec asks for the password (run it off the GUI thread); the requests are
// answered at once. A fetched buffer is read with parseRecords and
// splitFields, its time stamps with unixMsFromFileTime (capture_records.h).

#include "portmon/capture_records.h"
#include "portmon/protocol.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace portmon {

// A failure to start or reach the agent: message is what the page shows
// first ("加载驱动程序时出错!"), reason the second line (why).
struct CaptureError {
    std::string message;
    std::string reason;
    bool operator==(const CaptureError&) const = default;
};

inline constexpr char kLoadFailedMessage[] = "加载驱动程序时出错!";
inline constexpr char kCommunicationMessage[] = "驱动程序通讯错!";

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
    std::string agentPath;  // the zantrel-portmond executable (see findAgent)
    std::string socketPath; // empty: the user's runtime folder, else a private temporary one
    std::string pkexecPath = "pkexec";
    int readyTimeoutMs = 120000; // pkexec waits for the user's password
    // Through pkexec, or directly; unset: directly only when already root.
    std::optional<bool> usePkexec;
};

// The agent beside the program (a build or a portable copy), else the
// installed one; empty when neither exists.
std::string findAgent(const std::string& executableDir);

// Request encodings, shared with tests.
std::vector<uint8_t> encodePortSelection(uint32_t mask, const PortTable& table);
std::vector<uint8_t> encodeFilter(const CaptureFilter& filter);

class CaptureClient {
public:
    CaptureClient() = default;
    ~CaptureClient();
    CaptureClient(const CaptureClient&) = delete;
    CaptureClient& operator=(const CaptureClient&) = delete;

    // Starts the agent and connects to it.
    std::optional<CaptureError> start(const StartOptions& options);
    // Connects to an agent that already listens at socketPath.
    std::optional<CaptureError> connectTo(const std::string& socketPath);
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
    // The mask of the ports being watched, or the errno value.
    struct Selection {
        int error = 0;
        uint32_t watched = 0;
    };
    Selection selectSerialPorts(uint32_t mask, const PortTable& table);
    Selection selectParallelPorts(uint32_t mask, const PortTable& table);
    // One buffer of records (empty when none are pending).
    Reply fetchRecords();

    pid_t agentPid() const { return m_agent; }
    const std::string& socketPath() const { return m_socketPath; }

private:
    Selection select(uint32_t code, uint32_t mask, const PortTable& table);
    int m_fd = -1;
    pid_t m_agent = -1;
    std::string m_socketPath;
    std::string m_tempFolder; // made for the socket when the user has no runtime folder
};

} // namespace portmon
