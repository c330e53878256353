// Numbers as typed by the user: integers, fractions and HEX start addresses.

#include "app/text_to_int.h"
#include "hexbin/hex_bin_convert.h"
#include "tests/fuzz/fuzz_support.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Decimal digits always count, while the letters a-f and A-F count only in base 16, so "1A" is a
// number in hexadecimal text but not in decimal text.
bool isDigitOf(char c, int base) {
    if (c >= '0' && c <= '9')
        return true;
    return base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

// The integer the text stands for, worked out with the standard library:
// blanks, a sign, a base prefix, then nothing but digits.
std::optional<int32_t> referenceInt(std::string_view t) {
    // Only spaces and tabs are skipped here, so text that starts with any other blank, such as a
    // newline, later fails the digit check and is no number.
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
        t.remove_prefix(1);
    bool negative = false;
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    int base = 10;
    // Hexadecimal is chosen by "0x", "0X", or a lone "$", "x" or "X" after the sign; for example
    // "-$1F" reads as -31.
    if (t.starts_with("0x") || t.starts_with("0X")) {
        base = 16;
        t.remove_prefix(2);
    } else if (t.starts_with('$') || t.starts_with('x') || t.starts_with('X')) {
        base = 16;
        t.remove_prefix(1);
    }
    // A sign or prefix with nothing after it, such as "-" or "0x", is no number.
    if (t.empty())
        return std::nullopt;
    // Every remaining character must be a digit of the chosen base, so trailing blanks, as in "12
    // ", make the text no number.
    for (char c : t)
        if (!isDigitOf(c, base))
            return std::nullopt;
    uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), magnitude, base);
    // from_chars reports result_out_of_range for magnitudes above 2^64-1, and that also ends in
    // nullopt.
    if (ec != std::errc() || end != t.data() + t.size())
        return std::nullopt;
    // Out of range before negating: -2^63 has no positive int64_t.
    if (magnitude > 0x80000000ull)
        return std::nullopt;
    const int64_t value = negative ? -static_cast<int64_t>(magnitude) : int64_t(magnitude);
    // 0x80000000 is let through above only for the negative case; "-2147483648" gives INT32_MIN,
    // while "2147483648" goes past INT32_MAX and is refused.
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

// tryTextToInt must agree with the reference on every text, and wherever it refuses, textToInt
// must throw a ConversionError that carries the exact text it was given.
void checkInteger(std::string_view text) {
    const std::optional<int32_t> value = tryTextToInt(text);
    FUZZ_CHECK(value == referenceInt(text));
    if (!value) {
        bool threw = false;
        try {
            textToInt(text);
        } catch (const ConversionError& e) {
            threw = e.text() == text;
        }
        FUZZ_CHECK(threw);
        return;
    }
    FUZZ_CHECK(textToInt(text) == *value);
    // Printed again in decimal and in hexadecimal, it reads back the same.
    FUZZ_CHECK(tryTextToInt(std::to_string(*value)) == value);
    // Sixteen bytes hold the longest form, "-$80000000", which is ten characters plus the NUL.
    char hex[16];
    // The magnitude is negated in unsigned arithmetic so that INT32_MIN does not overflow: 0u -
    // 0x80000000 is 0x80000000.
    const uint32_t magnitude = *value < 0 ? 0u - static_cast<uint32_t>(*value) : uint32_t(*value);
    std::snprintf(hex, sizeof hex, "%s$%X", *value < 0 ? "-" : "", magnitude);
    FUZZ_CHECK(tryTextToInt(hex) == value);
    // tryHexTextToInt is given bare lower-case digits with no prefix, and only for non-negative
    // values; for example, 255 becomes "ff".
    if (*value >= 0) {
        std::snprintf(hex, sizeof hex, "%x", magnitude);
        FUZZ_CHECK(tryHexTextToInt(hex) == value);
    }
}

// The values are compared bit for bit, so 0.0 and -0.0 count as different here, unlike with ==.
bool sameDouble(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void checkFloat(std::string_view text) {
    const std::optional<double> value = tryTextToFloat(text);

    // The C library agrees wherever the text is a plain decimal number.
    const std::string s(text);
    const char* start = s.c_str();
    while (*start == ' ' || *start == '\t')
        ++start;
    // The text is plain when something follows the leading blanks, and it holds no x, i or n
    // (which strtod would read as hexadecimal, inf or nan), no other blank that strtod skips, and
    // no NUL, since the C string stops there but the view does not.
    const bool plain = *start != '\0' && std::strpbrk(start, "xXiInN\f\n\r\v") == nullptr &&
                       s.find('\0') == std::string::npos;
    errno = 0;
    char* end = nullptr;
    const double reference = std::strtod(start, &end);
    // The text is consumed when strtod read at least one character and only spaces and tabs follow
    // it.
    const bool consumed = end != start && std::strspn(end, " \t") == std::strlen(end);
    // errno stays 0 only if strtod reported no range error, so for plain, consumed text in range
    // the parser must accept it and give exactly the same bits.
    if (plain && consumed && errno == 0)
        FUZZ_CHECK(value && sameDouble(*value, reference));
    if (!value) {
        bool threw = false;
        try {
            textToFloat(text);
        } catch (const ConversionError& e) {
            threw = e.text() == text;
        }
        FUZZ_CHECK(threw);
        return;
    }
    // The converse also holds: every value that is accepted must come from plain decimal text that
    // strtod reads identically.
    FUZZ_CHECK(plain && consumed && sameDouble(*value, reference));
    FUZZ_CHECK(std::isfinite(*value));
    FUZZ_CHECK(sameDouble(textToFloat(text), *value));
    // The shortest decimal text of the value reads back to the same value.
    char buf[64];
    // Without a format, to_chars writes the shortest text that reads back to the same double, and
    // 64 bytes fit any double.
    const auto [last, ec] = std::to_chars(buf, buf + sizeof buf, *value);
    FUZZ_CHECK(ec == std::errc());
    const std::optional<double> again = tryTextToFloat(std::string_view(buf, last));
    FUZZ_CHECK(again && sameDouble(*again, *value));
}

void checkStartAddress(std::string_view text) {
    const std::optional<uint32_t> address = parseStartAddress(text);
    if (!address)
        return;
    // Accepted start addresses never exceed 0xFFFF, and printed back in upper-case hexadecimal
    // without a prefix they must parse to the same value.
    FUZZ_CHECK(*address <= 0xFFFF);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", *address);
    FUZZ_CHECK(parseStartAddress(hex) == address);
}

} // namespace

// Each input goes through all three checks, so one corpus serves integers, fractions and start
// addresses.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::asText(data, size);
    checkInteger(text);
    checkFloat(text);
    checkStartAddress(text);
    return 0;
}
