// The ELF reader of the symbol picker: symbol table and DWARF types.

#include "symbols/elf_symbols.h"
#include "tests/fuzz/fuzz_support.h"

// ok() and an empty message must agree: a failed read explains itself and has no symbols, while a
// successful read has no message.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const SymbolRead r = readElfSymbols({data, size});
    FUZZ_CHECK(r.ok() == r.message().empty());
    if (!r.ok()) {
        FUZZ_CHECK(r.table.symbols.empty());
        return 0;
    }
    FUZZ_CHECK(!r.table.symbols.empty());
    FUZZ_CHECK(!r.table.symbols.front().part);
    size_t parts = 0;
    for (const ProgramSymbol& s : r.table.symbols) {
        FUZZ_CHECK(s.size > 0);
        FUZZ_CHECK(!s.name.empty());
        // parts counts the current run of part symbols after the last whole one, and any whole
        // symbol resets it to zero, so each run is held to kMaxPartsPerSymbol.
        parts = s.part ? parts + 1 : 0;
        FUZZ_CHECK(parts <= kMaxPartsPerSymbol);
    }
    return 0;
}
