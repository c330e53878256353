/*
 * Converts between Unix time and file-time stamps counted in 100 ns ticks, and writes and reads
 * the packed record buffer: each record is a fixed header of sequence, kind and stamp followed by
 * its text, and parseRecords reads back what appendRecord writes. splitFields then cuts a record's
 * text at tabs.
 */
#include "portmon/capture_records.h"

#include "portmon/protocol.h"

#include <cstring>

namespace portmon {
namespace {
// The Unix epoch counted in file-time ticks, the offset both conversions add or subtract.
constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ULL;
}

uint64_t fileTimeFromUnixNs(uint64_t unixNs) {
    // E.g. 1000 ns becomes 10 ticks after the epoch offset.
    return unixNs / 100 + kUnixEpochAsFileTime;
}

int64_t unixMsFromFileTime(uint64_t fileTime) {
    if (fileTime == 0)
        return 0;
    // Unsigned until divided: a stamp past 2^63 is still a (far) later time,
    // and the difference must not overflow.
    if (fileTime >= kUnixEpochAsFileTime)
        return static_cast<int64_t>((fileTime - kUnixEpochAsFileTime) / 10000);
    // Truncates toward zero: a stamp 15000 ticks before the epoch gives -1 ms.
    return -static_cast<int64_t>((kUnixEpochAsFileTime - fileTime) / 10000);
}

void appendRecord(std::vector<uint8_t>& out, const CaptureRecord& record) {
    const size_t start = out.size();
    // resize fills the whole stride with zeros, so every byte past the text is zero, which is what
    // parseRecords looks for to find the text's end.
    out.resize(start + recordStride(record.text.size()), 0);
    uint8_t* p = out.data() + start;
    std::memcpy(p, &record.sequence, 4);
    p[4] = record.kind;
    std::memcpy(p + 5, &record.fileTime, 8);
    std::memcpy(p + kRecordHeaderSize, record.text.data(), record.text.size());
}

std::vector<CaptureRecord> parseRecords(std::span<const uint8_t> buffer) {
    std::vector<CaptureRecord> records;
    size_t pos = 0;
    // Only a tail longer than the header can hold a record; a buffer no bigger than one header
    // gives no records.
    while (buffer.size() - pos > kRecordHeaderSize) {
        const uint8_t* p = buffer.data() + pos;
        const size_t room = buffer.size() - pos - kRecordHeaderSize;
        const void* nul = std::memchr(p + kRecordHeaderSize, 0, room);
        // A record whose text has no terminating zero before the buffer ends is dropped, along
        // with anything after it.
        if (!nul)
            break;
        CaptureRecord r;
        std::memcpy(&r.sequence, p, 4);
        r.kind = p[4];
        std::memcpy(&r.fileTime, p + 5, 8);
        const size_t length = static_cast<const uint8_t*>(nul) - (p + kRecordHeaderSize);
        r.text.assign(reinterpret_cast<const char*>(p + kRecordHeaderSize), length);
        records.push_back(std::move(r));
        pos += recordStride(length);
        // The stride can run past the end; stopping here keeps buffer.size() - pos from wrapping
        // around as unsigned.
        if (pos >= buffer.size())
            break;
    }
    return records;
}

std::vector<std::string> splitFields(std::string_view text) {
    std::vector<std::string> fields;
    if (text.empty())
        return fields;
    size_t start = 0;
    while (true) {
        const size_t tab = text.find('\t', start);
        // Leading spaces are stripped but trailing ones are kept; n tabs give n + 1 fields, e.g.
        // "a\t b\t" gives "a", "b" and "".
        std::string_view field =
            text.substr(start, tab == std::string_view::npos ? tab : tab - start);
        while (!field.empty() && field.front() == ' ')
            field.remove_prefix(1);
        fields.emplace_back(field);
        if (tab == std::string_view::npos)
            break;
        start = tab + 1;
    }
    return fields;
}

} // namespace portmon
