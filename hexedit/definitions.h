#pragma once

#include "hexedit/constant_list.h"
#include "hexedit/text_grid.h"

#include <cstdint>
#include <string>

class IniFile;

// Columns of the definition grid on the settings page.
namespace VarCol {
constexpr int Number = 0;
constexpr int Name = 1;
constexpr int Address = 2;
constexpr int Value = 3;
constexpr int Type = 4;
constexpr int Length = 5;
constexpr int Display = 6;
constexpr int Memory = 7;
constexpr int Count = 8;
} // namespace VarCol

// One constant or variable of the definition grid, every field as its text.
// Only name, address and length travel beyond the settings page.
struct ConstantDefinition {
    std::string number;
    std::string name;
    std::string address;
    std::string value;
    std::string type;
    std::string length;
    std::string display;
    std::string memory;
    friend bool operator==(const ConstantDefinition&, const ConstantDefinition&) = default;
};

// The definition grid with its header row and one empty data row.
TextGrid makeDefinitionGrid();

ConstantDefinition definitionAt(const TextGrid& grid, int row);
void setDefinition(TextGrid& grid, int row, const ConstantDefinition& d);

// The cells a new row gets: number = its row index, "0000", "0", "char", "1",
// "Hex" and the memory given ("RAM" or "CODE"); the name is the one given.
ConstantDefinition newDefinition(int row, std::string name, std::string memory);

// The type name the map readers give a symbol of `length` bytes.
std::string typeNameForLength(int64_t length);

// "添加": the row after the last named one (appended when there is none)
// becomes a new "RAM" row, keeping its name. Returns where the cursor goes.
GridPosition AddDefinitionRow(TextGrid& grid);

// Enter in the grid on `row`. Returns where the cursor goes; a column of -1
// means the cursor keeps its column.
GridPosition EnterInGrid(TextGrid& grid, int row);

// "删除" on `row`, no question asked. Returns false when the only data row
// was cleared (the page then disables saving).
bool DeleteDefinitionRow(TextGrid& grid, int row);

// "清除": one empty data row.
void ClearDefinitions(TextGrid& grid);

// A faulty definition row: its message and the column the grid moves to.
struct DefinitionFault {
    enum Kind { None, NeedName, BadAddress, BadLength };
    Kind kind = None;
    int row = 0;
    int column = 0;
    explicit operator bool() const { return kind != None; }
    // "Need constant name.", "Please input an avail address." or
    // "Please input an avail length."; empty for None.
    std::string message() const;
};

// The checks of a definition: a non-empty name (trimmed first when
// `trimName`), "0x" + address converting, the length converting as it stands.
// `lengthColumn` is where the grid goes for a bad length.
DefinitionFault checkDefinition(int row, const std::string& name, const std::string& address,
                                const std::string& length, bool trimName, int lengthColumn);

// False when the grid is one data row without a name: "添加到列表" and "保存"
// then do nothing.
bool holdsDefinitions(const TextGrid& grid);

// "添加到列表": each data row from the top is checked (trimmed name) and
// merged into the list; the first fault stops it, rows before it stay merged.
// Rows sharing a name: the first of them wins. Nothing happens when the only
// data row has no name.
DefinitionFault SendDefinitionsToList(const TextGrid& grid, ConstantList& list);

// How a save to the settings file ended.
struct SettingsSave {
    enum Kind { Written, NothingToSave, BadRow, Refused, WriteFailed };
    Kind kind = Written;
    DefinitionFault fault; // for BadRow
    std::string message;   // for Refused and WriteFailed
    bool written() const { return kind == Written; }
};

// "保存": every row is checked before anything is written; a faulty row or a
// name the settings file cannot hold leaves the file as it was. Otherwise
// "Constants" is rewritten with the names (row index as value) and each
// name's section gets "Address" and "Length".
SettingsSave SaveDefinitions(IniFile& ini, const TextGrid& grid);

// "载入": merges the names of "Constants" into the grid (first row of the
// same trimmed name, else the first empty row, else a new row). Returns the
// number of names read.
int LoadDefinitions(const IniFile& ini, TextGrid& grid);
