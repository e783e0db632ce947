#include "OffscreenApp.h"
#include "SelectingGrid.h"
#include "core/DataSource.h"
#include "core/MemDataSet.h"

#include <benchmark/benchmark.h>

// The selection test the painter runs for every data cell, with all of a
// million records selected: the binary search over the key index keeps it
// near constant. And a selection grown one record at a time in the orders
// the keys and the mouse grow it, which should cost about the same each.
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

// 0: downward (ascending keys), 1: upward (descending), 2: outward from the
// middle (each key between or beyond the others).
void BM_SelectedRowsAddOneByOne(benchmark::State &state)
{
    constexpr quint32 kKeys = 200000;
    std::vector<quint32> ids(kKeys);
    for (quint32 i = 0; i < kKeys; ++i) {
        switch (state.range(0)) {
        case 0:
            ids[i] = i;
            break;
        case 1:
            ids[i] = kKeys - i;
            break;
        default:
            ids[i] = i % 2 ? kKeys / 2 + 1 + i / 2 : kKeys / 2 - i / 2;
            break;
        }
    }
    for (auto _ : state) {
        TSelectedRows rows;
        for (const quint32 id : ids)
            rows.Add(QByteArray(reinterpret_cast<const char *>(&id), sizeof id));
        benchmark::DoNotOptimize(rows.Count());
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_SelectedRowsAddOneByOne)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
