#pragma once

#include "hexbin/crc.h"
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

enum class HexToBinStatus {
    OpenHexFailed,
    OpenBinFailed, // target not created, or not fully written
    UnknownType,
    ChecksumError,
    NoEndRecord, // binary written; no CRC, no message
    CrcFailed,
    Done,
};

struct HexToBinResult {
    HexToBinStatus status = HexToBinStatus::OpenHexFailed;
    std::string crcText; // set when Done
    size_t line = 0;
};

// Writes the binary of `source` to `target` (as far as the records read
// well) and, when the end record was reached, the chosen CRC of the written file.
HexToBinResult ConvertHexToBin(const std::string& source, const std::string& target, uint8_t fill,
                               CrcKind crc);

// The start address text of Bin To Hex, already trimmed: empty means 0,
// otherwise hexadecimal with or without "0x". Addresses above 0xFFFF do not
// fit a record's address field and are refused.
std::optional<uint32_t> parseStartAddress(std::string_view text);

enum class BinToHexStatus {
    OpenBinFailed,
    OpenHexFailed, // target not created, or not fully written
    BadAddress,    // target left empty
    TooLarge,      // data would pass address 0xFFFF; target left empty
    Done,
};

BinToHexStatus ConvertBinToHex(const std::string& source, const std::string& target,
                               std::string_view startAddressText);

enum class CompareOutcome {
    NoMemory,
    File1Empty,
    File2Empty,
    LengthsDiffer,
    ContentsDiffer,
    Identical
};

struct CompareResult {
    CompareOutcome outcome = CompareOutcome::NoMemory;
    // The two reads, whose own messages come before the outcome's; the second
    // is absent when the compare stopped before it.
    std::optional<HexImageResult> read1;
    std::optional<HexImageResult> read2;
};

// Reads both HEX files with ReadHexImage into images of `romSize` bytes and
// compares them from address 0: over the shorter loaded length when
// `ignoreSize`, else only when the lengths agree.
CompareResult CompareHexFiles(const std::string& path1, const std::string& path2, bool ignoreSize,
                              int64_t romSize, const std::string& binCopyPath = "BinData.bin");
