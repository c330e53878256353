// The settings file as found on disk, read, then one key written and read back.
//
// Input: three lines naming the section, key and value to write, then the
// file's bytes.

#include "app/ascii.h"
#include "app/ini_file.h"
#include "led/glyph_list.h"
#include "tests/fuzz/fuzz_support.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace {

// Enough names to reach every kind of line without making each run slow:
// every read opens and parses the whole file again.
constexpr size_t kMaxChecked = 24;

using Pairs = std::vector<std::pair<std::string, std::string>>;

std::string_view takeLine(std::string_view& rest) {
    const size_t lf = rest.find('\n');
    const std::string_view line = rest.substr(0, lf);
    rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
    return line;
}

bool hasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// Sections by name as the file resolves them: the first of each name.
std::map<std::string, Pairs> readAll(const IniFile& ini, const std::vector<std::string>& sections) {
    std::map<std::string, Pairs> out;
    for (size_t i = 0; i < sections.size() && i < kMaxChecked; ++i)
        out[sections[i]] = ini.readSectionPairs(sections[i]);
    return out;
}

void checkReads(const IniFile& ini, const std::vector<std::string>& sections) {
    for (size_t i = 0; i < sections.size() && i < kMaxChecked; ++i) {
        const std::string& section = sections[i];
        FUZZ_CHECK(section.find(']') == std::string::npos && !hasLineBreak(section));
        FUZZ_CHECK(trimBlanks(section) == section);
        FUZZ_CHECK(ini.sectionExists(section));
        const Pairs pairs = ini.readSectionPairs(section);
        for (size_t k = 0; k < pairs.size() && k < kMaxChecked; ++k) {
            const auto& [key, value] = pairs[k];
            FUZZ_CHECK(!hasLineBreak(key) && !hasLineBreak(value));
            FUZZ_CHECK(key.find('=') == std::string::npos);
            FUZZ_CHECK(trimBlanks(key) == key && trimBlanks(value) == value);
            FUZZ_CHECK(!key.starts_with(';') && !key.starts_with('['));
            FUZZ_CHECK(ini.valueExists(section, key));
            // The first key of that name wins.
            const auto first = std::find_if(pairs.begin(), pairs.end(), [&](const auto& p) {
                return equalsIgnoreCase(p.first, pairs[k].first);
            });
            FUZZ_CHECK(ini.readString(section, key, "\x01") == first->second);
        }
    }
}

// A write leaves every byte outside one spot as it was; replacing a key's
// value changes no line break, adding a key or section removes nothing.
void checkOneSpotChanged(const std::string& before, const std::string& after, bool replaced) {
    size_t prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix])
        ++prefix;
    size_t suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    const std::string_view removed =
        std::string_view(before).substr(prefix, before.size() - prefix - suffix);
    const std::string_view added =
        std::string_view(after).substr(prefix, after.size() - prefix - suffix);
    if (replaced)
        FUZZ_CHECK(!hasLineBreak(removed) && !hasLineBreak(added));
    else
        FUZZ_CHECK(removed.empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::scratchPath("settings.INI");
    std::string_view rest = fuzz::asText(data, size);
    const std::string section(takeLine(rest));
    const std::string key(takeLine(rest));
    const std::string value(takeLine(rest));
    const std::string before(rest);
    fuzz::writeBytes(path, before);

    IniFile ini(path);
    const std::vector<std::string> sections = ini.readSections();
    checkReads(ini, sections);

    const bool fits = !trimBlanks(section).empty() && section.find(']') == std::string::npos &&
                      !hasLineBreak(section) && keyFitsSettings(key) && !hasLineBreak(value) &&
                      trimBlanks(value) == value;
    if (!fits)
        return 0;

    const std::map<std::string, Pairs> pairsBefore = readAll(ini, sections);
    const bool sectionExisted = ini.sectionExists(section);
    const bool keyExisted = ini.valueExists(section, key);
    ini.writeString(section, key, value);
    const std::string after = fuzz::readBytes(path);

    FUZZ_CHECK(ini.readString(section, key, "\x01") == value);
    FUZZ_CHECK(ini.valueExists(section, key));
    checkOneSpotChanged(before, after, keyExisted);

    std::vector<std::string> sectionsAfter = ini.readSections();
    if (!sectionExisted) {
        FUZZ_CHECK(!sectionsAfter.empty() && sectionsAfter.back() == trimBlanks(section));
        sectionsAfter.pop_back();
    }
    FUZZ_CHECK(sectionsAfter == sections);

    // Every other key keeps its value and place; the written one takes the
    // place of the first of its name, or goes last in its section.
    const std::string writtenKey(trimBlanks(key));
    for (const auto& [name, pairs] : pairsBefore) {
        Pairs expected = pairs;
        if (equalsIgnoreCase(name, trimBlanks(section))) {
            const auto first = std::find_if(expected.begin(), expected.end(), [&](const auto& p) {
                return equalsIgnoreCase(p.first, writtenKey);
            });
            if (first != expected.end())
                *first = {writtenKey, value};
            else
                expected.emplace_back(writtenKey, value);
        }
        FUZZ_CHECK(ini.readSectionPairs(name) == expected);
    }
    if (!sectionExisted)
        FUZZ_CHECK(ini.readSectionPairs(section) == Pairs{{writtenKey, value}});

    // Numbers come back as written, the extremes included.
    int32_t number = 0;
    std::memcpy(&number, value.data(), std::min(value.size(), sizeof number));
    ini.writeInteger(section, key, number);
    FUZZ_CHECK(ini.readInteger(section, key, number == 0 ? 1 : 0) == number);
    return 0;
}
