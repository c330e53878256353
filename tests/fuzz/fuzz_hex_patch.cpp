// The constant editor's save: a HEX text, a few bytes of its image edited,
// the text patched. Read back, the patched text must give the image with the
// edits, and every line that holds no changed byte must come back as it was.
//
// Input: a count byte and four bytes per edit (address low, middle, high with
// bit 7 asking for an address near the loaded data, value), then a mode byte:
// even, the rest is the HEX text itself; odd, the rest is a script from which
// a HEX text is generated (records of mixed lengths, gaps, address records of
// types 02 and 04, start records, both line ends and both letter cases).

#include "hexbin/intel_hex.h"
#include "hexedit/hex_patch.h"
#include "tests/fuzz/fuzz_support.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr size_t kCapacity = 0x40000;

struct Edit {
    uint32_t address = 0;
    bool near = false;
    uint8_t value = 0;
};

class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool empty() const { return m_pos >= m_size; }
    uint8_t next() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    std::string_view rest() {
        const auto text = fuzz::asText(m_data + m_pos, m_size - m_pos);
        m_pos = m_size;
        return text;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// A record written the way the script says, independent of the program's
// own writers.
std::string record(unsigned type, unsigned address, const std::vector<uint8_t>& bytes, bool lower,
                   bool crlf) {
    const char* digits = lower ? "0123456789abcdef" : "0123456789ABCDEF";
    std::string line = ":";
    unsigned sum = 0;
    const auto put = [&](unsigned byte) {
        line += digits[(byte >> 4) & 0xF];
        line += digits[byte & 0xF];
        sum += byte;
    };
    put(static_cast<unsigned>(bytes.size()));
    put((address >> 8) & 0xFF);
    put(address & 0xFF);
    put(type);
    for (uint8_t b : bytes)
        put(b);
    put((0x100 - (sum & 0xFF)) & 0xFF);
    return line + (crlf ? "\r\n" : "\n");
}

std::string generate(Input& in) {
    std::string text;
    unsigned offset = 0;
    bool lower = false, crlf = true;
    for (int ops = 0; !in.empty() && ops < 200; ++ops) {
        const uint8_t op = in.next();
        switch (op % 8) {
        case 0:
        case 1:
        case 2: {
            std::vector<uint8_t> bytes(in.next() % 33);
            for (uint8_t& b : bytes)
                b = in.next();
            text += record(0, offset, bytes, lower, crlf);
            offset = (offset + static_cast<unsigned>(bytes.size())) & 0xFFFF;
            break;
        }
        case 3:
            offset = (offset + in.next() * 8u) & 0xFFFF;
            break;
        case 4: {
            const uint8_t value = in.next() % 4;
            text += record(4, 0, {0, value}, lower, crlf);
            offset = in.next() * 0x100u;
            break;
        }
        case 5: {
            const unsigned segment = in.next() * 0x40u;
            text +=
                record(2, 0, {static_cast<uint8_t>(segment >> 8), static_cast<uint8_t>(segment)},
                       lower, crlf);
            offset = 0;
            break;
        }
        case 6:
            if (in.next() % 2)
                text += record(op & 0x80 ? 5 : 3, 0, {in.next(), in.next(), in.next(), in.next()},
                               lower, crlf);
            else
                text += crlf ? "; a note between records\r\n" : "; a note between records\n";
            break;
        case 7: {
            const uint8_t flags = in.next();
            lower = flags & 1;
            crlf = flags & 2;
            break;
        }
        }
    }
    if (in.next() % 4 != 0)
        text += record(1, 0, {}, lower, crlf) + "after the end\n";
    return text;
}

struct Line {
    std::string_view content; // without its LF
    bool hasLf = false;
};

std::vector<Line> splitLines(std::string_view text) {
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t lf = text.find('\n', pos);
        if (lf == std::string_view::npos) {
            lines.push_back({text.substr(pos), false});
            break;
        }
        lines.push_back({text.substr(pos, lf - pos), true});
        pos = lf + 1;
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    std::vector<Edit> edits(in.next() % 32);
    for (Edit& e : edits) {
        const uint8_t lo = in.next(), mid = in.next(), hi = in.next();
        e.address = lo | (mid << 8) | ((hi & 0x03u) << 16);
        e.near = hi & 0x80;
        e.value = in.next();
    }
    const std::string text = in.next() % 2 ? generate(in) : std::string(in.rest());

    std::vector<uint8_t> loaded(kCapacity, 0);
    const HexReadResult read = readHexIntoImage(text, loaded, HexDialect::Extended);

    // Every edit is given to the patch, also those that write the value the
    // byte already had: they must change nothing.
    std::vector<uint8_t> expected = loaded;
    EditedBytes edited;
    for (const Edit& e : edits) {
        const uint32_t address =
            e.near ? e.address % std::min<uint32_t>(read.loadedLength + 32, kCapacity) : e.address;
        expected[address] = e.value;
        edited.insert(address);
    }
    const HexPatch patch = patchHexText(text, edited, expected);
    FUZZ_CHECK(patch.status == HexPatch::Patched);

    std::vector<uint8_t> again(kCapacity, 0);
    const HexReadResult reread = readHexIntoImage(patch.text, again, HexDialect::Extended);
    FUZZ_CHECK(again == expected);
    if (read.status == HexReadStatus::UnknownType || read.status == HexReadStatus::ChecksumError)
        FUZZ_CHECK(reread.status == read.status);
    FUZZ_CHECK(reread.droppedBytes == read.droppedBytes);

    // Which lines may change: data records read before the stop that hold an
    // edited byte of another value than they carry.
    const std::vector<Line> before = splitLines(text), after = splitLines(patch.text);
    std::vector<bool> mayChange(before.size(), false);
    uint64_t base = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        const HexRecord r = ParseHexRecord(before[i].content, HexDialect::Extended);
        if (r.kind == HexRecordKind::EndOfFile || r.kind == HexRecordKind::UnknownType ||
            r.kind == HexRecordKind::ChecksumError)
            break;
        if (r.kind == HexRecordKind::SegmentAddress || r.kind == HexRecordKind::LinearAddress)
            base = hexBaseOf(r);
        if (r.kind != HexRecordKind::Data)
            continue;
        for (size_t k = 0; k < r.length; ++k) {
            const uint64_t address = base + r.address + k;
            if (address < kCapacity && edited.count(static_cast<uint32_t>(address)) &&
                r.data[k] != expected[address])
                mayChange[i] = true;
        }
    }

    FUZZ_CHECK(patch.origin.size() == after.size());
    int64_t nextOrigin = 0;
    for (size_t j = 0; j < after.size(); ++j) {
        const int64_t origin = patch.origin[j];
        if (origin < 0) {
            // An added line is a data or address record.
            const HexRecord r = ParseHexRecord(after[j].content, HexDialect::Extended);
            FUZZ_CHECK(r.kind == HexRecordKind::Data || r.kind == HexRecordKind::SegmentAddress ||
                       r.kind == HexRecordKind::LinearAddress ||
                       r.kind == HexRecordKind::EndOfFile);
            FUZZ_CHECK(after[j].hasLf);
            continue;
        }
        FUZZ_CHECK(origin == nextOrigin);
        ++nextOrigin;
        const Line& was = before[static_cast<size_t>(origin)];
        const Line& is = after[j];
        // The last line may gain the line end that lines added behind it need.
        const bool gainedEnd = !was.hasLf && is.hasLf;
        FUZZ_CHECK(is.hasLf == was.hasLf || gainedEnd);
        std::string_view content = is.content;
        if (gainedEnd && content.size() == was.content.size() + 1 && content.back() == '\r')
            content.remove_suffix(1);
        if (!mayChange[static_cast<size_t>(origin)]) {
            FUZZ_CHECK(content == was.content);
            continue;
        }
        // A changed record keeps its start, length, address and type.
        FUZZ_CHECK(content.substr(0, 9) == was.content.substr(0, 9));
        const HexRecord r = ParseHexRecord(content, HexDialect::Extended);
        FUZZ_CHECK(r.kind == HexRecordKind::Data);
    }
    FUZZ_CHECK(nextOrigin == static_cast<int64_t>(before.size()));
    // Lines were added only for edited bytes no record held.
    FUZZ_CHECK((patch.addedRecords == 0) == (after.size() == before.size()));
    return 0;
}
