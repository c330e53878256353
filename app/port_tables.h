#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A fixed table of port names as the capture agent receives them: 32 entries
// of 256 bytes, each a NUL-terminated text of at most 255 bytes.
class PortTable {
public:
    static constexpr size_t kEntries = 32;
    static constexpr size_t kEntrySize = 256;

    PortTable() { clear(); }

    void clear();
    // Stores `text` at `index`; refuses an index outside the table or a text
    // longer than 255 bytes (a cut name would name another device).
    bool set(size_t index, std::string_view text);
    std::string at(size_t index) const;
    // The raw 256-byte entry, for the agent's selection record.
    const char* raw(size_t index) const { return m_entries[index].data(); }

private:
    std::array<std::array<char, kEntrySize>, kEntries> m_entries;
};

struct PortInfo {
    std::string portName;   // what is opened, e.g. /dev/ttyUSB0
    std::string deviceName; // the system's short name or description, e.g. ttyUSB0
};

// Where the port tables come from; tests inject their own.
class PortEnumerator {
public:
    virtual ~PortEnumerator() = default;
    virtual std::vector<PortInfo> serialPorts() const = 0;
    virtual std::vector<PortInfo> parallelPorts() const = 0;
};

// The machine's ports: Qt Serial Port's list and /dev/parport*.
std::unique_ptr<PortEnumerator> makeSystemPortEnumerator();

struct PortTables {
    PortTable serialPortNames;
    PortTable serialDeviceNames;
    PortTable parallelPortNames;
    PortTable parallelDeviceNames;
};

// What the start-up step puts into the controls besides the tables.
struct PortLists {
    std::vector<std::string> comList;     // every serial port name, sorted ignoring case
    std::vector<std::string> serialLines; // "port: device", enumeration order; line i = entry i
    std::vector<std::string> parallelLines;
};

// Fills the four tables and returns the control lines. A port that cannot go
// into the tables (beyond 32 entries, or a name over 255 bytes) is left out of
// the tables and of the monitor lines, so that line i always names entry i;
// the terminal's port list still offers every serial port.
PortLists buildPortTables(const PortEnumerator& enumerator, PortTables& tables);
