#pragma once

#include "hexbin/file_io.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The program's Intel HEX dialects. The plain one, which the conversions
// read: 8-bit data records (type 00) with 16-bit load addresses, ended by a
// type 01 record; every other record type is rejected, so files with extended
// address records are refused rather than loaded at the wrong place. The
// extended one, which the constant editor reads: the same, and the address
// records too. Types 02 (segment) and 04 (linear) set the base that later
// data records' addresses are added to; types 03 and 05 (start addresses) are
// accepted and carry nothing for the image.
enum class HexDialect { Plain, Extended };

enum class HexRecordKind {
    Skip,          // line does not start with ':'
    EndOfFile,     // type 01; nothing else of it is examined
    Data,          // type 00 with a good checksum
    UnknownType,   // any other type, including a line cut short before its type field
    ChecksumError, // digits do not add up to 0, or fewer data digits than the length says
    // Only in the extended dialect, each with a good checksum:
    SegmentAddress, // type 02 of two data bytes: the base becomes their value times 16
    LinearAddress,  // type 04 of two data bytes: the base becomes their value times 65536
    StartAddress,   // type 03 or 05, of any length
};

struct HexRecord {
    HexRecordKind kind = HexRecordKind::Skip;
    uint8_t type = 0;
    uint16_t address = 0;
    uint8_t length = 0;
    std::array<uint8_t, 255> data{};
    // The 2 * length data digits as they stand in the line (case kept).
    std::string_view digits;
};

// Decodes one line (without its LF; a CR left at its end is not a digit).
// The type is examined first, then the checksum over the run of digits from
// position 1, an odd last digit counting as a high nibble alone. A type 02 or
// 04 record whose length is not 2 is an unknown format.
void ParseHexRecord(std::string_view line, HexRecord& record,
                    HexDialect dialect = HexDialect::Plain);
HexRecord ParseHexRecord(std::string_view line, HexDialect dialect = HexDialect::Plain);

// The base an address record sets: what data records' addresses are added to
// until the next one. Before the first address record the base is 0. Bytes of
// one data record follow each other from base + address without wrapping at
// 64 KiB, in both kinds, so that the two kinds never disagree on an address.
constexpr uint64_t hexBaseOf(const HexRecord& record) {
    const uint64_t value = (uint64_t{record.data[0]} << 8) | record.data[1];
    return record.kind == HexRecordKind::SegmentAddress ? value << 4 : value << 16;
}

// Walks a text line by line; a line ends at LF, which is dropped. Lines of any
// length are taken whole, so no line is ever split into a false record.
class HexLines {
public:
    explicit HexLines(std::string_view text) : m_text(text) {}
    // False at the end of the text.
    bool next(std::string_view& line);
    // 1-based number of the line last returned.
    size_t lineNumber() const { return m_line; }

private:
    std::string_view m_text;
    size_t m_pos = 0;
    size_t m_line = 0;
};

// How a read of HEX text into an image ended.
enum class HexReadStatus {
    EndRecord,     // ended at the end record
    NoEndRecord,   // text ran out before an end record
    UnknownType,   // stopped at a record of another type
    ChecksumError, // stopped at a faulty record
};

struct HexWalkResult {
    HexReadStatus status = HexReadStatus::NoEndRecord;
    size_t line = 0; // line of the faulty record, 0 when there is none
};

// Reads the records of `text` in order and hands every data record, with the
// address of its first byte (the base added), to `onData`, until the end
// record, a faulty record or the end of the text.
template <class OnData>
HexWalkResult walkHexData(std::string_view text, HexDialect dialect, OnData&& onData) {
    HexWalkResult result;
    HexLines lines(text);
    std::string_view line;
    HexRecord record;
    uint64_t base = 0;
    while (lines.next(line)) {
        ParseHexRecord(line, record, dialect);
        switch (record.kind) {
        case HexRecordKind::Skip:
        case HexRecordKind::StartAddress:
            continue;
        case HexRecordKind::Data:
            onData(static_cast<const HexRecord&>(record), base + record.address);
            continue;
        case HexRecordKind::SegmentAddress:
        case HexRecordKind::LinearAddress:
            base = hexBaseOf(record);
            continue;
        case HexRecordKind::EndOfFile:
            result.status = HexReadStatus::EndRecord;
            return result;
        case HexRecordKind::UnknownType:
            result.status = HexReadStatus::UnknownType;
            break;
        case HexRecordKind::ChecksumError:
            result.status = HexReadStatus::ChecksumError;
            break;
        }
        result.line = lines.lineNumber();
        return result;
    }
    return result;
}

// The same in the plain dialect, where every address is the record's own.
template <class OnData> HexWalkResult walkHexRecords(std::string_view text, OnData&& onData) {
    return walkHexData(text, HexDialect::Plain,
                       [&onData](const HexRecord& record, uint64_t) { onData(record); });
}

struct HexReadResult {
    HexReadStatus status = HexReadStatus::NoEndRecord;
    // Image bytes from address 0 that the read filled, never above the capacity.
    uint32_t loadedLength = 0;
    // Data bytes addressed at or beyond the image's capacity and therefore not stored.
    uint64_t droppedBytes = 0;
    // Line of the faulty record, 0 when there is none.
    size_t line = 0;
};

// Reads HEX text into `image`, a byte's index being its address. Gaps above
// the high-water mark are set to 0x00, later records overwrite earlier ones,
// bytes at the loaded length and above are left alone. Nothing is ever stored
// at or beyond image.size().
HexReadResult readHexIntoImage(std::string_view text, std::span<uint8_t> image,
                               HexDialect dialect = HexDialect::Plain);

// Every byte a file of this dialect can address: a record at 0xFFFF may
// carry 255 bytes.
inline constexpr size_t kHexAddressSpan = 0xFFFF + 255;

enum class HexImageError { None, OpenHex, OpenBin, UnknownType, ChecksumError, Cancelled };

struct HexImageResult {
    HexImageError error = HexImageError::None;
    uint32_t LoadedLength = 0;
    uint64_t droppedBytes = 0;
    size_t line = 0;
    // For OpenHex and OpenBin: the file and the system's reason.
    std::string failedPath;
    FileFailure failure;
    // The file as it was read, when asked for and the read got that far.
    std::string text;
};

struct HexImageOptions {
    HexDialect dialect = HexDialect::Plain;
    // Hand the file's text back in the result (the editor patches it on save).
    bool keepText = false;
};

// Reads the HEX file `path` into `image` and leaves a copy of the loaded bytes
// in `binCopyPath` ("BinData.bin" in the working directory by default; an
// empty path leaves no copy, for callers that must not touch the folder). When
// the HEX file cannot be read, or the copy cannot be written, the result says
// so; the image is untouched when the HEX file could not be read.
HexImageResult ReadHexImage(const std::string& path, std::span<uint8_t> image,
                            const std::string& binCopyPath = "BinData.bin",
                            const WorkHooks& hooks = {}, const HexImageOptions& options = {});

// The records for `bytes` loaded at `startAddress`: 16 data bytes a line
// (fewer in the last), upper-case digits, CR LF endings, then the end record.
// The caller keeps startAddress + bytes.size() within 0x10000.
std::string formatHexImage(std::span<const uint8_t> bytes, uint32_t startAddress = 0);

// Highest byte count a file of 16-bit addresses can hold from `startAddress`.
constexpr uint64_t hexAddressSpace(uint32_t startAddress) {
    return startAddress > 0xFFFF ? 0 : 0x10000 - static_cast<uint64_t>(startAddress);
}

enum class HexWriteStatus { Written, OpenFailed, WriteFailed, TooLarge };

struct HexWriteResult {
    HexWriteStatus status = HexWriteStatus::Written;
    std::string reason; // the system's words for OpenFailed and WriteFailed
};

// Writes image bytes 0 to length-1 as a complete HEX file, replacing `path`
// only once all of it is written. An image longer than 64 KiB is refused
// before the file is touched: without extended address records its upper
// part would wrap onto address 0. A length beyond the image is cut to the image.
HexWriteResult WriteHexImage(std::span<const uint8_t> image, const std::string& path,
                             size_t length);
