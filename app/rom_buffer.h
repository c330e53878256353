#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

// The HEX editor's ROM buffer. Allocated once at start-up from the configured
// flash size; a size that cannot be allocated (negative, above kMaxSize, or
// more than the machine gives) leaves it empty instead of failing later.
class RomBuffer {
public:
    // The largest buffer we hand out. Images in our HEX dialect have 16-bit
    // addresses, so none reaches past 64 KiB + 255 bytes; 16 MiB leaves room
    // for any flash part while refusing sizes that only an overcommitting
    // system would seem to grant and then kill us for touching.
    static constexpr int32_t kMaxSize = 16 * 1024 * 1024;

    RomBuffer() = default;

    // False when `size` is negative, above kMaxSize or the memory is not
    // available.
    bool allocate(int32_t size);
    void release();

    bool valid() const { return m_data != nullptr; }
    uint8_t* data() { return m_data.get(); }
    const uint8_t* data() const { return m_data.get(); }
    uint32_t size() const { return m_size; }

private:
    struct Free {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t[], Free> m_data;
    uint32_t m_size = 0;
};
