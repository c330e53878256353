/*
 * Turns the bytes of a received frame into the Value text of variable lines, and measures how long
 * a variable-group frame is. decodeVariable finds the line's type and radix by their position in
 * the context's lookup lists and reads the hex offset, shifted by memMapStart in memory-map mode.
 * It then takes the byte size from the type, checks that those bytes lie inside the payload and
 * formats them little-endian. decodeVariables applies it to each checked line, and
 * groupFrameLength uses the same sizes to find where the furthest variable ends.
 */
#include "serial/variable_codec.h"

#include "app/text_to_int.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// These are positions in the context's type list; decodeVariable compares the index it finds there
// against these values.
enum Type { Char = 0, Int = 1, Long = 2, Float = 3, Double = 4, BitMask = 5, Array = 6 };
enum Radix { Hex = 0, Dec = 1, Bin = 2 };

const std::string kUnreadable = "?";

uint64_t readLittleEndian(std::span<const uint8_t> bytes) {
    uint64_t value = 0;
    // Walks from the last byte down so the first byte ends up lowest: bytes 0x34, 0x12 give
    // 0x1234.
    for (size_t i = bytes.size(); i-- > 0;)
        value = (value << 8) | bytes[i];
    return value;
}

std::string hexDigits(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

std::string binaryDigits(uint32_t value) {
    std::string digits;
    do {
        // Inserts each lowest bit at the front; the do-while makes zero print as "0", and 5 gives
        // "101".
        digits.insert(digits.begin(), static_cast<char>('0' + (value & 1)));
        value >>= 1;
    } while (value != 0);
    return digits;
}

std::string generalFormat(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

// The integer types in the chosen radix; two's complement over 32 bits.
std::string integerText(int32_t value, int radix) {
    // The unsigned cast makes hex and binary show negatives as 32-bit two's complement: -1 gives
    // 0xFFFFFFFF, while decimal keeps "-1".
    const auto bits = static_cast<uint32_t>(value);
    if (radix == Hex)
        return "0x" + hexDigits(bits);
    if (radix == Bin)
        return binaryDigits(bits);
    return std::to_string(value);
}

// The bytes a variable takes in a frame: fixed by its type, or the line's
// element count for an array; nothing when the line does not say.
std::optional<int64_t> variableSize(int type, const VariableLine& line) {
    switch (type) {
    case Char:
    case BitMask:
        return 1;
    case Int:
        return 2;
    case Long:
    case Float:
        return 4;
    case Double:
        return 8;
    case Array: {
        const auto count = tryTextToInt(line.maskLength);
        if (!count || *count < 0)
            return std::nullopt;
        return int64_t{*count};
    }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> decodeVariable(std::span<const uint8_t> payload,
                                          const VariableLine& line, const DecodeContext& context) {
    const auto type = context.typeList.indexOf(line.type);
    const auto radix = context.radixList.indexOf(line.radix);
    const auto offsetValue = tryHexTextToInt(line.offset);
    if (!type || !radix || !offsetValue || *type < Char || *type > Array)
        return kUnreadable;

    int64_t offset = *offsetValue;
    if (context.memoryMap)
        offset = std::max<int64_t>(offset, context.memMapStart) - context.memMapStart;

    const std::optional<int64_t> bytesOfLine = variableSize(*type, line);
    if (!bytesOfLine)
        return kUnreadable;
    const int64_t size = *bytesOfLine;
    uint8_t mask = 0xFF;
    if (*type == BitMask) {
        const auto value = tryHexTextToInt(line.maskLength);
        if (!value)
            return kUnreadable;
        mask = static_cast<uint8_t>(*value);
    }
    // Returning nullopt here makes decodeVariables keep the line's previous value.
    if (offset < 0 || offset + size > static_cast<int64_t>(payload.size()))
        return std::nullopt;

    const auto bytes = payload.subspan(static_cast<size_t>(offset), static_cast<size_t>(size));
    switch (*type) {
    case Char:
        return integerText(bytes[0], *radix);
    case Int:
        // Goes through int16_t so the sign extends: bytes FF FF give -1, which shows as 0xFFFFFFFF
        // in hex.
        return integerText(static_cast<int16_t>(readLittleEndian(bytes)), *radix);
    case Long:
        return integerText(static_cast<int32_t>(readLittleEndian(bytes)), *radix);
    case Float: {
        const auto bits = static_cast<uint32_t>(readLittleEndian(bytes));
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return generalFormat(value);
    }
    case Double: {
        const uint64_t bits = readLittleEndian(bytes);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return generalFormat(value);
    }
    case BitMask:
        // The mask comes from the Mask/Length column as hex: mask "0F" with byte 0xA5 gives 5.
        return integerText(bytes[0] & mask, *radix);
    default: {
        std::string text;
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (i > 0)
                text += ',';
            // Dec lists bytes in decimal; any other radix, Bin included, lists them in hex, e.g.
            // "0x1,0xFF".
            text += *radix == Dec ? std::to_string(bytes[i]) : "0x" + hexDigits(bytes[i]);
        }
        return text;
    }
    }
}

void decodeVariables(std::span<const uint8_t> payload, std::vector<VariableLine>& lines,
                     const DecodeContext& context) {
    for (auto& line : lines) {
        if (!line.checked)
            continue;
        if (auto value = decodeVariable(payload, line, context))
            line.value = std::move(*value);
    }
}

size_t groupFrameLength(const std::vector<VariableLine>& lines, const LookupList& typeList) {
    int64_t length = 0;
    for (const VariableLine& line : lines) {
        const auto type = typeList.indexOf(line.type);
        const auto offset = tryHexTextToInt(line.offset);
        // Offsets count as written here, with no memory-map shift.
        if (!type || !offset || *offset < 0)
            continue;
        // For example, a Long at offset 6 and a Char at offset 10 give a length of max(10, 11) =
        // 11.
        if (const std::optional<int64_t> size = variableSize(*type, line))
            length = std::max(length, int64_t{*offset} + *size);
    }
    return static_cast<size_t>(length);
}
