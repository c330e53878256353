#include "app/rom_buffer.h"

bool RomBuffer::allocate(int32_t size) {
    release();
    if (size < 0 || size > kMaxSize)
        return false;
    // calloc gives zeroed pages lazily, so an unused part of the flash size costs
    // nothing; one extra byte keeps a zero size a valid buffer.
    auto* p = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(size) + 1, 1));
    if (!p)
        return false;
    m_data.reset(p);
    m_size = static_cast<uint32_t>(size);
    return true;
}

void RomBuffer::release() {
    m_data.reset();
    m_size = 0;
}
