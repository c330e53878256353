#pragma once

#include <optional>
#include <string>
#include <vector>

// Ordered "name=index" list shared by the serial and HEX editor tools
// (radixes, variable types, memory kinds).
class LookupList {
public:
    LookupList() = default;
    explicit LookupList(std::vector<std::string> names);

    // "Hex=0" style lines, in order.
    std::vector<std::string> lines() const;
    size_t size() const { return m_names.size(); }
    const std::vector<std::string>& names() const { return m_names; }

    // Name of the entry whose index is `index`; empty when there is none.
    std::string nameAt(int index) const;
    // Index of `name`, matched without regard to ASCII case; nullopt when absent.
    std::optional<int> indexOf(const std::string& name) const;

private:
    std::vector<std::string> m_names;
};

LookupList makeRadixList();
LookupList makeTypeList();
LookupList makeMemoryList();
