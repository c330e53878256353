/*
 * Turns a thermistor table into lines of ADC codes for C or assembler source. emitRtTable walks
 * the table rows and skips any row without both a temperature and a resistance. For each remaining
 * row it parses the resistance twice, as an exact rational and as a double, has computeAdcCode
 * work out the code from the exact value and the divider, and passes the line built by
 * formatRtLine to the sink. parseDivider turns the typed divider resistor into a rational or an
 * error kind. Only the exact values decide the codes; the doubles appear only in the line
 * comments.
 */
#include "calc/adc_table.h"

#include "app/text_to_int.h"

#include <charconv>
#include <optional>
#include <stdexcept>

namespace {

// printf's "%w.pf", independent of the process locale (the GUI sets one).
std::string formatFixed(double value, int decimals, size_t width) {
    char buf[512];
    auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    // A failed conversion prints "?" rather than throwing, so one odd value does not stop the
    // table.
    std::string text = ec == std::errc() ? std::string(buf, end) : std::string("?");
    // Pads on the left to `width`, as printf does, and never truncates: 12.5 with two decimals and
    // width 3 stays "12.50".
    if (text.size() < width)
        text.insert(0, width - text.size(), ' ');
    return text;
}

// "0" and the code in lower-case hex without leading zeros; negative codes as
// 32-bit two's complement.
std::string hexCode(int32_t code) {
    char buf[16];
    // The cast to uint32_t prints negative codes as two's complement, so -1 gives "0ffffffff" and
    // 200 gives "0c8".
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<uint32_t>(code), 16);
    return "0" + std::string(buf, end);
}

// A cell's number twice: exactly for the code, as a double for the comment.
struct CellNumber {
    mpq_class exact;
    double value;
};

std::optional<CellNumber> parseCell(std::string_view text) {
    const std::string_view trimmed = trimText(text);
    auto exact = exactDecimal(trimmed);
    if (!exact)
        return std::nullopt;
    return CellNumber{std::move(*exact), *tryTextToFloat(trimmed)};
}

} // namespace

int32_t computeAdcCode(const mpq_class& rt, const mpq_class& r, int fullScale, AdcCircuit circuit) {
    const mpq_class sum = rt + r;
    if (sgn(sum) == 0)
        throw std::domain_error("division by zero");
    const mpq_class& upper = circuit == AdcCircuit::Circuit1 ? r : rt;
    // Circuit 1 with Rt = R = 10 and full scale 255 gives 255 × 10 / 20 = 127.5, which truncates
    // to 127.
    const auto code = truncateToInt32(mpq_class(fullScale * upper / sum));
    if (!code)
        throw std::range_error("code out of range");
    return *code;
}

std::string formatRtLine(int32_t code, double temperature, double resistance,
                         const CodeOutputOptions& options, bool commaFollows) {
    const std::string comment =
        formatFixed(temperature, 2, 3) + "\t\t" + formatFixed(resistance, 4, 3);
    // The options are copied, so the caller's empty data-define word is left as it was.
    if (options.language == CodeLanguage::Assembler && options.dataDefine.empty()) {
        CodeOutputOptions withDb = options;
        withDb.dataDefine = "DB";
        return codeDataLine(withDb, hexCode(code), commaFollows, "\t", comment);
    }
    return codeDataLine(options, hexCode(code), commaFollows, "\t", comment);
}

std::variant<mpq_class, DividerError> parseDivider(std::string_view text) {
    const std::string_view trimmed = trimText(text);
    if (trimmed.empty())
        return DividerError::Blank;
    if (auto r = exactDecimal(trimmed))
        return std::move(*r);
    return DividerError::NotANumber;
}

bool emitRtTable(const RtTable& table, const AdcDivider& divider, const CodeOutputOptions& options,
                 const LineSink& sink) {
    // The full scale is the largest code, 1023 or 255, not the count of steps.
    const int fullScale = divider.tenBits ? 1023 : 255;
    if (options.language == CodeLanguage::Assembler)
        sink("rtTable:");
    else
        sink(divider.tenBits ? "unsigned int rtTable[] = {" : "unsigned char rtTable[] = {");

    const auto complete = [&table](int row) {
        return !table.isBlank(RtTable::kTemperature, row) &&
               !table.isBlank(RtTable::kResistance, row);
    };
    for (int row = 1; row < table.rowCount(); ++row) {
        if (!complete(row))
            continue;
        const auto rt = parseCell(table.cell(RtTable::kResistance, row));
        // Returns before the footer is written, so the caller sees a partial table and false.
        if (!rt)
            return false;
        const int32_t code = computeAdcCode(rt->exact, divider.r, fullScale, divider.circuit);
        // Parsed only after the code, so a zero divisor throws even when the temperature cell is
        // not a number.
        const auto temperature = tryTextToFloat(trimText(table.cell(RtTable::kTemperature, row)));
        if (!temperature)
            return false;
        const bool comma = row + 1 < table.rowCount() && complete(row + 1);
        sink(formatRtLine(code, *temperature, rt->value, options, comma));
    }
    // The assembler footer is an empty line, so the text still ends with a line break.
    sink(options.language == CodeLanguage::C ? "};" : "");
    return true;
}
