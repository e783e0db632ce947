#include "dbadmin/panel/PgPerformanceRing.h"
#include "ui/components/TrendGraph.h"

#include "ui/components/OffscreenApp.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

// The main thread's share of one sampling tick of the PostgreSQL
// administration window: rotate the ring, store a reading of the 14
// statistics, repaint the six graphs (450 x 220 pixels, 300 samples each).
// Goal: well under 10 ms, so a 1-second tick never stalls the window.
namespace {

const char *const kKeys[] = { "ses:all", "ses:active", "ses:idle", "_tran:all", "_tran:commit", "_tran:rollback",
    "_tup:seq_read", "_tup:idx_fetch", "_tup:insert", "_tup:update", "_tup:delete", "_blk:hit", "_blk:read",
    "_tmp:kbytes" };

TPgStatRow Reading(int nTick)
{
    TPgStatRow Row;
    for (int i = 0; i < int(std::size(kKeys)); ++i)
        Row.emplace_back(QLatin1String(kKeys[i]), i < 3 ? double(nTick % 7 + i) : 1e9 + nTick * (i + 1.0));
    return Row;
}

void BM_PgPerformanceTick(benchmark::State &state)
{
    OffscreenApp();
    TPgPerformanceRing Ring;
    int nTick = 0;
    for (; nTick < TPgPerformanceRing::Count; ++nTick)
        Ring.Store(Ring.Rotate(), Reading(nTick));
    // The window's six graphs and their series.
    const std::vector<std::vector<int>> Layout { { 0, 1, 2 }, { 3, 4, 5 }, { 6, 7 }, { 8, 9, 10 }, { 11, 12 }, { 13 } };
    std::vector<std::unique_ptr<TTrendGraph>> Graphs;
    for (const std::vector<int> &Series : Layout) {
        auto Graph = std::make_unique<TTrendGraph>();
        Graph->resize(450, 220);
        for (int i : Series)
            Graph->AddSeries(QLatin1String(kKeys[i]), QLatin1String(kKeys[i]), RGBColor(i * 18, 100, 200));
        Graph->AxesX() = TAxesX(TPgPerformanceRing::Count, 10.0f, 60.0f);
        Graph->SetSources(&Ring.Sources());
        Graphs.push_back(std::move(Graph));
    }
    for (auto _ : state) {
        Ring.Store(Ring.Rotate(), Reading(nTick++));
        for (const auto &Graph : Graphs)
            Graph->Repaint();
    }
}

} // namespace

BENCHMARK(BM_PgPerformanceTick)->Unit(benchmark::kMillisecond);
