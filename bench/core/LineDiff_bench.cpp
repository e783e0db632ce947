#include "core/LineDiff.h"

#include <benchmark/benchmark.h>

// Comparing two texts of 20,000 lines each, 1 % of the lines changed.
// Goal: under 2 s and 64 MB peak per comparison.
namespace {

constexpr int kLines = 20000;

void BM_CompareStrings(benchmark::State &state)
{
    QStringList original;
    QStringList modified;
    for (int i = 0; i < kLines; ++i) {
        original << QStringLiteral("    line %1 of the text;").arg(i);
        modified << (i % 100 == 50 ? QStringLiteral("    changed line %1;").arg(i) : original.last());
    }
    QStringList diff;
    QStringList numbers;
    for (auto _ : state) {
        CompareStrings(original, modified, diff, numbers, true);
        benchmark::DoNotOptimize(diff);
    }
}
BENCHMARK(BM_CompareStrings)->Unit(benchmark::kMillisecond);

} // namespace
