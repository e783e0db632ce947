#include "CopyRows.h"
#include "OffscreenApp.h"
#include "core/DataSource.h"
#include "core/MemDataSet.h"
#include "ui/components/KVDBGrid.h"

#include <benchmark/benchmark.h>

// The grid's text copies of every record of 5 columns, through the
// clipboard: CSV, JSON and the aligned horizontal Markdown (two walks).
// Goal: twice the rows in under 2.2 times the time.
namespace {

void RunCopy(benchmark::State &state, const std::function<void(TKVDBGrid &)> &Copy)
{
    OffscreenApp();
    TMemDataSet ds;
    FillCopyRows(ds, static_cast<int>(state.range(0)));
    TDataSource source(&ds);
    TKVDBGrid grid;
    grid.resize(1280, 800);
    grid.SetDataSource(&source);
    for (auto _ : state)
        Copy(grid);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_GridTextCopyCsv(benchmark::State &state)
{
    RunCopy(state, [](TKVDBGrid &Grid) { Grid.CopyToClipBoard_CSV(false); });
}
BENCHMARK(BM_GridTextCopyCsv)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GridTextCopyJson(benchmark::State &state)
{
    RunCopy(state, [](TKVDBGrid &Grid) { Grid.CopyToClipBoard_Json(false); });
}
BENCHMARK(BM_GridTextCopyJson)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GridTextCopyMarkdownAligned(benchmark::State &state)
{
    RunCopy(state, [](TKVDBGrid &Grid) { Grid.CopyToClipBoard_MD(false, true); });
}
BENCHMARK(BM_GridTextCopyMarkdownAligned)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
