#pragma once

// The agent's side of the socket: one client of one uid, requests answered
// from a capture source (the BPF programs, or a fake one in tests).

#include "portmon/agent/capture_event.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace portmon {

class CaptureSource {
public:
    virtual ~CaptureSource() = default;
    // Readable when events are waiting.
    virtual int eventFd() const = 0;
    virtual void drain(const std::function<void(const pm_event&)>& sink) = 0;
    // Device numbers (kernel encoding) to watch; replaces the earlier set.
    virtual bool watch(const std::vector<uint32_t>& devices, std::string& error) = 0;
    // The paths of the watched devices as programs may open them, so that a
    // failed open (no descriptor to look at) is recognised; replaces the
    // earlier set.
    virtual void watchPaths(const std::vector<std::pair<std::string, uint32_t>>& paths) {
        (void)paths;
    }
    virtual void setDataLength(uint32_t length) = 0;
    virtual void setEnabled(bool enabled) = 0;
    // Events the kernel could not hand over, counted since the start.
    virtual uint64_t droppedEvents() = 0;
};

// Turns requests and events into replies and records; no socket in here.
class CaptureSession {
public:
    explicit CaptureSession(CaptureSource& source);
    // Returns 0 or an errno value; output receives the reply bytes.
    int handle(uint32_t code, const std::vector<uint8_t>& input, std::vector<uint8_t>& output);
    void onEvent(const pm_event& event);

private:
    struct Pending {
        uint32_t sequence;
        bool shown;
    };
    int selectPorts(int table, const std::vector<uint8_t>& input, std::vector<uint8_t>& output);
    void queue(uint8_t kind, uint32_t sequence, uint64_t timeNs, std::string text);
    void reportLosses();
    // An event of phase PM_WHOLE is both: a request and its completion.
    void onRequest(const pm_event& event);
    void onCompletion(const pm_event& event);
    std::span<const uint8_t> dataOf(const pm_event& event) const;
    bool passesFilter(const std::string& app, const std::string& request,
                      const std::string& port) const;

    CaptureSource& m_source;
    bool m_capturing = false;
    bool m_hex = false;
    uint32_t m_dataLength = 64;
    std::string m_include = "*";
    std::string m_exclude;
    bool m_logReads = true;
    bool m_logWrites = true;
    std::map<uint32_t, std::string> m_portNames[2]; // device -> port name, serial/parallel
    std::vector<std::pair<std::string, uint32_t>> m_portPaths[2]; // path -> device, the same
    std::map<uint32_t, Pending> m_pending;                        // by thread id
    // The records not fetched yet, one after the other from m_queueHead on,
    // and the size of each, so that a fetch hands over whole ones.
    std::vector<uint8_t> m_queue;
    size_t m_queueHead = 0;
    std::deque<uint32_t> m_recordSizes;
    uint32_t m_sequence = 0;
    uint64_t m_droppedReported = 0;
    uint64_t m_recordsLost = 0;
    uint64_t m_recordsLostReported = 0;
    int64_t m_monoToUnixNs = 0;
};

struct ServerOptions {
    std::string socketPath;
    uid_t allowedUid = 0;
    int firstClientTimeoutMs = 30000;
};

class CaptureServer {
public:
    CaptureServer(CaptureSource& source, ServerOptions options);
    ~CaptureServer();
    // Creates the socket (mode 0600, owned by the allowed uid); an error text or empty.
    std::string listen();
    // Serves one client; returns when it goes away (0) or none came (non-zero).
    int run();

private:
    bool serveRequest(int fd);
    CaptureSource& m_source;
    ServerOptions m_options;
    CaptureSession m_session;
    int m_listenFd = -1;
};

// Default socket path for a uid: its runtime folder.
std::string defaultSocketPath(uid_t uid);

} // namespace portmon
