#pragma once

// Whole generated texts compared with the files in tests/golden, byte for
// byte. A mismatch fails with the sizes, the first differing line and a few
// lines around it, every byte that does not show (CR, tabs, trailing blanks,
// a missing last line feed) made visible.
//
// ZANTREL_UPDATE_GOLDEN=1 in the environment writes the actual text to the
// golden file instead; each file rewritten that way still fails its test, so
// that a run which changed files cannot pass unnoticed. Review the change
// with git diff and run again without the variable.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace golden {

// One line of a text, without its line feed.
struct TextLine {
    std::string_view text;
    bool lineFeed = false; // ended by LF, not by the end of the text
};

// The lines of `text`; a text ending with LF has no empty line after it.
inline std::vector<TextLine> splitLines(std::string_view text) {
    std::vector<TextLine> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos) {
            lines.push_back({text.substr(start), false});
            break;
        }
        lines.push_back({text.substr(start, lf - start), true});
        start = lf + 1;
    }
    return lines;
}

// A line as it can be read in a test log: tab as \t, CR as \r, a backslash
// doubled, other control bytes as \xNN, trailing blanks as "·", and "[no LF]"
// when the text ends without a line feed.
inline std::string visibleLine(const TextLine& line) {
    const std::string_view text = line.text;
    const size_t contentEnd = text.find_last_not_of(' ') + 1; // 0 for blanks only
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ' ' && i >= contentEnd)
            out += "\xC2\xB7"; // middle dot
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\\')
            out += "\\\\";
        else if (c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else
            out += static_cast<char>(c);
    }
    if (!line.lineFeed)
        out += "[no LF]";
    return out;
}

// "1 line", "2 lines".
inline std::string countText(size_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

inline bool sameLine(const TextLine& a, const TextLine& b) {
    return a.text == b.text && a.lineFeed == b.lineFeed;
}

// Context lines shown before and differing lines shown after the first
// difference.
inline constexpr size_t kContextLines = 3;

// What differs between two texts that are not equal: sizes, the first line
// that differs, up to kContextLines equal lines before it, then up to
// kContextLines lines of each text from there, "-" for expected and "+" for
// actual.
inline std::string describeDifference(std::string_view expected, std::string_view actual) {
    const std::vector<TextLine> want = splitLines(expected);
    const std::vector<TextLine> got = splitLines(actual);
    size_t first = 0;
    while (first < want.size() && first < got.size() && sameLine(want[first], got[first]))
        ++first;

    std::ostringstream out;
    out << "expected " << countText(expected.size(), "byte") << " in "
        << countText(want.size(), "line") << ", actual " << countText(actual.size(), "byte")
        << " in " << countText(got.size(), "line") << "\n";
    out << "first difference at line " << first + 1 << "\n";
    const auto show = [&out](char marker, size_t index, const std::vector<TextLine>& lines) {
        out << marker << ' ' << index + 1 << ": ";
        if (index < lines.size())
            out << visibleLine(lines[index]) << "\n";
        else
            out << "[end of text]\n";
    };
    for (size_t i = first - std::min(first, kContextLines); i < first; ++i)
        show(' ', i, want);
    for (size_t i = first; i < first + kContextLines && i <= want.size(); ++i)
        show('-', i, want);
    for (size_t i = first; i < first + kContextLines && i <= got.size(); ++i)
        show('+', i, got);
    return out.str();
}

inline bool updateRequested() {
    const char* value = std::getenv("ZANTREL_UPDATE_GOLDEN");
    return value != nullptr && std::string_view(value) == "1";
}

// Compares `actual` with the file at `path`; with `update` the file is
// rewritten when it differs or is missing, and that fails too.
inline void expectMatchesGoldenFile(const std::string& path, const std::string& actual,
                                    bool update) {
    std::ifstream in(path, std::ios::binary);
    const bool found = in.is_open();
    std::string expected;
    if (found) {
        std::ostringstream bytes;
        bytes << in.rdbuf();
        expected = bytes.str();
    }
    if (found && expected == actual)
        return;
    if (update) {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(actual.data(), static_cast<std::streamsize>(actual.size()));
        file.close();
        if (!file) {
            ADD_FAILURE() << "could not write golden file " << path << ": " << std::strerror(errno);
            return;
        }
        ADD_FAILURE() << "rewrote golden file " << path << " with the actual text ("
                      << countText(actual.size(), "byte") << ", was "
                      << (found ? countText(expected.size(), "byte") : "missing")
                      << "); check the change and run again without ZANTREL_UPDATE_GOLDEN";
        return;
    }
    if (!found) {
        ADD_FAILURE() << "golden file " << path << " is missing (actual text "
                      << countText(actual.size(), "byte") << "); ZANTREL_UPDATE_GOLDEN=1 writes it";
        return;
    }
    ADD_FAILURE() << "text differs from golden file " << path << "\n"
                  << describeDifference(expected, actual)
                  << "ZANTREL_UPDATE_GOLDEN=1 rewrites the file with the actual text";
}

} // namespace golden

#ifdef ZANTREL_GOLDEN_DIR
// Compares `actual` with tests/golden/`name`, or rewrites that file when
// ZANTREL_UPDATE_GOLDEN=1.
inline void expectMatchesGolden(const std::string& name, const std::string& actual) {
    golden::expectMatchesGoldenFile(std::string(ZANTREL_GOLDEN_DIR) + "/" + name, actual,
                                    golden::updateRequested());
}
#endif
