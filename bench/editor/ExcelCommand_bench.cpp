// The result grid's spreadsheet command over 500,000 PostgreSQL rows of
// bench_fetch: the whole command (the workbook written off the UI thread and
// handed to the desktop opener) while a 16 ms UI timer records its longest
// gap, against the window's component writing the same rows alone.

#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "db/vendor/DBVendorOpList.h"
#include "editor/frmSqlQuery.h"
#include "settings/KqOption.h"
#include "sql/editor/EditorBench.h"
#include "support/FakeShellServices.h"
#include "support/PgBenchTable.h"
#include "support/SqlQueryBenchHost.h"
#include "support/UiTimerGap.h"
#include "transfer/DBFriendOfExcel.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kRows = 500000;

// Runs fnMeasure in a window whose shown result set holds the rows.
void WithResultWindow(benchmark::State &State, const std::function<void(TfrmSqlQuery &)> &fnMeasure)
{
    const QMap<QString, QString> facts = velqbench::PgServerFacts();
    if (facts.isEmpty() || !velqbench::EnsureFetchTable(facts)) {
        State.SkipWithError("no test server: VELQ_TEST_PG");
        return;
    }
    EnsureApplication();
    // The opener records the workbooks instead of starting a program.
    TFakeShellServices shell;
    const TKqConnectionProviderFactory previous = TKqNativeConnectionProvider::Register();
    const std::unique_ptr<TDBVendorOpList> vendorOps = TDBVendorOpList::CreateDefault();
    vendorOps->Install();
    TKqOption &option = GlobalOption();
    option.DBFetchSize = 1000;
    option.DBMaxRecords = 0;
    option.SqlHistoryMode = shmNone;
    option.SqlOutputConsole = false;
    QTemporaryDir dir;
    {
        TKqExConnection connection;
        connection.SetDatabaseName(QStringLiteral("bench"));
        connection.SetConnectionString(velqbench::PgDefinition(facts));
        connection.Connect();
        TfrmSqlQuery window(std::make_unique<TSqlQueryBenchHost>(connection));
        window.ShowEx(&connection, QStringLiteral("select * from bench_fetch order by 1 limit %1").arg(kRows));
        window.RunQuery(rmNormalRun, true);
        while (window.BusyAsyncSql())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!window.DataSet()) {
            State.SkipWithError("the query gave no result");
            return;
        }
        window.DataSet()->FetchAll();
        window.ExcelComponent().SetWorkFolder(dir.path() + u'/');
        fnMeasure(window);
    }
    RegisterConnectionProvider(cpkInternal, previous);
}

void BM_ExcelCommand(benchmark::State &State)
{
    WithResultWindow(State, [&](TfrmSqlQuery &Window) {
        velqbench::TUiTimerGap gap;
        for (auto _ : State) {
            gap.Start();
            Window.menuSqlToExcelClick();
            gap.Stop();
        }
        State.counters["max_ui_gap_ms"] = double(gap.MaxGapMs());
    });
}
BENCHMARK(BM_ExcelCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The yardstick: the component's own output of the same rows, on this thread.
void BM_ExcelComponentAlone(benchmark::State &State)
{
    WithResultWindow(State, [&](TfrmSqlQuery &Window) {
        TDBFriendOfExcel &excel = Window.ExcelComponent();
        excel.SetTargetDataSet(Window.DataSet());
        for (auto _ : State)
            excel.ToExcel();
    });
}
BENCHMARK(BM_ExcelComponentAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace
