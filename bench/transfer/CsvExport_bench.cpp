/*
 * Each benchmark first calls Ready and gives up if it fails, and ends with RowsPerSecond, so all
 * four report the same rate over the same table. The three that use the program's own connection
 * hold a TBenchConnection, which swaps in the native provider for its lifetime. Comparing them
 * shows whether the time goes into fetching or into writing.
 */
#include "core/DataSet.h"
#include "core/DataSource.h"
#include "core/Encoding.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "settings/KqOption.h"
#include "support/PgBenchTable.h"
#include "transfer/CsvIo.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

// A query's rows into a CSV file: the whole way (query to file through a
// unidirectional data set), the fetch alone and the writing alone, beside the
// database's own client copying the same rows to a CSV file in the same run.

namespace {

const QString kQuery = QStringLiteral("select * from bench_fetch");

// Fills facts for the caller and tries the table only when there are facts. On false the state
// already carries the error, so the caller must return without entering its loop.
bool Ready(benchmark::State &State, QMap<QString, QString> &facts)
{
    facts = velqbench::PgServerFacts();
    if (facts.isEmpty() || !velqbench::EnsureFetchTable(facts)) {
        State.SkipWithError("no test server: VELQ_TEST_PG");
        return false;
    }
    return true;
}

// A connected native connection that fetches in blocks of 1,000 rows.
class TBenchConnection
{
public:
    // m_previous is declared first, so the native provider is registered before m_connection is
    // constructed. The fetch size is set before connecting.
    explicit TBenchConnection(const QMap<QString, QString> &facts)
        : m_previous(TKqNativeConnectionProvider::Register())
    {
        GlobalOption().DBFetchSize = 1000;
        m_connection.SetConnectionString(velqbench::PgDefinition(facts));
        m_connection.Connect();
    }
    ~TBenchConnection() { RegisterConnectionProvider(cpkInternal, m_previous); }
    TKqExConnection &operator*() { return m_connection; }

private:
    TKqConnectionProviderFactory m_previous;
    TKqExConnection m_connection;
};

// The data source and writer live only for this call and just borrow the data set, which stays
// with the caller.
int WriteCsv(TDataSet &dataSet, const QString &sFileName)
{
    TDataSource source(&dataSet);
    TCsvIo csv;
    csv.SetFileName(sFileName);
    csv.SetDataSource(&source);
    csv.SetUseTitle(utFieldName);
    return csv.OutputFile(TUTF8NEncoding::GetEncoding(), QStringLiteral("\n"));
}

// With 2 iterations of 1,000,000 rows in 4 seconds this shows 500,000 rows/s.
void RowsPerSecond(benchmark::State &State)
{
    State.counters["rows/s"] = benchmark::Counter(
        static_cast<double>(State.iterations()) * velqbench::kFetchTableRows, benchmark::Counter::kIsRate);
}

void BM_CsvQueryToFile(benchmark::State &State)
{
    QMap<QString, QString> facts;
    if (!Ready(State, facts))
        return;
    QTemporaryDir dir;
    TBenchConnection connection(facts);
    for (auto _ : State) {
        // A one-way data set can be read through only once, so each iteration runs the query
        // again.
        std::unique_ptr<TDataSet> dataSet = (*connection).CreateResultSet(kQuery, nullptr, false);
        benchmark::DoNotOptimize(WriteCsv(*dataSet, dir.filePath(QStringLiteral("out.csv"))));
    }
    RowsPerSecond(State);
}

void BM_CsvFetchOnly(benchmark::State &State)
{
    QMap<QString, QString> facts;
    if (!Ready(State, facts))
        return;
    TBenchConnection connection(facts);
    for (auto _ : State) {
        std::unique_ptr<TDataSet> dataSet = (*connection).CreateResultSet(kQuery, nullptr, false);
        int n = 0;
        for (; !dataSet->Eof(); dataSet->Next())
            ++n;
        // Keeps the compiler from dropping the count, whose value is not used otherwise.
        benchmark::DoNotOptimize(n);
    }
    RowsPerSecond(State);
}

void BM_CsvWriteOnly(benchmark::State &State)
{
    QMap<QString, QString> facts;
    if (!Ready(State, facts))
        return;
    QTemporaryDir dir;
    TBenchConnection connection(facts);
    std::unique_ptr<TDataSet> dataSet = (*connection).CreateResultSet(kQuery);
    // Reads every row before the loop, so no time of the server counts as writing. The same data
    // set is then written out in each iteration.
    dataSet->FetchAll();
    for (auto _ : State)
        benchmark::DoNotOptimize(WriteCsv(*dataSet, dir.filePath(QStringLiteral("out.csv"))));
    RowsPerSecond(State);
}

void BM_PsqlCopyToFile(benchmark::State &State)
{
    QMap<QString, QString> facts;
    if (!Ready(State, facts))
        return;
    QTemporaryDir dir;
    const QString sFile = dir.filePath(QStringLiteral("copy.csv"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Passes the password to the child process only, so psql doesn't stop to ask for it and it
    // stays off the command line.
    env.insert(QStringLiteral("PGPASSWORD"), facts.value(QStringLiteral("password")));
    for (auto _ : State) {
        QProcess psql;
        psql.setProcessEnvironment(env);
        psql.start(QStringLiteral("psql"),
            { QStringLiteral("-h"), facts.value(QStringLiteral("host")), QStringLiteral("-p"),
                facts.value(QStringLiteral("port")), QStringLiteral("-U"), facts.value(QStringLiteral("user")),
                QStringLiteral("-d"), facts.value(QStringLiteral("database")), QStringLiteral("-c"),
                QStringLiteral("\\copy (select * from bench_fetch) to '%1' csv").arg(sFile) });
        // Waits up to ten minutes. A psql that can't be started also makes waitForFinished return
        // false. Starting the process and connecting count in the time.
        if (!psql.waitForFinished(600000) || psql.exitCode() != 0) {
            State.SkipWithError("psql failed");
            return;
        }
    }
    RowsPerSecond(State);
}

} // namespace

BENCHMARK(BM_CsvQueryToFile)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_CsvFetchOnly)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_CsvWriteOnly)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
// The work happens in psql and the server, so the processor time of this process would miss it;
// real time is needed.
BENCHMARK(BM_PsqlCopyToFile)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
