/*
 * Detects cheaply whether serial ports may have come or gone, by comparing each watched folder's
 * modification time between calls, and lists the device nodes a user could type as a port.
 * changed() compares against the stamps it stored on its previous call. typableDevicePaths reads
 * the folders anew on every call.
 */
#include "serial/device_watch.h"

#include <QDir>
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

// Paths a user may type for a port: terminals, Bluetooth serial links and
// the stable names of USB adapters.
QStringList typableDevicePaths() {
    QStringList paths;
    const QDir dev(QStringLiteral("/dev"));
    for (const QString& name : dev.entryList({QStringLiteral("tty*"), QStringLiteral("rfcomm*")},
                                             QDir::System | QDir::Files, QDir::Name))
        paths << dev.filePath(name);
    const QDir pts(QStringLiteral("/dev/pts"));
    // ptmx is the pseudo-terminal multiplexer rather than a terminal, so it is left out.
    for (const QString& name : pts.entryList(QDir::System | QDir::Files, QDir::Name))
        if (name != QLatin1String("ptmx"))
            paths << pts.filePath(name);
    const QDir byId(QStringLiteral("/dev/serial/by-id"));
    for (const QString& name :
         byId.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        paths << byId.filePath(name);
    return paths;
}
