#include "hexbin/file_io.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kBlock = 1 << 20;

bool writeAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

std::optional<std::vector<uint8_t>> readWholeFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    // A regular file is read into a buffer of its size (one byte more to see
    // the end at once); anything else grows block by block.
    std::vector<uint8_t> bytes(S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) + 1 : kBlock);
    size_t used = 0;
    for (;;) {
        if (used == bytes.size())
            bytes.resize(bytes.size() + kBlock);
        const ssize_t n = ::read(fd, bytes.data() + used, std::min(kBlock, bytes.size() - used));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        used += static_cast<size_t>(n);
    }
    ::close(fd);
    bytes.resize(used);
    return bytes;
}

bool writeWholeFile(const std::string& path, std::span<const uint8_t> bytes) {
    OutputFile out;
    if (!out.create(path))
        return false;
    const bool ok = out.write(bytes);
    out.close();
    return ok;
}

OutputFile::~OutputFile() {
    close();
}

bool OutputFile::create(const std::string& path) {
    close();
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return m_fd >= 0;
}

bool OutputFile::write(std::span<const uint8_t> bytes) {
    return m_fd >= 0 && writeAll(m_fd, bytes.data(), bytes.size());
}

bool OutputFile::write(const std::string& text) {
    return write(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void OutputFile::close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}
