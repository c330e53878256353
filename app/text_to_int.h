#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// Thrown where a number typed by the user is used unchecked; the application's
// exception handler turns it into the general error message.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const std::string& text);
    const std::string& text() const { return m_text; }

private:
    std::string m_text;
};

// Integer conversion used throughout the program: leading blanks, optional
// sign, decimal digits or hexadecimal digits after "$", "x", "X", "0x" or
// "0X"; nothing may follow the digits; the value must fit a signed 32-bit int.
std::optional<int32_t> tryTextToInt(std::string_view text);

// Same, but a failure throws ConversionError.
int32_t textToInt(std::string_view text);

// Hexadecimal fields (addresses, masks, marks): the text with "0x" in front.
std::optional<int32_t> tryHexTextToInt(std::string_view text);

// Decimal fraction: optional blanks around, optional sign, digits with an
// optional "." and an optional exponent. No "inf", "nan" or hex floats.
std::optional<double> tryTextToFloat(std::string_view text);
double textToFloat(std::string_view text);
