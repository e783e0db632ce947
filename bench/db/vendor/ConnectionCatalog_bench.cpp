#include "db/connection/ColumnList.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/TableList.h"
#include "support/PgBenchSchema.h"

#include <benchmark/benchmark.h>

// Tables and columns of a generated PostgreSQL schema of 2,000 tables, read
// through a connection: the first call asks the server, the cached call is
// what code assist and the object tree meet afterwards. The server comes from
// VELQ_TEST_PG ("host=... port=... user=... password=... database=...", as the
// test servers write it); without it the benchmarks are skipped.

namespace {

const QString kSchema = velqbench::CatalogSchema();

TKqExConnection *BenchConnection(benchmark::State &state)
{
    return velqbench::PgBenchSchemaConnection(state);
}

// The table list, then the details of every table's columns.
void ListTablesAndColumns(TKqExConnection &Connection)
{
    const std::unique_ptr<TTableList> tables = Connection.CreateTableList(kSchema, false, true);
    Connection.CacheSchemaColumnList(kSchema);
    for (qsizetype i = 0; i < tables->Count(); ++i)
        benchmark::DoNotOptimize(Connection.CreateTableColumnDetailList(tables->TableList().Strings(i)));
}

void BM_TableList(benchmark::State &state, bool bCached)
{
    TKqExConnection *connection = BenchConnection(state);
    if (!connection)
        return;
    for (auto _ : state) {
        if (!bCached) {
            state.PauseTiming();
            connection->ClearTableListCache();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(connection->CreateTableList(kSchema, false, true));
    }
}
BENCHMARK_CAPTURE(BM_TableList, first, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TableList, cached, true)->Unit(benchmark::kMillisecond);

void BM_TablesAndColumns(benchmark::State &state, bool bCached)
{
    TKqExConnection *connection = BenchConnection(state);
    if (!connection)
        return;
    ListTablesAndColumns(*connection);
    for (auto _ : state) {
        if (!bCached) {
            state.PauseTiming();
            connection->ClearTableListCache();
            connection->ClearTableColumnCache();
            state.ResumeTiming();
        }
        ListTablesAndColumns(*connection);
    }
}
BENCHMARK_CAPTURE(BM_TablesAndColumns, first, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_TablesAndColumns, cached, true)->Unit(benchmark::kMillisecond);

} // namespace
