/*
 * Builds the source text of LED display code tables. Each glyph comes from the user's glyph list
 * or from a built-in table, which is built once from lists of lit segment names. A glyph becomes a
 * display code by OR-ing the masks of its lit segments, and the code is inverted when asked. A
 * Writer then splits each code into 4- or 8-bit units and emits one data line per unit under C or
 * assembler headers. encodeTable drives the whole path, and ledCodeText joins its lines for the
 * result memo.
 */
#include "led/led_encoder.h"

#include "app/text_to_int.h"

#include <cstdio>
#include <sstream>

namespace {

// A label with its final display code, after the masks and any inversion have been applied, ready
// to be written.
struct Entry {
    std::string label;
    uint16_t code;
};

// Glyph from lit segment names of the layout.
uint16_t glyphOf(LedType type, std::string_view lit) {
    // Names that are blank-separated and unknown to the layout are skipped, so an empty or unknown
    // list gives 0; for example (Led7, "B C") sets bits 1 and 2 and gives 0x06.
    uint16_t glyph = 0;
    std::istringstream names{std::string(lit)};
    for (std::string name; names >> name;) {
        const int bit = segmentBit(type, name);
        if (bit >= 0)
            glyph |= static_cast<uint16_t>(1u << bit);
    }
    return glyph;
}

// Rows keep their order, so an entry's index in the built-in table is its row's index here.
std::vector<BuiltinGlyph> makeTable(LedType type,
                                    const std::vector<std::pair<std::string, std::string>>& rows) {
    std::vector<BuiltinGlyph> out;
    for (const auto& [label, lit] : rows)
        out.push_back({label, glyphOf(type, lit)});
    return out;
}

// Letters then digits, in 14-segment names. B is the lower-case shape, D the
// capital drawn with the centre verticals.
const std::vector<std::pair<std::string, std::string>> kAlnum14 = {
    {"A", "A B C E F G1 G2"},   {"B", "C D E F G1 G2"},
    {"C", "A D E F"},           {"D", "A B C D J M"},
    {"E", "A D E F G1 G2"},     {"F", "A E F G1 G2"},
    {"G", "A C D E F G2"},      {"H", "B C E F G1 G2"},
    {"I", "A D J M"},           {"J", "B C D"},
    {"K", "E F G1 K L"},        {"L", "D E F"},
    {"M", "B C E F H K"},       {"N", "B C E F H L"},
    {"O", "A B C D E F"},       {"P", "A B E F G1 G2"},
    {"Q", "A B C D E F L"},     {"R", "A B E F G1 G2 L"},
    {"S", "A C D F G1 G2"},     {"T", "A J M"},
    {"U", "B C D E F"},         {"V", "E F K N"},
    {"W", "B C E F L N"},       {"X", "H K L N"},
    {"Y", "B C D F G1 G2"},     {"Z", "A D K N"},
    {"0", "A B C D E F"},       {"1", "B C"},
    {"2", "A B D E G1 G2"},     {"3", "A B C D G1 G2"},
    {"4", "B C F G1 G2"},       {"5", "A C D F G1 G2"},
    {"6", "A C D E F G1 G2"},   {"7", "A B C"},
    {"8", "A B C D E F G1 G2"}, {"9", "A B C D F G1 G2"},
    {"A", "A B C E F G1 G2"},   {"B", "C D E F G1 G2"},
    {"C", "A D E F"},           {"D", "A B C D J M"},
    {"E", "A D E F G1 G2"},     {"F", "A E F G1 G2"},
};

// The 16-segment table: the top and bottom bars are split in two halves.
std::vector<std::pair<std::string, std::string>> alnum16() {
    std::vector<std::pair<std::string, std::string>> rows;
    // Each name is copied except A and D, which are replaced by their two halves; for example "A B
    // C E F G1 G2" becomes "A1 A2 B C E F G1 G2".
    for (const auto& [label, segments] : kAlnum14) {
        std::string lit;
        std::istringstream names{std::string(segments)};
        for (std::string name; names >> name;) {
            if (name == "A")
                name = "A1 A2";
            else if (name == "D")
                name = "D1 D2";
            lit += (lit.empty() ? "" : " ") + name;
        }
        rows.emplace_back(label, lit);
    }
    // The 16-segment G has no top bar.
    rows[6].second = "C D1 D2 E F G2";
    return rows;
}

// The letter rows A-Z come first in the 14- and 16-segment built-in tables; encodeTable splits the
// built-in entries at this index.
constexpr size_t kLetterCount = 26;

std::string hexDigits(uint32_t value, int width) {
    char text[16];
    // The value is padded with zeros to `width` upper-case digits, so hexDigits(0x3F, 3) gives
    // "03F" and hexDigits(0xA, 2) gives "0A".
    std::snprintf(text, sizeof text, "%0*X", width, value);
    return text;
}

struct Unit {
    uint32_t value;
    const char* suffix;
};

// Splits one code into the values written as data lines, lowest unit first. For example, Led7 in
// four-bit mode turns 0x5B into 0xB " LSB" and 0x5 " MSB", and a 14- or 16-segment code 0x1234 in
// eight-bit mode becomes 0x34 " LSB" and 0x12 " MSB".
std::vector<Unit> unitsOf(LedType type, bool fourBits, uint16_t code) {
    if (type == LedType::Led7) {
        if (fourBits)
            return {{code & 0xFu, " LSB"}, {(code >> 4) & 0xFu, " MSB"}};
        return {{code, ""}};
    }
    if (fourBits)
        return {{code & 0xFu, " LSB"},
                {(code >> 4) & 0xFu, " ..."},
                {(code >> 8) & 0xFu, " ..."},
                {(code >> 12) & 0xFu, " MSB"}};
    return {{code & 0xFFu, " LSB"}, {(code >> 8) & 0xFFu, " MSB"}};
}

// Collects output lines. It holds a reference to the options, so it must not outlive the
// EncodeOptions it was built from.
class Writer {
public:
    explicit Writer(const EncodeOptions& options) : m_o(options) {}

    void line(std::string text) { m_lines.push_back(std::move(text)); }

    // The data lines of `entries`; in C the very last one has no comma.
    void entries(const std::vector<Entry>& entries) {
        const bool assembler = m_o.output.language == CodeLanguage::Assembler;
        // Four-bit units use two digits. Eight-bit units use three digits in assembler and two in
        // C.
        const int width = m_o.fourBits ? 2 : (assembler ? 3 : 2);
        for (size_t i = 0; i < entries.size(); ++i) {
            const auto units = unitsOf(m_o.type, m_o.fourBits, entries[i].code);
            for (size_t u = 0; u < units.size(); ++u) {
                // `last` is true only for the final unit of the final entry passed in this call,
                // so each table written by its own call ends without a comma.
                const bool last = i + 1 == entries.size() && u + 1 == units.size();
                line(codeDataLine(m_o.output, hexDigits(units[u].value, width), !last, "\t\t",
                                  entries[i].label + units[u].suffix));
            }
        }
    }

    // The lines are moved out, so this is meant to be called once, at the end.
    std::vector<std::string> take() { return std::move(m_lines); }

private:
    const EncodeOptions& m_o;
    std::vector<std::string> m_lines;
};

} // namespace

// The tables are function-local statics, built on the first call and shared afterwards. Any type
// other than Led7 or Led14 gets the 16-segment table.
const std::vector<BuiltinGlyph>& builtinGlyphs(LedType type) {
    static const std::vector<BuiltinGlyph> led7 = makeTable(LedType::Led7, {{"0", "A B C D E F"},
                                                                            {"1", "B C"},
                                                                            {"2", "A B D E G"},
                                                                            {"3", "A B C D G"},
                                                                            {"4", "B C F G"},
                                                                            {"5", "A C D F G"},
                                                                            {"6", "A C D E F G"},
                                                                            {"7", "A B C"},
                                                                            {"8", "A B C D E F G"},
                                                                            {"9", "A B C D F G"},
                                                                            {"A", "A B C E F G"},
                                                                            {"B", "C D E F G"},
                                                                            {"C", "A D E F"},
                                                                            {"D", "B C D E G"},
                                                                            {"E", "A D E F G"},
                                                                            {"F", "A E F G"}});
    static const std::vector<BuiltinGlyph> led14 = makeTable(LedType::Led14, kAlnum14);
    static const std::vector<BuiltinGlyph> led16 = makeTable(LedType::Led16, alnum16());
    switch (type) {
    case LedType::Led7:
        return led7;
    case LedType::Led14:
        return led14;
    case LedType::Led16:
        break;
    }
    return led16;
}

uint16_t glyphToCode(uint32_t glyph, const std::vector<uint16_t>& masks) {
    uint16_t code = 0;
    // Bit k of the glyph selects masks[k]. For example, glyph 0x06 with masks {0x80, 0x40, 0x20,
    // ...} gives 0x40 | 0x20 = 0x60. Stopping at 32 keeps the shift within a 32-bit value.
    for (size_t k = 0; k < masks.size() && k < 32; ++k)
        if (glyph & (1u << k))
            code |= masks[k];
    return code;
}

bool glyphListIsSource(const std::vector<ValueRow>& rows) {
    // An empty list, or a single row with no code text, falls back to the built-in table.
    return rows.size() >= 2 || (rows.size() == 1 && !rows[0].second.empty());
}

std::vector<std::string> encodeTable(const EncodeOptions& options,
                                     const std::vector<uint16_t>& masks,
                                     const std::vector<ValueRow>& glyphRows) {
    // The XOR flips only the bits a layout's code can use, so a Led7 code 0x3F is written as 0xC0.
    const uint16_t invert = !options.invert ? 0 : (options.type == LedType::Led7 ? 0xFF : 0xFFFF);
    const bool fromList = glyphListIsSource(glyphRows);

    std::vector<Entry> entries;
    if (fromList) {
        for (const auto& [key, codeText] : glyphRows) {
            const uint32_t glyph =
                codeText.empty() ? 0 : static_cast<uint32_t>(tryTextToInt(codeText).value_or(0));
            entries.push_back({key, static_cast<uint16_t>(glyphToCode(glyph, masks) ^ invert)});
        }
    } else {
        for (const BuiltinGlyph& g : builtinGlyphs(options.type))
            entries.push_back(
                {g.label, static_cast<uint16_t>(glyphToCode(g.glyph, masks) ^ invert)});
    }

    Writer out(options);
    const bool assembler = options.output.language == CodeLanguage::Assembler;
    // A 7-segment layout always gets one table named LED7Code, whatever the source.
    if (options.type == LedType::Led7) {
        out.line(assembler ? "LED7Code:" : "const unsigned char LED7Code[]={\n");
        out.entries(entries);
        if (!assembler)
            out.line("};");
    } else {
        // The name comes from the enum value, giving "LED14" or "LED16".
        const std::string name = "LED" + std::to_string(static_cast<int>(options.type));
        const std::string charHeader =
            assembler ? name + "Char:\t\t; Character Encode"
                      : "const unsigned char " + name + "Char[]={\t\t// Character Encode";
        const std::string numHeader =
            assembler ? name + "Num:\t\t; Number Encode"
                      : "const unsigned char " + name + "Num[]={\t\t// Number Encode";
        if (fromList) {
            // An assembler table taken from the list gets the label Codec instead of Char when the
            // layout has 16 segments or four-bit units are chosen.
            if (assembler && (options.type == LedType::Led16 || options.fourBits))
                out.line(name + "Codec:\t\t; Character Encode");
            else
                out.line(charHeader);
            out.entries(entries);
            if (!assembler)
                out.line("};");
            else if (options.type == LedType::Led16)
                out.line(" ");
        } else {
            // Only the 14- and 16-segment built-in tables reach this point, and both hold 26
            // letters followed by 16 digits, so both ranges are valid.
            const std::vector<Entry> letters(entries.begin(), entries.begin() + kLetterCount);
            const std::vector<Entry> digits(entries.begin() + kLetterCount, entries.end());
            out.line(charHeader);
            out.entries(letters);
            if (!assembler)
                out.line("};");
            out.line(" ");
            out.line(numHeader);
            out.entries(digits);
            if (!assembler)
                out.line("};");
        }
    }
    // Every table ends with a blank line. An assembler Led16 list therefore ends with two of them.
    out.line(" ");
    return out.take();
}

std::string ledCodeText(const std::vector<std::string>& lines) {
    std::string text;
    // A line feed goes before every line except the first, so {"a", "b"} becomes "a\nb" and no
    // lines give an empty string.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += lines[i];
    }
    return text;
}
