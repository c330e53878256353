#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <optional>
#include <string_view>

// Exact values of decimal numbers as typed. A divider ratio computed in
// binary floating point can land a hair above or below an integer the typed
// numbers do not; truncating the exact value gives the code the numbers mean.

// The exact rational value of a decimal text: optional blanks around, optional
// sign, digits with an optional "." and an optional exponent. Accepts exactly
// the texts tryTextToFloat accepts (values beyond the range of a double
// included among the rejected), so a text is a number or not the same way
// wherever it is read.
std::optional<mpq_class> exactDecimal(std::string_view text);

// The value truncated toward zero (the fraction dropped); nullopt when the
// result does not fit a signed 32-bit integer.
std::optional<int32_t> truncateToInt32(const mpq_class& value);
