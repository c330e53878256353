#pragma once

#include "hexbin/file_io.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The program's Intel HEX dialect: 8-bit data records (type 00) with 16-bit
// load addresses, ended by a type 01 record. Every other record type is
// rejected, so files with extended address records are refused rather than
// loaded at the wrong place.

enum class HexRecordKind {
    Skip,          // line does not start with ':'
    EndOfFile,     // type 01; nothing else of it is examined
    Data,          // type 00 with a good checksum
    UnknownType,   // any other type, including a line cut short before its type field
    ChecksumError, // digits do not add up to 0, or fewer data digits than the length says
};

struct HexRecord {
    HexRecordKind kind = HexRecordKind::Skip;
    uint16_t address = 0;
    uint8_t length = 0;
    std::array<uint8_t, 255> data{};
    // The 2 * length data digits as they stand in the line (case kept).
    std::string_view digits;
};

// Decodes one line (without its LF; a CR left at its end is not a digit).
// The type is examined first, then the checksum over the run of digits from
// position 1, an odd last digit counting as a high nibble alone.
void ParseHexRecord(std::string_view line, HexRecord& record);
HexRecord ParseHexRecord(std::string_view line);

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

// Reads the records of `text` in order and hands every data record to
// `onData`, until the end record, a faulty record or the end of the text.
template <class OnData> HexWalkResult walkHexRecords(std::string_view text, OnData&& onData) {
    HexWalkResult result;
    HexLines lines(text);
    std::string_view line;
    HexRecord record;
    while (lines.next(line)) {
        ParseHexRecord(line, record);
        switch (record.kind) {
        case HexRecordKind::Skip:
            continue;
        case HexRecordKind::Data:
            onData(record);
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

struct HexReadResult {
    HexReadStatus status = HexReadStatus::NoEndRecord;
    // Image bytes from address 0 that the read filled, never above the capacity.
    uint32_t loadedLength = 0;
    // Data bytes addressed at or beyond the image's capacity and therefore not stored.
    uint64_t droppedBytes = 0;
    // Line of the faulty record, 0 when there is none.
    size_t line = 0;
};

// Reads HEX text into `image`. Gaps above the high-water mark are set to 0x00,
// later records overwrite earlier ones, bytes at the loaded length and above
// are left alone. Nothing is ever stored at or beyond image.size().
HexReadResult readHexIntoImage(std::string_view text, std::span<uint8_t> image);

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
};

// Reads the HEX file `path` into `image` and leaves a copy of the loaded bytes
// in `binCopyPath` ("BinData.bin" in the working directory by default). When
// the HEX file cannot be read, or the copy cannot be written, the result says
// so; the image is untouched when the HEX file could not be read.
HexImageResult ReadHexImage(const std::string& path, std::span<uint8_t> image,
                            const std::string& binCopyPath = "BinData.bin",
                            const WorkHooks& hooks = {});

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
