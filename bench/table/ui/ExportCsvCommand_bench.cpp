// The table window's CSV command over the 1,000,000 PostgreSQL rows of
// bench_fetch: the whole command (its dialog answered, the file written on
// the worker under the progress window) while a 16 ms UI timer records its
// longest gap (goal: never 50 ms late). Compare its time with the SQL
// editor's command (bench/editor, BM_CsvExportCommand) over the same rows
// (goal: within 1.1 times). The server comes from VELQ_TEST_PG; without it
// the benchmark is skipped.

#include "core/DataSet.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "db/vendor/DBVendorOpList.h"
#include "settings/KqOption.h"
#include "settings/SettingsHost.h"
#include "sql/editor/EditorBench.h"
#include "support/AnsweredCsvDialog.h"
#include "support/PgBenchTable.h"
#include "support/UiTimerGap.h"
#include "table/ui/frmSqlTable.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void BM_TableCsvExportCommand(benchmark::State &State)
{
    const QMap<QString, QString> facts = velqbench::PgServerFacts();
    if (facts.isEmpty() || !velqbench::EnsureFetchTable(facts)) {
        State.SkipWithError("no test server: VELQ_TEST_PG");
        return;
    }
    QTemporaryDir dir;
    // The table history and export choices go to a folder of the run.
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    SettingsHost().m_sSettingsRoot = QStringLiteral("Software\\dovrakel\\Velq(x64).Bench\\");
    EnsureApplication();
    const TKqConnectionProviderFactory previous = TKqNativeConnectionProvider::Register();
    const std::unique_ptr<TDBVendorOpList> vendorOps = TDBVendorOpList::CreateDefault();
    vendorOps->Install();
    TKqOption &option = GlobalOption();
    option.DBFetchSize = 1000;
    option.DBMaxRecords = 0;
    option.TableInitialTab = 0;
    option.IEUseTitle = utFieldName;
    {
        TKqExConnection connection;
        connection.SetDatabaseName(QStringLiteral("bench"));
        connection.SetConnectionString(velqbench::PgDefinition(facts));
        connection.Connect();
        auto pWindow = std::make_unique<TfrmSqlTable>();
        pWindow->resize(900, 600);
        pWindow->ShowEx(&connection, QStringLiteral("bench_fetch"), QStringLiteral("TABLE"), QStringLiteral("bench"), 0, false);
        while (pWindow->Loading())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (pWindow->DataSetRecordCount() != velqbench::kFetchTableRows) {
            State.SkipWithError("not every row was read");
            return;
        }
        delete pWindow->CsvSaveDialog;
        pWindow->CsvSaveDialog = new velqbench::TAnsweredCsvDialog(pWindow.get(), dir.filePath(QStringLiteral("out.csv")));
        velqbench::TUiTimerGap uiTimer;
        for (auto _ : State) {
            uiTimer.Start();
            pWindow->ExportCsvCommand();
            uiTimer.Stop();
        }
        State.counters["ui_timer_max_gap_ms"] = static_cast<double>(uiTimer.MaxGapMs());
        State.counters["rows/s"] = benchmark::Counter(
            static_cast<double>(State.iterations()) * velqbench::kFetchTableRows, benchmark::Counter::kIsRate);
        pWindow->RemoveCloseQuery();
        pWindow->close();
    }
    RegisterConnectionProvider(cpkInternal, previous);
}

} // namespace

BENCHMARK(BM_TableCsvExportCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
