/*
 * Opens an SQL editor window on a live PostgreSQL connection, runs one query in it and hands the
 * window to the caller's measuring function. The server check comes first, then the set-up the
 * window relies on (application, provider, vendor operations, options), then the window itself,
 * whose query is waited for in a local event loop.
 */
#pragma once

#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "db/vendor/DBVendorOpList.h"
#include "editor/frmSqlQuery.h"
#include "settings/KqOption.h"
#include "sql/editor/EditorBench.h"
#include "support/PgBenchTable.h"
#include "support/SqlQueryBenchHost.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace velqbench {

// An SQL editor window on the PostgreSQL bench server whose shown result
// set holds every row of sSql, fetched into memory; fnMeasure runs with it.
// Without the server the benchmark is skipped.
inline void WithPgResultWindow(
    benchmark::State &State, const QString &sSql, const std::function<void(TfrmSqlQuery &)> &fnMeasure)
{
    // This check precedes the provider registration, so the early return has nothing to put back.
    const QMap<QString, QString> facts = PgServerFacts();
    if (facts.isEmpty() || !EnsureFetchTable(facts)) {
        State.SkipWithError("no test server: VELQ_TEST_PG");
        return;
    }
    EnsureApplication();
    const TKqConnectionProviderFactory previous = TKqNativeConnectionProvider::Register();
    const std::unique_ptr<TDBVendorOpList> vendorOps = TDBVendorOpList::CreateDefault();
    vendorOps->Install();
    TKqOption &option = GlobalOption();
    option.DBFetchSize = 1000;
    option.DBMaxRecords = 0;
    option.SqlHistoryMode = shmNone;
    option.SqlOutputConsole = false;
    {
        // The inner block destroys the window, then the connection, before the previous provider
        // is registered again and vendorOps goes.
        TKqExConnection connection;
        connection.SetDatabaseName(QStringLiteral("bench"));
        connection.SetConnectionString(PgDefinition(facts));
        connection.Connect();
        TfrmSqlQuery window(std::make_unique<TSqlQueryBenchHost>(connection));
        window.ShowEx(&connection, sSql);
        window.RunQuery(rmNormalRun, true);
        // Events are served while the query runs, for up to 5 ms a pass; the loop ends only when
        // BusyAsyncSql turns false.
        while (window.BusyAsyncSql())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (window.DataSet()) {
            // Reading the remaining rows here keeps that work out of what fnMeasure times.
            window.DataSet()->FetchAll();
            fnMeasure(window);
        } else {
            State.SkipWithError("the query gave no result");
        }
    }
    RegisterConnectionProvider(cpkInternal, previous);
}

} // namespace velqbench
