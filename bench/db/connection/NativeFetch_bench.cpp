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
// unidirectional data set, beside a plain libpq loop over the same rows, in
// wall-clock time (the server works in both). The server comes from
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

// The plain loop: every row through libpq into one result, each value's
// length and first byte read. Its wall-clock time in milliseconds.
double RawLibpqMs(PGconn *conn, const QByteArray &sql)
{
    const auto start = std::chrono::steady_clock::now();
    PGresult *result = PQexec(conn, sql.constData());
    const int nRows = PQntuples(result);
    const int nFields = PQnfields(result);
    qint64 nBytes = 0;
    for (int r = 0; r < nRows; ++r) {
        for (int f = 0; f < nFields; ++f)
            nBytes += PQgetlength(result, r, f) + (PQgetvalue(result, r, f)[0] != 0);
    }
    benchmark::DoNotOptimize(nBytes);
    PQclear(result);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The provider's read into a unidirectional data set, timed by the
// benchmark; before each one, untimed, the plain loop over the same rows, so
// that both meet the same load. vs_libpq: the plain loop's time over the
// provider's (1 is as fast, above 1 faster).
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
        qint64 nPeakGrowth = 0;
        double dRawMs = 0;
        double dProviderMs = 0;
        for (auto _ : State) {
            State.PauseTiming();
            dRawMs += RawLibpqMs(conn, sql);
            // The plain loop's result freed back to the system, so that the
            // provider's peak counts pages of its own.
            malloc_trim(0);
            ResetPeakRss();
            const qint64 nBefore = PeakRss();
            State.ResumeTiming();
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(velqbench::ReadForward(connection, sSql));
            dProviderMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            nPeakGrowth = std::max(nPeakGrowth, PeakRss() - nBefore);
        }
        State.counters["rows/s"]
            = benchmark::Counter(static_cast<double>(State.iterations() * State.range(0)), benchmark::Counter::kIsRate);
        State.counters["peak_growth_MiB"] = static_cast<double>(nPeakGrowth) / (1024 * 1024);
        State.counters["libpq_ms"] = dRawMs / static_cast<double>(State.iterations());
        State.counters["vs_libpq"] = dProviderMs > 0 ? dRawMs / dProviderMs : 0;
    }
    PQfinish(conn);
    RegisterConnectionProvider(cpkInternal, previous);
}

void BM_RawLibpq(benchmark::State &State)
{
    const QMap<QString, QString> facts = velqbench::PgServerFacts();
    if (facts.isEmpty() || !velqbench::EnsureFetchTable(facts)) {
        State.SkipWithError("no test server: VELQ_TEST_PG");
        return;
    }
    PGconn *conn = PQconnectdb(velqbench::PgConnInfo(facts).constData());
    const QByteArray sql = Query(State);
    for (auto _ : State)
        RawLibpqMs(conn, sql);
    PQfinish(conn);
    State.counters["rows/s"]
        = benchmark::Counter(static_cast<double>(State.iterations() * State.range(0)), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_ProviderFetch)->Arg(100000)->Arg(kTableRows)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RawLibpq)->Arg(kTableRows)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
