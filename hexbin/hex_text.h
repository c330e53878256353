#pragma once

#include "app/code_output.h"
#include "hexbin/file_io.h"
#include "hexbin/intel_hex.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Data tables in C or assembler source, one byte a line with its index as a
// comment, for pasting EEPROM contents into firmware. The text is the memo's:
// lines end with LF, the closing with an empty line.

// Most bytes a table is made of: a memo of a million lines is already slow
// to scroll, and EEPROM contents are far smaller.
inline constexpr size_t kTextTableLimit = size_t{1} << 20;

// The table for `bytes`, header and closing included.
std::string BinToText(std::span<const uint8_t> bytes, const CodeOutputOptions& options,
                      const WorkHooks& hooks = {});

struct HexTextResult {
    std::string text;
    HexReadStatus status = HexReadStatus::NoEndRecord;
    size_t line = 0;        // line of the faulty record
    uint64_t dataBytes = 0; // data bytes taken from the records
};

// The table for the data bytes of HEX text, in file order: load addresses are
// ignored, and each value keeps the digits (and their case) of its record. A
// faulty record ends the table properly with the bytes taken before it. More
// than kTextTableLimit data bytes give no text, only their count.
HexTextResult HexToText(std::string_view hexText, const CodeOutputOptions& options,
                        const WorkHooks& hooks = {});

enum class TableFileProblem { None, Unreadable, TooLarge, Cancelled };

struct TableFileResult {
    TableFileProblem problem = TableFileProblem::None;
    FileFailure failure; // when Unreadable
    HexTextResult table; // status and line are those of a HEX file
};

// A binary file as a table; files above kTextTableLimit bytes are refused
// before they are read.
TableFileResult binFileToText(const std::string& path, const CodeOutputOptions& options,
                              const WorkHooks& hooks = {});

// The data bytes of a HEX file as a table.
TableFileResult hexFileToText(const std::string& path, const CodeOutputOptions& options,
                              const WorkHooks& hooks = {});
