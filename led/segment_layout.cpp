/*
 * Maps each display layout to its segment names in glyph bit order. It converts between position
 * texts, code-bit masks and the saved hexadecimal pattern strings, and names the settings sections
 * that hold them.
 */
#include "led/segment_layout.h"

#include "app/ascii.h"
#include "app/text_to_int.h"

#include <cstdio>

namespace {

const std::vector<std::string> kLed7 = {"A", "B", "C", "D", "E", "F", "G"};
const std::vector<std::string> kLed14 = {"A",  "B", "C", "D", "E", "F", "G1",
                                         "G2", "H", "J", "K", "L", "M", "N"};
const std::vector<std::string> kLed16 = {"A1", "A2", "B", "C", "D1", "D2", "E", "F",
                                         "G1", "G2", "H", "J", "K",  "L",  "M", "N"};

} // namespace

const std::vector<std::string>& segmentNames(LedType type) {
    switch (type) {
    case LedType::Led7:
        return kLed7;
    case LedType::Led14:
        return kLed14;
    case LedType::Led16:
        break;
    }
    // Any type other than Led7 or Led14 gets the 16-segment names.
    return kLed16;
}

int segmentCount(LedType type) {
    return static_cast<int>(segmentNames(type).size());
}

int segmentBit(LedType type, std::string_view name) {
    const auto& names = segmentNames(type);
    // A linear search with an exact, case-sensitive match, so "g1" is not found in any layout.
    for (size_t k = 0; k < names.size(); ++k)
        if (names[k] == name)
            return static_cast<int>(k);
    return -1;
}

std::string patternSection(LedType type) {
    return "LED" + std::to_string(static_cast<int>(type)) + " Patterns";
}

std::string glyphSection(LedType type) {
    return "LED" + std::to_string(static_cast<int>(type)) + " Graph Patterns";
}

std::optional<uint16_t> positionMask(std::string_view text) {
    const auto p = tryTextToInt(text);
    if (!p)
        return std::nullopt;
    // Only the low five bits of the position count. For example, "3" gives 0x0008, while "-1"
    // shifts by 31 and is then cut to 0.
    const uint32_t shift = static_cast<uint32_t>(*p) & 31u;
    return static_cast<uint16_t>((1u << shift) & 0xFFFFu);
}

std::optional<std::vector<uint16_t>> readPositionScheme(const std::vector<std::string>& positions) {
    std::vector<uint16_t> masks;
    masks.reserve(positions.size());
    for (const std::string& text : positions) {
        const auto mask = positionMask(text);
        if (!mask)
            return std::nullopt;
        masks.push_back(*mask);
    }
    return masks;
}

std::optional<std::string> formatPattern(const std::vector<std::string>& positions) {
    std::string pattern;
    // Walking the positions backwards puts the highest segment first. For example, Led7 positions
    // 0 to 6 in glyph order give "6543210".
    for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
        const auto p = tryTextToInt(trimBlanks(*it));
        if (!p)
            return std::nullopt;
        // A negative position keeps its 32-bit two's complement digits.
        char digits[16];
        std::snprintf(digits, sizeof digits, "%X", static_cast<uint32_t>(*p));
        pattern += digits;
    }
    return pattern;
}

RecalledPattern applyPattern(LedType type, std::string_view pattern) {
    RecalledPattern out;
    const size_t count = static_cast<size_t>(segmentCount(type));
    for (size_t i = 0; i < count; ++i) {
        // Each character stands for one segment and is read as a single hexadecimal digit, so
        // "6543210" for Led7 gives the positions "6", "5", ... "0" in that order. Characters past
        // the segment count are ignored.
        const auto p =
            i < pattern.size() ? tryHexTextToInt(std::string(1, pattern[i])) : std::nullopt;
        if (!p) {
            out.complete = false;
            break;
        }
        out.positions.push_back(std::to_string(*p));
    }
    return out;
}
