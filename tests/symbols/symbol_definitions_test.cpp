/*
 * Checks how program symbols become rows of the definition grid: the row number, name, hex
 * address, a type chosen from kind and size, the size, the display format and the memory. The
 * first test writes hand-made symbols. The second reads a fixture map through the button path,
 * once for constants and once for variables, and also reads a missing file.
 */
#include "symbols/symbol_definitions.h"

#include "hexedit/definitions.h"
#include "tests/hexedit/hexedit_test_util.h"
#include "tests/symbols/symbol_fixtures.h"

#include <gtest/gtest.h>

namespace {

// Five symbols are given and four written: too_far at 0x80000000 gets no row. Byte arrays show as
// Array/Struct, an untyped 4-byte symbol as long, and 2-byte symbols as int whether signed or
// unsigned. Addresses are padded to at least four hex digits.
TEST(SymbolDefinitions, RowsLikeTheMapReaders) {
    TextGrid grid = makeDefinitionGrid();
    const std::vector<ProgramSymbol> symbols = {
        {"flash_table", 0x68, 8, "uint8_t[8]", ValueKind::Bytes, SymbolMemory::Code, false},
        {"i_int", 0x107, 2, "int", ValueKind::Signed, SymbolMemory::Ram, false},
        {"ee_value", 0, 2, "uint16_t", ValueKind::Unsigned, SymbolMemory::Eeprom, false},
        {"stack_top", 0x20004FFC, 4, "", ValueKind::Bytes, SymbolMemory::Ram, false},
        {"too_far", 0x80000000, 4, "", ValueKind::Bytes, SymbolMemory::Ram, false},
    };
    EXPECT_EQ(writeSymbolDefinitions({grid, true}, symbols), 4);
    EXPECT_EQ(dataRows(grid),
              (Rows{{"1", "flash_table", "0068", "0", "Array/Struct", "8", "Hex", "CODE"},
                    {"2", "i_int", "0107", "0", "int", "2", "Hex", "RAM"},
                    {"3", "ee_value", "0000", "0", "int", "2", "Hex", "EEPROM"},
                    {"4", "stack_top", "20004FFC", "0", "long", "4", "Hex", "RAM"}}));
}

// The GNU layout on the map buttons: constants from program memory,
// variables from RAM and EEPROM.
TEST(SymbolDefinitions, GnuMapButtons) {
    // The flag chooses which half of the map is loaded. It is true for code-memory constants and
    // false for RAM and EEPROM variables.
    for (bool constants : {true, false}) {
        SCOPED_TRACE(constants);
        TextGrid grid = makeDefinitionGrid();
        const GnuMapDefinitions r = readGnuMapDefinitions(symtest::fixturePath("avr_sections.map"),
                                                          {grid, true}, constants);
        ASSERT_TRUE(r.read.ok()) << r.read.message();
        const Rows rows = dataRows(grid);
        EXPECT_EQ(static_cast<size_t>(r.count), rows.size());
        bool flash = false, ram = false, eeprom = false;
        for (const auto& row : rows) {
            flash |= row[1] == "flash_table";
            // cal must come through with its address 0127 and its full 17 bytes.
            ram |= row[1] == "cal" && row[2] == "0127" && row[5] == "17";
            eeprom |= row[1] == "ee_value" && row[7] == "EEPROM";
            // A row is CODE exactly when constants are being loaded, so neither pass leaks rows
            // from the other.
            EXPECT_EQ(row[7] == "CODE", constants) << row[1];
        }
        EXPECT_EQ(flash, constants);
        EXPECT_EQ(ram, !constants);
        EXPECT_EQ(eeprom, !constants);
    }
    TextGrid grid = makeDefinitionGrid();
    // A missing map must report an open failure and write no rows.
    const GnuMapDefinitions missing =
        readGnuMapDefinitions(symtest::fixturePath("missing.map"), {grid, true}, true);
    EXPECT_EQ(missing.read.kind, SymbolRead::OpenFailed);
    EXPECT_EQ(missing.count, 0);
}

} // namespace
