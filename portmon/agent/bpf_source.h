/*
 * Capture through the BPF programs, fed to the session through a libbpf ring buffer; the only way
 * to make one is the public load(), which fills error and returns null when the kernel refuses.
 */
#pragma once

#include "portmon/agent/capture_server.h"

#include <memory>
#include <string>

struct portmon_bpf;
struct ring_buffer;

namespace portmon {

// Capture through the BPF programs; created by load(), which says why the
// kernel refused them when it did.
class BpfSource : public CaptureSource {
public:
    static std::unique_ptr<BpfSource> load(std::string& error);
    ~BpfSource() override;

    int eventFd() const override;
    void drain(const std::function<void(const pm_event&)>& sink) override;
    bool watch(const std::vector<uint32_t>& devices, std::string& error) override;
    void watchPaths(const std::vector<std::pair<std::string, uint32_t>>& paths) override;
    void setDataLength(uint32_t length) override;
    void setEnabled(bool enabled) override;
    uint64_t droppedEvents() override;

private:
    BpfSource() = default;
    // Loads only the tp_* per-call programs or only the raw ones; the public load() tries per-call
    // first.
    static std::unique_ptr<BpfSource> load(bool perCall, std::string& error);
    void setSetting(uint32_t index, uint32_t value);
    ::portmon_bpf* m_skel = nullptr;
    ::ring_buffer* m_ring = nullptr;
    // The client's last setEnabled(), reapplied by watch() so the kernel runs only while this is
    // set and a device is watched.
    bool m_enabled = false;
    bool m_watching = false;
};

} // namespace portmon
