/*
 * Four Google Benchmark cases share one Setup(), whose first call prepares the tables and the file
 * and whose later calls hand back the same object. Each case asks Ready() first and returns before
 * its loop when that preparation failed. The three cases that write start each iteration by
 * truncating the target with the timing paused, so none depends on rows left by another. The two
 * that need a connection of the program get it from TBenchConnection, which swaps in the native
 * provider and puts the previous one back.
 */
#include "core/DataSet.h"
#include "core/Encoding.h"
#include "core/FormatSettings.h"
#include "db/connection/KqExBatchExecute.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "db/vendor/DBVendorOpList.h"
#include "support/PgBenchTable.h"
#include "transfer/CsvImporter.h"
#include "transfer/CsvIo.h"

#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

// A CSV file of 1,000,000 rows written by the database's own client, imported
// into an empty table with batches of 1,000 rows: the whole import, the
// reading alone and the writing alone, beside the client copying the same
// file into the table in the same run.

namespace {

// Also the count that Import() must return and the factor in the rows/s counters.
constexpr int kRows = 1000000;

// The server, the file the client wrote from the source table, and the empty
// target table; made once per run.
struct TImportSetup
{
    QMap<QString, QString> facts;
    // Lives in the static object of Setup(), so the file stays until the program ends and is then
    // deleted with the folder.
    QTemporaryDir dir;
    QString sFile;
    // True only when the source table, the target table and the file have all been made.
    bool bReady = false;
};

bool RunPsql(const QMap<QString, QString> &facts, const QString &sCommand)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // libpq reads PGPASSWORD, so psql connects without prompting, which would otherwise stall the
    // run.
    env.insert(QStringLiteral("PGPASSWORD"), facts.value(QStringLiteral("password")));
    QProcess psql;
    psql.setProcessEnvironment(env);
    // The arguments go over as a list with no shell between, so the quotes and spaces of sCommand
    // arrive intact as the one value of -c.
    psql.start(QStringLiteral("psql"),
        { QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"),
            facts.value(QStringLiteral("host")), QStringLiteral("-p"), facts.value(QStringLiteral("port")),
            QStringLiteral("-U"), facts.value(QStringLiteral("user")), QStringLiteral("-d"),
            facts.value(QStringLiteral("database")), QStringLiteral("-c"), sCommand });
    // The limit is in milliseconds, ten minutes. waitForFinished() is also false when psql could
    // not be started, and the exit code counts only after a normal exit.
    return psql.waitForFinished(600000) && psql.exitStatus() == QProcess::NormalExit && psql.exitCode() == 0;
}

TImportSetup &Setup()
{
    static TImportSetup setup;
    static bool bTried = false;
    if (bTried)
        return setup;
    // Set before the work, so a failed attempt is not repeated: the next benchmark gets the same
    // object with bReady still false.
    bTried = true;
    // A Japanese desktop's date conventions, as the tests assume.
    const QLocale locale(QStringLiteral("ja_JP"));
    // This default holds for the whole process, so other benchmarks of the same program that run
    // later see it too.
    QLocale::setDefault(locale);
    SetDefaultFormatSettings(TFormatSettings::FromLocale(locale));
    setup.facts = velqbench::PgServerFacts();
    if (setup.facts.isEmpty())
        return setup;
    setup.sFile = setup.dir.filePath(QStringLiteral("import.csv"));
    // The steps run in order and stop at the first failure; the source table must exist before the
    // last one exports it. \copy is psql's own command and must be alone in its -c string, hence a
    // separate call. It writes the file on the client's side, where dir is.
    setup.bReady = velqbench::EnsureImportSourceTable(setup.facts, kRows)
        && RunPsql(setup.facts,
            QStringLiteral("DROP TABLE IF EXISTS bench_import_dst; "
                           "CREATE TABLE bench_import_dst (i int, t text, n numeric(12,2), ts timestamp, b boolean)"))
        && RunPsql(setup.facts, QStringLiteral("\\copy bench_import_src to '%1' csv header").arg(setup.sFile));
    return setup;
}

bool Ready(benchmark::State &State)
{
    // The first benchmark to ask pays for the preparation here, outside its timed loop.
    if (!Setup().bReady) {
        State.SkipWithError("no test server: VELQ_TEST_PG (or psql failed)");
        return false;
    }
    return true;
}

// A connected native connection with the program's vendor operations.
class TBenchConnection
{
public:
    // The native provider is registered before m_connection is constructed, and the vendor
    // operations are installed before it connects. Make one only after Ready() returned true, as
    // the connection string comes from the facts.
    TBenchConnection()
        : m_previous(TKqNativeConnectionProvider::Register())
        , m_vendorOps(TDBVendorOpList::CreateDefault())
    {
        m_vendorOps->Install();
        m_connection.SetConnectionString(velqbench::PgDefinition(Setup().facts));
        m_connection.Connect();
    }
    // Without this the native provider would stay registered for the benchmarks that follow.
    ~TBenchConnection() { RegisterConnectionProvider(cpkInternal, m_previous); }
    TKqExConnection &operator*() { return m_connection; }

private:
    TKqConnectionProviderFactory m_previous;
    std::unique_ptr<TDBVendorOpList> m_vendorOps;
    // Declared last and so destroyed first, while m_vendorOps still exists.
    TKqExConnection m_connection;
};

TCsvImportOptions BenchOptions()
{
    TCsvImportOptions options;
    options.Encoding = TUTF8NEncoding::GetEncoding();
    // The same size as in the write-only case, so the two compare: 1,000 batches for the 1,000,000
    // rows.
    options.nBatchSize = 1000;
    return options;
}

void RowsPerSecond(benchmark::State &State)
{
    // kIsRate divides by the elapsed time: two iterations in 20 s give 2,000,000 / 20 = 100,000
    // rows/s. It belongs after the loop, when the iteration count is final.
    State.counters["rows/s"]
        = benchmark::Counter(static_cast<double>(State.iterations()) * kRows, benchmark::Counter::kIsRate);
}

void BM_CsvImportIntoTable(benchmark::State &State)
{
    if (!Ready(State))
        return;
    TBenchConnection connection;
    // The false condition yields the table's columns and no rows, and the importer takes this
    // result set as its target.
    const std::unique_ptr<TDataSet> target
        = (*connection).CreateResultSet(QStringLiteral("select * from bench_import_dst where 1=0"));
    TCsvImporter importer;
    importer.SetOptions(BenchOptions());
    importer.SetFileName(Setup().sFile);
    importer.SetTarget(target.get(), &*connection, QStringLiteral("bench_import_dst"));
    // Done once, after the options, the file and the target are set, so its cost stays out of the
    // timing.
    importer.ReadFirstRow();
    for (auto _ : State) {
        State.PauseTiming();
        (*connection).ExecuteSQL(QStringLiteral("truncate table bench_import_dst"));
        State.ResumeTiming();
        // A short import must not pass as a fast one, so the returned count is compared.
        if (importer.Import() != kRows)
            State.SkipWithError("rows missing");
    }
    RowsPerSecond(State);
}

void BM_CsvImportReadOnly(benchmark::State &State)
{
    if (!Ready(State))
        return;
    TCsvIo csv;
    for (auto _ : State) {
        // Opened anew in each iteration to start at the top again; the opening is part of the
        // timed work.
        QFile file(Setup().sFile);
        file.open(QIODevice::ReadOnly);
        TCsvTextReader reader(file, TUTF8NEncoding::GetEncoding());
        TCsvRecord record;
        int n = 0;
        while (!reader.EndOfStream()) {
            // The header line passes through here as a record too, while the rate counts the data
            // rows alone.
            csv.ReadRecord(reader, record);
            ++n;
        }
        benchmark::DoNotOptimize(n);
    }
    RowsPerSecond(State);
}

// The bulk writer alone, the file's first 1,000 records sent 1,000 times.
void BM_CsvImportWriteOnly(benchmark::State &State)
{
    if (!Ready(State))
        return;
    TBenchConnection connection;
    std::vector<TCsvRecord> records;
    {
        QFile file(Setup().sFile);
        file.open(QIODevice::ReadOnly);
        TCsvTextReader reader(file, TUTF8NEncoding::GetEncoding());
        TCsvIo csv;
        TCsvRecord record;
        // Takes the header line, which is never stored: the loop overwrites record before its
        // first push_back.
        csv.ReadRecord(reader, record);
        while (records.size() < 1000 && !reader.EndOfStream()) {
            csv.ReadRecord(reader, record);
            // Stores a copy, as record is refilled on the next pass.
            records.push_back(record);
        }
    }
    for (auto _ : State) {
        State.PauseTiming();
        (*connection).ExecuteSQL(QStringLiteral("truncate table bench_import_dst"));
        State.ResumeTiming();
        (*connection).BeginTrans();
        // The column order fixes the index used below: k = 0 is i and k = 4 is b, the same order
        // as the fields of the file.
        const std::unique_ptr<TKqExBatchExecute> writer
            = (*connection).CreateBatchInsert(QStringLiteral("bench_import_dst"), 1000,
                { QStringLiteral("i"), QStringLiteral("t"), QStringLiteral("n"), QStringLiteral("ts"), QStringLiteral("b") });
        writer->Start();
        for (int n = 0; n < kRows; ++n) {
            // Row 2,345 takes records[345], so the stored records go round. The remainder needs at
            // least one record.
            const TCsvRecord &record = records[size_t(n) % records.size()];
            for (int k = 0; k < 5; ++k)
                writer->SetParamFromText(k, record[size_t(k)].sText, false);
            writer->Post();
        }
        // Stands between the last Post() and the commit, so that anything it still sends falls
        // inside the transaction and the timing.
        writer->Flash();
        (*connection).CommitTrans();
    }
    RowsPerSecond(State);
}

void BM_PsqlCopyFromFile(benchmark::State &State)
{
    if (!Ready(State))
        return;
    for (auto _ : State) {
        State.PauseTiming();
        RunPsql(Setup().facts, QStringLiteral("truncate table bench_import_dst"));
        State.ResumeTiming();
        // The timed part includes starting psql and connecting, not the copying alone.
        if (!RunPsql(
                Setup().facts, QStringLiteral("\\copy bench_import_dst from '%1' csv header").arg(Setup().sFile))) {
            State.SkipWithError("psql failed");
            return;
        }
    }
    RowsPerSecond(State);
}

} // namespace

// Real time, because much of the work is done by the server or the psql process, which this
// process's CPU time would not show.
BENCHMARK(BM_CsvImportIntoTable)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_CsvImportReadOnly)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_CsvImportWriteOnly)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_PsqlCopyFromFile)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
