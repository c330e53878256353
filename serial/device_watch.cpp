#include "serial/device_watch.h"

#include <QFile>

#include <sys/stat.h>

DeviceWatch::DeviceWatch()
    : DeviceWatch({QStringLiteral("/dev"), QStringLiteral("/dev/pts"),
                   QStringLiteral("/dev/serial/by-id"), QStringLiteral("/sys/class/tty")}) {}

DeviceWatch::DeviceWatch(QStringList folders) : m_folders(std::move(folders)) {}

bool DeviceWatch::changed() {
    std::vector<int64_t> stamps;
    stamps.reserve(static_cast<size_t>(m_folders.size()));
    for (const QString& folder : m_folders) {
        struct stat st {};
        if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
            stamps.push_back(-1);
        else
            stamps.push_back(int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec);
    }
    const bool changed = m_first || stamps != m_stamps;
    m_first = false;
    m_stamps = std::move(stamps);
    return changed;
}
