/*
 * Tests the resistor colour-code model: the table of colours, how one colour sets one of five
 * bands, the value the bands give, and how a value is written in a chosen unit. ColourRow restates
 * each colour's data-sheet entry, so bandColourInfo is checked against an independent copy.
 * ResistorBands holds three digits, a multiplier and a tolerance text, filled by applyBandColour
 * for bands 1 to 5. resistorValue multiplies two or three of the digits by the multiplier, and
 * formatResistance must write the result exactly as "%g" would.
 */
#include "calc/resistor_bands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <ostream>
#include <string>

namespace {

// The colour code as printed on resistor data sheets, written out apart from
// the program's table.
struct ColourRow {
    BandColour colour;
    const char* name;
    // Each optional is empty where the colour has no such meaning: Gold and Silver have no digit,
    // and None has no stripe, digit or multiplier.
    std::optional<StripeRgb> stripe;
    std::optional<int> digit;
    std::optional<double> multiplier;
    std::optional<std::string> tolerance;
};

void PrintTo(const ColourRow& row, std::ostream* os) {
    *os << row.name;
}

class ColourTable : public ::testing::TestWithParam<ColourRow> {};

TEST_P(ColourTable, HoldsTheColourCode) {
    const ColourRow& want = GetParam();
    const BandColourInfo& got = bandColourInfo(want.colour);
    EXPECT_EQ(got.colour, want.colour);
    EXPECT_STREQ(got.name, want.name);
    EXPECT_EQ(got.stripe, want.stripe);
    EXPECT_EQ(got.digit, want.digit);
    EXPECT_EQ(got.multiplier, want.multiplier);
    // The table keeps the tolerance as a C string, null when there is none. Turning it into an
    // optional string compares the text and not the pointers.
    EXPECT_EQ(got.tolerance ? std::optional<std::string>(got.tolerance) : std::nullopt,
              want.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    AllColours, ColourTable,
    ::testing::Values(
        ColourRow{BandColour::Black, "黑", StripeRgb{0, 0, 0}, 0, 1.0, std::nullopt},
        ColourRow{BandColour::Brown, "棕", StripeRgb{128, 0, 0}, 1, 10.0, "±1%"},
        ColourRow{BandColour::Red, "红", StripeRgb{255, 0, 0}, 2, 100.0, "±2%"},
        ColourRow{BandColour::Orange, "橙", StripeRgb{230, 167, 51}, 3, 1e3, std::nullopt},
        ColourRow{BandColour::Yellow, "黄", StripeRgb{255, 255, 0}, 4, 1e4, std::nullopt},
        ColourRow{BandColour::Green, "绿", StripeRgb{0, 128, 0}, 5, 1e5, "±0.5%"},
        ColourRow{BandColour::Blue, "蓝", StripeRgb{0, 0, 255}, 6, 1e6, "±0.25%"},
        ColourRow{BandColour::Purple, "紫", StripeRgb{128, 0, 128}, 7, 1e7, "±0.1%"},
        ColourRow{BandColour::Gray, "灰", StripeRgb{128, 128, 128}, 8, 1e8, std::nullopt},
        ColourRow{BandColour::White, "白", StripeRgb{255, 255, 255}, 9, 1e9, "+5~-20%"},
        ColourRow{BandColour::Gold, "金", StripeRgb{128, 128, 0}, std::nullopt, 0.1, "±5%"},
        ColourRow{BandColour::Silver, "银", StripeRgb{192, 192, 192}, std::nullopt, 0.01, "±10%"},
        ColourRow{BandColour::None, "无", std::nullopt, std::nullopt, std::nullopt, "±20%"}));

// The table has 13 entries, and entry i is the colour whose enum value is i, so a colour can index
// it directly.
TEST(ColourTable, ListsEveryColourOnceInOrder) {
    const auto table = bandColourTable();
    ASSERT_EQ(table.size(), 13u);
    for (std::size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(table[i].colour, static_cast<BandColour>(i));
}

// Starting from unrelated digits and the largest multiplier, applying kInitialBandColours to bands
// 1 to 5 must give exactly the default ResistorBands. Its four-band value is 1.0 and its tolerance
// is ±5%.
TEST(InitialBands, TheStartingColoursGiveTheStartingState) {
    ResistorBands fromColours{9, 9, 9, 1e9, "+5~-20%"};
    for (int band = 1; band <= 5; ++band)
        ASSERT_TRUE(applyBandColour(fromColours, band, kInitialBandColours[band - 1]));
    EXPECT_EQ(fromColours, ResistorBands{});
    EXPECT_EQ(resistorValue(ResistorBands{}, 4), 1.0);
    EXPECT_EQ(ResistorBands{}.toleranceText, "±5%");
}

// Bands 1 to 3 take a digit, band 4 the multiplier and band 5 the tolerance. So Blue, Gray, White,
// Orange and None give digits 6, 8 and 9, a multiplier of 1000 and ±20%.
TEST(ApplyBandColour, SetsTheFieldOfItsBand) {
    ResistorBands bands;
    ASSERT_TRUE(applyBandColour(bands, 1, BandColour::Blue));
    ASSERT_TRUE(applyBandColour(bands, 2, BandColour::Gray));
    ASSERT_TRUE(applyBandColour(bands, 3, BandColour::White));
    ASSERT_TRUE(applyBandColour(bands, 4, BandColour::Orange));
    ASSERT_TRUE(applyBandColour(bands, 5, BandColour::None));
    EXPECT_EQ(bands, (ResistorBands{6, 8, 9, 1000.0, "±20%"}));
}

// A colour with no digit, multiplier or tolerance for that band, or a band outside 1 to 5, returns
// false and leaves every field as it was.
TEST(ApplyBandColour, RefusesColoursThatMeanNothingInTheBand) {
    const ResistorBands before{2, 3, 4, 100.0, "±1%"};
    struct Refused {
        int band;
        BandColour colour;
    };
    for (const Refused r : {Refused{1, BandColour::Gold}, Refused{2, BandColour::Silver},
                            Refused{3, BandColour::None}, Refused{4, BandColour::None},
                            Refused{5, BandColour::Orange}, Refused{5, BandColour::Black},
                            Refused{0, BandColour::Red}, Refused{6, BandColour::Red}}) {
        ResistorBands bands = before;
        EXPECT_FALSE(applyBandColour(bands, r.band, r.colour)) << "band " << r.band;
        EXPECT_EQ(bands, before) << "band " << r.band;
    }
}

// Four bands use two digits, so 10 times 10 gives 100. Five bands use three, so 105 times 10 gives
// 1050.
TEST(ResistorValue, FourBandsIgnoreTheThirdDigitFiveBandsCountIt) {
    const ResistorBands bands{1, 0, 5, 10.0, "±1%"};
    EXPECT_EQ(resistorValue(bands, 4), 100.0);
    EXPECT_EQ(resistorValue(bands, 5), 1050.0);
}

struct FormatCase {
    const char* what;
    double ohms;
    ResistanceUnit unit;
    const char* text;
};

void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.what;
}

class FormatResistance : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatResistance, WritesPercentG) {
    EXPECT_EQ(formatResistance(GetParam().ohms, GetParam().unit), GetParam().text);
}

// Values are built the way the bands build them (multiplier times digits).
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatResistance,
    ::testing::Values(
        FormatCase{"one_ohm", 1.0, ResistanceUnit::Ohm, "1"},
        FormatCase{"ten_k_in_ohm", 1000.0 * 10, ResistanceUnit::Ohm, "10000"},
        FormatCase{"ten_k_in_kilo", 1000.0 * 10, ResistanceUnit::KiloOhm, "10"},
        FormatCase{"ten_k_in_mega", 1000.0 * 10, ResistanceUnit::MegaOhm, "0.01"},
        FormatCase{"sixty_eight_k", 1000.0 * 68, ResistanceUnit::KiloOhm, "68"},
        FormatCase{"one_k_05_in_kilo", 10.0 * 105, ResistanceUnit::KiloOhm, "1.05"},
        FormatCase{"gold_multiplier", 0.1 * 47, ResistanceUnit::Ohm, "4.7"},
        FormatCase{"silver_multiplier", 0.01 * 47, ResistanceUnit::Ohm, "0.47"},
        FormatCase{"six_digits_stay_plain", 999999.0, ResistanceUnit::Ohm, "999999"},
        FormatCase{"one_meg_is_exponent", 100000.0 * 10, ResistanceUnit::Ohm, "1e+06"},
        FormatCase{"ten_meg", 1000000.0 * 10, ResistanceUnit::Ohm, "1e+07"},
        FormatCase{"largest", 1e9 * 99, ResistanceUnit::Ohm, "9.9e+10"},
        FormatCase{"largest_in_mega", 1e9 * 99, ResistanceUnit::MegaOhm, "99000"},
        FormatCase{"rounds_to_six_digits", 1e9 * 987, ResistanceUnit::KiloOhm, "9.87e+08"},
        FormatCase{"seventh_digit_rounds", 1234567.0, ResistanceUnit::Ohm, "1.23457e+06"},
        FormatCase{"smallest_plain", 0.0001, ResistanceUnit::Ohm, "0.0001"},
        FormatCase{"below_1e-4_is_exponent", 0.01 * 1, ResistanceUnit::MegaOhm, "1e-08"},
        FormatCase{"silver_in_kilo", 0.01 * 47, ResistanceUnit::KiloOhm, "0.00047"},
        FormatCase{"silver_in_mega", 0.01 * 47, ResistanceUnit::MegaOhm, "4.7e-07"},
        FormatCase{"zero", 0.0 * 1, ResistanceUnit::Ohm, "0"}));

// Every value the bands can make, in every unit, as the C library's "%g"
// writes it (this test runs in the C locale).
TEST(FormatResistance, MatchesPrintfForEveryBandValue) {
    // The factors scale ohms into each unit, so ohms * factor is the number "%g" is expected to
    // print.
    const struct {
        ResistanceUnit unit;
        double factor;
    } units[] = {{ResistanceUnit::Ohm, 1.0},
                 {ResistanceUnit::KiloOhm, 0.001},
                 {ResistanceUnit::MegaOhm, 0.000001}};
    // Twelve colours have a multiplier, and digit counts 0 to 999 cover both two- and three-digit
    // bands. That makes 12,000 values, each checked in three units.
    for (const BandColourInfo& colour : bandColourTable()) {
        if (!colour.multiplier)
            continue;
        for (int digits = 0; digits <= 999; ++digits) {
            const double ohms = *colour.multiplier * digits;
            for (const auto& u : units) {
                char expected[64];
                std::snprintf(expected, sizeof expected, "%g", ohms * u.factor);
                // ASSERT stops at the first mismatch, so one bad value is reported once and not
                // again for every value after it.
                ASSERT_EQ(formatResistance(ohms, u.unit), expected)
                    << digits << " x " << *colour.multiplier;
            }
        }
    }
}

} // namespace
