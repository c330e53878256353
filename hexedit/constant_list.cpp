/*
 * Keeps the constants list as a vector whose number fields are 1-based positions as text. merge
 * updates an item found by exact name or appends one numbered size+1, removeAt erases and
 * renumbers, and ConstantMerge forwards one batch while skipping repeated names.
 */
#include "hexedit/constant_list.h"

#include <algorithm>

std::optional<size_t> ConstantList::find(std::string_view name) const {
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].name == name)
            return i;
    return std::nullopt;
}

void ConstantList::merge(const std::string& name, const std::string& address,
                         const std::string& length) {
    if (const auto i = find(name)) {
        m_items[*i].address = address;
        m_items[*i].length = length;
        return;
    }
    m_items.push_back({std::to_string(m_items.size() + 1), name, address, length});
}

void ConstantList::removeAt(std::vector<size_t> positions) {
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    // Erasing from the highest position down keeps the lower positions valid: removing {2,0} from
    // three items erases index 2, then 0, and leaves the old item 1, renumbered "1".
    for (auto it = positions.rbegin(); it != positions.rend(); ++it)
        if (*it < m_items.size())
            m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(*it));
    for (size_t i = 0; i < m_items.size(); ++i)
        m_items[i].number = std::to_string(i + 1);
}

bool ConstantMerge::add(const std::string& name, const std::string& address,
                        const std::string& length) {
    if (std::find(m_seen.begin(), m_seen.end(), name) != m_seen.end())
        return false;
    m_seen.push_back(name);
    m_list.merge(name, address, length);
    return true;
}
