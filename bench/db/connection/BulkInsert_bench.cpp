#include "db/connection/ColumnList.h"
#include "db/connection/KqExBatchExecute.h"
#include "db/connection/KqExBatchInsert.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "support/PgBenchTable.h"

#include <QByteArray>
#include <QString>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <mysql.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>

// Bulk rows through the connection's chosen writer (PostgreSQL: array
// execution in one pipeline, a batch's answer read once the next batch is
// sent; MariaDB: multi-row INSERT text, and the array writer's bulk
// execution) beside plain client loops that send the same rows: for
// PostgreSQL one round trip a row, and batches in one pipeline read the same
// way. The PostgreSQL runs check that they leave the same rows; the MariaDB
// multi-row writer runs beside the plain loop of the same texts and reports
// vs_raw, the loop's time over its own. 200,000 rows of five columns, batches
// of 1,000. The servers come from VELQ_TEST_PG and VELQ_TEST_MYSQL.

namespace {

constexpr int kRows = 200000;
constexpr int kBatch = 1000;
const char *const kCreate = "create table bench_bulk (a integer, b varchar(40), c decimal(12,2), d timestamp(3) null, "
                            "e double precision)";

QString Definition(const QString &sProvider, const QMap<QString, QString> &Facts)
{
    return QStringLiteral("__ConnectionType=Internal;ProviderName=%1;ServerName=%2;Port=%3;UserName=%4;Password=%5;"
                          "Database=%6")
        .arg(sProvider, Facts.value(QStringLiteral("host")), Facts.value(QStringLiteral("port")),
            Facts.value(QStringLiteral("user")), Facts.value(QStringLiteral("password")),
            Facts.value(QStringLiteral("database")));
}

// A digest of every row of bench_bulk as the server prints it; fnQuery
// answers the first value of a query.
QByteArray TableDigest(const std::function<QByteArray(const char *)> &fnQuery)
{
    return fnQuery("select md5(string_agg(t::text, ';' order by a)) from bench_bulk t");
}

// The PostgreSQL runs must leave the same rows, else their speeds say
// nothing about each other: the first run's digest is the yardstick.
void CheckSameRows(benchmark::State &State, const QByteArray &Digest)
{
    static QByteArray first;
    if (Digest.isEmpty())
        State.SkipWithError("the rows could not be read back");
    else if (first.isEmpty())
        first = Digest;
    else if (Digest != first)
        State.SkipWithError("the rows differ from the first PostgreSQL run's");
}

// A plain client connection to the MariaDB test server; null (and the
// benchmark skipped) when there is none.
MYSQL *ConnectRawMariaDB(benchmark::State &State)
{
    const QMap<QString, QString> facts = velqbench::ServerFactsOf("VELQ_TEST_MYSQL");
    if (facts.isEmpty()) {
        State.SkipWithError("no test server");
        return nullptr;
    }
    MYSQL *conn = mysql_init(nullptr);
    if (!mysql_real_connect(conn, facts.value(QStringLiteral("host")).toUtf8().constData(),
            facts.value(QStringLiteral("user")).toUtf8().constData(),
            facts.value(QStringLiteral("password")).toUtf8().constData(),
            facts.value(QStringLiteral("database")).toUtf8().constData(), facts.value(QStringLiteral("port")).toUInt(),
            nullptr, 0)) {
        State.SkipWithError(mysql_error(conn));
        mysql_close(conn);
        return nullptr;
    }
    return conn;
}

void RunRaw(MYSQL *conn, const QByteArray &sql)
{
    mysql_real_query(conn, sql.constData(), sql.size());
}

// The plain client's loop: every row into multi-row INSERT texts of a batch
// each, sent with mysql_real_query.
void InsertRawMariaDBRows(MYSQL *conn)
{
    QByteArray sql;
    for (int i = 0; i < kRows; ++i) {
        if (i % kBatch == 0)
            sql = "insert into bench_bulk(`a`,`b`,`c`,`d`,`e`) values \r\n(";
        else
            sql += "\r\n,(";
        sql += QByteArray::number(i) + ",'row " + QByteArray::number(i) + "'," + QByteArray::number(i) + ".25,"
            + "cast('2024-01-01 00:00:00.000' as DateTime(6))," + QByteArray::number(i / 3.0, 'g', 17) + ")";
        if (i % kBatch == kBatch - 1)
            RunRaw(conn, sql + "\r\n");
    }
}

// The writer of the connection, timed over whole runs into an emptied table.
// fnYardstickMs, when given, runs a plain loop into the emptied table before
// each run, untimed, so that both meet the same load: its time in
// milliseconds, reported as raw_ms and as vs_raw (its time over the
// writer's; 1 or more when the writer is as fast).
void RunWriter(benchmark::State &State, const char *pszEnv, const QString &sProvider, bool bArray,
    const std::function<double()> &fnYardstickMs = {})
{
    const QMap<QString, QString> facts = velqbench::ServerFactsOf(pszEnv);
    if (facts.isEmpty()) {
        State.SkipWithError("no test server");
        return;
    }
    const TKqConnectionProviderFactory previous = TKqNativeConnectionProvider::Register();
    {
        TKqExConnection connection;
        connection.SetConnectionString(Definition(sProvider, facts));
        connection.Connect();
        const bool bMySql = sProvider == QLatin1String("MySQL");
        if (bMySql) {
            connection.SetQuoteCharStart(QStringLiteral("`"));
            connection.SetQuoteCharEnd(QStringLiteral("`"));
        }
        connection.ExecuteSQL(QStringLiteral("drop table if exists bench_bulk"));
        connection.ExecuteSQL(QString::fromLatin1(kCreate));
        double dYardstickMs = 0;
        double dWriterMs = 0;
        // Beside the plain loop each run starts on a table made afresh: after
        // a delete the server still purges the rows deleted while the next
        // rows go in, and only the writer, run right after the loop's rows
        // were deleted, would pay for it.
        const QString sEmpty
            = fnYardstickMs ? QStringLiteral("truncate table bench_bulk") : QStringLiteral("delete from bench_bulk");
        for (auto _ : State) {
            State.PauseTiming();
            if (fnYardstickMs) {
                connection.ExecuteSQL(sEmpty);
                dYardstickMs += fnYardstickMs();
            }
            connection.ExecuteSQL(sEmpty);
            State.ResumeTiming();
            const auto start = std::chrono::steady_clock::now();
            // The writers the connection chooses for these products.
            const auto columns = connection.CreateTableColumnList(QStringLiteral("bench_bulk"));
            std::unique_ptr<TKqExBatchExecute> writer;
            if (bMySql && !bArray) {
                writer = std::make_unique<TKqExBatchInsert_MySQL>(
                    connection, QStringLiteral("bench_bulk"), *columns, kBatch, false);
            } else {
                writer = connection.CreateBatchExecute(
                    QStringLiteral("insert into bench_bulk values (:P0,:P1,:P2,:P3,:P4)"), *columns, kBatch);
            }
            writer->Start();
            for (int i = 0; i < kRows; ++i) {
                writer->SetParamAsInteger(0, i);
                const QString sNumber = QString::number(i);
                writer->SetParamAsString(1, QStringLiteral("row ") + sNumber);
                writer->SetParamFromText(2, sNumber + QStringLiteral(".25"), false);
                writer->SetParamAsDateTime(3, 45292.0 + i / 86400.0);
                writer->SetParamAsDouble(4, i / 3.0);
                writer->Post();
            }
            writer->Flash();
            dWriterMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
        if (fnYardstickMs) {
            State.counters["raw_ms"] = dYardstickMs / static_cast<double>(State.iterations());
            State.counters["vs_raw"] = dWriterMs > 0 ? dYardstickMs / dWriterMs : 0;
        }
        if (!bMySql) {
            CheckSameRows(State, TableDigest([&connection](const char *pszSql) {
                return connection.Query1(QString::fromLatin1(pszSql)).toLatin1();
            }));
        }
        connection.ExecuteSQL(QStringLiteral("drop table bench_bulk"));
    }
    RegisterConnectionProvider(cpkInternal, previous);
    State.counters["rows/s"]
        = benchmark::Counter(static_cast<double>(State.iterations()) * kRows, benchmark::Counter::kIsRate);
}

void BM_BulkWriterPostgreSQL(benchmark::State &State)
{
    RunWriter(State, "VELQ_TEST_PG", QStringLiteral("PostgreSQL"), true);
}

// The multi-row INSERT writer beside the plain loop of the same texts.
void BM_BulkWriterMariaDB(benchmark::State &State)
{
    MYSQL *conn = ConnectRawMariaDB(State);
    if (!conn)
        return;
    RunWriter(State, "VELQ_TEST_MYSQL", QStringLiteral("MySQL"), false, [conn] {
        const auto start = std::chrono::steady_clock::now();
        InsertRawMariaDBRows(conn);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    });
    mysql_close(conn);
}

// The array writer on MariaDB: one bulk execution a batch.
void BM_BulkArrayWriterMariaDB(benchmark::State &State)
{
    RunWriter(State, "VELQ_TEST_MYSQL", QStringLiteral("MySQL"), true);
}

// Row i's values as text, as a plain client writes them: the values the
// writer above is given (its time stamp is 2024-01-01 plus i seconds).
struct TRawRow
{
    explicit TRawRow(int i)
    {
        char *p = Buffer;
        const auto put = [this, &p](int nField, auto Value, const char *pszSuffix) {
            Values[nField] = p;
            p = std::to_chars(p, std::end(Buffer), Value).ptr;
            while (*pszSuffix)
                *p++ = *pszSuffix++;
            *p++ = '\0';
        };
        put(0, i, "");
        Values[1] = p;
        p += std::snprintf(p, 16, "row %d", i) + 1;
        put(2, i, ".25");
        Values[3] = p;
        p += std::snprintf(p, 32, "2024-01-%02d %02d:%02d:%02d.000", 1 + i / 86400, i / 3600 % 24, i / 60 % 60,
                 i % 60)
            + 1;
        put(4, i / 3.0, "");
    }
    char Buffer[128];
    const char *Values[5];
};

// A raw libpq loop on the test server: fnInsertAll sends all rows through the
// prepared statement "ins" each iteration, into an emptied table.
void RunRawLibpq(benchmark::State &State, const std::function<void(PGconn *)> &fnInsertAll)
{
    const QMap<QString, QString> facts = velqbench::ServerFactsOf("VELQ_TEST_PG");
    if (facts.isEmpty()) {
        State.SkipWithError("no test server");
        return;
    }
    PGconn *conn = PQconnectdb(velqbench::PgConnInfo(facts).constData());
    PQclear(PQexec(conn, "drop table if exists bench_bulk"));
    PQclear(PQexec(conn, kCreate));
    PQclear(PQprepare(conn, "ins", "insert into bench_bulk values ($1,$2,$3,$4,$5)", 5, nullptr));
    for (auto _ : State) {
        State.PauseTiming();
        PQclear(PQexec(conn, "delete from bench_bulk"));
        State.ResumeTiming();
        fnInsertAll(conn);
    }
    CheckSameRows(State, TableDigest([conn](const char *pszSql) {
        PGresult *result = PQexec(conn, pszSql);
        const QByteArray digest(PQntuples(result) > 0 ? PQgetvalue(result, 0, 0) : "");
        PQclear(result);
        return digest;
    }));
    PQclear(PQexec(conn, "drop table bench_bulk"));
    PQfinish(conn);
    State.counters["rows/s"]
        = benchmark::Counter(static_cast<double>(State.iterations()) * kRows, benchmark::Counter::kIsRate);
}

// One prepared statement run a row.
void BM_RawLibpqRows(benchmark::State &State)
{
    RunRawLibpq(State, [](PGconn *conn) {
        for (int i = 0; i < kRows; ++i) {
            const TRawRow row(i);
            PQclear(PQexecPrepared(conn, "ins", 5, row.Values, nullptr, nullptr, 0));
        }
    });
}

// The prepared statement's runs of a batch in one pipeline, one sync each;
// a batch's results are read once the next batch is sent, so the server
// always has rows to write.
void BM_RawLibpqPipeline(benchmark::State &State)
{
    RunRawLibpq(State, [](PGconn *conn) {
        const auto readBatch = [conn](int nRows) {
            for (int i = 0; i < nRows; ++i) {
                for (PGresult *r = PQgetResult(conn); r; r = PQgetResult(conn))
                    PQclear(r);
            }
            PQclear(PQgetResult(conn)); // the sync
        };
        PQenterPipelineMode(conn);
        for (int nFirst = 0; nFirst < kRows; nFirst += kBatch) {
            for (int i = nFirst; i < nFirst + kBatch; ++i) {
                const TRawRow row(i);
                PQsendQueryPrepared(conn, "ins", 5, row.Values, nullptr, nullptr, 0);
            }
            PQpipelineSync(conn);
            if (nFirst > 0)
                readBatch(kBatch);
        }
        readBatch(kBatch);
        PQexitPipelineMode(conn);
    });
}

// The same multi-row INSERT texts sent with mysql_real_query.
void BM_RawMariaDBRows(benchmark::State &State)
{
    MYSQL *conn = ConnectRawMariaDB(State);
    if (!conn)
        return;
    RunRaw(conn, "drop table if exists bench_bulk");
    RunRaw(conn, kCreate);
    for (auto _ : State) {
        State.PauseTiming();
        RunRaw(conn, "delete from bench_bulk");
        State.ResumeTiming();
        InsertRawMariaDBRows(conn);
    }
    RunRaw(conn, "drop table bench_bulk");
    mysql_close(conn);
    State.counters["rows/s"]
        = benchmark::Counter(static_cast<double>(State.iterations()) * kRows, benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_BulkWriterPostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RawLibpqRows)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RawLibpqPipeline)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_BulkWriterMariaDB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BulkArrayWriterMariaDB)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RawMariaDBRows)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
