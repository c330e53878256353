#include "calc/adc_table.h"

#include "app/text_to_int.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace {

// printf's "%w.pf", independent of the process locale (the GUI sets one).
std::string formatFixed(double value, int decimals, size_t width) {
    char buf[512];
    auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    std::string text = ec == std::errc() ? std::string(buf, end) : std::string("?");
    if (text.size() < width)
        text.insert(0, width - text.size(), ' ');
    return text;
}

// "0" and the code in lower-case hex without leading zeros; negative codes as
// 32-bit two's complement.
std::string hexCode(int32_t code) {
    char buf[16];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<uint32_t>(code), 16);
    return "0" + std::string(buf, end);
}

std::optional<double> parseCell(std::string_view text) {
    return tryTextToFloat(trimText(text));
}

} // namespace

int32_t truncateExact(double q) {
    if (!std::isfinite(q))
        throw std::range_error("code out of range");
    const double nudged = q + std::copysign(1e-9 * std::max(1.0, std::fabs(q)), q);
    const double t = std::trunc(nudged);
    if (t < -2147483648.0 || t > 2147483647.0)
        throw std::range_error("code out of range");
    return static_cast<int32_t>(t);
}

int32_t computeAdcCode(double rt, double r, int fullScale, AdcCircuit circuit) {
    const double sum = rt + r;
    if (sum == 0)
        throw std::domain_error("division by zero");
    const double upper = circuit == AdcCircuit::Circuit1 ? r : rt;
    return truncateExact(fullScale * upper / sum);
}

std::string formatRtLine(int32_t code, double temperature, double resistance,
                         const RtOutputOptions& options, bool commaFollows) {
    const std::string comment =
        formatFixed(temperature, 2, 3) + "\t\t" + formatFixed(resistance, 4, 3);
    if (options.style == OutputStyle::C)
        return "\t0x" + hexCode(code) + (commaFollows ? "," : "") + "\t// " + comment;
    const std::string& word = options.dataWord.empty() ? std::string("DB") : options.dataWord;
    const std::string number =
        options.prefix ? options.hexMarker + hexCode(code) : hexCode(code) + options.hexMarker;
    return "\t" + word + "\t" + number + "\t; " + comment;
}

std::variant<double, DividerError> parseDivider(std::string_view text) {
    const std::string_view trimmed = trimText(text);
    if (trimmed.empty())
        return DividerError::Blank;
    if (auto r = tryTextToFloat(trimmed))
        return *r;
    return DividerError::NotANumber;
}

bool emitRtTable(const RtTable& table, double r, AdcCircuit circuit, const RtOutputOptions& options,
                 const LineSink& sink) {
    const int fullScale = options.tenBits ? 1023 : 255;
    if (options.style == OutputStyle::Asm)
        sink("rtTable:");
    else
        sink(options.tenBits ? "unsigned int rtTable[] = {" : "unsigned char rtTable[] = {");

    const auto complete = [&table](int row) {
        return !table.isBlank(RtTable::kTemperature, row) &&
               !table.isBlank(RtTable::kResistance, row);
    };
    for (int row = 1; row < table.rowCount(); ++row) {
        if (!complete(row))
            continue;
        const auto rt = parseCell(table.cell(RtTable::kResistance, row));
        if (!rt)
            return false;
        const int32_t code = computeAdcCode(*rt, r, fullScale, circuit);
        const auto temperature = parseCell(table.cell(RtTable::kTemperature, row));
        if (!temperature)
            return false;
        const bool comma = row + 1 < table.rowCount() && complete(row + 1);
        sink(formatRtLine(code, *temperature, *rt, options, comma));
    }
    sink(options.style == OutputStyle::C ? "};" : "");
    return true;
}
