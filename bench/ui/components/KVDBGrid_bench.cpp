#include "OffscreenApp.h"
#include "SelectingGrid.h"
#include "core/DataSource.h"
#include "core/MemDataSet.h"

#include <benchmark/benchmark.h>

// The selection test the painter runs for every data cell, with all of a
// million records selected: the hash beside the list keeps it constant.
namespace {

void BM_IsBufferRowSelected(benchmark::State &state)
{
    OffscreenApp();
    constexpr int kRows = 1000000;
    TMemDataSet ds;
    ds.AddFieldDef(QStringLiteral("ID"), ftInteger);
    ds.CreateDataSet();
    for (int i = 1; i <= kRows; ++i)
        ds.AppendRecord({ i });
    ds.First();
    TDataSource source(&ds);
    TSelectingGrid grid;
    grid.resize(800, 600);
    grid.SetDataSource(&source);
    grid.SelectEverything(ds);
    int nRow = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(grid.IsBufferRowSelected(nRow));
        nRow = (nRow + 1) % grid.DataLink()->RecordCount();
    }
    state.counters["selected"] = grid.SelectedCount();
}
BENCHMARK(BM_IsBufferRowSelected)->Unit(benchmark::kNanosecond);

} // namespace
