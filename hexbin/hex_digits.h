#pragma once

#include <array>

// Hex digit value of a character, -1 for anything that is not a digit.
inline int hexDigitValue(char c) {
    static constexpr std::array<signed char, 256> table = [] {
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
    return table[static_cast<unsigned char>(c)];
}

inline constexpr char kUpperHexDigits[] = "0123456789ABCDEF";
