#include "db/connection/KqExConnection.h"
#include "db/connection/TableList.h"
#include "er/generate/ERReverse.h"
#include "er/model/ERDocument.h"
#include "support/PgBenchSchema.h"

#include <benchmark/benchmark.h>

// A diagram made from a generated PostgreSQL schema: the tables' catalog
// read (caches cleared first, as for a new diagram) and the entities and
// relationships built. Schemas of 20 and 2,000 tables, each table but the
// first with a foreign key and an index; the "statements" counter is what
// the read sent to the server, which should not grow with the tables.
// The server comes from VELQ_TEST_PG; without it the benchmarks are skipped.

namespace {

QString RelatedSchema(int nTables)
{
    return QStringLiteral("erbench%1").arg(nTables);
}

void BM_ReverseSchema(benchmark::State &state)
{
    TKqExConnection *connection = velqbench::PgBenchSchemaConnection(state);
    if (!connection)
        return;
    const int nTables = int(state.range(0));
    const QString sSchema = RelatedSchema(nTables);
    velqbench::EnsureRelatedCatalogSchema(*connection, sSchema, nTables);
    std::int64_t nStatements = 0;
    for (auto _ : state) {
        connection->ClearTableListCache();
        connection->ClearTableColumnCache();
        const std::int64_t nBefore = connection->StatementCount();
        const std::unique_ptr<TTableList> list = connection->CreateTableList(sSchema, false, true);
        const QStringList names = ERListupTables(*list, sSchema, QString(), nullptr, {});
        std::optional<TERCatalogSnapshot> snapshot = TERCatalogReader(*connection).Read(*list, names);
        if (!snapshot || int(snapshot->Tables.size()) != nTables) {
            state.SkipWithError("the schema was not read whole");
            return;
        }
        TERDocument document;
        TERReverse().Build(*snapshot, document);
        benchmark::DoNotOptimize(document.Objects());
        nStatements = connection->StatementCount() - nBefore;
    }
    state.counters["statements"] = double(nStatements);
}
BENCHMARK(BM_ReverseSchema)->Arg(20)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
