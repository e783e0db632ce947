// A CSV file of 200,000 rows imported into an empty PostgreSQL table through
// the one-table import dialog (file chosen, dialog shown, Import pressed,
// rows sent on the connection's worker while the dialog shows progress),
// beside the plain import engine the transfer benchmark measures, on the
// same file with the same options (goal: within 1.1 times); meanwhile the
// longest gap of a 16 ms timer of the user interface (goal: under 50 ms).
// The server comes from VELQ_TEST_PG; without it the benchmark is skipped.

#include "DialogBenchSetup.h"
#include "core/DataSet.h"
#include "core/Encoding.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "db/vendor/DBVendorOpList.h"
#include "settings/KqOption.h"
#include "support/PgBenchTable.h"
#include "support/UiTimerGap.h"
#include "transfer/CsvImporter.h"
#include "transfer/ui/ImportWait.h"
#include "transfer/ui/frmImport.h"
#include "ui/components/ImageControls.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

constexpr int kRows = 200000;
const QString kTable = QStringLiteral("bench_import_ui_dst");

// The rows as the database's client writes them: a title row, then an
// integer, a text with quotes and a comma, a decimal, a time stamp and a flag.
bool WriteImportFile(const QString &sFile)
{
    QFile file(sFile);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("i,t,n,ts,b\n");
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0));
    for (int i = 1; i <= kRows; ++i) {
        const QByteArray n = QByteArray::number(i);
        file.write(n + ",\"row \"\"" + n + "\"\", with a comma\"," + QByteArray::number(i / 7.0, 'f', 2) + ','
            + start.addSecs(i).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1() + ','
            + (i % 2 == 0 ? "t" : "f") + '\n');
    }
    return true;
}

struct TImportBench
{
    QTemporaryDir Dir;
    QString sFile = Dir.filePath(QStringLiteral("import.csv"));
    TKqConnectionProviderFactory Previous = TKqNativeConnectionProvider::Register();
    std::unique_ptr<TDBVendorOpList> VendorOps = TDBVendorOpList::CreateDefault();
    TImportFileChooser PreviousChooser = ImportFileChooser();
    TKqExConnection Connection;

    explicit TImportBench(const QMap<QString, QString> &Facts)
    {
        velqbench::StartDialogBench(Dir);
        VendorOps->Install();
        GlobalOption().IEPopupLoadDialog = true;
        GlobalOption().IEUseTitle = utFieldName;
        ImportFileChooser() = [this](QWidget *, const QString &, const QString &, const QString &) {
            return sFile;
        };
        Connection.SetConnectionString(velqbench::PgDefinition(Facts));
        Connection.Connect();
        Connection.ExecuteSQL(QStringLiteral("DROP TABLE IF EXISTS ") + kTable);
        Connection.ExecuteSQL(
            QStringLiteral("CREATE TABLE %1 (i int, t text, n numeric(12,2), ts timestamp, b boolean)").arg(kTable));
    }
    ~TImportBench()
    {
        ImportFileChooser() = PreviousChooser;
        RegisterConnectionProvider(cpkInternal, Previous);
    }

    std::unique_ptr<TDataSet> Target()
    {
        return Connection.CreateResultSet(QStringLiteral("select * from %1 where 1=0").arg(kTable));
    }
};

// The transfer benchmark's options: UTF-8, batches of 1,000 rows.
TCsvImportOptions BenchOptions()
{
    TCsvImportOptions options;
    options.Encoding = TUTF8NEncoding::GetEncoding();
    options.nBatchSize = 1000;
    return options;
}

int PlainImport(TImportBench &Bench)
{
    const std::unique_ptr<TDataSet> target = Bench.Target();
    TCsvImporter importer;
    importer.SetOptions(BenchOptions());
    importer.SetFileName(Bench.sFile);
    importer.SetTarget(target.get(), &Bench.Connection, kTable);
    importer.ReadFirstRow();
    return importer.Import();
}

void BM_ImportThroughDialogBesidePlain(benchmark::State &State)
{
    const QMap<QString, QString> facts = velqbench::PgServerFacts();
    if (facts.isEmpty()) {
        State.SkipWithError("no test server: VELQ_TEST_PG");
        return;
    }
    TImportBench bench(facts);
    if (!WriteImportFile(bench.sFile)) {
        State.SkipWithError("the import file could not be written");
        return;
    }
    velqbench::TUiTimerGap uiTimer;
    double dPlainMs = 0;
    double dDialogMs = 0;
    for (auto _ : State) {
        State.PauseTiming();
        bench.Connection.ExecuteSQL(QStringLiteral("truncate table ") + kTable);
        {
            const auto start = std::chrono::steady_clock::now();
            if (PlainImport(bench) != kRows)
                State.SkipWithError("rows missing from the plain import");
            dPlainMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
        bench.Connection.ExecuteSQL(QStringLiteral("truncate table ") + kTable);
        const std::unique_ptr<TDataSet> target = bench.Target();
        TfrmImport dialog;
        TCsvImportOptions options = BenchOptions();
        options.bDeleteTable = false;
        dialog.SetOptions(options);
        State.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        uiTimer.Start();
        // Import is pressed once the dialog's own loop runs.
        QTimer::singleShot(0, &dialog, [&dialog] { dialog.btOk->click(); });
        const int nRows = dialog.ShowModalEx(*target, bench.Connection, kTable);
        uiTimer.Stop();
        dDialogMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (nRows != kRows)
            State.SkipWithError("rows missing from the dialog's import");
    }
    State.counters["ui_timer_max_gap_ms"] = static_cast<double>(uiTimer.MaxGapMs());
    State.counters["vs_plain"] = dPlainMs > 0 ? dDialogMs / dPlainMs : 0;
    State.counters["plain_ms"] = dPlainMs / static_cast<double>(State.iterations());
}

} // namespace

BENCHMARK(BM_ImportThroughDialogBesidePlain)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
