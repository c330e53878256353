/*
 * Checks decodeVariable and decodeVariables, which read a typed value from a received byte payload
 * at a hexadecimal offset and format it in a radix. Each case pairs a payload and a line from
 * line() with the expected optional text: a value, "?" for a line whose type, radix, offset or
 * length cannot be read, or nullopt when the bytes lie outside the payload. check() builds the
 * type and radix lookup lists and a DecodeContext carrying the memory-map flag and start address,
 * then compares each case, printing the line's fields and the payload on a mismatch.
 */
#include "serial/variable_codec.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Every line starts with the value "old", so a line that decodeVariables leaves alone stays
// recognisable.
VariableLine line(std::string type, std::string offset, std::string maskLength, std::string radix) {
    VariableLine l;
    l.caption = "0";
    l.name = "v";
    l.value = "old";
    l.type = std::move(type);
    l.offset = std::move(offset);
    l.maskLength = std::move(maskLength);
    l.radix = std::move(radix);
    return l;
}

struct Case {
    Bytes payload;
    VariableLine variable;
    std::optional<std::string> expected;
};

// The lookup lists outlive the loop, since the context is built from them.
void check(const std::vector<Case>& cases, bool memoryMap, int32_t memMapStart) {
    const LookupList types = makeTypeList();
    const LookupList radixes = makeRadixList();
    const DecodeContext context{types, radixes, memoryMap, memMapStart};
    for (const auto& c : cases)
        EXPECT_EQ(decodeVariable(c.payload, c.variable, context), c.expected)
            << c.variable.type << " " << c.variable.offset << " " << c.variable.maskLength << " "
            << c.variable.radix << " over " << testing::PrintToString(c.payload);
}

// BitMask ANDs the byte with the hex mask without shifting: 0x5A & 0x0F is 10, 0x5A & 0xF0 is 80.
// Array/Struct lists its bytes by comma, with Bin shown as hex; offset 0001, length 2 gives
// 26,255, and length 0 gives empty text.
TEST(DecodeVariable, TypesAndRadixes) {
    // Integers read little-endian: 34 12 is 0x1234, 4660; FE FF is -2 and shows in hex
    // sign-extended as 0xFFFFFFFE. Floats and doubles keep decimal text whatever the radix. Offset
    // "0010" is 16, the 17th of 18 zero bytes.
    check(
        {
            {{0x34, 0x12}, line("int", "0000", "2", "Dec"), "4660"},
            {{0x34, 0x12}, line("int", "0000", "2", "Hex"), "0x1234"},
            {{0x34, 0x12}, line("int", "0000", "2", "Bin"), "1001000110100"},
            {{0xFE, 0xFF}, line("int", "0000", "2", "Dec"), "-2"},
            {{0xFE, 0xFF}, line("int", "0000", "2", "Hex"), "0xFFFFFFFE"},
            {{0xFF}, line("char", "0000", "1", "Dec"), "255"},
            {{0xFF}, line("char", "0000", "1", "Hex"), "0xFF"},
            {{0xFF}, line("char", "0000", "1", "Bin"), "11111111"},
            {{0x00}, line("char", "0000", "1", "Hex"), "0x0"},
            {{0x00}, line("char", "0000", "1", "Bin"), "0"},
            {{0x05}, line("char", "0000", "1", "Bin"), "101"},
            {{0x78, 0x56, 0x34, 0x12}, line("long", "0000", "4", "Dec"), "305419896"},
            {{0x00, 0x00, 0x00, 0x80}, line("long", "0000", "4", "Dec"), "-2147483648"},
            {{0xFF, 0xFF, 0xFF, 0xFF},
             line("long", "0000", "4", "Bin"),
             "11111111111111111111111111111111"},
            {{0x00, 0x00, 0xC0, 0x3F}, line("float", "0000", "4", "Dec"), "1.5"},
            {{0xCD, 0xCC, 0xCC, 0x3D}, line("float", "0000", "4", "Dec"), "0.100000001490116"},
            {{0x00, 0x00, 0xC0, 0x3F}, line("float", "0000", "4", "Hex"), "1.5"}, // stays
            {{0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F},
             line("double", "0000", "8", "Dec"),
             "0.1"},
            {{0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0xD5, 0x3F},
             line("double", "0000", "8", "Dec"),
             "0.333333333333333"},
            {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0xC3},
             line("double", "0000", "8", "Bin"),
             "-1.84467440737096e+19"}, // not an integer: stays
            {{0x5A}, line("BitMask", "0000", "0F", "Dec"), "10"},
            {{0x5A}, line("BitMask", "0000", "0F", "Bin"), "1010"},
            {{0x5A}, line("BitMask", "0000", "0F", "Hex"), "0xA"},
            {{0x5A}, line("BitMask", "0000", "F0", "Dec"), "80"},
            {{0x01, 0x1A, 0xFF}, line("Array/Struct", "0000", "3", "Hex"), "0x1,0x1A,0xFF"},
            {{0x01, 0x1A, 0xFF}, line("Array/Struct", "0000", "3", "Dec"), "1,26,255"},
            {{0x01, 0x1A, 0xFF}, line("Array/Struct", "0000", "3", "Bin"), "0x1,0x1A,0xFF"},
            {{0x01, 0x1A, 0xFF}, line("Array/Struct", "0001", "2", "Dec"), "26,255"},
            {{0x01, 0x1A, 0xFF}, line("Array/Struct", "0000", "0", "Dec"), ""},
            // Names match without regard to case.
            {{0x34, 0x12}, line("INT", "0000", "2", "dec"), "4660"},
            // Offsets are hexadecimal.
            {Bytes(0x12, 0x00), line("char", "0010", "1", "Dec"), "0"},
        },
        false, 0);
}

// Any byte past the payload end gives nullopt: an int at 2 needs bytes 2 and 3 of three. An offset
// at the end with length 0, and an offset of 7FFFFFFF, are refused as well.
TEST(DecodeVariable, BytesOutsideThePayloadLeaveTheValue) {
    check(
        {
            {{0x34, 0x12, 0x00}, line("int", "0002", "2", "Dec"), std::nullopt},
            {{0x34}, line("int", "0000", "2", "Dec"), std::nullopt},
            {{}, line("char", "0000", "1", "Dec"), std::nullopt},
            {{0x01, 0x02}, line("Array/Struct", "0000", "3", "Dec"), std::nullopt},
            {{0x01, 0x02}, line("Array/Struct", "0003", "0", "Dec"), std::nullopt},
            {{0x01, 0x02}, line("double", "0000", "8", "Dec"), std::nullopt},
            {{0x01, 0x02}, line("char", "7FFFFFFF", "1", "Dec"), std::nullopt},
        },
        false, 0);
}

// In memory-map mode the offset is an address: 0x102 - 0x100 is index 2, 0x33; 0x103 is index 3,
// past three bytes; an int at 0x101 reads 22 33 as 0x3322.
TEST(DecodeVariable, MemoryMapOffsetsFromTheStartAddress) {
    const Bytes payload{0x11, 0x22, 0x33};
    check(
        {
            {payload, line("char", "0102", "1", "Hex"), "0x33"},
            {payload, line("char", "0100", "1", "Hex"), "0x11"},
            {payload, line("char", "00F0", "1", "Hex"), "0x11"}, // below the start: first byte
            {payload, line("char", "0103", "1", "Hex"), std::nullopt},
            {payload, line("int", "0101", "2", "Hex"), "0x3322"},
        },
        true, 0x100);
    // Outside memory-map mode the start address does not count.
    check({{payload, line("char", "0002", "1", "Hex"), "0x33"}}, false, 0x100);
}

// "?" covers unknown type names such as short or empty, unknown radixes, offsets with non-hex
// digits, masks that are not hex, and lengths that are negative or not numbers.
TEST(DecodeVariable, UnreadableLinesShowQuestionMark) {
    check(
        {
            {{0x01}, line("short", "0000", "1", "Dec"), "?"},
            {{0x01}, line("", "0000", "1", "Dec"), "?"},
            {{0x01}, line("char", "0000", "1", "Oct"), "?"},
            {{0x01}, line("Array/Struct", "0000", "1", "Octal"), "?"},
            {{0x01}, line("char", "00G0", "1", "Dec"), "?"},
            {{0x01}, line("BitMask", "0000", "XY", "Dec"), "?"},
            {{0x01}, line("Array/Struct", "0000", "-1", "Dec"), "?"},
            {{0x01}, line("Array/Struct", "0000", "two", "Dec"), "?"},
        },
        false, 0);
}

// Only checked lines are written, and a line whose byte lies past the two-byte payload keeps
// "old".
TEST(DecodeVariables, OnlyCheckedLinesAndOnlyWhenInside) {
    const LookupList types = makeTypeList();
    const LookupList radixes = makeRadixList();
    std::vector<VariableLine> lines{line("char", "0000", "1", "Dec"),
                                    line("char", "0001", "1", "Dec"),
                                    line("char", "0005", "1", "Dec")};
    lines[1].checked = false;
    decodeVariables(Bytes{0x07, 0x08}, lines, DecodeContext{types, radixes, false, 0});
    EXPECT_EQ(lines[0].value, "7");
    EXPECT_EQ(lines[1].value, "old");
    EXPECT_EQ(lines[2].value, "old");
}

} // namespace
