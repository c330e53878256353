#include "hexedit/hex_patch.h"

#include "hexbin/file_io.h"
#include "hexbin/hex_digits.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <utility>

namespace {

constexpr char kLowerHexDigits[] = "0123456789abcdef";
constexpr size_t kNewRecordSize = 16;

bool isDigit(char c) {
    return hexDigitValue(c) >= 0;
}

struct Line {
    size_t begin = 0;
    size_t length = 0; // up to the LF, a CR before it included
    bool hasLf = false;
};

std::vector<Line> splitLines(std::string_view text) {
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t lf = text.find('\n', pos);
        if (lf == std::string_view::npos) {
            lines.push_back({pos, text.size() - pos, false});
            break;
        }
        lines.push_back({pos, lf - pos, true});
        pos = lf + 1;
    }
    return lines;
}

// How many hex letters (or records) of each case a text holds; digits are
// written in the case most of them have, upper case when it is a tie.
struct LetterCase {
    size_t lower = 0;
    size_t upper = 0;

    void count(std::string_view s) {
        for (char c : s) {
            if (c >= 'a' && c <= 'f')
                ++lower;
            else if (c >= 'A' && c <= 'F')
                ++upper;
        }
    }
    bool any() const { return lower + upper > 0; }
    const char* digits() const { return lower > upper ? kLowerHexDigits : kUpperHexDigits; }
};

void putByte(char* at, unsigned value, const char* digits) {
    at[0] = digits[(value >> 4) & 0xF];
    at[1] = digits[value & 0xF];
}

void appendByte(std::string& out, unsigned value, const char* digits) {
    out += digits[(value >> 4) & 0xF];
    out += digits[value & 0xF];
}

// One whole record: ':', length, address, type, data and checksum.
std::string formatRecord(unsigned type, unsigned address, std::span<const uint8_t> bytes,
                         const char* digits) {
    std::string out = ":";
    unsigned sum = static_cast<unsigned>(bytes.size()) + (address >> 8) + (address & 0xFF) + type;
    appendByte(out, static_cast<unsigned>(bytes.size()), digits);
    appendByte(out, address >> 8, digits);
    appendByte(out, address & 0xFF, digits);
    appendByte(out, type, digits);
    for (uint8_t b : bytes) {
        appendByte(out, b, digits);
        sum += b;
    }
    appendByte(out, (0x100 - (sum & 0xFF)) & 0xFF, digits);
    return out;
}

struct DataLine {
    size_t line = 0;
    uint64_t start = 0; // address of its first byte, the base added
    unsigned length = 0;
};

// Edited bytes for a run of addresses that no record holds.
struct NewRecord {
    uint64_t start = 0;
    std::vector<uint8_t> bytes;
    size_t slot = 0; // goes in before this line of the loaded text
};

// One byte of a record to be given a new value.
struct ByteChange {
    unsigned index = 0;
    uint8_t value = 0;
};

class Patcher {
public:
    Patcher(std::string_view text, const EditedBytes& edited, std::span<const uint8_t> image)
        : m_text(text), m_edited(edited), m_image(image), m_lines(splitLines(text)) {}

    HexPatch run() {
        HexPatch result;
        if (!m_edited.empty() && *m_edited.rbegin() >= m_image.size()) {
            result.status = HexPatch::EditOutsideImage;
            // The image is then smaller than the highest address, so its size
            // is an address too.
            const uint32_t outside = *m_edited.lower_bound(static_cast<uint32_t>(m_image.size()));
            char address[16];
            std::snprintf(address, sizeof address, "%04X", static_cast<unsigned>(outside));
            result.message = std::string("The edited byte at ") + address +
                             " lies beyond the ROM of " + std::to_string(m_image.size()) +
                             " bytes; nothing was saved.";
            return result;
        }
        readRecords();
        findEditedRecords();
        placeNewRecords();
        writeLines(result);
        result.changedRecords = m_changes.size();
        result.addedRecords = m_newRecords.size();
        return result;
    }

private:
    std::string_view content(size_t i) const {
        return m_text.substr(m_lines[i].begin, m_lines[i].length);
    }

    // The line end a line added behind line `i` takes from it.
    std::string_view ending(size_t i) const {
        if (!m_lines[i].hasLf)
            return {};
        const std::string_view line = content(i);
        return !line.empty() && line.back() == '\r' ? std::string_view("\r\n")
                                                    : std::string_view("\n");
    }

    // A line of the loaded text keeps its CR in its content; only the LF is
    // put back.
    std::string_view lf(size_t i) const { return m_lines[i].hasLf ? "\n" : ""; }

    // The records up to the one where a read stops, with the base in force
    // before each line; the letter case and line end of the file.
    void readRecords() {
        const size_t n = m_lines.size();
        m_baseBefore.assign(n + 1, 0);
        m_kinds.assign(n, HexRecordKind::Skip);
        m_stop = n;
        uint64_t base = 0;
        HexRecord record;
        for (size_t i = 0; i < n && m_stop == n; ++i) {
            m_baseBefore[i] = base;
            ParseHexRecord(content(i), record, HexDialect::Extended);
            m_kinds[i] = record.kind;
            switch (record.kind) {
            case HexRecordKind::Skip:
                continue;
            case HexRecordKind::StartAddress:
                break;
            case HexRecordKind::Data:
                m_data.push_back({i, base + record.address, record.length});
                break;
            case HexRecordKind::SegmentAddress:
                m_usesSegments = true;
                base = hexBaseOf(record);
                break;
            case HexRecordKind::LinearAddress:
                m_usesLinear = true;
                base = hexBaseOf(record);
                break;
            case HexRecordKind::EndOfFile:
            case HexRecordKind::UnknownType:
            case HexRecordKind::ChecksumError:
                m_stop = i;
                break;
            }
            m_anyRecord = true;
        }
        m_baseBefore[m_stop] = base;
        for (size_t i = 0; i < n; ++i) {
            const std::string_view line = content(i);
            if (!line.empty() && line[0] == ':') {
                // Each record counts once, however many letters it has.
                LetterCase letters;
                letters.count(line.substr(1));
                m_fileCase.lower += letters.lower > letters.upper ? 1 : 0;
                m_fileCase.upper += letters.upper > letters.lower ? 1 : 0;
            }
            if (m_defaultEnding.empty() && m_lines[i].hasLf)
                m_defaultEnding = ending(i);
        }
        if (m_defaultEnding.empty())
            m_defaultEnding = "\r\n";
        m_byStart = m_data;
        std::sort(m_byStart.begin(), m_byStart.end(), [](const DataLine& a, const DataLine& b) {
            return a.start != b.start ? a.start < b.start : a.line < b.line;
        });
    }

    // Every record holding an edited byte whose value it does not already
    // have; edited bytes that no record holds become new records.
    void findEditedRecords() {
        HexRecord record;
        std::vector<uint32_t> loose;
        for (uint32_t address : m_edited) {
            const uint8_t value = m_image[address];
            // A record holds at most 255 bytes, so only those starting at
            // most 254 below can reach the address.
            const uint64_t from = address >= 254 ? address - 254u : 0u;
            auto it =
                std::lower_bound(m_byStart.begin(), m_byStart.end(), from,
                                 [](const DataLine& d, uint64_t start) { return d.start < start; });
            bool held = false;
            for (; it != m_byStart.end() && it->start <= address; ++it) {
                if (it->start + it->length <= address)
                    continue;
                held = true;
                const auto index = static_cast<unsigned>(address - it->start);
                ParseHexRecord(content(it->line), record, HexDialect::Extended);
                if (record.data[index] != value)
                    m_changes[it->line].push_back({index, value});
            }
            if (!held)
                loose.push_back(address);
        }
        for (uint32_t address : loose) {
            const bool joins =
                !m_newRecords.empty() &&
                m_newRecords.back().start + m_newRecords.back().bytes.size() == address &&
                address % kNewRecordSize != 0;
            if (!joins)
                m_newRecords.push_back({address, {}, 0});
            m_newRecords.back().bytes.push_back(m_image[address]);
        }
    }

    // A new record goes behind the record starting closest below it (the last
    // in the file of equals), or before the first record when none starts
    // below it; with no record at all, before the line where reading stops.
    void placeNewRecords() {
        for (NewRecord& r : m_newRecords) {
            auto it =
                std::lower_bound(m_byStart.begin(), m_byStart.end(), r.start,
                                 [](const DataLine& d, uint64_t start) { return d.start < start; });
            if (it != m_byStart.begin())
                r.slot = std::prev(it)->line + 1;
            else if (!m_data.empty())
                r.slot = m_data.front().line;
            else
                r.slot = m_stop;
        }
        std::stable_sort(m_newRecords.begin(), m_newRecords.end(),
                         [](const NewRecord& a, const NewRecord& b) { return a.slot < b.slot; });
    }

    // Whether a data record reads the base in force at line `from` before an
    // address record sets another.
    bool dataFollows(size_t from) const {
        for (size_t i = from; i < m_stop; ++i) {
            switch (m_kinds[i]) {
            case HexRecordKind::Data:
                return true;
            case HexRecordKind::SegmentAddress:
            case HexRecordKind::LinearAddress:
                return false;
            default:
                break;
            }
        }
        return false;
    }

    // The address record that sets `base`: type 02 where the file keeps to
    // those or the base needs one, else type 04.
    std::string addressRecord(uint64_t base) const {
        const bool segment =
            base <= 0xFFFF0 && ((m_usesSegments && !m_usesLinear) || base % 0x10000 != 0);
        const unsigned value = static_cast<unsigned>(segment ? base >> 4 : base >> 16);
        const uint8_t bytes[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
        return formatRecord(segment ? 2 : 4, 0, bytes, m_fileCase.digits());
    }

    void addLine(HexPatch& result, std::string_view line, std::string_view lineEnd,
                 int64_t origin) {
        result.text += line;
        result.text += lineEnd;
        result.origin.push_back(origin);
    }

    void emitNewRecords(HexPatch& result, size_t slot, size_t& next) {
        if (next >= m_newRecords.size() || m_newRecords[next].slot != slot)
            return;
        const std::string_view lineEnd =
            slot > 0 && m_lines[slot - 1].hasLf ? ending(slot - 1) : m_defaultEnding;
        // The last line of the file may have had no line end.
        if (!result.text.empty() && result.text.back() != '\n')
            result.text += m_defaultEnding;
        const uint64_t before = m_baseBefore[slot];
        uint64_t base = before;
        for (; next < m_newRecords.size() && m_newRecords[next].slot == slot; ++next) {
            const NewRecord& r = m_newRecords[next];
            if (r.start < base || r.start - base + r.bytes.size() > 0x10000) {
                base = r.start & ~uint64_t{0xFFFF};
                addLine(result, addressRecord(base), lineEnd, -1);
            }
            addLine(result,
                    formatRecord(0, static_cast<unsigned>(r.start - base), r.bytes,
                                 m_fileCase.digits()),
                    lineEnd, -1);
        }
        if (base != before && dataFollows(slot))
            addLine(result, addressRecord(before), lineEnd, -1);
    }

    // A record of the loaded text with some bytes given new values: the same
    // line with those digits replaced and the checksum moved by the
    // difference, so that whatever the line holds around them stays.
    std::string changedLine(size_t i, const std::vector<ByteChange>& changes) const {
        std::string line(content(i));
        const HexRecord record = ParseHexRecord(line, HexDialect::Extended);
        size_t runEnd = 1;
        while (runEnd < line.size() && isDigit(line[runEnd]))
            ++runEnd;
        LetterCase recordCase;
        recordCase.count(std::string_view(line).substr(1, runEnd - 1));
        const char* digits = recordCase.any() ? recordCase.digits() : m_fileCase.digits();

        std::vector<uint8_t> bytes(record.data.begin(), record.data.begin() + record.length);
        unsigned delta = 0;
        for (const ByteChange& c : changes) {
            delta += 0x100u + c.value - bytes[c.index];
            bytes[c.index] = c.value;
            putByte(line.data() + 9 + 2 * size_t{c.index}, c.value, digits);
        }
        const size_t checksum = 9 + 2 * size_t{record.length};
        if (checksum + 1 < runEnd) {
            const unsigned old = static_cast<unsigned>(hexDigitValue(line[checksum]) * 16 +
                                                       hexDigitValue(line[checksum + 1]));
            putByte(line.data() + checksum, (old + 0x100u - (delta & 0xFF)) & 0xFF, digits);
            return line;
        }
        // A record whose digits add up to 0 without a checksum pair has no
        // place for the difference: it is written out whole.
        return formatRecord(0, record.address, bytes, digits) + line.substr(runEnd);
    }

    void writeLines(HexPatch& result) {
        result.text.reserve(m_text.size() + m_newRecords.size() * 48 + 32);
        size_t next = 0;
        for (size_t i = 0; i < m_lines.size(); ++i) {
            emitNewRecords(result, i, next);
            const auto changed = m_changes.find(i);
            if (changed == m_changes.end())
                addLine(result, content(i), lf(i), static_cast<int64_t>(i));
            else
                addLine(result, changedLine(i, changed->second), lf(i), static_cast<int64_t>(i));
        }
        emitNewRecords(result, m_lines.size(), next);
        // A text without a single record becomes a whole file.
        if (!m_anyRecord && !m_newRecords.empty())
            addLine(result, ":00000001FF", m_defaultEnding, -1);
    }

    std::string_view m_text;
    const EditedBytes& m_edited;
    std::span<const uint8_t> m_image;
    std::vector<Line> m_lines;

    std::vector<uint64_t> m_baseBefore;
    std::vector<HexRecordKind> m_kinds;
    size_t m_stop = 0; // line where a read stops, or the number of lines
    bool m_anyRecord = false;
    bool m_usesSegments = false;
    bool m_usesLinear = false;
    LetterCase m_fileCase; // records of either case
    std::string_view m_defaultEnding;
    std::vector<DataLine> m_data;    // in file order
    std::vector<DataLine> m_byStart; // by address
    std::map<size_t, std::vector<ByteChange>> m_changes;
    std::vector<NewRecord> m_newRecords;
};

} // namespace

HexPatch patchHexText(std::string_view loaded, const EditedBytes& edited,
                      std::span<const uint8_t> image) {
    return Patcher(loaded, edited, image).run();
}

HexWriteResult writeHexText(const std::string& path, std::string_view text) {
    OutputFile out(path);
    if (!out.open())
        return {HexWriteStatus::OpenFailed, out.failure().reason};
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()),
                                         text.size());
    if (!out.write(bytes) || !out.commit())
        return {HexWriteStatus::WriteFailed, out.failure().reason};
    return {};
}
