#pragma once

// The agent's side of the connection: one client, requests answered from a
// capture source (the BPF programs, or a fake one in tests).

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
    // client: the uid whose pseudo-terminals may be watched.
    CaptureSession(CaptureSource& source, uid_t client);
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
    uid_t m_client;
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

// Serves the client at the other end of a connected socket until it closes
// the connection.
class CaptureServer {
public:
    CaptureServer(CaptureSource& source, int fd, uid_t client);
    // Sends the greeting, then answers requests; returns 0 when the client
    // went away, non-zero when the connection failed. Capture is off after.
    int run();

private:
    bool serveRequest();
    CaptureSource& m_source;
    int m_fd;
    CaptureSession m_session;
};

// The greeting of an agent that cannot serve: the errno value and the reason.
bool sendRefusal(int fd, int error, const std::string& reason);

} // namespace portmon
