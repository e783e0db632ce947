// 100,000 rows of test data written into an empty PostgreSQL table through
// the test-data dialog (rules of the columns' defaults, Start pressed, rows
// sent on the connection's worker while the dialog shows progress); meanwhile
// the longest gap of a 16 ms timer of the user interface (goal: under 50 ms).
// The server comes from VELQ_TEST_PG; without it the benchmark is skipped.

#include "DialogBenchSetup.h"
#include "core/DataSet.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "db/vendor/DBVendorOpList.h"
#include "support/PgBenchTable.h"
#include "support/UiTimerGap.h"
#include "transfer/ui/frmCreateTestData.h"
#include "ui/components/ImageControls.h"

#include <QLabel>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kRows = 100000;
const QString kTable = QStringLiteral("bench_test_data_ui");

void BM_TestDataThroughDialog(benchmark::State &State)
{
    const QMap<QString, QString> facts = velqbench::PgServerFacts();
    if (facts.isEmpty()) {
        State.SkipWithError("no test server: VELQ_TEST_PG");
        return;
    }
    QTemporaryDir dir;
    velqbench::StartDialogBench(dir);
    const TKqConnectionProviderFactory previous = TKqNativeConnectionProvider::Register();
    const std::unique_ptr<TDBVendorOpList> vendorOps = TDBVendorOpList::CreateDefault();
    vendorOps->Install();
    TKqExConnection connection;
    connection.SetConnectionString(velqbench::PgDefinition(facts));
    connection.Connect();
    connection.ExecuteSQL(QStringLiteral("DROP TABLE IF EXISTS ") + kTable);
    connection.ExecuteSQL(QStringLiteral("CREATE TABLE %1 (id int primary key, code varchar(10), price numeric(10,2), "
                                         "day date, stamp timestamp)")
            .arg(kTable));
    velqbench::TUiTimerGap uiTimer;
    for (auto _ : State) {
        State.PauseTiming();
        connection.ExecuteSQL(QStringLiteral("truncate table ") + kTable);
        const std::unique_ptr<TDataSet> target
            = connection.CreateResultSet(QStringLiteral("select * from %1 where 1=0").arg(kTable));
        TfrmCreateTestData dialog;
        // The rules first: their catalog wait runs events of its own.
        dialog.Prepare(connection, kTable, *target);
        QString sProgress;
        QTimer::singleShot(0, &dialog, [&] {
            dialog.spnEnd->setValue(kRows - 1);
            dialog.btStart->click();
            sProgress = dialog.lbProgress->text();
            dialog.btClose->click();
        });
        State.ResumeTiming();
        uiTimer.Start();
        dialog.exec();
        uiTimer.Stop();
        if (sProgress != QStringLiteral("%1/%1").arg(kRows))
            State.SkipWithError("rows missing from the run");
    }
    State.counters["ui_timer_max_gap_ms"] = static_cast<double>(uiTimer.MaxGapMs());
    State.counters["rows/s"] = benchmark::Counter(double(State.iterations()) * kRows, benchmark::Counter::kIsRate);
    connection.ExecuteSQL(QStringLiteral("DROP TABLE IF EXISTS ") + kTable);
    RegisterConnectionProvider(cpkInternal, previous);
}

} // namespace

BENCHMARK(BM_TestDataThroughDialog)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
