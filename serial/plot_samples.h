#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Samples of the monitored variables for the curve window: one series per
// variable name, each keeping at most `capacity` of its latest samples so a
// long run cannot eat the memory.
class PlotSamples {
public:
    struct Sample {
        double seconds = 0;
        double value = 0;
        bool operator==(const Sample&) const = default;
    };
    struct Series {
        std::string name;
        std::deque<Sample> samples;
    };

    explicit PlotSamples(size_t capacity = 10000) : m_capacity(capacity) {}

    // One decoded value; texts that are not a single number (arrays, "?")
    // are not plotted. `binary`: the text is in binary digits.
    void add(std::string_view name, double seconds, std::string_view valueText,
             bool binary = false);
    void clear() {
        m_series.clear();
        m_next = 0;
    }

    const std::vector<Series>& series() const { return m_series; }
    size_t capacity() const { return m_capacity; }

    // The samples as CSV: a header "time_s" plus one column per series, one
    // row per distinct time in order, empty cells where a series has no
    // sample at that time.
    std::string csv() const;

private:
    size_t m_capacity;
    std::vector<Series> m_series;
    // Each frame adds its variables in list order: the series after the last
    // one added is tried before any search.
    size_t m_next = 0;
};

// The number a Value text shows: decimal, "0x" hexadecimal, or a float.
// Binary texts cannot be told from decimal ones, so the caller passes the
// radix: `binary` reads the digits base 2.
std::optional<double> plotValue(std::string_view text, bool binary = false);

// Axis marks at round values (1, 2 or 5 times a power of ten) for the range
// lo..hi, about `wanted` of them: `first` is the lowest mark not below lo,
// and `decimals` the digits after the point that show the step exactly.
struct AxisTicks {
    double first = 0;
    double step = 1;
    int count = 0; // marks from first on, all within lo..hi
    int decimals = 0;
};
AxisTicks niceTicks(double lo, double hi, int wanted = 5);
