/*
 * Tests buildPortTables. It reads a PortEnumerator's serial and parallel ports, stores names in
 * fixed-size PortTables and returns PortLists of display lines. Table entry i and line i describe
 * the same port, while comList is a separate sorted list of every serial port. The tables hold 32
 * entries of 256 bytes each, so names that do not fit, or ports past 32, are not stored.
 */
#include "app/port_tables.h"

#include <gtest/gtest.h>

namespace {

// Returns copies of whatever the test put in the two vectors.
class ListedPorts : public PortEnumerator {
public:
    std::vector<PortInfo> serial, parallel;
    std::vector<PortInfo> serialPorts() const override { return serial; }
    std::vector<PortInfo> parallelPorts() const override { return parallel; }
};

TEST(PortTables, EntryIMatchesLineIAndTheComListIsSortedIgnoringCase) {
    ListedPorts ports;
    ports.serial = {{"COM10", "Serial9"}, {"COM2", "Serial1"}, {"com1", "Serial0"}};
    ports.parallel = {{"/dev/parport0", "parport0"}};
    PortTables tables;
    const PortLists lists = buildPortTables(ports, tables);

    // The sort ignores case and compares as text, so "com1" < "COM10" < "COM2", since "10" sorts
    // before "2".
    EXPECT_EQ(lists.comList, (std::vector<std::string>{"com1", "COM10", "COM2"}));
    EXPECT_EQ(lists.serialLines,
              (std::vector<std::string>{"COM10: Serial9", "COM2: Serial1", "com1: Serial0"}));
    EXPECT_EQ(tables.serialPortNames.at(0), "COM10");
    EXPECT_EQ(tables.serialDeviceNames.at(1), "Serial1");
    // Entry 3 comes after the three ports and reads as empty.
    EXPECT_EQ(tables.serialPortNames.at(3), "");
    EXPECT_EQ(lists.parallelLines, (std::vector<std::string>{"/dev/parport0: parport0"}));
    EXPECT_EQ(tables.parallelPortNames.at(0), "/dev/parport0");
    EXPECT_EQ(tables.parallelDeviceNames.at(0), "parport0");
}

TEST(PortTables, NothingIsStoredBeyondTheTables) {
    ListedPorts ports;
    for (int i = 0; i < 40; ++i)
        ports.serial.push_back({"/dev/ttyS" + std::to_string(i), "ttyS" + std::to_string(i)});
    // A name that does not fit an entry is left out rather than cut.
    ports.serial.insert(ports.serial.begin() + 1,
                        PortInfo{"/dev/" + std::string(300, 'x'), "long"});
    PortTables tables;
    const PortLists lists = buildPortTables(ports, tables);

    // comList keeps all 41 names, including the long one. The long name is skipped without using a
    // slot, so the 32 stored lines are ttyS0 to ttyS31.
    EXPECT_EQ(lists.comList.size(), 41u);
    ASSERT_EQ(lists.serialLines.size(), 32u);
    EXPECT_EQ(lists.serialLines[1], "/dev/ttyS1: ttyS1");
    EXPECT_EQ(tables.serialPortNames.at(31), "/dev/ttyS31");
    EXPECT_EQ(tables.serialPortNames.at(32), "");
}

TEST(PortTable, EntriesAreNulTerminatedWithinTheirBytes) {
    PortTable table;
    // 255 characters plus the NUL fill the 256 bytes. 256 characters are refused, and index 32 is
    // past the last entry, 31.
    EXPECT_TRUE(table.set(0, std::string(255, 'a')));
    EXPECT_FALSE(table.set(1, std::string(256, 'b')));
    EXPECT_FALSE(table.set(32, "x"));
    EXPECT_EQ(table.at(0).size(), 255u);
    EXPECT_EQ(table.raw(0)[255], '\0');
    // A refused set leaves the entry empty.
    EXPECT_EQ(table.at(1), "");
    EXPECT_TRUE(table.set(0, "short"));
    // A shorter name overwrites a longer one completely, since the read stops at the new NUL.
    EXPECT_EQ(table.at(0), "short");
}

TEST(PortTables, EmptyMachineGivesEmptyLists) {
    ListedPorts none;
    PortTables tables;
    const PortLists lists = buildPortTables(none, tables);
    EXPECT_TRUE(lists.comList.empty());
    EXPECT_TRUE(lists.serialLines.empty());
    EXPECT_TRUE(lists.parallelLines.empty());
}

} // namespace
