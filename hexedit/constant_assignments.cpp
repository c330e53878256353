/*
 * Turns assignment text into ConstantAssignment values and writes them into the value cells of a
 * constant grid. parseConstantAssignment handles one "NAME[k]=V,..." text, and parseAssignmentText
 * runs it over the lines of a values file. assignConstantValues maps each name through the
 * ConstantList to the grid rows that itemRows finds, checking every assignment before writing any
 * cell. Values stay as the trimmed text that was given.
 */
#include "hexedit/constant_assignments.h"

#include "app/text_to_int.h"
#include "hexedit/constant_editor.h"

#include <charconv>

namespace {

std::string_view trimmed(std::string_view text) {
    return trimCell(text);
}

// Stores the message only when a destination was given; its false result is not used here, since
// the callers return nullopt themselves.
bool fail(std::string* error, std::string text) {
    if (error)
        *error = std::move(text);
    return false;
}

// The grid rows of each list item: its head row, and how many value cells
// follow it (0 when the value stands in the head row).
struct ItemRows {
    int head = 0;
    size_t elements = 0;
};

// A row with a non-empty Number cell starts an item, and rows with an empty one count as its value
// cells. Number cells "1", "", "", "2" give {1, 2} and {4, 0}; empty-number rows before the first
// item belong to none. The cell is tested raw, without trimming.
std::vector<ItemRows> itemRows(const TextGrid& grid) {
    std::vector<ItemRows> rows;
    for (int row = 1; row <= grid.lastRow(); ++row) {
        if (!grid.cell(ConstCol::Number, row).empty())
            rows.push_back({row, 0});
        else if (!rows.empty())
            ++rows.back().elements;
    }
    return rows;
}

} // namespace

std::optional<ConstantAssignment> parseConstantAssignment(std::string_view text,
                                                          std::string* error) {
    // Only the first '=' splits, so any later '=' falls into the values.
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        fail(error, "no \"=\" between name and value");
        return std::nullopt;
    }
    ConstantAssignment a;
    std::string_view name = trimmed(text.substr(0, equals));
    // "LUT [ 3 ] = 5, 6" gives name "LUT", firstElement 3 and values "5" and "6". The index must
    // be decimal digits only, so "[]", "[0x3]" or an index too large for size_t is refused.
    if (!name.empty() && name.back() == ']') {
        const size_t open = name.rfind('[');
        if (open == std::string_view::npos) {
            fail(error, "\"]\" without \"[\"");
            return std::nullopt;
        }
        // name.size() - open - 2 is the length of the text between '[' and the final ']'.
        const std::string_view index = trimmed(name.substr(open + 1, name.size() - open - 2));
        size_t k = 0;
        const auto [end, ec] = std::from_chars(index.data(), index.data() + index.size(), k);
        if (index.empty() || ec != std::errc() || end != index.data() + index.size()) {
            fail(error, "element index \"" + std::string(index) + "\" is not a decimal number");
            return std::nullopt;
        }
        a.firstElement = k;
        a.indexed = true;
        name = trimmed(name.substr(0, open));
    }
    if (name.empty()) {
        fail(error, "no constant name before \"=\"");
        return std::nullopt;
    }
    a.name = std::string(name);
    std::string_view values = text.substr(equals + 1);
    // Each comma-separated piece must be non-empty and convert, so a trailing comma as in "A=1,"
    // is refused as an empty value.
    while (true) {
        const size_t comma = values.find(',');
        const std::string_view value = trimmed(values.substr(0, comma));
        if (value.empty()) {
            fail(error, "empty value for \"" + a.name + "\"");
            return std::nullopt;
        }
        if (!tryTextToInt(value)) {
            fail(error,
                 "value \"" + std::string(value) + "\" of \"" + a.name + "\" is not an integer");
            return std::nullopt;
        }
        // Values are kept as text; conversion and the low-8-bit cut happen when the grid is
        // applied.
        a.values.emplace_back(value);
        if (comma == std::string_view::npos)
            break;
        values = values.substr(comma + 1);
    }
    return a;
}

AssignmentText parseAssignmentText(std::string_view text) {
    AssignmentText result;
    size_t pos = 0, lineNumber = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // Line numbers count every line, blank and comment ones included, so they match the file
        // as shown in an editor.
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::string_view content = trimmed(line);
        if (content.empty() || content.front() == '#' || content.front() == ';')
            continue;
        std::string error;
        // The untrimmed line is passed on; parseConstantAssignment trims the name and the values
        // itself.
        auto assignment = parseConstantAssignment(line, &error);
        if (!assignment) {
            result.badLine = lineNumber;
            result.error = error;
            // Assignments read before the bad line stay in the result, next to badLine and error.
            return result;
        }
        assignment->line = lineNumber;
        result.assignments.push_back(std::move(*assignment));
    }
    return result;
}

AssignOutcome assignConstantValues(const ConstantList& list, TextGrid& grid,
                                   const std::vector<ConstantAssignment>& assignments) {
    // rows[i] belongs to the i-th item of the list. This holds for a grid FetchConstants built,
    // which has one Number-bearing head row per item, in list order.
    const std::vector<ItemRows> rows = itemRows(grid);
    // Every assignment is checked before a cell changes.
    std::vector<std::vector<int>> cells(assignments.size());
    for (size_t i = 0; i < assignments.size(); ++i) {
        const ConstantAssignment& a = assignments[i];
        const auto item = list.find(a.name);
        if (!item || *item >= rows.size())
            return {AssignOutcome::UnknownName, i, "no constant named \"" + a.name + "\""};
        const ItemRows& at = rows[*item];
        // kNoValue in the head's value cell is what FetchConstants writes for a constant outside
        // the ROM.
        if (grid.cell(ConstCol::Value, at.head) == kNoValue)
            return {AssignOutcome::OutsideRom, i,
                    "constant \"" + a.name + "\" (address " + list.items()[*item].address +
                        ", length " + list.items()[*item].length + ") does not fit in the ROM"};
        const size_t bytes = at.elements == 0 ? 1 : at.elements;
        // Written as a subtraction so that a large firstElement cannot overflow the sum. With 4
        // bytes, "A[3]=5,6" gives 2 values against 4 - 3, refused as bytes 3 to 4.
        if (a.firstElement >= bytes || a.values.size() > bytes - a.firstElement)
            return {AssignOutcome::TooManyValues, i,
                    "constant \"" + a.name + "\" has " + std::to_string(bytes) +
                        (bytes == 1 ? " byte" : " bytes") + ", values given for bytes " +
                        std::to_string(a.firstElement) + " to " +
                        std::to_string(a.firstElement + a.values.size() - 1)};
        // A one-byte constant takes its value in the head row; element k of a longer one sits at
        // head + 1 + k.
        for (size_t k = 0; k < a.values.size(); ++k)
            cells[i].push_back(
                at.elements == 0 ? at.head : at.head + 1 + static_cast<int>(a.firstElement + k));
    }
    // In this second pass nothing can fail; when two assignments name the same cell, the later one
    // wins.
    for (size_t i = 0; i < assignments.size(); ++i)
        for (size_t k = 0; k < assignments[i].values.size(); ++k)
            grid.setCell(ConstCol::Value, cells[i][k], assignments[i].values[k]);
    return {};
}
