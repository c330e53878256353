/*
 * Holds the colour-code table and the functions built on it. applyBandColour turns a clicked
 * colour into a digit, multiplier or tolerance in ResistorBands, resistorValue combines the digits
 * with the multiplier, and formatResistance writes the result in the chosen unit whatever the
 * locale. Every lookup reaches kTable by the enumerator's value.
 */
#include "calc/resistor_bands.h"

#include <QtGlobal>

#include <charconv>

namespace {

// The rows must stay in BandColour order, because bandColourInfo indexes by the enumerator. Black
// to White carry the digits 0 to 9 and the multipliers 10^digit, gold and silver carry only
// fractional multipliers, and None carries only the ±20% tolerance. QT_TRANSLATE_NOOP marks the
// names for the "ResistorBands" context without translating them here.
constexpr std::array<BandColourInfo, 13> kTable = {{
    {BandColour::Black, "Black", QT_TRANSLATE_NOOP("ResistorBands", "黑"), StripeRgb{0, 0, 0}, 0,
     1.0, nullptr},
    {BandColour::Brown, "Brown", QT_TRANSLATE_NOOP("ResistorBands", "棕"), StripeRgb{128, 0, 0}, 1,
     10.0, "±1%"},
    {BandColour::Red, "Red", QT_TRANSLATE_NOOP("ResistorBands", "红"), StripeRgb{255, 0, 0}, 2,
     100.0, "±2%"},
    {BandColour::Orange, "Orange", QT_TRANSLATE_NOOP("ResistorBands", "橙"),
     StripeRgb{230, 167, 51}, 3, 1000.0, nullptr},
    {BandColour::Yellow, "Yellow", QT_TRANSLATE_NOOP("ResistorBands", "黄"), StripeRgb{255, 255, 0},
     4, 10000.0, nullptr},
    {BandColour::Green, "Green", QT_TRANSLATE_NOOP("ResistorBands", "绿"), StripeRgb{0, 128, 0}, 5,
     100000.0, "±0.5%"},
    {BandColour::Blue, "Blue", QT_TRANSLATE_NOOP("ResistorBands", "蓝"), StripeRgb{0, 0, 255}, 6,
     1000000.0, "±0.25%"},
    {BandColour::Purple, "Purple", QT_TRANSLATE_NOOP("ResistorBands", "紫"), StripeRgb{128, 0, 128},
     7, 10000000.0, "±0.1%"},
    {BandColour::Gray, "Gray", QT_TRANSLATE_NOOP("ResistorBands", "灰"), StripeRgb{128, 128, 128},
     8, 100000000.0, nullptr},
    {BandColour::White, "White", QT_TRANSLATE_NOOP("ResistorBands", "白"), StripeRgb{255, 255, 255},
     9, 1000000000.0, "+5~-20%"},
    {BandColour::Gold, "Gold", QT_TRANSLATE_NOOP("ResistorBands", "金"), StripeRgb{128, 128, 0},
     std::nullopt, 0.1, "±5%"},
    {BandColour::Silver, "Silver", QT_TRANSLATE_NOOP("ResistorBands", "银"),
     StripeRgb{192, 192, 192}, std::nullopt, 0.01, "±10%"},
    {BandColour::None, "", QT_TRANSLATE_NOOP("ResistorBands", "无"), std::nullopt, std::nullopt,
     std::nullopt, "±20%"},
}};

} // namespace

std::span<const BandColourInfo> bandColourTable() {
    return kTable;
}

// Valid for all thirteen enumerators, since the table has exactly thirteen rows.
const BandColourInfo& bandColourInfo(BandColour colour) {
    return kTable[static_cast<std::size_t>(colour)];
}

bool applyBandColour(ResistorBands& bands, int band, BandColour colour) {
    const BandColourInfo& info = bandColourInfo(colour);
    switch (band) {
    case 1:
    case 2:
    case 3:
        // A digit band takes only colours that have a digit, so gold or silver here returns false
        // before any field is written.
        if (!info.digit)
            return false;
        (band == 1 ? bands.digit1 : band == 2 ? bands.digit2 : bands.digit3) = *info.digit;
        return true;
    case 4:
        if (!info.multiplier)
            return false;
        bands.multiplier = *info.multiplier;
        return true;
    case 5:
        if (!info.tolerance)
            return false;
        bands.toleranceText = info.tolerance;
        return true;
    default:
        // A band number outside 1 to 5 is refused like a meaningless colour, and the bands stay
        // unchanged.
        return false;
    }
}

double resistorValue(const ResistorBands& bands, int bandCount) {
    // In the default state the digits are 0, 1, 0 and the multiplier is 1. That gives 10×0+1 = 1
    // ohm with four bands, but 100×0+10×1+0 = 10 ohms with five.
    const int digits = bandCount == 5 ? 100 * bands.digit1 + 10 * bands.digit2 + bands.digit3
                                      : 10 * bands.digit1 + bands.digit2;
    return bands.multiplier * digits;
}

std::string formatResistance(double ohms, ResistanceUnit unit) {
    double shown = ohms;
    if (unit == ResistanceUnit::KiloOhm)
        shown = ohms * 0.001;
    else if (unit == ResistanceUnit::MegaOhm)
        shown = ohms * 0.000001;
    // to_chars with a precision is printf's "%.6g" in the C locale; snprintf
    // would take the decimal comma of a user's locale.
    char text[32];
    // General format with precision 6 gives 4.7 for 4700 ohms shown in kilo-ohms, and "1e+06" for
    // 1e6 ohms shown in ohms. Thirty-two characters hold any such result.
    const auto result =
        std::to_chars(text, text + sizeof text, shown, std::chars_format::general, 6);
    return std::string(text, result.ptr);
}
