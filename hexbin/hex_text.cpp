#include "hexbin/hex_text.h"

#include "hexbin/hex_digits.h"

#include <cstdio>

namespace {

// Emits one line per value; a value is its two digits as they should appear.
class TableWriter {
public:
    TableWriter(const TextStyle& style, size_t expected) : m_style(style) {
        m_lines.reserve(expected + 3);
        m_lines.emplace_back(style.code == CodeStyle::C ? "const unsigned char BinCode[]={"
                                                        : "BinTable:");
    }

    void add(std::string_view digits, bool last) {
        std::string line;
        if (m_style.code == CodeStyle::C) {
            line.append("\t0x").append(digits);
            if (!last)
                line.push_back(',');
            line.append("\t\t// ");
        } else {
            const bool prefix = m_style.place == MarkerPlace::Prefix;
            line.append("\t").append(m_style.dataDefine).append("\t");
            if (prefix)
                line.append(m_style.marker);
            line.append("0").append(digits);
            if (!prefix)
                line.append(m_style.marker);
            line.append("\t\t; ");
        }
        char index[24];
        std::snprintf(index, sizeof index, "%zX", m_index++);
        line.append(index);
        m_lines.push_back(std::move(line));
    }

    std::vector<std::string> finish() {
        if (m_style.code == CodeStyle::C)
            m_lines.emplace_back("};");
        m_lines.emplace_back();
        return std::move(m_lines);
    }

private:
    const TextStyle& m_style;
    std::vector<std::string> m_lines;
    size_t m_index = 0;
};

} // namespace

std::vector<std::string> BinToText(std::span<const uint8_t> bytes, const TextStyle& style) {
    TableWriter writer(style, bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char digits[2] = {kUpperHexDigits[bytes[i] >> 4], kUpperHexDigits[bytes[i] & 0xF]};
        writer.add(std::string_view(digits, 2), i + 1 == bytes.size());
    }
    return writer.finish();
}

HexTextResult HexToText(std::string_view hexText, const TextStyle& style) {
    HexTextResult result;
    // Values are gathered first so that the last one, wherever the reading
    // stops, is the one written without a comma.
    std::vector<std::string_view> values;
    const HexWalkResult walk = walkHexRecords(hexText, [&](const HexRecord& record) {
        for (size_t i = 0; i < record.length; ++i)
            values.push_back(record.digits.substr(2 * i, 2));
    });
    result.status = walk.status;
    result.line = walk.line;
    TableWriter writer(style, values.size());
    for (size_t i = 0; i < values.size(); ++i)
        writer.add(values[i], i + 1 == values.size());
    result.lines = writer.finish();
    return result;
}
