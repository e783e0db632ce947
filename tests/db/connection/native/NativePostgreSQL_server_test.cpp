/*
 * Runs the PostgreSQL provider against a live server and checks what comes back: typed values,
 * streamed rows, errors, cancels, procedures, cached edits and column properties. The tests open
 * their connections through the fixture, which builds a definition string, connects and hands back
 * a reference. Many of them end by running a small query on the same connection, because a
 * cancelled, failed or half-read statement must leave it usable. Where a connection is busy, a
 * second one watches it from the server's side or a thread acts on it. Some tests change the
 * process-wide options for block size and row limit before they open a result.
 */
#include "support/FakeConnectionProvider.h"
#include "NativeTestSupport.h"

#include "core/DateTimeUtils.h"
#include "core/Geometry.h"
#include "db/connection/KqBusyReservation.h"
#include "db/connection/KqDBException.h"
#include "db/connection/SPParamList.h"
#include "sql/KqExParameters.h"
#include "support/TestServers.h"

#include <QCryptographicHash>
#include <QElapsedTimer>

#include <thread>

namespace {

class NativePostgreSQLTest : public NativeProviderTest
{
protected:
    // The extra settings are appended as they stand, so sExtra has to bring its own leading
    // semicolon, as in ";SSLMODE=disable".
    static QString Definition(const velqtest::TServerInfo &Server, const QString &sExtra = QString())
    {
        return velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), Server) + sExtra;
    }

    // The read-only flag goes in before Connect, since it is part of how the connection is set up.
    // The caller gets a reference and does not own the connection.
    TKqExConnection &Open(const velqtest::TServerInfo &Server, const QString &sExtra = QString(), bool bReadOnly = false)
    {
        TKqExConnection &connection = NewConnection(Definition(Server, sExtra), bReadOnly);
        connection.Connect();
        return connection;
    }

    // Reads rows from the current one on; the end must be a failure naming
    // sExpectedError. Returns the rows read before it.
    static int RowsBeforeError(TDataSet &Rows, const char *sExpectedError)
    {
        int nRows = 0;
        try {
            // A row is counted before Next moves off it, so the row the caller stands on counts
            // too, even when that Next throws. Entered on row 250 with the failure behind row 449,
            // this gives 449 - 250 + 1 = 200. Eof and Next both sit inside the try, so the error
            // may come out of either.
            for (; !Rows.Eof(); Rows.Next())
                ++nRows;
            ADD_FAILURE() << "the failure was lost after " << nRows << " rows";
        } catch (const std::exception &e) {
            EXPECT_TRUE(ExceptionMessage(e).contains(QLatin1String(sExpectedError))) << e.what();
        }
        return nRows;
    }

    // A table of this test alone, created afresh with 2,500 numbered rows.
    static QString NumberTable(TKqExConnection &Connection, const char *sName)
    {
        const QString sTable = QString::fromLatin1(sName);
        // Dropped first, so that a table left by an earlier run on the same server does not make
        // the CREATE fail or add to the row count.
        Connection.ExecuteSQL(QLatin1String("DROP TABLE IF EXISTS ") + sTable);
        Connection.ExecuteSQL(QLatin1String("CREATE TABLE ") + sTable
            + QLatin1String(" (id int PRIMARY KEY, name varchar(20), price numeric(10,2))"));
        // Two values are supplied for three columns, so price stays NULL in every row; the cached
        // update test relies on that.
        Connection.ExecuteSQL(QLatin1String("INSERT INTO ") + sTable
            + QLatin1String(" SELECT x, 'n' || x FROM generate_series(1, 2500) x"));
        return sTable;
    }
};

TEST_F(NativePostgreSQLTest, ReadsTypedValuesAndBindsParameters)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &connection = Open(pg);
    EXPECT_EQ(connection.InternalDBProviderType(), iptPostgreSQL);
    // The server sends '12.34'::money as the whole number 1234 in its smallest unit, or as text
    // with a currency sign; the ratio of 100 is what makes the field read as 12.34. The second
    // connection below uses a ratio of 1 and gets 1234 for the same value.
    connection.SetPgSQLMoneyScaleRatio(100);
    TKqExParameters params;
    params.AddParam(QStringLiteral("n"), ftInteger, 0, 41, pdInput);
    params.AddParam(QStringLiteral("t"), ftString, 0, QStringLiteral("日本語"), pdInput);
    // The length is given because the first byte is zero: built from the bare literal, the array
    // would end there and be empty.
    params.AddParam(QStringLiteral("b"), ftBlob, 0, QByteArray("\x00\xff", 2), pdInput);
    // The quoted ':t' has to come back as those two characters, although t is also a real
    // parameter of this statement. The casts after :n and :b tell the server the parameter types,
    // and 9000000000 is too large for 32 bits.
    std::unique_ptr<TDataSet> dataSet = connection.CreateResultSet(QStringLiteral(
        "SELECT :n::int + 1 AS i, :t AS t, ':t' AS q, 9000000000::bigint AS big, 12.50::numeric(6,2) AS d, "
        "true AS f, 2.5::float8 AS r, :b::bytea AS b, '2024-01-05 12:34:56.789'::timestamp AS ts, "
        "'infinity'::timestamp AS inf, '-infinity'::date AS ninf, '12.34'::money AS m, 'x'::text AS memo, "
        "'ab'::char(3) AS fixed, NULL::int AS nothing"),
        &params);
    EXPECT_EQ(dataSet->FieldByName(QStringLiteral("i"))->AsInteger(), 42);
    EXPECT_EQ(dataSet->FieldByName(QStringLiteral("t"))->AsString(), QStringLiteral("日本語"));
    EXPECT_EQ(dataSet->FieldByName(QStringLiteral("q"))->AsString(), QStringLiteral(":t"));
    EXPECT_EQ(dataSet->FieldByName(QStringLiteral("big"))->AsLargeInt(), 9000000000LL);
    EXPECT_EQ(dataSet->FieldByName(QStringLiteral("d"))->DataType(), ftFMTBcd);
    // The trailing zero matters: the column has two decimals, and a detour through a floating
    // point number would give 12.5.
    EXPECT_EQ(dataSet->FieldByName(QStringLiteral("d"))->AsVariant().toString(), QStringLiteral("12.50"));
    EXPECT_TRUE(dataSet->FieldByName(QStringLiteral("f"))->AsBoolean());
    EXPECT_DOUBLE_EQ(dataSet->FieldByName(QStringLiteral("r"))->AsFloat(), 2.5);
    EXPECT_EQ(dataSet->FieldByName(QStringLiteral("b"))->AsBytes(), QByteArray("\x00\xff", 2));
    EXPECT_DOUBLE_EQ(
        dataSet->FieldByName(QStringLiteral("ts"))->AsDateTime(), EncodeDateTime(2024, 1, 5, 12, 34, 56, 789));
    // The server's infinities have no calendar date, so they are read as two fixed marker values,
    // one for each sign, whether the column is a timestamp or a date.
    EXPECT_EQ(dataSet->FieldByName(QStringLiteral("inf"))->AsDateTime(), kInfinityDateTime);
    EXPECT_EQ(dataSet->FieldByName(QStringLiteral("ninf"))->AsDateTime(), kNegInfinityDateTime);
    EXPECT_DOUBLE_EQ(dataSet->FieldByName(QStringLiteral("m"))->AsFloat(), 12.34);
    EXPECT_EQ(dataSet->FieldByName(QStringLiteral("memo"))->DataType(), ftWideMemo);
    EXPECT_EQ(dataSet->FieldByName(QStringLiteral("fixed"))->DataType(), ftFixedWideChar);
    EXPECT_TRUE(dataSet->FieldByName(QStringLiteral("nothing"))->IsNull());

    // The scale belongs to the connection: another one reads with its own.
    TKqExConnection &other = Open(pg);
    other.SetPgSQLMoneyScaleRatio(1);
    EXPECT_EQ(Column(other, QStringLiteral("SELECT '12.34'::money")), QStringList { "1234" });
}

TEST_F(NativePostgreSQLTest, CountsAffectedRowsThroughCommandsOnlyAndLimitsRows)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &connection = Open(pg);
    const QString sTable = NumberTable(connection, "native_rows");
    // The statement run through the connection reports its row count, here the three rows with ids
    // 1 to 3.
    EXPECT_EQ(connection.ExecuteSQL(QLatin1String("UPDATE ") + sTable + QLatin1String(" SET name = 'x' WHERE id <= 3")),
        3);
    // The provider's own call reports 0 for the same kind of update, yet the update does run: the
    // count of 'y' rows further down finds 3.
    EXPECT_EQ(connection.ConnectionProvider()->ExecuteSQL(
                  QLatin1String("UPDATE ") + sTable + QLatin1String(" SET name = 'y' WHERE id <= 3"), nullptr),
        0);

    // The limit is not an exact cut. With 1500 set and 2500 rows in the table, the limited result
    // ends at 2000 rows.
    GlobalOption().DBMaxRecords = 1500;
    std::unique_ptr<TDataSet> limited = connection.CreateResultSet(
        QLatin1String("SELECT id FROM ") + sTable + QLatin1String(" ORDER BY id"), nullptr, true, true);
    // RecordCount is compared after Last, which moves to the end and so makes the data set read as
    // far as it will go.
    limited->Last();
    EXPECT_EQ(limited->RecordCount(), 2000);
    // The cut-off rows are dropped without holding the connection.
    EXPECT_EQ(Column(connection, QLatin1String("SELECT count(*) FROM ") + sTable + QLatin1String(" WHERE name = 'y'")),
        QStringList { "3" });
    // The last argument turns the limit off for this result while the option stays at 1500, so the
    // full 2500 rows arrive.
    std::unique_ptr<TDataSet> all = connection.CreateResultSet(
        QLatin1String("SELECT id FROM ") + sTable, nullptr, true, false);
    all->Last();
    EXPECT_EQ(all->RecordCount(), 2500);
}

TEST_F(NativePostgreSQLTest, OpenResultSetsSurviveOtherStatements)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &connection = Open(pg);
    // Left open and unread while the next statement runs on the same connection. Its remaining
    // rows have to be kept somewhere, or SELECT 7 would either fail or cost this result its rows.
    std::unique_ptr<TDataSet> first
        = connection.CreateResultSet(QStringLiteral("SELECT x FROM generate_series(1, 2500) x"), nullptr, false);
    EXPECT_EQ(Column(connection, QStringLiteral("SELECT 7")), QStringList { "7" });
    int nRows = 0;
    qint64 nSum = 0;
    for (; !first->Eof(); first->Next()) {
        ++nRows;
        nSum += first->Fields(0)->AsInteger();
    }
    EXPECT_EQ(nRows, 2500);
    // The sum, 3126250, catches what the count cannot: a row delivered twice in place of a lost
    // one still gives 2500 rows.
    EXPECT_EQ(nSum, 2500LL * 2501 / 2);

    // A result still streaming when its connection closes raises on the
    // next block instead of ending early.
    std::unique_ptr<TDataSet> cut
        = connection.CreateResultSet(QStringLiteral("SELECT x FROM generate_series(1, 2500) x"), nullptr, false);
    connection.Disconnect();
    EXPECT_THROW(
        {
            for (; !cut->Eof(); cut->Next()) {
            }
        },
        std::exception);
}

// A statement that fails after some rows, read after another statement took
// its rest into memory: the good rows, then the server's error, never a row
// of NULLs in its place.
TEST_F(NativePostgreSQLTest, AnErrorBehindRowsTakenIntoMemoryIsRaised)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    // The division fails at x = 1500, so rows 1 to 1499 are good and the error has to follow
    // exactly there.
    CheckErrorBehindRows(Open(pg), QStringLiteral("SELECT 1/(x-1500) AS v FROM generate_series(1, 3000) x"),
        "division by zero", 1499);
}

// A result read in many blocks straight off the wire: its rows keep their
// order and values, an error behind them comes after the good rows, notices
// raised between rows reach the connection in order, and a result closed
// half-read frees the connection at once.
TEST_F(NativePostgreSQLTest, ResultsInManyBlocksKeepOrderErrorsNoticesAndClose)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &connection = Open(pg);
    // With 100 rows to a block, the 20000 rows below cross about 200 block borders, where a lost,
    // repeated or misplaced row would show.
    GlobalOption().DBFetchSize = 100;

    std::unique_ptr<TDataSet> series = connection.CreateResultSet(
        QStringLiteral("SELECT x, repeat('v', x % 50) AS t FROM generate_series(1, 20000) x"), nullptr, false);
    int nExpected = 1;
    for (; !series->Eof(); series->Next(), ++nExpected) {
        ASSERT_EQ(series->Fields(0)->AsInteger(), nExpected);
        // The text length cycles from 0 to 49, so row sizes differ within a block; row 49 has 49
        // characters, row 50 an empty string and row 51 one character.
        ASSERT_EQ(series->Fields(1)->AsString().size(), nExpected % 50);
    }
    // The counter starts at 1 and moves on after the last row too, so 20000 rows leave it at
    // 20001.
    EXPECT_EQ(nExpected, 20001);

    std::unique_ptr<TDataSet> failing = connection.CreateResultSet(
        QStringLiteral("SELECT 1/(x-5000) AS v FROM generate_series(1, 9000) x"), nullptr, false);
    // x = 5000 divides by zero, which leaves 4999 good rows. The failure lies many blocks in, long
    // after the result was opened without error.
    EXPECT_EQ(RowsBeforeError(*failing, "division by zero"), 4999);
    failing.reset();

    // A function in pg_temp belongs to the session that made it, so it has to be created on the
    // same connection that calls it below, and it goes away with that session. It raises a notice
    // for each thousandth row, five in 5000.
    connection.ExecuteSQL(QStringLiteral(
        "CREATE OR REPLACE FUNCTION pg_temp.velq_note(n int) RETURNS int LANGUAGE plpgsql AS "
        "$$ BEGIN IF n % 1000 = 0 THEN RAISE NOTICE 'velq row %', n; END IF; RETURN n; END $$"));
    QStringList notices;
    // The handler writes into the local list by reference. It is taken off again once the notices
    // are compared, since the connection is used further and is not bound to the life of that
    // list.
    connection.SetOnInfoMessage([&notices](TKqExConnection &, const TKqInfoMessage &Message, TKqEventStatus &) {
        notices << Message.Description;
    });
    std::unique_ptr<TDataSet> noted = connection.CreateResultSet(
        QStringLiteral("SELECT pg_temp.velq_note(x) FROM generate_series(1, 5000) x"), nullptr, false);
    for (; !noted->Eof(); noted->Next()) {
    }
    EXPECT_EQ(notices,
        (QStringList { "velq row 1000", "velq row 2000", "velq row 3000", "velq row 4000", "velq row 5000" }));
    connection.SetOnInfoMessage(nullptr);

    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<TDataSet> endless = connection.CreateResultSet(
        QStringLiteral("SELECT generate_series(1, 100000000) AS x"), nullptr, false);
    // The result opens on row 1, so 500 steps lead to row 501, a few blocks into a hundred million
    // rows.
    for (int i = 0; i < 500; ++i)
        endless->Next();
    EXPECT_EQ(endless->Fields(0)->AsInteger(), 501);
    // Destroying the half-read result has to stop the statement. Draining the remaining rows first
    // would leave the connection just as usable but would take far longer, which is what the time
    // limit below tells apart.
    endless.reset();
    EXPECT_LT(timer.elapsed(), 10000);
    // A reply left over from the dropped result would show up here as a wrong value or an error.
    EXPECT_EQ(Column(connection, QStringLiteral("SELECT 41 + 1")), QStringList { "42" });
}

// Rows read ahead on a worker while the caller works through a forward-only
// result, inside a run the caller holds as the export commands do: the same
// rows in order with their record numbers, an error raised on the caller's
// thread after the rows before it, and a result closed, destroyed or
// cancelled while the worker waits on the server ends without waiting for
// the statement and leaves the connection usable.
TEST_F(NativePostgreSQLTest, RowsReadAheadKeepOrderErrorsAndEndCleanly)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &connection = Open(pg);
    // A separate connection, because the first one is occupied by the sleeping statement when its
    // state has to be looked up.
    TKqExConnection &watch = Open(pg);
    GlobalOption().DBFetchSize = 100;
    // Read-ahead is turned on after the result is open and before the caller takes its first step
    // through the rows.
    auto openAhead = [&connection](const char *sSql) {
        std::unique_ptr<TDataSet> dataSet = connection.CreateResultSet(QString::fromLatin1(sSql), nullptr, false);
        dataSet->SetReadAhead(true);
        return dataSet;
    };
    {
        // The reservation is held first, then the scope makes its token the one this code runs
        // under, then the result opens inside both. Locals are destroyed in reverse order, so the
        // result ends before the scope and the scope before the reservation; keep the declarations
        // in this order.
        TKqBusyReservation run = connection.TryReserveBusy();
        ASSERT_TRUE(run.IsHeld());
        const TKqRunScope scope(connection.BusyState(), run.Token());
        std::unique_ptr<TDataSet> series
            = openAhead("SELECT x, repeat('v', x % 50) AS t FROM generate_series(1, 20000) x");
        int nExpected = 1;
        for (; !series->Eof(); series->Next(), ++nExpected) {
            ASSERT_EQ(series->Fields(0)->AsInteger(), nExpected);
            ASSERT_EQ(series->Fields(1)->AsString().size(), nExpected % 50);
            // Record numbers count from 1 and have to follow the caller's position, not how far
            // the worker has read.
            ASSERT_EQ(series->RecNo(), nExpected);
        }
        EXPECT_EQ(nExpected, 20001);
    }

    // Opened outside the reservation block, so reading ahead is also covered when the caller holds
    // no run. The error arises while the worker may be reading, yet it has to surface here, after
    // row 4999.
    std::unique_ptr<TDataSet> failing = openAhead("SELECT 1/(x-5000) AS v FROM generate_series(1, 9000) x");
    EXPECT_EQ(RowsBeforeError(*failing, "division by zero"), 4999);
    failing.reset();

    enum TEnd
    {
        eClose,
        eDestroy,
        eBeforeFetch,
        eUserCancel
    };
    for (const TEnd end : { eClose, eDestroy, eBeforeFetch, eUserCancel }) {
        SCOPED_TRACE(end);
        // The server stops for a minute in row 450, which the worker reads
        // once the caller has taken the rows up to 300 (the rows are wide,
        // so that the server's output buffer sends those before it sleeps).
        std::unique_ptr<TDataSet> slow = openAhead("SELECT x, repeat('v', 200), "
                                                   "pg_sleep(CASE WHEN x = 450 THEN 60 ELSE 0 END) "
                                                   "FROM generate_series(1, 1000) x");
        bool bCancel = false;
        // The callback is asked before a fetch and can refuse it. It reads bCancel by reference,
        // so a case can switch it on later, and the data set has to be gone before that variable
        // is; the reset at the end of the loop body sees to that.
        slow->SetBeforeFetch([&bCancel](TDataSet &, bool &cancel) { cancel = bCancel; });
        // 249 steps from row 1 lead to row 250, inside the block of rows 201 to 300. The caller
        // has therefore taken up the third block, which lets the worker go on towards row 450.
        for (int i = 1; i < 250; ++i)
            slow->Next();
        ASSERT_EQ(slow->Fields(0)->AsInteger(), 250);
        // Goes on once the server itself reports the sleep, so that the ending below really meets
        // a worker that is waiting. The count covers the whole server, so another session sleeping
        // at the same time would keep it from being 1.
        ASSERT_TRUE(WaitUntil([&watch] {
            // The statistics are read afresh each time, not from the
            // snapshot of the watching transaction.
            Column(watch, QStringLiteral("SELECT pg_stat_clear_snapshot()"));
            return Column(watch,
                       QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE wait_event = 'PgSleep'"))
                == QStringList { "1" };
        }));
        QElapsedTimer timer;
        timer.start();
        switch (end) {
        case eClose:
            slow->Close();
            break;
        case eDestroy:
            slow.reset();
            break;
        case eBeforeFetch:
            // The refusal takes effect at the next block border: the rows of the current block are
            // still handed out, and the result ends on row 300 without an error, although the
            // server has already sent later rows.
            bCancel = true;
            for (; !slow->Eof(); slow->Next()) { }
            EXPECT_EQ(slow->Fields(0)->AsInteger(), 300);
            break;
        case eUserCancel:
            // Unlike the refused fetch, this cancel goes to the statement. The rows already
            // produced are still delivered, those before row 450, and then the cancel arrives as
            // an error.
            connection.ConnectionProvider()->CancelAsyncSql();
            // Rows 250 to 449, then the cancel.
            EXPECT_EQ(RowsBeforeError(*slow, "cancel"), 200);
            break;
        }
        // Half of the 60 seconds the server sleeps, so an ending that waited for the statement
        // would exceed it.
        EXPECT_LT(timer.elapsed(), 30000);
        // For the cases that have not destroyed the result yet, this ends it before the connection
        // is asked for something new.
        slow.reset();
        EXPECT_EQ(Column(connection, QStringLiteral("SELECT 41 + 1")), QStringList { "42" });
    }

    // Turned on once the connection is gone: no reading thread, and the
    // loss is raised by the next read as without it.
    std::unique_ptr<TDataSet> cut
        = connection.CreateResultSet(QStringLiteral("SELECT x FROM generate_series(1, 2500) x"), nullptr, false);
    // The connection goes first and read-ahead is requested afterwards, so the request itself has
    // to cope with a lost connection without raising.
    connection.Disconnect();
    cut->SetReadAhead(true);
    EXPECT_THROW(
        {
            for (; !cut->Eof(); cut->Next()) {
            }
        },
        std::exception);
}

TEST_F(NativePostgreSQLTest, KeepsEachConnectionsErrorPosition)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &a = Open(pg);
    TKqExConnection &b = Open(pg);
    auto fail = [](TKqExConnection &Connection, const QString &sSql) {
        // Repeated so that failures on the two connections overlap in time; a position kept in
        // shared state would then sooner or later be overwritten by the other thread. A connection
        // is used by one thread at a time, and its state is read after both have been joined.
        for (int i = 0; i < 20; ++i)
            EXPECT_THROW(Connection.CreateResultSet(sSql), std::exception);
    };
    std::thread ta(fail, std::ref(a), QStringLiteral("SELECT 1 FORM x"));
    std::thread tb(fail, std::ref(b), QStringLiteral("SELECT 1, 2, 3 FROMM y"));
    ta.join();
    tb.join();
    // Positions count from 1. FORM is taken as an alias of the 1, so the parser stumbles over the
    // x behind it, the 15th character.
    EXPECT_EQ(Provider(a).LastErrorPosition(), 15);
    // FROMM is likewise an alias, of the 3, and the y behind it is the 22nd character.
    EXPECT_EQ(Provider(b).LastErrorPosition(), 22);
    EXPECT_TRUE(a.GetLastError().ErrorMessage.contains(QLatin1String("syntax error")));

    // Positions count in the statement as written, before its markers were
    // replaced.
    TKqExParameters params;
    params.AddParam(QStringLiteral("longname"), ftInteger, 0, 1, pdInput);
    EXPECT_THROW(a.CreateResultSet(QStringLiteral("SELECT :longname, nosuchcolumn"), &params), std::exception);
    // With the marker replaced, the server sees "SELECT $1, nosuchcolumn" and reports character
    // 12. The marker :longname is 9 characters long and $1 is 2, so the position has to be moved
    // by 7 to give 19 in the caller's text.
    EXPECT_EQ(Provider(a).LastErrorPosition(), 19);
    a.CreateResultSet(QStringLiteral("SELECT 1"));
    // A statement that succeeds clears the position of the failure before it; -1 stands for none.
    EXPECT_EQ(Provider(a).LastErrorPosition(), -1);
}

TEST_F(NativePostgreSQLTest, RunsProceduresAndFunctions)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &connection = Open(pg);
    connection.ExecuteSQL(QStringLiteral("CREATE OR REPLACE FUNCTION native_add(a int, b int) RETURNS int "
                                         "LANGUAGE sql AS $$ SELECT a + b $$"));
    connection.ExecuteSQL(QStringLiteral("CREATE OR REPLACE PROCEDURE native_twice(a int, INOUT r int) "
                                         "LANGUAGE plpgsql AS $$ BEGIN r := a * 2; END $$"));
    TKqConnectionProvider &provider = *connection.ConnectionProvider();

    TSPParamList function;
    // The return value is the first entry in both the definition and the values, so the result 2 +
    // 3 is read back from index 0. It goes in without a value.
    function.AddParamInfo(QStringLiteral("result"), ftInteger, QStringLiteral("int4"), pdReturnValue, false);
    function.AddParamInfo(QStringLiteral("a"), ftInteger, QStringLiteral("int4"), pdInput, false);
    function.AddParamInfo(QStringLiteral("b"), ftInteger, QStringLiteral("int4"), pdInput, false);
    std::unique_ptr<TKqStoredProc> proc = provider.SetupStoredProc(QStringLiteral("native_add"), function);
    TKqExParameters values;
    values.AddParam(QStringLiteral("result"), ftInteger, 0, QVariant(), pdReturnValue);
    values.AddParam(QStringLiteral("a"), ftInteger, 0, 2, pdInput);
    values.AddParam(QStringLiteral("b"), ftInteger, 0, 3, pdInput);
    // A call runs in a fixed order: set up the procedure, copy the values in, execute, copy the
    // results back into the same list, then free it. Until the receive step the list still holds
    // what was put in.
    provider.SetupStoredProcParams(*proc, values);
    // Asked for no result set, the call returns null; the function's value comes back through the
    // parameter list instead.
    EXPECT_EQ(provider.ExecStoredProc(*proc, false), nullptr);
    provider.ReceiveStoredProcParams(*proc, values);
    EXPECT_EQ(values.GetParam(0).Value.toInt(), 5);
    // The procedure is handed over for good here. The emptied pointer is filled again by the next
    // setup.
    provider.FreeProc(std::move(proc));

    TSPParamList procedure;
    procedure.AddParamInfo(QStringLiteral("a"), ftInteger, QStringLiteral("int4"), pdInput, false);
    procedure.AddParamInfo(QStringLiteral("r"), ftInteger, QStringLiteral("int4"), pdInputOutput, false);
    proc = provider.SetupStoredProc(QStringLiteral("native_twice"), procedure);
    // The list is reused, and entries left from the previous call would shift the indexes read
    // below.
    values.Clear();
    values.AddParam(QStringLiteral("a"), ftInteger, 0, 21, pdInput);
    // An INOUT parameter travels both ways: it goes in as 0 and comes back as 21 * 2 = 42 in the
    // same entry, index 1.
    values.AddParam(QStringLiteral("r"), ftInteger, 0, 0, pdInputOutput);
    provider.SetupStoredProcParams(*proc, values);
    provider.ExecStoredProc(*proc, false);
    provider.ReceiveStoredProcParams(*proc, values);
    EXPECT_EQ(values.GetParam(1).Value.toInt(), 42);
    provider.FreeProc(std::move(proc));

    // A set-returning function opens as a result set owned by the procedure.
    TSPParamList series;
    series.AddParamInfo(QStringLiteral("n"), ftInteger, QStringLiteral("int4"), pdInput, false);
    proc = provider.SetupStoredProc(QStringLiteral("generate_series"), series);
    values.Clear();
    values.AddParam(QStringLiteral("n"), ftInteger, 0, 1, pdInput);
    // The definition lists just n, while the values hold n and m. The three rows ending in 3 show
    // that both 1 and 3 reached the function.
    values.AddParam(QStringLiteral("m"), ftInteger, 0, 3, pdInput);
    provider.SetupStoredProcParams(*proc, values);
    // The caller gets a plain pointer and must not delete it; it is valid until the procedure is
    // freed, so the rows are checked before that.
    TDataSet *result = provider.ExecStoredProc(*proc, true);
    ASSERT_NE(result, nullptr);
    result->Last();
    EXPECT_EQ(result->RecordCount(), 3);
    EXPECT_EQ(result->Fields(0)->AsInteger(), 3);
    provider.FreeProc(std::move(proc));
}

TEST_F(NativePostgreSQLTest, ReadOnlyDefinitionIsEnforcedByTheServer)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &writer = Open(pg);
    // Created by the writing connection, because the read-only one could not. Without the table
    // the insert below would fail for the wrong reason.
    writer.ExecuteSQL(QStringLiteral("CREATE TABLE IF NOT EXISTS native_ro (x int)"));
    TKqExConnection &reader = Open(pg, QString(), true);
    EXPECT_EQ(Column(reader, QStringLiteral("SHOW default_transaction_read_only")), QStringList { "on" });
    try {
        reader.ExecuteSQL(QStringLiteral("INSERT INTO native_ro VALUES (1)"));
        FAIL() << "the insert ran";
    } catch (const std::exception &e) {
        EXPECT_TRUE(ExceptionMessage(e).contains(QLatin1String("read-only transaction"))) << e.what();
    }
    // Starting a transaction explicitly must not lift the restriction. After the failed DELETE,
    // PostgreSQL refuses further statements in that transaction, so it is rolled back.
    reader.BeginTrans();
    EXPECT_TRUE(reader.InTransaction());
    EXPECT_THROW(reader.ExecuteSQL(QStringLiteral("DELETE FROM native_ro")), std::exception);
    reader.RollbackTrans();
}

TEST_F(NativePostgreSQLTest, AFailedApplyOfCachedEditsIsUndoneWhole)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &connection = Open(pg);
    connection.ExecuteSQL(QStringLiteral("DROP TABLE IF EXISTS native_apply"));
    // The CHECK gives the server a reason to refuse one particular row, the one named 'bad', while
    // other names and NULL pass.
    connection.ExecuteSQL(
        QStringLiteral("CREATE TABLE native_apply (id int PRIMARY KEY, name varchar(20) CHECK (name <> 'bad'))"));
    CheckFailedApplyIsRetriedWhole(connection, QStringLiteral("native_apply"));
}

TEST_F(NativePostgreSQLTest, CachedUpdatesApplyAndCancel)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &connection = Open(pg);
    const QString sTable = NumberTable(connection, "native_cached");
    // The last argument asks for cached edits: Post keeps a change in the data set, and it reaches
    // the table with ApplyUpdate or is dropped by CancelUpdate.
    std::unique_ptr<TDataSet> dataSet = connection.CreateResultSet(
        QLatin1String("SELECT * FROM ") + sTable + QLatin1String(" WHERE id <= 3 ORDER BY id"), nullptr, true, false,
        true);
    // Two rows are edited in different columns, so one apply has to carry both and leave the
    // untouched columns as they were.
    dataSet->Edit();
    dataSet->FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("first"));
    dataSet->Post();
    dataSet->Next();
    dataSet->Edit();
    dataSet->FieldByName(QStringLiteral("price"))->SetAsString(QStringLiteral("7.25"));
    dataSet->Post();
    connection.ConnectionProvider()->ApplyUpdate(*dataSet);
    // In SQL, joining a NULL to text gives NULL, so without the coalesce the rows with no price
    // would lose their name as well. "first/" is a new name with price still NULL, "n2/7.25" an
    // old name with a new price.
    const QString sCheck = QLatin1String("SELECT name || '/' || coalesce(price::text, '') FROM ") + sTable
        + QLatin1String(" WHERE id <= 3 ORDER BY id");
    EXPECT_EQ(Column(connection, sCheck), (QStringList { "first/", "n2/7.25", "n3/" }));

    // Row 3 is changed and the change cancelled, so the table has to look the same as before, with
    // "n3/" and not "dropped/".
    dataSet->Last();
    dataSet->Edit();
    dataSet->FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("dropped"));
    dataSet->Post();
    connection.ConnectionProvider()->CancelUpdate(*dataSet);
    EXPECT_EQ(Column(connection, sCheck), (QStringList { "first/", "n2/7.25", "n3/" }));
}

TEST_F(NativePostgreSQLTest, CancelStopsALongStatementAndTheConnectionStaysUsable)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &connection = Open(pg);
    QElapsedTimer timer;
    timer.start();
    // ExecuteSQL blocks this thread until the statement ends, so the cancel has to come from
    // another one. The pause gives the statement time to start on the server.
    std::thread canceller([&connection] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        connection.ConnectionProvider()->CancelAsyncSql();
    });
    try {
        connection.ExecuteSQL(QStringLiteral("SELECT pg_sleep(10)"));
        ADD_FAILURE() << "the statement was not cancelled";
    } catch (const std::exception &e) {
        EXPECT_TRUE(ExceptionMessage(e).contains(QLatin1String("cancel"))) << e.what();
    }
    // Reached whether or not the statement threw, since the exception is caught above. A
    // std::thread destroyed without being joined ends the whole program.
    canceller.join();
    // Far below the 10 seconds of the sleep, so a statement that simply ran out cannot pass.
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_EQ(Column(connection, QStringLiteral("SELECT 41 + 1")), QStringList { "42" });
}

TEST_F(NativePostgreSQLTest, CancelReachesAStatementOnTheWorker)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &connection = Open(pg);
    int nCompletions = 0;
    QString sError;
    // The completion writes to locals of this test by reference, so the test waits for it and for
    // the worker to finish before it goes on.
    connection.ExecuteSQLAsync(QStringLiteral("SELECT pg_sleep(10)"), nullptr,
        [&](TKqExConnection &, std::int32_t, const QString &sMessage, std::unique_ptr<TDataSet>, quint32, quint32) {
            ++nCompletions;
            sError = sMessage;
        });
    // Being busy does not yet mean that the server has the statement, hence the further pause
    // before the cancel.
    ASSERT_TRUE(WaitUntil([&connection] { return connection.IsBusySql(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    QElapsedTimer timer;
    timer.start();
    connection.CancelAsyncSql();
    // The completion alone is not enough: the connection also has to report that neither the
    // statement nor its worker is active any more.
    EXPECT_TRUE(
        WaitUntil([&] { return nCompletions > 0 && !connection.IsBusySql() && !connection.IsBusySqlThread(); }, 2000));
    EXPECT_LT(timer.elapsed(), 2000);
    // Exactly one completion, carrying the cancel's own message.
    WaitUntil([] { return false; }, 300);
    // The wait above has a condition that stays false, so it uses up its 300 milliseconds and
    // gives a second completion time to show itself.
    EXPECT_EQ(nCompletions, 1);
    // Compared whole: a cancel made through the connection gives this message, whereas the one
    // made through the provider in the previous test shows the server's own wording.
    EXPECT_EQ(sError, QStringLiteral("SQLを中断しました。"));
    EXPECT_EQ(connection.Query1(QStringLiteral("SELECT 6 * 7")), QStringLiteral("42"));
}

// A cancel that reaches the server before the statement does (the server
// ignores it while it waits for a statement) must still stop that statement,
// and only that one: the next statement of the connection runs to its end.
TEST_F(NativePostgreSQLTest, CancelArrivingBeforeTheStatementStillStopsItAndNoLaterOne)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    velqtest::TTcpHoldRelay relay(pg.Host(), pg.Port());
    TKqExConnection &connection = Open(pg);
    // This connection's traffic passes through the relay, which can hold a statement back, while
    // the direct connection still reaches the server. That makes it possible for the cancel to
    // arrive first.
    TKqExConnection &relayed = OpenThroughRelay(Definition(pg), pg, relay);
    // The two extra statements let the direct connection cancel from the outside: one yields the
    // server process number, and the other takes it in place of %1.
    EXPECT_EQ(CancelBeforeTheStatementArrives(connection, relayed, relay, QStringLiteral("SELECT pg_sleep(60)"),
                  QStringLiteral("SELECT pg_backend_pid()"), QStringLiteral("SELECT pg_cancel_backend(%1)")),
        QStringLiteral("SQLを中断しました。"));
    // Long enough for a cancel still being repeated to reach it.
    EXPECT_EQ(relayed.Query1(QStringLiteral("SELECT 6 * 7 FROM pg_sleep(1.5)")), QStringLiteral("42"));
}

TEST_F(NativePostgreSQLTest, StateQuestionsDoNotWaitForAStatementOnTheWorker)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &observer = Open(pg);
    // Runs once outside and once inside a transaction, so that a fixed answer to InTransaction
    // would fail one of the rounds.
    for (const bool bInTransaction : { false, true }) {
        SCOPED_TRACE(bInTransaction);
        TKqExConnection &connection = Open(pg);
        // Asked before the long statement starts, since afterwards this connection is occupied.
        const QString sPid = connection.Query1(QStringLiteral("SELECT pg_backend_pid()"));
        // Asks the server through the other connection. An idle session with this process number
        // does not count, so the answer is true just while a statement is being run.
        const auto running = [&] {
            return observer.Query1(
                       QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE state = 'active' AND pid = ") + sPid)
                == QLatin1String("1");
        };
        if (bInTransaction)
            connection.BeginTrans();
        bool bDone = false;
        connection.ExecuteSQLAsync(QStringLiteral("SELECT pg_sleep(30)"), nullptr,
            [&bDone](TKqExConnection &, std::int32_t, const QString &, std::unique_ptr<TDataSet>, quint32, quint32) {
                bDone = true;
            });
        ASSERT_TRUE(WaitUntil(running));
        // The main thread's questions are answered while the statement still
        // runs, with the state it began in.
        EXPECT_TRUE(connection.Connected());
        EXPECT_EQ(connection.InTransaction(), bInTransaction);
        // This is what proves the two answers before it did not wait: had they done so, the
        // 30-second statement would be over by now.
        EXPECT_TRUE(running());
        connection.CancelAsyncSql();
        ASSERT_TRUE(WaitUntil([&] { return bDone && !connection.IsBusySqlThread(); }, 10000));
        // Cancelling a statement does not end the transaction around it. The one begun here is
        // still open, though failed, and the connection has to say so.
        EXPECT_EQ(connection.InTransaction(), bInTransaction);
    }
}

TEST_F(NativePostgreSQLTest, BadInputFailsClearly)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    // The replacement has to match the text in the definition exactly; otherwise the good port
    // would stay in place and Connect would succeed. "54x" starts with digits, so reading just the
    // leading number would not raise either.
    TKqExConnection &badPort = NewConnection(Definition(pg).replace(
        QStringLiteral("Port=%1").arg(pg.Port()), QStringLiteral("Port=54x")));
    EXPECT_THROW(badPort.Connect(), EConvertError);

    TKqExConnection &badPassword = NewConnection(Definition(pg).replace(
        QStringLiteral("Password=") + pg.Password(), QStringLiteral("Password=wrong")));
    QElapsedTimer timer;
    timer.start();
    try {
        badPassword.Connect();
        ADD_FAILURE() << "a wrong password connected";
    } catch (const std::exception &e) {
        EXPECT_TRUE(ExceptionMessage(e).contains(QLatin1String("password authentication failed"))) << e.what();
    }
    // A refused login is not retried.
    EXPECT_LT(timer.elapsed(), 1000);

    TKqExConnection &victim = Open(pg);
    TKqExConnection &killer = Open(pg);
    // Read before the thread starts, since the thread uses it by reference and the victim is soon
    // busy with its sleep.
    const QString sPid = Column(victim, QStringLiteral("SELECT pg_backend_pid()")).value(0);
    std::thread terminate([&killer, &sPid] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Column(killer, QLatin1String("SELECT pg_terminate_backend(") + sPid + QLatin1Char(')'));
    });
    // The session is ended by the server in mid-statement, about 300 milliseconds in, and the
    // waiting call has to raise instead of hanging.
    EXPECT_THROW(victim.ExecuteSQL(QStringLiteral("SELECT pg_sleep(5)")), std::exception);
    terminate.join();
    // The provider has to notice the loss by itself, and the next statement raises rather than
    // quietly running in a new session.
    EXPECT_FALSE(victim.ConnectionProvider()->IsConnected());
    EXPECT_THROW(victim.ExecuteSQL(QStringLiteral("SELECT 1")), std::exception);
}

TEST_F(NativePostgreSQLTest, ForcedEncodingAndTlsModeBelongToTheirConnection)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    // The option is written EUC-JP while the server's own name for the encoding is EUC_JP, so the
    // name is translated on the way.
    TKqExConnection &eucJp = Open(pg, QStringLiteral(";ForceEncoding=EUC-JP"));
    TKqExConnection &plain = Open(pg);
    EXPECT_EQ(Column(eucJp, QStringLiteral("SHOW client_encoding")), QStringList { "EUC_JP" });
    EXPECT_EQ(Column(plain, QStringLiteral("SHOW client_encoding")), QStringList { "UTF8" });
    TKqExParameters params;
    params.AddParam(QStringLiteral("t"), ftString, 0, QStringLiteral("日本語テキスト"), pdInput);
    // The text inside the statement and the parameter value both have to be converted to the
    // connection's encoding, and the joined result back again.
    EXPECT_EQ(Column(eucJp, QStringLiteral("SELECT 'かな' || :t"), &params), QStringList { "かな日本語テキスト" });
    EXPECT_EQ(Column(plain, QStringLiteral("SELECT 'かな'")), QStringList { "かな" });
    // With the loose option the session runs as SQL_ASCII in spite of the forced UTF8; under that
    // setting PostgreSQL passes bytes on without converting them.
    TKqExConnection &loose = Open(pg, QStringLiteral(";ForceEncoding=UTF8;LooseEncoding=True"));
    EXPECT_EQ(Column(loose, QStringLiteral("SHOW client_encoding")), QStringList { "SQL_ASCII" });

    // The throwaway server has no TLS: a verifying mode must fail, not fall
    // back to a plain connection.
    TKqExConnection &verifying = NewConnection(Definition(pg, QStringLiteral(";SSLMODE=verify-full")));
    EXPECT_THROW(verifying.Connect(), std::exception);
    EXPECT_FALSE(verifying.Connected());
}

TEST_F(NativePostgreSQLTest, AnswersPropertiesAndNames)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &connection = Open(pg, QStringLiteral(";SSLMODE=disable"));
    TKqConnectionProvider &provider = *connection.ConnectionProvider();
    EXPECT_TRUE(provider.GetRDBMSName().startsWith(QLatin1String("PostgreSQL")));
    EXPECT_TRUE(provider.GetRDBMSVersion().startsWith(QLatin1String("15")));
    // The password is not given out through the properties: asking for it yields an empty string.
    EXPECT_EQ(provider.GetDatabaseProperty(QStringLiteral("Password")).toString(), QString());
    EXPECT_EQ(provider.GetDatabaseProperty(QStringLiteral("port")).toString(), QString::number(pg.Port()));
    EXPECT_EQ(provider.GetDatabaseProperty(QStringLiteral("ConnectionTimeout")).toString(), QStringLiteral("15"));
    EXPECT_EQ(provider.GetUserId(), pg.User());
    EXPECT_EQ(provider.GetTablePrimaryKey(QStringLiteral("pg_catalog.pg_class")), QStringLiteral("oid"));
}

TEST_F(NativePostgreSQLTest, NotNullTableColumnsAreRequiredUnlessTheServerFillsThem)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &connection = Open(pg);
    connection.ExecuteSQL(QStringLiteral("DROP TABLE IF EXISTS native_required CASCADE"));
    // The columns cover the ways a NOT NULL column can be filled. Those the server fills itself,
    // from a sequence, an identity or a generating expression (s, a, b, g and k), do not count as
    // required. A constant default does not exempt n, so n and m are the required ones, and o
    // accepts NULL.
    connection.ExecuteSQL(QStringLiteral(
        "CREATE TABLE native_required (s serial PRIMARY KEY, a int GENERATED ALWAYS AS IDENTITY, "
        "b int GENERATED BY DEFAULT AS IDENTITY, n int NOT NULL DEFAULT 0, m text NOT NULL, o int, "
        "g int GENERATED ALWAYS AS (n * 2) STORED NOT NULL, k int NOT NULL DEFAULT nextval('native_required_s_seq'))"));
    connection.ExecuteSQL(QStringLiteral("CREATE VIEW native_required_v AS SELECT * FROM native_required"));
    connection.ExecuteSQL(QStringLiteral("INSERT INTO native_required (n, m) VALUES (1, 'x')"));
    // The data set is destroyed when the lambda returns, so no result is still open when the table
    // is altered further down.
    const auto required = [&connection](const QString &sSql) {
        const std::unique_ptr<TDataSet> dataSet = connection.CreateResultSet(sSql);
        QStringList names;
        for (int i = 0; i < dataSet->FieldCount(); ++i) {
            if (dataSet->Fields(i)->Required())
                names << dataSet->Fields(i)->FieldName();
        }
        return names.join(u',');
    };
    // Being required follows the table column behind a result column, not its name: m stays
    // required as "renamed", while expressions and constants have no such column. View columns
    // carry no NOT NULL of their own, and in a join the answer comes from each column's own table.
    const struct
    {
        const char *pszSql;
        const char *pszRequired;
    } kCases[] = {
        { "SELECT * FROM native_required", "n,m" },
        // No rows still tell their columns.
        { "SELECT * FROM native_required WHERE false", "n,m" },
        { "SELECT * FROM native_required_v", "" },
        { "SELECT n + 1 AS e, m || 'y' AS f, m AS renamed, 1 AS c FROM native_required", "renamed" },
        { "SELECT r.m, t.relname FROM native_required r, pg_class t WHERE t.relname = 'native_required'", "m,relname" },
        { "INSERT INTO native_required (n, m) VALUES (2, 'z') RETURNING m, o", "m" },
    };
    for (const auto &c : kCases)
        EXPECT_EQ(required(QLatin1String(c.pszSql)), QLatin1String(c.pszRequired)) << c.pszSql;

    // A column altered through the connection is read again.
    connection.ExecuteSQL(QStringLiteral("UPDATE native_required SET o = 0"));
    // The server refuses SET NOT NULL while a row holds a NULL in the column, which is why o is
    // filled first.
    connection.ExecuteSQL(QStringLiteral("ALTER TABLE native_required ALTER COLUMN o SET NOT NULL"));
    // The same table was described before the change, when o was not required, so an answer
    // remembered from then would be wrong now. The next check goes the other way and drops the
    // mark from m.
    EXPECT_EQ(required(QStringLiteral("SELECT m, o FROM native_required")), QStringLiteral("m,o"));
    connection.ExecuteSQL(QStringLiteral("ALTER TABLE native_required ALTER COLUMN m DROP NOT NULL"));
    EXPECT_EQ(required(QStringLiteral("SELECT m, o FROM native_required")), QStringLiteral("o"));
    connection.ExecuteSQL(QStringLiteral("DROP TABLE native_required CASCADE"));
}

} // namespace

TEST_F(NativePostgreSQLTest, TimeZoneColumnsCarryTheirFlag)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &connection = Open(pg);
    // The four columns are the same moment as timestamp and as time, with and without a zone; the
    // flag has to tell them apart within each pair.
    std::unique_ptr<TDataSet> dataSet = connection.CreateResultSet(
        QStringLiteral("SELECT now() AS tz, now()::timetz AS ttz, now()::timestamp AS plain, now()::time AS t"));
    EXPECT_TRUE(dataSet->Fields(0)->HasTimeZone());
    EXPECT_TRUE(dataSet->Fields(1)->HasTimeZone());
    EXPECT_FALSE(dataSet->Fields(2)->HasTimeZone());
    EXPECT_FALSE(dataSet->Fields(3)->HasTimeZone());
}

// Rows of the types that travel in the server's binary form read back as
// those of their text form: the same statement once alone, once beside a
// column only the text form reads (which sends every column as text). The
// values reach the edges of each reader: NULLs, empty values, the
// infinities, dates outside the years 1 to 9999, numerics of every weight,
// scale and sign (NaN and the infinities among them), fractions of a
// millisecond that round both ways.
TEST_F(NativePostgreSQLTest, RowsInTheBinaryFormReadAsInTheTextForm)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &connection = Open(pg);
    // 2000 rows in blocks of 97 make 20 full blocks and one of 60, so the borders fall on changing
    // positions of the value patterns and the last block is a partial one.
    GlobalOption().DBFetchSize = 97;
    // The divisors differ from column to column, so NULLs and special values meet in many
    // combinations. The i column is computed as bigint and then narrowed: it runs from -2145336164
    // at x = 1 to 2147482352 at x = 2000, close to both ends of 32 bits without overflowing. The
    // scaled column is rounded to between 0 and 29 decimals.
    const QString sRows = QStringLiteral(
        "SELECT CASE WHEN x % 11 <> 0 THEN (x - 1000)::int2 END AS s, (x::bigint * 2147483 - 2147483648 + x % 2)::int4 AS i, "
        "x::bigint * -3037000493 AS big, CASE WHEN x % 5 <> 0 THEN x % 3 = 0 END AS f, "
        "(ARRAY['NaN', 'Infinity', '-Infinity', '0', '-0.5', '0.0001', '10000', '1e-20', "
        "'123456789012345678901234567890.123456789', '-99999999.99990000'])[x % 10 + 1]::numeric "
        "* CASE WHEN x % 20 < 10 THEN 1 ELSE x END AS n, "
        "round((x - 1000) / 7.0, x % 30) AS scaled, "
        "CASE x % 13 WHEN 0 THEN 'infinity'::date WHEN 1 THEN '-infinity'::date WHEN 2 THEN NULL "
        "WHEN 3 THEN date '12000-06-01' ELSE date '2000-01-01' + (x - 1000) * 2003 END AS d, "
        "CASE x % 17 WHEN 0 THEN 'infinity'::timestamp WHEN 1 THEN '-infinity'::timestamp "
        "WHEN 2 THEN timestamp '2024-01-01 23:59:59.9996' WHEN 3 THEN timestamp '2024-01-01 12:00:00.0005' "
        "WHEN 4 THEN timestamp '0001-01-01 00:00:00.0004' WHEN 5 THEN NULL "
        "WHEN 6 THEN timestamp '0044-03-15 12:00:00 BC' WHEN 7 THEN timestamp '12000-01-01 00:00:00' "
        "ELSE timestamp '2000-01-01' + (x - 1000) * interval '146000017.123457 seconds' END AS ts, "
        "CASE x % 7 WHEN 0 THEN ''::bytea WHEN 1 THEN NULL ELSE decode(md5(x::text) || '00', 'hex') END AS b, "
        "CASE x % 9 WHEN 0 THEN '' WHEN 1 THEN NULL ELSE 'zeile ' || x || ' äöü 日本' END AS t, "
        "('v' || x)::varchar(12) AS v, (x % 100)::text::char(4) AS c, ('n' || x)::name AS nm "
        "FROM generate_series(1, 2000) x");
    // Each value in its kind, exactly: day numbers by their bits.
    auto digest = [](TDataSet &Rows, int nColumns) {
        QCryptographicHash hash(QCryptographicHash::Md5);
        int nRows = 0;
        for (; !Rows.Eof(); Rows.Next(), ++nRows) {
            for (int i = 0; i < nColumns; ++i) {
                const TField *field = Rows.Fields(i);
                // The separator and the type number keep values apart: without them "ab" and "c"
                // would hash like "a" and "bc", and a column read as a different type but with the
                // same text would go unnoticed.
                QByteArray value = "\x1f" + QByteArray::number(field->DataType()) + ':';
                if (field->IsNull())
                    value += "NULL";
                else if (field->DataType() == ftDate || field->DataType() == ftDateTime)
                    value += QByteArray::number(field->AsDateTime(), 'g', 17);
                else if (field->DataType() == ftBlob)
                    value += field->AsBytes().toHex();
                else
                    value += field->AsVariant().toString().toUtf8();
                hash.addData(value);
            }
            hash.addData("\x1e");
        }
        return std::make_pair(nRows, hash.result().toHex().toStdString());
    };
    std::unique_ptr<TDataSet> binary = connection.CreateResultSet(sRows, nullptr, false);
    const int nColumns = binary->FieldCount();
    ASSERT_EQ(nColumns, 13);
    // The added uuid column is what forces the text form. It stands last, so the first 13 columns
    // match those of the other statement, and the digest stops before it. Opening this result
    // while the first is still unread also means the first one's rows have to survive another
    // statement.
    std::unique_ptr<TDataSet> text = connection.CreateResultSet(
        QLatin1String("SELECT q.*, NULL::uuid AS text_form FROM (") + sRows + QLatin1String(") q"), nullptr, false);
    const auto binaryRows = digest(*binary, nColumns);
    const auto textRows = digest(*text, nColumns);
    // Checked on its own, because two results that both broke off at the same row would still
    // compare as equal.
    EXPECT_EQ(binaryRows.first, 2000);
    EXPECT_EQ(binaryRows, textRows);
}
