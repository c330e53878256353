/*
 * Lists the system's serial and parallel ports and copies their names into fixed-size, zero-filled
 * tables, returning the display lists. buildPortTables asks the enumerator once per port kind.
 * fillTables clears both tables of a kind and stores ports in order, skipping any name too long
 * for an entry, so table slots and monitor lines share their index. The COM list keeps every
 * serial port, sorted with compareIgnoreCase.
 */
#include "app/port_tables.h"

#include "app/ascii.h"

#include <QDir>
#include <QSerialPortInfo>

#include <algorithm>
#include <cstring>

void PortTable::clear() {
    for (auto& e : m_entries)
        e.fill('\0');
}

bool PortTable::set(size_t index, std::string_view text) {
    // The longest text stored is kEntrySize - 1 characters, since the entry must keep a closing
    // zero for at().
    if (index >= kEntries || text.size() >= kEntrySize)
        return false;
    // Zeroing first drops any longer earlier text, so the entry ends right after the copied bytes.
    m_entries[index].fill('\0');
    std::memcpy(m_entries[index].data(), text.data(), text.size());
    return true;
}

std::string PortTable::at(size_t index) const {
    if (index >= kEntries)
        return {};
    // Reads up to the first zero, so an unset or cleared entry gives an empty string.
    return std::string(m_entries[index].data());
}

namespace {

// Stores the ports that fit, returning the monitor lines for them.
std::vector<std::string> fillTables(const std::vector<PortInfo>& ports, PortTable& names,
                                    PortTable& devices) {
    names.clear();
    devices.clear();
    std::vector<std::string> lines;
    for (const PortInfo& p : ports) {
        // The next slot is the count of ports stored so far, so a skipped port leaves no gap: if
        // the second of three ports is too long, the third goes to slot 1.
        const size_t i = lines.size();
        if (i >= PortTable::kEntries)
            break;
        if (p.portName.size() >= PortTable::kEntrySize ||
            p.deviceName.size() >= PortTable::kEntrySize)
            continue;
        names.set(i, p.portName);
        devices.set(i, p.deviceName);
        lines.push_back(p.portName + ": " + p.deviceName);
    }
    return lines;
}

class SystemPortEnumerator : public PortEnumerator {
public:
    std::vector<PortInfo> serialPorts() const override {
        std::vector<PortInfo> out;
        for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
            QString device = info.portName();
            if (device.isEmpty())
                device = info.description();
            out.push_back({info.systemLocation().toStdString(), device.toStdString()});
        }
        return out;
    }

    std::vector<PortInfo> parallelPorts() const override {
        std::vector<PortInfo> out;
        const QDir dev(QStringLiteral("/dev"));
        const QStringList names =
            dev.entryList({QStringLiteral("parport*")},
                          QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& name : names)
            out.push_back({dev.filePath(name).toStdString(), name.toStdString()});
        return out;
    }
};

} // namespace

std::unique_ptr<PortEnumerator> makeSystemPortEnumerator() {
    return std::make_unique<SystemPortEnumerator>();
}

PortLists buildPortTables(const PortEnumerator& enumerator, PortTables& tables) {
    PortLists lists;
    const std::vector<PortInfo> serial = enumerator.serialPorts();
    for (const PortInfo& p : serial)
        lists.comList.push_back(p.portName);
    std::stable_sort(
        lists.comList.begin(), lists.comList.end(),
        [](const std::string& a, const std::string& b) { return compareIgnoreCase(a, b) < 0; });
    lists.serialLines = fillTables(serial, tables.serialPortNames, tables.serialDeviceNames);
    lists.parallelLines = fillTables(enumerator.parallelPorts(), tables.parallelPortNames,
                                     tables.parallelDeviceNames);
    return lists;
}
