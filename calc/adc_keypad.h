#pragma once

#include "calc/adc_table.h"
#include "calc/rt_table.h"

#include <cstdint>
#include <string>
#include <vector>

// Parallel: a pressed key switches its resistor into the divider, two pressed
// keys put theirs in parallel. Series: the key resistors form a chain and a
// pressed key shorts its own resistor.
enum class KeyWiring { Parallel, Series };

struct KeypadOptions {
    bool tenBits = false; // full scale 1024, else 256
    AdcCircuit circuit = AdcCircuit::Circuit1;
    KeyWiring wiring = KeyWiring::Parallel;
    bool combineKeys = true;
};

// N x F / (R + Rk) with N = R in circuit 1 and Rk in circuit 2, of the exact
// values of the typed numbers, truncated toward zero. R + Rk = 0 throws
// std::domain_error, a code beyond 32 bits std::range_error.
int32_t keyCode(const mpq_class& r, const mpq_class& rk, int fullScale, AdcCircuit circuit);

// The C array of key codes for the rows of `table` whose resistance cell is
// not empty (rows are keys, column 0 the key's name), with every two-key
// combination when asked. Lines go to `sink` as they are produced; the header
// comes first, so a divider text or resistance cell that is not a number
// (ConversionError) or a zero divisor (std::domain_error) leaves the header
// and the entries before it. Every entry is produced, however many keys.
void computeKeyCodes(const RtTable& table, const std::string& dividerText,
                     const KeypadOptions& options, const LineSink& sink);
