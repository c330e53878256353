/*
 * Reads two layouts of linker map text into the constant grid. Each symbol's address, and a length
 * taken as the distance to the next symbol's address, go through writeMapSymbol, which either adds
 * a row per symbol or updates the rows already carrying that name. Both readers split the text
 * with MapLines and stop at the first address that does not parse, reporting its 1-based line in
 * MapImport. The path-taking entry points read the whole file first and report an open failure
 * instead. The IAR reader passes over the same text twice: first for segment bounds, then for
 * symbols filtered by them.
 */
#include "hexedit/map_readers.h"

#include "app/ascii.h"
#include "app/text_to_int.h"
#include "hexbin/file_io.h"
#include "hexedit/definitions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <vector>

namespace {

// A map line is at most 255 characters with its line end; what follows on a
// longer line is dropped rather than read as a line of its own.
constexpr size_t kMaxLine = 255;

class MapLines {
public:
    explicit MapLines(std::string_view text) : m_text(text) {}
    // The next line with its line end, as read from the file.
    bool next(std::string_view& line) {
        if (m_pos >= m_text.size())
            return false;
        const size_t lf = m_text.find('\n', m_pos);
        const size_t end = lf == std::string_view::npos ? m_text.size() : lf + 1;
        // The cut keeps at most 255 characters, but m_pos still moves past the LF, so a
        // 300-character line yields its first 255 and the next call starts on the following line.
        line = m_text.substr(m_pos, std::min(end - m_pos, kMaxLine));
        m_pos = end;
        ++m_line;
        return true;
    }
    // 1-based number of the line last returned; 0 before the first call.
    size_t lineNumber() const { return m_line; }

private:
    std::string_view m_text;
    size_t m_pos = 0;
    size_t m_line = 0;
};

struct MapSymbol {
    std::string name;
    std::string address; // as the grid shows it
    int64_t length = 0;
};

int writeSymbol(MapTarget target, const MapSymbol& s, const char* memory) {
    return writeMapSymbol(target, s.name, s.address, s.length, memory);
}

// On failure, fills result as OpenFailed with the path and a reason (a fixed one when the reader
// gives none) and returns nullopt.
std::optional<std::string> readMapFile(const std::string& path, MapImport& result) {
    const FileBytes file = readWholeFile(path);
    if (!file.ok()) {
        result.kind = MapImport::OpenFailed;
        result.path = path;
        result.reason = file.failure.reason.empty() ? "cannot be read" : file.failure.reason;
        return std::nullopt;
    }
    return std::string(file.bytes.begin(), file.bytes.end());
}

// Four upper-case digits, more when the value needs them, e.g. 0x1A gives "001A".
std::string hex4(int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value));
    return text;
}

} // namespace

int writeMapSymbol(MapTarget target, const std::string& name, const std::string& address,
                   int64_t length, const char* memory) {
    TextGrid& grid = target.grid;
    const std::string lengthText = std::to_string(length);
    const std::string type = typeNameForLength(length);
    // With takeAll, every symbol gets a row: the last row is reused while its Number cell is still
    // empty, otherwise a row is appended, and the row's index becomes its number.
    if (target.takeAll) {
        int row = grid.lastRow();
        if (!grid.cell(VarCol::Number, row).empty())
            row = grid.appendRow();
        setDefinition(grid, row,
                      {std::to_string(row), name, address, "0", type, lengthText, "Hex", memory});
        return 1;
    }
    // Without takeAll, no row is added: each row from 1 whose Name equals `name` exactly is
    // overwritten, and the count of such rows is returned, 0 when none matches.
    int written = 0;
    for (int row = 1; row <= grid.lastRow(); ++row) {
        if (grid.cell(VarCol::Name, row) != name)
            continue;
        grid.setCell(VarCol::Address, row, address);
        grid.setCell(VarCol::Value, row, "0");
        grid.setCell(VarCol::Type, row, type);
        grid.setCell(VarCol::Length, row, lengthText);
        grid.setCell(VarCol::Display, row, "Hex");
        grid.setCell(VarCol::Memory, row, memory);
        ++written;
    }
    return written;
}

std::string MapImport::message() const {
    return kind == OpenFailed ? "Error Openning MAP File!" : std::string();
}

MapImport readIccMapText(std::string_view text, MapTarget target, IccArea area) {
    const bool lit = area == IccArea::Lit;
    const std::string_view startSymbol = lit ? "__lit_start" : "__bss_start";
    const std::string areaMarker = std::string(29, ' ') + (lit ? "lit" : "bss");
    const std::string_view endName = lit ? "_lit_end" : "_bss_end";
    const char* memory = lit ? "CODE" : "RAM";

    MapImport result;
    MapLines lines(text);
    std::string_view line;
    bool inList = false;
    std::optional<int32_t> pendingAddress;
    std::string pendingName;
    // Symbol lines are read only after a line naming the area's start symbol or its marker. Each
    // symbol is written one line late, once the next address gives its length: "0100 _x" then
    // "0108 _y" writes x at "0100" with length 8.
    while (lines.next(line)) {
        if (line.find(startSymbol) != std::string_view::npos ||
            line.find(areaMarker) != std::string_view::npos) {
            inList = true;
            continue;
        }
        if (!inList)
            continue;
        const size_t mark = line.find(" _");
        if (mark == std::string_view::npos)
            continue;
        // Any listed line holding " _" must start with a hex address; one that does not ends the
        // read with BadAddress, keeping the symbols already written and the count so far.
        const auto address = tryHexTextToInt(trimCell(line.substr(0, mark)));
        if (!address) {
            result.kind = MapImport::BadAddress;
            result.line = lines.lineNumber();
            return result;
        }
        // The name starts after the "_" of the mark, so "__lit_end" in the map compares equal to
        // endName.
        const std::string name(trimCell(line.substr(mark + 2)));
        // A pending symbol at 0000 counts as none: it is never written.
        if (pendingAddress && *pendingAddress != 0)
            result.count += writeSymbol(
                target,
                {pendingName, hex4(*pendingAddress),
                 static_cast<int64_t>(*address) - static_cast<int64_t>(*pendingAddress)},
                memory);
        pendingAddress = address;
        pendingName = name;
        // The end symbol itself is never written, and a list without it leaves its last symbol
        // unwritten.
        if (name == endName)
            break;
    }
    return result;
}

MapImport ReadIccMap(const std::string& path, MapTarget target, IccArea area) {
    MapImport result;
    const auto text = readMapFile(path, result);
    if (!text)
        return result;
    return readIccMapText(*text, target, area);
}

namespace {

struct Segment {
    bool found = false;
    int64_t start = 0;
    int64_t end = 0;
};

// 1-based positions `from` to `to` of the line, as far as the line reaches.
std::string_view columns(std::string_view line, size_t from, size_t to) {
    // E.g. columns("abcdef", 2, 4) is "bcd"; a line ending before `to` yields what it has from
    // `from`.
    if (line.size() < from)
        return {};
    return line.substr(from - 1, to - from + 1);
}

struct KeptSymbol {
    std::string address; // the four digits taken from the map
    std::string name;
    int32_t value = 0;
    std::string key() const { return address + "=" + name; }
};

// A symbol line starts with a space and holds " CODE "; it is refused when its first "LOCAL"
// stands at offset 56 or when it holds "_..".
bool isIarSymbolLine(std::string_view line) {
    return line.starts_with(' ') && line.find(" CODE ") != std::string_view::npos &&
           line.find("LOCAL") != 56 && line.find("_..") == std::string_view::npos;
}

} // namespace

MapImport readIarMapText(std::string_view text, MapTarget target) {
    MapImport result;
    Segment code, nearF;
    {
        MapLines lines(text);
        std::string_view line;
        while (lines.next(line)) {
            Segment* segment = nullptr;
            if (line.starts_with("CODE"))
                segment = &code;
            else if (line.starts_with("NEAR_F"))
                segment = &nearF;
            else if (!line.starts_with("TINY_F") && !line.starts_with("FAR_F"))
                continue;
            // Segment bounds sit in columns 36–43 and 47–54. TINY_F and FAR_F lines are only
            // checked for readable addresses, and a later line of one kind replaces an earlier
            // one.
            const auto start = tryHexTextToInt(columns(line, 36, 43));
            const auto end = tryHexTextToInt(columns(line, 47, 54));
            if (!start || !end) {
                result.kind = MapImport::BadAddress;
                result.line = lines.lineNumber();
                return result;
            }
            if (segment)
                *segment = {true, *start, *end};
        }
    }

    std::vector<KeptSymbol> kept;
    {
        MapLines lines(text);
        std::string_view line;
        std::string nameLine;
        while (lines.next(line)) {
            // Any other line is kept as the possible name line of the next symbol; a bare CRLF
            // after at least one kept symbol ends the list.
            if (!isIarSymbolLine(line)) {
                if (!kept.empty() && line == "\r\n")
                    break;
                nameLine = std::string(line);
                continue;
            }
            const size_t codeAt = line.find(" CODE");
            std::string name(trimCell(line.substr(0, codeAt)));
            if (name.find('?') != std::string::npos || name.starts_with('_'))
                continue;
            // Long names stand on a line of their own, the address on the next.
            if (name.empty())
                name = std::string(trimCell(nameLine));
            const std::string_view field = trimCell(line.substr(codeAt + 5));
            const std::string address(columns(field, 5, 8));
            const auto value = tryHexTextToInt(address);
            if (!value) {
                result.kind = MapImport::BadAddress;
                result.line = lines.lineNumber();
                return result;
            }
            // Symbols inside the CODE segment's range, bounds included, are left out.
            if (code.found && code.start <= *value && *value <= code.end)
                continue;
            kept.push_back({address, name, *value});
        }
    }
    // Keys of "address=name" compared without case put symbols of equal address next to each
    // other, ordered by name.
    std::stable_sort(kept.begin(), kept.end(), [](const KeptSymbol& a, const KeptSymbol& b) {
        return compareIgnoreCase(a.key(), b.key()) < 0;
    });

    // Each length runs to the next kept symbol's value, and the last runs to NEAR_F's end plus
    // one. Symbols sharing an address are written under the first name sorted there: with a and b
    // at 0100 and c at 0110, a gets length 0, and b gets 16 but is written as a.
    for (size_t i = 0; i < kept.size(); ++i) {
        const int64_t next = i + 1 < kept.size() ? kept[i + 1].value : nearF.end + 1;
        const auto first = std::find_if(kept.begin(), kept.end(), [&](const KeptSymbol& k) {
            return compareIgnoreCase(k.address, kept[i].address) == 0;
        });
        writeSymbol(target, {first->name, kept[i].address, next - kept[i].value}, "CODE");
    }
    // The count is of kept symbols, not of rows written.
    result.count = static_cast<int>(kept.size());
    return result;
}

MapImport ReadIarMap(const std::string& path, MapTarget target) {
    MapImport result;
    const auto text = readMapFile(path, result);
    if (!text)
        return result;
    return readIarMapText(*text, target);
}
