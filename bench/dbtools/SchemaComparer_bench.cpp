#include "db/connection/ColumnList.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/TableList.h"
#include "dbtools/SchemaComparer.h"
#include "support/PgBenchSchema.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

// Schema comparison on a live PostgreSQL database: two schemas of 2,000
// tables each, made as the catalog benchmarks make theirs, every tenth table
// of the second one differing (a longer name column and an index more).
// Cold (the connection's caches cleared) against a plain loop making the
// same catalog calls in the same run; warm on filled caches. The server
// comes from VELQ_TEST_PG; without it the benchmarks are skipped.

namespace {

const QString kSchema1 = QStringLiteral("cmpbench_a");
const QString kSchema2 = QStringLiteral("cmpbench_b");

void EnsureSchema(TKqExConnection &Connection, const QString &sSchema, bool bDiffering)
{
    const QString sCount
        = Connection.Query1(QStringLiteral("select count(*) from pg_catalog.pg_tables where schemaname = '") + sSchema
            + QLatin1String("'"));
    if (sCount.toInt() == velqbench::kCatalogTables)
        return;
    Connection.ExecuteSQL(QLatin1String("drop schema if exists ") + sSchema + QLatin1String(" cascade"));
    Connection.ExecuteSQL(QLatin1String("create schema ") + sSchema);
    const QString sDiffer = bDiffering ? QStringLiteral(
                                "if i % 10 = 0 then execute format('alter table %1.t%s alter column name type "
                                "varchar(60)', i); execute format('create index t%s_name on %1.t%s (name)', i, i); "
                                "end if; ")
                                             .arg(sSchema)
                                       : QString();
    Connection.ExecuteSQL(QStringLiteral(
        "do $$ begin for i in 1..%1 loop execute format('create table %2.t%s (id int primary key, name "
        "varchar(40) not null, price numeric(10, 2), created timestamp, note text)', i); %3end loop; end $$")
                              .arg(velqbench::kCatalogTables)
                              .arg(sSchema, sDiffer));
}

TKqExConnection *Schemas(benchmark::State &state)
{
    TKqExConnection *pConnection = velqbench::PgBenchSchemaConnection(state);
    if (!pConnection)
        return nullptr;
    static const bool bMade = [pConnection] {
        EnsureSchema(*pConnection, kSchema1, false);
        EnsureSchema(*pConnection, kSchema2, true);
        return true;
    }();
    (void)bMade;
    return pConnection;
}

void ClearCaches(TKqExConnection &Connection)
{
    Connection.ClearTableListCache();
    Connection.ClearTableColumnCache();
}

int Compare(TKqExConnection &Connection)
{
    int nLines = 0;
    TSchemaComparer::Compare({ &Connection, QStringLiteral("bench"), kSchema1 },
        { &Connection, QStringLiteral("bench"), kSchema2 }, [&nLines](const QString &) { ++nLines; });
    return nLines;
}

// The catalog calls a comparison makes, without comparing anything.
void PlainCatalogLoop(TKqExConnection &Connection)
{
    for (const QString &sSchema : { kSchema1, kSchema2 }) {
        const std::unique_ptr<TTableList> tables = Connection.CreateTableList(sSchema, true, false);
        Connection.CacheSchemaColumnList(sSchema);
        for (qsizetype i = 0; i < tables->Count(); ++i) {
            const QString sFull = tables->TableList().Strings(i);
            benchmark::DoNotOptimize(Connection.CreateTableColumnDetailList(sFull));
            benchmark::DoNotOptimize(Connection.GetTablePrimaryKey(sFull));
            benchmark::DoNotOptimize(Connection.CreateIndexList(sFull));
        }
    }
}

double Seconds(const std::function<void()> &Work)
{
    const auto start = std::chrono::steady_clock::now();
    Work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Goal: the cold comparison within 1.2x of the plain loop (the counter
// "ratio"); each iteration times both, caches cleared before each.
void BM_CompareSchemasCold(benchmark::State &state)
{
    TKqExConnection *pConnection = Schemas(state);
    if (!pConnection)
        return;
    double dCompare = 0;
    double dPlain = 0;
    int nLines = 0;
    for (auto _ : state) {
        ClearCaches(*pConnection);
        dPlain += Seconds([pConnection] { PlainCatalogLoop(*pConnection); });
        ClearCaches(*pConnection);
        dCompare += Seconds([&] { nLines = Compare(*pConnection); });
    }
    state.counters["plain_s"] = dPlain / double(state.iterations());
    state.counters["compare_s"] = dCompare / double(state.iterations());
    state.counters["ratio"] = dCompare / dPlain;
    state.counters["lines"] = nLines;
    state.SetLabel("goal ratio <= 1.2");
}
BENCHMARK(BM_CompareSchemasCold)->Unit(benchmark::kMillisecond)->Iterations(3);

// Goal: under 0.5 s once the caches hold both schemas.
void BM_CompareSchemasWarm(benchmark::State &state)
{
    TKqExConnection *pConnection = Schemas(state);
    if (!pConnection)
        return;
    ClearCaches(*pConnection);
    Compare(*pConnection);
    int nLines = 0;
    for (auto _ : state)
        nLines = Compare(*pConnection);
    state.counters["lines"] = nLines;
    state.SetLabel("goal < 500 ms");
}
BENCHMARK(BM_CompareSchemasWarm)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
