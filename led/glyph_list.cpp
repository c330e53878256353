/*
 * Keeps the pattern and glyph lists in step with how the settings file treats keys. Lookups and
 * de-duplication compare keys ignoring case, a merge replaces matching keys in place, and keys
 * that would not read back as written are refused. Glyph codes are written as 0x and upper-case
 * hexadecimal and are changed one bit per click.
 */
#include "led/glyph_list.h"

#include "app/ascii.h"
#include "app/text_to_int.h"

#include <cstdio>

namespace {

// Keys as the settings file compares them: blanks around do not count.
bool sameKey(std::string_view a, std::string_view b) {
    return equalsIgnoreCase(trimBlanks(a), trimBlanks(b));
}

} // namespace

// Compares keys as they stand, without the trimming that sameKey adds.
std::optional<size_t> findFirstRow(const std::vector<ValueRow>& rows, std::string_view key) {
    for (size_t i = 0; i < rows.size(); ++i)
        if (equalsIgnoreCase(rows[i].first, key))
            return i;
    return std::nullopt;
}

std::vector<ValueRow> firstValuePerKey(const std::vector<ValueRow>& rows) {
    std::vector<ValueRow> out;
    for (const ValueRow& row : rows) {
        bool seen = false;
        // A later row whose key matches (ignoring case and blanks around) is dropped, so the first
        // value wins; rows (a,1) and (A ,2) give only (a,1).
        for (const ValueRow& o : out)
            seen = seen || sameKey(o.first, row.first);
        if (!seen)
            out.push_back(row);
    }
    return out;
}

std::vector<ValueRow> mergeSectionKeys(std::vector<ValueRow> section,
                                       const std::vector<ValueRow>& updates) {
    for (const ValueRow& u : updates) {
        bool found = false;
        for (ValueRow& s : section) {
            if (sameKey(s.first, u.first)) {
                // The whole pair is replaced, so the key takes the spelling of the update as well.
                s = u;
                found = true;
                break;
            }
        }
        if (!found)
            section.push_back(u);
    }
    return section;
}

bool keyFitsSettings(std::string_view key) {
    const std::string_view t = trimBlanks(key);
    if (t.empty() || t.front() == ';' || t.front() == '[')
        return false;
    // The untrimmed key is checked, so an "=" or a line break anywhere in it refuses the key.
    return key.find_first_of("=\r\n") == std::string_view::npos;
}

std::string glyphCodeText(uint32_t code) {
    char text[16];
    // %04X pads to four digits but allows more: 0x1F gives "0x001F" and 0x12345 gives "0x12345".
    std::snprintf(text, sizeof text, "0x%04X", code);
    return text;
}

std::string toggledGlyphCode(std::string_view codeText, int bit, bool darken, uint32_t keepMask) {
    uint32_t c = static_cast<uint32_t>(tryTextToInt(codeText).value_or(0));
    // The bit is cleared and then masked: code 0x1FF, bit 8 and keep 0xFF give 0xFF, shown as
    // "0x00FF".
    if (darken)
        c = (c & ~(1u << bit)) & keepMask;
    else
        c |= 1u << bit;
    return glyphCodeText(c);
}
