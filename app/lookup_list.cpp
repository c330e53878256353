/*
 * Holds an ordered list of names whose positions are their indexes, with lookups both ways and
 * factories for the radix, type and memory lists.
 */
#include "app/lookup_list.h"

#include "app/ascii.h"

LookupList::LookupList(std::vector<std::string> names) : m_names(std::move(names)) {}

std::vector<std::string> LookupList::lines() const {
    std::vector<std::string> out;
    out.reserve(m_names.size());
    for (size_t i = 0; i < m_names.size(); ++i)
        out.push_back(m_names[i] + "=" + std::to_string(i));
    return out;
}

std::string LookupList::nameAt(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_names.size())
        return {};
    return m_names[static_cast<size_t>(index)];
}

std::optional<int> LookupList::indexOf(const std::string& name) const {
    // The first matching entry wins, so a repeated name never yields its later index.
    for (size_t i = 0; i < m_names.size(); ++i)
        if (equalsIgnoreCase(m_names[i], name))
            return static_cast<int>(i);
    return std::nullopt;
}

LookupList makeRadixList() {
    return LookupList({"Hex", "Dec", "Bin"});
}

LookupList makeTypeList() {
    return LookupList({"char", "int", "long", "float", "double", "BitMask", "Array/Struct"});
}

LookupList makeMemoryList() {
    return LookupList({"RAM", "EEPROM", "CODE"});
}
