/*
 * Turns the value texts of monitored variables into numbers and keeps them as capped per-name
 * series. Those series are exported as CSV, with one row per time and rows repeated where a series
 * has several samples at one time. `niceTicks` picks round axis marks for a value range. `add`
 * relies on each frame listing its variables in the same order, trying the slot after the last one
 * used before any search.
 */
#include "serial/plot_samples.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <sstream>

std::optional<double> plotValue(std::string_view text, bool binary) {
    if (text.empty())
        return std::nullopt;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // Needs at least one digit after `0x`. Values wrap as 32-bit, so `0xFFFFFFFF` gives -1, and
    // more than 32 bits fails with `result_out_of_range`.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        uint32_t v = 0;
        const auto r = std::from_chars(first + 2, last, v, 16);
        if (r.ec != std::errc() || r.ptr != last)
            return std::nullopt;
        // The radix shows a 32-bit two's-complement number.
        return static_cast<double>(static_cast<int32_t>(v));
    }
    if (binary) {
        uint32_t v = 0;
        // For example, 32 binary digits `111…10` give -2. A sign is rejected, since the parse is
        // unsigned.
        const auto r = std::from_chars(first, last, v, 2);
        if (r.ec != std::errc() || r.ptr != last)
            return std::nullopt;
        return static_cast<double>(static_cast<int32_t>(v));
    }
    double v = 0;
    // Leading blanks, a `+` sign, or trailing text such as units make the text unplottable.
    const auto r = std::from_chars(first, last, v);
    if (r.ec != std::errc() || r.ptr != last)
        return std::nullopt;
    return v;
}

void PlotSamples::add(std::string_view name, double seconds, std::string_view valueText,
                      bool binary) {
    const std::optional<double> value = plotValue(valueText, binary);
    // With capacity 0, nothing is stored and no series is created.
    if (!value || m_capacity == 0)
        return;
    size_t at = m_next;
    // For example, with a frame of `a`, `b`, `c`, adding `a` leaves `m_next` at 1, so `b` matches
    // without a search. An unknown name is appended as a new series.
    if (at >= m_series.size() || m_series[at].name != name) {
        const auto it = std::find_if(m_series.begin(), m_series.end(),
                                     [&](const Series& s) { return s.name == name; });
        at = static_cast<size_t>(it - m_series.begin());
        if (it == m_series.end())
            m_series.push_back(Series{std::string(name), {}});
    }
    m_next = at + 1;
    auto& samples = m_series[at].samples;
    samples.push_back(Sample{seconds, *value});
    // The oldest samples are dropped once the series goes over capacity.
    while (samples.size() > m_capacity)
        samples.pop_front();
}

namespace {

// Names may hold commas or quotes (from hand-edited schemes).
std::string csvField(const std::string& text) {
    // A field with a comma, quote or line break is quoted, and inner quotes are doubled: `a"b`
    // becomes `"a""b"`.
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + '"';
}

std::string number(double v) {
    std::ostringstream s;
    // 15 significant digits print values such as 0.1 as `0.1` instead of the float's full
    // expansion.
    s.precision(15);
    s << v;
    return s.str();
}

} // namespace

std::string PlotSamples::csv() const {
    std::string out = "time_s";
    for (const Series& s : m_series)
        out += ',' + csvField(s.name);
    out += "\r\n";
    // Frames that came in one chunk share their time; the k-th sample of a
    // series at a time goes to the k-th row of that time, so none is lost.
    std::map<std::pair<double, size_t>, std::vector<std::optional<double>>> rows;
    for (size_t i = 0; i < m_series.size(); ++i) {
        std::map<double, size_t> seen;
        for (const Sample& sample : m_series[i].samples) {
            // For example, series `x` with two samples at 1.0 fills rows (1.0, 0) and (1.0, 1),
            // and series `y` with one sample at 1.0 fills only (1.0, 0). The map orders rows by
            // time, then by index.
            auto& row = rows[{sample.seconds, seen[sample.seconds]++}];
            // Cells of series with no sample at this row stay empty optionals and print as empty
            // fields.
            row.resize(m_series.size());
            row[i] = sample.value;
        }
    }
    for (const auto& [key, values] : rows) {
        out += number(key.first);
        for (const auto& v : values) {
            out += ',';
            if (v)
                out += number(*v);
        }
        out += "\r\n";
    }
    return out;
}

AxisTicks niceTicks(double lo, double hi, int wanted) {
    AxisTicks t;
    // An empty, reversed or non-finite range gets a single mark at `lo` with step 1, or none when
    // `lo` is not finite.
    if (!(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi) || wanted < 1) {
        t.first = lo;
        t.count = std::isfinite(lo) ? 1 : 0;
        return t;
    }
    // For example, lo 0.13, hi 0.9 and wanted 5 give rough 0.154, power 0.1, fraction 1.54 and
    // factor 2. That makes a step of 0.2, 1 decimal, first mark 0.2, and 4 marks: 0.2, 0.4, 0.6
    // and 0.8.
    const double rough = (hi - lo) / wanted;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    const double fraction = rough / power;
    const double factor = fraction <= 1 ? 1 : fraction <= 2 ? 2 : fraction <= 5 ? 5 : 10;
    t.step = factor * power;
    // The 1e-9 nudge keeps a step such as 0.1, whose log10 may come out just below -1, from asking
    // for 2 decimals.
    t.decimals = std::max(0, -static_cast<int>(std::floor(std::log10(t.step) + 1e-9)));
    // The nudge keeps a `lo` that is a mark, give or take rounding, from moving the first mark one
    // step up.
    t.first = std::ceil(lo / t.step - 1e-9) * t.step;
    // A mark a rounding error beyond hi still belongs to the range.
    t.count = static_cast<int>(std::floor((hi - t.first) / t.step + 1e-9)) + 1;
    return t;
}
