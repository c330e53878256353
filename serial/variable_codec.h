#pragma once

#include "app/lookup_list.h"
#include "serial/variable_line.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// How offsets are read: in memory-map mode the Offset column is a memory
// address and the payload starts at memMapStart.
struct DecodeContext {
    const LookupList& typeList;
    const LookupList& radixList;
    bool memoryMap = false;
    int32_t memMapStart = 0;
};

// The Value text of one variable read from a frame's payload (little-endian).
// nullopt when its bytes do not all lie inside the payload (the old value
// stays); "?" when the line's Type, Radix, Offset or Mask/Length cannot be
// read (only a hand-edited settings file holds such lines).
std::optional<std::string> decodeVariable(std::span<const uint8_t> payload,
                                          const VariableLine& line, const DecodeContext& context);

// Decodes every checked line, in list order, into its Value column.
void decodeVariables(std::span<const uint8_t> payload, std::vector<VariableLine>& lines,
                     const DecodeContext& context);

// Bytes of a binary variable-group frame: up to the end of the variable that
// ends last (0 without readable lines). Every line counts, checked or not, so
// that ticking a box never moves the framing.
size_t groupFrameLength(const std::vector<VariableLine>& lines, const LookupList& typeList);
