/*
 * Checks the ICC and IAR map readers, which take symbols from a linker map and write them as rows
 * of the definition grid. A row holds number, name, upper-case hex address, 0, a type chosen by
 * length (1 char, 2 int, 4 long, others Array/Struct), the length, Hex, and CODE or RAM. A length
 * is the distance to the next symbol, or to the area's end marker or the segment's end plus one
 * for the last symbol. With true as the second field of the target, rows are appended; with false,
 * only rows whose name matches exactly are updated. Each reader returns a MapImport with kind,
 * count and, for errors, the line.
 */
#include "hexedit/map_readers.h"

#include "hexedit/definitions.h"
#include "tests/hexedit/hexedit_test_util.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

// ZANTREL_TEST_DATA is the fixture folder given to the build.
const std::string kData = ZANTREL_TEST_DATA "/hexedit/";

// Ends each line with CR LF, as in the map files.
std::string lines(std::initializer_list<const char*> ls) {
    std::string text;
    for (const char* l : ls)
        text += std::string(l) + "\r\n";
    return text;
}

// Sizes come from address differences: table runs 0x54 to 0x64, 16 bytes, so Array/Struct, and
// limits is 4 bytes, so long.
TEST(IccMap, ConstantsOfTheLitArea) {
    TextGrid grid = makeDefinitionGrid();
    const MapImport r = ReadIccMap(kData + "icc_avr.mp", {grid, true}, IccArea::Lit);
    EXPECT_EQ(r.kind, MapImport::Done);
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(dataRows(grid),
              (Rows{{"1", "table", "0054", "0", "Array/Struct", "16", "Hex", "CODE"},
                    {"2", "limits", "0064", "0", "long", "4", "Hex", "CODE"}}));
}

TEST(IccMap, VariablesOfTheBssArea) {
    TextGrid grid = makeDefinitionGrid();
    const MapImport r = ReadIccMap(kData + "icc_avr.mp", {grid, true}, IccArea::Bss);
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(dataRows(grid),
              (Rows{{"1", "counter", "0100", "0", "char", "1", "Hex", "RAM"},
                    {"2", "ticks", "0101", "0", "int", "2", "Hex", "RAM"},
                    {"3", "flags", "0103", "0", "Array/Struct", "3", "Hex", "RAM"}}));
}

// Symbols are not merged with earlier rows; numbering continues from the last numbered row.
TEST(IccMap, ImportingTwiceListsEverySymbolTwice) {
    TextGrid grid = makeDefinitionGrid();
    ReadIccMap(kData + "icc_avr.mp", {grid, true}, IccArea::Lit);
    ReadIccMap(kData + "icc_avr.mp", {grid, true}, IccArea::Lit);
    EXPECT_EQ(dataRows(grid),
              (Rows{{"1", "table", "0054", "0", "Array/Struct", "16", "Hex", "CODE"},
                    {"2", "limits", "0064", "0", "long", "4", "Hex", "CODE"},
                    {"3", "table", "0054", "0", "Array/Struct", "16", "Hex", "CODE"},
                    {"4", "limits", "0064", "0", "long", "4", "Hex", "CODE"}}));
}

// Row 2 has a name but no number, so the import writes its first symbol there, numbered 2, and
// appends one row for the second; with row 0 that makes four rows.
TEST(IccMap, TakeAllFillsAnUnnumberedLastRowFirst) {
    TextGrid grid = makeDefinitionGrid();
    setDefinition(grid, 1, newDefinition(1, "mine", "RAM"));
    grid.appendRow();
    grid.setCell(VarCol::Name, 2, "typed");
    ReadIccMap(kData + "icc_avr.mp", {grid, true}, IccArea::Lit);
    ASSERT_EQ(grid.rowCount(), 4);
    EXPECT_EQ(rowCells(grid, 1)[1], "mine");
    EXPECT_EQ(rowCells(grid, 2), (std::vector<std::string>{"2", "table", "0054", "0",
                                                           "Array/Struct", "16", "Hex", "CODE"}));
    EXPECT_EQ(rowCells(grid, 3)[1], "limits");
}

// Only the row named exactly "table" takes the symbol's values while keeping its number; "Table"
// differs in case and stays. Count 1 is the one updated row.
TEST(IccMap, DisplayedOnlyUpdatesRowsOfTheSameName) {
    TextGrid grid = makeDefinitionGrid();
    setDefinition(grid, 1, {"1", "other", "0001", "5", "int", "2", "Dec", "RAM"});
    setDefinition(grid, grid.appendRow(), {"2", "table", "0001", "5", "int", "2", "Dec", "RAM"});
    setDefinition(grid, grid.appendRow(), {"3", "Table", "0001", "5", "int", "2", "Dec", "RAM"});
    const MapImport r = ReadIccMap(kData + "icc_avr.mp", {grid, false}, IccArea::Lit);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(dataRows(grid),
              (Rows{{"1", "other", "0001", "5", "int", "2", "Dec", "RAM"},
                    {"2", "table", "0054", "0", "Array/Struct", "16", "Hex", "CODE"},
                    {"3", "Table", "0001", "5", "int", "2", "Dec", "RAM"}}));
}

// line is the line the reader reports for an error, 0 when there is none.
struct IccCase {
    const char* name;
    std::string text;
    IccArea area;
    MapImport::Kind kind;
    Rows rows; // name, address, length of each row written
    size_t line = 0;
};

// An area line starts with exactly this many blanks before the area name.
const std::string kMarker(29, ' ');

TEST(IccMap, Rules) {
    const IccCase cases[] = {
        {"SymbolAtZeroIsNeverWritten",
         lines({"      0000  __lit_start", "      0000  _zero", "      0002  _two",
                "      0004  __lit_end"}),
         IccArea::Lit,
         MapImport::Done,
         {{"two", "0002", "2"}}},
        {"AreaLineSwitchesToo",
         "      0010  _before\r\n" + kMarker + "lit   0010   0004\r\n" +
             lines({"      0010  _a", "      0011  _b", "      0014  __lit_end"}),
         IccArea::Lit,
         MapImport::Done,
         {{"a", "0010", "1"}, {"b", "0011", "3"}}},
        {"AreaLineNeedsAllTwentyNineBlanks",
         std::string(28, ' ') + "lit\r\n" + lines({"      0010  _a", "      0014  __lit_end"}),
         IccArea::Lit,
         MapImport::Done,
         {}},
        {"BssMarkersDoNotOpenLit",
         lines({"      0100  __bss_start", "      0100  _v", "      0104  __bss_end"}),
         IccArea::Lit,
         MapImport::Done,
         {}},
        {"WithoutEndMarkerTheLastSymbolHasNoLength",
         lines({"      0010  __lit_start", "      0010  _a", "      0012  _b"}),
         IccArea::Lit,
         MapImport::Done,
         {{"a", "0010", "2"}}},
        {"LinesWithoutBlankUnderscoreAreIgnored",
         lines({"      0010  __lit_start", "      0010  _a", "      0011  b_c",
                "      Addr  Global Symbol", "      0012  __lit_end"}),
         IccArea::Lit,
         MapImport::Done,
         {{"a", "0010", "2"}}},
        {"LfLineEndsAndLowerCaseAddresses",
         "      00a0  __bss_start\n      00a0  _x\n      00a4  __bss_end\n",
         IccArea::Bss,
         MapImport::Done,
         {{"x", "00A0", "4"}}},
        {"WideAddressesKeepTheWholeValue",
         lines({"    010000  __lit_start", "    010000  _far", "    010008  __lit_end"}),
         IccArea::Lit,
         MapImport::Done,
         {{"far", "10000", "8"}}},
        {"AddressNotHexEndsTheImportKeepingEarlierRows",
         lines({"      0010  __lit_start", "      0010  _a", "      0012  _b", "      00G4  _c",
                "      0016  __lit_end"}),
         IccArea::Lit,
         MapImport::BadAddress,
         {{"a", "0010", "2"}},
         4},
    };
    for (const IccCase& c : cases) {
        SCOPED_TRACE(c.name);
        TextGrid grid = makeDefinitionGrid();
        const MapImport r = readIccMapText(c.text, {grid, true}, c.area);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.line, c.line);
        // Only rows with a number count, since a fresh grid starts with one empty row.
        Rows got;
        for (int row = 1; row <= grid.lastRow(); ++row)
            if (!grid.cell(VarCol::Number, row).empty())
                got.push_back({grid.cell(VarCol::Name, row), grid.cell(VarCol::Address, row),
                               grid.cell(VarCol::Length, row)});
        EXPECT_EQ(got, c.rows);
        if (c.kind == MapImport::Done) {
            EXPECT_EQ(r.count, static_cast<int>(c.rows.size()));
        }
    }
}

// Both readers report a missing file the same way and leave the grid with its single empty row.
TEST(MapFile, OpenFailureIsAValue) {
    TempDir dir;
    TextGrid grid = makeDefinitionGrid();
    const std::string missing = dir.file("none.map");
    for (const MapImport& r :
         {ReadIccMap(missing, {grid, true}, IccArea::Lit), ReadIarMap(missing, {grid, true})}) {
        EXPECT_EQ(r.kind, MapImport::OpenFailed);
        EXPECT_EQ(r.message(), "Error Openning MAP File!");
        EXPECT_EQ(r.path, missing);
        EXPECT_FALSE(r.reason.empty());
        EXPECT_EQ(r.count, 0);
    }
    EXPECT_EQ(dataRows(grid), Rows{std::vector<std::string>(8)});
}

// The IAR fixture: CODE 0000-0B5F (a later line replacing 0000-0A00), NEAR_F
// ending at 0B7F (replacing 0B70); main and init lie in CODE, ?C_STARTUP and
// _exit are skipped by name, hidden is LOCAL, helper_.. is not a symbol line;
// the long name stands on the line before its address; after_blank follows
// the empty CR LF line that ends the pass.
TEST(IarMap, CodeSpaceSymbolsOutsideTheCodeSegment) {
    // offset spans 0B60 to 0B62, scale 0B62 to 0B70, and the long name runs to the NEAR_F end 0B7F
    // plus one, 16 bytes.
    TextGrid grid = makeDefinitionGrid();
    const MapImport r = ReadIarMap(kData + "iar_avr.map", {grid, true});
    EXPECT_EQ(r.kind, MapImport::Done);
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(dataRows(grid),
              (Rows{{"1", "offset", "0B60", "0", "int", "2", "Hex", "CODE"},
                    {"2", "scale", "0B62", "0", "Array/Struct", "14", "Hex", "CODE"},
                    {"3", "calibration_table_for_the_sensor_channel", "0B70", "0", "Array/Struct",
                     "16", "Hex", "CODE"}}));
}

// With LF ends, no line is the empty CR LF line, so after_blank at 0B7C is read, which cuts the
// long name to 12 bytes and leaves 4 for itself.
TEST(IarMap, WithLfLineEndsThePassRunsToTheEnd) {
    const std::string crlf = readFileBytes(kData + "iar_avr.map");
    const std::string lf = std::regex_replace(crlf, std::regex("\r\n"), "\n");
    TextGrid grid = makeDefinitionGrid();
    const MapImport r = readIarMapText(lf, {grid, true});
    EXPECT_EQ(r.count, 4);
    EXPECT_EQ(dataRows(grid),
              (Rows{{"1", "offset", "0B60", "0", "int", "2", "Hex", "CODE"},
                    {"2", "scale", "0B62", "0", "Array/Struct", "14", "Hex", "CODE"},
                    {"3", "calibration_table_for_the_sensor_channel", "0B70", "0", "Array/Struct",
                     "12", "Hex", "CODE"},
                    {"4", "after_blank", "0B7C", "0", "long", "4", "Hex", "CODE"}}));
}

TEST(IarMap, DisplayedOnlyUpdatesNamedRowsAndCountsKeptSymbols) {
    TextGrid grid = makeDefinitionGrid();
    setDefinition(grid, 1, {"1", "scale", "0000", "9", "char", "1", "Dec", "RAM"});
    const MapImport r = ReadIarMap(kData + "iar_avr.map", {grid, false});
    // Unlike the ICC reader, the count is the three symbols kept, not the one row updated.
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(dataRows(grid),
              (Rows{{"1", "scale", "0B62", "0", "Array/Struct", "14", "Hex", "CODE"}}));
}

// One symbol line of the IAR layout: the name, CODE and the eight-digit
// address, `tag` at position 57.
std::string iarSymbol(const std::string& name, const std::string& address,
                      const std::string& tag = "ENTRY") {
    // The name starts after four blanks and is padded so that CODE stands at column 30 or later,
    // with at least one blank before it.
    std::string line = "    " + name;
    line.resize(std::max<size_t>(line.size() + 1, 30), ' ');
    line += "CODE  " + address;
    line.resize(std::max<size_t>(line.size() + 1, 56), ' ');
    return line + tag + "\r\n";
}

// Pads or cuts the name to 35 columns, the place where the limits begin.
std::string iarSegment(const std::string& name, const std::string& start, const std::string& end) {
    std::string line = name;
    line.resize(35, ' ');
    return line + start + " - " + end + "  DATA\r\n";
}

struct IarCase {
    const char* name;
    std::string text;
    MapImport::Kind kind;
    Rows rows; // name, address, length
    size_t line = 0;
};

TEST(IarMap, Rules) {
    const std::string nearF = iarSegment("NEAR_F", "00000100", "0000011F");
    const IarCase cases[] = {
        {"WithoutCodeSegmentNothingIsSkippedByAddress",
         nearF + iarSymbol("low", "00000010") + iarSymbol("high", "00000110"),
         MapImport::Done,
         {{"low", "0010", "256"}, {"high", "0110", "16"}}},
        {"SameAddressTakesTheNameOfTheFirstSortedEntry",
         nearF + iarSymbol("beta", "00000100") + iarSymbol("alpha", "00000100") +
             iarSymbol("gamma", "00000104"),
         MapImport::Done,
         {{"alpha", "0100", "0"}, {"alpha", "0100", "4"}, {"gamma", "0104", "28"}}},
        {"LocalElsewhereThanPosition57StillCounts",
         nearF + iarSymbol("LOCALBUF", "00000100", "LOCAL") + iarSymbol("t", "00000102"),
         MapImport::Done,
         {{"LOCALBUF", "0100", "2"}, {"t", "0102", "30"}}},
        {"OnlyTheLowFourDigitsOfTheAddress",
         nearF + iarSymbol("far", "00010108"),
         MapImport::Done,
         {{"far", "0108", "24"}}},
        {"LineNotStartingWithABlankIsNoSymbol",
         nearF + "x                             CODE  00000100            ENTRY\r\n",
         MapImport::Done,
         {}},
        {"SegmentLimitsNotHex",
         iarSegment("NEAR_F", "0000G100", "0000011F") + iarSymbol("a", "00000100"),
         MapImport::BadAddress,
         {},
         1},
        {"AddressNotHexKeepsNothingWritten",
         nearF + iarSymbol("a", "00000100") + iarSymbol("b", "0000X102"),
         MapImport::BadAddress,
         {},
         3},
    };
    for (const IarCase& c : cases) {
        // Same row collection as the ICC rules; the count is not checked here.
        SCOPED_TRACE(c.name);
        TextGrid grid = makeDefinitionGrid();
        const MapImport r = readIarMapText(c.text, {grid, true});
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.line, c.line);
        Rows got;
        for (int row = 1; row <= grid.lastRow(); ++row)
            if (!grid.cell(VarCol::Number, row).empty())
                got.push_back({grid.cell(VarCol::Name, row), grid.cell(VarCol::Address, row),
                               grid.cell(VarCol::Length, row)});
        EXPECT_EQ(got, c.rows);
    }
}

} // namespace
