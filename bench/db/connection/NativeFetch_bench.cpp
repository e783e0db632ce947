#include "core/DataSet.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "settings/KqOption.h"

#include <QFile>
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

constexpr int kTableRows = 1000000;

QMap<QString, QString> ServerFacts()
{
    QMap<QString, QString> facts;
    const char *pEnv = std::getenv("VELQ_TEST_PG");
    if (!pEnv)
        return facts;
    for (const QString &item : QString::fromLocal8Bit(pEnv).split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype nEq = item.indexOf(u'=');
        if (nEq > 0)
            facts[item.left(nEq)] = item.mid(nEq + 1);
    }
    return facts;
}

QByteArray ConnInfo(const QMap<QString, QString> &Facts)
{
    return QStringLiteral("host=%1 port=%2 user=%3 password=%4 dbname=%5")
        .arg(Facts.value(QStringLiteral("host")), Facts.value(QStringLiteral("port")),
            Facts.value(QStringLiteral("user")), Facts.value(QStringLiteral("password")),
            Facts.value(QStringLiteral("database")))
        .toUtf8();
}

// The table of 1,000,000 rows x (int, text, numeric, timestamp, bytea),
// made once per server.
bool EnsureTable(const QMap<QString, QString> &Facts)
{
    PGconn *conn = PQconnectdb(ConnInfo(Facts).constData());
    bool bOk = PQstatus(conn) == CONNECTION_OK;
    if (bOk) {
        PGresult *count = PQexec(conn, "SELECT count(*) FROM bench_fetch");
        const bool bReady = PQresultStatus(count) == PGRES_TUPLES_OK && std::atoi(PQgetvalue(count, 0, 0)) == kTableRows;
        PQclear(count);
        if (!bReady) {
            PGresult *made = PQexec(conn,
                "DROP TABLE IF EXISTS bench_fetch; "
                "CREATE TABLE bench_fetch (i int, t text, n numeric(12,2), ts timestamp, b bytea); "
                "INSERT INTO bench_fetch SELECT x, 'row number ' || x, x / 7.0, "
                "timestamp '2024-01-01' + x * interval '1 second', decode(md5(x::text), 'hex') "
                "FROM generate_series(1, 1000000) x");
            bOk = PQresultStatus(made) == PGRES_COMMAND_OK;
            PQclear(made);
        }
    }
    PQfinish(conn);
    return bOk;
}

// The peak resident size since the last reset, in bytes.
qint64 PeakRss()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

void ResetPeakRss()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

QByteArray Query(benchmark::State &State)
{
    return QByteArray("SELECT i, t, n, ts, b FROM bench_fetch LIMIT ") + QByteArray::number(State.range(0));
}

void BM_ProviderFetch(benchmark::State &State)
{
    const QMap<QString, QString> facts = ServerFacts();
    if (facts.isEmpty() || !EnsureTable(facts)) {
        State.SkipWithError("no test server: VELQ_TEST_PG");
        return;
    }
    const TKqConnectionProviderFactory previous = TKqNativeConnectionProvider::Register();
    GlobalOption().DBFetchSize = 1000;
    {
        TKqExConnection connection;
        connection.SetConnectionString(
            QStringLiteral("__ConnectionType=Internal;ProviderName=PostgreSQL;ServerName=%1;Port=%2;UserName=%3;"
                           "Password=%4;Database=%5")
                .arg(facts.value(QStringLiteral("host")), facts.value(QStringLiteral("port")),
                    facts.value(QStringLiteral("user")), facts.value(QStringLiteral("password")),
                    facts.value(QStringLiteral("database"))));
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
        State.counters["rows/s"] = benchmark::Counter(
            static_cast<double>(State.iterations() * State.range(0)), benchmark::Counter::kIsRate);
        State.counters["peak_growth_MiB"] = static_cast<double>(nPeakGrowth) / (1024 * 1024);
    }
    RegisterConnectionProvider(cpkInternal, previous);
}

void BM_RawLibpq(benchmark::State &State)
{
    const QMap<QString, QString> facts = ServerFacts();
    if (facts.isEmpty() || !EnsureTable(facts)) {
        State.SkipWithError("no test server: VELQ_TEST_PG");
        return;
    }
    PGconn *conn = PQconnectdb(ConnInfo(facts).constData());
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
