/*
 * Checks exactDecimal, which turns typed decimal text into an exact GMP rational, and
 * truncateToInt32, which drops the fraction of such a rational toward zero. A table pairs each
 * text with the fraction GMP's get_str prints, or an empty string for rejected text, and every
 * case also requires that tryTextToFloat accepts exactly the same texts. A separate test covers
 * the ends of the double range, and a second table covers truncation up to both int32 limits.
 */
#include "calc/exact_decimal.h"

#include "app/text_to_int.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct DecimalCase {
    const char* text;
    const char* value; // exact value as GMP writes a fraction, "" when rejected
};

// The text quoted, a tab as its escape.
void PrintTo(const DecimalCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(std::string(c.text));
}

class ExactDecimal : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(ExactDecimal, IsTheValueOfTheTextAsTyped) {
    const DecimalCase& c = GetParam();
    const auto value = exactDecimal(c.text);
    if (*c.value == '\0') {
        // The streamed text is only evaluated when the expectation fails, which is exactly when a
        // value exists, so it prints the unexpected value.
        EXPECT_FALSE(value.has_value()) << value->get_str();
    } else {
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(value->get_str(), c.value);
    }
    // The same texts are numbers as in the double parse.
    EXPECT_EQ(value.has_value(), tryTextToFloat(c.text).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ExactDecimal,
    ::testing::Values(DecimalCase{"4.75", "19/4"}, DecimalCase{"591.7647", "5917647/10000"},
                      // 0.1 and 2.2 have no exact double; their exact values are still tenths.
                      DecimalCase{"0.1", "1/10"}, DecimalCase{"2.2", "11/5"},
                      DecimalCase{"-0.5", "-1/2"}, DecimalCase{"+3", "3"},
                      DecimalCase{" \t10 ", "10"}, DecimalCase{".5", "1/2"}, DecimalCase{"5.", "5"},
                      DecimalCase{"007.0100", "701/100"}, DecimalCase{"1e3", "1000"},
                      DecimalCase{"1.5E+2", "150"}, DecimalCase{"25e-3", "1/40"},
                      DecimalCase{"-0.0", "0"}, DecimalCase{"0e999999999999", "0"},
                      DecimalCase{"0.12345678901234567890123",
                                  "12345678901234567890123/100000000000000000000000"},
                      DecimalCase{"", ""}, DecimalCase{" ", ""}, DecimalCase{"4,75", ""},
                      DecimalCase{"4.7k", ""}, DecimalCase{"1e", ""}, DecimalCase{".", ""},
                      DecimalCase{"--1", ""}, DecimalCase{"inf", ""}, DecimalCase{"nan", ""},
                      DecimalCase{"0x10", ""}, DecimalCase{"1e400", ""},
                      DecimalCase{"1e-400", ""}));

// Powers of ten at the ends of the double range, written out in full.
TEST(ExactDecimal, KeepsEveryDigitAtTheEndsOfTheRange) {
    // 10^308 is near the largest double and 10^-320 is a subnormal one, and the exact results must
    // carry all 309 and 321 digits.
    mpz_class big;
    mpz_ui_pow_ui(big.get_mpz_t(), 10, 308);
    EXPECT_EQ(exactDecimal("1e308"), mpq_class(big));
    mpz_class small;
    mpz_ui_pow_ui(small.get_mpz_t(), 10, 320);
    EXPECT_EQ(exactDecimal("-1e-320"), mpq_class(-1, 1) / small);
}

struct TruncateCase {
    mpq_class value;
    std::optional<int32_t> whole;
};

void PrintTo(const TruncateCase& c, std::ostream* os) {
    *os << c.value.get_str();
}

class TruncateToInt32 : public ::testing::TestWithParam<TruncateCase> {};

TEST_P(TruncateToInt32, DropsTheFractionTowardZero) {
    EXPECT_EQ(truncateToInt32(GetParam().value), GetParam().whole);
}

mpq_class q(const char* text) {
    return mpq_class(text, 10);
}

// Truncation goes toward zero: 1023/4 = 255.75 gives 255, -255/2 = -127.5 gives -127, and
// 255.9999999 still gives 255. 4294967295/2 = 2147483647.5 truncates to INT32_MAX, while
// -4294967299/2 = -2147483649.5 truncates to one below INT32_MIN and is refused.
INSTANTIATE_TEST_SUITE_P(
    Values, TruncateToInt32,
    ::testing::Values(TruncateCase{q("255"), 255}, TruncateCase{q("1023/4"), 255},
                      TruncateCase{q("2559999999/10000000"), 255}, TruncateCase{q("-255/2"), -127},
                      TruncateCase{q("-1/3"), 0}, TruncateCase{q("2147483647"), 2147483647},
                      TruncateCase{q("4294967295/2"), 2147483647},
                      TruncateCase{q("2147483648"), std::nullopt},
                      TruncateCase{q("-2147483648"), INT32_MIN},
                      TruncateCase{q("-4294967299/2"), std::nullopt},
                      TruncateCase{q("100000000000000000000000"), std::nullopt}));

} // namespace
