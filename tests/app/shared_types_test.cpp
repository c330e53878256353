/*
 * Tests the shared helpers: integer text conversion (decimal or hex with $, x or 0x, signed,
 * 32-bit range), its throwing and hex-only forms, decimal fraction parsing, the ordered lookup
 * lists, the ROM buffer's size limits and the layout of one code data line. Each parameterized
 * suite runs every case through one TEST_P body. The PrintTo overloads give gtest a readable name
 * for each case.
 */
#include "app/code_output.h"
#include "app/lookup_list.h"
#include "app/rom_buffer.h"
#include "app/text_to_int.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

// One conversion: the text and the value it must give, or nullopt where the text must be refused.
struct IntCase {
    const char* text;
    std::optional<int32_t> expected;
};

// The text quoted, a tab or other control character as its escape.
void PrintTo(const IntCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(std::string(c.text));
}

class TextToIntTest : public ::testing::TestWithParam<IntCase> {};

// The streamed text lands in the failure message next to the case name that PrintTo gives.
TEST_P(TextToIntTest, ConvertsOrFails) {
    const IntCase& c = GetParam();
    EXPECT_EQ(tryTextToInt(c.text), c.expected) << "text: '" << c.text << "'";
}

// Leading blanks are skipped but trailing ones are refused. The sign goes before any $, x or 0x
// prefix, and "007" is decimal 7. The range check follows the sign: "-0x80000000" gives INT32_MIN,
// while "0x80000000" fails like "2147483648".
INSTANTIATE_TEST_SUITE_P(
    Cases, TextToIntTest,
    ::testing::Values(
        IntCase{"0", 0}, IntCase{"123", 123}, IntCase{"  42", 42}, IntCase{"\t7", 7},
        IntCase{"+5", 5}, IntCase{"-5", -5}, IntCase{"  -17", -17}, IntCase{"$1F", 31},
        IntCase{"x1f", 31}, IntCase{"X10", 16}, IntCase{"0x10", 16},
        IntCase{"0X7fffffff", 2147483647}, IntCase{"-$10", -16},
        IntCase{"-0x80000000", std::numeric_limits<int32_t>::min()},
        IntCase{"2147483647", 2147483647},
        IntCase{"-2147483648", std::numeric_limits<int32_t>::min()}, IntCase{"007", 7},
        // failures
        IntCase{"", std::nullopt}, IntCase{"   ", std::nullopt}, IntCase{"42 ", std::nullopt},
        IntCase{"4 2", std::nullopt}, IntCase{"- 5", std::nullopt}, IntCase{"+-5", std::nullopt},
        IntCase{"$", std::nullopt}, IntCase{"0x", std::nullopt}, IntCase{"12a", std::nullopt},
        IntCase{"0x1G", std::nullopt}, IntCase{"2147483648", std::nullopt},
        IntCase{"-2147483649", std::nullopt}, IntCase{"0x80000000", std::nullopt},
        IntCase{"99999999999999999999", std::nullopt}, IntCase{"1.5", std::nullopt},
        IntCase{"$$1", std::nullopt}, IntCase{"0x0x1", std::nullopt}));

// textToInt gives the value or throws a ConversionError whose text() is the input unchanged,
// trailing blank included.
TEST(TextToInt, ThrowingFormNamesTheText) {
    EXPECT_EQ(textToInt("$FF"), 255);
    try {
        textToInt("12 ");
        // Reached only when no exception came.
        FAIL() << "no exception";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.text(), "12 ");
    }
}

// tryHexTextToInt reads bare digits as hex, as if a prefix stood before them: "0100" is 256, not
// 100.
TEST(TextToInt, HexFieldsGetThePrefix) {
    EXPECT_EQ(tryHexTextToInt("1F"), 31);
    EXPECT_EQ(tryHexTextToInt("0100"), 256);
    EXPECT_EQ(tryHexTextToInt(""), std::nullopt);
    EXPECT_EQ(tryHexTextToInt("G1"), std::nullopt);
}

// Like IntCase, with the double expected.
struct FloatCase {
    const char* text;
    std::optional<double> expected;
};

void PrintTo(const FloatCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(std::string(c.text));
}

class TextToFloatTest : public ::testing::TestWithParam<FloatCase> {};

TEST_P(TextToFloatTest, ParsesDecimalFractions) {
    const FloatCase& c = GetParam();
    EXPECT_EQ(tryTextToFloat(c.text), c.expected) << "text: '" << c.text << "'";
}

// Unlike integers, blanks on both sides are accepted (" 3.3 "). A lone point, a decimal comma,
// inf, nan, hex and a value outside double range ("1e999") are refused. EXPECT_EQ compares the
// doubles exactly, so each parse must give the same double as the literal.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextToFloatTest,
    ::testing::Values(FloatCase{"4.75", 4.75}, FloatCase{"-0.5", -0.5}, FloatCase{"+2", 2.0},
                      FloatCase{".5", 0.5}, FloatCase{"5.", 5.0}, FloatCase{"1e3", 1000.0},
                      FloatCase{"2.5E-1", 0.25}, FloatCase{" 3.3 ", 3.3},
                      FloatCase{"-.25e+2", -25.0}, FloatCase{"", std::nullopt},
                      FloatCase{".", std::nullopt}, FloatCase{"1,5", std::nullopt},
                      FloatCase{"e5", std::nullopt}, FloatCase{"1e", std::nullopt},
                      FloatCase{"inf", std::nullopt}, FloatCase{"nan", std::nullopt},
                      FloatCase{"0x10", std::nullopt}, FloatCase{"1.2.3", std::nullopt},
                      FloatCase{"1e999", std::nullopt}));

// lines() gives each entry as name=index, in index order.
TEST(LookupLists, HoldTheirEntriesInOrder) {
    EXPECT_EQ(makeRadixList().lines(), (std::vector<std::string>{"Hex=0", "Dec=1", "Bin=2"}));
    EXPECT_EQ(makeTypeList().lines(),
              (std::vector<std::string>{"char=0", "int=1", "long=2", "float=3", "double=4",
                                        "BitMask=5", "Array/Struct=6"}));
    EXPECT_EQ(makeMemoryList().lines(), (std::vector<std::string>{"RAM=0", "EEPROM=1", "CODE=2"}));
}

// nameAt gives an empty string outside 0..6. indexOf ignores case, so "bitmask" finds "BitMask",
// and an unknown name gives nullopt.
TEST(LookupLists, LookUpBothWays) {
    const LookupList types = makeTypeList();
    EXPECT_EQ(types.nameAt(6), "Array/Struct");
    EXPECT_EQ(types.nameAt(7), "");
    EXPECT_EQ(types.nameAt(-1), "");
    EXPECT_EQ(types.indexOf("float"), 3);
    EXPECT_EQ(types.indexOf("bitmask"), 5);
    EXPECT_EQ(types.indexOf("short"), std::nullopt);
}

// Each refused size leaves the buffer invalid and of size 0.
TEST(RomBuffer, RefusesNegativeAndOversizedSizesAndAllocatesOthers) {
    RomBuffer rom;
    for (int32_t refused : {-1, std::numeric_limits<int32_t>::min(), RomBuffer::kMaxSize + 1,
                            std::numeric_limits<int32_t>::max()}) {
        EXPECT_FALSE(rom.allocate(refused)) << refused;
        EXPECT_FALSE(rom.valid()) << refused;
        EXPECT_EQ(rom.size(), 0u) << refused;
    }
    // Exactly kMaxSize is accepted; writing and reading back the last byte shows the whole range
    // is usable.
    ASSERT_TRUE(rom.allocate(RomBuffer::kMaxSize));
    EXPECT_EQ(rom.size(), static_cast<uint32_t>(RomBuffer::kMaxSize));
    rom.data()[RomBuffer::kMaxSize - 1] = 0x5A;
    EXPECT_EQ(rom.data()[RomBuffer::kMaxSize - 1], 0x5A);
    // A second allocate on a valid buffer takes the new, smaller size.
    ASSERT_TRUE(rom.allocate(32768));
    EXPECT_EQ(rom.size(), 32768u);
    rom.data()[32767] = 0xA5;
    EXPECT_EQ(rom.data()[32767], 0xA5);
    rom.release();
    EXPECT_FALSE(rom.valid());
}

struct CodeLineCase {
    const char* name;
    CodeLanguage language;
    MarkerPlace place;
    const char* dataDefine;
    bool comma;
    const char* expected;
};

void PrintTo(const CodeLineCase& c, std::ostream* os) {
    *os << c.name;
}

class CodeDataLineTest : public ::testing::TestWithParam<CodeLineCase> {};

// codeDataLine takes the hex digits, whether a comma follows, the gap before the comment and the
// comment text. C output ignores the marker place and the data word and writes 0x. Assembler
// output puts the data word first and the marker before or after the digits; the AsmPostfix case
// shows no comma although one is asked for.
TEST_P(CodeDataLineTest, LaysOutValueAndComment) {
    const CodeLineCase& c = GetParam();
    CodeOutputOptions options;
    options.language = c.language;
    options.markerPlace = c.place;
    options.dataDefine = c.dataDefine;
    options.hexMarker = "$";
    EXPECT_EQ(codeDataLine(options, "0FF", c.comma, "\t\t", "12"), c.expected);
}

// The last argument names each case after its name field in gtest's output.
INSTANTIATE_TEST_SUITE_P(
    Cases, CodeDataLineTest,
    ::testing::Values(CodeLineCase{"CWithComma", CodeLanguage::C, MarkerPlace::Postfix, "DB", true,
                                   "\t0x0FF,\t\t// 12"},
                      CodeLineCase{"CLastLine", CodeLanguage::C, MarkerPlace::Prefix, "DB", false,
                                   "\t0x0FF\t\t// 12"},
                      CodeLineCase{"AsmPostfix", CodeLanguage::Assembler, MarkerPlace::Postfix,
                                   "DW", true, "\tDW\t0FF$\t\t; 12"},
                      CodeLineCase{"AsmPrefix", CodeLanguage::Assembler, MarkerPlace::Prefix, "DB",
                                   false, "\tDB\t$0FF\t\t; 12"}),
    [](const auto& c) { return std::string(c.param.name); });

} // namespace
