#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// Tells whether serial devices may have come or gone, by the modification
// times of the folders their nodes live in (a node added or removed changes
// its folder's time). A few stat() calls, so it can run on every clock tick
// where a full enumeration of the ports could not.
class DeviceWatch {
public:
    // /dev, /dev/pts, /dev/serial/by-id and /sys/class/tty.
    DeviceWatch();
    explicit DeviceWatch(QStringList folders);

    // True on the first call and whenever a folder changed (or appeared or
    // went) since the last call.
    bool changed();

private:
    QStringList m_folders;
    std::vector<int64_t> m_stamps; // per folder; -1 while it does not exist
    bool m_first = true;
};

// Paths a user may type for a port: terminals, Bluetooth serial links and
// the stable names of USB adapters.
QStringList typableDevicePaths();
