/*
 * Keeps the monitored-variable scheme in an ini file and converts between its list lines and
 * edited records. Each line becomes comma text: quoted where needed, stored under its index in one
 * section, with the count in another. Reading takes the count and fills any missing index with an
 * empty line. Lines are numbered densely from zero; a new line takes the first gap in the
 * numbering, so the list stays in number order. editedFromLine and lineFromEdited convert between
 * a shown line and a record, using the type and radix lookup lists.
 */
#include "serial/variable_scheme.h"

#include "app/text_to_int.h"

#include <cstdio>
#include <unordered_map>

namespace {

const std::string kVarCount = "Var Count";
const std::string kVarList = "VAR List";
const std::string kCount = "Count";
// The index of "Bit Mask(8 bits)" in the type list.
constexpr int kBitMask = 5;

bool isBlankOrControl(char c) {
    // Any byte up to the space character, which covers every control character; UTF-8 bytes are at
    // least 0x80 as unsigned char and never count.
    return static_cast<unsigned char>(c) <= ' ';
}

bool needsQuotes(const std::string& item) {
    for (char c : item)
        if (isBlankOrControl(c) || c == ',' || c == '"')
            return true;
    return false;
}

std::string hexDigits(uint32_t value, int width) {
    char text[16];
    // The width comes from the argument: (0x1A, 4) gives "001A", and wider values keep every
    // digit, so 0x12345 gives "12345".
    std::snprintf(text, sizeof text, "%0*X", width, value);
    return text;
}

} // namespace

// An item containing a blank, comma or quote is wrapped in quotes, with inner quotes doubled: a"b
// is written as "a""b". Other empty items are written bare, as in ",x" or "x,", which
// splitCommaText reads back.
std::string joinCommaText(const std::vector<std::string>& items) {
    // One empty item is written quoted; bare, it would read back as no item.
    if (items.size() == 1 && items[0].empty())
        return "\"\"";
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            text += ',';
        if (!needsQuotes(items[i])) {
            text += items[i];
            continue;
        }
        text += '"';
        for (char c : items[i]) {
            if (c == '"')
                text += '"';
            text += c;
        }
        text += '"';
    }
    return text;
}

// Blanks around items are skipped. A bare item ends at a blank or comma, so "a b" gives two items;
// a quoted item ends at its closing quote, or at the end of the text when there is none.
std::vector<std::string> splitCommaText(std::string_view text) {
    std::vector<std::string> items;
    size_t i = 0;
    const auto skipBlanks = [&] {
        while (i < text.size() && isBlankOrControl(text[i]))
            ++i;
    };
    skipBlanks();
    while (i < text.size()) {
        std::string item;
        if (text[i] == '"') {
            ++i;
            while (i < text.size()) {
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        item += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            while (i < text.size() && !isBlankOrControl(text[i]) && text[i] != ',')
                item += text[i++];
        }
        items.push_back(std::move(item));
        skipBlanks();
        if (i < text.size() && text[i] == ',') {
            ++i;
            // A comma at the very end stands before one more, empty item.
            if (i == text.size())
                items.emplace_back();
            skipBlanks();
        }
    }
    return items;
}

// Column order is name, value, type, offset, mask or length, radix, the same order
// variableFromCommaText reads.
std::string variableCommaText(const VariableLine& line) {
    return joinCommaText(
        {line.name, line.value, line.type, line.offset, line.maskLength, line.radix});
}

// The monitor check is not part of the comma text, so every read line starts checked. Missing
// trailing items stay empty, and extra items are ignored.
VariableLine variableFromCommaText(std::string_view text, int number) {
    VariableLine line;
    line.caption = std::to_string(number);
    line.checked = true;
    const auto items = splitCommaText(text);
    std::string* columns[] = {&line.name,   &line.value,      &line.type,
                              &line.offset, &line.maskLength, &line.radix};
    for (size_t i = 0; i < items.size() && i < std::size(columns); ++i)
        *columns[i] = items[i];
    return line;
}

// Expects captions 0, 1, 2, ... in order and returns the first index whose caption differs:
// captions 0, 1, 3 give 2, and a full list gives its size.
int firstFreeNumber(const std::vector<VariableLine>& lines) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].caption != std::to_string(i))
            return static_cast<int>(i);
    return static_cast<int>(lines.size());
}

size_t insertVariable(std::vector<VariableLine>& lines, VariableLine line) {
    const int n = firstFreeNumber(lines);
    line.caption = std::to_string(n);
    // Inserting at the gap's index keeps the list ordered by number.
    lines.insert(lines.begin() + n, std::move(line));
    return static_cast<size_t>(n);
}

void saveVariableScheme(IniFile& ini, const std::vector<VariableLine>& lines) {
    // An empty list writes nothing, so the file keeps whatever scheme it held.
    if (lines.empty())
        return;
    // One write for the whole scheme: it is in the file whole, or not at all.
    IniChanges changes;
    changes.writeString(kVarCount, kCount, std::to_string(lines.size()));
    for (size_t i = 0; i < lines.size(); ++i)
        changes.writeString(kVarList, std::to_string(i), variableCommaText(lines[i]));
    ini.apply(changes);
}

std::vector<VariableLine> readVariableScheme(const IniFile& ini) {
    // A missing count reads as 0, giving an empty list.
    const int32_t count = ini.readInteger(kVarCount, kCount, 0);
    // One read of the section instead of one file read per key.
    std::unordered_map<std::string, std::string> byKey;
    for (auto& [key, value] : ini.readSectionPairs(kVarList))
        byKey.try_emplace(key, std::move(value));
    std::vector<VariableLine> lines;
    for (int32_t i = 0; i < count; ++i) {
        const auto it = byKey.find(std::to_string(i));
        // A missing key gives an empty line that still carries caption i.
        lines.push_back(variableFromCommaText(it != byKey.end() ? it->second : "", i));
    }
    return lines;
}

// Every field other than number and name keeps EditedVariable's default.
EditedVariable newVariableRecord(int32_t n) {
    EditedVariable record;
    record.number = n;
    record.name = "VarName" + std::to_string(n);
    return record;
}

std::string firstCharacters(std::string_view text, size_t count) {
    size_t at = 0;
    // Counts UTF-8 characters by skipping 10xxxxxx continuation bytes, so a cut never splits one:
    // "aé" cut to 1 gives "a".
    for (size_t characters = 0; at < text.size() && characters < count; ++characters) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            ++at;
    }
    return std::string(text.substr(0, at));
}

// Returns nothing when the caption, offset or mask/length text does not parse. Unknown type or
// radix names fall back to index 0, and the mask is parsed as hex only for a bit mask.
std::optional<EditedVariable> editedFromLine(const VariableLine& line, const LookupList& typeList,
                                             const LookupList& radixList) {
    EditedVariable record;
    const auto number = tryTextToInt(line.caption);
    const auto offset = tryHexTextToInt(line.offset);
    if (!number || !offset)
        return std::nullopt;
    record.number = *number;
    record.name = firstCharacters(line.name, kMaxVariableNameLength);
    record.type = typeList.indexOf(line.type).value_or(0);
    record.radix = radixList.indexOf(line.radix).value_or(0);
    const auto mask =
        record.type == kBitMask ? tryHexTextToInt(line.maskLength) : tryTextToInt(line.maskLength);
    if (!mask)
        return std::nullopt;
    record.maskLength = *mask;
    record.offset = *offset;
    record.monitor = line.checked;
    return record;
}

std::string offsetText(int32_t offset) {
    return hexDigits(static_cast<uint32_t>(offset), 4);
}

// value is passed in because an EditedVariable carries no value; the mask is written in hex only
// for a bit mask, as editedFromLine expects.
VariableLine lineFromEdited(const EditedVariable& record, const LookupList& typeList,
                            const LookupList& radixList, std::string value) {
    VariableLine line;
    line.caption = std::to_string(record.number);
    line.checked = record.monitor;
    line.name = record.name;
    line.value = std::move(value);
    line.type = typeList.nameAt(record.type);
    line.offset = offsetText(record.offset);
    line.maskLength = record.type == kBitMask
                          ? hexDigits(static_cast<uint32_t>(record.maskLength), 2)
                          : std::to_string(record.maskLength);
    line.radix = radixList.nameAt(record.radix);
    return line;
}
