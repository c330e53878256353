#pragma once

#include "app/ini_file.h"
#include "app/lookup_list.h"
#include "serial/variable_line.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Items joined by commas; an item holding a control character, a blank, a
// comma or a double quote is put in double quotes with inner quotes doubled.
std::string joinCommaText(const std::vector<std::string>& items);
// Splits at commas and at unquoted blanks, removing the quoting.
std::vector<std::string> splitCommaText(std::string_view text);

// A line's six saved columns: Name, Value, Type, Offset, Mask/Length, Radix.
std::string variableCommaText(const VariableLine& line);
// A loaded line: numbered `number`, checked, columns from the text (missing
// ones empty, extra ones ignored).
VariableLine variableFromCommaText(std::string_view text, int number);

// The first index whose line does not carry that index as its number, or the
// line count when all do.
int firstFreeNumber(const std::vector<VariableLine>& lines);
// Numbers `line` with firstFreeNumber and inserts it at that position;
// returns the position.
size_t insertVariable(std::vector<VariableLine>& lines, VariableLine line);

// Writes the scheme when there is at least one line; keys of an earlier,
// longer scheme stay in the file unread.
void saveVariableScheme(IniFile& ini, const std::vector<VariableLine>& lines);
// The saved scheme, numbered 0 .. Count-1 in file order, all checked.
std::vector<VariableLine> readVariableScheme(const IniFile& ini);

// Longest name the variable dialog holds, in characters.
constexpr size_t kMaxVariableNameLength = 78;

// The record the variable dialog shows and returns.
struct EditedVariable {
    int32_t number = 0;
    std::string name;
    int type = 0;
    int32_t offset = 0;
    // What came in is held whole (imported lengths may exceed a byte); the
    // dialog keeps only the low byte of a value typed in.
    int32_t maskLength = 1;
    int radix = 0;
    bool monitor = true;
    bool operator==(const EditedVariable&) const = default;
};

// What Add proposes for number n.
EditedVariable newVariableRecord(int32_t n);
// The record of an existing line for editing. Names longer than the dialog
// holds (from map files) are shortened to kMaxVariableNameLength characters.
// nullopt when the number, offset or mask cannot be read.
std::optional<EditedVariable> editedFromLine(const VariableLine& line, const LookupList& typeList,
                                             const LookupList& radixList);
// The columns of a record; Value "0" for a new line.
VariableLine lineFromEdited(const EditedVariable& record, const LookupList& typeList,
                            const LookupList& radixList, std::string value = "0");
// The at least four upper-case hexadecimal digits of the Offset column.
std::string offsetText(int32_t offset);

// Shortens UTF-8 text to at most `count` characters.
std::string firstCharacters(std::string_view text, size_t count);
