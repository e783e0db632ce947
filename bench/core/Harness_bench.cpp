#include "core/VelqError.h"

#include <benchmark/benchmark.h>

// Proves the harness: the cost of raising and catching the base error.
static void BM_ThrowAndCatchVelqError(benchmark::State &state)
{
    const QString message = QStringLiteral("bench");
    for (auto _ : state) {
        try {
            throw EVelqError(message);
        } catch (const EVelqError &e) {
            benchmark::DoNotOptimize(e.what());
        }
    }
}
BENCHMARK(BM_ThrowAndCatchVelqError);
