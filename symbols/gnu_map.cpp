/*
 * Lists the data symbols of a GNU ld map file as untyped Bytes rows. readGnuMap finds the memory
 * map part and walks it line by line, keeping the current input section only when its name marks
 * data and it has an address and a size. Under that section it collects lines that hold just an
 * address and a name. Each symbol's size is the gap to the next higher address in its section, or
 * to the section end. COMMON sections use the sizes commonSizes reads from the "Allocating common
 * symbols" table before the map.
 */
#include "symbols/gnu_map.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <vector>

namespace {

// The same AVR data address spaces as the ELF reader uses.
constexpr uint64_t kAvrRamOffset = 0x800000;
constexpr uint64_t kAvrEepromOffset = 0x810000;
constexpr uint64_t kAvrEepromEnd = 0x820000;

// Splits at every byte up to and including the blank, so tabs and carriage returns separate words
// too. "  .data  0x10" gives ".data" and "0x10".
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && static_cast<unsigned char>(line[i]) <= ' ')
            ++i;
        const size_t start = i;
        while (i < line.size() && static_cast<unsigned char>(line[i]) > ' ')
            ++i;
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    return out;
}

// Needs a "0x" prefix, at least one digit and nothing but hexadecimal digits after it; "0x1g" and
// values that overflow 64 bits give nullopt.
std::optional<uint64_t> hexNumber(std::string_view word) {
    if (!word.starts_with("0x") || word.size() < 3)
        return std::nullopt;
    uint64_t value = 0;
    const auto [end, error] =
        std::from_chars(word.data() + 2, word.data() + word.size(), value, 16);
    if (error != std::errc() || end != word.data() + word.size())
        return std::nullopt;
    return value;
}

// Letters, digits, '_', '.' and '$', with no leading digit, so an address such as "0x100" is never
// taken for a name.
bool isSymbolName(std::string_view word) {
    if (word.empty() || (word[0] >= '0' && word[0] <= '9'))
        return false;
    return std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '.' || c == '$';
    });
}

// Which memory an input section's name belongs to; nullopt for code and
// everything else that holds no data symbols.
std::optional<SymbolMemory> sectionMemory(std::string_view name) {
    // ".data.buf" belongs to ".data" but ".database" does not; index base.size() exists because a
    // name that starts with base and differs from it is longer.
    const auto is = [&](std::string_view base) {
        return name == base || (name.starts_with(base) && name[base.size()] == '.');
    };
    if (is(".data") || is(".bss") || name == "COMMON" || is(".noinit") || is(".sdata") ||
        is(".sbss"))
        return SymbolMemory::Ram;
    if (is(".rodata") || is(".progmem") || is(".progmem.data"))
        return SymbolMemory::Code;
    if (is(".eeprom"))
        return SymbolMemory::Eeprom;
    return std::nullopt;
}

// symbols holds (address, name) pairs in file order until readGnuMap sorts them.
struct InputSection {
    SymbolMemory memory = SymbolMemory::Ram;
    uint64_t address = 0;
    uint64_t size = 0;
    bool common = false;
    std::vector<std::pair<uint64_t, std::string>> symbols;
};

// Splits at '\n' and drops one trailing '\r', so CRLF files read alike; a final '\n' does not give
// an empty last line.
class Lines {
public:
    explicit Lines(std::string_view text) : m_text(text) {}
    bool next(std::string_view& line) {
        if (m_pos >= m_text.size())
            return false;
        size_t end = m_text.find('\n', m_pos);
        if (end == std::string_view::npos)
            end = m_text.size();
        line = m_text.substr(m_pos, end - m_pos);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        m_pos = end + 1;
        return true;
    }

private:
    std::string_view m_text;
    size_t m_pos = 0;
};

// Sizes of the table "Allocating common symbols": name, size, file; a long
// name stands alone with size and file on the next line.
std::map<std::string, uint64_t, std::less<>> commonSizes(std::string_view text) {
    std::map<std::string, uint64_t, std::less<>> sizes;
    constexpr std::string_view heading = "Allocating common symbols";
    size_t start = text.starts_with(heading) ? 0 : text.find("\n" + std::string(heading));
    if (start == std::string_view::npos)
        return sizes;
    if (text[start] == '\n')
        ++start;
    Lines lines(text.substr(start));
    std::string_view line;
    lines.next(line); // the heading
    std::string pending;
    while (lines.next(line)) {
        const auto w = words(line);
        if (w.empty())
            continue;
        if (w[0] == "Common" && w.size() > 1 && w[1] == "symbol")
            continue;
        if (!line.starts_with(' ') && w.size() == 1 && isSymbolName(w[0])) {
            pending = std::string(w[0]);
            continue;
        }
        if (line.starts_with(' ') && !pending.empty() && w.size() >= 1) {
            if (const auto size = hexNumber(w[0]))
                sizes.emplace(pending, *size);
            pending.clear();
            continue;
        }
        if (w.size() >= 2 && isSymbolName(w[0])) {
            if (const auto size = hexNumber(w[1])) {
                sizes.emplace(std::string(w[0]), *size);
                continue;
            }
        }
        break; // the next part of the map
    }
    return sizes;
}

} // namespace

// Only the text before the map is searched for the common-symbol table.
SymbolRead readGnuMap(std::string_view text) {
    SymbolRead result;
    const size_t mapStart = text.find("Linker script and memory map");
    if (mapStart == std::string_view::npos) {
        result.kind = SymbolRead::NotMap;
        return result;
    }
    // Any "elf32-avr" in the text turns on the AVR address spaces.
    const bool avr = text.find("elf32-avr") != std::string_view::npos;
    const auto common = commonSizes(text.substr(0, mapStart));
    SymbolTable& table = result.table;
    table.detail = SymbolTable::Detail::MapFile;

    std::vector<InputSection> sections;
    bool inData = false; // the last input section holds data
    std::string pendingInput;
    Lines lines(text.substr(mapStart));
    std::string_view line;
    // at is the index of the address word. The section is kept only when its name maps to a memory
    // and both address and size parse; otherwise inData goes false, so symbol lines are ignored
    // until the next section.
    const auto startSection = [&](std::string_view name, const std::vector<std::string_view>& w,
                                  size_t at) {
        pendingInput.clear();
        const auto memory = sectionMemory(name);
        const auto address = w.size() > at ? hexNumber(w[at]) : std::nullopt;
        const auto size = w.size() > at + 1 ? hexNumber(w[at + 1]) : std::nullopt;
        inData = memory && address && size;
        if (inData)
            sections.push_back({*memory, *address, *size, name == "COMMON", {}});
    };
    while (lines.next(line)) {
        if (line.empty())
            continue;
        const auto w = words(line);
        if (w.empty())
            continue;
        if (line[0] != ' ') {
            // An output section, a LOAD line or the like: input sections follow.
            inData = false;
            pendingInput.clear();
            continue;
        }
        // Exactly one leading blank marks an input-section line.
        if (line.size() > 1 && line[1] != ' ') {
            // " name address size file", or " name" alone when it is long.
            if (w[0].starts_with("*")) {
                inData = false; // a pattern of the script, or *fill*
                pendingInput.clear();
                continue;
            }
            if (w.size() == 1) {
                pendingInput = std::string(w[0]);
                inData = false;
                continue;
            }
            startSection(w[0], w, 1);
            continue;
        }
        // A longer-indented line right after a long name carries that section's address and size,
        // so it starts at word 0.
        if (!pendingInput.empty()) {
            const std::string name = pendingInput;
            startSection(name, w, 0);
            continue;
        }
        // "                0x00800100                name": a symbol; assignments
        // and PROVIDE lines have more words.
        if (!inData || w.size() != 2 || !isSymbolName(w[1]))
            continue;
        // inData is true only right after a push, so sections.back() exists here.
        if (const auto address = hexNumber(w[0]))
            sections.back().symbols.emplace_back(*address, std::string(w[1]));
    }

    for (InputSection& section : sections) {
        auto& symbols = section.symbols;
        std::stable_sort(symbols.begin(), symbols.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        const uint64_t end = section.address + section.size;
        for (size_t i = 0; i < symbols.size(); ++i) {
            const auto& [address, name] = symbols[i];
            uint64_t next = end;
            // The next strictly higher address is used, so aliases each get the full gap: symbols
            // at 0x100, 0x100 and 0x108 in a section ending at 0x110 all get 8.
            for (size_t j = i + 1; j < symbols.size(); ++j)
                if (symbols[j].first > address) {
                    next = symbols[j].first;
                    break;
                }
            uint64_t size = next > address ? next - address : 0;
            // A common symbol takes its size from the table when listed there.
            if (section.common)
                if (const auto found = common.find(name); found != common.end())
                    size = found->second;
            // Symbols outside their section's range and those with no size are dropped.
            if (size == 0 || address < section.address || address >= end)
                continue;
            uint64_t shown = address;
            SymbolMemory memory = section.memory;
            // As in the ELF reader, 0x800100 in .data shows as Ram 0x100. Addresses below the RAM
            // space keep the memory their section name gave.
            if (avr) {
                if (address >= kAvrEepromEnd)
                    continue;
                if (address >= kAvrEepromOffset) {
                    shown -= kAvrEepromOffset;
                    memory = SymbolMemory::Eeprom;
                } else if (address >= kAvrRamOffset) {
                    shown -= kAvrRamOffset;
                    memory = SymbolMemory::Ram;
                }
            }
            table.symbols.push_back({name, shown, size, "", ValueKind::Bytes, memory, false});
        }
    }
    if (table.symbols.empty())
        result.kind = SymbolRead::NoSymbols;
    return result;
}
