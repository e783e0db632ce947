/*
 * Checks the functions that turn trend samples into axis limits, hint text and copied text,
 * without creating a widget. A sample maps series keys such as "cpu" to values, and a key may be
 * missing. Each test builds its own series, since one of them hides a series.
 */
#include "ui/components/TrendGraphData.h"

#include <gtest/gtest.h>

namespace {

TSeriesList TwoSeries()
{
    TSeriesList list;
    list.push_back(std::make_unique<TSeries>("CPU", "cpu", 0x0000FF));
    list.push_back(std::make_unique<TSeries>("Memory", "mem", 0xFF0000));
    return list;
}

} // namespace

TEST(TrendGraphDataTest, FitAxesYTakesTheNextPowerOfTenOverTheShownValues)
{
    struct TCase
    {
        float Value;
        float Max;
        float Step;
    };
    // 37 gives a step of 10 and rounds up to 40; an exact 10 keeps step 1, and 0 still gets a
    // range of 1.
    const TCase cases[] = { { 0, 1, 1 }, { 7.2f, 8, 1 }, { 10, 10, 1 }, { 37, 40, 10 }, { 1234.5f, 2000, 1000 } };
    for (const TCase &c : cases) {
        const TSeriesList series = TwoSeries();
        const TTrendSources sources { { { "cpu", c.Value } }, { { "mem", 0 } } };
        TAxesX axesX(100, 1, 10);
        TAxesY axesY(0, 100, 1, 10, false);
        FitAxesY(series, axesX, axesY, &sources);
        EXPECT_EQ(axesY.Max, c.Max) << c.Value;
        EXPECT_EQ(axesY.Scale, c.Step) << c.Value;
        EXPECT_EQ(axesY.SubScale, c.Step) << c.Value;
    }
}

TEST(TrendGraphDataTest, FitAxesYLooksOnlyAtVisibleSeriesInTheShownWindow)
{
    TSeriesList series = TwoSeries();
    const TTrendSources sources { { { "cpu", 5000 } }, { { "cpu", 3 }, { "mem", 250 } }, { { "cpu", 4 } } };
    // Two slots show the last two samples, so 5000 is out of view and 250 gives 300.
    TAxesX axesX(2, 1, 10);
    TAxesY axesY(0, 100, 1, 10, false);
    FitAxesY(series, axesX, axesY, &sources);
    EXPECT_EQ(axesY.Max, 300);
    series[1]->Visible = false;
    FitAxesY(series, axesX, axesY, &sources);
    EXPECT_EQ(axesY.Max, 4);
}

TEST(TrendGraphDataTest, HintFindsTheSampleUnderTheMouse)
{
    // 10 slots over 0..100 and 4 samples: the last 4 slots hold them.
    EXPECT_EQ(TrendSampleIndexAt(95, 0, 100, 4, 10), 3);
    EXPECT_EQ(TrendSampleIndexAt(65, 0, 100, 4, 10), 0);
    EXPECT_EQ(TrendSampleIndexAt(55, 0, 100, 4, 10), -1);
    // An empty width or zero slots must give -1, not a division by zero.
    EXPECT_EQ(TrendSampleIndexAt(50, 100, 100, 4, 10), -1);
    EXPECT_EQ(TrendSampleIndexAt(50, 0, 100, 4, 0), -1);

    const TSeriesList series = TwoSeries();
    EXPECT_EQ(TrendHintText(series, { { "cpu", 1234.4f }, { "mem", 2 } }), QStringLiteral("CPU: 1,234\rMemory: 2"));
    EXPECT_EQ(TrendHintText(series, { { "mem", 1000000 } }), QStringLiteral("Memory: 1,000,000"));
    EXPECT_EQ(TrendValueText(-1500), QStringLiteral("-1,500"));
}

TEST(TrendGraphDataTest, DataTextStartsAtTheFirstSampleWithValues)
{
    const TSeriesList series = TwoSeries();
    const TTrendSources sources { {}, { { "cpu", 1.5f } }, {}, { { "cpu", 2 }, { "mem", 0.1f } } };
    // The leading empty sample is dropped, but a later one keeps its row so the spacing in time
    // survives.
    EXPECT_EQ(TrendDataText(series, &sources), QStringLiteral("CPU\tMemory\r\n1.5\t\r\n\t\r\n2\t0.1\r\n"));
    EXPECT_EQ(TrendDataText(series, nullptr), QStringLiteral("CPU\tMemory\r\n"));
}
