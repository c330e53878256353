/*
 * Tests decimateForPlot, which turns PlotSamples series into PlotCurves: one list of pixel columns
 * per series, each column holding the lowest and highest value it got in the order they came, plus
 * an x range over all series and a y range with a margin. The expected columns fit mapping time t
 * to (t − minX) / (maxX − minX) × (width − 1) with the fraction dropped. It also tests that
 * VariablePlotWindow, fed samples non-stop through samplesChanged, caps its redraw rate and still
 * draws the last samples once they stop.
 */
#include "serial/variable_plot.h"

#include "tests/support/scripted_dialogs.h"
#include "tests/support/wait_until.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Lets gtest print Column values when a comparison of columns fails.
inline void PrintTo(const PlotCurves::Column& c, std::ostream* os) {
    *os << '{' << c.x << ", " << c.first << ", " << c.second << '}';
}

namespace {

using Column = PlotCurves::Column;

TEST(PlotDecimation, EachPixelColumnKeepsItsLowestAndHighestInTheirOrder) {
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> samples; // seconds, value
        int width;
        std::vector<Column> expected;
    };
    // In "minimum before maximum", times 0..3 at width 2 put t = 2 at 2/3 × 1 = 0.67, so column 0
    // gets 5, 1, 9 and stores (1, 9); t = 3 alone fills column 1.
    const Case cases[] = {
        {"one sample per column", {{0, 3}, {1, 4}, {2, 5}}, 3, {{0, 3, 3}, {1, 4, 4}, {2, 5, 5}}},
        {"minimum before maximum", {{0, 5}, {1, 1}, {2, 9}, {3, 3}}, 2, {{0, 1, 9}, {1, 3, 3}}},
        {"maximum before minimum", {{0, 5}, {1, 9}, {2, 1}, {3, 3}}, 2, {{0, 9, 1}, {1, 3, 3}}},
        {"a later, higher maximum",
         {{0, 5}, {1, 9}, {2, 1}, {2.5, 10}, {3, 3}},
         2,
         {{0, 1, 10}, {1, 3, 3}}},
        {"samples sharing their time", {{0, 2}, {0, 7}, {0, -1}}, 100, {{0, 7, -1}}},
        {"empty columns are skipped", {{0, 1}, {10, 2}}, 5, {{0, 1, 1}, {4, 2, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlotSamples samples;
        for (const auto& [seconds, value] : c.samples)
            samples.add("v", seconds, std::to_string(value));
        const PlotCurves curves = decimateForPlot(samples, c.width);
        ASSERT_EQ(curves.curves.size(), 1u);
        EXPECT_EQ(curves.curves[0].columns, c.expected);
    }
}

TEST(PlotDecimation, RangesSpanAllSeriesWithAMarginAroundTheValues) {
    PlotSamples samples;
    samples.add("a", 2, "1");
    samples.add("a", 4, "9");
    samples.add("b", 6, "5"); // later than a's samples: widens the time range
    const PlotCurves curves = decimateForPlot(samples, 5);
    EXPECT_DOUBLE_EQ(curves.minX, 2);
    EXPECT_DOUBLE_EQ(curves.maxX, 6);
    // The values 1..9 span 8, and the expected margin of 0.4 on each side is 5% of that span.
    EXPECT_DOUBLE_EQ(curves.minY, 1 - 0.4);
    EXPECT_DOUBLE_EQ(curves.maxY, 9 + 0.4);
    ASSERT_EQ(curves.curves.size(), 2u);
    EXPECT_EQ(curves.curves[0].columns, (std::vector<Column>{{0, 1, 1}, {2, 9, 9}}));
    // Series b shares the x range 2..6, so its t = 6 lands in column (6 − 2) / 4 × 4 = 4.
    EXPECT_EQ(curves.curves[1].columns, (std::vector<Column>{{4, 5, 5}}));

    // A single constant value still gets a range to be drawn in.
    PlotSamples flat;
    flat.add("c", 1, "7");
    const PlotCurves one = decimateForPlot(flat, 300);
    // One sample has zero span in both time and value, yet the ranges it gets are still non-empty.
    EXPECT_LT(one.minX, one.maxX);
    EXPECT_LT(one.minY, 7);
    EXPECT_GT(one.maxY, 7);
    EXPECT_TRUE(decimateForPlot(PlotSamples(), 300).curves.empty());
}

TEST(PlotDecimation, ColumnsStayWithinTheWidthWhateverTheSampleCount) {
    PlotSamples samples(100000);
    for (int i = 0; i < 100000; ++i)
        samples.add("v", i * 0.001, std::to_string(i % 17));
    const int widths[] = {1, 7, 640};
    for (int width : widths) {
        const PlotCurves curves = decimateForPlot(samples, width);
        ASSERT_EQ(curves.curves.size(), 1u);
        const auto& columns = curves.curves[0].columns;
        // With 100000 samples every column gets at least one, so there are exactly `width`
        // columns.
        EXPECT_EQ(columns.size(), static_cast<size_t>(width)) << width;
        for (const Column& c : columns) {
            EXPECT_GE(c.x, 0);
            EXPECT_LT(c.x, width);
        }
        // Even at width 640 the first column covers about 156 samples, enough to include both 0
        // and 16.
        EXPECT_EQ(std::min(columns.front().first, columns.front().second), 0) << width;
        EXPECT_EQ(std::max(columns.front().first, columns.front().second), 16) << width;
    }
}

TEST(PlotWindow, SamplesArrivingNonStopRedrawAtMostThirtyTimesASecond) {
    ScriptedDialogs dialogs;
    PlotSamples samples;
    VariablePlotWindow window(dialogs, samples);
    window.show();
    const int before = window.redrawCount();
    QElapsedTimer clock;
    clock.start();
    int n = 0;
    // Feeds a sample and a change notice each pass for 600 ms; processEvents lets the window's
    // timers run in between.
    while (clock.elapsed() < 600) {
        samples.add("v", clock.elapsed() / 1000.0, std::to_string(n++ % 50));
        window.samplesChanged();
        QCoreApplication::processEvents();
    }
    // The last samples reach the legend once they stop.
    const QStringList legend = {QStringLiteral("v = ") +
                                QString::number(samples.series()[0].samples.back().value)};
    // The legend shows the final value only after a redraw that comes once the feeding stops.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.legendTexts() == legend; }, kWaitTimeoutMs))
        << window.legendTexts().join('|').toStdString();
    const qint64 elapsed = clock.elapsed();
    const int redraws = window.redrawCount() - before;
    EXPECT_GE(redraws, 2);
    // At most 30 redraws a second plus two: at 700 ms the limit is 21 + 2 = 23.
    EXPECT_LE(redraws, elapsed * 30 / 1000 + 2) << elapsed << " ms";
}

} // namespace
