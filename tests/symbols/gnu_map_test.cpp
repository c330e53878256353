/*
 * Checks the GNU linker map reader. It compares each map with the ELF of the same build, pins
 * sizes when data objects share input sections, and walks the layout rules on a small map written
 * inline. Maps list only global data, with no types, so statics, functions and types are expected
 * to be absent. The last test covers text that is not a map at all and a map with no symbols in
 * it.
 */
#include "symbols/gnu_map.h"

#include "tests/symbols/symbol_fixtures.h"

#include <gtest/gtest.h>

namespace {

using symtest::findSymbol;
using symtest::readFixture;

// Statics are not in a map; the ELF of the same build knows which they are.
bool isStatic(const std::string& name) {
    // The names of the statics in the fixture builds. The ELF lists them, but the map does not.
    return name == "file_static" || name.starts_with("count.");
}

struct MapCase {
    const char* map;
    const char* elf;
    bool exactSizes; // -fdata-sections: each symbol has its own input section
};

// The map of a build lists every global data object of that build's ELF at
// the same address, with the same memory, and with -fdata-sections (or from
// the table of common symbols) with the same size.
TEST(GnuMap, AgreesWithTheElfOfTheSameBuild) {
    // With -fdata-sections each symbol has its own section, so sizes must match the ELF exactly.
    // The third case lacks that option, so it only requires sizes at least as large.
    for (const MapCase c : {MapCase{"avr_sections.map", "avr_dwarf4.elf", true},
                            MapCase{"arm_sections.map", "arm_dwarf4.elf", true},
                            MapCase{"avr_dwarf2.map", "avr_dwarf2.elf", false}}) {
        SCOPED_TRACE(c.map);
        const SymbolTable map = readFixture(c.map);
        const SymbolTable elf = readFixture(c.elf);
        EXPECT_EQ(map.detail, SymbolTable::Detail::MapFile);
        size_t globals = 0;
        for (const ProgramSymbol& e : elf.symbols) {
            // Members and elements come only from DWARF and statics only from the ELF, so only
            // whole global objects are expected in the map.
            if (e.part || isStatic(e.name))
                continue;
            ++globals;
            SCOPED_TRACE(e.name);
            const ProgramSymbol* m = findSymbol(map, e.name);
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->address, e.address);
            EXPECT_EQ(m->memory, e.memory);
            if (c.exactSizes)
                EXPECT_EQ(m->size, e.size);
            else
                EXPECT_GE(m->size, e.size);
            EXPECT_EQ(m->type, "");
        }
        // With every expected global found, an equal count means the map added nothing else, such
        // as functions or linker names.
        EXPECT_EQ(map.symbols.size(), globals);
        EXPECT_EQ(findSymbol(map, "file_static"), nullptr);
        EXPECT_EQ(findSymbol(map, "main"), nullptr);
        EXPECT_EQ(findSymbol(map, "tick"), nullptr);
    }
}

// Without -fdata-sections a symbol runs to the next one, the last to the end
// of its input section; COMMON symbols keep their own sizes.
TEST(GnuMap, SizesWithoutDataSections) {
    // Sizes here are measured to the next symbol's address. For example, samples at 0x14E with
    // size 80 ends at 0x19E, exactly where unset_buffer starts.
    const SymbolTable map = readFixture("avr_dwarf2.map");
    const struct {
        const char* name;
        uint64_t address;
        uint64_t size;
    } cases[] = {
        {"c_plain", 0x100, 1},       {"ll_long", 0x113, 8},
        {"table", 0x138, 6}, // takes in the static behind it
        {"p_pointer", 0x140, 2},     {"samples", 0x14E, 80},
        {"unset_buffer", 0x19E, 12}, {"ee_value", 0, 2},
        {"flash_table", 0x68, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramSymbol* s = findSymbol(map, c.name);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->address, c.address);
        EXPECT_EQ(s->size, c.size);
    }
}

// A small map that covers the layout cases. first and first_alias share an address and both run 4
// bytes to second. second runs to the end of its 8-byte input section at 0x20000008. wrapped has
// its section name on one line and address and size on the next. The COMMON symbols take their
// sizes from the common table, 0x20 and 3, not from the gap to the end of the section.
TEST(GnuMap, LayoutRules) {
    const std::string text =
        "Allocating common symbols\n"
        "Common symbol       size              file\n"
        "\n"
        "a_common_symbol_with_a_long_name\n"
        "                    0x20              x.o\n"
        "short_one           0x3               x.o\n"
        "\n"
        "Memory Configuration\n"
        "\n"
        "Linker script and memory map\n"
        "\n"
        ".data           0x20000000       0x10\n"
        "                0x20000000                PROVIDE (__data_start, .)\n"
        " .data          0x20000000        0x8 x.o\n"
        "                0x20000000                first\n"
        "                0x20000000                first_alias\n"
        "                0x20000004                second\n"
        "                0x20000008                _edata = .\n"
        " *fill*         0x20000008        0x4 \n"
        "                0x20000008                after_fill\n"
        " .data.a_very_long_input_section_name\n"
        "                0x2000000c        0x4 x.o\n"
        "                0x2000000c                wrapped\n"
        ".bss            0x20000010       0x30\n"
        " COMMON         0x20000010       0x30 x.o\n"
        "                0x20000010                a_common_symbol_with_a_long_name\n"
        "                0x20000030                short_one\n"
        ".text           0x08000000       0x20\n"
        " .text          0x08000000       0x20 x.o\n"
        "                0x08000000                main\n"
        "OUTPUT(x.elf elf32-littlearm)\n";
    const SymbolRead r = readGnuMap(text);
    ASSERT_EQ(r.kind, SymbolRead::Done);
    const struct {
        const char* name;
        uint64_t address;
        uint64_t size;
    } cases[] = {
        {"first", 0x20000000, 4},
        {"first_alias", 0x20000000, 4},
        {"second", 0x20000004, 4},
        {"wrapped", 0x2000000C, 4},
        {"a_common_symbol_with_a_long_name", 0x20000010, 0x20},
        {"short_one", 0x20000030, 3},
    };
    // Exactly six symbols are expected, so PROVIDE lines, assignments such as _edata, the name
    // after *fill* and main in .text must all be left out.
    ASSERT_EQ(r.table.symbols.size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramSymbol* s = findSymbol(r.table, c.name);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->address, c.address);
        EXPECT_EQ(s->size, c.size);
        // All six come from .data and .bss, so each must be reported as RAM.
        EXPECT_EQ(s->memory, SymbolMemory::Ram);
    }
}

TEST(GnuMap, NotAMap) {
    // The empty string, plain text and a header of some other layout must all be refused as not a
    // map, each with a message.
    for (const char* text : {"", "hello\n", "Area Addr Size\n __bss_start\n"}) {
        const SymbolRead r = readGnuMap(text);
        EXPECT_EQ(r.kind, SymbolRead::NotMap);
        EXPECT_FALSE(r.message().empty());
    }
    // A map with the GNU header but no data symbols is told apart from text that is not a map.
    const SymbolRead empty = readGnuMap("Linker script and memory map\n\n.text 0x0 0x10\n");
    EXPECT_EQ(empty.kind, SymbolRead::NoSymbols);
}

} // namespace
