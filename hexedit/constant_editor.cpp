/*
 * Operations behind the constant editor's grid: making the table, adding, entering and deleting
 * rows, merging the grid into a ConstantList, filling it from a ROM image and writing edited
 * values back. A constant appears as a head row with a Number cell. When its length is above 1, it
 * is followed by element rows with an empty Number, one per byte. FetchConstants builds that
 * shape, and findOutsideRom and ApplyEdits walk it with the same running address. The ROM size
 * text is checked and explained by its own pair of functions.
 */
#include "hexedit/constant_editor.h"

#include "app/rom_buffer.h"
#include "app/text_to_int.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <optional>

// The headers are wrapped in QT_TRANSLATE_NOOP, which leaves the strings as they are and only
// marks them for translation under the GridHeaders context.
TextGrid makeConstantGrid() {
    return TextGrid(
        ConstCol::Count,
        {QT_TRANSLATE_NOOP("GridHeaders", "序号"), QT_TRANSLATE_NOOP("GridHeaders", "名称"),
         QT_TRANSLATE_NOOP("GridHeaders", "地址/偏移"), QT_TRANSLATE_NOOP("GridHeaders", "值"),
         QT_TRANSLATE_NOOP("GridHeaders", "长度"), QT_TRANSLATE_NOOP("GridHeaders", "显示")});
}

namespace {

bool hasText(const TextGrid& grid, int col, int row) {
    return !trimCell(grid.cell(col, row)).empty();
}

// These are the defaults of a fresh row; the Name cell is left as it is, and Number is the row
// index itself.
void fillNewRow(TextGrid& grid, int row) {
    grid.setCell(ConstCol::Number, row, std::to_string(row));
    grid.setCell(ConstCol::Address, row, "0000");
    grid.setCell(ConstCol::Value, row, "0");
    grid.setCell(ConstCol::Length, row, "1");
    grid.setCell(ConstCol::Display, row, "Dec");
}

} // namespace

// Finds the last row with a name; if that row lacks a number, it gets the defaults too,
// overwriting its Address, Value, Length and Display cells. The row below it, appended when there
// is none, becomes the new row, and the cursor goes to its Name cell. With no named row at all,
// row 1 is the target.
GridPosition AddConstantRow(TextGrid& grid) {
    int named = grid.lastRow();
    while (named > 0 && !hasText(grid, ConstCol::Name, named))
        --named;
    if (named > 0 && !hasText(grid, ConstCol::Number, named))
        fillNewRow(grid, named);
    int target = named + 1;
    if (target > grid.lastRow())
        target = grid.appendRow();
    fillNewRow(grid, target);
    return {ConstCol::Name, target};
}

// The second member is true exactly on the paths that change the grid. A fetched grid is only
// walked down, never grown. Otherwise a row with both Number and Name moves on, appending a row at
// the end, and an incomplete row gets the defaults with the cursor on its Name.
EnterStep EnterInConstantGrid(TextGrid& grid, int row, bool fetched) {
    if (!grid.isDataRow(row))
        return {{-1, row}, false};
    if (fetched)
        return {{-1, row < grid.lastRow() ? row + 1 : row}, false};
    if (hasText(grid, ConstCol::Number, row) && hasText(grid, ConstCol::Name, row)) {
        if (row < grid.lastRow())
            return {{-1, row + 1}, false};
        const int added = grid.appendRow();
        if (!hasText(grid, ConstCol::Number, added))
            fillNewRow(grid, added);
        return {{-1, added}, true};
    }
    fillNewRow(grid, row);
    return {{ConstCol::Name, row}, true};
}

// Returns false only when the grid's single data row was cleared instead of removed.
bool DeleteConstantRow(TextGrid& grid, int row) {
    if (!grid.isDataRow(row))
        return true;
    if (grid.dataRowCount() == 1) {
        grid.clearRow(row);
        return false;
    }
    // Removes the row and the element rows after it (empty Number) from the bottom up, so the
    // indices still to go stay valid; a head at 3 with elements at 4 and 5 removes 5, 4 and then
    // 3.
    int last = row;
    while (last + 1 <= grid.lastRow() && !hasText(grid, ConstCol::Number, last + 1))
        ++last;
    for (int r = last; r >= row; --r)
        grid.removeRow(r);
    // Every numeric Number cell from the removed position down drops by one; empty cells fail
    // conversion and stay empty.
    for (int r = row; r <= grid.lastRow(); ++r)
        if (const auto n = tryTextToInt(grid.cell(ConstCol::Number, r)))
            grid.setCell(ConstCol::Number, r, std::to_string(static_cast<int64_t>(*n) - 1));
    return true;
}

void ClearConstantGrid(TextGrid& grid) {
    grid.clearData();
}

DefinitionFault MergeGridIntoList(const TextGrid& grid, ConstantList& list) {
    // A grid with one unnamed row is an empty table, not a fault.
    if (grid.dataRowCount() == 1 && !hasText(grid, ConstCol::Name, 1))
        return {};
    ConstantMerge merge(list);
    for (int row = 1; row <= grid.lastRow(); ++row) {
        const std::string& name = grid.cell(ConstCol::Name, row);
        const std::string& address = grid.cell(ConstCol::Address, row);
        const std::string& length = grid.cell(ConstCol::Length, row);
        // Stops at the first row whose definition checkDefinition faults, and hands that fault
        // back.
        if (const auto fault = checkDefinition(row, name, address, length, true, ConstCol::Length))
            return fault;
        merge.add(std::string(trimCell(name)), address, length);
    }
    return {};
}

namespace {

// True when `length` bytes from `address` (one byte for a length of 0 or 1,
// which still shows the byte at the address) lie inside a ROM of `size`.
bool fitsRom(int64_t address, int64_t length, size_t size) {
    if (address < 0 || length < 0)
        return false;
    // Lengths 0 and 1 both need one byte. In a 16-byte ROM, address 0x0E with length 2 ends at 16
    // and fits, while address 0x10 with length 0 needs byte 16 and does not.
    return address + std::max<int64_t>(length, 1) <= static_cast<int64_t>(size);
}

void setRow(TextGrid& grid, int row, std::string number, std::string name, std::string address,
            std::string value, std::string length, std::string display) {
    grid.setCell(ConstCol::Number, row, std::move(number));
    grid.setCell(ConstCol::Name, row, std::move(name));
    grid.setCell(ConstCol::Address, row, std::move(address));
    grid.setCell(ConstCol::Value, row, std::move(value));
    grid.setCell(ConstCol::Length, row, std::move(length));
    grid.setCell(ConstCol::Display, row, std::move(display));
}

} // namespace

FetchResult FetchConstants(const ConstantList& list, std::span<const uint8_t> rom, TextGrid& grid) {
    FetchResult result;
    // nextRow gives row 1 to the first constant instead of appending, then appends a row for every
    // later one.
    grid.clearData();
    bool first = true;
    const auto nextRow = [&] {
        if (first) {
            first = false;
            return 1;
        }
        return grid.appendRow();
    };
    for (size_t i = 0; i < list.size(); ++i) {
        const ConstantItem& item = list.items()[i];
        // The address is hexadecimal text and the length decimal. An entry where either fails to
        // convert stops the fetch with BadEntry and its index, and the rows written so far are
        // kept.
        const auto address = tryHexTextToInt(item.address);
        const auto length = tryTextToInt(item.length);
        if (!address || !length) {
            result.kind = FetchResult::BadEntry;
            result.item = i;
            return result;
        }
        // Number is the item's 1-based index; assignConstantValues maps the i-th head row to the
        // i-th list item.
        const std::string number = std::to_string(i + 1);
        if (!fitsRom(*address, *length, rom.size())) {
            // Never more rows than the ROM could fill: a wild length would
            // otherwise make millions of rows of "--".
            ++result.outsideRom;
            // A length of 0 stands for the one byte at the address, here too.
            setRow(grid, nextRow(), number, item.name, item.address, std::string(kNoValue),
                   *length == 0 ? std::string("1") : item.length, "Dec");
            continue;
        }
        const size_t at = static_cast<size_t>(*address);
        // Lengths 0 and 1 show one value in the head row with Length "1"; negative lengths never
        // reach here, because fitsRom refuses them.
        if (*length <= 1) {
            setRow(grid, nextRow(), number, item.name, item.address, std::to_string(rom[at]), "1",
                   "Dec");
            continue;
        }
        // For longer constants the head has an empty value, and each byte gets an element row
        // labelled "[k]" in the Address column, with its value in decimal.
        setRow(grid, nextRow(), number, item.name, item.address, "", item.length, "Dec");
        for (int32_t k = 0; k < *length; ++k)
            setRow(grid, grid.appendRow(), "", "", "        [" + std::to_string(k) + "]",
                   std::to_string(rom[at + static_cast<size_t>(k)]), "", "");
    }
    return result;
}

namespace {

// Gives at least four upper-case digits: 0x1F becomes "001F" and 0x12345 becomes "12345".
std::string hexAddressText(int64_t address) {
    char text[24];
    std::snprintf(text, sizeof text, "%04llX", static_cast<unsigned long long>(address));
    return text;
}

std::string outsideMessage(const std::string& name, const std::string& address,
                           const std::string& length, size_t romSize) {
    return "Constant \"" + name + "\" (address " + address + ", length " + length +
           ") does not fit in the ROM of " + std::to_string(romSize) +
           " bytes; nothing was applied.";
}

// Walks the grid as the apply does, storing nothing, and names the first
// constant or element row that would reach outside the ROM. The walk ends
// quietly where a text does not convert: the apply stops there as well.
std::optional<ApplyResult> findOutsideRom(const TextGrid& grid, size_t romSize) {
    // current is the running address; element rows before any head start at 0 under the owner "(no
    // name)".
    int64_t current = 0;
    std::string owner = "(no name)", ownerAddress = "0000", ownerLength = "0";
    for (int row = 1; row <= grid.lastRow(); ++row) {
        int64_t store = -1;
        if (hasText(grid, ConstCol::Number, row)) {
            const auto address = tryHexTextToInt(grid.cell(ConstCol::Address, row));
            const auto length = tryTextToInt(grid.cell(ConstCol::Length, row));
            if (!address || !length)
                return std::nullopt;
            owner = grid.cell(ConstCol::Name, row);
            ownerAddress = grid.cell(ConstCol::Address, row);
            ownerLength = grid.cell(ConstCol::Length, row);
            current = *address;
            if (!fitsRom(*address, *length, romSize))
                return ApplyResult{ApplyResult::OutsideRom, row,
                                   outsideMessage(owner, ownerAddress, ownerLength, romSize)};
            // A head of length 1 stores its own value. Any other length stores nothing itself and
            // lets its element rows advance from its address, so a head of length 0 passes fitsRom
            // yet stores nothing.
            if (*length != 1)
                continue;
            store = current;
        } else {
            store = current++;
        }
        // Checked before the range, so the walk stops on the same row and for the same reason as
        // storeValue in the apply.
        if (!tryTextToInt(grid.cell(ConstCol::Value, row)))
            return std::nullopt;
        // Catches element rows beyond the constant's length. Address 0x0E, length 2 and three
        // element rows in a 16-byte ROM put the third at 0x10, reported as "Its byte at 0010 lies
        // beyond."
        if (store < 0 || store >= static_cast<int64_t>(romSize))
            return ApplyResult{ApplyResult::OutsideRom, row,
                               outsideMessage(owner, ownerAddress, ownerLength, romSize) +
                                   " Its byte at " + hexAddressText(store) + " lies beyond."};
    }
    return std::nullopt;
}

} // namespace

ApplyResult ApplyEdits(const TextGrid& grid, std::span<uint8_t> rom, EditedBytes* edited) {
    // The dry run returns before any byte changes when some row would fall outside the ROM.
    if (auto outside = findOutsideRom(grid, rom.size()))
        return *outside;
    ApplyResult result;
    int64_t current = 0;
    const auto storeValue = [&](int row, int64_t at) {
        const auto value = tryTextToInt(grid.cell(ConstCol::Value, row));
        // A value that fails here ends the apply, but the bytes stored from earlier rows remain in
        // the ROM and in result.stored.
        if (!value) {
            result.kind = ApplyResult::BadValue;
            result.row = row;
            result.message = "Please input an avail value.";
            return false;
        }
        // The walk above has vouched for every address; this only keeps a
        // slip there from ever writing past the buffer.
        if (at < 0 || at >= static_cast<int64_t>(rom.size())) {
            result.kind = ApplyResult::OutsideRom;
            result.row = row;
            result.message = "Byte at " + hexAddressText(at) + " lies beyond the ROM of " +
                             std::to_string(rom.size()) + " bytes.";
            return false;
        }
        // Only the low 8 bits are kept, so 300 stores 0x2C.
        const auto byte = static_cast<uint8_t>(*value & 0xFF);
        uint8_t& stored = rom[static_cast<size_t>(at)];
        // Only bytes whose value actually changes are recorded as edited.
        if (edited && stored != byte)
            edited->insert(static_cast<uint32_t>(at));
        stored = byte;
        ++result.stored;
        return true;
    };
    for (int row = 1; row <= grid.lastRow(); ++row) {
        if (hasText(grid, ConstCol::Number, row)) {
            const auto address = tryHexTextToInt(grid.cell(ConstCol::Address, row));
            const auto length = tryTextToInt(grid.cell(ConstCol::Length, row));
            // BadEntry carries only the row, with no message.
            if (!address || !length) {
                result.kind = ApplyResult::BadEntry;
                result.row = row;
                return result;
            }
            current = *address;
            if (*length == 1 && !storeValue(row, current))
                return result;
        } else if (!storeValue(row, current++)) {
            return result;
        }
    }
    return result;
}

RomSizeText checkRomSizeText(std::string_view text) {
    const std::string_view trimmed = trimCell(text);
    if (trimmed.empty())
        return {RomSizeText::Zero, 0};
    // Text that does not convert is told apart: a sign and decimal digits only means a number too
    // large, so "99999999999" is OutOfRange while "12k" or a lone "-" is NotNumber.
    const auto size = tryTextToInt(text);
    if (!size) {
        // Digits that do not fit 32 bits are a number, only far too large.
        const std::string_view digits =
            trimmed.front() == '+' || trimmed.front() == '-' ? trimmed.substr(1) : trimmed;
        const bool allDigits =
            !digits.empty() &&
            std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
        return {allDigits ? RomSizeText::OutOfRange : RomSizeText::NotNumber, 0};
    }
    if (*size == 0)
        return {RomSizeText::Zero, 0};
    // Negative and oversized values keep their number in the result; Zero and NotNumber carry 0.
    if (*size < 0 || *size > RomBuffer::kMaxSize)
        return {RomSizeText::OutOfRange, *size};
    return {RomSizeText::Ok, *size};
}

std::string romSizeMessage(const RomSizeText& checked, std::string_view text) {
    const std::string allowed = "The ROM size is a number of bytes from 1 to " +
                                std::to_string(RomBuffer::kMaxSize) + " (16 MiB).";
    const std::string typed(trimCell(text));
    // Ok gives an empty message; a kind outside the enum falls through to the plain range text.
    switch (checked.kind) {
    case RomSizeText::Ok:
        return {};
    case RomSizeText::Zero:
        return "Size of ROM memory should not be zero. \n" + allowed;
    case RomSizeText::NotNumber:
        return "ROM size \"" + typed + "\" is not a number.\n" + allowed;
    case RomSizeText::OutOfRange:
        return "ROM size " + typed + " is out of range.\n" + allowed;
    }
    return allowed;
}
