#pragma once

#include "symbols/program_symbols.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace symtest {

std::string fixturePath(const std::string& name);
std::vector<uint8_t> fixtureBytes(const std::string& name);
SymbolTable readFixture(const std::string& name);

// The first listed symbol of that name.
const ProgramSymbol* findSymbol(const SymbolTable& table, const std::string& name);

// An object of the symbol table as binutils' readelf lists it.
struct ReadelfObject {
    std::string name;
    uint64_t value = 0;
    uint64_t size = 0;
};
// nullopt when readelf cannot be run here.
std::optional<std::vector<ReadelfObject>> readelfObjects(const std::string& path);

} // namespace symtest
