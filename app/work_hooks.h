#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

// Progress and cancel for file work that runs off the GUI thread. Both may be
// left empty; the work then simply runs to its end.
struct WorkHooks {
    std::function<void(uint64_t done, uint64_t total)> progress;
    const std::atomic<bool>* cancel = nullptr;

    bool cancelled() const { return cancel && cancel->load(std::memory_order_relaxed); }
    void report(uint64_t done, uint64_t total) const {
        if (progress)
            progress(done, total);
    }
};
