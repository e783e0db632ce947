/*
 * Creates a schema of N identically shaped tables on a live PostgreSQL server, then times fetching
 * the source text of each one through the connection's vendor object. The server's address and
 * login come from an environment variable as key=value pairs, which become the connection string;
 * without any pair the run is skipped before a connection is made. Creating and dropping the
 * schema stay outside the timed loop. Both table counts use the same schema name, so a run begins
 * by dropping what an earlier one may have left.
 */
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "db/vendor/DBVendorOpList.h"

#include <QHash>

#include <benchmark/benchmark.h>

#include <memory>

// The DDL of every table of a generated schema, read from the throwaway
// PostgreSQL server that scripts/test-servers.sh starts (VELQ_TEST_PG). Each
// table costs its catalog round trips; nothing should grow with the schema,
// so the rate of the small schema and the large one should match.
namespace {

const QLatin1String kSchema("bench_table_source");

// "host=... port=... user=... password=... database=..."
QHash<QString, QString> ServerFacts()
{
    QHash<QString, QString> facts;
    for (const QString &sPair : qEnvironmentVariable("VELQ_TEST_PG").split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype nEqual = sPair.indexOf(u'=');
        // Only the first '=' splits, so a value may contain more of them: "port=5432" has nEqual 4
        // and gives "port" and "5432". A pair without '=' or with an empty key is dropped.
        if (nEqual > 0)
            facts.insert(sPair.left(nEqual), sPair.mid(nEqual + 1));
    }
    return facts;
}

std::unique_ptr<TKqExConnection> Connect(const QHash<QString, QString> &Facts)
{
    auto connection = std::make_unique<TKqExConnection>();
    connection->SetDatabaseName(QStringLiteral("bench"));
    // One arg() call with all five values replaces the markers in a single pass, so a "%1" inside
    // a password is not substituted again. A missing key leaves its field empty.
    connection->SetConnectionString(
        QStringLiteral("__ConnectionType=Internal;ProviderName=PostgreSQL;ServerName=%1;Port=%2;Database=%3;"
                       "UserName=%4;Password=%5")
            .arg(Facts.value(QStringLiteral("host")), Facts.value(QStringLiteral("port")),
                Facts.value(QStringLiteral("database")), Facts.value(QStringLiteral("user")),
                Facts.value(QStringLiteral("password"))));
    connection->Connect();
    return connection;
}

void BM_PostgreSQLTableSource(benchmark::State &state)
{
    const int kTables = static_cast<int>(state.range(0));
    const QHash<QString, QString> facts = ServerFacts();
    if (facts.isEmpty()) {
        state.SkipWithError("VELQ_TEST_PG is not set");
        return;
    }
    TKqNativeConnectionProvider::Register();
    // Declared before the connection, so it is destroyed after it.
    const std::unique_ptr<TDBVendorOpList> vendorOps = TDBVendorOpList::CreateDefault();
    vendorOps->Install();
    const std::unique_ptr<TKqExConnection> connection = Connect(facts);
    connection->ExecuteSQL(QLatin1String("drop schema if exists ") + kSchema + QLatin1String(" cascade"));
    connection->ExecuteSQL(QLatin1String("create schema ") + kSchema);
    for (int i = 0; i < kTables; ++i) {
        connection->ExecuteSQL(QStringLiteral("create table %1.t%2 (id serial primary key, name varchar(40) not null"
                                              " default 'x', amount numeric(10, 2), at timestamptz, note text)")
                                   .arg(kSchema)
                                   .arg(i));
    }
    TDBVendorOp &vendorOp = *connection->VendorOp();
    qint64 nCharacters = 0;
    for (auto _ : state) {
        for (int i = 0; i < kTables; ++i) {
            nCharacters += vendorOp
                               .GetSource(*connection, kSchema + QStringLiteral(".t%1").arg(i), QStringLiteral("TABLE"),
                                   QString())
                               .size();
        }
    }
    benchmark::DoNotOptimize(nCharacters);
    state.SetItemsProcessed(state.iterations() * kTables);
    // With 500 tables and 3 iterations this is 1,500 divided by the elapsed time, which is wall
    // time because of UseRealTime; CPU time would leave out the waiting for the server.
    state.counters["tables/s"] = benchmark::Counter(double(state.iterations() * kTables), benchmark::Counter::kIsRate);
    connection->ExecuteSQL(QLatin1String("drop schema ") + kSchema + QLatin1String(" cascade"));
}

} // namespace

BENCHMARK(BM_PostgreSQLTableSource)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
