/*
 * Checks computeKeyCodes, which reads key labels and resistances from a table, a divider
 * resistance R as text and the keypad options, and hands each line of a C array to a sink. It
 * sends the header, then one line per key and, with combining on, one line per pair of keys, then
 * "};". Each code is F·R/(R+Rk) in circuit 1 or F·Rk/(R+Rk) in circuit 2, worked out exactly and
 * truncated, with F = 256, or 1024 with ten bits. Parallel wiring joins a pair as resistors in
 * parallel, while the series ladder sums every key and takes away the pressed ones. Golden files
 * pin whole tables.
 */
#include "calc/adc_keypad.h"

#include "app/text_to_int.h"
#include "tests/support/golden.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The first line of every run here, ten-bit runs included.
const std::string kHeader = "unsigned int waADButtons[]={      // AD bound value for each button";

// Labels go into column 0 and resistances into column 1 from row 1 on; a row count of size + 2
// leaves row 0 and one empty row after the data.
RtTable keys(std::vector<std::pair<std::string, std::string>> rows) {
    RtTable t;
    for (size_t i = 0; i < rows.size(); ++i) {
        t.setCell(0, static_cast<int>(i) + 1, rows[i].first);
        t.setCell(1, static_cast<int>(i) + 1, rows[i].second);
    }
    t.setRowCount(static_cast<int>(rows.size()) + 2);
    return t;
}

// Sets only the four option fields these tests vary.
KeypadOptions options(KeyWiring wiring, AdcCircuit circuit, bool combine = true,
                      bool tenBits = false) {
    KeypadOptions o;
    o.wiring = wiring;
    o.circuit = circuit;
    o.combineKeys = combine;
    o.tenBits = tenBits;
    return o;
}

// Collects, in order, what computeKeyCodes sends to the sink.
std::vector<std::string> run(const RtTable& t, const std::string& r, const KeypadOptions& o) {
    std::vector<std::string> lines;
    computeKeyCodes(t, r, o, [&lines](const std::string& l) { lines.push_back(l); });
    return lines;
}

const RtTable kTwoKeys = keys({{"1", "10"}, {"2", "22"}});

// With R = 4.75, key 1 alone gives 256·4.75/14.75 = 82.4, so 82; the pair 10‖22 = 6.875 gives
// 104.6, so 104. Circuit 2 puts Rk on top: 256·10/14.75 = 173.6, so 173.
TEST(KeyCodes, ParallelKeysWithCombination) {
    EXPECT_THAT(run(kTwoKeys, "4.75", options(KeyWiring::Parallel, AdcCircuit::Circuit1)),
                ElementsAre(kHeader, "\t82,\t// 1:\t\t10.000K", "\t104,\t// 1_2:\t6.875K",
                            "\t45,\t// 2:\t\t22.000K", "};"));
    EXPECT_THAT(run(kTwoKeys, "4.75", options(KeyWiring::Parallel, AdcCircuit::Circuit2)),
                ElementsAre(kHeader, "\t173,\t// 1:\t\t10.000K", "\t151,\t// 1_2:\t6.875K",
                            "\t210,\t// 2:\t\t22.000K", "};"));
}

TEST(KeyCodes, SeriesLadderShortsThePressedKeys) {
    // S = 32: key 1 leaves 22, both keys leave 0 (exactly F), key 2 leaves 10.
    EXPECT_THAT(run(kTwoKeys, "4.75", options(KeyWiring::Series, AdcCircuit::Circuit1)),
                ElementsAre(kHeader, "\t45,\t// 1:\t\t22.000K", "\t256,\t// 1_2:\t0.000K",
                            "\t82,\t// 2:\t\t10.000K", "};"));
    // Ten bits: key 1 leaves 22, and 1024·4.75/26.75 = 181.8 gives 181; shorting both keys gives
    // exactly F = 1024.
    EXPECT_THAT(run(kTwoKeys, "4.75", options(KeyWiring::Series, AdcCircuit::Circuit1, true, true)),
                ElementsAre(kHeader, "\t181,\t// 1:\t\t22.000K", "\t1024,\t// 1_2:\t0.000K",
                            "\t329,\t// 2:\t\t10.000K", "};"));
}

// The memo's text: every line ends with a line feed.
std::string memoText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Three keys of a remote: every key alone and every pair.
const RtTable kRemote = keys({{"UP", "2.2"}, {"DOWN", "4.7"}, {"OK", "10"}});

// UP, DOWN and OK with R = 4.7 in circuit 1, compared as memo text with the stored file.
TEST(KeyCodes, ParallelKeypadMatchesGolden) {
    expectMatchesGolden(
        "keypad_table.txt",
        memoText(run(kRemote, "4.7", options(KeyWiring::Parallel, AdcCircuit::Circuit1))));
}

TEST(KeyCodes, SeriesLadderKeypadMatchesGolden) {
    expectMatchesGolden(
        "keypad_series_table.txt",
        memoText(
            run(kRemote, "4.7", options(KeyWiring::Series, AdcCircuit::Circuit2, true, true))));
}

// S - 0.3 - 0.6 is -1.1e-16 in double arithmetic; the pair still shorts the
// whole ladder.
TEST(KeyCodes, SeriesPairOfEveryKeyIsZeroWithoutSign) {
    // Circuit 1 gives the full scale and circuit 2 gives 0, as for an exact zero.
    const RtTable t = keys({{"1", "0.3"}, {"2", "0.6"}});
    EXPECT_THAT(run(t, "4.75", options(KeyWiring::Series, AdcCircuit::Circuit1))[2],
                "\t256,\t// 1_2:\t0.000K");
    EXPECT_THAT(run(t, "4.75", options(KeyWiring::Series, AdcCircuit::Circuit2))[2],
                "\t0,\t// 1_2:\t0.000K");
}

TEST(KeyCodes, RowsWithAnEmptyResistanceAreNoKeys) {
    // Row 2 counts neither as a key nor in the series sum.
    const RtTable t = keys({{"1", "10"}, {"2", ""}, {"3", "22"}});
    // With combining off only single keys appear, and the series sum is 32, as if row 2 were
    // absent.
    EXPECT_THAT(run(t, "4.75", options(KeyWiring::Series, AdcCircuit::Circuit1, false)),
                ElementsAre(kHeader, "\t45,\t// 1:\t\t22.000K", "\t82,\t// 3:\t\t10.000K", "};"));
}

TEST(KeyCodes, LabelsAreTakenAsTyped) {
    const RtTable t = keys({{" UP ", "10"}, {"DN", "22"}, {"", "4.7"}});
    const auto lines = run(t, "4.75", options(KeyWiring::Parallel, AdcCircuit::Circuit1));
    // Header, 3 singles, 3 pairs and footer.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_THAT(lines[2], ::testing::HasSubstr("// UP_DN:\t"));
    EXPECT_THAT(lines[3], ::testing::HasSubstr("// UP_:\t"));
    EXPECT_THAT(lines[6], ::testing::HasSubstr("// :\t\t4.700K"));
}

TEST(KeyCodes, EmptyKeyListGivesHeaderAndFooter) {
    EXPECT_THAT(run(RtTable{}, "4.75", options(KeyWiring::Series, AdcCircuit::Circuit2)),
                ElementsAre(kHeader, "};"));
}

// More entries than an 8-bit table has room for are all produced.
TEST(KeyCodes, EveryEntryOfALongKeyList) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (int i = 1; i <= 30; ++i)
        rows.push_back({std::to_string(i), std::to_string(i)});
    const auto lines = run(keys(rows), "4.75", options(KeyWiring::Parallel, AdcCircuit::Circuit1));
    // Header, 30 singles, 435 pairs and footer: 467 lines.
    EXPECT_EQ(lines.size(), 2u + 30 + 30 * 29 / 2);
    // Key 30 alone comes just before the footer: 256·4.75/34.75 = 34.99, truncated to 34.
    EXPECT_EQ(lines[lines.size() - 2], "\t34,\t// 30:\t\t30.000K");
}

// keyCode(R, Rk, F, circuit): for every R from 0.001 to 100, Rk = 0 in circuit 1 must give exactly
// F, and Rk = 3R in circuit 2 exactly 3/4 of 1024. Truncation must never take these exact
// quotients one below.
TEST(KeyCodes, ExactQuotientsGiveTheFullScale) {
    const mpq_class zero;
    for (int thousandths = 1; thousandths <= 100000; ++thousandths) {
        const mpq_class r(thousandths, 1000);
        ASSERT_EQ(keyCode(r, zero, 256, AdcCircuit::Circuit1), 256) << "R=" << r.get_d();
        ASSERT_EQ(keyCode(r, 3 * r, 1024, AdcCircuit::Circuit2), 768) << "R=" << r.get_d();
    }
}

// One key in parallel wiring, with R and Rk as typed and the whole expected key line.
struct KeyCase {
    const char* r;
    const char* resistance; // one key, parallel wiring
    bool tenBits;
    AdcCircuit circuit;
    const char* line;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << "R=" << c.r << " Rk=" << c.resistance << " F=" << (c.tenBits ? 1024 : 256) << " circuit "
        << (c.circuit == AdcCircuit::Circuit1 ? 1 : 2);
}

class KeyCodeOfTypedNumbers : public ::testing::TestWithParam<KeyCase> {};

// The code is the exact quotient of the numbers as typed, truncated; the
// comment is unchanged.
TEST_P(KeyCodeOfTypedNumbers, IsTruncatedExactly) {
    const KeyCase& c = GetParam();
    const auto lines = run(keys({{"K", c.resistance}}), c.r,
                           options(KeyWiring::Parallel, c.circuit, true, c.tenBits));
    // Header, the one key, footer.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], c.line);
}

// 1024·558.888888/568.888888 = 1005.99999997 truncates to 1005, while the comment still shows
// 558.889K.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyCodeOfTypedNumbers,
    ::testing::Values(
        // Exactly the full scale: one more than the largest reading.
        KeyCase{"0.47", "0", false, AdcCircuit::Circuit1, "\t256,\t// K:\t\t0.000K"},
        KeyCase{"0.47", "0", true, AdcCircuit::Circuit1, "\t1024,\t// K:\t\t0.000K"},
        // A few parts in 10^10 below an integer: the integer below.
        KeyCase{"10", "558.888888", true, AdcCircuit::Circuit2,
                "\t1005,\t// K:\t\t558.889K"}, // 1005.99999997
        KeyCase{"4.75", "7.41000001", false, AdcCircuit::Circuit1,
                "\t99,\t// K:\t\t7.410K"})); // 99.9999999

// Lines already sent stay sent when a later number fails. A bad divider text throws
// ConversionError after the header. A blank-only resistance throws after key 1's line, so only a
// truly empty cell skips a row.
TEST(KeyCodes, BadNumbersThrowAfterTheLinesBeforeThem) {
    std::vector<std::string> lines;
    const auto sink = [&lines](const std::string& l) { lines.push_back(l); };
    EXPECT_THROW(computeKeyCodes(kTwoKeys, "4k75", {}, sink), ConversionError);
    EXPECT_THAT(lines, ElementsAre(kHeader));

    lines.clear();
    const RtTable blanks = keys({{"1", "10"}, {"2", "  "}});
    EXPECT_THROW(computeKeyCodes(blanks, "4.75", {}, sink), ConversionError);
    EXPECT_THAT(lines, ElementsAre(kHeader, "\t82,\t// 1:\t\t10.000K"));

    lines.clear();
    // -4.75 against R = 4.75 makes the divider sum zero: domain_error, after the header only.
    EXPECT_THROW(computeKeyCodes(keys({{"1", "-4.75"}}), "4.75", {}, sink), std::domain_error);
    EXPECT_THAT(lines, ElementsAreArray({kHeader}));
    // Two zero keys also fail with domain_error.
    EXPECT_THROW(computeKeyCodes(keys({{"1", "0"}, {"2", "0"}}), "4.75", {}, sink),
                 std::domain_error);
}

} // namespace
