#include "MillionRows.h"
#include "OffscreenApp.h"
#include "core/DataSource.h"
#include "core/FieldText.h"
#include "ui/components/KVDBGrid.h"

#include <benchmark/benchmark.h>

// Sizing the columns of a freshly opened million-row result as the result
// windows do after a query: AdjustWidth(2147483647, 500). The time-out bounds
// the scan, so the call should end within about 500 ms plus one clock
// interval of 25 records; "records" tells how far it read.
namespace {

void BM_DBGridAdjustWidth(benchmark::State &state)
{
    OffscreenApp();
    qint64 nTexts = 0;
    int nColumns = 1;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TDataSet> ds = velqbench::MillionRows();
        TDataSource source(ds.get());
        TKVDBGrid grid;
        grid.resize(1280, 800);
        grid.show();
        grid.SetDataSource(&source);
        nColumns = grid.Columns()->Count();
        // The grid's own texts, counted.
        grid.OnViewTextEvent = [&nTexts](TKVDBGridCore *Grid, TField *Field, QString &Text, TViewTextEventMode) {
            ++nTexts;
            Text = FieldValueToText(*Field, vtemShort, Grid->BinaryExpressionMode(), Grid->BinaryEncoding(),
                                    Grid->NumericScale(), Grid->UsingZeroDate(), Grid->BooleanStyle());
        };
        state.ResumeTiming();
        grid.AdjustWidth(2147483647, 500);
        state.PauseTiming();
        grid.SetDataSource(nullptr);
        state.ResumeTiming();
    }
    state.counters["records"] = benchmark::Counter(static_cast<double>(nTexts) / std::max(nColumns, 1),
                                                   benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DBGridAdjustWidth)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
