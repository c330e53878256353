#pragma once

#include "portmon/agent/capture_server.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

// A capture source fed by the test: events pushed from the test's thread come
// out of drain() on the server's thread, woken through a pipe like the ring
// buffer's descriptor.
class FakeCaptureSource : public portmon::CaptureSource {
public:
    FakeCaptureSource();
    ~FakeCaptureSource() override;

    void push(const pm_event& event);
    std::vector<uint32_t> watched() const;
    uint32_t dataLength() const { return m_dataLength; }
    bool enabled() const { return m_enabled; }
    void setDropped(uint64_t n) { m_dropped = n; }
    // Makes the next selections fail as the kernel side would.
    void failWatch(bool fail) { m_failWatch = fail; }

    int eventFd() const override { return m_pipe[0]; }
    void drain(const std::function<void(const pm_event&)>& sink) override;
    bool watch(const std::vector<uint32_t>& devices, std::string& error) override;
    void setDataLength(uint32_t length) override { m_dataLength = length; }
    void setEnabled(bool enabled) override { m_enabled = enabled; }
    uint64_t droppedEvents() override { return m_dropped; }

private:
    int m_pipe[2] = {-1, -1};
    mutable std::mutex m_mutex;
    std::deque<pm_event> m_events;
    std::vector<uint32_t> m_watched;
    std::atomic<uint32_t> m_dataLength{0};
    std::atomic<bool> m_enabled{false};
    std::atomic<uint64_t> m_dropped{0};
    std::atomic<bool> m_failWatch{false};
};

// An event as the kernel side would send it.
pm_event makeEvent(uint8_t op, uint8_t phase, uint32_t tid, uint32_t dev, const char* comm,
                   int64_t result = 0, const std::string& data = {});
