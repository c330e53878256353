/*
 * Checks the definition-grid helpers against a TextGrid made by makeDefinitionGrid. The areas
 * covered are adding rows, Enter, deleting and clearing, the per-row check that yields a
 * DefinitionFault, the length-to-type mapping, sending rows to a ConstantList, and saving to and
 * loading from an IniFile. Most tests build their grid with gridWithNames, so each name sits on
 * data row index+1 with a matching number. File tests run in a TempDir and compare raw bytes
 * before and after a refused or faulty save to show that the file is left untouched. FileWrites
 * counts how often the settings file is written.
 */
#include "hexedit/definitions.h"

#include "app/ini_file.h"
#include "tests/hexedit/file_writes.h"
#include "tests/hexedit/hexedit_test_util.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// A grid whose data rows hold `names` with numbers and the new-row cells.
TextGrid gridWithNames(const std::vector<std::string>& names) {
    // Row 0 is the header, and a fresh grid already has one empty data row. The first name
    // therefore reuses row 1, and each later name gets the row index that appendRow returns.
    TextGrid grid = makeDefinitionGrid();
    for (size_t i = 0; i < names.size(); ++i) {
        const int row = i == 0 ? 1 : grid.appendRow();
        // The row index doubles as the row's number. newDefinition fills the same default cells
        // seen in the expectations below (0000, 0, char, 1, Hex) around the given name and memory.
        setDefinition(grid, row, newDefinition(row, names[i], "RAM"));
    }
    return grid;
}

// The header has eight columns. The single data row is eight empty strings, the same state that
// clearing or deleting the only row returns to.
TEST(DefinitionGrid, HeaderAndOneEmptyDataRow) {
    const TextGrid grid = makeDefinitionGrid();
    EXPECT_EQ(rowCells(grid, 0), (std::vector<std::string>{"序号", "名称", "地址/偏移", "值",
                                                           "类型", "长度", "显示", "内存"}));
    EXPECT_EQ(dataRows(grid), Rows{std::vector<std::string>(8)});
}

TEST(DefinitionGrid, AddOnAFreshGridFillsRowOne) {
    TextGrid grid = makeDefinitionGrid();
    // GridPosition is {column, row}, so {1, 1} puts the cursor on the Name column of row 1, ready
    // for a name.
    EXPECT_EQ(AddDefinitionRow(grid), (GridPosition{1, 1}));
    // An added row gets the defaults, an empty name and RAM as its memory.
    EXPECT_EQ(dataRows(grid), (Rows{{"1", "", "0000", "0", "char", "1", "Hex", "RAM"}}));
}

TEST(DefinitionGrid, AddUsesTheRowAfterTheLastNamedOne) {
    // The fourth row is given an empty name, then its number is blanked and its address set. This
    // leaves an unnamed row holding stale data after the last named row "c".
    TextGrid grid = gridWithNames({"a", "b", "c", ""});
    grid.setCell(VarCol::Number, 4, "");
    grid.setCell(VarCol::Address, 4, "ABCD");
    // The row after the last named one (row 4) is reused rather than a new one appended. rowCount
    // stays 5 (header plus four), and the stale ABCD is overwritten by the defaults.
    EXPECT_EQ(AddDefinitionRow(grid), (GridPosition{1, 4}));
    EXPECT_EQ(grid.rowCount(), 5);
    EXPECT_EQ(rowCells(grid, 4),
              (std::vector<std::string>{"4", "", "0000", "0", "char", "1", "Hex", "RAM"}));

    // A named row that was typed by hand keeps its name.
    TextGrid full = gridWithNames({"a", "b"});
    // With every data row named, a row is appended. Header plus two named rows plus the new one
    // makes rowCount 4.
    EXPECT_EQ(AddDefinitionRow(full), (GridPosition{1, 3}));
    EXPECT_EQ(full.rowCount(), 4);
    EXPECT_EQ(rowCells(full, 3),
              (std::vector<std::string>{"3", "", "0000", "0", "char", "1", "Hex", "RAM"}));
}

// One Enter scenario: the names to fill the grid with, the row Enter is pressed on, the position
// EnterInGrid should return and every data row afterwards.
struct EnterCase {
    const char* name;
    std::vector<std::string> names;
    int row;
    GridPosition expected;
    Rows rows;
};

// In the first case the column -1 means only the row changes (moveTo treats -1 as keeping the
// column), so Enter on a named row that is not last just moves down. On the last named row a RAM
// row is appended and the cursor goes to its Name column.
TEST(DefinitionGrid, Enter) {
    const EnterCase cases[] = {
        {"NamedRowNotLastMovesDown",
         {"a", "b"},
         1,
         {-1, 2},
         {{"1", "a", "0000", "0", "char", "1", "Hex", "RAM"},
          {"2", "b", "0000", "0", "char", "1", "Hex", "RAM"}}},
        {"NamedLastRowAppendsARamRow",
         {"a"},
         1,
         {1, 2},
         {{"1", "a", "0000", "0", "char", "1", "Hex", "RAM"},
          {"2", "", "0000", "0", "char", "1", "Hex", "RAM"}}},
    };
    for (const EnterCase& c : cases) {
        SCOPED_TRACE(c.name);
        TextGrid grid = gridWithNames(c.names);
        EXPECT_EQ(EnterInGrid(grid, c.row), c.expected);
        EXPECT_EQ(dataRows(grid), c.rows);
    }
}

TEST(DefinitionGrid, EnterOnARowWithoutNameResetsItAsCode) {
    TextGrid grid = makeDefinitionGrid();
    // The number 7 and the non-default cells are there to show which cells the reset overwrites.
    // The single-blank name is left exactly as typed.
    setDefinition(grid, 1, {"7", " ", "12", "5", "int", "2", "Dec", "RAM"});
    // The cursor stays on row 1 at the Name column. The number becomes the row's own 1, the other
    // cells take the defaults and the memory turns to CODE instead of RAM.
    EXPECT_EQ(EnterInGrid(grid, 1), (GridPosition{1, 1}));
    EXPECT_EQ(dataRows(grid), (Rows{{"1", " ", "0000", "0", "char", "1", "Hex", "CODE"}}));

    // A name without a number is reset too, keeping its name.
    setDefinition(grid, 1, {"", "cal", "12", "5", "int", "2", "Dec", "RAM"});
    EnterInGrid(grid, 1);
    EXPECT_EQ(dataRows(grid), (Rows{{"1", "cal", "0000", "0", "char", "1", "Hex", "CODE"}}));
}

TEST(DefinitionGrid, Delete) {
    TextGrid one = gridWithNames({"a"});
    // The only data row is never removed: the call returns false and the row is emptied instead,
    // leaving one all-empty row.
    EXPECT_FALSE(DeleteDefinitionRow(one, 1));
    EXPECT_EQ(dataRows(one), Rows{std::vector<std::string>(8)});

    TextGrid four = gridWithNames({"a", "b", "c", "d"});
    // Later rows shift up and are renumbered, so "c" moves to row 2 with number 2. rowCount 4 is
    // the header plus the three remaining rows.
    EXPECT_TRUE(DeleteDefinitionRow(four, 2));
    ASSERT_EQ(four.rowCount(), 4);
    EXPECT_EQ(four.cell(VarCol::Name, 2), "c");
    EXPECT_EQ(four.cell(VarCol::Number, 2), "2");
    EXPECT_EQ(four.cell(VarCol::Name, 3), "d");
    EXPECT_EQ(four.cell(VarCol::Number, 3), "3");
    EXPECT_EQ(four.cell(VarCol::Name, 1), "a");
}

TEST(DefinitionGrid, ClearLeavesOneEmptyRow) {
    TextGrid grid = gridWithNames({"a", "b", "c"});
    // Three named rows collapse to a single empty row, not zero rows.
    ClearDefinitions(grid);
    EXPECT_EQ(dataRows(grid), Rows{std::vector<std::string>(8)});
}

// One checkDefinition input: name, address and length cells, whether the name is trimmed first,
// and the expected fault kind and column. Column 0 goes with None.
struct CheckCase {
    const char* name;
    std::string cellName, address, length;
    bool trim;
    DefinitionFault::Kind kind;
    int column;
};

TEST(DefinitionCheck, Cases) {
    // Addresses must be bare hex digits: "1F" passes, while "", "0x10" and "12G4" fail. Lengths
    // are decimal unless they carry their own "$" prefix, so "10" and "$10" pass and "1F" fails. A
    // blank name fails only when trimmed, and with every cell empty the name fault is reported
    // first.
    const CheckCase cases[] = {
        {"Valid", "cal", "01A0", "2", true, DefinitionFault::None, 0},
        {"LengthTenIsDecimal", "cal", "0000", "10", true, DefinitionFault::None, 0},
        {"LengthWithOwnHexPrefix", "cal", "0000", "$10", true, DefinitionFault::None, 0},
        {"HexLengthWithoutPrefix", "cal", "0000", "1F", true, DefinitionFault::BadLength, 5},
        {"EmptyLength", "cal", "0000", "", true, DefinitionFault::BadLength, 5},
        {"AddressOf1F", "cal", "1F", "1", true, DefinitionFault::None, 0},
        {"EmptyAddress", "cal", "", "1", true, DefinitionFault::BadAddress, 2},
        {"AddressWithPrefix", "cal", "0x10", "1", true, DefinitionFault::BadAddress, 2},
        {"AddressNotHex", "cal", "12G4", "1", true, DefinitionFault::BadAddress, 2},
        {"EmptyName", "", "0000", "1", false, DefinitionFault::NeedName, 1},
        {"BlankNameTrimmed", "   ", "0000", "1", true, DefinitionFault::NeedName, 1},
        {"BlankNameAsItStands", "   ", "0000", "1", false, DefinitionFault::None, 0},
        {"NameCheckedFirst", "", "", "", true, DefinitionFault::NeedName, 1},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The fault columns expected here are grid columns: 1 for Name, 2 for Address and 5 for
        // Length.
        const DefinitionFault f = checkDefinition(3, c.cellName, c.address, c.length, c.trim, 5);
        EXPECT_EQ(f.kind, c.kind);
        EXPECT_EQ(f.column, c.column);
    }
    EXPECT_EQ(DefinitionFault{DefinitionFault::NeedName}.message(), "Need constant name.");
    EXPECT_EQ(DefinitionFault{DefinitionFault::BadAddress}.message(),
              "Please input an avail address.");
    EXPECT_EQ(DefinitionFault{DefinitionFault::BadLength}.message(),
              "Please input an avail length.");
}

TEST(TypeForLength, MapReadersPickByByteCount) {
    // Only byte counts 1, 2 and 4 map to a scalar type. Every other count, zero and negatives
    // included, gives Array/Struct.
    const std::pair<int64_t, const char*> cases[] = {
        {1, "char"},         {2, "int"},           {4, "long"},         {3, "Array/Struct"},
        {0, "Array/Struct"}, {-2, "Array/Struct"}, {16, "Array/Struct"}};
    for (const auto& [length, type] : cases)
        EXPECT_EQ(typeNameForLength(length), type) << length;
}

TEST(SendToList, UpdatesNamesAlreadyListedAndAppendsTheRest) {
    ConstantList list;
    list.merge("B", "0100", "1");
    TextGrid grid = gridWithNames({" A ", "B"});
    grid.setCell(VarCol::Address, 2, "0200");
    grid.setCell(VarCol::Length, 2, "4");
    // A fault compares false when there is none. "B" is already listed, so it is updated in place
    // and keeps its number 1 with the grid's address and length. " A ", stored trimmed, is
    // appended as number 2 with the defaults.
    EXPECT_FALSE(SendDefinitionsToList(grid, list));
    EXPECT_EQ(list.items(),
              (std::vector<ConstantItem>{{"1", "B", "0200", "4"}, {"2", "A", "0000", "1"}}));
}

TEST(SendToList, FirstOfASharedNameWins) {
    ConstantList list;
    TextGrid grid = gridWithNames({"A", "C", "A"});
    grid.setCell(VarCol::Address, 1, "0010");
    grid.setCell(VarCol::Address, 3, "0030");
    // The third row repeats "A": the first row's address 0010 is kept, the later 0030 is dropped,
    // and "C" follows as the second item.
    EXPECT_FALSE(SendDefinitionsToList(grid, list));
    EXPECT_EQ(list.items(),
              (std::vector<ConstantItem>{{"1", "A", "0010", "1"}, {"2", "C", "0000", "1"}}));
}

TEST(SendToList, StopsAtTheFirstFaultKeepingTheRowsBefore) {
    ConstantList list;
    TextGrid grid = gridWithNames({"A", "B", "C"});
    grid.setCell(VarCol::Length, 2, "1F");
    // Row 2's length "1F" fails the decimal length check. The returned fault carries the row and
    // column to point the user at, and the list keeps row 1's item only.
    const DefinitionFault f = SendDefinitionsToList(grid, list);
    EXPECT_EQ(f.kind, DefinitionFault::BadLength);
    EXPECT_EQ(f.row, 2);
    EXPECT_EQ(f.column, VarCol::Length);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.items()[0].name, "A");

    // A blank name passes a save but not the list.
    TextGrid blank = gridWithNames({"A", "  "});
    // The list already holds "A" from above. The send stops at the blank second row with NeedName.
    EXPECT_EQ(SendDefinitionsToList(blank, list).kind, DefinitionFault::NeedName);
}

TEST(SendToList, OnlyAnUnnamedRowDoesNothing) {
    ConstantList list;
    TextGrid grid = makeDefinitionGrid();
    grid.setCell(VarCol::Name, 1, "  ");
    // A grid whose only row has a blank name counts as empty: there is no fault and nothing is
    // added to the list.
    EXPECT_FALSE(SendDefinitionsToList(grid, list));
    EXPECT_TRUE(list.empty());
}

// Each test gets its own temporary folder. The IniFile points at a settings file there that exists
// only once something is written.
class DefinitionFile : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.file("zantrel.INI");
    IniFile ini{path};
};

TEST_F(DefinitionFile, SaveWritesNamesAndTheirSections) {
    // The file starts with an old entry under Constants and a "cal" section holding an extra Note
    // key.
    writeFileBytes(path, "[Constants]\r\nold=1\r\n\r\n[cal]\r\nAddress=0001\r\nNote=kept\r\n");
    TextGrid grid = gridWithNames({"cal", "tab"});
    grid.setCell(VarCol::Address, 1, "01A0");
    grid.setCell(VarCol::Length, 1, "2");
    FileWrites writes(path);
    ASSERT_TRUE(writes.watching());
    ASSERT_TRUE(SaveDefinitions(ini, grid).written());
    // The whole save reaches the disk in a single write, counted through the kernel's reports for
    // the file's folder.
    EXPECT_EQ(writes.take(), 1) << "one write for every name and section";
    // Constants is rewritten: old=1 is gone and each saved name maps to its row number.
    EXPECT_EQ(ini.readSectionPairs("Constants"),
              (std::vector<std::pair<std::string, std::string>>{{"cal", "1"}, {"tab", "2"}}));
    // A name's section is merged rather than replaced. The unrelated Note keeps its place and
    // Length is added after it.
    EXPECT_EQ(ini.readSectionPairs("cal"),
              (std::vector<std::pair<std::string, std::string>>{
                  {"Address", "01A0"}, {"Note", "kept"}, {"Length", "2"}}));
    EXPECT_EQ(ini.readString("tab", "Address"), "0000");
    EXPECT_EQ(ini.readString("tab", "Length"), "1");
}

TEST_F(DefinitionFile, AFaultyRowLeavesTheFileAsItWas) {
    const std::string before = "[Constants]\r\nold=1\r\n\r\n[old]\r\nAddress=0001\r\nLength=1\r\n";
    writeFileBytes(path, before);
    TextGrid grid = gridWithNames({"a", "", "c"});
    // Row 2 has no name, so the save stops with BadRow and a fault at row 2, column 1. Although
    // row 1 is valid, the file keeps its original bytes.
    const SettingsSave r = SaveDefinitions(ini, grid);
    EXPECT_EQ(r.kind, SettingsSave::BadRow);
    EXPECT_EQ(r.fault.kind, DefinitionFault::NeedName);
    EXPECT_EQ(r.fault.row, 2);
    EXPECT_EQ(r.fault.column, 1);
    EXPECT_EQ(readFileBytes(path), before);
}

TEST_F(DefinitionFile, OnlyAnUnnamedRowWritesNothing) {
    TextGrid grid = makeDefinitionGrid();
    // A grid whose only row is unnamed yields NothingToSave, and the file is not even created.
    EXPECT_EQ(SaveDefinitions(ini, grid).kind, SettingsSave::NothingToSave);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(DefinitionFile, NamesTheFileCannotHoldAreRefusedBeforeWriting) {
    const std::string before = "[Projects]\r\nBoard A=\r\n";
    // These names break the INI layout: a section bracket, an equals sign, line breaks, a leading
    // semicolon, a leading blank before a bracket. The rest are section names the file already
    // uses or the code reserves, and "projects" and "board a constants" show the match ignores
    // case. Each is paired with a valid "ok" row, so refusing it must also stop "ok" from being
    // written.
    const std::vector<std::string> names = {
        "a]b",
        "a=b",
        "a\r\nb",
        "a\nb",
        ";x",
        " [x",
        "Constants",
        "projects",
        "Var List",
        "Master Command Count",
        "LED7 Graph Patterns",
        "Board A",
        "board a constants",
    };
    for (const std::string& bad : names) {
        SCOPED_TRACE(bad);
        writeFileBytes(path, before);
        TextGrid grid = gridWithNames({"ok", bad});
        const SettingsSave r = SaveDefinitions(ini, grid);
        EXPECT_EQ(r.kind, SettingsSave::Refused);
        // The refusal message quotes the offending name.
        EXPECT_NE(r.message.find(bad), std::string::npos) << r.message;
        EXPECT_EQ(readFileBytes(path), before);
    }
}

TEST_F(DefinitionFile, NamesEqualButForCaseAreRefused) {
    TextGrid grid = gridWithNames({"Tab", "TAB"});
    const SettingsSave r = SaveDefinitions(ini, grid);
    EXPECT_EQ(r.kind, SettingsSave::Refused);
    // Names differing only in case are refused together, both quoted in the message, and the file
    // is never created.
    EXPECT_NE(r.message.find("\"Tab\" and \"TAB\""), std::string::npos) << r.message;
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(DefinitionFile, ASharedNameIsSavedOnceFromItsFirstRow) {
    // Exactly equal names are not refused. Only the first row is saved, so A gets address 0010 and
    // a single Constants entry.
    TextGrid grid = gridWithNames({"A", "A"});
    grid.setCell(VarCol::Address, 1, "0010");
    grid.setCell(VarCol::Address, 2, "0020");
    ASSERT_TRUE(SaveDefinitions(ini, grid).written());
    EXPECT_EQ(ini.readSectionPairs("Constants"),
              (std::vector<std::pair<std::string, std::string>>{{"A", "1"}}));
    EXPECT_EQ(ini.readString("A", "Address"), "0010");
}

TEST_F(DefinitionFile, AFailedWriteIsReportedWithThePath) {
    IniFile nowhere(dir.file("missing/zantrel.INI"));
    // The folder "missing" does not exist, so the write fails and the message names the path that
    // could not be written.
    const SettingsSave r = SaveDefinitions(nowhere, gridWithNames({"a"}));
    EXPECT_EQ(r.kind, SettingsSave::WriteFailed);
    EXPECT_NE(r.message.find("missing/zantrel.INI"), std::string::npos) << r.message;
}

TEST_F(DefinitionFile, LoadMergesIntoNamedOrEmptyRows) {
    // Constants lists A, B and C. Section C has no Address key and section A has no Length key, so
    // those cells take the defaults.
    writeFileBytes(path, "[Constants]\r\nA=0\r\nB=1\r\nC=2\r\n[A]\r\nAddress=0010\r\n"
                         "[B]\r\nAddress=0020\r\nLength=2\r\n[C]\r\nLength=4\r\n");
    TextGrid grid = gridWithNames({"B", ""});
    grid.setCell(VarCol::Number, 2, "");
    grid.setCell(VarCol::Type, 1, "int");
    // The result counts every name loaded (3). "B" matches row 1, and only the address and length
    // stored for it change: its type int, value, display and RAM stay. "A" fills the unnumbered
    // empty row 2 and "C" is appended, both as CODE rows.
    EXPECT_EQ(LoadDefinitions(ini, grid), 3);
    EXPECT_EQ(dataRows(grid), (Rows{{"1", "B", "0020", "0", "int", "2", "Hex", "RAM"},
                                    {"2", "A", "0010", "0", "char", "1", "Hex", "CODE"},
                                    {"3", "C", "0000", "0", "char", "4", "Hex", "CODE"}}));
}

TEST_F(DefinitionFile, SaveThenLoadGivesTheSameDefinitions) {
    TextGrid grid = gridWithNames({"cal", "limits"});
    grid.setCell(VarCol::Address, 2, "0064");
    grid.setCell(VarCol::Length, 2, "4");
    ASSERT_TRUE(SaveDefinitions(ini, grid).written());
    TextGrid loaded = makeDefinitionGrid();
    EXPECT_EQ(LoadDefinitions(ini, loaded), 2);
    // Rows saved as RAM come back as CODE rows, so the memory column does not survive a save and
    // load. The other cells round-trip unchanged.
    EXPECT_EQ(dataRows(loaded), (Rows{{"1", "cal", "0000", "0", "char", "1", "Hex", "CODE"},
                                      {"2", "limits", "0064", "0", "char", "4", "Hex", "CODE"}}));
}

} // namespace
