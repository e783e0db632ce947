#include "db/connection/ColumnList.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/TableList.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "db/vendor/DBVendorOpList.h"
#include "support/PgBenchCatalog.h"

#include <QMap>

#include <benchmark/benchmark.h>

// Tables and columns of a generated PostgreSQL schema of 2,000 tables, read
// through a connection: the first call asks the server, the cached call is
// what code assist and the object tree meet afterwards. The server comes from
// VELQ_TEST_PG ("host=... port=... user=... password=... database=...", as the
// test servers write it); without it the benchmarks are skipped.

namespace {

const QString kSchema = velqbench::CatalogSchema();

class TBenchConnection
{
public:
    TBenchConnection()
    {
        const QString sServer = qEnvironmentVariable("VELQ_TEST_PG");
        if (sServer.isEmpty())
            return;
        QMap<QString, QString> values;
        for (const QString &sPart : sServer.split(u' ', Qt::SkipEmptyParts))
            values.insert(sPart.section(u'=', 0, 0), sPart.section(u'=', 1));
        TKqNativeConnectionProvider::Register();
        m_VendorOps = TDBVendorOpList::CreateDefault();
        m_VendorOps->Install();
        m_Connection = std::make_unique<TKqExConnection>();
        m_Connection->SetConnectionString(
            QStringLiteral("__ConnectionType=Internal;ProviderName=PostgreSQL;ServerName=%1;Port=%2;Database=%3;"
                           "UserName=%4;Password=%5")
                .arg(values.value(QStringLiteral("host")), values.value(QStringLiteral("port")),
                    values.value(QStringLiteral("database")), values.value(QStringLiteral("user")),
                    values.value(QStringLiteral("password"))));
        m_Connection->Connect();
        velqbench::EnsureCatalogSchema(*m_Connection);
    }

    TKqExConnection *Connection() { return m_Connection.get(); }

private:
    std::unique_ptr<TDBVendorOpList> m_VendorOps;
    std::unique_ptr<TKqExConnection> m_Connection;
};

TKqExConnection *BenchConnection(benchmark::State &state)
{
    static TBenchConnection connection;
    if (!connection.Connection())
        state.SkipWithError("VELQ_TEST_PG is not set");
    return connection.Connection();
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
