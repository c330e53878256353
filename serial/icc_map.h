#pragma once

#include "app/lookup_list.h"
#include "serial/variable_line.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A RAM variable of the map: its name, address and the distance to the next
// symbol.
struct MapVariable {
    std::string name;
    int32_t address = 0;
    int32_t size = 0;
    bool operator==(const MapVariable&) const = default;
};

struct IccMapResult {
    std::vector<MapVariable> variables;
    // A symbol line whose address is not hexadecimal ended the reading; the
    // variables before it are kept.
    bool badAddress = false;
    size_t badLine = 0; // 1-based, counted as the reader cuts lines
};

// The variables between the linker symbols __bss_start and __bss_end of an
// ICC AVR map file. Lines are read as up to 255 bytes each; a longer line
// continues as the next one.
IccMapResult readIccMap(std::string_view bytes);

// The list line of a map variable: char, int or long by size, Array/Struct
// otherwise; checked, Value "0", Radix "Hex".
VariableLine mapVariableLine(const MapVariable& variable, const LookupList& typeList,
                             const LookupList& radixList);

// Adds the map's variables, each at the place and with the number that
// firstFreeNumber gives; returns how many were added.
size_t addMapVariables(std::vector<VariableLine>& lines, const std::vector<MapVariable>& variables,
                       const LookupList& typeList, const LookupList& radixList);

// The message (title "变量添加", information icon) after an import.
std::string mapImportMessage(size_t added);
