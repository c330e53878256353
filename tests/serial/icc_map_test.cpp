/*
 * Checks how ICC map text is read into variables and how they are added to the variable list.
 * readIccMap collects the symbols between __bss_start and __bss_end, sizes each from the next
 * symbol's address, and reports the first unreadable line. addMapVariables turns the variables
 * into VariableLine entries typed by size, and mapImportMessage words the result for the user.
 */
#include "serial/icc_map.h"
#include "serial/variable_scheme.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

// Reads a map file from the serial folder of the test data directory.
std::string fixture(const std::string& name) {
    return readFileBytes(std::string(ZANTREL_TEST_DATA) + "/serial/" + name);
}

// Sizes 1, 2 and 4 become char, int and long, offsets are written as four hex digits, and each
// line is checked, valued 0 and shown in Hex, with captions 0, 1 and 2.
TEST(IccMap, VariablesBetweenTheBssSymbols) {
    const auto map = readIccMap(fixture("bss_three.map"));
    EXPECT_FALSE(map.badAddress);
    EXPECT_EQ(map.variables,
              (std::vector<MapVariable>{{"a", 0x60, 1}, {"b", 0x61, 2}, {"c", 0x63, 4}}));

    const LookupList types = makeTypeList();
    const LookupList radixes = makeRadixList();
    std::vector<VariableLine> lines;
    EXPECT_EQ(addMapVariables(lines, map.variables, types, radixes), 3u);
    ASSERT_EQ(lines.size(), 3u);
    const std::string expected[][4] = {
        {"a", "char", "0060", "1"}, {"b", "int", "0061", "2"}, {"c", "long", "0063", "4"}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i].caption, std::to_string(i));
        EXPECT_TRUE(lines[i].checked);
        EXPECT_EQ(lines[i].name, expected[i][0]);
        EXPECT_EQ(lines[i].value, "0");
        EXPECT_EQ(lines[i].type, expected[i][1]);
        EXPECT_EQ(lines[i].offset, expected[i][2]);
        EXPECT_EQ(lines[i].maskLength, expected[i][3]);
        EXPECT_EQ(lines[i].radix, "Hex");
    }
    EXPECT_EQ(mapImportMessage(3), "3条变量被添加! ");
}

// Without __bss_start no symbol is read, and this is not a bad address; the message for zero
// variables adds a note on the map format read.
TEST(IccMap, WithoutBssStartNothingIsAdded) {
    const auto map = readIccMap(fixture("no_bss.map"));
    EXPECT_TRUE(map.variables.empty());
    EXPECT_FALSE(map.badAddress);
    EXPECT_EQ(mapImportMessage(0),
              "0条变量被添加! 目前只支持由ImageCraft C (ICC) 编译器产生的map文件！");
}

// A size is the next symbol's address minus this one's, so _buf at 0x100 followed by _x at 0x110
// is 16 bytes, and a symbol with no next symbol is not added. Reading stops at __bss_end or at an
// unreadable line, whose number, counting the start line as 1, goes into badLine; the leading
// underscore is dropped from names.
TEST(IccMap, Lines) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<MapVariable> variables;
        bool badAddress;
        size_t badLine;
    };
    const std::string start = " 0060  __bss_start\n";
    const Case cases[] = {
        {"other sizes are arrays, LF endings",
         start + " 0100 _buf\n 0110 _x\n 0111 __bss_end\n 0200 _after\n",
         {{"buf", 0x100, 16}, {"x", 0x110, 1}},
         false,
         0},
        {"a symbol at address 0 is no variable",
         start + " 0000 _zero\n 0002 _y\n 0003 __bss_end\n",
         {{"y", 2, 1}},
         false,
         0},
        {"the last symbol without __bss_end is not added",
         start + " 0060 _a\n 0061 _b\n",
         {{"a", 0x60, 1}},
         false,
         0},
        {"a line without an address ends the reading, earlier variables stay",
         start + " 0060 _a\n 0062 _b\n\n 0063 __bss_end\n",
         {{"a", 0x60, 2}},
         true,
         4},
        {"an address that is not hexadecimal", start + " 0060 _a\r\n 00G2 _b\r\n", {}, true, 3},
        {"a line over 255 bytes goes on as the next line",
         start + " 0060 _a\n 0062 _" + std::string(300, 'n') + "\n 0070 __bss_end\n",
         {{"a", 0x60, 2}},
         true,
         4},
        {"names keep everything up to the line end",
         start + "0060 _a b\r\n0061 _c_d\r\n0062 __bss_end\r\n",
         {{"a b", 0x60, 1}, {"c_d", 0x61, 1}},
         false,
         0},
        {"only the start switches reading on", " 0060 _a\n 0062 __bss_end\n", {}, false, 0},
        {"empty", "", {}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto map = readIccMap(c.text);
        EXPECT_EQ(map.variables, c.variables);
        EXPECT_EQ(map.badAddress, c.badAddress);
        EXPECT_EQ(map.badLine, c.badLine);
    }
}

// New variables take the first free caption numbers. With 0, 1 and 3 taken, a goes in at 2 and b
// at 4, each inserted so that captions stay in order.
TEST(IccMap, AddedIntoTheGapsOfTheList) {
    const LookupList types = makeTypeList();
    const LookupList radixes = makeRadixList();
    std::vector<VariableLine> lines(3);
    lines[0].caption = "0";
    lines[1].caption = "1";
    lines[2].caption = "3";
    addMapVariables(lines, {{"a", 0x60, 1}, {"b", 0x61, 2}}, types, radixes);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2].name, "a");
    EXPECT_EQ(lines[2].caption, "2");
    EXPECT_EQ(lines[3].caption, "3");
    EXPECT_EQ(lines[4].name, "b");
    EXPECT_EQ(lines[4].caption, "4");
}

} // namespace
