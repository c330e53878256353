/*
 * Tests symbolVariableLine, which turns one program symbol into a variable line or a refusal
 * string, and addSymbolVariables, which appends a batch of symbols to existing lines. Symbols are
 * built by hand through the symbol helper, except in the last test, which reads a fixture ELF. The
 * tests check which type, radix, offset text and length each kind and size gets, which symbols are
 * refused and what the refusal text contains, and how a memory-map start changes the Offset
 * column. They also check that decodeVariable reads the payload at the right place.
 */
#include "symbols/symbol_variables.h"

#include "serial/variable_codec.h"
#include "tests/symbols/symbol_fixtures.h"

#include <gtest/gtest.h>

namespace {

const LookupList kTypes = makeTypeList();
const LookupList kRadixes = makeRadixList();

// Every hand-made symbol lies in RAM, with an empty fourth field and false as the last field, so
// only name, address, size and kind vary between cases.
ProgramSymbol symbol(const char* name, uint64_t address, uint64_t size, ValueKind kind) {
    return {name, address, size, "", kind, SymbolMemory::Ram, false};
}

// Type by kind and size; numbers in decimal, pointers and bytes in hexadecimal.
TEST(SymbolVariables, TypeMapping) {
    const struct {
        ProgramSymbol symbol;
        const char* type;
        const char* offset;
        const char* length;
        const char* radix;
    } cases[] = {
        {symbol("c", 0x100, 1, ValueKind::Signed), "char", "0100", "1", "Dec"},
        {symbol("u", 0x102, 2, ValueKind::Unsigned), "int", "0102", "2", "Dec"},
        {symbol("l", 0x104, 4, ValueKind::Signed), "long", "0104", "4", "Dec"},
        {symbol("p", 0x108, 2, ValueKind::Pointer), "int", "0108", "2", "Hex"},
        {symbol("f", 0x10A, 4, ValueKind::Float), "float", "010A", "4", "Dec"},
        {symbol("d", 0x110, 8, ValueKind::Float), "double", "0110", "8", "Dec"},
        {symbol("cal", 0x118, 17, ValueKind::Bytes), "Array/Struct", "0118", "17", "Hex"},
        {symbol("big", 0x12345, 300, ValueKind::Bytes), "Array/Struct", "12345", "300", "Hex"},
    };
    // Each case must give a VariableLine whose value is "0" and which is checked. The offset is
    // uppercase hex padded to four digits and grows past four when needed (0x12345 gives "12345").
    // The length stays decimal.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol.name);
        const auto made = symbolVariableLine(c.symbol, {kTypes, kRadixes});
        ASSERT_TRUE(std::holds_alternative<VariableLine>(made));
        const VariableLine& line = std::get<VariableLine>(made);
        EXPECT_EQ(line.name, c.symbol.name);
        EXPECT_EQ(line.type, c.type);
        EXPECT_EQ(line.offset, c.offset);
        EXPECT_EQ(line.maskLength, c.length);
        EXPECT_EQ(line.radix, c.radix);
        EXPECT_EQ(line.value, "0");
        EXPECT_TRUE(line.checked);
    }
}

// What the page cannot show is refused with a reason.
TEST(SymbolVariables, Refusals) {
    // The context's optional fields, in order, are memory-map mode, its start address and
    // big-endian byte order; cases that leave them out use the defaults.
    const struct {
        ProgramSymbol symbol;
        SymbolVariableContext context;
        const char* says;
    } cases[] = {
        {symbol("ll", 0x100, 8, ValueKind::Signed), {kTypes, kRadixes}, "8字节的整数"},
        {symbol("ld", 0x100, 16, ValueKind::Float), {kTypes, kRadixes}, "16字节的浮点数"},
        {symbol("huge", 0x100, 4096, ValueKind::Bytes), {kTypes, kRadixes}, "2048"},
        {symbol("low", 0x0F0, 1, ValueKind::Unsigned), {kTypes, kRadixes, true, 0x100}, "0x00F0"},
        {symbol("be", 0x100, 2, ValueKind::Signed), {kTypes, kRadixes, false, 0, true}, "大端"},
        {symbol("far", 0x180000000, 1, ValueKind::Unsigned), {kTypes, kRadixes}, "超出"},
    };
    // Only a fragment of each refusal is matched, so the rest of the wording can change; the full
    // text is streamed on failure.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol.name);
        const auto made = symbolVariableLine(c.symbol, c.context);
        ASSERT_TRUE(std::holds_alternative<std::string>(made));
        EXPECT_NE(std::get<std::string>(made).find(c.says), std::string::npos)
            << std::get<std::string>(made);
    }
    // Single bytes and byte arrays read the same in either byte order.
    const SymbolVariableContext bigEndian{kTypes, kRadixes, false, 0, true};
    EXPECT_TRUE(std::holds_alternative<VariableLine>(
        symbolVariableLine(symbol("c", 1, 1, ValueKind::Unsigned), bigEndian)));
    EXPECT_TRUE(std::holds_alternative<VariableLine>(
        symbolVariableLine(symbol("a", 1, 6, ValueKind::Bytes), bigEndian)));
}

// In memory-map mode the Offset column is the address and decoding counts it
// from the start; in the variable group the offset is counted here. Either
// way a variable reads the payload byte at its address minus the start.
TEST(SymbolVariables, OffsetsFromTheMemoryMapStart) {
    // Word at 0x102 with start 0x100 reads payload bytes 2 and 3, 0x34 then 0x12, little-endian
    // 0x1234 = 4660.
    const std::vector<uint8_t> payload = {0x11, 0x22, 0x34, 0x12};
    const ProgramSymbol word = symbol("w", 0x102, 2, ValueKind::Unsigned);
    for (bool memoryMap : {true, false}) {
        SCOPED_TRACE(memoryMap);
        // Both modes use start 0x100, so only the Offset text differs: "0102" in memory-map mode
        // and "0002" otherwise.
        const auto made = symbolVariableLine(word, {kTypes, kRadixes, memoryMap, 0x100});
        ASSERT_TRUE(std::holds_alternative<VariableLine>(made));
        const VariableLine& line = std::get<VariableLine>(made);
        EXPECT_EQ(line.offset, memoryMap ? "0102" : "0002");
        const DecodeContext decode{kTypes, kRadixes, memoryMap, 0x100};
        EXPECT_EQ(decodeVariable(payload, line, decode), "4660");
    }
}

// Typed symbols of a real AVR build become lines in firstFreeNumber order;
// the 8-byte integer is refused and the message names it.
TEST(SymbolVariables, FromAnAvrBuild) {
    const SymbolTable table = symtest::readFixture("avr_dwarf2.elf");
    std::vector<ProgramSymbol> picked;
    for (const char* name : {"i_int", "ll_long", "cal.scale", "cal"})
        picked.push_back(*symtest::findSymbol(table, name));
    // A line already present with caption "0" shows that new lines are appended after it and
    // numbered from 1 onward.
    std::vector<VariableLine> lines(1);
    lines[0].caption = "0";
    lines[0].name = "existing";
    // Memory-map mode with start 0x100, so offsets below are full addresses such as "0107".
    const SymbolVariables r = addSymbolVariables(lines, picked, {kTypes, kRadixes, true, 0x100});
    EXPECT_EQ(r.added, 3u);
    ASSERT_EQ(r.refused.size(), 1u);
    EXPECT_EQ(r.refused[0].name, "ll_long");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].caption, "1");
    EXPECT_EQ(lines[1].name, "i_int");
    EXPECT_EQ(lines[1].type, "int");
    EXPECT_EQ(lines[1].offset, "0107");
    EXPECT_EQ(lines[2].name, "cal.scale");
    EXPECT_EQ(lines[2].type, "float");
    EXPECT_EQ(lines[2].offset, "0132");
    EXPECT_EQ(lines[3].name, "cal");
    EXPECT_EQ(lines[3].maskLength, "17");
    // The summary begins with the count of added lines and also names each refused symbol.
    const std::string message = symbolVariablesMessage(r);
    EXPECT_TRUE(message.starts_with("3条变量被添加! "));
    EXPECT_NE(message.find("ll_long"), std::string::npos);
}

} // namespace
