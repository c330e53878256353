#pragma once

#include "hexbin/intel_hex.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Data tables in C or assembler source, one byte a line with its index as a
// comment, for pasting EEPROM contents into firmware.

enum class CodeStyle { C, Asm };
enum class MarkerPlace { Prefix, Postfix };

struct TextStyle {
    CodeStyle code = CodeStyle::C;
    std::string dataDefine = "DB"; // ASM only
    std::string marker = "H";      // ASM only
    MarkerPlace place = MarkerPlace::Postfix;
};

// The lines of the table for `bytes`, header and closing included (the
// closing ends with an empty line).
std::vector<std::string> BinToText(std::span<const uint8_t> bytes, const TextStyle& style);

struct HexTextResult {
    std::vector<std::string> lines;
    HexReadStatus status = HexReadStatus::NoEndRecord;
    size_t line = 0; // line of the faulty record
};

// The table for the data bytes of HEX text, in file order: load addresses are
// ignored, and each value keeps the digits (and their case) of its record. A
// faulty record ends the table properly with the bytes taken before it.
HexTextResult HexToText(std::string_view hexText, const TextStyle& style);
