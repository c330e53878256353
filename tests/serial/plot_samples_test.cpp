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
    for (const Case& c : cases)
        EXPECT_EQ(plotValue(c.text, c.binary), c.expected) << c.text;
}

TEST(PlotSamples, KeepsOneSeriesPerNameUpToTheCap) {
    PlotSamples samples(3);
    for (int i = 0; i < 5; ++i) {
        samples.add("a", i, std::to_string(i * 10));
        samples.add("b", i, "0x" + std::to_string(i));
    }
    samples.add("c", 9, "1,2,3"); // not a number: no series at all
    ASSERT_EQ(samples.series().size(), 2u);
    EXPECT_EQ(samples.series()[0].name, "a");
    const std::deque<PlotSamples::Sample> latestA{{2, 20}, {3, 30}, {4, 40}};
    EXPECT_EQ(samples.series()[0].samples, latestA);
    const std::deque<PlotSamples::Sample> latestB{{2, 2}, {3, 3}, {4, 4}};
    EXPECT_EQ(samples.series()[1].samples, latestB);
    samples.clear();
    EXPECT_TRUE(samples.series().empty());
}

TEST(PlotSamples, CsvHasOneRowPerTimeWithEmptyCellsForMissingSamples) {
    PlotSamples samples;
    samples.add("Temp", 0.5, "25");
    samples.add("Volt, main", 0.5, "3.25");
    samples.add("Temp", 1.0, "26");
    // Two frames decoded from one chunk share their time; both stay.
    samples.add("Temp", 1.0, "27");
    samples.add("Volt, main", 1.0, "3.5");
    samples.add("Volt, main", 1.0, "3.75");
    EXPECT_EQ(samples.csv(), "time_s,Temp,\"Volt, main\"\r\n"
                             "0.5,25,3.25\r\n"
                             "1,26,3.5\r\n"
                             "1,27,3.75\r\n");
}

} // namespace
