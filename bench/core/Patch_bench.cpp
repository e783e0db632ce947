/*
 * Times ApplyUnifiedDiffStrict on a generated document and a patch made to fit it, both built
 * before the timed loop.
 */
#include "core/Patch.h"

#include <benchmark/benchmark.h>

// The strict form applying 100 hunks spread over a 100,000-line document.
// Goal: under 200 ms per application.
namespace {

constexpr int kLines = 100000;
constexpr int kHunks = 100;

QStringList Source()
{
    QStringList lines;
    lines.reserve(kLines);
    for (int i = 0; i < kLines; ++i)
        lines << QStringLiteral("  line %1 of the document  ").arg(i);
    return lines;
}

QStringList Patch()
{
    QStringList patch = { QStringLiteral("--- a/doc"), QStringLiteral("+++ b/doc") };
    const int step = kLines / kHunks;
    for (int h = 0; h < kHunks; ++h) {
        const int at = h * step + step / 2;
        patch << QStringLiteral("@@ -%1,3 +%1,3 @@").arg(at);
        patch << QStringLiteral("   line %1 of the document").arg(at - 1);
        patch << QStringLiteral("-  line %1 of the document").arg(at);
        patch << QStringLiteral("+  changed line %1").arg(at);
        patch << QStringLiteral("   line %1 of the document").arg(at + 1);
    }
    return patch;
}

void BM_StrictPatch(benchmark::State &state)
{
    const QStringList source = Source();
    const QStringList patch = Patch();
    for (auto _ : state)
        benchmark::DoNotOptimize(ApplyUnifiedDiffStrict(source, patch));
}
BENCHMARK(BM_StrictPatch)->Unit(benchmark::kMillisecond);

} // namespace
