#pragma once

#include "symbols/program_symbols.h"

#include <cstdint>
#include <span>

// Members and elements are listed for arrays of at most this many elements;
// a longer array is one symbol of its whole length.
constexpr uint64_t kShortArrayElements = 16;
// Rows one symbol may add with its members and elements.
constexpr size_t kMaxPartsPerSymbol = 1024;

// The data objects of an ELF image: every defined object of the symbol table
// (globals and statics) with its address and size, and with DWARF debug
// information its type, its members and its elements. Objects that the debug
// information describes but no symbol names (such as the I/O registers that
// AVR's C library describes) are not taken. Never throws; any bytes give a
// result.
SymbolRead readElfSymbols(std::span<const uint8_t> image);
