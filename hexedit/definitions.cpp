/*
 * Works the settings page's definition grid, whose data rows start at 1 and whose number cell
 * holds the row index as text. Row helpers add, fill, delete and clear rows and tell the page
 * where the cursor goes, and checkDefinition tests a row's name, hexadecimal address and decimal
 * length. From there, rows go into the ConstantList through ConstantMerge, or into the settings
 * file and back through the constant_store functions.
 */
#include "hexedit/definitions.h"

#include "app/ini_file.h"
#include "app/lookup_list.h"
#include "app/text_to_int.h"
#include "hexedit/constant_store.h"

#include <QtGlobal>

#include <algorithm>

TextGrid makeDefinitionGrid() {
    return TextGrid(
        VarCol::Count,
        {QT_TRANSLATE_NOOP("GridHeaders", "序号"), QT_TRANSLATE_NOOP("GridHeaders", "名称"),
         QT_TRANSLATE_NOOP("GridHeaders", "地址/偏移"), QT_TRANSLATE_NOOP("GridHeaders", "值"),
         QT_TRANSLATE_NOOP("GridHeaders", "类型"), QT_TRANSLATE_NOOP("GridHeaders", "长度"),
         QT_TRANSLATE_NOOP("GridHeaders", "显示"), QT_TRANSLATE_NOOP("GridHeaders", "内存")});
}

ConstantDefinition definitionAt(const TextGrid& grid, int row) {
    return {grid.cell(VarCol::Number, row),  grid.cell(VarCol::Name, row),
            grid.cell(VarCol::Address, row), grid.cell(VarCol::Value, row),
            grid.cell(VarCol::Type, row),    grid.cell(VarCol::Length, row),
            grid.cell(VarCol::Display, row), grid.cell(VarCol::Memory, row)};
}

void setDefinition(TextGrid& grid, int row, const ConstantDefinition& d) {
    grid.setCell(VarCol::Number, row, d.number);
    grid.setCell(VarCol::Name, row, d.name);
    grid.setCell(VarCol::Address, row, d.address);
    grid.setCell(VarCol::Value, row, d.value);
    grid.setCell(VarCol::Type, row, d.type);
    grid.setCell(VarCol::Length, row, d.length);
    grid.setCell(VarCol::Display, row, d.display);
    grid.setCell(VarCol::Memory, row, d.memory);
}

ConstantDefinition newDefinition(int row, std::string name, std::string memory) {
    return {std::to_string(row), std::move(name), "0000", "0", "char", "1", "Hex",
            std::move(memory)};
}

// Lengths 1, 2 and 4 pick the type list's first three names; any other length, such as 3 or 8,
// picks its seventh.
std::string typeNameForLength(int64_t length) {
    const LookupList types = makeTypeList();
    switch (length) {
    case 1:
        return types.nameAt(0);
    case 2:
        return types.nameAt(1);
    case 4:
        return types.nameAt(2);
    default:
        return types.nameAt(6);
    }
}

namespace {

void fillNewRow(TextGrid& grid, int row, const char* memory) {
    // The row keeps its name; every other cell, the number included, is set to the defaults of
    // newDefinition.
    setDefinition(grid, row, newDefinition(row, grid.cell(VarCol::Name, row), memory));
}

bool hasText(const TextGrid& grid, int col, int row) {
    return !trimCell(grid.cell(col, row)).empty();
}

} // namespace

GridPosition AddDefinitionRow(TextGrid& grid) {
    // Finds the last named data row, reaching 0 when none is named, and fills the row after it,
    // appending only when that row lies past the end; with names only in row 1 of three rows, row
    // 2 is reused.
    int named = grid.lastRow();
    while (named > 0 && !hasText(grid, VarCol::Name, named))
        --named;
    int target = named + 1;
    if (target > grid.lastRow())
        target = grid.appendRow();
    fillNewRow(grid, target, "RAM");
    return {VarCol::Name, target};
}

GridPosition EnterInGrid(TextGrid& grid, int row) {
    if (!grid.isDataRow(row))
        return {VarCol::Name, row};
    // A row with both number and name is complete: Enter on the last row appends a RAM row, and
    // elsewhere the cursor moves down keeping its column. An incomplete row is filled in place
    // with defaults and CODE.
    if (hasText(grid, VarCol::Number, row) && hasText(grid, VarCol::Name, row)) {
        if (row == grid.lastRow()) {
            const int added = grid.appendRow();
            fillNewRow(grid, added, "RAM");
            return {VarCol::Name, added};
        }
        return {-1, row + 1};
    }
    fillNewRow(grid, row, "CODE");
    return {VarCol::Name, row};
}

bool DeleteDefinitionRow(TextGrid& grid, int row) {
    if (!grid.isDataRow(row))
        return true;
    // The only data row is cleared instead of removed, so the grid never loses its last data row.
    if (grid.dataRowCount() == 1) {
        grid.clearRow(row);
        return false;
    }
    grid.removeRow(row);
    // Rows below shift up and are renumbered by index: deleting row 2 of 4 leaves the old rows 3
    // and 4 numbered "2" and "3".
    for (int r = row; r <= grid.lastRow(); ++r)
        grid.setCell(VarCol::Number, r, std::to_string(r));
    return true;
}

void ClearDefinitions(TextGrid& grid) {
    grid.clearData();
}

std::string DefinitionFault::message() const {
    switch (kind) {
    case None:
        return {};
    case NeedName:
        return "Need constant name.";
    case BadAddress:
        return "Please input an avail address.";
    case BadLength:
        return "Please input an avail length.";
    }
    return {};
}

DefinitionFault checkDefinition(int row, const std::string& name, const std::string& address,
                                const std::string& length, bool trimName, int lengthColumn) {
    // trimName decides whether a name of blanks counts as missing; the fault carries the row and
    // the column to send the grid to, and lengthColumn lets each grid name its own.
    const std::string_view n = trimName ? trimCell(name) : std::string_view(name);
    if (n.empty())
        return {DefinitionFault::NeedName, row, 1};
    if (!tryHexTextToInt(address))
        return {DefinitionFault::BadAddress, row, 2};
    if (!tryTextToInt(length))
        return {DefinitionFault::BadLength, row, lengthColumn};
    return {DefinitionFault::None, row, 0};
}

bool holdsDefinitions(const TextGrid& grid) {
    // A single data row without a name holds nothing, even if its other cells are filled.
    return grid.dataRowCount() > 1 || hasText(grid, VarCol::Name, 1);
}

DefinitionFault SendDefinitionsToList(const TextGrid& grid, ConstantList& list) {
    if (!holdsDefinitions(grid))
        return {};
    ConstantMerge merge(list);
    for (int row = 1; row <= grid.lastRow(); ++row) {
        const ConstantDefinition d = definitionAt(grid, row);
        // The first faulty row ends the press; rows merged before it stay in the list.
        if (const auto fault =
                checkDefinition(row, d.name, d.address, d.length, true, VarCol::Length))
            return fault;
        merge.add(std::string(trimCell(d.name)), d.address, d.length);
    }
    return {};
}

SettingsSave SaveDefinitions(IniFile& ini, const TextGrid& grid) {
    SettingsSave result;
    if (!holdsDefinitions(grid)) {
        result.kind = SettingsSave::NothingToSave;
        return result;
    }
    // A faulty row must not cost the list saved before: check all rows first.
    std::vector<StoredConstant> entries;
    for (int row = 1; row <= grid.lastRow(); ++row) {
        const ConstantDefinition d = definitionAt(grid, row);
        if (const auto fault =
                checkDefinition(row, d.name, d.address, d.length, false, VarCol::Length)) {
            result.kind = SettingsSave::BadRow;
            result.fault = fault;
            return result;
        }
        // Names compare exactly and untrimmed, and the first row of a name wins with its row
        // number as the order: if row 2 repeats row 1's name, rows 1 and 3 are saved with orders
        // "1" and "3".
        const bool seen = std::any_of(entries.begin(), entries.end(),
                                      [&](const StoredConstant& e) { return e.name == d.name; });
        if (!seen)
            entries.push_back({d.name, std::to_string(row), d.address, d.length});
    }
    const StoreResult stored = writeStoredConstants(ini, "", entries);
    result.message = stored.message;
    // A Written result leaves kind at its default, and the message is copied in every case.
    if (stored.kind == StoreResult::Refused)
        result.kind = SettingsSave::Refused;
    else if (stored.kind == StoreResult::WriteFailed)
        result.kind = SettingsSave::WriteFailed;
    return result;
}

int LoadDefinitions(const IniFile& ini, TextGrid& grid) {
    const std::vector<StoredConstant> stored = readStoredConstants(ini, "");
    for (const StoredConstant& s : stored) {
        int row = 1;
        // Stops at the first row whose trimmed name equals the stored name exactly or is empty,
        // whichever comes first.
        while (row <= grid.lastRow()) {
            const std::string_view name = trimCell(grid.cell(VarCol::Name, row));
            if (name == s.name || name.empty())
                break;
            ++row;
        }
        // With no such row, a fully filled row is appended with memory CODE.
        if (row > grid.lastRow()) {
            row = grid.appendRow();
            setDefinition(
                grid, row,
                {std::to_string(row), s.name, s.address, "0", "char", s.length, "Hex", "CODE"});
            continue;
        }
        // An empty row is filled like a new one; a row found by name keeps its value, type,
        // display and memory, and takes only its address and length from the file.
        if (trimCell(grid.cell(VarCol::Name, row)).empty()) {
            grid.setCell(VarCol::Number, row, std::to_string(row));
            grid.setCell(VarCol::Name, row, s.name);
            grid.setCell(VarCol::Value, row, "0");
            grid.setCell(VarCol::Type, row, "char");
            grid.setCell(VarCol::Display, row, "Hex");
            grid.setCell(VarCol::Memory, row, "CODE");
        }
        grid.setCell(VarCol::Address, row, s.address);
        grid.setCell(VarCol::Length, row, s.length);
    }
    return static_cast<int>(stored.size());
}
