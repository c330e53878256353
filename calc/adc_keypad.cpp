#include "calc/adc_keypad.h"

#include "app/text_to_int.h"

#include <charconv>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

// Three decimals, independent of the process locale. The series ladder's
// S - Ri - Rj is exactly 0 when the pair holds every key, but may come out a
// few units below it (0.3 and 0.6 give -1.1e-16): that is "0.000", not "-0.000".
std::string fixed3(double value) {
    char buf[512];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 3);
    if (ec != std::errc())
        return "?";
    const std::string text(buf, end);
    return text == "-0.000" ? text.substr(1) : text;
}

std::string unsignedText(int32_t code) {
    return std::to_string(static_cast<uint32_t>(code));
}

// A typed number twice: exactly for the code, as a double for the comment,
// which shows what the same sums in double arithmetic give.
struct KeyNumber {
    mpq_class exact;
    double value = 0;
};

KeyNumber typedNumber(std::string_view text) {
    auto exact = exactDecimal(text);
    if (!exact)
        throw ConversionError(std::string(text));
    return {std::move(*exact), textToFloat(text)};
}

} // namespace

int32_t keyCode(const mpq_class& r, const mpq_class& rk, int fullScale, AdcCircuit circuit) {
    const mpq_class sum = r + rk;
    if (sgn(sum) == 0)
        throw std::domain_error("division by zero");
    const mpq_class& n = circuit == AdcCircuit::Circuit1 ? r : rk;
    const auto code = truncateToInt32(mpq_class(n * fullScale / sum));
    if (!code)
        throw std::range_error("code out of range");
    return *code;
}

void computeKeyCodes(const RtTable& table, const std::string& dividerText,
                     const KeypadOptions& options, const LineSink& sink) {
    sink("unsigned int waADButtons[]={      // AD bound value for each button");
    const mpq_class r = typedNumber(dividerText).exact;
    const int fullScale = options.tenBits ? 1024 : 256;

    const auto isKey = [&table](int row) { return !table.cell(RtTable::kResistance, row).empty(); };
    // Each key's number is parsed when first used (a bad one still fails
    // after the lines before it) and kept for the pairs that follow.
    std::vector<std::optional<KeyNumber>> parsed(static_cast<size_t>(table.rowCount()));
    const auto resistance = [&table, &parsed](int row) -> const KeyNumber& {
        std::optional<KeyNumber>& key = parsed[static_cast<size_t>(row)];
        if (!key)
            key = typedNumber(table.cell(RtTable::kResistance, row));
        return *key;
    };
    const auto label = [&table](int row) {
        return std::string(trimText(table.cell(RtTable::kTemperature, row)));
    };

    KeyNumber sum;
    if (options.wiring == KeyWiring::Series)
        for (int row = 1; row < table.rowCount(); ++row)
            if (isKey(row)) {
                const KeyNumber& key = resistance(row);
                sum.exact += key.exact;
                sum.value += key.value;
            }

    for (int i = 1; i < table.rowCount(); ++i) {
        for (int j = i; j < table.rowCount(); ++j) {
            if (!isKey(i) || !isKey(j))
                continue;
            if (j != i && !options.combineKeys)
                continue;
            KeyNumber rk;
            std::string name;
            if (j == i) {
                const KeyNumber& ri = resistance(i);
                if (options.wiring == KeyWiring::Series)
                    rk = {sum.exact - ri.exact, sum.value - ri.value};
                else
                    rk = ri;
                name = label(i) + ":\t";
            } else {
                const KeyNumber& ri = resistance(i);
                const KeyNumber& rj = resistance(j);
                if (options.wiring == KeyWiring::Series) {
                    rk = {sum.exact - ri.exact - rj.exact, sum.value - ri.value - rj.value};
                } else {
                    const mpq_class both = ri.exact + rj.exact;
                    if (sgn(both) == 0)
                        throw std::domain_error("division by zero");
                    rk = {ri.exact * rj.exact / both, ri.value * rj.value / (ri.value + rj.value)};
                }
                name = label(i) + "_" + label(j) + ":";
            }
            const int32_t code = keyCode(r, rk.exact, fullScale, options.circuit);
            sink("\t" + unsignedText(code) + ",\t// " + name + "\t" + fixed3(rk.value) + "K");
        }
    }
    sink("};");
}
