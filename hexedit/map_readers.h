#pragma once

#include "hexedit/text_grid.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The symbol area the ICC reader takes: constants or variables.
enum class IccArea { Lit, Bss };

// How a map import ended.
struct MapImport {
    enum Kind { Done, OpenFailed, BadAddress };
    Kind kind = Done;
    // Symbols written (ICC: rows written; IAR: symbols kept).
    int count = 0;
    // For OpenFailed: the file and the system's reason.
    std::string path;
    std::string reason;
    // For BadAddress: the 1-based line of the field that is not hexadecimal.
    size_t line = 0;
    // "Error Openning MAP File!" for OpenFailed, empty otherwise (a bad
    // address ends in the program's general message).
    std::string message() const;
};

// Where the symbols go: `takeAll` appends every symbol as a row of its own;
// otherwise only rows already named like a symbol are updated.
struct MapTarget {
    TextGrid& grid;
    bool takeAll = true;
};

// Writes one symbol into the grid as every map reader does (type by length,
// value "0", radix "Hex", the given memory); returns the rows written.
int writeMapSymbol(MapTarget target, const std::string& name, const std::string& address,
                   int64_t length, const char* memory);

// The ICC AVR layout: the area's start marker, then lines of address, " _"
// and name; each symbol's length runs to the next one's address and the
// area's end marker closes the last.
MapImport readIccMapText(std::string_view text, MapTarget target, IccArea area);
MapImport ReadIccMap(const std::string& path, MapTarget target, IccArea area);

// The IAR AVR layout: segment lines with their limits at fixed columns, then
// the symbol table; code-space symbols outside the CODE segment are taken,
// sorted by address, the last one running to the end of NEAR_F.
MapImport readIarMapText(std::string_view text, MapTarget target);
MapImport ReadIarMap(const std::string& path, MapTarget target);
