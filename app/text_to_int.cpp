/*
 * Turns user-typed text into 32-bit integers or doubles, each conversion in a form that returns
 * nullopt and a throwing form built on it. The integer parser accepts leading blanks, a sign and
 * several hex prefixes, and stops on overflow digit by digit. The float parser checks the text's
 * shape by hand before handing the digits to std::from_chars.
 */
#include "app/text_to_int.h"

#include <charconv>

ConversionError::ConversionError(const std::string& text)
    : std::runtime_error("'" + text + "' is not a valid number"), m_text(text) {}

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<int32_t> tryTextToInt(std::string_view text) {
    size_t i = 0;
    // Only leading blanks are skipped; a trailing blank is not a digit, so it makes the text
    // invalid.
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    // The sign comes before the prefix: "-$1F" gives -31, while "$-1F" fails.
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Text that is empty, only blanks, only a sign or only a prefix gives nullopt.
    if (i == text.size())
        return std::nullopt;

    // Magnitude may reach 2^31 for the most negative value.
    const uint64_t limit = negative ? 0x80000000ull : 0x7FFFFFFFull;
    uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const int d = hexDigit(text[i]);
        if (d < 0 || d >= base)
            return std::nullopt;
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
        // Checking after every digit keeps value far inside 64 bits. At the edge, "-0x80000000"
        // ends exactly at the limit 2^31 and gives INT32_MIN, while "0x80000000" exceeds
        // 0x7FFFFFFF and fails.
        if (value > limit)
            return std::nullopt;
    }
    return static_cast<int32_t>(negative ? -static_cast<int64_t>(value)
                                         : static_cast<int64_t>(value));
}

int32_t textToInt(std::string_view text) {
    if (auto v = tryTextToInt(text))
        return *v;
    throw ConversionError(std::string(text));
}

std::optional<int32_t> tryHexTextToInt(std::string_view text) {
    // A text that already has a prefix, sign or blank fails: "0x$10" and "0x-1" put a non-digit
    // where a digit must be.
    return tryTextToInt("0x" + std::string(text));
}

std::optional<double> tryTextToFloat(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
    std::string_view t = text.substr(b, e - b);
    if (t.empty())
        return std::nullopt;

    // Check the shape first: from_chars alone would accept "inf" and "nan".
    size_t i = 0;
    const bool negative = t[0] == '-';
    if (t[0] == '+' || t[0] == '-')
        ++i;
    const size_t numberStart = i;
    size_t digits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9')
        ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i, ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        size_t expDigits = 0;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i, ++expDigits;
        if (expDigits == 0)
            return std::nullopt;
    }
    if (i != t.size())
        return std::nullopt;

    // from_chars rejects a leading '+'; the sign is applied afterwards.
    double value = 0;
    std::string_view number = t.substr(numberStart);
    // A number starting with the point is given a leading zero, so ".5" is parsed as "0.5"; "5."
    // passes through unchanged.
    const std::string withZero = number.front() == '.' ? "0" + std::string(number) : std::string();
    const char* first = withZero.empty() ? number.data() : withZero.data();
    const char* last =
        withZero.empty() ? number.data() + number.size() : withZero.data() + withZero.size();
    auto [ptr, ec] = std::from_chars(first, last, value);
    // An exponent beyond the range of double, such as "1e400", gives nullopt.
    if (ec == std::errc::result_out_of_range)
        return std::nullopt;
    if (ec != std::errc() || ptr != last)
        return std::nullopt;
    // The sign is applied after parsing, so "-0" gives negative zero.
    return negative ? -value : value;
}

double textToFloat(std::string_view text) {
    if (auto v = tryTextToFloat(text))
        return *v;
    throw ConversionError(std::string(text));
}
