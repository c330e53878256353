#pragma once

#include "hexedit/map_readers.h"
#include "symbols/program_symbols.h"

#include <vector>

// Rows of the HEX editor's definition grid for symbols, as the map readers
// write them: address in at least four upper-case hexadecimal digits, length,
// type by length, memory "RAM", "CODE" or "EEPROM". A symbol whose address or
// length the grid cannot hold (beyond 0x7FFFFFFF) is passed over. Returns the
// rows written.
int writeSymbolDefinitions(MapTarget target, const std::vector<ProgramSymbol>& symbols);

// The GNU ld layout for the map buttons: constants are the symbols in program
// memory, variables those in RAM and EEPROM. `count` is the rows written.
struct GnuMapDefinitions {
    SymbolRead read;
    int count = 0;
};
GnuMapDefinitions readGnuMapDefinitions(const std::string& path, MapTarget target, bool constants);
