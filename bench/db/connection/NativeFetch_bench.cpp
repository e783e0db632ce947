#include "core/DataSet.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "settings/KqOption.h"
#include "support/PeakRss.h"
#include "support/PgBenchTable.h"

#include <QMap>
#include <QString>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <cstdlib>
#include <memory>

// Reading a large result from PostgreSQL: the native provider into a
// unidirectional data set, beside a plain libpq loop over the same rows. The
// server comes from VELQ_TEST_PG ("host=... port=... user=... password=...
// database=..."); without it the benchmarks are skipped.

namespace {

constexpr int kTableRows = velqbench::kFetchTableRows;

using velqbench::PeakRss;
using velqbench::ResetPeakRss;

QByteArray Query(benchmark::State &State)
{
    return QByteArray("SELECT i, t, n, ts, b FROM bench_fetch LIMIT ") + QByteArray::number(State.range(0));
}

void BM_ProviderFetch(benchmark::State &State)
{
    const QMap<QString, QString> facts = velqbench::PgServerFacts();
    if (facts.isEmpty() || !velqbench::EnsureFetchTable(facts)) {
        State.SkipWithError("no test server: VELQ_TEST_PG");
        return;
    }
    const TKqConnectionProviderFactory previous = TKqNativeConnectionProvider::Register();
    GlobalOption().DBFetchSize = 1000;
    {
        TKqExConnection connection;
        connection.SetConnectionString(velqbench::PgDefinition(facts));
        connection.Connect();
        const QString sSql = QString::fromLatin1(Query(State));
        qint64 nPeakGrowth = 0;
        for (auto _ : State) {
            ResetPeakRss();
            const qint64 nBefore = PeakRss();
            std::unique_ptr<TDataSet> dataSet = connection.CreateResultSet(sSql, nullptr, false);
            qint64 nBytes = 0;
            for (; !dataSet->Eof(); dataSet->Next())
                nBytes += dataSet->Fields(1)->BlobSize() + dataSet->Fields(4)->BlobSize();
            benchmark::DoNotOptimize(nBytes);
            nPeakGrowth = std::max(nPeakGrowth, PeakRss() - nBefore);
        }
        State.counters["rows/s"]
            = benchmark::Counter(static_cast<double>(State.iterations() * State.range(0)), benchmark::Counter::kIsRate);
        State.counters["peak_growth_MiB"] = static_cast<double>(nPeakGrowth) / (1024 * 1024);
    }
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
    for (auto _ : State) {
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
    }
    PQfinish(conn);
    State.counters["rows/s"]
        = benchmark::Counter(static_cast<double>(State.iterations() * State.range(0)), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_ProviderFetch)->Arg(100000)->Arg(kTableRows)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RawLibpq)->Arg(kTableRows)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
