#include "core/DataSet.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "settings/KqOption.h"
#include "support/PeakRss.h"

#include <QMap>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <mysql.h>

#include <chrono>
#include <cstdlib>
#include <memory>

// 1,000,000 rows of five columns (integer, text, decimal, time stamp, bytes)
// read from MariaDB into a unidirectional data set, beside a raw libmariadb
// loop over the same rows, in wall-clock time (the server works in both),
// with the peak memory of the forward-only read at 100,000 and 1,000,000.
// The server comes from VELQ_TEST_MYSQL
// ("host=... port=... user=... password=... database=...").

namespace {

constexpr int kRows = 1000000;

QMap<QString, QString> ServerFacts()
{
    QMap<QString, QString> facts;
    const char *raw = std::getenv("VELQ_TEST_MYSQL");
    if (!raw)
        return facts;
    for (const QString &item : QString::fromUtf8(raw).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq > 0)
            facts.insert(item.left(eq), item.mid(eq + 1));
    }
    return facts;
}

QByteArray Query(const benchmark::State &state)
{
    return QByteArray("SELECT i, t, n, ts, b FROM velq_fetch_bench LIMIT ") + QByteArray::number(state.range(0));
}

// The native connection, with the table made once per process.
TKqExConnection *Connection(benchmark::State &state)
{
    static std::unique_ptr<TKqExConnection> connection;
    if (connection)
        return connection.get();
    const QMap<QString, QString> facts = ServerFacts();
    if (facts.isEmpty()) {
        state.SkipWithError("VELQ_TEST_MYSQL is not set");
        return nullptr;
    }
    TKqNativeConnectionProvider::Register();
    GlobalOption().DBFetchSize = 1000;
    connection = std::make_unique<TKqExConnection>();
    connection->SetConnectionString(
        QStringLiteral("__ConnectionType=Internal;ProviderName=MySQL;UseUnicode=True;ServerName=%1;Port=%2;"
                       "UserName=%3;Password=%4;Database=%5")
            .arg(facts.value("host"), facts.value("port"), facts.value("user"), facts.value("password"),
                facts.value("database")));
    connection->Connect();
    // Kept from an earlier run when it is whole: making it leaves the server
    // writing in the background, which the first timings would meet.
    try {
        std::unique_ptr<TDataSet> count
            = connection->CreateResultSet(QStringLiteral("SELECT COUNT(*) FROM velq_fetch_bench"), nullptr, false);
        if (count->Fields(0)->AsInteger() == kRows)
            return connection.get();
    } catch (const std::exception &) {
        // No table yet.
    }
    connection->ExecuteSQL(QStringLiteral("DROP TABLE IF EXISTS velq_fetch_bench"));
    connection->ExecuteSQL(QStringLiteral(
        "CREATE TABLE velq_fetch_bench AS SELECT seq AS i, CONCAT('name ', seq) AS t, "
        "CAST(seq / 100 AS DECIMAL(12,2)) AS n, TIMESTAMP '2024-01-01 00:00:00' + INTERVAL seq SECOND AS ts, "
        "UNHEX(MD5(seq)) AS b FROM seq_1_to_%1")
            .arg(kRows));
    return connection.get();
}

// A plain libmariadb connection to the same server; null (the benchmark
// skipped) when it fails.
MYSQL *RawConnection(benchmark::State &state)
{
    const QMap<QString, QString> facts = ServerFacts();
    MYSQL *mysql = mysql_init(nullptr);
    mysql_optionsv(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (!mysql_real_connect(mysql, facts.value("host").toUtf8().constData(), facts.value("user").toUtf8().constData(),
            facts.value("password").toUtf8().constData(), facts.value("database").toUtf8().constData(),
            facts.value("port").toUInt(), nullptr, 0)) {
        state.SkipWithError(mysql_error(mysql));
        mysql_close(mysql);
        return nullptr;
    }
    return mysql;
}

// The raw loop: rows streamed off the wire, each value's length read. Its
// wall-clock time in milliseconds; -1 when the row count differs.
double RawLoopMs(MYSQL *mysql, const QByteArray &sql, qint64 nRows)
{
    const auto start = std::chrono::steady_clock::now();
    mysql_real_query(mysql, sql.constData(), static_cast<unsigned long>(sql.size()));
    MYSQL_RES *res = mysql_use_result(mysql);
    qint64 n = 0;
    unsigned long bytes = 0;
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        const unsigned long *lengths = mysql_fetch_lengths(res);
        for (int i = 0; i < 5; ++i)
            bytes += row[i] ? lengths[i] : 0;
        ++n;
    }
    mysql_free_result(res);
    benchmark::DoNotOptimize(bytes);
    if (n != nRows)
        return -1;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The provider's read, timed by the benchmark; before each one, untimed, the
// raw loop over the same rows, so that both meet the same load.
// vs_libmariadb: the raw loop's time over the provider's (1 is as fast, above
// 1 faster); peak_growth_MiB: the forward-only read's peak memory.
void BM_MySQLFetchNative(benchmark::State &state)
{
    TKqExConnection *connection = Connection(state);
    if (!connection)
        return;
    MYSQL *mysql = RawConnection(state);
    if (!mysql)
        return;
    const QByteArray sql = Query(state);
    const QString sSql = QString::fromLatin1(sql);
    const qint64 nRows = state.range(0);
    double dRawMs = 0;
    double dProviderMs = 0;
    qint64 nPeakGrowth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double dRaw = RawLoopMs(mysql, sql, nRows);
        malloc_trim(0);
        velqbench::ResetPeakRss();
        const qint64 nBefore = velqbench::PeakRss();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<TDataSet> dataSet = connection->CreateResultSet(sSql, nullptr, false);
        qint64 n = 0;
        qint64 nBytes = 0;
        for (; !dataSet->Eof(); dataSet->Next()) {
            nBytes += dataSet->Fields(1)->BlobSize() + dataSet->Fields(4)->BlobSize();
            ++n;
        }
        benchmark::DoNotOptimize(nBytes);
        dataSet.reset();
        dProviderMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        nPeakGrowth = std::max(nPeakGrowth, velqbench::PeakRss() - nBefore);
        if (n != nRows || dRaw < 0) {
            state.SkipWithError("row count differs");
            break;
        }
        dRawMs += dRaw;
    }
    mysql_close(mysql);
    state.SetItemsProcessed(state.iterations() * nRows);
    state.counters["peak_growth_MiB"] = static_cast<double>(nPeakGrowth) / (1024 * 1024);
    state.counters["libmariadb_ms"] = dRawMs / static_cast<double>(state.iterations());
    state.counters["vs_libmariadb"] = dProviderMs > 0 ? dRawMs / dProviderMs : 0;
}
BENCHMARK(BM_MySQLFetchNative)
    ->Arg(100000)
    ->Arg(kRows)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

void BM_MySQLFetchRaw(benchmark::State &state)
{
    if (!Connection(state))
        return;
    MYSQL *mysql = RawConnection(state);
    if (!mysql)
        return;
    const QByteArray sql = Query(state);
    for (auto _ : state) {
        if (RawLoopMs(mysql, sql, state.range(0)) < 0) {
            state.SkipWithError("row count differs");
            break;
        }
    }
    mysql_close(mysql);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MySQLFetchRaw)->Arg(kRows)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
