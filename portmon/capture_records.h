#pragma once

// Records as the agent lays them out in a fetched buffer, and their reading.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace portmon {

struct CaptureRecord {
    uint32_t sequence = 0;
    uint8_t kind = 0;      // the byte at offset 4 (RecordKind)
    uint64_t fileTime = 0; // UTC, 100 ns units since 1601; 0 = none
    std::string text;      // TAB-separated fields
    bool operator==(const CaptureRecord&) const = default;
};

// 100 ns units since 1601-01-01 UTC from nanoseconds since 1970-01-01 UTC.
uint64_t fileTimeFromUnixNs(uint64_t unixNs);
// Milliseconds since 1970 UTC; 0 for a stamp of 0.
int64_t unixMsFromFileTime(uint64_t fileTime);

// Appends one record; the text must hold no NUL. The record takes
// recordStride(text.size()) bytes, the tail padded with zeros.
void appendRecord(std::vector<uint8_t>& out, const CaptureRecord& record);

// Reads the records of a fetched buffer up to its end. A record cut short at
// the end of the buffer is not returned.
std::vector<CaptureRecord> parseRecords(std::span<const uint8_t> buffer);

// The fields of a record's text, split at TAB, blanks at the start of each
// field skipped. An empty text gives no fields.
std::vector<std::string> splitFields(std::string_view text);

} // namespace portmon
