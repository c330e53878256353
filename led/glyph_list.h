#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One line of a key/value list (pattern list or glyph list): key, value.
using ValueRow = std::pair<std::string, std::string>;

// The glyph list holds at most this many glyphs.
inline constexpr size_t kMaxGlyphs = 59;

// The first row whose key equals `key`, ignoring case the way the settings
// file does. Later rows of the same key are shadowed everywhere.
std::optional<size_t> findFirstRow(const std::vector<ValueRow>& rows, std::string_view key);

// What a list writes into its settings section: each key once, in the order
// of its first row, with the value of that first row.
std::vector<ValueRow> firstValuePerKey(const std::vector<ValueRow>& rows);

// A section's key/value lines after writing `updates` key by key: a key
// already there gets the new value in place, a new key goes to the end, and
// keys not in `updates` stay.
std::vector<ValueRow> mergeSectionKeys(std::vector<ValueRow> section,
                                       const std::vector<ValueRow>& updates);

// False for a key the settings file cannot give back as written: one that
// holds "=" or a line break, is blank, or starts with ";" (a comment) or "["
// (a section header).
bool keyFitsSettings(std::string_view key);

// The glyph code text: "0x" and at least four upper-case hexadecimal digits.
std::string glyphCodeText(uint32_t code);

// The code text after a click on the segment of glyph bit `bit`. A text that
// does not convert counts as 0. Lighting sets the bit; darkening clears it and
// keeps only the bits of `keepMask`.
std::string toggledGlyphCode(std::string_view codeText, int bit, bool darken, uint32_t keepMask);
