#include "calc/adc_keypad.h"

#include "app/text_to_int.h"

#include <charconv>
#include <stdexcept>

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

} // namespace

int32_t keyCode(double r, double rk, int fullScale, AdcCircuit circuit) {
    const double sum = r + rk;
    if (sum == 0)
        throw std::domain_error("division by zero");
    const double n = circuit == AdcCircuit::Circuit1 ? r : rk;
    return truncateExact(n * (fullScale / sum));
}

void computeKeyCodes(const RtTable& table, const std::string& dividerText,
                     const KeypadOptions& options, const LineSink& sink) {
    sink("unsigned int waADButtons[]={      // AD bound value for each button");
    const double r = textToFloat(dividerText);
    const int fullScale = options.tenBits ? 1024 : 256;

    const auto isKey = [&table](int row) { return !table.cell(RtTable::kResistance, row).empty(); };
    const auto resistance = [&table](int row) {
        return textToFloat(table.cell(RtTable::kResistance, row));
    };
    const auto label = [&table](int row) {
        return std::string(trimText(table.cell(RtTable::kTemperature, row)));
    };

    double sum = 0;
    if (options.wiring == KeyWiring::Series)
        for (int row = 1; row < table.rowCount(); ++row)
            if (isKey(row))
                sum += resistance(row);

    for (int i = 1; i < table.rowCount(); ++i) {
        for (int j = i; j < table.rowCount(); ++j) {
            if (!isKey(i) || !isKey(j))
                continue;
            if (j != i && !options.combineKeys)
                continue;
            double rk = 0;
            std::string name;
            if (j == i) {
                const double ri = resistance(i);
                rk = options.wiring == KeyWiring::Series ? sum - ri : ri;
                name = label(i) + ":\t";
            } else {
                const double ri = resistance(i), rj = resistance(j);
                if (options.wiring == KeyWiring::Series)
                    rk = sum - ri - rj;
                else if (ri + rj == 0)
                    throw std::domain_error("division by zero");
                else
                    rk = ri * rj / (ri + rj);
                name = label(i) + "_" + label(j) + ":";
            }
            const int32_t code = keyCode(r, rk, fullScale, options.circuit);
            sink("\t" + unsignedText(code) + ",\t// " + name + "\t" + fixed3(rk) + "K");
        }
    }
    sink("};");
}
