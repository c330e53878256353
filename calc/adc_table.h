#pragma once

#include "calc/rt_table.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

// Circuit 1: thermistor between supply and tap, R from tap to ground.
// Circuit 2: R between supply and tap, thermistor from tap to ground.
enum class AdcCircuit { Circuit1, Circuit2 };

// Truncates a quotient toward zero as if it had been computed exactly: a few
// units of rounding error must not drop an exact integer (255 computed as
// 254.99999999999997) to the integer below it. Values that are not finite or do
// not fit 32 bits throw std::range_error.
int32_t truncateExact(double q);

// The reading of one table row: F x R / (Rt + R) in circuit 1, F x Rt / (Rt + R)
// in circuit 2, truncated. Rt + R = 0 throws std::domain_error.
int32_t computeAdcCode(double rt, double r, int fullScale, AdcCircuit circuit);

enum class OutputStyle { C, Asm };

struct RtOutputOptions {
    OutputStyle style = OutputStyle::C;
    bool tenBits = false;
    bool prefix = false;  // hex marker before the digits
    std::string dataWord; // "DB" when empty
    std::string hexMarker = "H";
};

// One output line for a code, with the temperature and resistance as comment.
std::string formatRtLine(int32_t code, double temperature, double resistance,
                         const RtOutputOptions& options, bool commaFollows);

// The divider resistor typed by the user.
enum class DividerError { Blank, NotANumber };
std::variant<double, DividerError> parseDivider(std::string_view text);

using LineSink = std::function<void(const std::string& line)>;

// Lines go to `sink` as they are produced; every line is one memo line, so the
// C footer "};" and the empty assembler footer line end the text with a line
// break. Returns false when a cell is not a number: the lines so far stay and
// no footer is written. Rt + R = 0 throws like computeAdcCode.
bool emitRtTable(const RtTable& table, double r, AdcCircuit circuit, const RtOutputOptions& options,
                 const LineSink& sink);
