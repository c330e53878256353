/*
 * Tests the helpers behind the glyph editor. glyphCodeText formats a code, segmentBit maps a
 * segment name of a layout to its bit, and toggledGlyphCode flips one bit of a code held as text.
 * findFirstRow, firstValuePerKey, mergeSectionKeys and keyFitsSettings handle key/value rows, with
 * keys compared ignoring case.
 */
#include "led/glyph_list.h"
#include "led/segment_layout.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

TEST(GlyphCodeText, IsZeroXAndAtLeastFourUpperCaseDigits) {
    EXPECT_EQ(glyphCodeText(0), "0x0000");
    // Codes are padded to four upper-case hex digits after 0x, while 0x12345 keeps all five.
    EXPECT_EQ(glyphCodeText(0x3f), "0x003F");
    EXPECT_EQ(glyphCodeText(0xABCD), "0xABCD");
    EXPECT_EQ(glyphCodeText(0x12345), "0x12345");
}

struct ClickCase {
    LedType type;
    std::vector<const char*> clicks;
    std::vector<const char*> codes; // edCodec after each click
};

void PrintTo(const ClickCase& c, std::ostream* os) {
    *os << static_cast<int>(c.type) << " segments:";
    for (const char* s : c.clicks)
        *os << ' ' << s;
}

class SegmentClicks : public ::testing::TestWithParam<ClickCase> {};

// Replays clicks the way the segment picture does: a lit segment darkens.
TEST_P(SegmentClicks, UpdateTheGlyphCode) {
    const ClickCase& c = GetParam();
    std::string code = "0x0000";
    // lit mirrors each bit's state, because toggledGlyphCode must be told whether the segment is
    // lit; sixteen entries cover bits 0 to 15.
    std::vector<bool> lit(16, false);
    for (size_t i = 0; i < c.clicks.size(); ++i) {
        const int bit = segmentBit(c.type, c.clicks[i]);
        ASSERT_GE(bit, 0);
        code = toggledGlyphCode(code, bit, lit[bit], 0xFFFF);
        lit[bit] = !lit[bit];
        EXPECT_EQ(code, c.codes[i]) << "after " << c.clicks[i];
    }
}

// For seven segments, A, B and G are bits 0, 1 and 6: 0x0001, then 0x0003, then 0x0043, and
// clicking B again clears bit 1 to give 0x0041. N is bit 15 of sixteen segments and bit 13 of
// fourteen, where B sits at bits 2 and 1.
INSTANTIATE_TEST_SUITE_P(
    Sequences, SegmentClicks,
    ::testing::Values(
        ClickCase{LedType::Led7, {"A", "B", "G", "B"}, {"0x0001", "0x0003", "0x0043", "0x0041"}},
        ClickCase{LedType::Led16, {"N", "B"}, {"0x8000", "0x8004"}},
        ClickCase{LedType::Led14, {"N", "B"}, {"0x2000", "0x2002"}}));

TEST(ToggledGlyphCode, TreatsAnUnconvertibleCodeAsZero) {
    // A code that does not convert counts as 0, so lighting bit 3 of "junk" gives 0x0008.
    EXPECT_EQ(toggledGlyphCode("junk", 3, false, 0xFFFF), "0x0008");
    EXPECT_EQ(toggledGlyphCode("", 0, false, 0xFFFF), "0x0001");
}

TEST(ToggledGlyphCode, DarkeningKeepsOnlyTheGivenBits) {
    // Darkening clears the bit and then masks: 0x1FFFF without bit 0, under 0xFFFF, is 0xFFFE;
    // 0x1FF without bit 6, under 0xFF, is 0xBF.
    EXPECT_EQ(toggledGlyphCode("0x1FFFF", 0, true, 0xFFFF), "0xFFFE");
    EXPECT_EQ(toggledGlyphCode("0x1FF", 6, true, 0xFF), "0x00BF");
    // Lighting keeps every bit.
    EXPECT_EQ(toggledGlyphCode("0x10000", 1, false, 0xFFFF), "0x10002");
}

const std::vector<ValueRow> kRows = {{"a", "0x0077"}, {"B", "0x007C"}, {"A", "0x0001"}, {"", ""}};

TEST(FindFirstRow, FindsTheFirstKeyIgnoringCase) {
    // "A" finds row 0's "a" before row 2's exact "A"; an empty key finds the empty row, and an
    // absent key gives nullopt.
    EXPECT_EQ(findFirstRow(kRows, "A"), 0u);
    EXPECT_EQ(findFirstRow(kRows, "b"), 1u);
    EXPECT_EQ(findFirstRow(kRows, ""), 3u);
    EXPECT_EQ(findFirstRow(kRows, "C"), std::nullopt);
}

TEST(FirstValuePerKey, KeepsEachKeyOnceWithItsFirstValue) {
    EXPECT_EQ(firstValuePerKey(kRows),
              (std::vector<ValueRow>{{"a", "0x0077"}, {"B", "0x007C"}, {"", ""}}));
}

TEST(MergeSectionKeys, UpdatesInPlaceAppendsNewKeysAndKeepsOthers) {
    const std::vector<ValueRow> section = {{"0", "0x003F"}, {"A", "0x0077"}, {"-", "0x0040"}};
    // "a" replaces the value of the existing "A" in place and takes the new spelling, "Z" is
    // appended, and the other keys keep their order and values.
    EXPECT_EQ(mergeSectionKeys(section, {{"a", "0x0001"}, {"Z", "0x0049"}}),
              (std::vector<ValueRow>{
                  {"0", "0x003F"}, {"a", "0x0001"}, {"-", "0x0040"}, {"Z", "0x0049"}}));
}

struct KeyCase {
    const char* key;
    bool fits;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << '"' << c.key << '"';
}

class KeyFitsSettings : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyFitsSettings, RefusesWhatTheFileCannotGiveBack) {
    EXPECT_EQ(keyFitsSettings(GetParam().key), GetParam().fits);
}

// Refused keys: any "=", a ";" after only blanks, a leading "[", a blank or empty key, and a line
// break. A lone "]" and a ";" inside a key pass.
INSTANTIATE_TEST_SUITE_P(Keys, KeyFitsSettings,
                         ::testing::Values(KeyCase{"A", true}, KeyCase{"My pattern", true},
                                           KeyCase{"-", true}, KeyCase{"]", true},
                                           KeyCase{"a;b", true}, KeyCase{"=", false},
                                           KeyCase{"a=b", false}, KeyCase{";", false},
                                           KeyCase{" ;x", false}, KeyCase{"[", false},
                                           KeyCase{"[x]", false}, KeyCase{" ", false},
                                           KeyCase{"", false}, KeyCase{"a\nb", false}));

} // namespace
