// The result grid's CSV command over the 1,000,000 PostgreSQL rows of
// bench_fetch: the whole command (its dialog answered, the file written off
// the UI thread) while a 16 ms UI timer records how late it ever fires.
// Compare its time with the writers' BM_CsvWriteOnly over the same rows.

#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "db/vendor/DBVendorOpList.h"
#include "editor/frmSqlQuery.h"
#include "settings/KqOption.h"
#include "sql/editor/EditorBench.h"
#include "support/AnsweredCsvDialog.h"
#include "support/PgBenchTable.h"
#include "support/SqlQueryBenchHost.h"

#include <QAction>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

void BM_CsvExportCommand(benchmark::State &State)
{
    const QMap<QString, QString> facts = velqbench::PgServerFacts();
    if (facts.isEmpty() || !velqbench::EnsureFetchTable(facts)) {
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
    option.IEUseTitle = utFieldName;
    QTemporaryDir dir;
    {
        TKqExConnection connection;
        connection.SetDatabaseName(QStringLiteral("bench"));
        connection.SetConnectionString(velqbench::PgDefinition(facts));
        connection.Connect();
        TfrmSqlQuery window(std::make_unique<TSqlQueryBenchHost>(connection));
        window.ShowEx(&connection, QStringLiteral("select * from bench_fetch"));
        window.RunQuery(rmNormalRun, true);
        while (window.BusyAsyncSql())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!window.DataSet()) {
            State.SkipWithError("the query gave no result");
            return;
        }
        // The rows are in memory, as for the writers' own benchmark.
        window.DataSet()->FetchAll();
        delete window.CsvSaveDialog;
        window.CsvSaveDialog = new velqbench::TAnsweredCsvDialog(&window, dir.filePath(QStringLiteral("out.csv")));
        QAction *pCsv = window.findChild<QAction *>(QStringLiteral("menuSqlExportCSV"));

        qint64 nMaxLagMs = 0;
        QElapsedTimer clock;
        qint64 nLast = 0;
        QTimer ticker;
        ticker.setInterval(16);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 nNow = clock.elapsed();
            nMaxLagMs = std::max(nMaxLagMs, nNow - nLast - 16);
            nLast = nNow;
        });
        for (auto _ : State) {
            clock.start();
            nLast = 0;
            ticker.start();
            window.menuSqlExportCSVClick(pCsv);
            ticker.stop();
        }
        State.counters["max_ui_lag_ms"] = double(nMaxLagMs);
        State.counters["rows/s"] = benchmark::Counter(
            static_cast<double>(State.iterations()) * velqbench::kFetchTableRows, benchmark::Counter::kIsRate);
    }
    RegisterConnectionProvider(cpkInternal, previous);
}
BENCHMARK(BM_CsvExportCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
