/*
 * Two cases copy the same rows from PostgreSQL to MariaDB, one through TDataPump and one through
 * the client libraries directly. They share Setup(), which runs once, needs the facts of both
 * servers and makes the source table and an empty target. Ready() ends a case early when that
 * failed. Each iteration empties the target with the timing paused, so both rates cover only the
 * fetching and the inserting.
 */
#include "core/FormatSettings.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "db/vendor/DBVendorOpList.h"
#include "support/PgBenchTable.h"
#include "transfer/DataPump.h"

#include <QLocale>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <mysql.h>

#include <memory>

// The import benchmark's source table (1,000,000 rows x int, text, numeric,
// timestamp, Boolean) pumped from PostgreSQL into MariaDB in batches of 1,000
// rows, beside the same work done raw in the same run: a libpq fetch of the
// rows followed by a libmariadb loop of 1,000-row INSERTs of their values.

namespace {

constexpr int kRows = 1000000;
constexpr int kBatch = 1000;

// Joined into the statements without quoting, so it has to stay a plain identifier.
const char *const kTarget = "bench_pump_dst";

struct TPumpSetup
{
    QMap<QString, QString> pg;
    QMap<QString, QString> my;
    bool bReady = false;
};

// Returns an open connection that the caller must close, or null when connecting failed.
MYSQL *ConnectMariaDB(const QMap<QString, QString> &Facts)
{
    MYSQL *conn = mysql_init(nullptr);
    // Has to stand between mysql_init and the connect to take effect. mysql_real_escape_string
    // later follows this character set.
    mysql_optionsv(conn, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // The toUtf8() temporaries live until the whole condition is evaluated, so their pointers hold
    // during the call. A missing port becomes 0, which the library takes as its default port.
    if (!mysql_real_connect(conn, Facts.value(QStringLiteral("host")).toUtf8().constData(),
            Facts.value(QStringLiteral("user")).toUtf8().constData(),
            Facts.value(QStringLiteral("password")).toUtf8().constData(),
            Facts.value(QStringLiteral("database")).toUtf8().constData(), Facts.value(QStringLiteral("port")).toUInt(),
            nullptr, 0)) {
        // The handle from mysql_init must be freed even when the connect fails.
        mysql_close(conn);
        return nullptr;
    }
    return conn;
}

bool RunMariaDB(MYSQL *Conn, const QByteArray &Sql)
{
    // Zero means success. The statements sent through here return no rows, so there is no result
    // to fetch before the next one.
    return mysql_real_query(Conn, Sql.constData(), static_cast<unsigned long>(Sql.size())) == 0;
}

TPumpSetup &Setup()
{
    static TPumpSetup setup;
    static bool bTried = false;
    if (bTried)
        return setup;
    // One attempt per run: after a failure, later calls return the same object with bReady still
    // false.
    bTried = true;
    const QLocale locale(QStringLiteral("ja_JP"));
    QLocale::setDefault(locale);
    SetDefaultFormatSettings(TFormatSettings::FromLocale(locale));
    setup.pg = velqbench::PgServerFacts();
    setup.my = velqbench::ServerFactsOf("VELQ_TEST_MYSQL");
    // Both servers are required; with one missing, neither is contacted.
    if (setup.pg.isEmpty() || setup.my.isEmpty())
        return setup;
    bool bOk = velqbench::EnsureImportSourceTable(setup.pg, kRows);
    MYSQL *my = ConnectMariaDB(setup.my);
    // A null connection stops the chain before the first statement. datetime(3) keeps
    // milliseconds, where a plain datetime would drop the fraction.
    bOk = bOk && my && RunMariaDB(my, QByteArray("DROP TABLE IF EXISTS ") + kTarget)
        && RunMariaDB(
            my, QByteArray("CREATE TABLE ") + kTarget + " (i int, t text, n decimal(12,2), ts datetime(3), b boolean)");
    if (my)
        mysql_close(my);
    // Assigned after the connection is closed, which happens whichever step failed.
    setup.bReady = bOk;
    return setup;
}

bool Ready(benchmark::State &State)
{
    if (!Setup().bReady) {
        State.SkipWithError("no test servers: VELQ_TEST_PG and VELQ_TEST_MYSQL (or their set-up failed)");
        return false;
    }
    return true;
}

void EmptyTarget()
{
    // A connection of its own, apart from the pump's; opening and closing it fall in the paused
    // part of the timing.
    MYSQL *my = ConnectMariaDB(Setup().my);
    if (my) {
        RunMariaDB(my, QByteArray("TRUNCATE TABLE ") + kTarget);
        mysql_close(my);
    }
}

void RowsPerSecond(benchmark::State &State)
{
    State.counters["rows/s"]
        = benchmark::Counter(static_cast<double>(State.iterations()) * kRows, benchmark::Counter::kIsRate);
}

void BM_DataPumpPostgreSQLToMariaDB(benchmark::State &State)
{
    if (!Ready(State))
        return;
    // Kept so that the end of the function can restore it. The early return above comes before
    // this line, so it leaves nothing to undo.
    const TKqConnectionProviderFactory previous = TKqNativeConnectionProvider::Register();
    const std::unique_ptr<TDBVendorOpList> vendorOps = TDBVendorOpList::CreateDefault();
    vendorOps->Install();
    TKqExConnection source;
    source.SetConnectionString(velqbench::PgDefinition(Setup().pg));
    source.Connect();
    TKqExConnection target;
    const QMap<QString, QString> &my = Setup().my;
    target.SetConnectionString(
        QStringLiteral("__ConnectionType=Internal;ProviderName=MySQL;ServerName=%1;Port=%2;UserName=%3;Password=%4;"
                       "Database=%5")
            .arg(my.value(QStringLiteral("host")), my.value(QStringLiteral("port")), my.value(QStringLiteral("user")),
                my.value(QStringLiteral("password")), my.value(QStringLiteral("database"))));
    target.Connect();
    // Built after both Connect() calls, since the target's current schema is asked from the open
    // connection.
    TDataPump pump(&source, QStringLiteral("public"), &target, target.GetCurrentSchema());
    pump.Options().nBatchSize = kBatch;
    for (auto _ : State) {
        State.PauseTiming();
        EmptyTarget();
        State.ResumeTiming();
        // The returned count is checked so that a partial copy does not count as a result.
        if (pump.DataPump(source, target, QStringLiteral("bench_import_src"), QString::fromLatin1(kTarget)) != kRows)
            State.SkipWithError("rows missing");
    }
    // Both connections still exist here; they are destroyed on return, before vendorOps, which was
    // declared earlier.
    RegisterConnectionProvider(cpkInternal, previous);
    RowsPerSecond(State);
}

// A MariaDB string literal of a value as text.
void AppendLiteral(QByteArray &Sql, MYSQL *Conn, const char *pszValue, int nLength)
{
    // The library asks for twice the length plus one byte for the closing null. The 6 bytes of
    // O'Neil get a buffer of 13, the escaped text takes 7, and truncate() cuts the array to the
    // returned 7.
    QByteArray escaped(nLength * 2 + 1, Qt::Uninitialized);
    escaped.truncate(
        int(mysql_real_escape_string(Conn, escaped.data(), pszValue, static_cast<unsigned long>(nLength))));
    Sql += '\'';
    Sql += escaped;
    Sql += '\'';
}

void BM_RawFetchThenMariaDBInserts(benchmark::State &State)
{
    if (!Ready(State))
        return;
    PGconn *pg = PQconnectdb(velqbench::PgConnInfo(Setup().pg).constData());
    MYSQL *my = ConnectMariaDB(Setup().my);
    // PQconnectdb returns an object even after a failed connect, so PQfinish is called in either
    // case, while the MariaDB handle may be null.
    if (PQstatus(pg) != CONNECTION_OK || !my) {
        State.SkipWithError("cannot connect");
        PQfinish(pg);
        if (my)
            mysql_close(my);
        return;
    }
    const QByteArray head = QByteArray("INSERT INTO ") + kTarget + " (i, t, n, ts, b) VALUES ";
    for (auto _ : State) {
        State.PauseTiming();
        RunMariaDB(my, QByteArray("TRUNCATE TABLE ") + kTarget);
        State.ResumeTiming();
        // The complete result is held in memory before the first INSERT is built; the fetch is
        // timed with the inserts.
        PGresult *res = PQexec(pg, "SELECT i, t, n, ts, b FROM bench_import_src");
        const int nRows = PQntuples(res);
        QByteArray sql;
        int nInBatch = 0;
        for (int r = 0; r < nRows; ++r) {
            // The first row of a batch brings the statement's head and each later one a comma, so
            // three rows give head(...),(...),(...).
            sql += nInBatch == 0 ? head : QByteArray(",");
            sql += '(';
            for (int c = 0; c < 5; ++c) {
                if (c > 0)
                    sql += ',';
                // Tested first, because PQgetvalue returns an empty string for a null. Column 4 is
                // the Boolean, which PostgreSQL sends as t or f; it becomes a bare true or false,
                // as MariaDB would not read a quoted 't' as a Boolean.
                if (PQgetisnull(res, r, c))
                    sql += "NULL";
                else if (c == 4)
                    sql += *PQgetvalue(res, r, c) == 't' ? "true" : "false";
                else
                    AppendLiteral(sql, my, PQgetvalue(res, r, c), PQgetlength(res, r, c));
            }
            sql += ')';
            // Sends a full batch, or what is left at the last row: 2,500 rows would go out at r =
            // 999, 1,999 and 2,499, as 1,000, 1,000 and 500 rows.
            if (++nInBatch == kBatch || r + 1 == nRows) {
                RunMariaDB(my, sql);
                sql.clear();
                nInBatch = 0;
            }
        }
        // The result belongs to the caller and would otherwise pile up with each iteration.
        PQclear(res);
        if (nRows != kRows)
            State.SkipWithError("rows missing");
    }
    PQfinish(pg);
    mysql_close(my);
    RowsPerSecond(State);
}

} // namespace

// Real time, since the servers do much of the work outside this process.
BENCHMARK(BM_DataPumpPostgreSQLToMariaDB)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_RawFetchThenMariaDBInserts)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
