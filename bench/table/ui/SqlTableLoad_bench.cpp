// A table window on PostgreSQL's bench_fetch (1,000,000 rows) without a row
// limit: the time from ShowEx until the grid has painted its first rows
// (goal: under 300 ms), and the whole load with every row read beside the
// connection's own CreateResultSet and FetchAll of the same statement (goal:
// within 1.2 times), with the longest gap of a 16 ms timer of the user
// interface meanwhile (goal: under 50 ms). The result comes without the
// worker reading it all first (SqlBackgroundFetch on), so the window reads
// the rest itself. The server comes from VELQ_TEST_PG; without it the
// benchmarks are skipped.

#include "core/DataSet.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "db/vendor/DBVendorOpList.h"
#include "settings/KqOption.h"
#include "settings/SettingsHost.h"
#include "sql/editor/EditorBench.h"
#include "support/PgBenchTable.h"
#include "support/UiTimerGap.h"
#include "table/ui/frmSqlTable.h"
#include "ui/components/KVDBGrid.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

const QString kTable = QStringLiteral("bench_fetch");

// Tells when the grid paints while the window has rows.
class TPaintWatch : public QObject
{
public:
    explicit TPaintWatch(TfrmSqlTable &Window)
        : m_Window(Window)
    {
        Window.gridData->viewport()->installEventFilter(this);
    }
    bool bPaintedRows = false;

protected:
    bool eventFilter(QObject *, QEvent *pEvent) override
    {
        if (pEvent->type() == QEvent::Paint && m_Window.GetDataSet() && m_Window.GetDataSet()->RecordCount() > 0)
            bPaintedRows = true;
        return false;
    }

private:
    TfrmSqlTable &m_Window;
};

struct TTableBench
{
    QTemporaryDir Settings;
    TKqConnectionProviderFactory Previous = TKqNativeConnectionProvider::Register();
    std::unique_ptr<TDBVendorOpList> VendorOps = TDBVendorOpList::CreateDefault();
    TKqExConnection Connection;

    explicit TTableBench(const QMap<QString, QString> &Facts)
    {
        // The table history and per-table values go to a folder of the run.
        qputenv("XDG_CONFIG_HOME", Settings.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", Settings.filePath(QStringLiteral("data")).toUtf8());
        SettingsHost().m_sSettingsRoot = QStringLiteral("Software\\dovrakel\\Velq(x64).Bench\\");
        EnsureApplication();
        VendorOps->Install();
        TKqOption &option = GlobalOption();
        option.SqlBackgroundFetch = true;
        option.DBMaxRecords = 0;
        option.DBFetchSize = 1000;
        option.TableInitialTab = 0;
        Connection.SetDatabaseName(QStringLiteral("bench"));
        Connection.SetConnectionString(velqbench::PgDefinition(Facts));
        Connection.Connect();
    }
    ~TTableBench() { RegisterConnectionProvider(cpkInternal, Previous); }

    std::unique_ptr<TfrmSqlTable> Open()
    {
        auto pWindow = std::make_unique<TfrmSqlTable>();
        pWindow->resize(900, 600);
        pWindow->ShowEx(&Connection, kTable, QStringLiteral("TABLE"), QStringLiteral("bench"), 0, false);
        return pWindow;
    }
};

void Wait(const std::function<bool()> &Done)
{
    while (!Done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void BM_ShowExToFirstPaintedRows(benchmark::State &State)
{
    const QMap<QString, QString> facts = velqbench::PgServerFacts();
    if (facts.isEmpty() || !velqbench::EnsureFetchTable(facts)) {
        State.SkipWithError("no test server: VELQ_TEST_PG");
        return;
    }
    TTableBench bench(facts);
    for (auto _ : State) {
        std::unique_ptr<TfrmSqlTable> pWindow = bench.Open();
        TPaintWatch watch(*pWindow);
        Wait([&] { return watch.bPaintedRows; });
        State.PauseTiming();
        pWindow->RemoveCloseQuery();
        pWindow->close();
        pWindow.reset();
        State.ResumeTiming();
    }
}

void BM_WholeLoadBesideTheConnection(benchmark::State &State)
{
    const QMap<QString, QString> facts = velqbench::PgServerFacts();
    if (facts.isEmpty() || !velqbench::EnsureFetchTable(facts)) {
        State.SkipWithError("no test server: VELQ_TEST_PG");
        return;
    }
    TTableBench bench(facts);
    velqbench::TUiTimerGap uiTimer;
    double dConnectionMs = 0;
    double dWindowMs = 0;
    for (auto _ : State) {
        State.PauseTiming();
        {
            const auto start = std::chrono::steady_clock::now();
            std::unique_ptr<TDataSet> dataSet
                = bench.Connection.CreateResultSet(QStringLiteral("SELECT * FROM ") + kTable, nullptr, true);
            bench.Connection.FetchAll(*dataSet);
            dConnectionMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
        State.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<TfrmSqlTable> pWindow = bench.Open();
        // The gap counts while the rows load, after the window was made.
        uiTimer.Start();
        Wait([&] { return !pWindow->Loading(); });
        uiTimer.Stop();
        dWindowMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (pWindow->DataSetRecordCount() != velqbench::kFetchTableRows)
            State.SkipWithError("not every row was read");
        State.PauseTiming();
        pWindow->RemoveCloseQuery();
        pWindow->close();
        pWindow.reset();
        State.ResumeTiming();
    }
    State.counters["ui_timer_max_gap_ms"] = static_cast<double>(uiTimer.MaxGapMs());
    State.counters["vs_connection"] = dConnectionMs > 0 ? dWindowMs / dConnectionMs : 0;
    State.counters["connection_ms"] = dConnectionMs / static_cast<double>(State.iterations());
}

} // namespace

BENCHMARK(BM_ShowExToFirstPaintedRows)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_WholeLoadBesideTheConnection)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
