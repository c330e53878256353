#pragma once

#include "hexedit/constant_list.h"
#include "hexedit/definitions.h"
#include "hexedit/hex_patch.h"
#include "hexedit/text_grid.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Columns of the editor grid.
namespace ConstCol {
constexpr int Number = 0;
constexpr int Name = 1;
constexpr int Address = 2;
constexpr int Value = 3;
constexpr int Length = 4;
constexpr int Display = 5;
constexpr int Count = 6;
} // namespace ConstCol

// The editor grid with its header row and one empty data row.
TextGrid makeConstantGrid();

// The value shown for a byte the ROM does not hold.
inline constexpr std::string_view kNoValue = "--";

// Definition mode: "添加变量". Returns where the cursor goes (the page then
// opens the name cell's editor and enables "读取变量").
GridPosition AddConstantRow(TextGrid& grid);

struct EnterStep {
    GridPosition to; // col -1: the column stays
    bool enableFetch = false;
};

// Enter on `row`, in display mode (`fetched`) or definition mode.
EnterStep EnterInConstantGrid(TextGrid& grid, int row, bool fetched);

// Definition mode: "删除变量" on `row`: the row and the unnumbered rows right
// below it go, numbered rows below move up with their numbers lowered by 1.
// False when the only data row was cleared instead (the page then disables
// "读取变量" and "应用修改").
bool DeleteConstantRow(TextGrid& grid, int row);

// "清除所有": one empty data row.
void ClearConstantGrid(TextGrid& grid);

// Definition mode: the grid's rows into the list (trimmed names; a bad
// length sends the grid to the length column). Stops at the first faulty row,
// keeping what was merged before it; rows sharing a name: the first wins.
DefinitionFault MergeGridIntoList(const TextGrid& grid, ConstantList& list);

struct FetchResult {
    enum Kind { Done, BadEntry };
    Kind kind = Done;
    // BadEntry: the list item (from 0) whose address or length does not
    // convert; the rows of the items before it are built.
    size_t item = 0;
    // Constants that do not fit in the ROM, shown with "--".
    int outsideRom = 0;
};

// "读取变量": the grid becomes the display of every list item's bytes. A
// constant that does not lie wholly inside `rom` (or has a negative length)
// gets one row whose value is "--"; nothing outside `rom` is read.
FetchResult FetchConstants(const ConstantList& list, std::span<const uint8_t> rom, TextGrid& grid);

struct ApplyResult {
    enum Kind { Applied, BadValue, BadEntry, OutsideRom };
    Kind kind = Applied;
    int row = 0;
    // BadValue: "Please input an avail value." (the grid goes to the value
    // column); OutsideRom: which constant and the ROM size. BadEntry ends in
    // the program's general message.
    std::string message;
    size_t stored = 0;
    bool applied() const { return kind == Applied; }
};

// "应用修改", before the file is written: the grid's values into `rom`, the
// low 8 bits of each. A constant reaching outside the ROM refuses the whole
// apply before any byte is stored; a value or entry that does not convert
// stops it there, keeping the bytes stored before. Every byte given another
// value than it had goes into `edited`.
ApplyResult ApplyEdits(const TextGrid& grid, std::span<uint8_t> rom, EditedBytes* edited = nullptr);

// The ROM size as typed.
struct RomSizeText {
    enum Kind {
        Ok,
        Zero,       // empty or 0
        NotNumber,  // not an integer at all
        OutOfRange, // negative, or above the largest buffer
    };
    Kind kind = Ok;
    int32_t size = 0;
};
// Ok only for 1 to RomBuffer::kMaxSize bytes.
RomSizeText checkRomSizeText(std::string_view text);
// Why the typed size is refused, naming the sizes allowed; empty for Ok.
std::string romSizeMessage(const RomSizeText& checked, std::string_view text);
