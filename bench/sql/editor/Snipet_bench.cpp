#include "sql/Snipet.h"

#include <benchmark/benchmark.h>

namespace {

// A 10,000-line snippet file: each snippet a few lines with quotes and a tab.
QStringList SnipetFileLines()
{
    TSnipetList list;
    for (int i = 0; i < 10000; ++i) {
        TSnipet snipet;
        snipet.Identifier = QStringLiteral("snip_%1").arg(i);
        snipet.Description = QStringLiteral("説明 %1").arg(i);
        snipet.Snipet = QStringLiteral("SELECT a, 'x%1'\r\n  FROM t\r\n\tWHERE \"c\" = '\\%1'").arg(i);
        list.Items().push_back(std::move(snipet));
    }
    return list.Serialize();
}

// Goal: the load and the save of the file's text together under 50 ms.
void BM_SnipetDeserializeSerialize10000(benchmark::State &state)
{
    const QStringList ssLines = SnipetFileLines();
    for (auto _ : state) {
        TSnipetList list;
        list.Deserialize(ssLines);
        benchmark::DoNotOptimize(list.Serialize());
    }
    state.SetLabel("goal < 50 ms");
}
BENCHMARK(BM_SnipetDeserializeSerialize10000)->Unit(benchmark::kMillisecond);

} // namespace
