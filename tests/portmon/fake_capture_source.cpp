/*
 * Implements the test capture source: push() queues an event under the mutex and writes one byte
 * to a non-blocking pipe whose read end is the descriptor the server polls, and drain() empties
 * that pipe before handing over the queued events.
 */
#include "fake_capture_source.h"

#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <time.h>
#include <unistd.h>

FakeCaptureSource::FakeCaptureSource() {
    if (pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("pipe2 failed");
}

FakeCaptureSource::~FakeCaptureSource() {
    close(m_pipe[0]);
    close(m_pipe[1]);
}

void FakeCaptureSource::push(const pm_event& event) {
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back(event);
    }
    // If the pipe is full the write fails, but the unread bytes already keep it readable.
    const char wake = 1;
    (void)!write(m_pipe[1], &wake, 1);
}

std::vector<uint32_t> FakeCaptureSource::watched() const {
    std::lock_guard lock(m_mutex);
    return m_watched;
}

void FakeCaptureSource::drain(const std::function<void(const pm_event&)>& sink) {
    char buf[256];
    // Emptying the pipe before taking the queue means an event pushed after the swap leaves a
    // fresh byte and is never stranded.
    while (read(m_pipe[0], buf, sizeof buf) > 0) {
    }
    std::deque<pm_event> events;
    {
        std::lock_guard lock(m_mutex);
        // Swapping out the queue lets the sink run without the lock held.
        events.swap(m_events);
    }
    for (const auto& e : events)
        sink(e);
}

bool FakeCaptureSource::watch(const std::vector<uint32_t>& devices, std::string& error) {
    if (m_failWatch) {
        error = "refused by the test";
        return false;
    }
    std::lock_guard lock(m_mutex);
    m_watched = devices;
    return true;
}

pm_event makeEvent(uint8_t op, uint8_t phase, uint32_t tid, uint32_t dev, const char* comm,
                   int64_t result, const std::string& data) {
    pm_event e{};
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    e.time_ns = uint64_t(now.tv_sec) * 1000000000ULL + uint64_t(now.tv_nsec);
    e.tgid = 4711;
    e.tid = tid;
    e.dev = dev;
    e.op = op;
    e.phase = phase;
    e.result = result;
    std::strncpy(e.comm, comm, sizeof e.comm - 1);
    // Data longer than the event's buffer is cut, while full_len keeps the original size.
    e.data_len = static_cast<uint32_t>(std::min(data.size(), sizeof e.data));
    e.full_len = static_cast<uint32_t>(data.size());
    std::memcpy(e.data, data.data(), e.data_len);
    return e;
}
