// Texts of the LED coder that come from the settings file or the user:
// saved pattern texts, segment position texts and glyph code texts.
//
// Input: the whole text is tried as a pattern; its lines are tried as the
// position texts of a scheme and as glyph codes.

#include "app/ascii.h"
#include "app/text_to_int.h"
#include "led/glyph_list.h"
#include "led/segment_layout.h"
#include "tests/fuzz/fuzz_support.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace {

// Each pattern is tried against all three segment counts.
constexpr LedType kTypes[] = {LedType::Led7, LedType::Led14, LedType::Led16};

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Upper-cases ASCII letters only.
char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// applyPattern takes leading hex digits up to the type's segment count and turns each into a
// decimal position text. For example, "A3x" gives "10" and "3", which is complete only if the type
// has two segments.
void checkRecall(LedType type, std::string_view pattern) {
    const size_t count = static_cast<size_t>(segmentCount(type));
    const RecalledPattern recalled = applyPattern(type, pattern);
    size_t good = 0;
    while (good < count && good < pattern.size() && hexValue(pattern[good]) >= 0)
        ++good;
    FUZZ_CHECK(recalled.positions.size() == good);
    FUZZ_CHECK(recalled.complete == (good == count));
    for (size_t i = 0; i < good; ++i)
        FUZZ_CHECK(recalled.positions[i] == std::to_string(hexValue(pattern[i])));
    if (!recalled.complete)
        return;
    // Saved again, the recalled scheme gives the pattern back, in upper case.
    std::vector<std::string> inBitOrder(recalled.positions.rbegin(), recalled.positions.rend());
    const std::optional<std::string> saved = formatPattern(inBitOrder);
    FUZZ_CHECK(saved.has_value());
    // Characters past the segment count do not appear in the saved text.
    std::string expected(pattern.substr(0, count));
    std::transform(expected.begin(), expected.end(), expected.begin(), upper);
    FUZZ_CHECK(*saved == expected);
}

void checkScheme(const std::vector<std::string>& positions) {
    bool allConvert = true;
    for (const std::string& text : positions) {
        const std::optional<int32_t> p = tryTextToInt(text);
        const std::optional<uint16_t> mask = positionMask(text);
        FUZZ_CHECK(mask.has_value() == p.has_value());
        allConvert = allConvert && p.has_value();
        if (!p)
            continue;
        // The low five bits of the value pick the bit, and bits 16 to 31 give no mask: 5 gives
        // 0x20, while -1 gives bit 31 and so 0.
        const int32_t bit = static_cast<int32_t>(static_cast<uint32_t>(*p) & 31u);
        FUZZ_CHECK(*mask == (bit < 16 ? 1u << bit : 0u));
        FUZZ_CHECK(std::popcount(*mask) <= 1);
    }
    // A scheme is used whole or not at all.
    const auto masks = readPositionScheme(positions);
    // readPositionScheme converts the texts untrimmed and fails as a whole if any one fails.
    FUZZ_CHECK(masks.has_value() == allConvert);
    if (masks) {
        FUZZ_CHECK(masks->size() == positions.size());
        for (size_t i = 0; i < positions.size(); ++i)
            FUZZ_CHECK((*masks)[i] == positionMask(positions[i]));
    }

    const std::optional<std::string> pattern = formatPattern(positions);
    bool allTrimmedConvert = true, allOneDigit = true;
    for (const std::string& text : positions) {
        // formatPattern trims blanks first, so a text rejected only for its blanks still counts
        // here.
        const auto p = tryTextToInt(trimBlanks(text));
        allTrimmedConvert = allTrimmedConvert && p.has_value();
        allOneDigit = allOneDigit && p && *p >= 0 && *p <= 15;
    }
    FUZZ_CHECK(pattern.has_value() == allTrimmedConvert);
    if (!pattern)
        return;
    FUZZ_CHECK(std::all_of(pattern->begin(), pattern->end(),
                           [](char c) { return hexValue(c) >= 0 && upper(c) == c; }));
    if (!allOneDigit)
        return;
    // One digit per segment, highest segment first: recalled, it gives the
    // positions back in decimal.
    FUZZ_CHECK(pattern->size() == positions.size());
    for (LedType type : kTypes) {
        if (static_cast<size_t>(segmentCount(type)) != positions.size())
            continue;
        const RecalledPattern recalled = applyPattern(type, *pattern);
        FUZZ_CHECK(recalled.complete);
        // recalled[i] matches positions[size - 1 - i] because the pattern puts the highest segment
        // first.
        for (size_t i = 0; i < positions.size(); ++i)
            FUZZ_CHECK(tryTextToInt(recalled.positions[i]) ==
                       tryTextToInt(trimBlanks(positions[positions.size() - 1 - i])));
    }
}

// toggledGlyphCode must give "0x" and at least four upper-case hex digits. A text that does not
// convert counts as 0 before the toggle.
void checkGlyphCode(std::string_view text, int bit, bool darken, uint32_t keepMask) {
    const std::string code = toggledGlyphCode(text, bit, darken, keepMask);
    FUZZ_CHECK(code.starts_with("0x") && code.size() >= 6);
    FUZZ_CHECK(std::all_of(code.begin() + 2, code.end(),
                           [](char c) { return hexValue(c) >= 0 && upper(c) == c; }));
    const auto before = static_cast<uint32_t>(tryTextToInt(text).value_or(0));
    const std::optional<int32_t> after = tryHexTextToInt(code.substr(2));
    // A code of 32 bits with the top one set does not fit the signed reader.
    if (!after) {
        // Ten characters means eight digits, and a first digit of 8 or more sets the top bit.
        FUZZ_CHECK(code.size() == 10 && hexValue(code[2]) >= 8);
        return;
    }
    const auto value = static_cast<uint32_t>(*after);
    const uint32_t bitMask = 1u << bit;
    // Darkening clears the bit and then keeps only keepMask, while lighting only sets the bit.
    if (darken)
        FUZZ_CHECK(value == (before & ~bitMask & keepMask));
    else
        FUZZ_CHECK(value == (before | bitMask));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::asText(data, size);
    for (LedType type : kTypes)
        checkRecall(type, text);

    std::vector<std::string> lines;
    size_t pos = 0;
    // Using <= gives a last, empty line after a trailing LF and one empty line for empty input, so
    // "a\n" gives "a" and "".
    while (pos <= text.size()) {
        const size_t lf = std::min(text.find('\n', pos), text.size());
        lines.emplace_back(text.substr(pos, lf - pos));
        pos = lf + 1;
    }
    checkScheme(lines);

    for (size_t i = 0; i < lines.size(); ++i)
        checkGlyphCode(lines[i], static_cast<int>(i % 16), i % 2 == 1,
                       i % 3 == 0 ? 0xFFFFu : 0x7Fu);
    return 0;
}
