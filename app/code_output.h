#pragma once

#include <string>
#include <string_view>

// Generated source text shared by every code emitter: C writes hexadecimal
// as "0x" and digits, assembler writes a tab, a data-define word, a tab and
// the digits with a hex marker before or after them.

enum class CodeLanguage { C, Assembler };
enum class MarkerPlace { Prefix, Postfix };

struct CodeOutputOptions {
    CodeLanguage language = CodeLanguage::C;
    std::string dataDefine = "DB"; // assembler only
    std::string hexMarker = "H";   // assembler only
    MarkerPlace markerPlace = MarkerPlace::Postfix;
};

// One data line with its comment:
//   C:         "\t0x" digits ["," when commaFollows] gap "// " comment
//   assembler: "\t" dataDefine "\t" marked digits gap "; " comment
// The gap (tabs) between value and comment is the emitter's layout.
std::string codeDataLine(const CodeOutputOptions& options, std::string_view digits,
                         bool commaFollows, std::string_view gap, std::string_view comment);
