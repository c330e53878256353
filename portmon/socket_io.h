#pragma once

#include <cstddef>

namespace portmon {

// Whole-buffer transfers on the agent's socket, on both of its ends. Both give
// false when the peer went away or the call failed; interrupted calls go on.
bool readAll(int fd, void* buffer, size_t size);
// Never raises SIGPIPE when the peer is gone.
bool writeAll(int fd, const void* buffer, size_t size);

} // namespace portmon
