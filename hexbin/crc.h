#pragma once

#include "hexbin/file_io.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// The three file checksums of the CRC group: CRC-16/XMODEM (polynomial
// 0x1021), CRC-16/UMTS (0x8005), both MSB first with register 0 and no final
// XOR, and the CRC-32 of zip and Ethernet.
enum class CrcKind { Ccitt, Crc16, Crc32 };

inline constexpr uint16_t kCrcPolyCcitt = 0x1021;
inline constexpr uint16_t kCrcPoly16 = 0x8005;

// Continues an MSB-first CRC-16 register over `data`, using the fastest code
// the processor allows.
uint16_t crc16Update(uint16_t crc, uint16_t poly, std::span<const uint8_t> data);

// The portable table code (slicing by 8).
uint16_t crc16UpdateSlicing(uint16_t crc, uint16_t poly, std::span<const uint8_t> data);

// Whether the processor has the carry-less multiplication the *Clmul
// functions below need.
bool crcClmulAvailable();

// Carry-less multiplication folding; call only when crcClmulAvailable().
uint16_t crc16UpdateClmul(uint16_t crc, uint16_t poly, std::span<const uint8_t> data);

// The CRC-32, continued from `crc` (0 for a fresh start; otherwise the result
// of the previous call, as with zlib's crc32), using the fastest code the
// processor allows.
uint32_t crc32Update(uint32_t crc, std::span<const uint8_t> data);

// zlib's crc32_z, the portable code.
uint32_t crc32UpdateZlib(uint32_t crc, std::span<const uint8_t> data);

// Carry-less multiplication folding; call only when crcClmulAvailable().
uint32_t crc32UpdateClmul(uint32_t crc, std::span<const uint8_t> data);

// CRC-16 of the whole file behind `fd`, read from its start in large blocks.
// Nullopt on a read error or when cancelled; `total` is for progress only.
std::optional<uint16_t> Crc16File(int fd, uint16_t poly, const WorkHooks& hooks = {},
                                  uint64_t total = 0);

// CRC-32 of the file behind `fd` from its current position to its end.
std::optional<uint32_t> Crc32File(int fd, const WorkHooks& hooks = {}, uint64_t total = 0);

struct FileCrcResult {
    std::optional<uint32_t> value;
    FileFailure failure; // set when there is no value
};

// Opens the regular file `path` and computes the chosen CRC, reporting
// progress and stopping when cancelled.
FileCrcResult computeFileCrc(const std::string& path, CrcKind kind, const WorkHooks& hooks = {});

// The value alone; nullopt when the file cannot be opened or read.
std::optional<uint32_t> fileCrc(const std::string& path, CrcKind kind);

// Upper-case hexadecimal to the variant's full width: 4 or 8 digits.
std::string crcText(CrcKind kind, uint32_t value);
