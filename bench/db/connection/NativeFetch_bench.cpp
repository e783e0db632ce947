#include "core/DataSet.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "settings/KqOption.h"
#include "support/PeakRss.h"
#include "support/PgBenchTable.h"
#include "support/ProviderRead.h"

#include <QMap>
#include <QString>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <memory>

// Reading a large result from PostgreSQL: the native provider into a
// unidirectional data set, beside two plain libpq loops over the same rows,
// in wall-clock time (the server works in all of them): one that takes the
// whole result into memory, and one that streams it row by row in
// single-row mode, its memory flat as the provider's. The server comes from
// VELQ_TEST_PG ("host=... port=... user=... password=... database=...");
// without it the benchmarks are skipped.

namespace {

constexpr int kTableRows = velqbench::kFetchTableRows;

using velqbench::PeakRss;
using velqbench::ResetPeakRss;

QByteArray Query(benchmark::State &State)
{
    return QByteArray("SELECT i, t, n, ts, b FROM bench_fetch LIMIT ") + QByteArray::number(State.range(0));
}

double MsSince(std::chrono::steady_clock::time_point Start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
}

// Each value's length and first byte, the least a reader of the row does.
qint64 TouchRow(const PGresult *Result, int nRow, int nFields)
{
    qint64 nBytes = 0;
    for (int f = 0; f < nFields; ++f)
        nBytes += PQgetlength(Result, nRow, f) + (PQgetvalue(Result, nRow, f)[0] != 0);
    return nBytes;
}

// The plain whole-result loop: every row through libpq into one result.
// Its wall-clock time in milliseconds.
double RawLibpqMs(PGconn *conn, const QByteArray &sql)
{
    const auto start = std::chrono::steady_clock::now();
    PGresult *result = PQexec(conn, sql.constData());
    const int nRows = PQntuples(result);
    const int nFields = PQnfields(result);
    qint64 nBytes = 0;
    for (int r = 0; r < nRows; ++r)
        nBytes += TouchRow(result, r, nFields);
    benchmark::DoNotOptimize(nBytes);
    PQclear(result);
    return MsSince(start);
}

// The plain streaming loop: the rows in single-row mode, each result freed
// once read. Its wall-clock time in milliseconds.
double RawSingleRowMs(PGconn *conn, const QByteArray &sql)
{
    const auto start = std::chrono::steady_clock::now();
    PQsendQuery(conn, sql.constData());
    PQsetSingleRowMode(conn);
    qint64 nBytes = 0;
    for (PGresult *result = PQgetResult(conn); result; result = PQgetResult(conn)) {
        if (PQresultStatus(result) == PGRES_SINGLE_TUPLE)
            nBytes += TouchRow(result, 0, PQnfields(result));
        PQclear(result);
    }
    benchmark::DoNotOptimize(nBytes);
    return MsSince(start);
}

// The provider's read into a unidirectional data set, timed by the
// benchmark; before each one, untimed, the two plain loops over the same
// rows, so that all three meet the same load. All three run warm: each is
// run once before the timed rounds, and the heap is never trimmed on purpose
// between them. vs_libpq and vs_single_row: the plain loop's time over the
// provider's (1 is as fast, above 1 faster). Peak growth is taken apart,
// after the rounds, from a heap trimmed back to the system, so that it
// counts fresh pages of each read's own.
void BM_ProviderFetch(benchmark::State &State)
{
    const QMap<QString, QString> facts = velqbench::PgServerFacts();
    if (facts.isEmpty() || !velqbench::EnsureFetchTable(facts)) {
        State.SkipWithError("no test server: VELQ_TEST_PG");
        return;
    }
    const TKqConnectionProviderFactory previous = TKqNativeConnectionProvider::Register();
    GlobalOption().DBFetchSize = 1000;
    PGconn *conn = PQconnectdb(velqbench::PgConnInfo(facts).constData());
    {
        TKqExConnection connection;
        connection.SetConnectionString(velqbench::PgDefinition(facts));
        connection.Connect();
        const QByteArray sql = Query(State);
        const QString sSql = QString::fromLatin1(sql);
        RawLibpqMs(conn, sql);
        RawSingleRowMs(conn, sql);
        benchmark::DoNotOptimize(velqbench::ReadForward(connection, sSql));
        double dRawMs = 0;
        double dSingleRowMs = 0;
        double dProviderMs = 0;
        for (auto _ : State) {
            State.PauseTiming();
            dRawMs += RawLibpqMs(conn, sql);
            dSingleRowMs += RawSingleRowMs(conn, sql);
            State.ResumeTiming();
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(velqbench::ReadForward(connection, sSql));
            dProviderMs += MsSince(start);
        }
        // The peak growth of one read from a trimmed heap.
        auto peakGrowth = [](const auto &fnRead) {
            malloc_trim(0);
            ResetPeakRss();
            const qint64 nBefore = PeakRss();
            fnRead();
            return static_cast<double>(PeakRss() - nBefore) / (1024 * 1024);
        };
        State.counters["peak_growth_MiB"]
            = peakGrowth([&] { benchmark::DoNotOptimize(velqbench::ReadForward(connection, sSql)); });
        State.counters["single_row_peak_growth_MiB"] = peakGrowth([&] { RawSingleRowMs(conn, sql); });
        const double dIterations = static_cast<double>(State.iterations());
        State.counters["rows/s"]
            = benchmark::Counter(static_cast<double>(State.iterations() * State.range(0)), benchmark::Counter::kIsRate);
        State.counters["libpq_ms"] = dRawMs / dIterations;
        State.counters["single_row_ms"] = dSingleRowMs / dIterations;
        State.counters["vs_libpq"] = dProviderMs > 0 ? dRawMs / dProviderMs : 0;
        State.counters["vs_single_row"] = dProviderMs > 0 ? dSingleRowMs / dProviderMs : 0;
    }
    PQfinish(conn);
    RegisterConnectionProvider(cpkInternal, previous);
}

// The plain loops alone in their own rounds, warm as above.
void RunRawLoop(benchmark::State &State, double (*fnLoop)(PGconn *, const QByteArray &))
{
    const QMap<QString, QString> facts = velqbench::PgServerFacts();
    if (facts.isEmpty() || !velqbench::EnsureFetchTable(facts)) {
        State.SkipWithError("no test server: VELQ_TEST_PG");
        return;
    }
    PGconn *conn = PQconnectdb(velqbench::PgConnInfo(facts).constData());
    const QByteArray sql = Query(State);
    fnLoop(conn, sql);
    for (auto _ : State)
        fnLoop(conn, sql);
    PQfinish(conn);
    State.counters["rows/s"]
        = benchmark::Counter(static_cast<double>(State.iterations() * State.range(0)), benchmark::Counter::kIsRate);
}

void BM_RawLibpq(benchmark::State &State)
{
    RunRawLoop(State, RawLibpqMs);
}

void BM_RawLibpqSingleRow(benchmark::State &State)
{
    RunRawLoop(State, RawSingleRowMs);
}

} // namespace

BENCHMARK(BM_ProviderFetch)->Arg(100000)->Arg(kTableRows)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RawLibpq)->Arg(kTableRows)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RawLibpqSingleRow)->Arg(kTableRows)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
