/*
 * Reads and writes Intel HEX text. ParseHexRecord decodes one line into a HexRecord. walkHexData
 * feeds each data record, with its base-added address, to readHexIntoImage, which copies it into a
 * byte image. ReadHexImage wraps that with a whole-file read, a working copy of the image and an
 * optional binary copy on disk. In the other direction, formatHexImage renders bytes as 16-byte
 * data records plus an end record, and WriteHexImage caps the length at 64 KiB and hands the text
 * to OutputFile, which replaces the file only once the write is committed.
 */
#include "hexbin/intel_hex.h"

#include "hexbin/file_io.h"
#include "hexbin/hex_digits.h"

#include <algorithm>
#include <cstring>

// Every field is reset first, so a record reused across lines, as walkHexData does, never keeps
// data from the line before; a line without a leading ':' stays Skip.
void ParseHexRecord(std::string_view line, HexRecord& record, HexDialect dialect) {
    record.kind = HexRecordKind::Skip;
    record.type = 0;
    record.address = 0;
    record.length = 0;
    record.digits = {};
    if (line.empty() || line[0] != ':')
        return;

    // The type decides first: an end record is taken as it is, and a line too
    // short to hold a type has none that could be accepted.
    const int t1 = line.size() > 7 ? hexDigitValue(line[7]) : -1;
    const int t2 = line.size() > 8 ? hexDigitValue(line[8]) : -1;
    if (t1 < 0 || t2 < 0) {
        record.kind = HexRecordKind::UnknownType;
        return;
    }
    // Positions 7 and 8 are the TT pair after ':' LL AAAA. For example "04" gives type 4, which
    // the plain dialect rejects here before any checksum is computed.
    const int type = t1 * 16 + t2;
    record.type = static_cast<uint8_t>(type);
    if (type == 1) {
        record.kind = HexRecordKind::EndOfFile;
        return;
    }
    if (type != 0 && (dialect == HexDialect::Plain || type > 5)) {
        record.kind = HexRecordKind::UnknownType;
        return;
    }

    // One pass over the digit pairs from position 1: LL, the address, the type
    // and the data are kept while they fit, every pair goes into the sum.
    uint8_t bytes[4 + 255];
    // bytes[0] is LL, bytes[1..2] the address, bytes[3] the type and bytes[4..] the data; 4 + 255
    // pairs is the most a record of length 0xFF needs.
    size_t pairs = 0;
    unsigned sum = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(line.data());
    const size_t size = line.size();
    size_t pos = 1;
    // Pairs that fit the buffer first, without a bounds check per pair.
    const size_t fastEnd = std::min(size, 1 + 2 * sizeof bytes);
    // A table entry above 0xFF marks a non-digit, so the OR of the high and low entries exceeds
    // 0xFF whenever either character of the pair is not a hex digit, and that pair ends the run.
    for (; pos + 1 < fastEnd; pos += 2) {
        const unsigned value = kHexHighTable[s[pos]] | kHexLowTable[s[pos + 1]];
        if (value > 0xFF)
            break;
        sum += value;
        bytes[pairs++] = static_cast<uint8_t>(value);
    }
    // An over-long run only adds to the sum.
    if (pos + 1 >= fastEnd) {
        // Reached only when the fast loop ran into fastEnd rather than a non-digit; a line of 600
        // digits, for example, stores its first 259 pairs and only sums the rest.
        for (; pos + 1 < size; pos += 2) {
            const unsigned value = kHexHighTable[s[pos]] | kHexLowTable[s[pos + 1]];
            if (value > 0xFF)
                break;
            sum += value;
        }
    }
    // A single digit left after the pairs (an odd count) adds its high-nibble value alone; end
    // then lies one past the last digit, so digitCount counts the digits after ':'.
    size_t end = pos;
    if (pos < size && kHexHighTable[s[pos]] <= 0xFF) {
        sum += kHexHighTable[s[pos]];
        end = pos + 1;
    }
    const size_t digitCount = end - 1;
    // Fewer than 8 digits cannot hold LL, AAAA and TT, and bytes[0..3] are filled only from there
    // on. For example ':0300300002337A1E' sums 03+00+30+00+02+33+7A+1E = 0x100, low byte 0, with
    // 16 digits, so it passes.
    if ((sum & 0xFF) != 0 || digitCount < 8) {
        record.kind = HexRecordKind::ChecksumError;
        return;
    }
    // With the example's LL of 03, the record needs at least 8 + 6 = 14 digits.
    const unsigned length = bytes[0];
    // A record cut short of its data would have them read past its end.
    if (digitCount < 8 + 2 * size_t{length}) {
        record.kind = HexRecordKind::ChecksumError;
        return;
    }

    switch (type) {
    case 0:
        record.kind = HexRecordKind::Data;
        break;
    case 2:
    case 4:
        // An address record of another length has no base to give.
        if (length != 2) {
            record.kind = HexRecordKind::UnknownType;
            return;
        }
        record.kind = type == 2 ? HexRecordKind::SegmentAddress : HexRecordKind::LinearAddress;
        break;
    // Only types 3 and 5 reach here: 0, 2 and 4 have their own cases, type 1 returned earlier, and
    // every other type was refused as unknown.
    default:
        record.kind = HexRecordKind::StartAddress;
        break;
    }
    record.length = static_cast<uint8_t>(length);
    record.address = static_cast<uint16_t>((bytes[1] << 8) | bytes[2]);
    // Position 9 is the first data digit after ':' LL AAAA TT; the view points into `line`, so it
    // stays valid only as long as the caller's text does.
    record.digits = line.substr(9, 2 * size_t{length});
    std::memcpy(record.data.data(), bytes + 4, length);
}

// Returns a fresh record; walkHexData uses the in-place form with one record for every line.
HexRecord ParseHexRecord(std::string_view line, HexDialect dialect) {
    HexRecord record;
    ParseHexRecord(line, record, dialect);
    return record;
}

// A text ending in LF yields no empty last line, because m_pos then equals the size and the next
// call returns false; "a" CR LF "b" yields "a" with its CR, then "b".
bool HexLines::next(std::string_view& line) {
    if (m_pos >= m_text.size())
        return false;
    const size_t lf = m_text.find('\n', m_pos);
    const size_t end = lf == std::string_view::npos ? m_text.size() : lf;
    line = m_text.substr(m_pos, end - m_pos);
    m_pos = lf == std::string_view::npos ? m_text.size() : lf + 1;
    ++m_line;
    return true;
}

HexReadResult readHexIntoImage(std::string_view text, std::span<uint8_t> image,
                               HexDialect dialect) {
    HexReadResult result;
    const uint64_t capacity = image.size();
    uint64_t mark = 0; // high-water mark; may pass the capacity
    const HexWalkResult walk =
        walkHexData(text, dialect, [&](const HexRecord& record, uint64_t address) {
            // A record starting above everything written so far zero-fills the gap, clipped to the
            // capacity; records at or below the mark overwrite in place. With capacity 0x100, a
            // first record at 0x10 zeroes 0x00 to 0x0F.
            if (address > mark) {
                const uint64_t from = std::min(mark, capacity), to = std::min(address, capacity);
                std::fill(image.begin() + static_cast<ptrdiff_t>(from),
                          image.begin() + static_cast<ptrdiff_t>(to), uint8_t{0});
                mark = address;
            }
            // Bytes past the capacity are counted, not stored: a 16-byte record at 0xF8 in a 0x100
            // image stores 8, drops 8 and lifts the mark to 0x108, so loadedLength becomes 0x100.
            const uint64_t stored =
                address < capacity ? std::min<uint64_t>(record.length, capacity - address) : 0;
            if (stored > 0)
                std::memcpy(image.data() + address, record.data.data(), stored);
            result.droppedBytes += record.length - stored;
            mark = std::max(mark, address + record.length);
        });
    result.status = walk.status;
    result.line = walk.line;
    result.loadedLength = static_cast<uint32_t>(std::min(mark, capacity));
    return result;
}

HexImageResult ReadHexImage(const std::string& path, std::span<uint8_t> image,
                            const std::string& binCopyPath, const WorkHooks& hooks,
                            const HexImageOptions& options) {
    HexImageResult result;
    const FileBytes text = readWholeFile(path, hooks);
    // Cancellation is told apart from other read failures and reports no path or failure.
    if (text.failure.problem == FileProblem::Cancelled) {
        result.error = HexImageError::Cancelled;
        return result;
    }
    if (!text.ok()) {
        result.error = HexImageError::OpenHex;
        result.failedPath = path;
        result.failure = text.failure;
        return result;
    }
    // The image is filled in a copy first, so that a copy that cannot be
    // written leaves the caller's image as it was.
    std::vector<uint8_t> work(image.begin(), image.end());
    const std::string_view hexText(reinterpret_cast<const char*>(text.bytes.data()),
                                   text.bytes.size());
    const HexReadResult read = readHexIntoImage(hexText, work, options.dialect);
    // A cancel during the read returns before the binary copy is written or the image is touched.
    if (hooks.cancelled()) {
        result.error = HexImageError::Cancelled;
        return result;
    }
    if (!binCopyPath.empty()) {
        OutputFile copy(binCopyPath);
        if (!(copy.open() && copy.write(std::span<const uint8_t>(work).first(read.loadedLength)) &&
              copy.commit())) {
            result.error = HexImageError::OpenBin;
            result.failedPath = binCopyPath;
            result.failure = copy.failure();
            return result;
        }
    }
    // Reached also after an unknown type or a checksum error: the bytes read before the faulty
    // record are kept, and the error is set below alongside them.
    std::copy(work.begin(), work.end(), image.begin());
    if (options.keepText)
        result.text.assign(hexText);

    result.LoadedLength = read.loadedLength;
    result.droppedBytes = read.droppedBytes;
    result.line = read.line;
    if (read.status == HexReadStatus::UnknownType)
        result.error = HexImageError::UnknownType;
    else if (read.status == HexReadStatus::ChecksumError)
        result.error = HexImageError::ChecksumError;
    return result;
}

namespace {

// Writes two upper-case digits with no terminator and returns the position after them.
char* putHexByte(char* out, unsigned value) {
    out[0] = kUpperHexDigits[(value >> 4) & 0xF];
    out[1] = kUpperHexDigits[value & 0xF];
    return out + 2;
}

} // namespace

std::string formatHexImage(std::span<const uint8_t> bytes, uint32_t startAddress) {
    static constexpr char kEnd[] = ":00000001FF\r\n";
    // ':' LL AAAA TT data CC CR LF
    const size_t records = (bytes.size() + 15) / 16;
    // The size is exact: each record adds 13 characters (':', LL, AAAA, TT, CC, CR, LF) besides
    // its data, and the end record adds 13 more. For 20 bytes that is 2 records, 26 + 40 + 13 = 79
    // characters; empty input gives only the end record.
    std::string out(records * 13 + bytes.size() * 2 + sizeof kEnd - 1, '\0');
    char* p = out.data();
    uint32_t address = startAddress;
    for (size_t pos = 0; pos < bytes.size(); pos += 16, address += 16) {
        const size_t count = std::min<size_t>(16, bytes.size() - pos);
        // The sum covers LL, both address bytes, type 00 (which adds nothing) and the data. The
        // checksum is its two's complement, so 03 + 00 + 30 + 02 + 33 + 7A = 0xE2 gives 1E. Only
        // the low 16 bits of the address are written.
        unsigned sum = static_cast<unsigned>(count) + ((address >> 8) & 0xFF) + (address & 0xFF);
        *p++ = ':';
        p = putHexByte(p, static_cast<unsigned>(count));
        p = putHexByte(p, (address >> 8) & 0xFF);
        p = putHexByte(p, address & 0xFF);
        *p++ = '0';
        *p++ = '0';
        for (size_t i = 0; i < count; ++i) {
            p = putHexByte(p, bytes[pos + i]);
            sum += bytes[pos + i];
        }
        p = putHexByte(p, (0x100 - (sum & 0xFF)) & 0xFF);
        *p++ = '\r';
        *p++ = '\n';
    }
    std::memcpy(p, kEnd, sizeof kEnd - 1);
    return out;
}

HexWriteResult WriteHexImage(std::span<const uint8_t> image, const std::string& path,
                             size_t length) {
    length = std::min(length, image.size());
    // hexAddressSpace(0) is 0x10000, so up to 65536 bytes are accepted; the check runs before the
    // file is opened.
    if (length > hexAddressSpace(0))
        return {HexWriteStatus::TooLarge, {}};
    OutputFile out(path);
    if (!out.open())
        return {HexWriteStatus::OpenFailed, out.failure().reason};
    if (!out.write(formatHexImage(image.first(length))) || !out.commit())
        return {HexWriteStatus::WriteFailed, out.failure().reason};
    return {};
}
