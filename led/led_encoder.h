#pragma once

#include "app/code_output.h"
#include "led/glyph_list.h"
#include "led/segment_layout.h"

#include <cstdint>
#include <string>
#include <vector>

struct EncodeOptions {
    LedType type = LedType::Led7;
    // Language; for assembler the data-define word and hex marker, used as
    // given.
    CodeOutputOptions output;
    bool fourBits = false;
    bool invert = false;
};

// One glyph of a built-in table: label and glyph code in the layout's bit
// order.
struct BuiltinGlyph {
    std::string label;
    uint16_t glyph;
};

// 7 segments: the hexadecimal digits 0-F. 14 and 16 segments: the letters A-Z
// (entries 0-25), then the digits 0-F (entries 26-41).
const std::vector<BuiltinGlyph>& builtinGlyphs(LedType type);

// The display code of a glyph: the OR of the masks of its lit segments. Bits
// beyond the layout's segments are ignored.
uint16_t glyphToCode(uint32_t glyph, const std::vector<uint16_t>& masks);

// True when the user's glyph list is the source rather than the built-in
// table: two or more rows, or one row with a code.
bool glyphListIsSource(const std::vector<ValueRow>& rows);

// The source text of the code table, line by line. `masks` is the position
// scheme of `options.type`; `glyphRows` the user's glyph list (key, code
// text). A code text that does not convert counts as no segment lit. The 7
// segment C header carries its own line feed.
std::vector<std::string> encodeTable(const EncodeOptions& options,
                                     const std::vector<uint16_t>& masks,
                                     const std::vector<ValueRow>& glyphRows);

// The result memo's text: the lines joined by line feeds, none after the last.
std::string ledCodeText(const std::vector<std::string>& lines);
