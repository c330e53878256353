/*
 * Shared helpers for the symbol tests. They build paths into the test data directory, read
 * fixtures and record a test failure when loading fails, look symbols up by name, and run
 * binutils' readelf to list a file's data objects for comparison.
 */
#include "tests/symbols/symbol_fixtures.h"

#include "hexbin/file_io.h"
#include "symbols/elf_symbols.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>

namespace symtest {

std::string fixturePath(const std::string& name) {
    // ZANTREL_TEST_DATA is a string literal joined to "/symbols/" at compile time, before name is
    // appended.
    return ZANTREL_TEST_DATA "/symbols/" + name;
}

std::vector<uint8_t> fixtureBytes(const std::string& name) {
    FileBytes file = readWholeFile(fixturePath(name));
    // A failed read is recorded as a test failure, but the function still returns, so the caller's
    // own checks then fail too.
    EXPECT_TRUE(file.ok()) << name << ": " << file.failure.reason;
    return std::move(file.bytes);
}

SymbolTable readFixture(const std::string& name) {
    SymbolRead read = readSymbolFile(fixturePath(name));
    EXPECT_EQ(read.kind, SymbolRead::Done) << read.message();
    return std::move(read.table);
}

// A linear scan that returns the first match. Names that appear more than once resolve to the
// earliest.
const ProgramSymbol* findSymbol(const SymbolTable& table, const std::string& name) {
    for (const ProgramSymbol& s : table.symbols)
        if (s.name == name)
            return &s;
    return nullptr;
}

std::optional<std::vector<ReadelfObject>> readelfObjects(const std::string& path) {
    // Quotes the path for the shell and discards readelf's error output.
    const std::string command = "readelf -s --wide '" + path + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return std::nullopt;
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
        output.append(buffer, n);
    // release hands the stream to this pclose so the unique_ptr does not close it a second time. A
    // nonzero exit or no output counts as readelf being unavailable.
    if (pclose(pipe.release()) != 0 || output.empty())
        return std::nullopt;
    // "   19: 0080013c     2 OBJECT  LOCAL  DEFAULT    1 file_static"
    std::vector<ReadelfObject> objects;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string num, value, size, type, bind, vis, ndx, name;
        // Header and section lines have fewer than eight fields and are skipped.
        if (!(in >> num >> value >> size >> type >> bind >> vis >> ndx >> name))
            continue;
        // Undefined and absolute entries have no place in the file's memory, so only defined data
        // objects are kept.
        if (type != "OBJECT" || ndx == "UND" || ndx == "ABS")
            continue;
        // Values are always hex without a prefix. Size uses base 0, so it accepts both decimal and
        // 0x-prefixed sizes.
        objects.push_back({name, std::stoull(value, nullptr, 16), std::stoull(size, nullptr, 0)});
    }
    return objects;
}

} // namespace symtest
