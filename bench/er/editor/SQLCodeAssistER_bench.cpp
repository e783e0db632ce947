#include "er/editor/SQLCodeAssistER.h"

#include "support/ERBenchDocument.h"

#include <benchmark/benchmark.h>

// One candidate request of the view frame's query editor over the model's
// bench document (2,000 entities of 20 attributes). The engine keeps nothing
// between requests, so each one enumerates the whole diagram again. Goal in
// a release build: one request under 16 ms.
namespace {

constexpr int kEntities = 2000;

TERDocument &BenchDocument()
{
    static const std::unique_ptr<TERDocument> Doc = velqbench::MakeDocument(kEntities);
    return *Doc;
}

// nCaret: the 1-based position after the caret; 0 for the end of the text.
void Request(benchmark::State &State, const QString &sText, int nCaret, const QString &sPrefix,
    const QStringList &ssPrefixes)
{
    if (nCaret == 0)
        nCaret = int(sText.size()) + 1;
    TSQLCodeAssistER Engine;
    Engine.m_Document = &BenchDocument();
    int nCandidates = 0;
    for (auto _ : State) {
        TCodeListupList List;
        Engine.CodeListup(sText, nCaret, mmPrefixMatch, List, sPrefix, ssPrefixes);
        nCandidates = List.Count();
        benchmark::DoNotOptimize(nCandidates);
    }
    State.counters["candidates"] = nCandidates;
}

// The tables after FROM, narrowed by a typed prefix.
void BM_ERCodeAssist_Tables(benchmark::State &State)
{
    Request(State, QStringLiteral("select * from TABLE_1"), 0, QStringLiteral("TABLE_1"),
        { QStringLiteral("TABLE_1"), QStringLiteral("from"), QStringLiteral("*"), QStringLiteral("select") });
}
BENCHMARK(BM_ERCodeAssist_Tables)->Unit(benchmark::kMillisecond);

// The columns of an aliased table late in the diagram.
void BM_ERCodeAssist_Columns(benchmark::State &State)
{
    Request(State, QStringLiteral("select t. from TABLE_1999 t"), 10, QString(),
        { QStringLiteral("."), QStringLiteral("t"), QStringLiteral("select") });
}
BENCHMARK(BM_ERCodeAssist_Columns)->Unit(benchmark::kMillisecond);

} // namespace
