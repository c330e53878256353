#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

// Counts how often a file is written: put in place by a rename (as QSaveFile
// does) or closed after writing, as the kernel reports it for the file's
// folder. The events are queued before the writing call returns, so a count
// taken afterwards is exact.
class FileWrites {
public:
    explicit FileWrites(const std::string& path)
        : m_name(std::filesystem::path(path).filename().string()) {
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0)
            m_watch = inotify_add_watch(m_fd, std::filesystem::path(path).parent_path().c_str(),
                                        IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    ~FileWrites() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileWrites(const FileWrites&) = delete;
    FileWrites& operator=(const FileWrites&) = delete;

    bool watching() const { return m_fd >= 0 && m_watch >= 0; }

    // Writes since the last call.
    int take() {
        int writes = 0;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got <= 0)
                return writes;
            for (ssize_t at = 0; at < got;) {
                inotify_event event;
                std::memcpy(&event, buffer + at, sizeof event);
                const char* name = buffer + at + sizeof event;
                if (event.len > 0 && m_name == name)
                    ++writes;
                at += static_cast<ssize_t>(sizeof event + event.len);
            }
        }
    }

private:
    std::string m_name;
    int m_fd = -1;
    int m_watch = -1;
};
