#include "ui/components/TrendGraph.h"

#include "OffscreenApp.h"

#include <benchmark/benchmark.h>

// A repaint over 100 and over 1,000,000 samples of three series: the lines
// cover only the newest Count samples, so both should cost the same.
namespace {

void BM_TrendGraphRepaint(benchmark::State &state)
{
    OffscreenApp();
    TTrendSources sources;
    sources.reserve(state.range(0));
    for (qsizetype i = 0; i < state.range(0); ++i)
        sources.append({ { "a", float(i % 97) }, { "b", float(i % 31) }, { "c", float(i % 13) } });
    TTrendGraph graph;
    graph.resize(800, 300);
    graph.AddSeries("A", "a", 0x0000FF);
    graph.AddSeries("B", "b", 0x00FF00);
    graph.AddSeries("C", "c", 0xFF0000);
    graph.SetSources(&sources);
    for (auto _ : state)
        graph.Repaint();
}

} // namespace

BENCHMARK(BM_TrendGraphRepaint)->Arg(100)->Arg(1000000)->Unit(benchmark::kMicrosecond);
