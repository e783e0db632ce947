#include "CopyRows.h"
#include "OffscreenApp.h"
#include "core/DataSource.h"
#include "core/MemDataSet.h"
#include "ui/components/KVDBGrid.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

// The grid's text copies of every record of 5 columns, as the user's copy
// command makes them: the text put on the clipboard, which lets go of the
// previous copy's. CSV, JSON and the aligned horizontal Markdown (two walks).
// Goal: twice the rows in under 2.2 times the time.
//
// Each size is copied twice untimed first, so every timed copy, like a
// user's repeated copies, is made while the previous one is still on the
// clipboard and can take the memory of the one before it again. What the
// earlier benchmarks of the program left in the heap still differs between
// the sizes: for the ratio, run each size in its own process
// (--benchmark_filter=GridTextCopyJson/200000/) and take the best of a few.
// "faults" is the page faults per timed copy: memory the copy could not take
// again from the allocator (handed back to the system in between), which
// costs far more than writing it.
namespace {

long PageFaults()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void RunCopy(benchmark::State &state, const std::function<void(TKVDBGrid &)> &Copy)
{
    OffscreenApp();
    TMemDataSet ds;
    FillCopyRows(ds, static_cast<int>(state.range(0)));
    TDataSource source(&ds);
    TKVDBGrid grid;
    grid.resize(1280, 800);
    grid.SetDataSource(&source);
    Copy(grid);
    Copy(grid);
    const long nFaults = PageFaults();
    for (auto _ : state)
        Copy(grid);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["faults"] = static_cast<double>(PageFaults() - nFaults) / static_cast<double>(state.iterations());
}

void BM_GridTextCopyCsv(benchmark::State &state)
{
    RunCopy(state, [](TKVDBGrid &Grid) { Grid.CopyToClipBoard_CSV(false); });
}
BENCHMARK(BM_GridTextCopyCsv)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_GridTextCopyJson(benchmark::State &state)
{
    RunCopy(state, [](TKVDBGrid &Grid) { Grid.CopyToClipBoard_Json(false); });
}
BENCHMARK(BM_GridTextCopyJson)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_GridTextCopyMarkdownAligned(benchmark::State &state)
{
    RunCopy(state, [](TKVDBGrid &Grid) { Grid.CopyToClipBoard_MD(false, true); });
}
BENCHMARK(BM_GridTextCopyMarkdownAligned)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
