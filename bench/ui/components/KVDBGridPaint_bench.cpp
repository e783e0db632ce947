#include "MillionRows.h"
#include "OffscreenApp.h"
#include "SelectingGrid.h"
#include "core/DataSource.h"
#include "ui/components/KVDBGrid.h"

#include <QImage>

#include <benchmark/benchmark.h>

// Painting the data grid over a generated million rows of ten columns: the
// first paint after assigning the data source, and one full page of 50 rows
// at record 10, at record 990,000 and with every record selected. A page
// should cost the same wherever it stands.
namespace {

using velqbench::MillionRows;

void BM_DBGridFirstPaint(benchmark::State &state)
{
    OffscreenApp();
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TDataSet> ds = MillionRows();
        TDataSource source(ds.get());
        TKVDBGrid grid;
        grid.resize(1280, 800);
        grid.show();
        QImage image(grid.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        state.ResumeTiming();
        grid.SetDataSource(&source);
        grid.viewport()->render(&image);
        state.PauseTiming();
        grid.SetDataSource(nullptr);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DBGridFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);

// 0: at record 10; 1: at record 990,000; 2: at record 10, all selected.
void BM_DBGridPage(benchmark::State &state)
{
    OffscreenApp();
    std::unique_ptr<TDataSet> ds = MillionRows();
    TDataSource source(ds.get());
    TSelectingGrid grid;
    grid.resize(1280, 52 * 20);
    grid.show();
    grid.SetDataSource(&source);
    grid.SetDefaultRowHeight(20);
    grid.UpdateRowCount();
    if (state.range(0) == 2)
        grid.SelectEverything(*ds);
    ds->SetRecNo(state.range(0) == 1 ? 990000 : 10);
    QImage image(grid.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        grid.viewport()->render(&image);
    state.counters["rows"] = grid.DataLink()->RecordCount();
}
BENCHMARK(BM_DBGridPage)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
