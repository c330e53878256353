#pragma once

#include "app/code_output.h"
#include "calc/exact_decimal.h"
#include "calc/rt_table.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

// Circuit 1: thermistor between supply and tap, R from tap to ground.
// Circuit 2: R between supply and tap, thermistor from tap to ground.
enum class AdcCircuit { Circuit1, Circuit2 };

// The reading of one table row: F x R / (Rt + R) in circuit 1, F x Rt / (Rt + R)
// in circuit 2, of the exact values of the typed numbers, truncated toward
// zero. Rt + R = 0 throws std::domain_error, a code beyond 32 bits
// std::range_error.
int32_t computeAdcCode(const mpq_class& rt, const mpq_class& r, int fullScale, AdcCircuit circuit);

// One output line for a code, with the temperature and resistance as comment.
// An empty data-define word is written as "DB".
std::string formatRtLine(int32_t code, double temperature, double resistance,
                         const CodeOutputOptions& options, bool commaFollows);

// The divider resistor typed by the user.
enum class DividerError { Blank, NotANumber };
std::variant<mpq_class, DividerError> parseDivider(std::string_view text);

// The divider a table is computed for.
struct AdcDivider {
    mpq_class r;
    AdcCircuit circuit = AdcCircuit::Circuit1;
    bool tenBits = false; // full scale 1023, else 255
};

using LineSink = std::function<void(const std::string& line)>;

// Lines go to `sink` as they are produced; every line is one memo line, so the
// C footer "};" and the empty assembler footer line end the text with a line
// break. Returns false when a cell is not a number: the lines so far stay and
// no footer is written. Rt + R = 0 throws like computeAdcCode.
bool emitRtTable(const RtTable& table, const AdcDivider& divider, const CodeOutputOptions& options,
                 const LineSink& sink);
