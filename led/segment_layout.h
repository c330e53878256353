#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The three display layouts. The value is the number of segments.
enum class LedType { Led7 = 7, Led14 = 14, Led16 = 16 };

// Segment names of a layout in glyph bit order: name k is bit k of a glyph
// code, and entry k of a position scheme.
const std::vector<std::string>& segmentNames(LedType type);
int segmentCount(LedType type);
// Bit of the named segment in the layout's glyph order; -1 when the layout
// has no such segment.
int segmentBit(LedType type, std::string_view name);

// Settings sections of a layout: saved position schemes and glyphs.
std::string patternSection(LedType type);
std::string glyphSection(LedType type);

// The code bit that one position text drives: 1 << (p AND 31), cut to 16
// bits, so 16..31 and every negative position drive nothing. The text is
// converted as typed (a trailing blank fails). Nullopt when it does not
// convert.
std::optional<uint16_t> positionMask(std::string_view text);

// The masks of all segments, from the position texts in glyph bit order.
// Nullopt when any text fails: a scheme is used whole or not at all.
std::optional<std::vector<uint16_t>> readPositionScheme(const std::vector<std::string>& positions);

// The pattern text saved for a scheme: each position (blanks around it
// removed) in upper-case hexadecimal without leading zeros, highest segment
// first. `positions` are in glyph bit order. Nullopt when any text fails.
std::optional<std::string> formatPattern(const std::vector<std::string>& positions);

// A pattern text turned back into position texts, highest segment first (the
// pattern's own order), each written in decimal. Recall stops at the first
// character that is missing or not a hexadecimal digit: `positions` then holds
// only the edits set before it and `complete` is false.
struct RecalledPattern {
    std::vector<std::string> positions;
    bool complete = true;
};
RecalledPattern applyPattern(LedType type, std::string_view pattern);
