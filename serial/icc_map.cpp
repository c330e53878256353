/*
 * Reads the symbol lines of an ICC map that follow the `__bss_start` line. Each symbol's size is
 * the distance from its address to the next symbol's, so each MapVariable is emitted one line
 * late, and `_bss_end` closes the last one. `addMapVariables` turns each variable into a list line
 * through `mapVariableLine` and inserts it. `mapImportMessage` then words the count it returns.
 */
#include "serial/icc_map.h"

#include "app/text_to_int.h"
#include "serial/variable_scheme.h"

#include <QCoreApplication>

#include <optional>

namespace {

constexpr size_t kMaxLineBytes = 255;

// The next line as a line buffer of 256 bytes takes it: up to and including
// its LF, at most 255 bytes.
std::string_view nextLine(std::string_view& rest) {
    // A line is cut at 255 bytes when no LF comes sooner. For example, 300 bytes with no LF give a
    // 255-byte line, and the next call gets the other 45.
    size_t length = std::min(rest.size(), kMaxLineBytes);
    const size_t lf = rest.substr(0, length).find('\n');
    if (lf != std::string_view::npos)
        length = lf + 1;
    const auto line = rest.substr(0, length);
    rest.remove_prefix(length);
    return line;
}

std::string_view trimmed(std::string_view s) {
    // The cast to unsigned char means only space and control bytes are stripped (tab, CR and LF
    // among them); bytes of 0x80 and above stay.
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

} // namespace

IccMapResult readIccMap(std::string_view bytes) {
    IccMapResult result;
    bool reading = false;
    std::optional<int32_t> previousAddress;
    std::string previousName;
    size_t lineNumber = 0;
    while (!bytes.empty()) {
        const auto line = nextLine(bytes);
        ++lineNumber;
        if (!reading) {
            // The `__bss_start` line itself is not read as a symbol: reading starts with the line
            // after it.
            reading = line.find("__bss_start") != std::string_view::npos;
            continue;
        }
        // The text before the first underscore is the address, and everything after it is the
        // name. So `0060 _count` names `count`, and an `__bss_end` line names `_bss_end`.
        const size_t underscore = line.find('_');
        const auto address = underscore == std::string_view::npos
                                 ? std::nullopt
                                 : tryHexTextToInt(trimmed(line.substr(0, underscore)));
        // A line with no underscore or an unreadable address stops reading; the variables already
        // emitted stay in the result.
        if (!address) {
            result.badAddress = true;
            result.badLine = lineNumber;
            break;
        }
        auto name = line.substr(underscore + 1);
        name = name.substr(0, name.find_first_of("\r\n"));

        // The previous symbol is emitted now that its end is known, unless its address is 0. The
        // subtraction is done in 64 bits before narrowing. For example, `a` at 0x60 followed by a
        // symbol at 0x62 gives size 2.
        if (previousAddress && *previousAddress != 0)
            result.variables.push_back(
                {previousName, *previousAddress,
                 static_cast<int32_t>(static_cast<int64_t>(*address) - *previousAddress)});
        previousAddress = address;
        previousName = std::string(name);
        // `_bss_end` only ends the last variable and is never emitted itself.
        if (name == "_bss_end")
            break;
    }
    return result;
}

VariableLine mapVariableLine(const MapVariable& variable, const LookupList& typeList,
                             const LookupList& radixList) {
    // Index 6 covers every size other than 1, 2 or 4, which map to indexes 0, 1 and 2 of
    // `typeList`.
    int type = 6;
    if (variable.size == 1)
        type = 0;
    else if (variable.size == 2)
        type = 1;
    else if (variable.size == 4)
        type = 2;
    VariableLine line;
    line.checked = true;
    line.name = variable.name;
    line.value = std::string(1, '0'); // a literal here trips a false -Wrestrict in GCC 12
    line.type = typeList.nameAt(type);
    line.offset = offsetText(variable.address);
    line.maskLength = std::to_string(variable.size);
    line.radix = radixList.nameAt(0);
    return line;
}

size_t addMapVariables(std::vector<VariableLine>& lines, const std::vector<MapVariable>& variables,
                       const LookupList& typeList, const LookupList& radixList) {
    for (const auto& variable : variables)
        insertVariable(lines, mapVariableLine(variable, typeList, radixList));
    // The count is the number of variables passed in, not the number `insertVariable` changed.
    return variables.size();
}

std::string mapImportMessage(size_t added) {
    if (added == 0)
        return QCoreApplication::translate(
                   "SerialMessages",
                   "0条变量被添加! 目前只支持由ImageCraft C (ICC) 编译器产生的map文件！")
            .toStdString();
    return QCoreApplication::translate("SerialMessages", "%1条变量被添加! ")
        .arg(QString::number(added))
        .toStdString();
}
