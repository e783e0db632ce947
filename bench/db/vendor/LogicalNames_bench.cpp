/*
 * Builds a schema of commented tables on the server named by the environment, asks for its logical
 * names once untimed, then times the same request repeated over one connection. The schema is
 * dropped at the end. Without server facts the benchmark is skipped before anything is touched.
 */
#include "db/connection/CommentDictionary.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "db/vendor/DBVendorOpList.h"
#include "settings/KqOption.h"

#include <QHash>

#include <benchmark/benchmark.h>

#include <memory>

// The logical names of a schema of 2,000 commented tables, read from the
// throwaway PostgreSQL server (VELQ_TEST_PG) once the schema's raw comments
// are kept: the database tree and code assist ask for them again and again.
// Goal: under 10 ms a call.
namespace {

// Joined into the SQL below without quotes, so it has to stay a plain lower-case identifier.
const QLatin1String kSchema("bench_logical_names");

QHash<QString, QString> ServerFacts()
{
    QHash<QString, QString> facts;
    for (const QString &sPair : qEnvironmentVariable("VELQ_TEST_PG").split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype nEqual = sPair.indexOf(u'=');
        // An item with no key before the equals sign is passed over. Only the first sign splits,
        // so "password=a=b" gives the value "a=b".
        if (nEqual > 0)
            facts.insert(sPair.left(nEqual), sPair.mid(nEqual + 1));
    }
    return facts;
}

void BM_TableLNameList(benchmark::State &state)
{
    const int kTables = static_cast<int>(state.range(0));
    const QHash<QString, QString> facts = ServerFacts();
    if (facts.isEmpty()) {
        state.SkipWithError("VELQ_TEST_PG is not set");
        return;
    }
    GlobalOption().TableCommentSeparator = 7;
    TKqNativeConnectionProvider::Register();
    // Declared before the connection, so it is destroyed after it.
    const std::unique_ptr<TDBVendorOpList> vendorOps = TDBVendorOpList::CreateDefault();
    vendorOps->Install();
    TKqExConnection connection;
    connection.SetDatabaseName(QStringLiteral("bench"));
    connection.SetConnectionString(
        QStringLiteral("__ConnectionType=Internal;ProviderName=PostgreSQL;ServerName=%1;Port=%2;Database=%3;"
                       "UserName=%4;Password=%5")
            .arg(facts.value(QStringLiteral("host")), facts.value(QStringLiteral("port")),
                facts.value(QStringLiteral("database")), facts.value(QStringLiteral("user")),
                facts.value(QStringLiteral("password"))));
    connection.Connect();
    // Clears what an interrupted run left behind, which would make the create fail.
    connection.ExecuteSQL(QLatin1String("drop schema if exists ") + kSchema + QLatin1String(" cascade"));
    connection.ExecuteSQL(QLatin1String("create schema ") + kSchema);
    // QString fills only the numbered markers, leaving %s and %L to the server's format(). With
    // 2000 tables the loop makes t1 to t2000, and t1 gets the comment "表1:備考".
    connection.ExecuteSQL(QStringLiteral("do $$ begin for i in 1..%1 loop"
                                         " execute format('create table %2.t%s (id int)', i);"
                                         " execute format('comment on table %2.t%s is %L', i, '表' || i || ':備考');"
                                         " end loop; end $$")
                              .arg(kTables)
                              .arg(kSchema));
    // The first call's result is dropped; it keeps the initial read of the comments out of the
    // timing.
    connection.CreateTableLNameList(kSchema, cmLNameAndComment);
    qsizetype nNames = 0;
    for (auto _ : state)
        nNames += connection.CreateTableLNameList(kSchema, cmLNameAndComment)->Count();
    // Using the sum keeps the counted results from being optimised away.
    benchmark::DoNotOptimize(nNames);
    state.SetItemsProcessed(state.iterations() * kTables);
    connection.ExecuteSQL(QLatin1String("drop schema ") + kSchema + QLatin1String(" cascade"));
}

} // namespace

BENCHMARK(BM_TableLNameList)->Arg(2000)->Unit(benchmark::kMillisecond);
