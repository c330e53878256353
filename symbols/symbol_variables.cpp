/*
 * Turns program symbols into monitored-variable lines for the serial page and reports the symbols
 * it cannot show. symbolVariableLine picks a type index and a radix index from the symbol's kind
 * and size. It then checks byte order and the address against the memory start, and fills a
 * VariableLine whose type and radix texts come from the context's lookup lists; any refusal comes
 * back as a translated reason instead. addSymbolVariables runs it over the symbols in the order
 * given, and symbolVariablesMessage turns the resulting tally into the text shown after an import.
 */
#include "symbols/symbol_variables.h"
#include "symbols/symbol_text.h"

#include "serial/frame_decoder.h"
#include "serial/variable_scheme.h"

#include <cstdio>
#include <limits>

namespace {

// The values are indexes handed to typeList.nameAt, so each must match that entry's position in
// the list.
enum Type { Char = 0, Int = 1, Long = 2, Float = 3, Double = 4, Array = 6 };
// Indexes handed to radixList.nameAt, with the same rule as the types.
enum Radix { Hex = 0, Dec = 1 };

// Lines of refused symbols a message lists before it only counts the rest.
constexpr size_t kListedRefusals = 20;

// Pads to at least four hex digits, so 0x1F prints as 0x001F while 0x12345 keeps all five digits;
// 32 bytes hold any 64-bit value in this form.
std::string hexText(uint64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%04llX", static_cast<unsigned long long>(value));
    return text;
}

} // namespace

std::variant<VariableLine, std::string> symbolVariableLine(const ProgramSymbol& symbol,
                                                           const SymbolVariableContext& context) {
    // Array with hex is the default, so a Bytes symbol that passes its size check keeps both; only
    // the integer and float cases overwrite them.
    int type = Array;
    int radix = Hex;
    switch (symbol.kind) {
    case ValueKind::Signed:
    case ValueKind::Unsigned:
    case ValueKind::Pointer:
        if (symbol.size == 1)
            type = Char;
        else if (symbol.size == 2)
            type = Int;
        else if (symbol.size == 4)
            type = Long;
        else
            return symbolText(
                QT_TRANSLATE_NOOP("Symbols", "%1字节的整数：页面只能显示1、2、4字节的整数"),
                {std::to_string(symbol.size)});
        // Pointers are shown in hex, and signed and unsigned integers in decimal.
        radix = symbol.kind == ValueKind::Pointer ? Hex : Dec;
        break;
    case ValueKind::Float:
        if (symbol.size == 4)
            type = Float;
        else if (symbol.size == 8)
            type = Double;
        else
            return symbolText(
                QT_TRANSLATE_NOOP("Symbols", "%1字节的浮点数：页面只能显示4字节和8字节的浮点数"),
                {std::to_string(symbol.size)});
        radix = Dec;
        break;
    case ValueKind::Bytes:
        // A byte block longer than FrameBuffer::kCapacity is refused, and the reason names both
        // sizes, e.g. 300 against the capacity.
        if (symbol.size > FrameBuffer::kCapacity)
            return symbolText(
                QT_TRANSLATE_NOOP("Symbols", "%1字节：比一帧最多的%2字节还长"),
                {std::to_string(symbol.size), std::to_string(FrameBuffer::kCapacity)});
        break;
    }
    // Only multi-byte numbers depend on byte order: Char is a single byte and Array is raw bytes,
    // so both still pass when bigEndian is set.
    if (type != Array && type != Char && context.bigEndian)
        return symbolText(QT_TRANSLATE_NOOP("Symbols", "大端字节序的数值：页面按小端字节序解码"));
    // A negative memMapStart counts as 0 here. With a start of 0x2000, address 0x1FFF is refused
    // and 0x2000 passes.
    if (symbol.address < static_cast<uint64_t>(std::max(context.memMapStart, 0)))
        return symbolText(
            QT_TRANSLATE_NOOP("Symbols", "地址 %1 低于内存起始地址 %2"),
            {hexText(symbol.address), hexText(static_cast<uint64_t>(context.memMapStart))});
    // In memory-map mode the address itself is stored; otherwise it is made relative to the start,
    // e.g. start 0x2000 and address 0x2010 give offset 0x10.
    const uint64_t offset =
        context.memoryMap
            ? symbol.address
            : symbol.address - static_cast<uint64_t>(std::max(context.memMapStart, 0));
    // offsetText takes an int32_t, so any larger offset is refused here and never cast.
    if (offset > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        return symbolText(QT_TRANSLATE_NOOP("Symbols", "地址 %1 超出了偏移量的范围"),
                          {hexText(symbol.address)});

    VariableLine line;
    line.checked = true;
    line.name = symbol.name;
    line.value = std::string(1, '0');
    line.type = context.typeList.nameAt(type);
    line.offset = offsetText(static_cast<int32_t>(offset));
    // The mask-length column carries the symbol's size in bytes, e.g. "4" for a long.
    line.maskLength = std::to_string(symbol.size);
    line.radix = context.radixList.nameAt(radix);
    return line;
}

SymbolVariables addSymbolVariables(std::vector<VariableLine>& lines,
                                   const std::vector<ProgramSymbol>& symbols,
                                   const SymbolVariableContext& context) {
    SymbolVariables result;
    for (const ProgramSymbol& symbol : symbols) {
        auto line = symbolVariableLine(symbol, context);
        // insertVariable decides where each line goes in `lines`. Symbols are tried strictly in
        // the given order, so an earlier symbol is placed before a later one is considered.
        if (auto* made = std::get_if<VariableLine>(&line)) {
            insertVariable(lines, std::move(*made));
            ++result.added;
        } else {
            result.refused.push_back({symbol.name, std::get<std::string>(line)});
        }
    }
    return result;
}

std::string symbolVariablesMessage(const SymbolVariables& result) {
    std::string text = symbolText(QT_TRANSLATE_NOOP("Symbols", "%1条变量被添加! "),
                                  {std::to_string(result.added)});
    if (result.refused.empty())
        return text;
    text += "\n" + symbolText(QT_TRANSLATE_NOOP("Symbols", "%1个符号不能作为变量显示:"),
                              {std::to_string(result.refused.size())});
    // At most kListedRefusals (20) reasons are listed; with 23 refusals, 20 lines follow and the
    // last line gives the remaining count, 3.
    for (size_t i = 0; i < result.refused.size() && i < kListedRefusals; ++i)
        text += "\n" + result.refused[i].name + ": " + result.refused[i].reason;
    if (result.refused.size() > kListedRefusals)
        text += "\n" + symbolText(QT_TRANSLATE_NOOP("Symbols", "……还有%1个"),
                                  {std::to_string(result.refused.size() - kListedRefusals)});
    return text;
}
