#include "calc/exact_decimal.h"

#include "app/text_to_int.h"

#include <string>

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

mpz_class powerOfTen(unsigned long exponent) {
    mpz_class power;
    mpz_ui_pow_ui(power.get_mpz_t(), 10, exponent);
    return power;
}

} // namespace

std::optional<mpq_class> exactDecimal(std::string_view text) {
    // The double parse settles the shape and the range; what is left here is
    // the value of a text known to be well formed.
    if (!tryTextToFloat(text))
        return std::nullopt;

    size_t i = 0;
    while (i < text.size() && !isDigit(text[i]) && text[i] != '+' && text[i] != '-' &&
           text[i] != '.')
        ++i;
    const bool negative = text[i] == '-';
    if (text[i] == '+' || text[i] == '-')
        ++i;

    std::string digits;
    long long fractionDigits = 0;
    while (i < text.size() && isDigit(text[i]))
        digits.push_back(text[i++]);
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            digits.push_back(text[i++]);
            ++fractionDigits;
        }
    }
    if (digits.find_first_not_of('0') == std::string::npos)
        return mpq_class(0); // "0e99999" is zero, whatever the exponent

    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        const bool negativeExponent = text[i] == '-';
        if (text[i] == '+' || text[i] == '-')
            ++i;
        // A non-zero value within the range of a double has an exponent near
        // the number of its digits; saturating keeps the arithmetic sane.
        while (i < text.size() && isDigit(text[i])) {
            if (exponent < 1'000'000'000)
                exponent = exponent * 10 + (text[i] - '0');
            ++i;
        }
        if (negativeExponent)
            exponent = -exponent;
    }

    mpq_class value(mpz_class(digits, 10));
    const long long scale = exponent - fractionDigits;
    if (scale > 0)
        value *= powerOfTen(static_cast<unsigned long>(scale));
    else if (scale < 0)
        value /= powerOfTen(static_cast<unsigned long>(-scale));
    value.canonicalize();
    return negative ? mpq_class(-value) : value;
}

std::optional<int32_t> truncateToInt32(const mpq_class& value) {
    mpz_class whole;
    mpz_tdiv_q(whole.get_mpz_t(), value.get_num_mpz_t(), value.get_den_mpz_t());
    if (!whole.fits_slong_p())
        return std::nullopt;
    const long result = whole.get_si();
    if (result < INT32_MIN || result > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(result);
}
