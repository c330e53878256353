#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One entry of the editor's constants list: all four fields as the list
// shows them (number from 1, hexadecimal address without prefix, decimal
// length).
struct ConstantItem {
    std::string number;
    std::string name;
    std::string address;
    std::string length;
    friend bool operator==(const ConstantItem&, const ConstantItem&) = default;
};

// The constants list. Names match exactly and case-sensitively.
class ConstantList {
public:
    const std::vector<ConstantItem>& items() const { return m_items; }
    size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }

    // The first item of that name.
    std::optional<size_t> find(std::string_view name) const;
    // An item of that name gets the address and length; otherwise a new item
    // is appended, numbered after the items before it.
    void merge(const std::string& name, const std::string& address, const std::string& length);
    // Removes the items at `positions` (in any order, duplicates ignored) and
    // numbers the rest 1, 2, 3, ...
    void removeAt(std::vector<size_t> positions);
    void clear() { m_items.clear(); }

private:
    std::vector<ConstantItem> m_items;
};

// One batch of merges into the list (one press of a button): when several
// entries of the batch share a name, the first of them wins and the later
// ones are passed over, the way the settings file keeps the first of two
// equal keys.
class ConstantMerge {
public:
    explicit ConstantMerge(ConstantList& list) : m_list(list) {}
    // False when an earlier entry of this batch had the same name.
    bool add(const std::string& name, const std::string& address, const std::string& length);

private:
    ConstantList& m_list;
    std::vector<std::string> m_seen;
};
