#pragma once

#include "app/work_hooks.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Where a symbol lives on the target. AVR addresses come without the offset
// the toolchain puts in front of RAM (0x800000) and EEPROM (0x810000).
enum class SymbolMemory { Ram, Code, Eeprom };

// How a symbol's bytes read as a value; Bytes for aggregates and for
// symbols whose type is not known.
enum class ValueKind { Signed, Unsigned, Float, Pointer, Bytes };

// A data object of the firmware, or one member or element of one.
struct ProgramSymbol {
    std::string name; // dotted for members and elements: cal.gain[2]
    uint64_t address = 0;
    uint64_t size = 0;
    std::string
        type; // as C writes it: "unsigned int", "struct limits", "uint8_t[4]"; empty if unknown
    ValueKind kind = ValueKind::Bytes;
    SymbolMemory memory = SymbolMemory::Ram;
    // A member or element of the symbol listed before it.
    bool part = false;
    bool operator==(const ProgramSymbol&) const = default;
};

struct SymbolTable {
    // Without usable debug information only names, addresses and sizes are known.
    enum class Detail { Typed, NoDebugInfo, StabsOnly, MapFile };
    Detail detail = Detail::Typed;
    bool bigEndian = false;
    std::vector<ProgramSymbol> symbols;
    // What was left out and why (bit fields, members beyond the limit), one
    // plain sentence each.
    std::vector<std::string> notes;
};

// How reading a symbol file ended.
struct SymbolRead {
    enum Kind { Done, OpenFailed, NotElf, BadElf, Stripped, NoSymbols, NotMap };
    Kind kind = Done;
    std::string path;
    std::string reason; // the system's or the ELF library's words
    SymbolTable table;

    bool ok() const { return kind == Done; }
    // The failure said plainly, with the path; empty when done.
    std::string message() const;
};

// The sentence the picker shows above the list for a table that has no types.
std::string detailNote(SymbolTable::Detail detail);

// "RAM", "CODE" or "EEPROM", as the lookup list of memory kinds names them.
std::string memoryName(SymbolMemory memory);

// An ELF file's first bytes.
bool looksLikeElf(std::span<const uint8_t> bytes);
bool looksLikeElf(std::string_view bytes);

// Reads an ELF file if it starts like one, else a GNU ld map file.
SymbolRead readSymbolFile(const std::string& path, const WorkHooks& hooks = {});
