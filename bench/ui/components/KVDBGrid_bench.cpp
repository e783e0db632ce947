#include "OffscreenApp.h"
#include "core/DataSource.h"
#include "core/MemDataSet.h"
#include "ui/components/KVDBGrid.h"

#include <benchmark/benchmark.h>

// The selection test the painter runs for every data cell, with all of a
// million records selected: the hash beside the list keeps it constant.
namespace {

class TSelectingGrid : public TKVDBGrid
{
public:
    // Selects every record by walking the data set once.
    void SelectEverything(TDataSet &ds)
    {
        ds.DisableControls();
        for (ds.First(); !ds.Eof(); ds.Next())
            FSelectedRows.Add(ds.GetBookmark());
        ds.First();
        ds.EnableControls();
    }
};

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
    grid.SetMultiSelect(true);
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
