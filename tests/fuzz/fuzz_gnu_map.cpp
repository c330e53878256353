// The GNU ld map reader of the symbol picker.

#include "symbols/gnu_map.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const SymbolRead r = readGnuMap(fuzz::asText(data, size));
    FUZZ_CHECK(r.ok() == r.message().empty());
    // Unlike the ELF reader, a map read counts as ok exactly when it yields at least one symbol.
    FUZZ_CHECK(r.ok() == !r.table.symbols.empty());
    for (const ProgramSymbol& s : r.table.symbols) {
        FUZZ_CHECK(s.size > 0);
        FUZZ_CHECK(!s.name.empty());
        // Symbols read from a map are never parts.
        FUZZ_CHECK(!s.part);
    }
    return 0;
}
