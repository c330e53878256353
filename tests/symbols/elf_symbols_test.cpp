/*
 * Checks the ELF symbol reader against AVR and ARM fixture builds. Whole objects are compared with
 * what readelf lists, and typed members and elements with expected offsets, sizes, types and
 * kinds. The tests also cover the memory each symbol lives in, files with only STABS or no debug
 * info, and how failures are reported. Every fixture is loaded through readFixture, which expects
 * the read to succeed, so a broken fixture shows up as a failed expectation at load time.
 */
#include "symbols/elf_symbols.h"

#include "tests/symbols/symbol_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using symtest::findSymbol;
using symtest::fixtureBytes;
using symtest::readFixture;

// The toolchain's offsets for AVR data in RAM and EEPROM. The reader reports addresses with these
// removed.
constexpr uint64_t kAvrRam = 0x800000;
constexpr uint64_t kAvrEeprom = 0x810000;

// Every object of the symbol table, as readelf lists it, is offered at its
// address (AVR data without the toolchain's offset) with its size, and
// nothing else is offered as a symbol of its own.
TEST(ElfSymbols, AgreeWithReadelf) {
    // All seven fixtures, including those without DWARF, are compared here, because the symbol
    // table itself does not depend on debug info.
    for (const char* file : {"avr_dwarf2.elf", "avr_dwarf4.elf", "avr_stabs.elf", "avr_nodebug.elf",
                             "arm_dwarf4.elf", "arm_dwarf5.elf", "arm_big_endian.elf"}) {
        SCOPED_TRACE(file);
        const auto objects = symtest::readelfObjects(symtest::fixturePath(file));
        // Skips the whole test, not just this file, when readelf is absent.
        if (!objects)
            GTEST_SKIP() << "readelf (binutils) is not installed";
        ASSERT_FALSE(objects->empty());
        const SymbolTable table = readFixture(file);
        const bool avr = std::string(file).starts_with("avr");
        // Counts only whole objects. With one table entry per readelf object, the two counts must
        // be equal.
        size_t wholes = 0;
        for (const ProgramSymbol& s : table.symbols)
            wholes += s.part ? 0 : 1;
        EXPECT_EQ(wholes, objects->size());
        for (const auto& object : *objects) {
            SCOPED_TRACE(object.name);
            const ProgramSymbol* s = findSymbol(table, object.name);
            ASSERT_NE(s, nullptr);
            EXPECT_FALSE(s->part);
            uint64_t address = object.value;
            // EEPROM is checked first because its offset is the larger one, so any EEPROM address
            // would also pass the RAM test. For example, a value of 0x800100 becomes 0x100, which
            // is where c_plain is expected.
            if (avr && address >= kAvrEeprom)
                address -= kAvrEeprom;
            else if (avr && address >= kAvrRam)
                address -= kAvrRam;
            EXPECT_EQ(s->address, address);
            EXPECT_EQ(s->size, object.size);
        }
    }
}

// One expected symbol. Its address is given relative to another symbol, so the cases do not depend
// on where the linker placed the data.
struct Expected {
    const char* name;
    uint64_t offset; // from the first symbol named `base`
    const char* base;
    uint64_t size;
    const char* type;
    ValueKind kind;
};

void expectSymbols(const SymbolTable& table, const std::vector<Expected>& cases) {
    for (const Expected& e : cases) {
        SCOPED_TRACE(e.name);
        const ProgramSymbol* s = findSymbol(table, e.name);
        const ProgramSymbol* base = findSymbol(table, e.base);
        ASSERT_NE(s, nullptr);
        ASSERT_NE(base, nullptr);
        EXPECT_EQ(s->address, base->address + e.offset);
        EXPECT_EQ(s->size, e.size);
        EXPECT_EQ(s->type, e.type);
        EXPECT_EQ(s->kind, e.kind);
        // A symbol counts as a part exactly when it is checked against a different base, that is,
        // when it is a member or element rather than a whole object.
        EXPECT_EQ(s->part, std::string(e.name) != e.base);
    }
}

// AVR: int is 2 bytes, double 4, plain char signed, enums as large as int.
TEST(ElfSymbols, AvrTypesFromDwarf) {
    for (const char* file : {"avr_dwarf2.elf", "avr_dwarf4.elf"}) {
        SCOPED_TRACE(file);
        const SymbolTable table = readFixture(file);
        EXPECT_EQ(table.detail, SymbolTable::Detail::Typed);
        EXPECT_FALSE(table.bigEndian);
        // The offsets follow the layout of struct calibration on AVR: gain is 3 two-byte words at
        // offset 0, so gain[2] is at 4, and offset follows at 6. The last member, tail, sits at
        // 16, which gives 17 bytes in all.
        expectSymbols(table,
                      {
                          {"c_plain", 0, "c_plain", 1, "char", ValueKind::Signed},
                          {"c_unsigned", 0, "c_unsigned", 1, "unsigned char", ValueKind::Unsigned},
                          {"s_ushort", 0, "s_ushort", 2, "short unsigned int", ValueKind::Unsigned},
                          {"i_int", 0, "i_int", 2, "int", ValueKind::Signed},
                          {"l_long", 0, "l_long", 4, "long int", ValueKind::Signed},
                          {"ll_long", 0, "ll_long", 8, "long long int", ValueKind::Signed},
                          {"f_float", 0, "f_float", 4, "float", ValueKind::Float},
                          {"d_double", 0, "d_double", 4, "double", ValueKind::Float},
                          {"p_pointer", 0, "p_pointer", 2, "volatile uint8_t*", ValueKind::Pointer},
                          {"mode", 0, "mode", 2, "enum run_mode", ValueKind::Unsigned},
                          {"trim", 0, "trim", 2, "enum trim", ValueKind::Signed},
                          {"cal", 0, "cal", 17, "struct calibration", ValueKind::Bytes},
                          {"cal.gain", 0, "cal", 6, "word_t[3]", ValueKind::Bytes},
                          {"cal.gain[2]", 4, "cal", 2, "word_t", ValueKind::Unsigned},
                          {"cal.offset", 6, "cal", 1, "int8_t", ValueKind::Signed},
                          {"cal.range.high", 9, "cal", 2, "int16_t", ValueKind::Signed},
                          {"cal.scale", 11, "cal", 4, "float", ValueKind::Float},
                          {"cal.tail", 16, "cal", 1, "uint8_t", ValueKind::Unsigned},
                          {"w.all", 0, "w", 4, "uint32_t", ValueKind::Unsigned},
                          {"w.bytes[3]", 3, "w", 1, "uint8_t", ValueKind::Unsigned},
                          {"table[3]", 3, "table", 1, "uint8_t", ValueKind::Unsigned},
                          {"samples", 0, "samples", 80, "uint16_t[40]", ValueKind::Bytes},
                          {"pairs[1].high", 6, "pairs", 2, "int16_t", ValueKind::Signed},
                          {"file_static", 0, "file_static", 2, "uint16_t", ValueKind::Unsigned},
                      });
        // A long array is one symbol; bit fields are left out with a note.
        EXPECT_EQ(findSymbol(table, "samples[0]"), nullptr);
        // Bit fields have no byte address, so they must be missing as symbols and each must be
        // named in some note instead.
        EXPECT_EQ(findSymbol(table, "cal.ready"), nullptr);
        EXPECT_EQ(findSymbol(table, "cal.level"), nullptr);
        const auto noted = [&](const char* name) {
            return std::any_of(table.notes.begin(), table.notes.end(), [&](const std::string& n) {
                return n.find(name) != std::string::npos;
            });
        };
        EXPECT_TRUE(noted("cal.ready"));
        EXPECT_TRUE(noted("cal.level"));

        // Memory by the AVR address spaces.
        EXPECT_EQ(findSymbol(table, "c_plain")->memory, SymbolMemory::Ram);
        // This is RAM with the AVR offset already removed. The EEPROM variable likewise starts at
        // 0.
        EXPECT_EQ(findSymbol(table, "c_plain")->address, 0x100u);
        EXPECT_EQ(findSymbol(table, "flash_table")->memory, SymbolMemory::Code);
        EXPECT_EQ(findSymbol(table, "flash_table[7]")->memory, SymbolMemory::Code);
        EXPECT_EQ(findSymbol(table, "ee_value")->memory, SymbolMemory::Eeprom);
        EXPECT_EQ(findSymbol(table, "ee_value")->address, 0u);

        // A static inside a function carries the compiler's numbered name.
        const auto count =
            std::find_if(table.symbols.begin(), table.symbols.end(),
                         [](const ProgramSymbol& s) { return s.name.starts_with("count."); });
        // Only the prefix is matched, since the number after the dot is chosen by the compiler.
        ASSERT_NE(count, table.symbols.end());
        EXPECT_EQ(count->type, "uint16_t");

        // The C library describes the I/O registers as variables without symbols.
        for (const char* reg : {"PORTB", "UDR0", "TCCR1A"})
            EXPECT_EQ(findSymbol(table, reg), nullptr) << reg;
    }
}

// ARM: int is 4 bytes, double 8, plain char unsigned, enums one byte.
TEST(ElfSymbols, ArmTypesFromDwarf) {
    // The same source built for ARM. arm_big_endian.elf is the only one of these three that must
    // report big endian.
    for (const char* file : {"arm_dwarf4.elf", "arm_dwarf5.elf", "arm_big_endian.elf"}) {
        SCOPED_TRACE(file);
        const SymbolTable table = readFixture(file);
        EXPECT_EQ(table.detail, SymbolTable::Detail::Typed);
        EXPECT_EQ(table.bigEndian, std::string(file) == "arm_big_endian.elf");
        expectSymbols(table,
                      {
                          {"c_plain", 0, "c_plain", 1, "char", ValueKind::Unsigned},
                          {"i_int", 0, "i_int", 4, "int", ValueKind::Signed},
                          {"d_double", 0, "d_double", 8, "double", ValueKind::Float},
                          {"p_pointer", 0, "p_pointer", 4, "volatile uint8_t*", ValueKind::Pointer},
                          {"mode", 0, "mode", 1, "enum run_mode", ValueKind::Unsigned},
                          {"trim", 0, "trim", 1, "enum trim", ValueKind::Signed},
                          {"cal", 0, "cal", 20, "struct calibration", ValueKind::Bytes},
                          {"cal.gain[1]", 2, "cal", 2, "word_t", ValueKind::Unsigned},
                          {"cal.range.low", 8, "cal", 2, "int16_t", ValueKind::Signed},
                          {"cal.scale", 12, "cal", 4, "float", ValueKind::Float},
                          {"cal.tail", 17, "cal", 1, "uint8_t", ValueKind::Unsigned},
                      });
        // Unlike on AVR, RAM and code addresses are checked as they are, with no offset removed.
        EXPECT_EQ(findSymbol(table, "c_plain")->address, 0x20000000u);
        EXPECT_EQ(findSymbol(table, "c_plain")->memory, SymbolMemory::Ram);
        EXPECT_EQ(findSymbol(table, "flash_table")->memory, SymbolMemory::Code);
        // Only the top byte is compared, so the test does not depend on where within that region
        // the linker put the table.
        EXPECT_EQ(findSymbol(table, "flash_table")->address & 0xFF000000u, 0x08000000u);
    }
}

// Without DWARF only sizes are known, and the table says why.
TEST(ElfSymbols, SizesOnlyWithoutDwarf) {
    // Both files still list cal with its full 17 bytes, but without a type or members. The detail
    // value tells the two cases apart, and each must have a note to show.
    const struct {
        const char* file;
        SymbolTable::Detail detail;
    } cases[] = {{"avr_stabs.elf", SymbolTable::Detail::StabsOnly},
                 {"avr_nodebug.elf", SymbolTable::Detail::NoDebugInfo}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const SymbolTable table = readFixture(c.file);
        EXPECT_EQ(table.detail, c.detail);
        EXPECT_FALSE(detailNote(c.detail).empty());
        const ProgramSymbol* cal = findSymbol(table, "cal");
        ASSERT_NE(cal, nullptr);
        EXPECT_EQ(cal->size, 17u);
        EXPECT_EQ(cal->type, "");
        EXPECT_EQ(cal->kind, ValueKind::Bytes);
        EXPECT_EQ(findSymbol(table, "cal.gain"), nullptr);
    }
}

TEST(ElfSymbols, FailuresSaidPlainly) {
    // Every broken input is derived from one valid fixture, so each case differs from a readable
    // file in only one way.
    const std::vector<uint8_t> real = fixtureBytes("avr_dwarf2.elf");
    const std::vector<uint8_t> notElf = {'h', 'e', 'l', 'l', 'o'};
    // Keeps only the first 40 bytes, which must be refused as a bad ELF rather than as not being
    // ELF.
    const std::vector<uint8_t> headOnly(real.begin(), real.begin() + 40);
    std::vector<uint8_t> badSections = real;
    // Section headers said to lie beyond the file.
    badSections[32] = badSections[33] = badSections[34] = 0x7F;
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        SymbolRead::Kind kind;
    } cases[] = {
        {"text", notElf, SymbolRead::NotElf},
        {"empty", {}, SymbolRead::NotElf},
        {"cut header", headOnly, SymbolRead::BadElf},
        {"stripped", fixtureBytes("avr_stripped.elf"), SymbolRead::Stripped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every failure kind must come with some message for the user.
        const SymbolRead r = readElfSymbols(c.bytes);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_FALSE(r.message().empty());
    }
    // Any failure kind is accepted here; the only requirement is that the read does not report
    // success.
    const SymbolRead bad = readElfSymbols(badSections);
    EXPECT_NE(bad.kind, SymbolRead::Done);

    const SymbolRead missing = readSymbolFile(symtest::fixturePath("no such file.elf"));
    EXPECT_EQ(missing.kind, SymbolRead::OpenFailed);
    EXPECT_NE(missing.message().find("no such file.elf"), std::string::npos);
    // The open failure message must contain both the path and the system's reason, and the reason
    // must not be empty.
    EXPECT_NE(missing.message().find(missing.reason), std::string::npos);
    EXPECT_FALSE(missing.reason.empty());

    // A place holder inside the path stays as it is.
    SymbolRead odd;
    odd.kind = SymbolRead::OpenFailed;
    odd.path = "/tmp/100%1 %2.elf";
    odd.reason = "No such file";
    EXPECT_EQ(odd.message(), "打开文件时出错! /tmp/100%1 %2.elf: No such file");

    // A stripped file read from disk must be reported as stripped, and its message must mention
    // strip.
    const SymbolRead stripped = readSymbolFile(symtest::fixturePath("avr_stripped.elf"));
    EXPECT_EQ(stripped.kind, SymbolRead::Stripped);
    EXPECT_NE(stripped.message().find("strip"), std::string::npos);
}

} // namespace
