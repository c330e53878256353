/*
 * Checks the resistance-to-code table. computeAdcCode turns exact Rt and R into F·R/(Rt+R) for
 * circuit 1 or F·Rt/(Rt+R) for circuit 2, truncated toward zero. formatRtLine lays out one C or
 * assembler line. emitRtTable reads temperature and resistance cells from a grid, sends the whole
 * table to a sink and returns false on a bad cell, while parseDivider tells a blank divider from a
 * bad one. Numbers reach the code as exact rationals of their typed text, so a quotient just below
 * an integer is not lifted to it.
 */
#include "calc/adc_table.h"

#include "tests/support/golden.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>

namespace {

using ::testing::ElementsAre;

// The exact value of a number as typed.
mpq_class typed(const char* text) {
    // A text that exactDecimal refuses fails the test and yields 0, so the case still runs.
    const auto value = exactDecimal(text);
    EXPECT_TRUE(value.has_value()) << text;
    return value.value_or(mpq_class(0));
}

// Rt and R as typed, the full scale F and the expected code.
struct CodeCase {
    const char *rt, *r;
    int fullScale;
    AdcCircuit circuit;
    int32_t code;
};

void PrintTo(const CodeCase& c, std::ostream* os) {
    *os << "Rt=" << c.rt << " R=" << c.r << " F=" << c.fullScale << " circuit "
        << (c.circuit == AdcCircuit::Circuit1 ? 1 : 2);
}

class AdcCode : public ::testing::TestWithParam<CodeCase> {};

TEST_P(AdcCode, IsTheTruncatedDividerRatio) {
    const CodeCase& c = GetParam();
    EXPECT_EQ(computeAdcCode(typed(c.rt), typed(c.r), c.fullScale, c.circuit), c.code);
}

constexpr auto C1 = AdcCircuit::Circuit1;
constexpr auto C2 = AdcCircuit::Circuit2;

// Rt = 10, R = 4.75, F = 255: circuit 1 gives 255·4.75/14.75 = 82.1, so 82, and circuit 2 gives
// 255·10/14.75 = 172.9, so 172. A negative F gives -127.5, truncated toward zero to -127.
INSTANTIATE_TEST_SUITE_P(
    Dividers, AdcCode,
    ::testing::Values(CodeCase{"10", "4.75", 255, C1, 82}, CodeCase{"10", "4.75", 255, C2, 172},
                      CodeCase{"4.75", "4.75", 255, C1, 127},
                      CodeCase{"4.75", "4.75", 255, C2, 127},
                      CodeCase{"4.75", "4.75", 1023, C1, 511}, CodeCase{"0", "4.75", 255, C1, 255},
                      CodeCase{"0", "4.75", 1023, C1, 1023}, CodeCase{"0", "4.75", 255, C2, 0},
                      // Naive double arithmetic gives 254 here.
                      CodeCase{"0", "2.2", 255, C1, 255}, CodeCase{"0", "2.2", 1023, C1, 1023},
                      // 254.995 is not an integer: still truncated, not rounded.
                      CodeCase{"0.0001", "4.75", 255, C1, 254},
                      CodeCase{"1", "1", -255, C1, -127}));

// Quotients a few parts in 10^10 below an integer belong to the integer below.
INSTANTIATE_TEST_SUITE_P(
    JustBelowAnInteger, AdcCode,
    ::testing::Values(CodeCase{"591.7647", "10", 1023, C2, 0x03ed},     // 1005.99999983
                      CodeCase{"1206.4999", "4.75", 255, C2, 0x0fd},    // 253.99999992
                      CodeCase{"66.7277", "97.7601", 1023, C1, 0x025f}, // 607.99999939
                      CodeCase{"0", "2.2", 255, C1, 0x0ff}));

// Rt = 0 in circuit 1 must give exactly F for every divider value, and Rt = R
// exactly F / 2 truncated.
TEST(AdcCode, ExactQuotientsAreNeverTruncatedBelowTheInteger) {
    const mpq_class zero;
    for (int fullScale : {255, 1023}) {
        for (int hundredths = 1; hundredths <= 100000; ++hundredths) {
            const mpq_class r(hundredths, 100);
            ASSERT_EQ(computeAdcCode(zero, r, fullScale, C1), fullScale) << "R=" << r.get_d();
            ASSERT_EQ(computeAdcCode(r, r, fullScale, C2), fullScale / 2) << "R=" << r.get_d();
            // Rt = 3R gives exactly 3/4 of F + 1: 192 for 256 and 768 for 1024.
            ASSERT_EQ(computeAdcCode(3 * r, r, fullScale + 1, C2), (fullScale + 1) * 3 / 4)
                << "R=" << r.get_d();
        }
    }
}

TEST(AdcCode, ZeroDivisorAndOverflowThrow) {
    // -4.75 + 4.75 is exactly zero: domain_error.
    EXPECT_THROW(computeAdcCode(typed("-4.75"), typed("4.75"), 255, C1), std::domain_error);
    // A sum of 10^-8 is not zero, but 255·4.75/10^-8 is far beyond the int32 range: range_error.
    EXPECT_THROW(computeAdcCode(typed("-4.75"), typed("4.75000001"), 255, C1), std::range_error);
    // A sum that cancels in double arithmetic but not exactly is no zero
    // divisor: the quotient, -10^20, is out of range.
    EXPECT_THROW(computeAdcCode(typed("-1"), typed("1.00000000000000000001"), 1, C2),
                 std::range_error);
}

// One line: code, temperature, resistance, output options, whether a comma follows, and the exact
// expected text.
struct LineCase {
    const char* name;
    int32_t code;
    double temperature, resistance;
    CodeOutputOptions options;
    bool comma;
    const char* line;
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class RtLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(RtLine, HasTheExactFormat) {
    const LineCase& c = GetParam();
    EXPECT_EQ(formatRtLine(c.code, c.temperature, c.resistance, c.options, c.comma), c.line);
}

// Assembler options with the marker before (prefix) or after the digits.
CodeOutputOptions asmOptions(bool prefix, std::string word, std::string marker) {
    CodeOutputOptions o;
    o.language = CodeLanguage::Assembler;
    o.markerPlace = prefix ? MarkerPlace::Prefix : MarkerPlace::Postfix;
    o.dataDefine = std::move(word);
    o.hexMarker = std::move(marker);
    return o;
}

// The value is a 0 followed by the lowercase hex of the code without padding: 82 is 0x052, 0 is
// 0x00, 1023 is 0x03ff, and -1 shows its 32-bit two's complement. Temperature takes two decimals
// (0.126 gives 0.13) and resistance four. In assembler an empty data word becomes DB, a word with
// a blank is kept as it is, an empty marker adds nothing, and no comma appears even when one is
// asked for.
INSTANTIATE_TEST_SUITE_P(
    Lines, RtLine,
    ::testing::Values(
        LineCase{"CWithComma", 82, 25, 10, {}, true, "\t0x052,\t// 25.00\t\t10.0000"},
        LineCase{"CWithoutComma", 82, 26, 9.6, {}, false, "\t0x052\t// 26.00\t\t9.6000"},
        LineCase{"CZero", 0, -10, 0, {}, true, "\t0x00,\t// -10.00\t\t0.0000"},
        LineCase{"CTenBitsNotPadded",
                 1023,
                 0.126,
                 123.45678,
                 {},
                 false,
                 "\t0x03ff\t// 0.13\t\t123.4568"},
        LineCase{
            "CNegativeIsTwosComplement", -1, 1, 1, {}, false, "\t0x0ffffffff\t// 1.00\t\t1.0000"},
        LineCase{"AsmPostfixDefaults", 82, 25, 10, asmOptions(false, "DB", "H"), true,
                 "\tDB\t052H\t; 25.00\t\t10.0000"},
        LineCase{"AsmPrefixDollar", 82, 25, 10, asmOptions(true, "DB", "$"), false,
                 "\tDB\t$052\t; 25.00\t\t10.0000"},
        LineCase{"AsmEmptyWordIsDB", 0x3ff, 25, 10, asmOptions(false, "", "h"), true,
                 "\tDB\t03ffh\t; 25.00\t\t10.0000"},
        LineCase{"AsmWordUnchanged", 82, 25, 10, asmOptions(false, " DW", ""), true,
                 "\t DW\t052\t; 25.00\t\t10.0000"}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike the keypad grid, the row count is size + 1, so no empty row follows the last record.
RtTable tableOf(std::vector<std::pair<std::string, std::string>> rows) {
    RtTable t;
    for (size_t i = 0; i < rows.size(); ++i) {
        t.setCell(0, static_cast<int>(i) + 1, rows[i].first);
        t.setCell(1, static_cast<int>(i) + 1, rows[i].second);
    }
    t.setRowCount(static_cast<int>(rows.size()) + 1);
    return t;
}

// emitRtTable's result and the lines it sent.
struct Emitted {
    bool ok;
    std::vector<std::string> lines;
};

// R, circuit and the ten-bit flag go in as the table settings; the expected codes show F = 255, or
// 1023 with ten bits.
Emitted emitTable(const RtTable& t, const char* r, AdcCircuit circuit,
                  const CodeOutputOptions& options = {}, bool tenBits = false) {
    Emitted e;
    e.ok = emitRtTable(t, {typed(r), circuit, tenBits}, options,
                       [&e](const std::string& l) { e.lines.push_back(l); });
    return e;
}

TEST(EmitRtTable, CTableOfTheWorkedExample) {
    // 26, 9.6: 255·4.75/14.35 = 84.4, so 0x054, with no comma because no row follows it.
    const Emitted e = emitTable(tableOf({{"25", "10"}, {"26", "9.6"}}), "4.75", C1);
    EXPECT_TRUE(e.ok);
    EXPECT_THAT(e.lines, ElementsAre("unsigned char rtTable[] = {", "\t0x052,\t// 25.00\t\t10.0000",
                                     "\t0x054\t// 26.00\t\t9.6000", "};"));
}

TEST(EmitRtTable, AssemblerTableEndsWithAnEmptyLine) {
    // Circuit 2 with ten bits: 1023·10/14.75 = 693.6, so 0x2b5. The table opens with a label and
    // ends with an empty line instead of "};".
    const Emitted e = emitTable(tableOf({{"25", "10"}, {"26", "9.6"}}), "4.75", C2,
                                asmOptions(false, "DB", "H"), true);
    EXPECT_THAT(e.lines, ElementsAre("rtTable:", "\tDB\t02b5H\t; 25.00\t\t10.0000",
                                     "\tDB\t02acH\t; 26.00\t\t9.6000", ""));
}

TEST(EmitRtTable, CommaOnlyBeforeACompleteNextRow) {
    // Rows with an empty or blank-only cell are left out, and a line gets a comma only if the next
    // row is complete. Row 1 gives 1023·4.75/14.75 = 329.4, so 0x149, with no comma because row 2
    // is incomplete. Row 3 (Rt = 0) gives 0x3ff with a comma before row 4, and row 4 has none
    // because row 5's temperature is a blank.
    const Emitted e =
        emitTable(tableOf({{"1", "10"}, {"2", ""}, {"3", "0"}, {"4", "4.75"}, {" ", "1"}}), "4.75",
                  C1, {}, true);
    EXPECT_THAT(e.lines,
                ElementsAre("unsigned int rtTable[] = {", "\t0x0149\t// 1.00\t\t10.0000",
                            "\t0x03ff,\t// 3.00\t\t0.0000", "\t0x01ff\t// 4.00\t\t4.7500", "};"));
}

// The memo's text: every line ends with a line feed.
std::string memoText(const Emitted& e) {
    std::string text;
    for (const std::string& line : e.lines)
        text += line + "\n";
    return text;
}

// A 10k NTC as read from a .dat file: the grid keeps an empty row after the
// last record, so the last entry has no comma.
RtTable ntcTable() {
    // Records load as a file would put them, with an empty row kept after the last one.
    RtTable t;
    loadRtRecords(t, {{"-20", "96.3"},
                      {"0", "32.65"},
                      {"25", "10"},
                      {"37.5", "5.834"},
                      {"85", "1.070"},
                      {"125", "0.3"}});
    return t;
}

TEST(EmitRtTable, CTableOfANtcMatchesGolden) {
    const Emitted e = emitTable(ntcTable(), "10", C1);
    EXPECT_TRUE(e.ok);
    expectMatchesGolden("rt_table_c.txt", memoText(e));
}

TEST(EmitRtTable, AssemblerTableOfANtcMatchesGolden) {
    const Emitted e = emitTable(ntcTable(), "10", C2, asmOptions(false, "DB", "H"), true);
    EXPECT_TRUE(e.ok);
    expectMatchesGolden("rt_table_asm.txt", memoText(e));
}

TEST(EmitRtTable, EmptyTableGivesHeaderAndFooter) {
    // No rows: the 8-bit C header and the footer.
    EXPECT_THAT(emitTable(RtTable{}, "4.75", C1).lines,
                ElementsAre("unsigned char rtTable[] = {", "};"));
}

// A temperature or resistance that is no number ends the table with false and no footer. Row 1
// still carries a comma, since the bad row after it is complete.
TEST(EmitRtTable, ABadCellStopsWithoutFooter) {
    for (const auto& bad : {std::pair<std::string, std::string>{"30", "ten"}, {"warm", "8"}}) {
        const Emitted e = emitTable(tableOf({{"25", "10"}, bad, {"31", "7"}}), "4.75", C1);
        EXPECT_FALSE(e.ok);
        EXPECT_THAT(e.lines,
                    ElementsAre("unsigned char rtTable[] = {", "\t0x052,\t// 25.00\t\t10.0000"));
    }
}

// The codes come from the cells' texts; the comment shows the same numbers
// as before.
TEST(EmitRtTable, CodesOfTheTypedNumbersJustBelowAnInteger) {
    // 591.7647 against R = 10 in circuit 2 with ten bits gives 1005.99999983, truncated to 1005
    // (0x3ed).
    const Emitted e = emitTable(tableOf({{"-5", "591.7647"}, {"0", "0"}}), "10", C2, {}, true);
    EXPECT_THAT(e.lines,
                ElementsAre("unsigned int rtTable[] = {", "\t0x03ed,\t// -5.00\t\t591.7647",
                            "\t0x00\t// 0.00\t\t0.0000", "};"));
}

// parseDivider returns either the exact value or a DividerError. Blanks only give Blank and a
// decimal comma gives NotANumber, while blanks around a number are dropped, so 4.75 is exactly
// 19/4.
TEST(ParseDivider, BlankAndBadAreDifferentErrors) {
    EXPECT_EQ(std::get<DividerError>(parseDivider(" \t")), DividerError::Blank);
    EXPECT_EQ(std::get<DividerError>(parseDivider("4,75")), DividerError::NotANumber);
    EXPECT_EQ(std::get<mpq_class>(parseDivider(" 4.75 ")), mpq_class(19, 4));
}

} // namespace
