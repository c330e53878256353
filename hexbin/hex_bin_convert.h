#pragma once

#include "hexbin/crc.h"
#include "hexbin/file_io.h"
#include "hexbin/intel_hex.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Hex To Bin: the binary stands for addresses from 0; gaps are `fill` bytes.
struct HexToBinImage {
    HexReadStatus status = HexReadStatus::NoEndRecord;
    std::vector<uint8_t> bytes;
    size_t line = 0; // line of the faulty record
};
HexToBinImage hexToBinBytes(std::string_view hexText, uint8_t fill);

// The checks every conversion makes before its target is touched.
enum class ConversionCheck {
    Ok,
    SourceUnreadable, // see `failure`
    SameFile,         // the target is the source itself
};

struct ConversionCheckResult {
    ConversionCheck check = ConversionCheck::Ok;
    FileFailure failure;
    uint64_t sourceSize = 0;
};

ConversionCheckResult checkConversionFiles(const std::string& source, const std::string& target);

enum class HexToBinStatus {
    OpenHexFailed, // source unreadable; see `failure`
    SameFile,
    OpenBinFailed, // target not written; see `failure`, the old target is untouched
    UnknownType,
    ChecksumError,
    NoEndRecord, // binary written; no CRC, no message
    CrcFailed,   // see `failure`
    Cancelled,   // the old target is untouched
    Done,
};

struct HexToBinResult {
    HexToBinStatus status = HexToBinStatus::OpenHexFailed;
    std::string crcText; // set when Done
    size_t line = 0;
    FileFailure failure;
};

// Writes the binary of `source` to `target` (as far as the records read
// well) and, when the end record was reached, the chosen CRC of the written
// file. The target is replaced only by a complete binary.
HexToBinResult ConvertHexToBin(const std::string& source, const std::string& target, uint8_t fill,
                               CrcKind crc, const WorkHooks& hooks = {});

// The start address text of Bin To Hex, already trimmed: empty means 0,
// otherwise hexadecimal with or without "0x". Addresses above 0xFFFF do not
// fit a record's address field and are refused.
std::optional<uint32_t> parseStartAddress(std::string_view text);

enum class BinToHexStatus {
    OpenBinFailed, // source unreadable; see `failure`
    SameFile,
    BadAddress,
    TooLarge,      // data would pass address 0xFFFF
    OpenHexFailed, // target not written; see `failure`
    Cancelled,
    Done,
};

struct BinToHexResult {
    BinToHexStatus status = BinToHexStatus::Done;
    FileFailure failure;
};

// Everything Bin To Hex checks before it writes: the source, the start
// address and the room above it. The target is not touched.
BinToHexResult checkBinToHex(const std::string& source, const std::string& target,
                             std::string_view startAddressText);

// Checks as above, then writes the HEX file; on any failure the old target is
// left as it was.
BinToHexResult ConvertBinToHex(const std::string& source, const std::string& target,
                               std::string_view startAddressText, const WorkHooks& hooks = {});

enum class CompareOutcome {
    NoMemory,
    File1Empty,
    File2Empty,
    LengthsDiffer,
    ContentsDiffer,
    Identical,
    Cancelled,
};

struct CompareResult {
    CompareOutcome outcome = CompareOutcome::NoMemory;
    // The two reads, whose own messages come before the outcome's; the second
    // is absent when the compare stopped before it.
    std::optional<HexImageResult> read1;
    std::optional<HexImageResult> read2;
};

// Reads both HEX files with ReadHexImage into images that hold every address
// a file can reach, and compares them from address 0: over the shorter loaded
// length when `ignoreSize`, else only when the lengths agree.
CompareResult CompareHexFiles(const std::string& path1, const std::string& path2, bool ignoreSize,
                              const std::string& binCopyPath = "BinData.bin",
                              const WorkHooks& hooks = {});
