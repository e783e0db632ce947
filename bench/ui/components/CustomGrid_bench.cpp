#include "OffscreenApp.h"
#include "ui/components/CustomGrid.h"

#include <QImage>
#include <QKeyEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

// A frame and a page down of a 50-column grid at the top and near the end,
// over 1,000 and 1,000,000 rows (texts of one length everywhere): the costs
// should not grow with the row count nor with the distance from the top.
namespace {

class TTextGrid : public TCustomGrid
{
protected:
    void DrawCell(int ACol, int ARow, const QRect &ARect, TGridDrawState) override
    {
        Canvas()->drawText(ARect, Qt::AlignLeft | Qt::AlignVCenter, QString::number(1000 + (ARow * 7 + ACol) % 1000));
    }
};

struct TBenchGrid
{
    QApplication &app = OffscreenApp();
    TTextGrid grid;
    QImage image;

    TBenchGrid(int nRows, bool bAtEnd)
    {
        grid.SetColCount(50);
        grid.SetRowCount(nRows);
        grid.resize(1280, 800);
        grid.show();
        QCoreApplication::processEvents();
        if (bAtEnd)
            grid.SetTopRow(nRows - 100);
        image = QImage(grid.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    }
    void Frame() { grid.viewport()->render(&image); }
};

void BM_GridFrame(benchmark::State &state)
{
    TBenchGrid bench(int(state.range(0)), state.range(1) != 0);
    for (auto _ : state)
        bench.Frame();
}
BENCHMARK(BM_GridFrame)->ArgsProduct({ { 1000, 1000000 }, { 0, 1 } })->Unit(benchmark::kMicrosecond);

void BM_GridPageDown(benchmark::State &state)
{
    const int nRows = int(state.range(0));
    const bool bAtEnd = state.range(1) != 0;
    TBenchGrid bench(nRows, bAtEnd);
    const int nStart = bAtEnd ? nRows - 200 : 1;
    bench.grid.SetRow(nStart);
    for (auto _ : state) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QCoreApplication::sendEvent(&bench.grid, &key);
        bench.Frame();
        state.PauseTiming();
        if (bench.grid.Row() > nStart + 100)
            bench.grid.SetRow(nStart);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GridPageDown)->ArgsProduct({ { 1000, 1000000 }, { 0, 1 } })->Unit(benchmark::kMicrosecond);

} // namespace
