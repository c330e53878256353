#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// Colours a band of a colour-coded resistor can have. `None` is the missing
// tolerance band of a resistor that has only three.
enum class BandColour {
    Black,
    Brown,
    Red,
    Orange,
    Yellow,
    Green,
    Blue,
    Purple,
    Gray,
    White,
    Gold,
    Silver,
    None
};

struct StripeRgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    friend bool operator==(const StripeRgb&, const StripeRgb&) = default;
};

// One row of the colour code: what a colour means in each kind of band.
struct BandColourInfo {
    BandColour colour;
    const char* englishName; // as in the button names, "Black" .. "Silver"; "" for None
    const char* name;        // the Chinese name shown on buttons and band labels
    // The stripe's colour; empty for None, which is drawn in the button-face
    // colour of the desktop.
    std::optional<StripeRgb> stripe;
    std::optional<int> digit;
    std::optional<double> multiplier;
    const char* tolerance; // nullptr where the colour is no tolerance band
};

// All thirteen rows, in the order of `BandColour`.
std::span<const BandColourInfo> bandColourTable();
const BandColourInfo& bandColourInfo(BandColour colour);

// The calculator's state: three digits, a multiplier and a tolerance text.
// Default-constructed it is the state the page starts with (1 ohm, ±5 %).
struct ResistorBands {
    int digit1 = 0;
    int digit2 = 1;
    int digit3 = 0;
    double multiplier = 1.0;
    std::string toleranceText = "±5%";
    friend bool operator==(const ResistorBands&, const ResistorBands&) = default;
};

// Colours of the five bands (digit 1, digit 2, digit 3, multiplier,
// tolerance) that show the default state.
inline constexpr std::array<BandColour, 5> kInitialBandColours = {
    BandColour::Black, BandColour::Brown, BandColour::Black, BandColour::Black, BandColour::Gold};

// Sets the field that band `band` (1 to 5: three digits, multiplier,
// tolerance) stands for from `colour`. Returns false and changes nothing when
// the colour has no meaning in that band (gold as a digit, orange as a
// tolerance).
bool applyBandColour(ResistorBands& bands, int band, BandColour colour);

// Resistance in ohms for a four- or five-band resistor; in four-band mode the
// third digit is kept but not counted.
double resistorValue(const ResistorBands& bands, int bandCount);

enum class ResistanceUnit { Ohm, KiloOhm, MegaOhm };

// The value in `unit` as C's "%g" writes it (six significant digits, exponent
// form below 1e-4 and from 1e6), whatever the process locale. No unit text.
std::string formatResistance(double ohms, ResistanceUnit unit);
