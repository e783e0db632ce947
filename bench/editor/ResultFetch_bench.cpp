// A large PostgreSQL result in the SQL editor with the background fetch on
// and no row limit: the run until the grid shows its first screen (which
// must not grow with the row count), and the fetch of every row through the
// window's fetch-all beside the provider's own read of the same rows (the
// read of BM_ProviderFetch of the connection benchmarks, run untimed before
// each fetch so that both meet the same load). The server comes from
// VELQ_TEST_PG; without it the benchmarks are skipped.

#include "core/DataSet.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "db/vendor/DBVendorOpList.h"
#include "editor/frmSqlQuery.h"
#include "settings/KqOption.h"
#include "sql/editor/EditorBench.h"
#include "support/SqlQueryBenchHost.h"
#include "support/PgBenchTable.h"
#include "support/ProviderRead.h"
#include "support/UiTimerGap.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

struct TFetchWindow
{
    TKqConnectionProviderFactory Previous = TKqNativeConnectionProvider::Register();
    std::unique_ptr<TDBVendorOpList> VendorOps = TDBVendorOpList::CreateDefault();
    TKqExConnection Connection;
    std::unique_ptr<TfrmSqlQuery> Window;

    explicit TFetchWindow(const QMap<QString, QString> &Facts)
    {
        EnsureApplication();
        VendorOps->Install();
        TKqOption &option = GlobalOption();
        option.SqlBackgroundFetch = true;
        option.DBMaxRecords = 0;
        option.DBFetchSize = 1000;
        option.SqlHistoryMode = shmNone;
        option.SqlOutputConsole = false;
        option.SqlRunOption = roCaretPos;
        Connection.SetDatabaseName(QStringLiteral("bench"));
        Connection.SetConnectionString(velqbench::PgDefinition(Facts));
        Connection.Connect();
        Window = std::make_unique<TfrmSqlQuery>(std::make_unique<TSqlQueryBenchHost>(Connection));
        Window->resize(900, 600);
        Window->ShowEx(&Connection);
    }

    ~TFetchWindow()
    {
        Window.reset();
        RegisterConnectionProvider(cpkInternal, Previous);
    }

    // Runs the statement and returns when its first rows are in the grid.
    void Run(const QString &sSql)
    {
        Window->SetSql(sSql);
        Window->RunQuery(rmNormalRun, true);
        // Waits as an event loop does, without spinning beside the worker.
        while (Window->BusyAsyncSql())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
};

QString Query(const benchmark::State &State)
{
    return QStringLiteral("SELECT i, t, n, ts, b FROM bench_fetch LIMIT %1").arg(State.range(0));
}

// The provider's read of the rows into a unidirectional data set, as the
// connection benchmark does it; its wall-clock time in milliseconds.
double ProviderFetchMs(TKqExConnection &Connection, const QString &sSql)
{
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(velqbench::ReadForward(Connection, sSql));
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_RunToFirstScreen(benchmark::State &State)
{
    const QMap<QString, QString> facts = velqbench::PgServerFacts();
    if (facts.isEmpty() || !velqbench::EnsureFetchTable(facts)) {
        State.SkipWithError("no test server: VELQ_TEST_PG");
        return;
    }
    TFetchWindow fetch(facts);
    for (auto _ : State) {
        fetch.Run(Query(State));
        State.PauseTiming();
        // The rest is not read before the next run.
        fetch.Window->CloseDataSets();
        State.ResumeTiming();
    }
}

void BM_FetchAllInTheWindow(benchmark::State &State)
{
    const QMap<QString, QString> facts = velqbench::PgServerFacts();
    if (facts.isEmpty() || !velqbench::EnsureFetchTable(facts)) {
        State.SkipWithError("no test server: VELQ_TEST_PG");
        return;
    }
    TFetchWindow fetch(facts);
    // A 16 ms timer of the user interface: its longest gap while rows come.
    velqbench::TUiTimerGap uiTimer;
    double dProviderMs = 0;
    double dWindowMs = 0;
    for (auto _ : State) {
        State.PauseTiming();
        dProviderMs += ProviderFetchMs(fetch.Connection, Query(State));
        State.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        fetch.Run(Query(State));
        uiTimer.Start();
        fetch.Window->btFetchAllClick();
        while (fetch.Window->FetchAllRunning())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        uiTimer.Stop();
        dWindowMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        TDataSet *pDataSet = fetch.Window->DataSet();
        if (!pDataSet || pDataSet->RecordCount() != State.range(0))
            State.SkipWithError("not every row was read");
        State.PauseTiming();
        fetch.Window->CloseDataSets();
        State.ResumeTiming();
    }
    State.counters["rows/s"]
        = benchmark::Counter(static_cast<double>(State.iterations() * State.range(0)), benchmark::Counter::kIsRate);
    State.counters["ui_timer_max_gap_ms"] = static_cast<double>(uiTimer.MaxGapMs());
    // The goal: at most 1.5.
    State.counters["vs_provider"] = dProviderMs > 0 ? dWindowMs / dProviderMs : 0;
    State.counters["provider_ms"] = dProviderMs / static_cast<double>(State.iterations());
}

} // namespace

BENCHMARK(BM_RunToFirstScreen)->Arg(10000)->Arg(200000)->Arg(velqbench::kFetchTableRows)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_FetchAllInTheWindow)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
