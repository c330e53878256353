/*
 * Exercises the LED glyph encoder: the built-in glyph tables, how encodeTable turns glyph codes
 * and per-segment bit masks into C array or assembler data lines, and when a user glyph list
 * replaces the built-in table. Helpers build the options (c8 for C, asm8 for assembler) and
 * identity masks. Each test traces specific codes through masking, inversion, byte or nibble
 * splitting and formatting. Whole pages are compared with golden files after joining the returned
 * lines. Other tests check single lines, with the label or header at index 0 and data rows from
 * index 1.
 */
#include "led/led_encoder.h"

#include "tests/support/golden.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using ::testing::ElementsAre;

// Every segment at its own bit.
std::vector<uint16_t> ownBits(LedType type) {
    // Mask k is 1 << k, so bit k of a glyph code lands on bit k of the output unchanged; for Led16
    // the masks run up to 0x8000.
    std::vector<uint16_t> masks;
    for (int k = 0; k < segmentCount(type); ++k)
        masks.push_back(static_cast<uint16_t>(1u << k));
    return masks;
}

// Only the type is set; the tests show the defaults to be C output, no inversion and whole-byte
// rows.
EncodeOptions c8(LedType type) {
    EncodeOptions o;
    o.type = type;
    return o;
}

// Starts from the C defaults and switches only the language; the default assembler format writes
// DB and a trailing H marker, as in "03FH".
EncodeOptions asm8(LedType type) {
    EncodeOptions o = c8(type);
    o.output.language = CodeLanguage::Assembler;
    return o;
}

// An empty list makes encodeTable fall back to the built-in table for the type (see
// glyphListIsSource).
const std::vector<ValueRow> kNoGlyphs;

TEST(BuiltinGlyphs, SevenSegmentDigits) {
    // Seven-segment codes with A at bit 0 and G at bit 6, for hex digits 0 to F in order.
    const std::vector<uint16_t> expected = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07,
                                            0x7F, 0x6F, 0x77, 0x7C, 0x39, 0x5E, 0x79, 0x71};
    const auto& table = builtinGlyphs(LedType::Led7);
    ASSERT_EQ(table.size(), expected.size());
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].glyph, expected[i]) << "entry " << i;
        // The label is the single character at index i of the hex digit string, so entry 10 is
        // "A".
        EXPECT_EQ(table[i].label, std::string(1, "0123456789ABCDEF"[i]));
    }
}

struct GlyphCase {
    LedType type;
    size_t entry;
    const char* label;
    uint16_t glyph;
};

// Lets gtest name a failing case by its layout and entry index instead of printing the struct's
// raw bytes.
void PrintTo(const GlyphCase& c, std::ostream* os) {
    *os << static_cast<int>(c.type) << " segments entry " << c.entry;
}

class AlnumGlyphs : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(AlnumGlyphs, HaveTheirSegments) {
    const auto& table = builtinGlyphs(GetParam().type);
    // Both alphanumeric layouts hold 42 entries: letters A to Z at 0 to 25, then hex digits 0 to F
    // at 26 to 41. That is why entry 41 "F" has the same code as letter entry 5.
    ASSERT_EQ(table.size(), 42u);
    EXPECT_EQ(table[GetParam().entry].label, GetParam().label);
    EXPECT_EQ(table[GetParam().entry].glyph, GetParam().glyph);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, AlnumGlyphs,
    ::testing::Values(GlyphCase{LedType::Led14, 0, "A", 0x00F7},  // A B C E F G1 G2
                      GlyphCase{LedType::Led14, 3, "D", 0x120F},  // A B C D J M
                      GlyphCase{LedType::Led14, 6, "G", 0x00BD},  // A C D E F G2
                      GlyphCase{LedType::Led14, 23, "X", 0x2D00}, // H K L N
                      GlyphCase{LedType::Led14, 26, "0", 0x003F}, //
                      GlyphCase{LedType::Led14, 41, "F", 0x00F1}, // as entry 5
                      GlyphCase{LedType::Led16, 0, "A", 0x03CF},  // A1 A2 B C E F G1 G2
                      GlyphCase{LedType::Led16, 3, "D", 0x483F},  // A1 A2 B C D1 D2 J M
                      GlyphCase{LedType::Led16, 6, "G", 0x02F8},  // no top bar
                      GlyphCase{LedType::Led16, 23, "X", 0xB400}, // H K L N
                      GlyphCase{LedType::Led16, 34, "8", 0x03FF}));

// The page's text: the lines joined by line feeds, none after the last.
std::string pageText(const std::vector<std::string>& lines) {
    // {"a","b"} gives "a\nb"; an empty vector gives an empty string.
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i)
        text += (i ? "\n" : "") + lines[i];
    return text;
}

TEST(EncodeTable, SevenSegmentBuiltinCMatchesGolden) {
    // Identity masks and no glyph list, so the golden file holds the built-in table exactly as
    // encoded.
    expectMatchesGolden(
        "led7_builtin_c.txt",
        pageText(encodeTable(c8(LedType::Led7), ownBits(LedType::Led7), kNoGlyphs)));
}

TEST(EncodeTable, SixteenSegmentBuiltinCMatchesGolden) {
    expectMatchesGolden(
        "led16_builtin_c.txt",
        pageText(encodeTable(c8(LedType::Led16), ownBits(LedType::Led16), kNoGlyphs)));
}

// A handful of glyphs per layout, in C and assembler. The 7-segment display
// is wired in reverse, A to bit 6 down to G at bit 0; the others have every
// segment at its own bit, the 16-segment codes in 4-bit units.
struct GoldenList {
    LedType type;
    std::vector<std::string> positions;
    bool fourBits;
    std::vector<ValueRow> glyphs;
};

// Positions are listed in glyph-bit order as text, A first; "6" down to "0" reverses the bits.
// "off" has an empty code, so it encodes to 0.
const GoldenList kLed7List = {LedType::Led7,
                              {"6", "5", "4", "3", "2", "1", "0"},
                              false,
                              {{"0", "0x003F"},
                               {"1", "0x0006"},
                               {"H", "0x0076"},
                               {"L", "0x0038"},
                               {"P", "0x0073"},
                               {"-", "0x0040"},
                               {"off", ""}}};
const GoldenList kLed14List = {
    LedType::Led14,
    {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13"},
    false,
    {{"A", "0x00F7"}, {"K", "0x0C70"}, {"M", "0x0536"}, {"+", "0x12C0"}, {"X", "0x2D00"}}};
const GoldenList kLed16List = {
    LedType::Led16,
    {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15"},
    true,
    {{"A", "0x03CF"}, {"G", "0x02F8"}, {"8", "0x03FF"}, {"/", "0x9000"}, {"Y", "0x5400"}}};

// Masks come from the position text, read the same way as user input. An unreadable scheme fails
// the EXPECT but still yields an empty mask vector, so the golden comparison runs and reports too.
std::string encodeList(const GoldenList& list, CodeLanguage language) {
    EncodeOptions o = c8(list.type);
    o.output.language = language;
    o.fourBits = list.fourBits;
    const auto masks = readPositionScheme(list.positions);
    EXPECT_TRUE(masks.has_value());
    return pageText(encodeTable(o, masks.value_or(std::vector<uint16_t>{}), list.glyphs));
}

TEST(EncodeTable, GlyphListsMatchGolden) {
    const struct {
        const char* file;
        const GoldenList& list;
        CodeLanguage language;
    } cases[] = {
        {"led7_c.txt", kLed7List, CodeLanguage::C},
        {"led7_asm.txt", kLed7List, CodeLanguage::Assembler},
        {"led14_c.txt", kLed14List, CodeLanguage::C},
        {"led14_asm.txt", kLed14List, CodeLanguage::Assembler},
        {"led16_c.txt", kLed16List, CodeLanguage::C},
        {"led16_asm.txt", kLed16List, CodeLanguage::Assembler},
    };
    for (const auto& c : cases) {
        // Tags any mismatch with the golden file name, since all six cases share one loop.
        SCOPED_TRACE(c.file);
        expectMatchesGolden(c.file, encodeList(c.list, c.language));
    }
}

TEST(EncodeTable, SevenSegmentAssemblerWorkedExample) {
    auto lines = encodeTable(asm8(LedType::Led7), ownBits(LedType::Led7), kNoGlyphs);
    // One label line, 16 digit rows and one trailing blank line " ".
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines[0], "LED7Code:");
    // 0x3F is written with three digits, a leading 0 before the H suffix.
    EXPECT_EQ(lines[1], "\tDB\t03FH\t\t; 0");
    EXPECT_EQ(lines[16], "\tDB\t071H\t\t; F");
    EXPECT_EQ(lines[17], " ");

    EncodeOptions o = asm8(LedType::Led7);
    o.fourBits = true;
    o.output.hexMarker = "0x";
    o.output.markerPlace = MarkerPlace::Prefix;
    lines = encodeTable(o, ownBits(LedType::Led7), kNoGlyphs);
    // With fourBits each code gives two rows, LSB nibble then MSB nibble, so 1 + 32 + 1 lines;
    // 0x3F splits into 0x0F and 0x03.
    ASSERT_EQ(lines.size(), 34u);
    EXPECT_EQ(lines[1], "\tDB\t0x0F\t\t; 0 LSB");
    EXPECT_EQ(lines[2], "\tDB\t0x03\t\t; 0 MSB");

    o = asm8(LedType::Led7);
    o.invert = true;
    lines = encodeTable(o, ownBits(LedType::Led7), kNoGlyphs);
    // Inversion complements the low byte: 0x3F becomes 0xC0.
    EXPECT_EQ(lines[1], "\tDB\t0C0H\t\t; 0");
    o.output.language = CodeLanguage::C;
    lines = encodeTable(o, ownBits(LedType::Led7), kNoGlyphs);
    EXPECT_EQ(lines[1], "\t0xC0,\t\t// 0");
}

TEST(EncodeTable, SevenSegmentPositionEightReachesBitEightButNotFourBitUnits) {
    std::vector<uint16_t> masks = ownBits(LedType::Led7);
    masks[6] = 0x100; // G at position 8
    auto lines = encodeTable(c8(LedType::Led7), masks, kNoGlyphs);
    // Digit 8 lights all seven segments: 0x3F from A to F plus G's 0x100 gives 0x13F, written with
    // its ninth bit.
    EXPECT_EQ(lines[9], "\t0x13F,\t\t// 8");
    lines = encodeTable(asm8(LedType::Led7), masks, kNoGlyphs);
    EXPECT_EQ(lines[9], "\tDB\t13FH\t\t; 8");

    EncodeOptions o = c8(LedType::Led7);
    o.fourBits = true;
    lines = encodeTable(o, masks, kNoGlyphs);
    // Row 8 starts at 1 + 8 * 2 = 17. The nibbles come from the low byte 0x3F only, so bit 8 is
    // lost.
    EXPECT_EQ(lines[17], "\t0x0F,\t\t// 8 LSB");
    EXPECT_EQ(lines[18], "\t0x03,\t\t// 8 MSB");

    // Inversion touches the low eight bits only: bit 8 stays set.
    o = c8(LedType::Led7);
    o.invert = true;
    lines = encodeTable(o, masks, kNoGlyphs);
    // 0x100 | (~0x3F & 0xFF) = 0x1C0.
    EXPECT_EQ(lines[9], "\t0x1C0,\t\t// 8");
    EXPECT_EQ(lines[1], "\t0xC0,\t\t// 0");
}

TEST(EncodeTable, SixteenSegmentCFourBitListOfThreeRows) {
    EncodeOptions o = c8(LedType::Led16);
    o.fourBits = true;
    const auto lines = encodeTable(o, ownBits(LedType::Led16),
                                   {{"A", "0x03EF"}, {"g", "0x02F8"}, {"-", "0x0300"}});
    // Three rows of four nibbles, plus header, closing "};" and blank: 15 lines.
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[0], "const unsigned char LED16Char[]={\t\t// Character Encode");
    // Nibbles run from lowest to highest: 0x03EF gives F, E, 3, 0, with the middle two labelled
    // "...".
    EXPECT_THAT(std::vector<std::string>(lines.begin() + 1, lines.begin() + 5),
                ElementsAre("\t0x0F,\t\t// A LSB", "\t0x0E,\t\t// A ...", "\t0x03,\t\t// A ...",
                            "\t0x00,\t\t// A MSB"));
    EXPECT_EQ(lines[8], "\t0x00,\t\t// g MSB");
    EXPECT_EQ(lines[11], "\t0x03,\t\t// - ...");
    // Only the very last data row drops the comma.
    EXPECT_EQ(lines[12], "\t0x00\t\t// - MSB");
    // Every data line before the last one carries the comma separator.
    for (size_t i = 1; i < 12; ++i)
        EXPECT_NE(lines[i].find(",\t\t// "), std::string::npos) << "line " << i;
    EXPECT_EQ(lines[13], "};");
    EXPECT_EQ(lines[14], " ");
}

TEST(EncodeTable, FourteenSegmentAssemblerListHeaderDependsOnCodeBits) {
    const std::vector<ValueRow> rows = {{"A", "0x00F7"}, {"1", "0x0006"}};
    EncodeOptions o = asm8(LedType::Led14);
    auto lines = encodeTable(o, ownBits(LedType::Led14), rows);
    // Without fourBits a 14-segment code is two byte rows, LSB then MSB, under the label
    // LED14Char.
    EXPECT_THAT(lines, ElementsAre("LED14Char:\t\t; Character Encode", "\tDB\t0F7H\t\t; A LSB",
                                   "\tDB\t000H\t\t; A MSB", "\tDB\t006H\t\t; 1 LSB",
                                   "\tDB\t000H\t\t; 1 MSB", " "));
    o.fourBits = true;
    lines = encodeTable(o, ownBits(LedType::Led14), rows);
    ASSERT_EQ(lines.size(), 10u);
    // With fourBits the label becomes LED14Codec and each code takes four nibble rows: 1 + 8 + 1
    // lines.
    EXPECT_EQ(lines[0], "LED14Codec:\t\t; Character Encode");
    EXPECT_EQ(lines[1], "\tDB\t07H\t\t; A LSB");
    EXPECT_EQ(lines[8], "\tDB\t00H\t\t; 1 MSB");
    EXPECT_EQ(lines[9], " ");
}

TEST(EncodeTable, SixteenSegmentAssemblerListEndsWithTwoBlankLines) {
    const auto lines =
        encodeTable(asm8(LedType::Led16), ownBits(LedType::Led16), {{"A", "0x0001"}});
    // The 16-segment label is LED16Codec even with whole bytes, and the list ends with two blank
    // lines instead of one.
    EXPECT_THAT(lines, ElementsAre("LED16Codec:\t\t; Character Encode", "\tDB\t001H\t\t; A LSB",
                                   "\tDB\t000H\t\t; A MSB", " ", " "));
}

// The 16-segment C table of the same shape is in led16_builtin_c.txt.
TEST(EncodeTable, BuiltinAlnumTablesAreLettersThenDigits) {
    const auto lines = encodeTable(asm8(LedType::Led14), ownBits(LedType::Led14), kNoGlyphs);
    // Letters section: label, 26 × 2 byte rows, blank. Digits section: label, 16 × 2 rows, blank.
    // That gives 88 lines.
    ASSERT_EQ(lines.size(), 1u + 52 + 1 + 1 + 32 + 1);
    EXPECT_EQ(lines[0], "LED14Char:\t\t; Character Encode");
    EXPECT_EQ(lines[1], "\tDB\t0F7H\t\t; A LSB");
    EXPECT_EQ(lines[53], " ");
    EXPECT_EQ(lines[54], "LED14Num:\t\t; Number Encode");
    EXPECT_EQ(lines[86], "\tDB\t000H\t\t; F MSB");
    EXPECT_EQ(lines[87], " ");
}

TEST(EncodeTable, FourteenSegmentInversionSetsTheUnusedTopBits) {
    EncodeOptions o = c8(LedType::Led14);
    o.invert = true;
    const auto lines =
        encodeTable(o, ownBits(LedType::Led14), {{"all", "0x3FFF"}, {"none", "0x0000"}});
    // For 14 segments the whole 16-bit code is complemented: 0x3FFF becomes 0xC000, and 0x0000
    // becomes 0xFFFF.
    EXPECT_THAT(lines, ElementsAre("const unsigned char LED14Char[]={\t\t// Character Encode",
                                   "\t0x00,\t\t// all LSB", "\t0xC0,\t\t// all MSB",
                                   "\t0xFF,\t\t// none LSB", "\t0xFF\t\t// none MSB", "};", " "));
}

TEST(EncodeTable, ChoosesTheGlyphListOnlyWhenItHoldsAGlyph) {
    // A list replaces the built-in table once it has a row with a code, or more than one row. A
    // lone row with an empty code does not count.
    EXPECT_FALSE(glyphListIsSource({}));
    EXPECT_FALSE(glyphListIsSource({{"x", ""}}));
    EXPECT_TRUE(glyphListIsSource({{"x", "0x0000"}}));
    EXPECT_TRUE(glyphListIsSource({{"x", ""}, {"y", ""}}));

    // A single row with code 0x0000 is written alone, comma-less.
    const auto lines =
        encodeTable(c8(LedType::Led7), ownBits(LedType::Led7), {{"blank", "0x0000"}});
    EXPECT_THAT(lines,
                ElementsAre("const unsigned char LED7Code[]={\n", "\t0x00\t\t// blank", "};", " "));
}

TEST(EncodeTable, UnreadableOrEmptyGlyphCodesLightNothing) {
    const auto lines = encodeTable(asm8(LedType::Led7), ownBits(LedType::Led7),
                                   {{"bad", "0xZZ"}, {"empty", ""}, {"big", "0x1FF"}});
    // Unparsable and empty codes become 0. 0x1FF keeps only the bits that have a segment, so bits
    // 0 to 6 give 0x7F.
    EXPECT_THAT(lines, ElementsAre("LED7Code:", "\tDB\t000H\t\t; bad", "\tDB\t000H\t\t; empty",
                                   "\tDB\t07FH\t\t; big", " "));
}

TEST(EncodeTable, PositionsOutsideTheCodeVanishAndSharedPositionsMerge) {
    std::vector<uint16_t> masks = ownBits(LedType::Led7);
    masks[0] = 0;    // A at 16 or a negative position
    masks[6] = 0x02; // G shares B's bit
    const auto lines =
        encodeTable(c8(LedType::Led7), masks, {{"A", "0x0001"}, {"G", "0x0040"}, {"8", "0x007F"}});
    // Each code bit maps through its mask and the results are ORed. A maps to nothing and G onto
    // B, so 8 = 0x7F gives 0x02 | 0x04 | 0x08 | 0x10 | 0x20 = 0x3E.
    EXPECT_THAT(lines, ElementsAre("const unsigned char LED7Code[]={\n", "\t0x00,\t\t// A",
                                   "\t0x02,\t\t// G", "\t0x3E\t\t// 8", "};", " "));
}

TEST(EncodeTable, AssemblerTakesTheMarkersAsGiven) {
    EncodeOptions o = asm8(LedType::Led7);
    o.output.dataDefine = ".byte";
    o.output.hexMarker = "$";
    o.output.markerPlace = MarkerPlace::Prefix;
    const auto lines = encodeTable(o, ownBits(LedType::Led7), {{"1", "0x0006"}});
    // The custom directive and prefix replace DB and H, and the value keeps three digits.
    EXPECT_EQ(lines[1], "\t.byte\t$006\t\t; 1");
}

TEST(EncodeTable, WritesEveryRowOfALongList) {
    std::vector<ValueRow> rows;
    for (int i = 0; i < 300; ++i)
        rows.push_back({std::to_string(i), "0x0001"});
    const auto lines = encodeTable(c8(LedType::Led7), ownBits(LedType::Led7), rows);
    ASSERT_EQ(lines.size(), 303u);
    EXPECT_EQ(lines[300], "\t0x01\t\t// 299");
}

} // namespace
