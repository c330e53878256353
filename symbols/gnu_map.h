#pragma once

#include "symbols/program_symbols.h"

#include <string_view>

// The data symbols of a GNU ld map file (the linker's -Map output of avr-gcc
// and arm-none-eabi-gcc): every symbol the memory map lists inside an input
// section of data (.data, .bss, COMMON, .noinit), constants (.rodata,
// .progmem) or EEPROM (.eeprom). A map names no types and lists no statics.
// Sizes: common symbols take theirs from the table of common symbols; any
// other symbol runs to the next symbol of its input section or to the
// section's end, so without -fdata-sections a size may take in padding or a
// static that follows. AVR addresses lose the RAM and EEPROM offsets when the
// map's output format is elf32-avr. NotMap when the text holds no memory map.
SymbolRead readGnuMap(std::string_view text);
