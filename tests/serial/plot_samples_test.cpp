/*
 * Checks the plot helpers: plotValue turning a value column's text into a number or nothing,
 * PlotSamples keeping one capped series per variable name and writing them out as CSV, and
 * niceTicks choosing round axis marks for a range. Each test feeds one function a table of cases
 * or a short run of adds and compares the whole result.
 */
#include "serial/plot_samples.h"

#include <gtest/gtest.h>

namespace {

TEST(PlotValue, ReadsTheValueColumnsNumbers) {
    struct Case {
        const char* text;
        bool binary;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"4660", false, 4660},
        {"-20", false, -20},
        {"3.29999995231628", false, 3.29999995231628},
        {"0x1234", false, 0x1234},
        {"0xFFFFFFFE", false, -2}, // a 32-bit two's-complement number
        {"101", true, 5},
        {"101", false, 101},
        {"0x1,0x1A,0xFF", false, std::nullopt}, // arrays are not plotted
        {"1,26,255", false, std::nullopt},
        {"?", false, std::nullopt},
        {"", false, std::nullopt},
        {"12abc", false, std::nullopt},
        {"102", true, std::nullopt},
    };
    // The input text is streamed into the failure message so a broken case names itself.
    for (const Case& c : cases)
        EXPECT_EQ(plotValue(c.text, c.binary), c.expected) << c.text;
}

TEST(PlotSamples, KeepsOneSeriesPerNameUpToTheCap) {
    // A cap of three samples per series: after five adds each series holds only its last three,
    // oldest first.
    PlotSamples samples(3);
    for (int i = 0; i < 5; ++i) {
        samples.add("a", i, std::to_string(i * 10));
        samples.add("b", i, "0x" + std::to_string(i));
    }
    samples.add("c", 9, "1,2,3"); // not a number: no series at all
    ASSERT_EQ(samples.series().size(), 2u);
    EXPECT_EQ(samples.series()[0].name, "a");
    // Samples are {time, value} pairs; for "b" the hex texts 0x2, 0x3 and 0x4 read as 2, 3 and 4.
    const std::deque<PlotSamples::Sample> latestA{{2, 20}, {3, 30}, {4, 40}};
    EXPECT_EQ(samples.series()[0].samples, latestA);
    const std::deque<PlotSamples::Sample> latestB{{2, 2}, {3, 3}, {4, 4}};
    EXPECT_EQ(samples.series()[1].samples, latestB);
    samples.clear();
    EXPECT_TRUE(samples.series().empty());
}

TEST(PlotSamples, CsvHasOneRowPerTimeWithEmptyCellsForMissingSamples) {
    PlotSamples samples;
    // Columns follow the order in which names first appear; a name holding a comma is quoted in
    // the header.
    samples.add("Temp", 0.5, "25");
    samples.add("Volt, main", 0.5, "3.25");
    samples.add("Temp", 1.0, "26");
    // Two frames decoded from one chunk share their time; both stay.
    samples.add("Temp", 1.0, "27");
    samples.add("Volt, main", 1.0, "3.5");
    samples.add("Volt, main", 1.0, "3.75");
    // The second "Temp" at time 1 pairs with the second "Volt, main" at time 1, so time 1 gets two
    // rows rather than one merged row; rows end in CR LF.
    EXPECT_EQ(samples.csv(), "time_s,Temp,\"Volt, main\"\r\n"
                             "0.5,25,3.25\r\n"
                             "1,26,3.5\r\n"
                             "1,27,3.75\r\n");
}

} // namespace

TEST(NiceTicks, MarksSitAtRoundValuesInsideTheRange) {
    struct Case {
        double lo, hi;
        double first, step;
        int count, decimals;
    };
    const Case cases[] = {
        {-35805.8, 35711.8, -20000, 20000, 3, 0}, // an int's range: 14303 a mark rounds to 2e4
        {62.722, 65.86, 63, 1, 3, 0},             // seconds since the start
        {0, 1, 0, 0.2, 6, 1},                     // both ends are marks
        {0.001, 0.0042, 0.001, 0.001, 4, 3},
        {-1, 1, -1, 0.5, 5, 1},
        {100, 1000, 200, 200, 5, 0},
    };
    for (const Case& c : cases) {
        // About five marks are asked for; the first mark may not lie below lo, and the last, first
        // + (count - 1) * step, may not pass hi beyond a small slack.
        const AxisTicks t = niceTicks(c.lo, c.hi, 5);
        EXPECT_NEAR(t.first, c.first, c.step * 1e-9) << c.lo << ".." << c.hi;
        EXPECT_NEAR(t.step, c.step, c.step * 1e-9) << c.lo << ".." << c.hi;
        EXPECT_EQ(t.count, c.count) << c.lo << ".." << c.hi;
        EXPECT_EQ(t.decimals, c.decimals) << c.lo << ".." << c.hi;
        EXPECT_GE(t.first, c.lo);
        EXPECT_LE(t.first + (t.count - 1) * t.step, c.hi + 1e-9);
    }
}

TEST(NiceTicks, AnEmptyRangeHasOneMarkAtItsValue) {
    // A range whose ends are equal.
    const AxisTicks t = niceTicks(5, 5, 5);
    EXPECT_EQ(t.count, 1);
    EXPECT_EQ(t.first, 5);
}
