#pragma once

// How the agent words the fields of a record: request names, results, data.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace portmon {

// "TCGETS", "TIOCMGET", ... or the code in hexadecimal when unknown.
std::string ioctlName(uint32_t cmd);
// "SUCCESS" for results >= 0, else the errno name ("EIO") of -result.
std::string resultName(int64_t result);
// Bytes as "48 45 4C" (hex) or as text with unprintable bytes and TAB as '.'.
std::string formatData(std::span<const uint8_t> data, bool hex);
// Line settings of a kernel termios (36 bytes) or termios2 (44 bytes), such as
// "115200 8N1, no flow control"; nothing when the bytes are too few.
std::optional<std::string> describeTermios(std::span<const uint8_t> bytes);
// Modem lines of a TIOCM* bit set: "DTR RTS CTS", or "none".
std::string describeModemLines(uint32_t bits);

// True for the ioctls whose argument is a termios the call reads (set-style)
// or fills (get-style).
bool ioctlSetsTermios(uint32_t cmd);
bool ioctlGetsTermios(uint32_t cmd);

// Filter patterns: ";"-separated, "*" and "?" wildcards, matched case-blind
// against the whole text.
bool wildcardMatch(std::string_view pattern, std::string_view text);
bool anyPatternMatches(std::string_view patterns, std::string_view text);

} // namespace portmon
