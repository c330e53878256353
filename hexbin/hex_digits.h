#pragma once

#include <array>
#include <cstdint>

// Value of every character as a hex digit, -1 for anything that is not one.
inline constexpr std::array<signed char, 256> kHexDigitTable = [] {
    std::array<signed char, 256> t{};
    t.fill(-1);
    for (int i = 0; i < 10; ++i)
        t['0' + i] = static_cast<signed char>(i);
    for (int i = 0; i < 6; ++i) {
        t['a' + i] = static_cast<signed char>(10 + i);
        t['A' + i] = static_cast<signed char>(10 + i);
    }
    return t;
}();

// Hex digit value of a character, -1 for anything that is not a digit.
constexpr int hexDigitValue(char c) {
    return kHexDigitTable[static_cast<unsigned char>(c)];
}

// Digit values placed for a pair: the high digit shifted by four, the low one
// as is; a character that is not a digit sets bit 8, so one OR of the two
// gives both the byte and whether the pair is valid.
inline constexpr std::array<uint16_t, 256> kHexHighTable = [] {
    std::array<uint16_t, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[c] = kHexDigitTable[c] < 0 ? 0x100 : static_cast<uint16_t>(kHexDigitTable[c] << 4);
    return t;
}();
inline constexpr std::array<uint16_t, 256> kHexLowTable = [] {
    std::array<uint16_t, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[c] = kHexDigitTable[c] < 0 ? 0x100 : static_cast<uint16_t>(kHexDigitTable[c]);
    return t;
}();

inline constexpr char kUpperHexDigits[] = "0123456789ABCDEF";
