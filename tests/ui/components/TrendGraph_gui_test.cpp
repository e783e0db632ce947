/*
 * Drives a real chart widget and judges it by the pixels of its bitmap, its tooltip and the
 * clipboard. The fixture hands the chart a pointer to its sample list, so a test fills the list
 * and then calls Repaint to refit the Y axis and draw. Legend rectangles and slot positions are
 * read only after that drawing. Mouse events are then sent to the positions found.
 */
#include "ui/components/TrendGraph.h"

#include "ui/components/GDIPlusHelper.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Columns of the chart image that hold a colour.
QList<int> ColumnsWith(const QImage &image, const QColor &color)
{
    QList<int> columns;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y) == color) {
                columns << x;
                // One match is enough, so a column is listed once and the result stays in
                // ascending order.
                break;
            }
    return columns;
}

class TrendGraphTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        graph.resize(500, 300);
        graph.SetCaption("Load");
        // Series colours hold blue in the high byte, so 0xFF0000 is the pure blue that the tests
        // look for.
        graph.AddSeries("Blue", "b", 0xFF0000);
        graph.AddSeries("Green", "g", 0x00FF00);
        graph.AxesX().Count = 10;
        graph.SetSources(&sources);
        graph.show();
    }

    // The x of the middle of a slot of the shown window.
    qreal SlotMiddle(int nSlot) const
    {
        // The leftmost column in this colour serves as the left edge of the plot, so the chart
        // must be drawn first; first() needs a non-empty list.
        const QList<int> axis = ColumnsWith(graph.Bitmap(), ColorToQColor(0x559955));
        const qreal left = axis.first();
        const qreal right = graph.width() - 1;
        return left + (nSlot + 0.5) * (right - left) / graph.AxesX().Count;
    }

    TTrendGraph graph;
    TTrendSources sources;
    const QColor blue { 0, 0, 255 };
    const QColor green { 0, 255, 0 };
};

} // namespace

TEST_F(TrendGraphTest, FewerSamplesThanSlotsDrawAtTheRightEnd)
{
    sources = { { { "b", 10 } }, { { "b", 20 } }, { { "b", 30 } } };
    graph.Repaint();
    EXPECT_EQ(graph.AxesY().Max, 30);
    const QList<int> columns = ColumnsWith(graph.Bitmap(), blue);
    ASSERT_FALSE(columns.isEmpty());
    // Only the legend's sample line lies left of the last three slots.
    const int nLegendEnd = int(graph.SeriesList()[0]->m_LegendsRect.right());
    for (int x : columns) {
        if (x > nLegendEnd) {
            // Three samples in ten slots take slots 7 to 9, and the line starts at the middle of
            // slot 7; 2 pixels are allowed for rounding and line width.
            EXPECT_GE(x, SlotMiddle(7) - 2);
        }
    }
}

TEST_F(TrendGraphTest, AMissingValueLeavesAGapAndIsLeftOutOfTheHint)
{
    // Ten samples fill the ten slots, so slot and sample numbers agree, and the differing values
    // keep the two lines apart.
    for (int i = 0; i < 10; ++i)
        sources.append({ { "b", 25 }, { "g", 20 } });
    sources[5].remove("g");
    graph.Repaint();
    auto columnHas = [this](qreal x, const QColor &color) {
        for (int y = 30; y < graph.height(); ++y)
            if (graph.Bitmap().pixelColor(int(x), y) == color)
                return true;
        return false;
    };
    // Three pixels past the middle lies on the stretch between samples 2 and 3, which both have a
    // green value.
    EXPECT_TRUE(columnHas(SlotMiddle(2) + 3, green));
    EXPECT_FALSE(columnHas(SlotMiddle(5), green));
    EXPECT_TRUE(columnHas(SlotMiddle(5), blue));

    QTest::mouseMove(&graph, QPoint(int(SlotMiddle(5)), 200));
    EXPECT_EQ(graph.toolTip(), QStringLiteral("Blue: 25"));
    QTest::mouseMove(&graph, QPoint(int(SlotMiddle(4)), 200));
    // The tooltip separates its lines with \n, while TrendHintText returns them with \r.
    EXPECT_EQ(graph.toolTip(), QStringLiteral("Blue: 25\nGreen: 20"));
}

TEST_F(TrendGraphTest, ALegendClickHidesTheSeriesCrossesItAndRefits)
{
    for (int i = 0; i < 10; ++i)
        sources.append({ { "b", 1234.5f }, { "g", 37 } });
    graph.Repaint();
    EXPECT_EQ(graph.AxesY().Max, 2000);
    const QPoint legend = graph.SeriesList()[0]->m_LegendsRect.center().toPoint();
    QTest::mouseMove(&graph, legend);
    EXPECT_EQ(graph.MouseOnSeriesIdx(), 0);
    EXPECT_EQ(graph.toolTip(), TTrendGraph::LegendHint);
    QTest::mouseClick(&graph, Qt::LeftButton, {}, legend);
    EXPECT_FALSE(graph.SeriesList()[0]->Visible);
    // With 1234.5 hidden, 37 is the largest value left, so the axis drops from 2000 to 40.
    EXPECT_EQ(graph.AxesY().Max, 40);
    EXPECT_EQ(graph.AxesY().Scale, 10);
    EXPECT_FALSE(ColumnsWith(graph.Bitmap(), ColorToQColor(0x004BFF)).isEmpty());
    // Blue may remain in the legend, but the plot to its right must have none.
    for (int x : ColumnsWith(graph.Bitmap(), blue))
        EXPECT_LE(x, graph.SeriesList()[0]->m_LegendsRect.right());
    QTest::mouseClick(&graph, Qt::LeftButton, {}, legend);
    EXPECT_TRUE(graph.SeriesList()[0]->Visible);
    EXPECT_EQ(graph.AxesY().Max, 2000);
}

TEST_F(TrendGraphTest, BrokenAxesDrawWithoutHangingAndCopiesReachTheClipboard)
{
    sources = { { { "b", 1 } }, { { "b", 2 } } };
    for (int nCount : { 0, -3 }) {
        graph.AxesX().Count = nCount;
        graph.AxesX().Scale = 0;
        graph.AxesY().Scale = -1;
        // Max equal to Min leaves a range of zero, and the steps of 0 and -1 could never carry a
        // loop up to its end. Repaint would refit the Y axis, so Draw is called directly.
        graph.AxesY().Max = graph.AxesY().Min;
        graph.Draw();
        QTest::mouseMove(&graph, QPoint(300, 200));
        EXPECT_EQ(graph.toolTip(), QString());
    }
    graph.AxesX().Count = 10;
    graph.Repaint();
    graph.CopyToClipboardData();
    // Green has no values, yet its column stays as an empty field after the tab.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Blue\tGreen\r\n1\t\r\n2\t\r\n"));
    graph.CopyToClipboardGraph();
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), graph.Bitmap().size());
}
