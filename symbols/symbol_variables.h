#pragma once

#include "app/lookup_list.h"
#include "serial/variable_line.h"
#include "symbols/program_symbols.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// What the serial page's variables need to know about the page.
struct SymbolVariableContext {
    const LookupList& typeList;
    const LookupList& radixList;
    // Memory-map mode: the Offset column holds the memory address and the
    // page subtracts the start itself; otherwise the offset is counted from
    // the start here.
    bool memoryMap = false;
    int32_t memMapStart = 0;
    // The page decodes numbers little-endian only.
    bool bigEndian = false;
};

// One monitored-variable line for a symbol (checked, Value "0"), or the
// reason, in a few words, why the page cannot show it: char, int and long
// for integers, enums and pointers of 1, 2 and 4 bytes; float and double for
// floating types of 4 and 8 bytes; Array/Struct of the symbol's length for
// aggregates and untyped symbols. Numbers are shown in decimal, pointers and
// bytes in hexadecimal.
std::variant<VariableLine, std::string> symbolVariableLine(const ProgramSymbol& symbol,
                                                           const SymbolVariableContext& context);

struct RefusedSymbol {
    std::string name;
    std::string reason;
    bool operator==(const RefusedSymbol&) const = default;
};

struct SymbolVariables {
    size_t added = 0;
    std::vector<RefusedSymbol> refused;
};

// Adds a line for every symbol the page can show, each at the place and with
// the number that firstFreeNumber gives, in the order given.
SymbolVariables addSymbolVariables(std::vector<VariableLine>& lines,
                                   const std::vector<ProgramSymbol>& symbols,
                                   const SymbolVariableContext& context);

// The message after an import: the count, then the symbols left out and why.
std::string symbolVariablesMessage(const SymbolVariables& result);
