// The transfer benchmark's pump (the import source of 1,000,000 rows from
// PostgreSQL into MariaDB, batches of 1,000 rows) run through the transfer
// dialog of the main window (both databases open in it, the dialog shown,
// Transfer pressed, the table chosen and the question answered, rows sent on
// the connections' worker while the dialog stays live), beside the plain
// pump of the engine on the same connections in the same run (goal: within
// 1.1 times); meanwhile the worst lateness of a 16 ms timer of the user
// interface (goal: never 50 ms late). The servers come from VELQ_TEST_PG and
// VELQ_TEST_MYSQL; without them the benchmark is skipped.

#include "DialogBenchSetup.h"
#include "db/connection/DataSourceStore.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "db/vendor/DBVendorOpList.h"
#include "shell/frmSqlEx.h"
#include "sql/editor/CodeAssistEditor.h"
#include "support/PgBenchTable.h"
#include "support/UiTimerGap.h"
#include "transfer/DataPump.h"
#include "transfer/ui/frmDataPump.h"
#include "ui/components/ImageControls.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

namespace {

constexpr int kRows = 1000000;
constexpr int kBatch = 1000;
// The dialog pairs tables by name: the target is named as the source.
const QString kTable = QStringLiteral("bench_import_src");
const QString kSource = QStringLiteral("BenchPg");
const QString kTarget = QStringLiteral("BenchMy");

QString MariaDBDefinition(const QMap<QString, QString> &Facts)
{
    return QStringLiteral("__ConnectionType=Internal;ProviderName=MySQL;ServerName=%1;Port=%2;UserName=%3;"
                          "Password=%4;Database=%5")
        .arg(Facts.value(QStringLiteral("host")), Facts.value(QStringLiteral("port")),
            Facts.value(QStringLiteral("user")), Facts.value(QStringLiteral("password")),
            Facts.value(QStringLiteral("database")));
}

// Runs Act once the dialog shows, polled each millisecond: a dialog's
// preparation serves events of its own before it shows.
class TWhenShown
{
public:
    TWhenShown(QWidget &Dialog, const std::function<void()> &Act)
    {
        m_Timer.setInterval(1);
        QObject::connect(&m_Timer, &QTimer::timeout, &Dialog, [this, &Dialog, Act] {
            if (!Dialog.isVisible())
                return;
            m_Timer.stop();
            Act();
        });
        m_Timer.start();
    }

private:
    QTimer m_Timer;
};

// Both databases registered and open in a main window of a settings folder
// of the run, the target table made in MariaDB.
struct TPumpBench
{
    QTemporaryDir Dir;
    TKqConnectionProviderFactory Previous;
    std::unique_ptr<TDBVendorOpList> VendorOps = TDBVendorOpList::CreateDefault();
    std::unique_ptr<TfrmSqlEx> Window;
    TKqExConnection *pSource = nullptr;
    TKqExConnection *pTarget = nullptr;

    TPumpBench(const QMap<QString, QString> &Pg, const QMap<QString, QString> &My)
    {
        velqbench::StartDialogBench(Dir);
        Previous = TKqNativeConnectionProvider::Register();
        VendorOps->Install();
        WriteDataSource(kSource, velqbench::PgDefinition(Pg));
        WriteDataSource(kTarget, MariaDBDefinition(My));
        Window = std::make_unique<TfrmSqlEx>(
            QStringList { QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), QStringLiteral("Bench") }, false);
        Window->show();
        QApplication::processEvents();
        if (!Window->OpenDatabase(kSource, false, false) || !Window->OpenDatabase(kTarget, false, false))
            return;
        pSource = Window->GetConnection(kSource);
        pTarget = Window->GetConnection(kTarget);
        pTarget->ExecuteSQL(QStringLiteral("DROP TABLE IF EXISTS ") + kTable);
        pTarget->ExecuteSQL(
            QStringLiteral("CREATE TABLE %1 (i int, t text, n decimal(12,2), ts datetime(3), b boolean)").arg(kTable));
    }
    ~TPumpBench()
    {
        if (pTarget)
            pTarget->ExecuteSQL(QStringLiteral("DROP TABLE IF EXISTS ") + kTable);
        Window.reset();
        RegisterConnectionProvider(cpkInternal, Previous);
    }
    void EmptyTarget() { pTarget->ExecuteSQL(QStringLiteral("TRUNCATE TABLE ") + kTable); }

    // The transfer benchmark's call of the engine.
    int PlainPump()
    {
        TDataPump pump(pSource, QStringLiteral("public"), pTarget, pTarget->GetCurrentSchema());
        pump.Options().nBatchSize = kBatch;
        return pump.DataPump(*pSource, *pTarget, kTable, kTable);
    }

    // The dialog from its showing to its closing; its log.
    QString DialogPump()
    {
        TfrmDataPump dialog(Window.get());
        TfrmDataPumpTableChoose &choose = *dialog.m_frmDataPumpTableChoose;
        QString sLog;
        const TWhenShown run(dialog, [&] {
            dialog.cmbSchemaList1->setCurrentText(QStringLiteral("public"));
            dialog.cmbSchemaList2->setCurrentText(pTarget->GetCurrentSchema());
            // Other tests' tables may pair too: only the benchmark's is checked.
            const TWhenShown answer(choose, [&] {
                choose.btUncheckAll->click();
                for (QListWidgetItem *pItem : choose.ckltTableNames->findItems(kTable, Qt::MatchFixedString))
                    pItem->setCheckState(Qt::Checked);
                choose.btOk->click();
            });
            dialog.btDataPump->click();
            sLog = dialog.memoResult->text();
            dialog.btClose->click();
        });
        dialog.ShowModalEx(kSource, kTarget);
        return sLog;
    }
};

double MsSince(std::chrono::steady_clock::time_point Start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
}

void BM_DataPumpThroughDialogBesidePlain(benchmark::State &State)
{
    const QMap<QString, QString> pg = velqbench::PgServerFacts();
    const QMap<QString, QString> my = velqbench::ServerFactsOf("VELQ_TEST_MYSQL");
    if (pg.isEmpty() || my.isEmpty() || !velqbench::EnsureImportSourceTable(pg, kRows)) {
        State.SkipWithError("no test servers: VELQ_TEST_PG and VELQ_TEST_MYSQL (or their set-up failed)");
        return;
    }
    TPumpBench bench(pg, my);
    if (!bench.pTarget) {
        State.SkipWithError("the main window could not open the test servers");
        return;
    }
    const QString sDone = QStringLiteral("%1 : %2 rows.").arg(kTable).arg(kRows);
    velqbench::TUiTimerGap uiTimer;
    double dPlainMs = 0;
    double dDialogMs = 0;
    for (auto _ : State) {
        State.PauseTiming();
        bench.EmptyTarget();
        const auto plainStart = std::chrono::steady_clock::now();
        if (bench.PlainPump() != kRows)
            State.SkipWithError("rows missing from the plain pump");
        dPlainMs += MsSince(plainStart);
        bench.EmptyTarget();
        State.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        uiTimer.Start();
        const QString sLog = bench.DialogPump();
        uiTimer.Stop();
        dDialogMs += MsSince(start);
        if (!sLog.split(u'\n').contains(sDone))
            State.SkipWithError(("the dialog's pump did not end well: " + sLog).toStdString().c_str());
    }
    State.counters["ui_timer_max_gap_ms"] = static_cast<double>(uiTimer.MaxGapMs());
    State.counters["ui_timer_max_late_ms"] = static_cast<double>(std::max<qint64>(0, uiTimer.MaxGapMs() - 16));
    State.counters["vs_plain"] = dPlainMs > 0 ? dDialogMs / dPlainMs : 0;
    State.counters["plain_ms"] = dPlainMs / static_cast<double>(State.iterations());
    State.counters["rows/s"] = benchmark::Counter(double(State.iterations()) * kRows, benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_DataPumpThroughDialogBesidePlain)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
