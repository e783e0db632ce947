// A script of 10,000 SQLite INSERTs run through the editor's run command
// beside the same statements sent in a loop of ExecuteSQL.

#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "db/vendor/DBVendorOpList.h"
#include "editor/SqlQueryHost.h"
#include "editor/frmSqlQuery.h"
#include "settings/KqOption.h"
#include "sql/editor/EditorBench.h"
#include "support/SqlQueryBenchHost.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kStatements = 10000;

// Opens a new SQLite file with an empty table t and prepares the script, all before a benchmark's
// loop starts timing. Each benchmark makes its own, so neither sees the other's rows.
struct TBenchDatabase
{
    // Declared first and so destroyed last: the directory is removed only after Connection is
    // gone.
    QTemporaryDir Dir;
    std::unique_ptr<TDBVendorOpList> VendorOps = TDBVendorOpList::CreateDefault();
    TKqExConnection Connection;
    QString sScript;

    TBenchDatabase()
    {
        EnsureApplication();
        TKqNativeConnectionProvider::Register();
        VendorOps->Install();
        GlobalOption().SqlHistoryMode = shmNone;
        GlobalOption().SqlOutputConsole = false;
        Connection.SetDatabaseName(QStringLiteral("bench"));
        Connection.SetConnectionString(QStringLiteral("__ConnectionType=Internal;ProviderName=SQLite;CreateForce=True;Database=")
            + Dir.filePath(QStringLiteral("bench.db")));
        Connection.Connect();
        Connection.ExecuteSQL(QStringLiteral("create table t (a integer, b text)"));
        // arg fills both places of %1, so i = 7 gives: insert into t values (7, 'row 7');
        for (int i = 0; i < kStatements; ++i)
            sScript += QStringLiteral("insert into t values (%1, 'row %1');\n").arg(i);
    }
};

void BM_RunCommandInserts(benchmark::State &state)
{
    TBenchDatabase db;
    // Declared after db, so the window is destroyed before the connection it uses.
    TfrmSqlQuery window(std::make_unique<TSqlQueryBenchHost>(db.Connection));
    window.ShowEx(&db.Connection, db.sScript);
    window.SetRunOption(roAll);
    for (auto _ : state) {
        window.RunQuery(rmNormalRun, true);
        // RunQuery can return while statements are still running; handling events until then keeps
        // the whole run inside the timed part.
        while (window.BusyAsyncSql())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (window.SqlCount() != kStatements)
            state.SkipWithError("not every statement ran");
    }
    state.SetItemsProcessed(state.iterations() * kStatements);
}
BENCHMARK(BM_RunCommandInserts)->Unit(benchmark::kMillisecond)->UseRealTime();

// Table t is not emptied between iterations, so it grows by 10,000 rows each time, as it does in
// the editor's benchmark.
void BM_ExecuteSqlLoopInserts(benchmark::State &state)
{
    TBenchDatabase db;
    for (auto _ : state) {
        // Unlike the ready-made script, each statement's text is built inside the timed loop.
        for (int i = 0; i < kStatements; ++i)
            db.Connection.ExecuteSQL(QStringLiteral("insert into t values (%1, 'row %1')").arg(i));
    }
    state.SetItemsProcessed(state.iterations() * kStatements);
}
BENCHMARK(BM_ExecuteSqlLoopInserts)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
