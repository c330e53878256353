/*
 * Builds one line of generated data source in C or assembler layout, as the options choose; for
 * digits "1F", a comma, gap "\t" and comment "x", C gives "\t0x1F,\t// x" and default assembler
 * gives "\tDB\t1FH\t; x".
 */
#include "app/code_output.h"

std::string codeDataLine(const CodeOutputOptions& options, std::string_view digits,
                         bool commaFollows, std::string_view gap, std::string_view comment) {
    std::string line;
    // The extra 8 covers the fixed punctuation of either layout.
    line.reserve(digits.size() + gap.size() + comment.size() + options.dataDefine.size() +
                 options.hexMarker.size() + 8);
    if (options.language == CodeLanguage::C) {
        line.append("\t0x").append(digits);
        if (commaFollows)
            line.push_back(',');
        line.append(gap).append("// ");
    } else {
        line.append("\t").append(options.dataDefine).append("\t");
        if (options.markerPlace == MarkerPlace::Prefix)
            line.append(options.hexMarker).append(digits);
        else
            line.append(digits).append(options.hexMarker);
        line.append(gap).append("; ");
    }
    line.append(comment);
    return line;
}
