// led-encode: the LED segment encoder.

#include "app/ini_file.h"
#include "cli/command.h"
#include "led/led_encoder.h"
#include "led/segment_layout.h"

#include <fstream>
#include <variant>

namespace {

// Only the exact texts "7", "14" and "16" are accepted, so " 7" or "07" gives nullopt and
// ledEncode answers with a usage message.
std::optional<LedType> ledTypeOf(const std::string& text) {
    if (text == "7")
        return LedType::Led7;
    if (text == "14")
        return LedType::Led14;
    if (text == "16")
        return LedType::Led16;
    return std::nullopt;
}

// Position texts in glyph bit order: each segment at its own bit, then the
// pattern, then each SEGMENT=BIT given.
std::variant<std::vector<std::string>, std::string> positionTexts(LedType type,
                                                                  const ParsedArgs& args) {
    // Every segment starts at its own bit, so a 7-segment layout begins with the texts "0" to "6";
    // a pattern and then each --position item overwrite entries in that order, and a later
    // assignment of the same segment wins.
    const size_t count = static_cast<size_t>(segmentCount(type));
    std::vector<std::string> texts;
    for (size_t k = 0; k < count; ++k)
        texts.push_back(std::to_string(k));
    if (const auto pattern = args.value("pattern")) {
        const RecalledPattern recalled = applyPattern(type, *pattern);
        // The pattern must have exactly one digit per segment and be fully recalled, so a
        // 7-segment layout needs 7 digits; a shorter or longer pattern is refused even when
        // applyPattern completes.
        if (!recalled.complete || pattern->size() != count)
            return "--pattern '" + *pattern + "' is not " + std::to_string(count) +
                   " hexadecimal digits";
        // The pattern starts with the highest segment.
        for (size_t i = 0; i < count; ++i)
            texts[count - 1 - i] = recalled.positions[i];
    }
    // The option may repeat and each value may hold several comma-separated items, handled left to
    // right.
    for (const std::string& list : args.values("position")) {
        size_t start = 0;
        // The test uses <= so the text after the last comma is still an item. For "A=6,G=0": the
        // first pass takes "A=6" and moves start to 4; the second finds no comma, so comma becomes
        // 7, takes "G=0" and moves start to 8, ending the loop. A trailing comma or an empty value
        // yields an empty item, which fails the '=' check.
        while (start <= list.size()) {
            const size_t comma = std::min(list.find(',', start), list.size());
            const std::string item = list.substr(start, comma - start);
            start = comma + 1;
            const size_t eq = item.find('=');
            if (eq == std::string::npos)
                return "--position '" + item + "' is not SEGMENT=BIT";
            // A negative bit means the layout has no segment of that name.
            const int bit = segmentBit(type, item.substr(0, eq));
            if (bit < 0)
                return "--position '" + item + "': a " + std::to_string(count) +
                       "-segment display has no segment " + item.substr(0, eq);
            // The text after '=' is stored unchecked; readPositionScheme decides later whether it
            // is an integer.
            texts[static_cast<size_t>(bit)] = item.substr(eq + 1);
        }
    }
    return texts;
}

// Every option is checked before any file is read: the layout, then the position texts, then their
// conversion to masks.
int ledEncode(const ParsedArgs& args) {
    const std::string cmd = "led-encode";
    const std::string segments = args.value("segments", "7");
    const auto type = ledTypeOf(segments);
    if (!type)
        return usage(cmd, "--segments takes 7, 14 or 16, not '" + segments + "'");
    const auto positions = positionTexts(*type, args);
    if (auto* bad = std::get_if<std::string>(&positions))
        return usage(cmd, *bad);
    // An empty result means some position text did not convert to an integer.
    const auto masks = readPositionScheme(std::get<std::vector<std::string>>(positions));
    if (!masks)
        return usage(cmd, "a segment position is not an integer");

    std::vector<ValueRow> glyphs;
    std::vector<std::string> inputs;
    // Glyphs from the settings file come first, and command-line glyphs are appended after them.
    if (const auto settings = args.value("settings")) {
        // The glyph list the window shows for this layout.
        std::ifstream probe(*settings, std::ios::binary);
        if (!probe)
            return fail(cmd, *settings + ": " + systemReason(errno));
        glyphs = IniFile(*settings).readSectionPairs(glyphSection(*type));
        inputs.push_back(*settings);
    }
    // Each operand is split at its first '=', so the code part may itself contain '='.
    for (const std::string& operand : args.operands()) {
        const size_t eq = operand.find('=');
        if (eq == std::string::npos)
            return usage(cmd, "glyph '" + operand + "' is not KEY=CODE");
        glyphs.emplace_back(operand.substr(0, eq), operand.substr(eq + 1));
    }
    const ResultTarget target(cmd, args);
    // The settings file is passed so the target can refuse to write over an input; a returned code
    // ends the command before encoding.
    if (auto refused = target.refuseInputs(inputs))
        return *refused;

    EncodeOptions options;
    options.type = *type;
    options.output = codeOutputOptions(args, true);
    options.fourBits = args.has("4-bit");
    options.invert = args.has("invert");
    return target.write(ledCodeText(encodeTable(options, *masks, glyphs)));
}

} // namespace

// The command's own options come first, then the shared code and output options, and help last.
std::vector<Command> ledCommands() {
    CommandInfo info{
        "led-encode",
        "[OPTIONS] [KEY=CODE...]",
        "Display codes of characters for 7-, 14- and 16-segment LEDs, as C or assembler.",
        {
            {"segments", 's', "7|14|16", "the display layout (default 7)"},
            {"position", 'p', "SEG=BIT[,...]",
             "code bit of a segment, such as A=6,G=0 (default: each segment at its own bit)", true},
            {"pattern", 0, "HEX", "all positions as a saved pattern, highest segment first"},
            {"settings", 0, "FILE", "take the glyph list of the layout from a settings file"},
            {"4-bit", 0, "", "4-bit code units (default 8-bit)"},
            {"invert", 0, "", "invert every code"},
        },
        "Each KEY=CODE is a glyph: its label and its glyph code (segment A = bit 0, B =\n"
        "bit 1, ... in the layout's order). Without glyphs the built-in table is\n"
        "encoded: the hexadecimal digits for 7 segments, the letters and digits for 14\n"
        "and 16. Segment names: A-G (7), A-F G1 G2 H J K L M N (14), A1 A2 B C D1 D2 E\n"
        "F G1 G2 H J K L M N (16). The text is the window's, byte for byte: lines end\n"
        "with LF and the last one without.\n"};
    for (auto o : codeOptions())
        info.options.push_back(o);
    for (auto o : outputOptions())
        info.options.push_back(o);
    info.options.push_back({"help", 'h', "", "show this help"});
    return {{info, ledEncode}};
}
