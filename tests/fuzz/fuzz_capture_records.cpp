// The port monitor page's reading of a fetched buffer over arbitrary bytes:
// records, their fields and their time stamps. The records found are checked
// against the layout walked here independently, written out again and read
// back, and read from a buffer cut short.

#include "portmon/capture_records.h"
#include "portmon/protocol.h"
#include "tests/fuzz/fuzz_support.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

namespace {

using portmon::CaptureRecord;

// The record at pos matches the bytes there: header, text, its NUL.
void checkLayout(std::span<const uint8_t> buffer, size_t pos, const CaptureRecord& r) {
    using portmon::kRecordHeaderSize;
    FUZZ_CHECK(pos + kRecordHeaderSize + r.text.size() < buffer.size());
    uint32_t sequence;
    uint64_t fileTime;
    std::memcpy(&sequence, buffer.data() + pos, 4);
    std::memcpy(&fileTime, buffer.data() + pos + 5, 8);
    FUZZ_CHECK(r.sequence == sequence && r.kind == buffer[pos + 4] && r.fileTime == fileTime);
    FUZZ_CHECK(r.text.find('\0') == std::string::npos);
    FUZZ_CHECK(std::memcmp(buffer.data() + pos + kRecordHeaderSize, r.text.data(), r.text.size()) ==
               0);
    FUZZ_CHECK(buffer[pos + kRecordHeaderSize + r.text.size()] == 0);
}

void checkFields(const std::string& text) {
    const auto fields = portmon::splitFields(text);
    if (text.empty()) {
        FUZZ_CHECK(fields.empty());
        return;
    }
    FUZZ_CHECK(fields.size() == size_t(std::count(text.begin(), text.end(), '\t')) + 1);
    size_t start = 0;
    for (const std::string& field : fields) {
        const size_t tab = std::min(text.find('\t', start), text.size());
        std::string_view raw(text.data() + start, tab - start);
        while (!raw.empty() && raw.front() == ' ')
            raw.remove_prefix(1);
        FUZZ_CHECK(field == raw);
        start = tab + 1;
    }
}

void checkTime(uint64_t fileTime) {
    const int64_t ms = portmon::unixMsFromFileTime(fileTime);
    if (fileTime == 0) {
        FUZZ_CHECK(ms == 0);
        return;
    }
    // Later stamps never give earlier times.
    if (fileTime != UINT64_MAX)
        FUZZ_CHECK(ms <= portmon::unixMsFromFileTime(fileTime + 1));
    // Where nanoseconds since 1970 fit, the millisecond holds the stamp.
    const uint64_t epoch = portmon::fileTimeFromUnixNs(0);
    constexpr int64_t kMaxMs = int64_t(UINT64_MAX / 1000000) - 1;
    if (fileTime >= epoch && ms < kMaxMs) {
        FUZZ_CHECK(ms >= 0);
        FUZZ_CHECK(portmon::fileTimeFromUnixNs(uint64_t(ms) * 1000000) <= fileTime);
        FUZZ_CHECK(fileTime < portmon::fileTimeFromUnixNs(uint64_t(ms + 1) * 1000000));
    }
    if (fileTime < epoch)
        FUZZ_CHECK(ms <= 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> buffer(data, size);
    const std::vector<CaptureRecord> records = portmon::parseRecords(buffer);

    // Each record where the one before it says it starts; after the last one
    // no complete record is left.
    size_t pos = 0;
    for (const CaptureRecord& r : records) {
        checkLayout(buffer, pos, r);
        pos += portmon::recordStride(r.text.size());
        checkFields(r.text);
        checkTime(r.fileTime);
    }
    if (pos + portmon::kRecordHeaderSize < size)
        FUZZ_CHECK(!std::memchr(data + pos + portmon::kRecordHeaderSize, 0,
                                size - pos - portmon::kRecordHeaderSize));

    // Written out again they read back the same.
    std::vector<uint8_t> written;
    for (const CaptureRecord& r : records)
        portmon::appendRecord(written, r);
    FUZZ_CHECK(written.size() == pos);
    FUZZ_CHECK(portmon::parseRecords(written) == records);

    // A buffer cut anywhere gives the records that end before the cut.
    if (!written.empty() && size >= 2) {
        const size_t cut = (size_t(data[0]) << 8 | data[1]) % written.size();
        const auto head = portmon::parseRecords(std::span(written).first(cut));
        FUZZ_CHECK(head.size() <= records.size());
        FUZZ_CHECK(std::equal(head.begin(), head.end(), records.begin()));
        size_t end = 0;
        for (const CaptureRecord& r : head)
            end += portmon::recordStride(r.text.size());
        // The next one's NUL lies at or beyond the cut.
        if (head.size() < records.size())
            FUZZ_CHECK(end + portmon::kRecordHeaderSize + records[head.size()].text.size() >= cut);
    }
    return 0;
}
