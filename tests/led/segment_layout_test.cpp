/*
 * Checks how segment positions typed as text become bit masks, a compact hex pattern string, and
 * back. positionMask parses an integer, keeps its low five bits and lights that bit only when it
 * is below 16. readPositionScheme applies it to every segment. formatPattern writes positions as
 * hex digits, last segment first, and applyPattern reads a pattern back one character per
 * position. Segment counts, names and section titles per layout are checked too.
 */
#include "led/segment_layout.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct MaskCase {
    const char* text;
    std::optional<uint16_t> mask;
};

void PrintTo(const MaskCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class PositionMask : public ::testing::TestWithParam<MaskCase> {};

TEST_P(PositionMask, FollowsTheLowFiveBitsCutToSixteen) {
    EXPECT_EQ(positionMask(GetParam().text), GetParam().mask);
}

// Decimal, "$" and "x" hex prefixes and a leading blank parse; a trailing blank, a letter or a
// bare prefix do not. Then 99 & 31 = 3 gives 0x0008, 48 & 31 = 16 gives 0, and -9 & 31 = 23 gives
// 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, PositionMask,
    ::testing::Values(MaskCase{"0", 0x0001}, MaskCase{"7", 0x0080}, MaskCase{"15", 0x8000},
                      MaskCase{"16", 0}, MaskCase{"31", 0}, MaskCase{"32", 0x0001},
                      MaskCase{"33", 0x0002}, MaskCase{"48", 0}, MaskCase{"99", 0x0008},
                      MaskCase{"-1", 0}, MaskCase{"-9", 0}, MaskCase{"$A", 0x0400},
                      MaskCase{"xF", 0x8000}, MaskCase{" 3", 0x0008}, MaskCase{"N", std::nullopt},
                      MaskCase{"3 ", std::nullopt}, MaskCase{"", std::nullopt},
                      MaskCase{"$", std::nullopt}));

TEST(ReadPositionScheme, GivesOneMaskPerSegmentInGlyphOrder) {
    const auto masks = readPositionScheme({"0", "1", "2", "3", "4", "5", "8"});
    ASSERT_TRUE(masks);
    // Position 8 gives 0x100, beyond the seven bits of a Led7 code.
    EXPECT_EQ(*masks, (std::vector<uint16_t>{1, 2, 4, 8, 16, 32, 0x100}));
}

TEST(ReadPositionScheme, FailsAsAWholeWhenOnePositionDoesNotConvert) {
    // One unconvertible entry empties the whole result instead of giving a partial vector.
    EXPECT_FALSE(readPositionScheme({"0", "1", "2", "N", "4", "5", "6"}));
    EXPECT_FALSE(readPositionScheme({"0", "1", "2", "3", "4", "5", "6 "}));
}

// Positions as text, "0" to count-1, so segment k sits at bit k.
std::vector<std::string> ownBits(int count) {
    std::vector<std::string> out;
    for (int k = 0; k < count; ++k)
        out.push_back(std::to_string(k));
    return out;
}

TEST(FormatPattern, WritesHighestSegmentFirstInHexadecimal) {
    // The last segment's position comes first, each as one hex digit.
    EXPECT_EQ(formatPattern(ownBits(16)), "FEDCBA9876543210");
    EXPECT_EQ(formatPattern(ownBits(14)), "DCBA9876543210");
    EXPECT_EQ(formatPattern(ownBits(7)), "6543210");
}

TEST(FormatPattern, TrimsBlanksAndAcceptsEveryIntegerForm) {
    // In reverse order: 2, 0x0C, $A and 1 give "2CA1".
    EXPECT_EQ(formatPattern({" 1 ", "$A", "0x0C", "2"}), "2CA1");
}

TEST(FormatPattern, WritesLargeAndNegativePositionsWithAllTheirDigits) {
    // Such a text no longer has one character per segment.
    EXPECT_EQ(formatPattern({"0", "16", "1"}), "1100");
    // Reversed: "2", then -1 written as FFFFFFFF.
    EXPECT_EQ(formatPattern({"-1", "2"}), "2FFFFFFFF");
}

TEST(FormatPattern, FailsOnAPositionThatDoesNotConvert) {
    EXPECT_FALSE(formatPattern({"0", "N", "1"}));
    EXPECT_FALSE(formatPattern({"0", "", "1"}));
}

TEST(ApplyPattern, RoundTripsTheSixteenSegmentScheme) {
    // Each character becomes, in decimal, the position at the same index in the result.
    const auto r = applyPattern(LedType::Led16, "FEDCBA9876543210");
    EXPECT_TRUE(r.complete);
    ASSERT_EQ(r.positions.size(), 16u);
    EXPECT_EQ(r.positions.front(), "15"); // edLED16N
    EXPECT_EQ(r.positions[5], "10");      // edLED16H
    EXPECT_EQ(r.positions.back(), "0");   // edLED16A1
}

TEST(ApplyPattern, ReadsEachCharacterAsOneHexDigitAndIgnoresTheRest) {
    const auto r = applyPattern(LedType::Led7, "a543210XYZ");
    EXPECT_TRUE(r.complete);
    // Lowercase is accepted, and characters beyond the segment count are never read.
    EXPECT_EQ(r.positions, (std::vector<std::string>{"10", "5", "4", "3", "2", "1", "0"}));
}

TEST(ApplyPattern, StopsAtAMissingOrNonHexCharacterKeepingWhatWasSet) {
    auto r = applyPattern(LedType::Led7, "6543");
    EXPECT_FALSE(r.complete);
    // Four characters for seven segments.
    EXPECT_EQ(r.positions, (std::vector<std::string>{"6", "5", "4", "3"}));

    r = applyPattern(LedType::Led14, "DCBG9876543210");
    EXPECT_FALSE(r.complete);
    // "G" stops the read after three positions.
    EXPECT_EQ(r.positions, (std::vector<std::string>{"13", "12", "11"}));

    // "x" alone would be a hex prefix, never a digit.
    r = applyPattern(LedType::Led7, "x543210");
    EXPECT_FALSE(r.complete);
    EXPECT_TRUE(r.positions.empty());
}

TEST(SegmentLayout, NamesSegmentsInGlyphBitOrderAndSections) {
    EXPECT_EQ(segmentCount(LedType::Led7), 7);
    EXPECT_EQ(segmentCount(LedType::Led14), 14);
    EXPECT_EQ(segmentCount(LedType::Led16), 16);
    EXPECT_EQ(segmentBit(LedType::Led14, "H"), 8);
    EXPECT_EQ(segmentBit(LedType::Led16, "N"), 15);
    // Led16 splits the top bar, so there is no plain "A"; an unknown name gives -1.
    EXPECT_EQ(segmentBit(LedType::Led16, "A"), -1);
    EXPECT_EQ(patternSection(LedType::Led14), "LED14 Patterns");
    EXPECT_EQ(glyphSection(LedType::Led16), "LED16 Graph Patterns");
}

} // namespace
