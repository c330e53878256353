/*
 * Tests the constant editor. FetchConstants builds a grid from a constant list and a ROM image,
 * ApplyEdits writes Value cells back into the ROM, MergeGridIntoList takes typed definitions into
 * the list, and further helpers handle Enter, Add and Delete on rows and check ROM size text. A
 * fetch lays out one row for a one-byte constant, and a head row followed by indented element rows
 * for a longer one. Apply walks the rows in order and stops at the first fault, so earlier rows
 * keep what they wrote. The exception is a constant outside the ROM, which refuses the whole
 * apply. Bounds tests rely on the ROM vector being exactly its size.
 */
#include "hexedit/constant_editor.h"

#include "app/rom_buffer.h"
#include "hexbin/intel_hex.h"
#include "hexedit/hex_patch.h"
#include "tests/hexedit/hexedit_test_util.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// 32 KiB, matching the "32768 bytes" the outside-ROM message must name.
constexpr size_t kRomSize = 0x8000;

std::vector<uint8_t> romOf(size_t size = kRomSize) {
    std::vector<uint8_t> rom(size);
    for (size_t i = 0; i < size; ++i)
        rom[i] = static_cast<uint8_t>(i * 13 + 7);
    return rom;
}

// Only name, address and length are passed. The list numbers items itself as "1", "2", ... in
// merge order, as the Merge test expects.
ConstantList listOf(std::initializer_list<ConstantItem> items) {
    ConstantList list;
    for (const ConstantItem& i : items)
        list.merge(i.name, i.address, i.length);
    return list;
}

// Row 0 holds the six column titles in ConstCol order.
TEST(ConstantGrid, Header) {
    EXPECT_EQ(rowCells(makeConstantGrid(), 0),
              (std::vector<std::string>{"序号", "名称", "地址/偏移", "值", "长度", "显示"}));
}

TEST(Fetch, OneByteConstantShowsAndTakesItsValue) {
    std::vector<uint8_t> rom = romOf();
    rom[0x10] = 0xFF;
    TextGrid grid = makeConstantGrid();
    // The address text is hex, so "0010" is byte 0x10. Its 0xFF shows in decimal as "255" under
    // the "Dec" display.
    const FetchResult f = FetchConstants(listOf({{"", "cal", "0010", "1"}}), rom, grid);
    EXPECT_EQ(f.kind, FetchResult::Done);
    EXPECT_EQ(dataRows(grid), (Rows{{"1", "cal", "0010", "255", "1", "Dec"}}));

    // "17" is read as decimal, which is 0x11.
    grid.setCell(ConstCol::Value, 1, "17");
    const std::vector<uint8_t> before = rom;
    const ApplyResult a = ApplyEdits(grid, rom);
    ASSERT_TRUE(a.applied()) << a.message;
    EXPECT_EQ(a.stored, 1u);
    EXPECT_EQ(rom[0x10], 0x11);
    // Restoring that one byte and comparing the whole ROM proves no other byte changed.
    rom[0x10] = before[0x10];
    EXPECT_EQ(rom, before);
}

TEST(Fetch, ConstantsOfSeveralBytesShowAHeadAndElementRows) {
    std::vector<uint8_t> rom = romOf();
    rom[0x1A0] = 0x12;
    rom[0x1A1] = 0x34;
    rom[0x1A2] = 0x56;
    rom[0x20] = 9;
    TextGrid grid = makeConstantGrid();
    // A length of "0" shows as 1 and reads one byte (9 at 0x20). Element addresses are indented
    // "[n]" labels, and the head row's value is empty. Values are 0x12=18, 0x34=52 and 0x56=86.
    FetchConstants(listOf({{"", "CAL", "01A0", "3"}, {"", "zero", "0020", "0"}}), rom, grid);
    EXPECT_EQ(dataRows(grid), (Rows{{"1", "CAL", "01A0", "", "3", "Dec"},
                                    {"", "", "        [0]", "18", "", ""},
                                    {"", "", "        [1]", "52", "", ""},
                                    {"", "", "        [2]", "86", "", ""},
                                    {"2", "zero", "0020", "9", "1", "Dec"}}));
}

TEST(Apply, ValuesAreTakenAsTypedAndStoredAsTheirLowByte) {
    // Only the low byte is stored: 300 = 0x12C gives 0x2C, -1 gives 0xFF, -256 gives 0x00. "$"
    // marks hex, and a leading blank is accepted.
    const std::pair<const char*, uint8_t> cases[] = {{"0x7F", 0x7F}, {"300", 0x2C}, {"-1", 0xFF},
                                                     {"$80", 0x80},  {" 5", 5},     {"-256", 0}};
    for (const auto& [typed, stored] : cases) {
        SCOPED_TRACE(typed);
        std::vector<uint8_t> rom = romOf();
        TextGrid grid = makeConstantGrid();
        FetchConstants(listOf({{"", "pair", "0200", "2"}}), rom, grid);
        // Rows are the header, the head, [0] at 0x200 and [1] at 0x201. Row 3 is therefore byte
        // 0x201, and 0x200 must keep its fetched value.
        ASSERT_EQ(grid.rowCount(), 4);
        grid.setCell(ConstCol::Value, 3, typed);
        const ApplyResult a = ApplyEdits(grid, rom);
        ASSERT_TRUE(a.applied()) << a.message;
        EXPECT_EQ(rom[0x201], stored);
        EXPECT_EQ(rom[0x200], romOf()[0x200]);
    }
}

TEST(Apply, AValueThatDoesNotConvertStopsThereKeepingEarlierBytes) {
    std::vector<uint8_t> rom = romOf();
    TextGrid grid = makeConstantGrid();
    FetchConstants(listOf({{"", "a", "0100", "3"}, {"", "b", "0300", "1"}}), rom, grid);
    // Rows: 2 is a[0] at 0x100, 3 is a[1], 4 is a[2] and 5 is b. Row 2 is stored before row 3
    // fails, so rom[0x100] is 1 while a[2] and b are untouched.
    grid.setCell(ConstCol::Value, 2, "1");
    grid.setCell(ConstCol::Value, 3, "abc");
    grid.setCell(ConstCol::Value, 4, "3");
    grid.setCell(ConstCol::Value, 5, "4");
    const ApplyResult a = ApplyEdits(grid, rom);
    EXPECT_EQ(a.kind, ApplyResult::BadValue);
    EXPECT_EQ(a.row, 3);
    EXPECT_EQ(a.message, "Please input an avail value.");
    EXPECT_EQ(rom[0x100], 1);
    EXPECT_EQ(rom[0x101], romOf()[0x101]);
    EXPECT_EQ(rom[0x102], romOf()[0x102]);
    EXPECT_EQ(rom[0x300], romOf()[0x300]);
}

TEST(Apply, AnEntryThatDoesNotConvertEndsTheApply) {
    std::vector<uint8_t> rom = romOf();
    TextGrid grid = makeConstantGrid();
    // Rows are built by hand without a fetch. Row 1 is stored, then address "zz" on row 2 ends the
    // apply, so its value 6 goes nowhere and row 1's byte stays 5.
    grid.setCell(ConstCol::Number, 1, "1");
    grid.setCell(ConstCol::Address, 1, "0010");
    grid.setCell(ConstCol::Length, 1, "1");
    grid.setCell(ConstCol::Value, 1, "5");
    const int second = grid.appendRow();
    grid.setCell(ConstCol::Number, second, "2");
    grid.setCell(ConstCol::Address, second, "zz");
    grid.setCell(ConstCol::Length, second, "1");
    grid.setCell(ConstCol::Value, second, "6");
    const ApplyResult a = ApplyEdits(grid, rom);
    EXPECT_EQ(a.kind, ApplyResult::BadEntry);
    EXPECT_EQ(a.row, second);
    EXPECT_EQ(rom[0x10], 5);
}

TEST(Fetch, AnEntryThatDoesNotConvertKeepsTheRowsBuiltBefore) {
    const std::vector<uint8_t> rom = romOf();
    TextGrid grid = makeConstantGrid();
    // "0x20" is refused as an address although "0010" is taken. `item` 1 is the zero-based index
    // of b; a's row is kept and c is never built.
    const FetchResult f = FetchConstants(
        listOf({{"", "a", "0010", "1"}, {"", "b", "0x20", "1"}, {"", "c", "0030", "1"}}), rom,
        grid);
    EXPECT_EQ(f.kind, FetchResult::BadEntry);
    EXPECT_EQ(f.item, 1u);
    ASSERT_EQ(grid.dataRowCount(), 1);
    EXPECT_EQ(grid.cell(ConstCol::Name, 1), "a");
}

// Columns expected for a constant that lies outside the ROM.
struct OutsideCase {
    const char* name;
    std::string address, length;
    // The length column: a length of 0 shows as 1, like inside the ROM.
    std::string shownLength;
};

// The ROM is a vector of exactly its size, so a read or write past it is a
// heap overflow the sanitizer build reports.
TEST(RomBounds, ConstantsOutsideTheRomShowDashesAndRefuseTheApply) {
    // Cases: 0x7FFF+2 ends one byte past the end, 0x8000 is the first byte past it, and the
    // negative, 2147483647-long and 0x7FFFFFFF-based cases sit where address plus length passes
    // the 32-bit signed limit.
    const OutsideCase cases[] = {
        {"LastByteIsInsideSecondIsNot", "7FFF", "2", "2"},
        {"OneByteJustPastTheEnd", "8000", "1", "1"},
        {"LengthZeroPastTheEnd", "8000", "0", "1"},
        {"NegativeLength", "0010", "-1", "-1"},
        {"HugeLength", "0000", "2147483647", "2147483647"},
        {"HugeAddress", "7FFFFFFF", "2", "2"},
    };
    for (const OutsideCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> rom = romOf();
        const std::vector<uint8_t> before = rom;
        TextGrid grid = makeConstantGrid();
        const FetchResult f = FetchConstants(
            listOf({{"", "ok", "0010", "1"}, {"", "wild", c.address, c.length}}), rom, grid);
        // The fetch still completes, counting the wild constant in outsideRom and showing "--" as
        // its value.
        EXPECT_EQ(f.kind, FetchResult::Done);
        EXPECT_EQ(f.outsideRom, 1);
        ASSERT_EQ(grid.dataRowCount(), 2);
        EXPECT_EQ(rowCells(grid, 2),
                  (std::vector<std::string>{"2", "wild", c.address, "--", c.shownLength, "Dec"}));

        // A valid edit on the earlier row 1 is refused too. The final ROM comparison shows that an
        // outside-ROM constant stops the apply before anything is stored, unlike BadValue and
        // BadEntry.
        grid.setCell(ConstCol::Value, 1, "99");
        const ApplyResult a = ApplyEdits(grid, rom);
        EXPECT_EQ(a.kind, ApplyResult::OutsideRom);
        EXPECT_EQ(a.row, 2);
        EXPECT_NE(a.message.find("\"wild\""), std::string::npos) << a.message;
        // The message names the constant in quotes and the ROM size in decimal bytes.
        EXPECT_NE(a.message.find("32768 bytes"), std::string::npos) << a.message;
        EXPECT_EQ(rom, before) << "nothing is stored when a constant is refused";
    }
}

TEST(RomBounds, ElementRowsRunningPastTheEndAreRefused) {
    // A 16-byte ROM, with tail at 0xE of length 2 ending exactly on the last byte. An extra row
    // would address 0x10, one past the end, which is the "0010" the message must name.
    std::vector<uint8_t> rom = romOf(0x10);
    const std::vector<uint8_t> before = rom;
    TextGrid grid = makeConstantGrid();
    FetchConstants(listOf({{"", "tail", "000E", "2"}}), rom, grid);
    ASSERT_EQ(grid.dataRowCount(), 3);
    // A row more than the constant has, as a hand-made grid could hold.
    const int extra = grid.appendRow();
    grid.setCell(ConstCol::Value, extra, "1");
    const ApplyResult a = ApplyEdits(grid, rom);
    EXPECT_EQ(a.kind, ApplyResult::OutsideRom);
    EXPECT_EQ(a.row, extra);
    EXPECT_NE(a.message.find("\"tail\""), std::string::npos) << a.message;
    EXPECT_NE(a.message.find("0010"), std::string::npos) << a.message;
    EXPECT_EQ(rom, before);
}

TEST(RomBounds, AConstantEndingAtTheLastByteIsInside) {
    std::vector<uint8_t> rom = romOf();
    TextGrid grid = makeConstantGrid();
    // 0x7FFE + 2 = 0x8000, the ROM size itself, so the constant is inside. Row 3 is element [1] at
    // 0x7FFF.
    const FetchResult f = FetchConstants(listOf({{"", "end", "7FFE", "2"}}), rom, grid);
    EXPECT_EQ(f.outsideRom, 0);
    grid.setCell(ConstCol::Value, 3, "0x42");
    ASSERT_TRUE(ApplyEdits(grid, rom).applied());
    EXPECT_EQ(rom[0x7FFF], 0x42);
}

TEST(Apply, EditsAtOrAboveTheLoadedLengthAreSaved) {
    // End to end: a 0x20-byte hex file is loaded into a 32 KiB buffer. Byte 0x20 lies inside the
    // ROM but above the loaded length, and it must still be recorded as edited and added by the
    // patch, so rereading yields 0x21 bytes.
    TempDir dir;
    const std::string source = dir.file("in.hex");
    std::vector<uint8_t> original(0x20);
    for (size_t i = 0; i < original.size(); ++i)
        original[i] = static_cast<uint8_t>(0xA0 + i);
    writeFileBytes(source, formatHexImage(original));

    RomBuffer rom;
    ASSERT_TRUE(rom.allocate(kRomSize));
    const std::span<uint8_t> image(rom.data(), rom.size());
    const HexImageResult loaded =
        ReadHexImage(source, image, dir.file("BinData.bin"), {}, {HexDialect::Extended, true});
    ASSERT_EQ(loaded.error, HexImageError::None);
    ASSERT_EQ(loaded.LoadedLength, 0x20u);

    TextGrid grid = makeConstantGrid();
    FetchConstants(listOf({{"", "last", "001F", "1"}, {"", "above", "0020", "1"}}), image, grid);
    grid.setCell(ConstCol::Value, 1, "1");
    grid.setCell(ConstCol::Value, 2, "2");
    EditedBytes edited;
    ASSERT_TRUE(ApplyEdits(grid, image, &edited).applied());
    EXPECT_EQ(edited, (EditedBytes{0x1F, 0x20}));

    // The patch gets the loaded hex text, the edited addresses and the image that holds their new
    // values.
    const HexPatch patch = patchHexText(loaded.text, edited, image);
    ASSERT_EQ(patch.status, HexPatch::Patched);
    std::vector<uint8_t> expected = original;
    expected[0x1F] = 1;
    expected.push_back(2);
    std::vector<uint8_t> again(kRomSize);
    const HexReadResult reread = readHexIntoImage(patch.text, again, HexDialect::Extended);
    EXPECT_EQ(reread.loadedLength, 0x21u);
    // Only the loaded part is compared; the rest of the 32 KiB reread buffer is unused.
    again.resize(reread.loadedLength);
    EXPECT_EQ(again, expected);
}

// Rows: 2 is w[0] at 0x100, 3 is w[1] at 0x101, 4 is w[2] at 0x102 and 5 is b at 0x200.
TEST(Apply, OnlyBytesGivenAnotherValueCountAsEdited) {
    std::vector<uint8_t> rom = romOf();
    TextGrid grid = makeConstantGrid();
    FetchConstants(listOf({{"", "w", "0100", "3"}, {"", "b", "0200", "1"}}), rom, grid);
    EditedBytes edited;
    // Values as fetched, one typed differently but meaning the same byte.
    grid.setCell(ConstCol::Value, 3, std::to_string(rom[0x101] + 256));
    ASSERT_TRUE(ApplyEdits(grid, rom, &edited).applied());
    EXPECT_TRUE(edited.empty());

    // XOR with 1 flips the low bit, so each of these two bytes really changes.
    grid.setCell(ConstCol::Value, 4, std::to_string(rom[0x102] ^ 1));
    grid.setCell(ConstCol::Value, 5, std::to_string(rom[0x200] ^ 1));
    ASSERT_TRUE(ApplyEdits(grid, rom, &edited).applied());
    EXPECT_EQ(edited, (EditedBytes{0x102, 0x200}));

    // Set back: still edited, the patch sees the value is the file's again.
    grid.setCell(ConstCol::Value, 5, std::to_string(romOf()[0x200]));
    // The edited set accumulates across calls and is not cleared when a byte returns to its old
    // value.
    ASSERT_TRUE(ApplyEdits(grid, rom, &edited).applied());
    EXPECT_EQ(edited, (EditedBytes{0x102, 0x200}));
}

TEST(Merge, UpdatesListedNamesAndStopsAtTheFirstFault) {
    // The list starts with B at 0100. The grid gives " A ", B at 0200, A at 0300, C with the bad
    // length "1F" and D. The fault is reported at row 4 in the Length column. B is updated to
    // 0200, A is added with row 1's trimmed name and address 0000, row 3's A does not change it,
    // and nothing from row 4 on is merged.
    ConstantList list = listOf({{"", "B", "0100", "1"}});
    TextGrid grid = makeConstantGrid();
    AddConstantRow(grid);
    grid.setCell(ConstCol::Name, 1, " A ");
    AddConstantRow(grid);
    grid.setCell(ConstCol::Name, 2, "B");
    grid.setCell(ConstCol::Address, 2, "0200");
    AddConstantRow(grid);
    grid.setCell(ConstCol::Name, 3, "A");
    grid.setCell(ConstCol::Address, 3, "0300");
    AddConstantRow(grid);
    grid.setCell(ConstCol::Name, 4, "C");
    grid.setCell(ConstCol::Length, 4, "1F");
    AddConstantRow(grid);
    grid.setCell(ConstCol::Name, 5, "D");

    const DefinitionFault f = MergeGridIntoList(grid, list);
    EXPECT_EQ(f.kind, DefinitionFault::BadLength);
    EXPECT_EQ(f.row, 4);
    EXPECT_EQ(f.column, ConstCol::Length);
    EXPECT_EQ(list.items(),
              (std::vector<ConstantItem>{{"1", "B", "0200", "1"}, {"2", "A", "0000", "1"}}));
}

TEST(Merge, OnlyAnUnnamedRowMergesNothing) {
    ConstantList list;
    TextGrid grid = makeConstantGrid();
    grid.setCell(ConstCol::Address, 1, "zz");
    // The only row is unnamed, so its bad address raises no fault; the result converts to false
    // and the list stays empty.
    EXPECT_FALSE(MergeGridIntoList(grid, list));
    EXPECT_TRUE(list.empty());
}

// The named but unnumbered row 1 gets number 1 and the default cells (0000, 0, 1, Dec). Row 2 is
// filled the same way, and the cursor goes to its Name cell.
TEST(ConstantGrid, AddNumbersAnUnnumberedNamedRowAndFillsTheNext) {
    TextGrid grid = makeConstantGrid();
    grid.setCell(ConstCol::Name, 1, "typed");
    EXPECT_EQ(AddConstantRow(grid), (GridPosition{ConstCol::Name, 2}));
    EXPECT_EQ(dataRows(grid),
              (Rows{{"1", "typed", "0000", "0", "1", "Dec"}, {"2", "", "0000", "0", "1", "Dec"}}));
    // The empty row is reused, not appended after.
    EXPECT_EQ(AddConstantRow(grid), (GridPosition{ConstCol::Name, 2}));
    // Three rows, counting the header, show that the second call reused empty row 2.
    EXPECT_EQ(grid.rowCount(), 3);
}

// `fetched` says whether the grid holds fetched values. `expected` is the position and the
// enableFetch flag EnterInConstantGrid must return, and `after` the rows it must leave.
struct ConstEnterCase {
    const char* name;
    Rows before;
    int row;
    bool fetched;
    EnterStep expected;
    Rows after;
};

TEST(ConstantGrid, Enter) {
    const ConstEnterCase cases[] = {
        {"DisplayModeMovesDown",
         {{"1", "a", "0010", "", "2", "Dec"}, {"", "", "        [0]", "1", "", ""}},
         1,
         true,
         {{-1, 2}, false},
         {{"1", "a", "0010", "", "2", "Dec"}, {"", "", "        [0]", "1", "", ""}}},
        {"DisplayModeStaysOnTheLastRow",
         {{"1", "a", "0010", "7", "1", "Dec"}},
         1,
         true,
         {{-1, 1}, false},
         {{"1", "a", "0010", "7", "1", "Dec"}}},
        {"NamedRowNotLastMovesDown",
         {{"1", "a", "0010", "0", "1", "Dec"}, {"2", "b", "0011", "0", "1", "Dec"}},
         1,
         false,
         {{-1, 2}, false},
         {{"1", "a", "0010", "0", "1", "Dec"}, {"2", "b", "0011", "0", "1", "Dec"}}},
        {"NamedLastRowAppends",
         {{"1", "a", "0010", "0", "1", "Dec"}},
         1,
         false,
         {{-1, 2}, true},
         {{"1", "a", "0010", "0", "1", "Dec"}, {"2", "", "0000", "0", "1", "Dec"}}},
        {"RowWithoutNumberGetsTheNewRowCells",
         {{"", "a", "0010", "5", "3", "Hex"}},
         1,
         false,
         {{ConstCol::Name, 1}, true},
         {{"1", "a", "0000", "0", "1", "Dec"}}},
    };
    // With fetched values Enter only moves down, or stays on the last row. Otherwise a named last
    // row appends a default row and enables fetch, and a row without a number is reset to the
    // new-row cells with the cursor on its Name.
    for (const ConstEnterCase& c : cases) {
        SCOPED_TRACE(c.name);
        TextGrid grid = makeConstantGrid();
        for (size_t i = 0; i < c.before.size(); ++i) {
            // A fresh grid already has data row 1; later rows are appended.
            const int row = i == 0 ? 1 : grid.appendRow();
            for (int col = 0; col < ConstCol::Count; ++col)
                grid.setCell(col, row, c.before[i][static_cast<size_t>(col)]);
        }
        const EnterStep step = EnterInConstantGrid(grid, c.row, c.fetched);
        EXPECT_EQ(step.to, c.expected.to);
        EXPECT_EQ(step.enableFetch, c.expected.enableFetch);
        EXPECT_EQ(dataRows(grid), c.after);
    }
}

// Numbered row 2 ("b") owns the unnumbered row 3 below it. Deleting row 2 removes both rows and
// lowers the numbers after them: c goes from 3 to 2 and d from 4 to 3.
TEST(ConstantGrid, DeleteTakesUnnumberedRowsBelowAndLowersTheNumbers) {
    TextGrid grid = makeConstantGrid();
    const Rows rows = {{"1", "a", "", "", "", ""},
                       {"2", "b", "", "", "", ""},
                       {"", "", "x", "", "", ""},
                       {"3", "c", "", "", "", ""},
                       {"4", "d", "", "", "", ""}};
    for (size_t i = 0; i < rows.size(); ++i) {
        const int row = i == 0 ? 1 : grid.appendRow();
        for (int col = 0; col < ConstCol::Count; ++col)
            grid.setCell(col, row, rows[i][static_cast<size_t>(col)]);
    }
    // A copy, so both deletions start from the same five rows.
    TextGrid plain = grid;
    // Row 4 is c, numbered 3. It has no unnumbered rows below, so only it goes, and d is
    // renumbered from 4 to 3.
    EXPECT_TRUE(DeleteConstantRow(plain, 4));
    EXPECT_EQ(dataRows(plain), (Rows{{"1", "a", "", "", "", ""},
                                     {"2", "b", "", "", "", ""},
                                     {"", "", "x", "", "", ""},
                                     {"3", "d", "", "", "", ""}}));

    EXPECT_TRUE(DeleteConstantRow(grid, 2));
    EXPECT_EQ(
        dataRows(grid),
        (Rows{{"1", "a", "", "", "", ""}, {"2", "c", "", "", "", ""}, {"3", "d", "", "", "", ""}}));

    // With a single data row, delete returns false and blanks the row to six empty cells instead
    // of removing it.
    TextGrid one = makeConstantGrid();
    one.setCell(ConstCol::Name, 1, "a");
    EXPECT_FALSE(DeleteConstantRow(one, 1));
    EXPECT_EQ(dataRows(one), Rows{std::vector<std::string>(6)});
}

TEST(RomSize, TypedText) {
    // Accepted sizes run from 1 to 16777216 (0x1000000) and may be hex, as with "0x40000". Empty,
    // blank and "0" give Zero. An out-of-range number reports its value, except text beyond the
    // 32-bit range, which reports 0.
    const std::tuple<const char*, RomSizeText::Kind, int32_t> cases[] = {
        {"32768", RomSizeText::Ok, 32768},
        {"1", RomSizeText::Ok, 1},
        {"16777216", RomSizeText::Ok, 16777216},
        {"0x40000", RomSizeText::Ok, 0x40000},
        {"", RomSizeText::Zero, 0},
        {"  ", RomSizeText::Zero, 0},
        {"0", RomSizeText::Zero, 0},
        {"12k", RomSizeText::NotNumber, 0},
        {"-1", RomSizeText::OutOfRange, -1},
        {"-2147483648", RomSizeText::OutOfRange, -2147483647 - 1},
        {"16777217", RomSizeText::OutOfRange, 16777217},
        {"2147483647", RomSizeText::OutOfRange, 2147483647},
        {"99999999999", RomSizeText::OutOfRange, 0},
    };
    for (const auto& [text, kind, size] : cases) {
        SCOPED_TRACE(text);
        const RomSizeText r = checkRomSizeText(text);
        EXPECT_EQ(r.kind, kind);
        EXPECT_EQ(r.size, size);
        const std::string message = romSizeMessage(r, text);
        if (kind == RomSizeText::Ok) {
            EXPECT_TRUE(message.empty());
            continue;
        }
        // Every refusal names the sizes allowed.
        EXPECT_NE(message.find("from 1 to 16777216"), std::string::npos) << message;
        if (kind == RomSizeText::Zero)
            EXPECT_EQ(message.rfind("Size of ROM memory should not be zero. ", 0), 0u) << message;
        else
            EXPECT_NE(message.find(std::string(trimCell(text))), std::string::npos) << message;
    }
}

} // namespace
