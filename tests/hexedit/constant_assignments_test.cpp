/*
 * Tests parsing of "name[index]=v1,v2" constant assignments, both one line at a time and as a
 * whole text, and writing parsed assignments into the Value cells of a constant grid. The
 * single-line cases run as a parameterized suite. The text test checks that comment and blank
 * lines are skipped, CR is dropped, lines are counted from 1 and reading stops at the first bad
 * line. The fixture fetches a three-constant list against a 16-byte ROM filled with 9. Every
 * assignment test therefore starts from known cells, and a refused batch must leave them all
 * showing 9.
 */
#include "hexedit/constant_assignments.h"

#include "hexedit/constant_editor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// One row of the table. When `ok` is true, nameParsed, first and values are checked; when false,
// only `error` is checked, as a substring of the parser's message.
struct ParseCase {
    const char* name;
    const char* text;
    bool ok;
    std::string nameParsed;
    size_t first;
    std::vector<std::string> values;
    const char* error;
};

// gtest calls this overload to print a parameter, so a failure shows the case name rather than a
// byte dump of the struct.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class Assignment : public ::testing::TestWithParam<ParseCase> {};

TEST_P(Assignment, Parses) {
    const ParseCase& c = GetParam();
    std::string error;
    const auto a = parseConstantAssignment(c.text, &error);
    // The parser's message is streamed out so that an unexpected refusal shows its reason.
    ASSERT_EQ(a.has_value(), c.ok) << error;
    if (!c.ok) {
        EXPECT_THAT(error, HasSubstr(c.error));
        return;
    }
    EXPECT_EQ(a->name, c.nameParsed);
    EXPECT_EQ(a->firstElement, c.first);
    EXPECT_EQ(a->values, c.values);
}

// The naming lambda turns each case's `name` into the test name, so names must be unique and must
// be valid identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, Assignment,
    ::testing::Values(
        ParseCase{"OneByte", "GAIN=117", true, "GAIN", 0, {"117"}, ""},
        ParseCase{"SeveralWithBlanks",
                  " CAL = 0x12 , $34,-1 ",
                  true,
                  "CAL",
                  0,
                  {"0x12", "$34", "-1"},
                  ""},
        ParseCase{"Element", "TABLE[ 3 ]=7,8", true, "TABLE", 3, {"7", "8"}, ""},
        ParseCase{"NameMayHoldBlanks", "serial no=1", true, "serial no", 0, {"1"}, ""},
        ParseCase{"NoEquals", "GAIN", false, "", 0, {}, "no \"=\""},
        ParseCase{"NoName", " =1", false, "", 0, {}, "no constant name"},
        ParseCase{"EmptyValue", "A=1,,2", false, "", 0, {}, "empty value"},
        ParseCase{"NotAnInteger", "A=1.5", false, "", 0, {}, "\"1.5\" of \"A\" is not an integer"},
        ParseCase{"BadIndex", "A[x]=1", false, "", 0, {}, "element index \"x\""},
        ParseCase{"NoOpeningBracket", "A]=1", false, "", 0, {}, "\"]\" without \"[\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AssignmentText, SkipsCommentsAndStopsAtTheFirstBadLine) {
    const AssignmentText read = parseAssignmentText("# gains\r\nA=1\n\n ; old\nB=2,3\r\nC\nD=4\n");
    ASSERT_EQ(read.assignments.size(), 2u);
    EXPECT_EQ(read.assignments[0].line, 2u);
    EXPECT_EQ(read.assignments[1].values, (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(read.assignments[1].line, 5u);
    EXPECT_EQ(read.badLine, 6u);
    EXPECT_THAT(read.error, HasSubstr("no \"=\""));
}

class AssignValues : public ::testing::Test {
protected:
    void SetUp() override {
        list.merge("ONE", "0000", "1");
        list.merge("ARR", "0002", "3");
        list.merge("FAR", "0100", "2"); // beyond the ROM
        // Resulting data rows: 1 is ONE, 2 is the ARR head, 3 to 5 are ARR[0..2], and 6 is FAR,
        // whose value shows "--" because 0x100 lies past the 16-byte ROM.
        FetchConstants(list, rom, grid);
    }
    std::vector<ConstantAssignment> parsed(std::initializer_list<const char*> texts) {
        std::vector<ConstantAssignment> out;
        for (const char* t : texts)
            out.push_back(*parseConstantAssignment(t));
        return out;
    }
    std::vector<std::string> values() {
        std::vector<std::string> v;
        // Row 0 is the header, so data rows run from 1 to lastRow.
        for (int row = 1; row <= grid.lastRow(); ++row)
            v.push_back(grid.cell(ConstCol::Value, row));
        return v;
    }
    ConstantList list;
    // Sixteen bytes of 9, so every fetched constant inside the ROM shows "9".
    std::vector<uint8_t> rom = std::vector<uint8_t>(16, 9);
    TextGrid grid = makeConstantGrid();
};

TEST_F(AssignValues, GoIntoTheValueCellsOfEachByte) {
    // ARR[1]=5,6 fills elements 1 and 2, then ARR=4 fills only element 0, so both survive. The ARR
    // head row's value stays empty.
    ASSERT_TRUE(
        assignConstantValues(list, grid, parsed({"ONE=0x10", "ARR[1]=5,6", "ARR=4"})).assigned());
    // ONE; ARR head, [0], [1], [2]; FAR shown missing.
    EXPECT_THAT(values(), ElementsAre("0x10", "", "4", "5", "6", "--"));
}

TEST_F(AssignValues, RefusedWholeWhenOneCannotBe) {
    const struct {
        const char* text;
        AssignOutcome::Kind kind;
        const char* message;
    } cases[] = {
        {"NONE=1", AssignOutcome::UnknownName, "no constant named \"NONE\""},
        {"FAR=1", AssignOutcome::OutsideRom, "does not fit in the ROM"},
        {"ARR=1,2,3,4", AssignOutcome::TooManyValues, "has 3 bytes, values given for bytes 0 to 3"},
        {"ARR[3]=1", AssignOutcome::TooManyValues, "values given for bytes 3 to 3"},
        {"ONE=1,2", AssignOutcome::TooManyValues, "has 1 byte,"},
    };
    // Each bad text follows a valid ONE=7. The expected 9 in row 1 shows the good assignment is
    // not written either, and `assignment` is 1, the index of the bad one. ARR has three bytes, so
    // ARR[3] already starts past its end.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const AssignOutcome out = assignConstantValues(list, grid, parsed({"ONE=7", c.text}));
        EXPECT_EQ(out.kind, c.kind);
        EXPECT_EQ(out.assignment, 1u);
        EXPECT_THAT(out.message, HasSubstr(c.message));
        EXPECT_THAT(values(), ElementsAre("9", "", "9", "9", "9", "--"));
    }
}

} // namespace
