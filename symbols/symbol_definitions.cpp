/*
 * Bridges symbol tables to the HEX editor's map grid. readGnuMapDefinitions reads the file and
 * keeps either the program-memory symbols or the rest. writeSymbolDefinitions then passes each
 * kept symbol to writeMapSymbol and sums the rows it reports.
 */
#include "symbols/symbol_definitions.h"

#include <cstdio>
#include <limits>

namespace {

// The largest address or length a grid cell holds: int32 max, 0x7FFFFFFF.
constexpr uint64_t kLargestCell = std::numeric_limits<int32_t>::max();

} // namespace

int writeSymbolDefinitions(MapTarget target, const std::vector<ProgramSymbol>& symbols) {
    int written = 0;
    for (const ProgramSymbol& s : symbols) {
        if (s.address > kLargestCell || s.size > kLargestCell)
            continue;
        char address[16];
        // The check above keeps the address within eight hex digits, so it fits the buffer; for
        // example 0x60 prints as 0060.
        std::snprintf(address, sizeof address, "%04X", static_cast<unsigned>(s.address));
        written += writeMapSymbol(target, s.name, address, static_cast<int64_t>(s.size),
                                  memoryName(s.memory).c_str());
    }
    return written;
}

GnuMapDefinitions readGnuMapDefinitions(const std::string& path, MapTarget target, bool constants) {
    GnuMapDefinitions result;
    result.read = readSymbolFile(path);
    if (!result.read.ok())
        return result;
    std::vector<ProgramSymbol> chosen;
    for (const ProgramSymbol& s : result.read.table.symbols)
        if ((s.memory == SymbolMemory::Code) == constants)
            chosen.push_back(s);
    result.count = writeSymbolDefinitions(target, chosen);
    return result;
}
