/*
 * Runs MCP requests against real PostgreSQL, MySQL, Firebird and SQLite databases and checks what
 * they leave behind on the connection the user shares with them. A test opens named connections,
 * sets the permission option, sends a request by connection name, and then uses the same
 * connection directly, or a second one, to look at data, transaction state, sequences and locks.
 * The common rule is that a request limited to reading changes nothing that outlives it, and that
 * a user's open transaction survives failures, time-outs and cancels. Waiting for a statement
 * processes events, which is why timers can step in while a request is running.
 */
#include "McpSqlTestSupport.h"
#include "db/connection/native/FirebirdTestSupport.h"
#include "support/TestServers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <iostream>

namespace {

// The prefix selects the program's internal connection type; the rest comes from the test server's
// settings.
QString Definition(const char *szProvider, const velqtest::TServerInfo &Server)
{
    return QStringLiteral("__ConnectionType=Internal;")
        + velqtest::NativeServerDefinition(QString::fromLatin1(szProvider), Server);
}

// A table (id, v) holding the one row (1, 1), named after the test, since
// the tests run at once on the same servers.
class McpSqlLiveTest : public McpSqlTest
{
protected:
    // Drops before creating, because the table outlives a test on the server and some tests call
    // this repeatedly in a loop. The returned connection is the one requests reach under sName, so
    // direct SQL on it acts as the user sharing it.
    TKqExConnection &ConnectWithTable(const QString &sName, const QString &sDefinition)
    {
        TKqExConnection &c = Connect(sName, sDefinition);
        c.ExecuteSQL(QStringLiteral("DROP TABLE IF EXISTS ") + Table());
        c.ExecuteSQL(QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, v INTEGER)").arg(Table()));
        c.ExecuteSQL(QStringLiteral("INSERT INTO %1 VALUES (1, 1)").arg(Table()));
        return c;
    }
    // Keeps 20 characters of the test name, in lower case: TimeOutsSayWhatWasLeftBehind gives
    // mcp_timeoutssaywhatwasle. Tests whose names agree in their first 20 characters would share a
    // table.
    static QString Table()
    {
        return QStringLiteral("mcp_") + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()).left(20).toLower();
    }
    // The statement with "mcp_t" naming the test's table.
    static QString Sql(const char *szSql) { return QString::fromUtf8(szSql).replace(QStringLiteral("mcp_t"), Table()); }

    // The error of a request and how long it took.
    QString TimedError(const QString &sMethod, const TMcpJson &Params, qint64 &nMs)
    {
        // Times the whole request as the caller sees it, including the cancel after a time-out,
        // not just the statement on the server.
        QElapsedTimer timer;
        timer.start();
        const QString sError = Error(sMethod, Params);
        nMs = timer.elapsed();
        return sError;
    }

    // The extra request members that set the time limit, in seconds.
    static TMcpJson Timeout(int nSeconds) { return Members({ { "timeoutSeconds", nSeconds } }); }

    // A test table and a fresh sequence mcp_s on a connection that writes,
    // then a read-only connection to the same database.
    TKqExConnection &ConnectReadOnlyWithTable(const QString &sDefinition)
    {
        // Returns the read-only connection; the writing one stays reachable as Conn("rw"). The
        // table and sequence have to be made through the writing one, since the other refuses such
        // statements.
        TKqExConnection &c = ConnectWithTable(QStringLiteral("rw"), sDefinition);
        c.ExecuteSQL(QStringLiteral("DROP SEQUENCE IF EXISTS mcp_s"));
        c.ExecuteSQL(QStringLiteral("CREATE SEQUENCE mcp_s"));
        return Connect(QStringLiteral("ro"), sDefinition, true);
    }
    // The sequence's next value, read without moving it.
    static QString NextSequenceValue(TKqExConnection &c, bool bPostgreSQL)
    {
        // In PostgreSQL last_value is itself the next value until the sequence is first used. A
        // fresh sequence has last_value 1 and is_called false, which gives 1; after setval to 5 it
        // would give 6. Calling nextval instead would move what is being checked.
        return c.Query1(bPostgreSQL ? QStringLiteral("SELECT CASE WHEN is_called THEN last_value + 1 ELSE last_value END FROM mcp_s")
                                    : QStringLiteral("SELECT next_not_cached_value FROM mcp_s"));
    }
    // Creates the extension in the test database where the server has it;
    // without it the test is skipped, saying so.
    bool CreateExtension(TKqExConnection &c, const QString &sName)
    {
        // Tells an extension the server does not offer, which gives false, from one that fails to
        // install, which throws.
        if (c.Query1(QStringLiteral("SELECT count(*) FROM pg_available_extensions WHERE name = '%1'").arg(sName))
            == QLatin1String("0"))
            return false;
        // IF NOT EXISTS does not rule out an error when two sessions create the extension at once.
        // The error is dropped if the extension is there afterwards and passed on otherwise.
        try {
            c.ExecuteSQL(QStringLiteral("CREATE EXTENSION IF NOT EXISTS ") + sName);
        } catch (const std::exception &) {
            // Another test made it at the same moment.
            if (c.Query1(QStringLiteral("SELECT count(*) FROM pg_extension WHERE extname = '%1'").arg(sName))
                == QLatin1String("0"))
                throw;
        }
        return true;
    }
    // Session advisory locks the connection's session holds, seen from
    // another session.
    static QString AdvisoryLocksOf(TKqExConnection &c, TKqExConnection &Other)
    {
        // The process id is asked on the connection itself and the locks are counted from the
        // other session, so the check does not depend on the state of the session examined.
        return Other.Query1(QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND pid = %1")
                                .arg(c.Query1(QStringLiteral("SELECT pg_backend_pid()"))));
    }
    // Cancels the connection's statement from elsewhere (as the SQL editor
    // does) while an MCP request waits for it; the request's error.
    QString CancelledFromElsewhere(const QString &sName, const QString &sSql)
    {
        // Fires from the event loop that runs while the request below waits, 300 ms into the
        // statement. The name is captured by value, so the callback does not depend on the
        // caller's string.
        QTimer::singleShot(300, [this, sName] { Conn(sName).CancelAsyncSql(); });
        const QString sError = Error(QStringLiteral("executeSql"), SqlParams(sName, sSql));
        QElapsedTimer timer;
        timer.start();
        // The run ends at once; the connection is free once the statement left.
        while (Conn(sName).IsBusySql() && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // No run may stay registered once the cancelled statement has left the connection.
        EXPECT_EQ(TVelqMcpSqlRunner::ActiveCount(), 0);
        return sError;
    }
};

} // namespace

// Walks through the three permission levels on each database: nothing allowed, queries only,
// everything. With the automatic transaction on, an update opens a transaction that stays open for
// the user to commit or roll back.
TEST_F(McpSqlLiveTest, PermissionsAndTheAutomaticTransactionOnEachDatabase)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    const QString definitions[] = { Definition("PostgreSQL", pg), Definition("MySQL", my), SQLiteDefinition() };
    for (const QString &sDefinition : definitions) {
        SCOPED_TRACE(sDefinition.toStdString());
        TKqExConnection &c = ConnectWithTable(QStringLiteral("db"), sDefinition);
        // Looks at the table from outside, to tell a committed change from one still pending.
        TKqExConnection &second = Connect(QStringLiteral("second"), sDefinition);
        const QString sUpdate = Sql("UPDATE mcp_t SET v = 2");

        // Set at the start of each pass, because the previous pass ended with everything allowed.
        Option().McpSqlPermission = mspNone;
        Option().DBAutoTransaction = true;
        EXPECT_TRUE(Error(QStringLiteral("executeSql"), SqlParams(QStringLiteral("db"), QStringLiteral("SELECT 1")))
                        .contains(QStringLiteral("許可されていません。")));
        Option().McpSqlPermission = mspQueryOnly;
        EXPECT_EQ(Result(QStringLiteral("executeSql"), SqlParams(QStringLiteral("db"), Sql("SELECT v FROM mcp_t")))
                      [QStringLiteral("csv")]
                          .ToString(),
            QStringLiteral("v\n1\n"));
        // The refusal names the word that made the statement more than a query.
        EXPECT_TRUE(Error(QStringLiteral("executeSql"), SqlParams(QStringLiteral("db"), sUpdate)).contains(QStringLiteral("\"UPDATE\"")));
        // Neither the query nor the refused update may have opened the automatic transaction.
        EXPECT_FALSE(c.InTransaction());

        Option().McpSqlPermission = mspAll;
        const TMcpJson updated = Result(QStringLiteral("executeSql"), SqlParams(QStringLiteral("db"), sUpdate));
        EXPECT_EQ(updated[QStringLiteral("rowsAffected")].ToInteger(0, 0, 10), 1);
        EXPECT_TRUE(updated[QStringLiteral("inTransaction")].ToBool());
        // Still the old value, so the update has not been committed on the user's behalf.
        EXPECT_EQ(second.Query1(Sql("SELECT v FROM mcp_t")), QStringLiteral("1"));
        c.RollbackTrans();
        EXPECT_EQ(c.Query1(Sql("SELECT v FROM mcp_t")), QStringLiteral("1"));
    }
}

// The first half shows that a failing request does not spoil the user's transaction, the second
// that a query-only run is held to reading by the server itself.
TEST_F(McpSqlLiveTest, PostgreSQLKeepsTheTransactionAndReadOnlyRunsServerSide)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &c = ConnectWithTable(QStringLiteral("pg"), Definition("PostgreSQL", pg));
    c.ExecuteSQL(QStringLiteral("DROP SEQUENCE IF EXISTS mcp_s"));
    c.ExecuteSQL(QStringLiteral("CREATE SEQUENCE mcp_s"));

    c.BeginTrans();
    c.ExecuteSQL(Sql("UPDATE mcp_t SET v = 3"));
    // In PostgreSQL an error normally aborts the whole transaction, and every later statement
    // fails until a rollback.
    EXPECT_TRUE(Error(QStringLiteral("executeSql"), SqlParams(QStringLiteral("pg"), QStringLiteral("SELECT 1 / 0")))
                    .contains(QStringLiteral("division by zero")));
    // The failure went back to the savepoint: the transaction still works.
    const TMcpJson after = Result(QStringLiteral("executeSql"), SqlParams(QStringLiteral("pg"), Sql("SELECT v FROM mcp_t")));
    // The 3 is the user's own uncommitted update, so returning to the savepoint undid the request
    // alone.
    EXPECT_EQ(after[QStringLiteral("csv")].ToString(), QStringLiteral("v\n3\n"));
    EXPECT_TRUE(after[QStringLiteral("inTransaction")].ToBool());
    c.RollbackTrans();

    Option().McpSqlPermission = mspQueryOnly;
    // The statement begins with SELECT and so passes as a query; the refusal comes from the
    // server, because the run is in a read-only transaction.
    EXPECT_TRUE(Error(QStringLiteral("executeSql"), SqlParams(QStringLiteral("pg"), QStringLiteral("SELECT setval('mcp_s', 5)")))
                    .contains(QStringLiteral("read-only transaction")));
    EXPECT_FALSE(c.InTransaction());
    // A setval is not undone by a rollback, so an unchanged value means that it never took effect.
    EXPECT_EQ(c.Query1(QStringLiteral("SELECT last_value FROM mcp_s")), QStringLiteral("1"));
}

// The message after a time-out depends on the statement and the transaction state: a plain one for
// queries, a warning that applied changes are committed outside a transaction, and a note that the
// transaction is still open inside one.
TEST_F(McpSqlLiveTest, TimeOutsSayWhatWasLeftBehind)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    const QString sPlain = QStringLiteral("SQL の実行が制限時間 (1 秒) を超えたため取り消しました。\r\n"
                                          "時間のかかる SQL の場合は timeout_seconds を延ばすか、条件を絞り込んでください。");
    ConnectWithTable(QStringLiteral("pg"), Definition("PostgreSQL", pg));
    TKqExConnection &mysql = ConnectWithTable(QStringLiteral("my"), Definition("MySQL", my));
    qint64 nMs = 0;
    const struct
    {
        const char *szConnection;
        const char *szSql;
    } sleeps[] = { { "pg", "SELECT pg_sleep(5)" }, { "my", "SELECT SLEEP(5)" } };
    // Each statement sleeps 5 seconds under a limit of 1. Finishing in under 2 seconds shows that
    // the statement was cancelled and not waited for, and the SELECT 7 that the connection is
    // usable straight away.
    for (const auto &s : sleeps) {
        const QString sName = QString::fromLatin1(s.szConnection);
        EXPECT_EQ(TimedError(QStringLiteral("executeSql"), SqlParams(sName, QString::fromLatin1(s.szSql), Timeout(1)), nMs), sPlain);
        EXPECT_LT(nMs, 2000) << s.szSql;
        EXPECT_EQ(Result(QStringLiteral("executeSql"), SqlParams(sName, QStringLiteral("SELECT 7 AS n")))[QStringLiteral("csv")].ToString(),
            QStringLiteral("n\n7\n"));
    }

    // The sleep sits in the condition, so the limit strikes while the update is still running. The
    // automatic transaction is switched on further down, and this run takes place outside a
    // transaction.
    const QString sCommitted = TimedError(QStringLiteral("executeSql"),
        SqlParams(QStringLiteral("pg"), Sql("UPDATE mcp_t SET v = v + 1 WHERE id = (SELECT 1 FROM pg_sleep(5))"), Timeout(1)),
        nMs);
    EXPECT_TRUE(sCommitted.contains(QStringLiteral("接続はトランザクション中ではないため、反映された更新は確定 (コミット) されています。")))
        << sCommitted.toStdString();

    // The same kind of update now opens a transaction first, so the message has to say that one is
    // open.
    Option().DBAutoTransaction = true;
    const QString sOpen = TimedError(
        QStringLiteral("executeSql"), SqlParams(QStringLiteral("my"), Sql("UPDATE mcp_t SET v = SLEEP(5)"), Timeout(1)), nMs);
    EXPECT_TRUE(sOpen.contains(QStringLiteral("接続はトランザクション中です。"))) << sOpen.toStdString();
    // The time-out leaves the transaction to the user, so the test has to end it itself.
    EXPECT_TRUE(mysql.InTransaction());
    mysql.RollbackTrans();
}

// Stopping the service ends the wait, not the statement: the request gets its error after about
// 300 ms, while the 2-second sleep continues on the connection.
TEST_F(McpSqlLiveTest, StoppingTheServiceEndsTheWait)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    Connect(QStringLiteral("pg"), Definition("PostgreSQL", pg));
    QTimer::singleShot(300, [this] { m_Service.Stop(); });
    EXPECT_EQ(Error(QStringLiteral("executeSql"), SqlParams(QStringLiteral("pg"), QStringLiteral("SELECT pg_sleep(2)"))),
        QStringLiteral("Kq:SQL Dv-4 の MCP サーバー機能が停止されたため、SQL の完了を待つのをやめました。"));
    // The statement goes on in the program and ends there.
    QElapsedTimer timer;
    timer.start();
    // The run finishes through the event loop, so its count would not fall in a loop that merely
    // slept.
    while (TVelqMcpSqlRunner::ActiveCount() > 0 && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(TVelqMcpSqlRunner::ActiveCount(), 0);
    EXPECT_FALSE(Conn(QStringLiteral("pg")).IsBusySql());
}

// Tries to write, or to switch writing back on, from runs that must only read, with every case
// starting on a fresh table and sequence. PostgreSQL can hold a run to reading inside the user's
// open transaction. MySQL cannot, so there a query-only request is refused outright, even SELECT
// 1, unless the connection itself is read-only.
TEST_F(McpSqlLiveTest, ReadOnlyRunsCannotLeaveTheServersGuard)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    const QString sReadOnly = QStringLiteral("read-only transaction");
    const QString sMyReadOnly = QStringLiteral("READ ONLY transaction");
    const QString sCannotNest = QStringLiteral("利用者のトランザクションの中で実行する SQL を読み取りだけに限ることができない");
    const struct
    {
        bool bPostgreSQL;
        // With everything allowed, the read-only connection alone has to hold the request back,
        // even for a WITH that hides a DELETE.
        TMcpSqlPermission Permission;
        bool bReadOnlyConnection;
        bool bUserTransaction; // the request runs inside the user's transaction
        const char *szSql;
        // The "read-write" case matches PostgreSQL's refusal to turn a transaction back to writing
        // once it is limited to reading.
        QString sRefusal; // part of the error; empty when the request runs
    } cases[] = {
        { true, mspQueryOnly, true, false, "SELECT setval('mcp_s', 5)", sReadOnly },
        { true, mspAll, true, false, "SELECT setval('mcp_s', 5)", sReadOnly },
        { true, mspAll, true, false, "WITH d AS (DELETE FROM mcp_t RETURNING *) SELECT count(*) FROM d", sReadOnly },
        { true, mspQueryOnly, false, true, "SELECT set_config('transaction_read_only', 'off', false)", "read-write" },
        { true, mspQueryOnly, false, true, "SELECT setval('mcp_s', 5)", sReadOnly },
        { true, mspAll, true, true, "WITH d AS (DELETE FROM mcp_t RETURNING *) SELECT count(*) FROM d", sReadOnly },
        { false, mspQueryOnly, true, false, "SELECT SETVAL(mcp_s, 5)", sMyReadOnly },
        { false, mspQueryOnly, false, false, "SELECT SETVAL(mcp_s, 5)", sMyReadOnly },
        { false, mspQueryOnly, false, true, "SELECT SETVAL(mcp_s, 5)", sCannotNest },
        { false, mspQueryOnly, false, true, "SELECT 1", sCannotNest },
        // On a read-only connection the user's transaction began read-only.
        { false, mspAll, true, true, "SELECT SETVAL(mcp_s, 5)", sMyReadOnly },
        { false, mspAll, true, true, "SELECT v FROM mcp_t", {} },
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.szSql);
        // Several cases share the same SQL, so the trace adds the permission, connection and
        // transaction that tell them apart.
        SCOPED_TRACE(std::to_string(static_cast<int>(k.Permission)) + (k.bReadOnlyConnection ? " read-only" : "")
            + (k.bUserTransaction ? " in transaction" : ""));
        TKqExConnection &ro = ConnectReadOnlyWithTable(k.bPostgreSQL ? Definition("PostgreSQL", pg) : Definition("MySQL", my));
        TKqExConnection &rw = Conn(QStringLiteral("rw"));
        // The connection the request runs on, and the one whose transaction state is checked
        // afterwards.
        TKqExConnection &c = k.bReadOnlyConnection ? ro : rw;
        const QString sName = k.bReadOnlyConnection ? QStringLiteral("ro") : QStringLiteral("rw");
        Option().McpSqlPermission = k.Permission;
        if (k.bUserTransaction) {
            c.BeginTrans();
            // Gives the user's transaction a change of its own to lose; a read-only connection
            // could not make it.
            if (!k.bReadOnlyConnection)
                c.ExecuteSQL(Sql("UPDATE mcp_t SET v = 3"));
        }
        if (k.bPostgreSQL && k.bReadOnlyConnection) {
            // A function switching the session back to writing runs, but is
            // undone with its run: the next statement is still held.
            Result(QStringLiteral("executeSql"),
                SqlParams(sName, QStringLiteral("SELECT set_config('default_transaction_read_only', 'off', false)")));
        }
        if (k.sRefusal.isEmpty()) {
            // Result stands for a request that must succeed; here the check is that reading is
            // still possible.
            Result(QStringLiteral("executeSql"), SqlParams(sName, Sql(k.szSql)));
        } else {
            const QString sError = Error(QStringLiteral("executeSql"), SqlParams(sName, Sql(k.szSql)));
            EXPECT_TRUE(sError.contains(k.sRefusal)) << sError.toStdString();
        }
        // A run must neither leave its own transaction open nor end the user's.
        EXPECT_EQ(c.InTransaction(), k.bUserTransaction);
        if (k.bUserTransaction && !k.bReadOnlyConnection) {
            // The user's transaction goes on, still able to write.
            c.ExecuteSQL(Sql("UPDATE mcp_t SET v = v + 1"));
            // The user's 3 plus the 1 just added. A lost transaction would have left 1 as the
            // starting value and given 2.
            EXPECT_EQ(c.Query1(Sql("SELECT v FROM mcp_t")), QStringLiteral("4"));
        }
        // Ends the user's change before the shared checks below, which expect the state every case
        // began with.
        if (k.bUserTransaction)
            c.RollbackTrans();
        // Whatever the request tried, the connection still refuses or allows
        // writing as before.
        EXPECT_THROW(ro.ExecuteSQL(Sql("UPDATE mcp_t SET v = 9")), std::exception);
        // The row is still there, so no DELETE inside a WITH got through.
        EXPECT_EQ(rw.Query1(Sql("SELECT count(*) FROM mcp_t")), QStringLiteral("1"));
        // A fresh sequence starts at 1, and a setval to 5 that got through would show here even
        // after a rollback.
        EXPECT_EQ(NextSequenceValue(rw, k.bPostgreSQL), QStringLiteral("1"));
        if (k.bPostgreSQL) {
            EXPECT_EQ(ro.Query1(QStringLiteral("SHOW default_transaction_read_only")), QStringLiteral("on"));
        }
    }
}

// A run limited to reading sets up a guard, and a savepoint inside a user's transaction. Both have
// to be taken down when the statement is cancelled by someone other than the request, or the
// user's next update would fail.
TEST_F(McpSqlLiveTest, ACancelFromElsewhereEndsTheRunsGuardAndSavepoint)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &c = ConnectWithTable(QStringLiteral("pg"), Definition("PostgreSQL", pg));
    Option().McpSqlPermission = mspQueryOnly;
    // The order matters for the values below: the first pass commits its update, the second rolls
    // back.
    for (const bool bUserTransaction : { false, true }) {
        SCOPED_TRACE(bUserTransaction ? "in transaction" : "outside a transaction");
        if (bUserTransaction) {
            c.BeginTrans();
            c.ExecuteSQL(Sql("UPDATE mcp_t SET v = 3"));
        }
        const QString sError = CancelledFromElsewhere(QStringLiteral("pg"), QStringLiteral("SELECT pg_sleep(5)"));
        EXPECT_FALSE(sError.isEmpty());
        // Neither aborted nor read-only: the user's next change works.
        EXPECT_EQ(c.InTransaction(), bUserTransaction);
        c.ExecuteSQL(Sql("UPDATE mcp_t SET v = v + 1"));
        // Outside a transaction the initial 1 becomes 2. In the second pass the user's update sets
        // 3 and the one after the cancel makes it 4.
        EXPECT_EQ(c.Query1(Sql("SELECT v FROM mcp_t")), bUserTransaction ? QStringLiteral("4") : QStringLiteral("2"));
        if (bUserTransaction)
            c.RollbackTrans();
        // The next request works too, so nothing of the cancelled run blocks the connection.
        EXPECT_EQ(Result(QStringLiteral("executeSql"), SqlParams(QStringLiteral("pg"), QStringLiteral("SELECT 7 AS n")))
                      [QStringLiteral("csv")].ToString(),
            QStringLiteral("n\n7\n"));
    }
}

// Firebird holds a query-only run to reading through a read-only transaction, but that lets
// sequences move and cannot be laid over a transaction that is already open. Those two situations
// are therefore refused before the server is asked.
TEST_F(McpSqlLiveTest, FirebirdRunsLimitedToReadingInAReadOnlyTransaction)
{
    VELQ_TEST_SERVER(fb, velqtest::kFirebird);
    const QString sFile = QDir(fb.Value(QStringLiteral("dir"))).filePath(QStringLiteral("mcp_readonly.fdb"));
    // A database left by an earlier run would make the creation below fail. As the file belongs to
    // this test, the table can have a fixed name.
    QFile::remove(sFile);
    CreateFirebirdDatabase(QStringLiteral("%1/%2:%3").arg(fb.Host()).arg(fb.Port()).arg(sFile), fb.User(), fb.Password());
    TKqExConnection &c = Connect(QStringLiteral("fb"),
        QStringLiteral("__ConnectionType=Internal;") + velqtest::NativeServerDefinition(QStringLiteral("Interbase"), fb, sFile));
    c.ExecuteSQL(QStringLiteral("CREATE TABLE mcp_t (id INTEGER NOT NULL PRIMARY KEY, v INTEGER)"));
    c.ExecuteSQL(QStringLiteral("CREATE SEQUENCE mcp_g"));
    c.ExecuteSQL(QStringLiteral("INSERT INTO mcp_t VALUES (1, 1)"));
    // A procedure that returns a row through SUSPEND can be read with SELECT, so a statement that
    // looks like a query inserts the row (2, 2) here.
    c.ExecuteSQL(QStringLiteral(
        "CREATE PROCEDURE mcp_p RETURNS (n INTEGER) AS BEGIN INSERT INTO mcp_t VALUES (2, 2); n = 1; SUSPEND; END"));
    Option().McpSqlPermission = mspQueryOnly;

    // What the word test cannot see, the server refuses.
    EXPECT_TRUE(Error(QStringLiteral("executeSql"), SqlParams(QStringLiteral("fb"), QStringLiteral("SELECT n FROM mcp_p")))
                    .contains(QStringLiteral("read-only transaction")));
    EXPECT_EQ(c.Query1(QStringLiteral("SELECT count(*) FROM mcp_t")), QStringLiteral("1"));

    // Ordinary reading still works under the same limit. Firebird stores unquoted names in upper
    // case, hence the heading V.
    EXPECT_EQ(Result(QStringLiteral("executeSql"), SqlParams(QStringLiteral("fb"), QStringLiteral("SELECT v FROM mcp_t")))
                  [QStringLiteral("csv")].ToString(),
        QStringLiteral("V\n1\n"));
    // The read-only transaction of the run must be gone once the answer is given.
    EXPECT_FALSE(c.InTransaction());
    // The server's read-only transaction lets sequences move: refused by name.
    for (const char *szSql : { "SELECT GEN_ID(mcp_g, 5) FROM rdb$database", "SELECT NEXT VALUE FOR mcp_g FROM rdb$database" }) {
        const QString sError = Error(QStringLiteral("executeSql"), SqlParams(QStringLiteral("fb"), QString::fromLatin1(szSql)));
        EXPECT_TRUE(sError.contains(QStringLiteral("シーケンスを進める"))) << sError.toStdString();
    }
    // An increment of 0 reads the sequence without moving it; a statement that got through would
    // have left 1 or 5.
    EXPECT_EQ(c.Query1(QStringLiteral("SELECT GEN_ID(mcp_g, 0) FROM rdb$database")), QStringLiteral("0"));

    // Firebird cannot narrow the user's transaction: refused, and the user's
    // transaction goes on untouched.
    c.BeginTrans();
    c.ExecuteSQL(QStringLiteral("UPDATE mcp_t SET v = 3"));
    EXPECT_TRUE(Error(QStringLiteral("executeSql"), SqlParams(QStringLiteral("fb"), QStringLiteral("SELECT v FROM mcp_t")))
                    .contains(QStringLiteral("読み取りだけに限ることができない")));
    EXPECT_TRUE(c.InTransaction());
    // Seen on the same connection, so the pending update is still there and the refusal did not
    // roll it back.
    EXPECT_EQ(c.Query1(QStringLiteral("SELECT v FROM mcp_t")), QStringLiteral("3"));
    c.RollbackTrans();
    EXPECT_EQ(c.Query1(QStringLiteral("SELECT v FROM mcp_t")), QStringLiteral("1"));
}

// A read-only transaction does not stop functions that act outside it, such as ending another
// session, taking a session lock, writing a file or connecting back through dblink. They are
// refused by name before they run, so the server need not have them succeed for the test to work.
TEST_F(McpSqlLiveTest, ReadOnlyRunsRefuseFunctionsWhoseEffectOutlivesThem)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &c = ConnectWithTable(QStringLiteral("pg"), Definition("PostgreSQL", pg));
    TKqExConnection &second = Connect(QStringLiteral("second"), Definition("PostgreSQL", pg));
    TKqExConnection &ro = Connect(QStringLiteral("ro"), Definition("PostgreSQL", pg), true);
    // A session with work of its own that no request may end.
    TKqExConnection &victim = Connect(QStringLiteral("victim"), Definition("PostgreSQL", pg));
    // The open transaction makes harm visible: if the session were ended, the uncommitted 3 would
    // be lost and the check at the end would fail.
    victim.BeginTrans();
    victim.ExecuteSQL(Sql("UPDATE mcp_t SET v = 3"));
    const QString sVictim = victim.Query1(QStringLiteral("SELECT pg_backend_pid()"));
    const QString sFile = Table() + QStringLiteral(".txt");
    // Points back to the same test database. A dblink call opens a session of its own there, which
    // the read-only transaction of the calling run does not cover.
    const QString sRemote = QStringLiteral("host=%1 port=%2 user=%3 password=%4 dbname=%5")
                                .arg(pg.Host())
                                .arg(pg.Port())
                                .arg(pg.User(), pg.Password(), pg.Database());
    // An extension the server lacks leaves its cases out, while the rest still run.
    const bool bDblink = CreateExtension(c, QStringLiteral("dblink"));
    const bool bAdminpack = CreateExtension(c, QStringLiteral("adminpack"));
    // What an earlier run that got through may have left.
    c.Query1(QStringLiteral("SELECT count(pg_drop_replication_slot(slot_name)) FROM pg_replication_slots "
                            "WHERE slot_name = 'mcp_slot'"));
    if (bAdminpack)
        c.Query1(QStringLiteral("SELECT pg_file_unlink('%1')").arg(sFile));
    if (!bDblink)
        std::cout << "[  SKIPPED ] the server has no dblink extension: its calls are not run\n";
    if (!bAdminpack)
        std::cout << "[  SKIPPED ] the server has no adminpack extension: its calls are not run\n";

    // The spellings test how names are found: with a schema, in quotes, in mixed case, and with
    // spaces or a comment before the parenthesis. An apostrophe inside a comment must not start a
    // literal, nor a comment mark inside a literal start a comment, or the call between them would
    // be overlooked. The query_to_xml case is refused because it runs SQL handed to it as text.
    const struct
    {
        const char *szSql; // $pid the other session's process id, $file a file name, $remote a connection string
        const char *szName; // the function the refusal names
        bool bDblink, bAdminpack; // needs the extension
    } cases[] = {
        { "SELECT pg_terminate_backend($pid)", "pg_terminate_backend", false, false },
        { "SELECT PG_CATALOG.\"pg_cancel_backend\"($pid)", "pg_cancel_backend", false, false },
        { "SELECT 1 /* ' */, pg_catalog . Pg_Advisory_Lock /**/ (42) /* ' */", "Pg_Advisory_Lock", false, false },
        { "SELECT '/*', pg_try_advisory_lock(42), '*/'", "pg_try_advisory_lock", false, false },
        { "SELECT pg_create_physical_replication_slot('mcp_slot')", "pg_create_physical_replication_slot", false, false },
        { "SELECT pg_create_logical_replication_slot('mcp_slot', 'test_decoding')", "pg_create_logical_replication_slot",
            false, false },
        { "SELECT pg_reload_conf()", "pg_reload_conf", false, false },
        { "SELECT pg_switch_wal()", "pg_switch_wal", false, false },
        { "SELECT pg_stat_reset()", "pg_stat_reset", false, false },
        { "SELECT pg_stat_reset_shared('bgwriter')", "pg_stat_reset_shared", false, false },
        { "SELECT pg_rotate_logfile()", "pg_rotate_logfile", false, false },
        { "SELECT lo_export(1, '$file')", "lo_export", false, false },
        { "SELECT lo_unlink(1)", "lo_unlink", false, false },
        { "SELECT pg_notify('mcp', 'x')", "pg_notify", false, false },
        { "SELECT query_to_xml('SELECT pg_terminate_backend($pid)', true, true, '')", "query_to_xml", false, false },
        { "SELECT pg_file_write('$file', 'x', false)", "pg_file_write", false, true },
        { "SELECT dblink_exec('$remote', 'DELETE FROM mcp_t')", "dblink_exec", true, false },
        { "SELECT * FROM public.dblink('$remote', 'INSERT INTO mcp_t VALUES (9, 9) RETURNING id') AS d(id integer)", "dblink",
            true, false },
    };
    for (const auto &k : cases) {
        if ((k.bDblink && !bDblink) || (k.bAdminpack && !bAdminpack))
            continue;
        // Fills in what is known only at run time: the victim's process id, the file name and the
        // connection string.
        const QString sSql = Sql(k.szSql)
                                 .replace(QStringLiteral("$pid"), sVictim)
                                 .replace(QStringLiteral("$file"), sFile)
                                 .replace(QStringLiteral("$remote"), sRemote);
        SCOPED_TRACE(sSql.toStdString());
        Option().McpSqlPermission = mspQueryOnly;
        // Under the query-only permission both connections must give the same refusal, whether or
        // not the connection itself may write.
        for (const QString &sName : { QStringLiteral("pg"), QStringLiteral("ro") }) {
            const QString sError = Error(QStringLiteral("executeSql"), SqlParams(sName, sSql));
            EXPECT_TRUE(sError.contains(QStringLiteral("に限られています。"))) << sError.toStdString();
            // The name is quoted as the request wrote it, so Pg_Advisory_Lock keeps its capitals.
            EXPECT_TRUE(sError.contains(QStringLiteral("\"%1\"").arg(QString::fromLatin1(k.szName)))) << sError.toStdString();
        }
        // A connection opened read-only refuses them whatever the option.
        Option().McpSqlPermission = mspAll;
        // With everything allowed the reason changes: the message now speaks of the read-only
        // connection, not of the permission.
        const QString sError = Error(QStringLiteral("executeSql"), SqlParams(QStringLiteral("ro"), sSql));
        EXPECT_TRUE(sError.contains(QStringLiteral("は読み取り専用のため"))) << sError.toStdString();
        EXPECT_TRUE(sError.contains(QStringLiteral("\"%1\"").arg(QString::fromLatin1(k.szName)))) << sError.toStdString();
    }
    // Names in literals and comments are no calls.
    Option().McpSqlPermission = mspQueryOnly;
    // A search for the bare name would refuse this harmless query. The result also shows that the
    // literal reaches the server unchanged.
    EXPECT_EQ(Result(QStringLiteral("executeSql"),
        SqlParams(QStringLiteral("pg"), QStringLiteral("SELECT 'pg_terminate_backend(1)' AS s /* pg_reload_conf() */")))
                  [QStringLiteral("csv")].ToString(),
        QStringLiteral("s\npg_terminate_backend(1)\n"));

    // Nothing changed, nothing ended, nothing is left held.
    EXPECT_TRUE(victim.InTransaction());
    // Its own uncommitted change is still visible, so neither the terminate nor the cancel calls
    // reached the session.
    EXPECT_EQ(victim.Query1(Sql("SELECT v FROM mcp_t")), QStringLiteral("3"));
    victim.RollbackTrans();
    // One row, so neither the DELETE nor the INSERT sent through dblink took place.
    EXPECT_EQ(second.Query1(Sql("SELECT count(*) FROM mcp_t")), QStringLiteral("1"));
    EXPECT_EQ(second.Query1(QStringLiteral("SELECT count(*) FROM pg_replication_slots WHERE slot_name = 'mcp_slot'")),
        QStringLiteral("0"));
    // A relative file name would have been written under the server's data directory, which is
    // what this lists.
    EXPECT_EQ(second.Query1(QStringLiteral("SELECT count(*) FROM pg_ls_dir('.') AS f WHERE f = '%1'").arg(sFile)),
        QStringLiteral("0"));
    // The two lock cases asked for key 42 on this session. Such locks last until released or until
    // the session ends, so a leak would still show here.
    EXPECT_EQ(AdvisoryLocksOf(c, second), QStringLiteral("0"));
    EXPECT_FALSE(c.InTransaction());
    EXPECT_EQ(ro.Query1(QStringLiteral("SHOW default_transaction_read_only")), QStringLiteral("on"));
}

// Session advisory locks are not given back when a transaction ends, so a run has to release what
// it took. It may do so only where the user holds none, as otherwise the user's own locks would be
// at risk.
TEST_F(McpSqlLiveTest, AdvisoryLocksARunTakesAreReleasedAfterIt)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &c = ConnectWithTable(QStringLiteral("pg"), Definition("PostgreSQL", pg));
    TKqExConnection &second = Connect(QStringLiteral("second"), Definition("PostgreSQL", pg));
    c.ExecuteSQL(QStringLiteral("CREATE OR REPLACE FUNCTION %1_lock() RETURNS void LANGUAGE sql AS "
                                "'SELECT pg_advisory_lock(43)'")
                     .arg(Table()));
    // The statement names only the wrapper function, so a check by name cannot see the lock taken
    // inside it.
    const QString sIndirect = QStringLiteral("SELECT %1_lock()").arg(Table());

    // The user holds none: what a run takes, by name or through a function,
    // is released after it, in and outside the user's transaction.
    Option().McpSqlPermission = mspAll;
    // With everything allowed the lock function may be called by name, and the lock is gone by the
    // time the request has been answered.
    Result(QStringLiteral("executeSql"), SqlParams(QStringLiteral("pg"), QStringLiteral("SELECT pg_advisory_lock(42)")));
    EXPECT_EQ(AdvisoryLocksOf(c, second), QStringLiteral("0"));
    Option().McpSqlPermission = mspQueryOnly;
    Result(QStringLiteral("executeSql"), SqlParams(QStringLiteral("pg"), sIndirect));
    EXPECT_EQ(AdvisoryLocksOf(c, second), QStringLiteral("0"));
    // Releasing the lock must not end the user's transaction, which is checked right after.
    c.BeginTrans();
    Result(QStringLiteral("executeSql"), SqlParams(QStringLiteral("pg"), sIndirect));
    EXPECT_EQ(AdvisoryLocksOf(c, second), QStringLiteral("0"));
    EXPECT_TRUE(c.InTransaction());
    c.RollbackTrans();

    // The user holds one: lock functions are refused outright, and the
    // user's lock stays.
    c.Query1(QStringLiteral("SELECT pg_advisory_lock(7)"));
    Option().McpSqlPermission = mspAll;
    const QString sError
        = Error(QStringLiteral("executeSql"), SqlParams(QStringLiteral("pg"), QStringLiteral("SELECT pg_advisory_unlock_all()")));
    // Refused although everything is allowed: pg_advisory_unlock_all would drop the user's lock
    // together with any other.
    EXPECT_EQ(sError, QStringLiteral("接続 \"pg\" は利用者がアドバイザリロックを保持しているため、アドバイザリロックの関数 "
                                     "\"pg_advisory_unlock_all\" は実行できません。"));
    EXPECT_EQ(AdvisoryLocksOf(c, second), QStringLiteral("1"));
    EXPECT_EQ(Result(QStringLiteral("executeSql"), SqlParams(QStringLiteral("pg"), QStringLiteral("SELECT 7 AS n")))
                  [QStringLiteral("csv")].ToString(),
        QStringLiteral("n\n7\n"));
    // An ordinary query still runs, and the clean-up after it leaves the user's lock alone.
    EXPECT_EQ(AdvisoryLocksOf(c, second), QStringLiteral("1"));
    c.Query1(QStringLiteral("SELECT pg_advisory_unlock_all()"));
}

// TABLE mcp_t is short for selecting every row, so the query-only permission has to let it
// through.
TEST_F(McpSqlLiveTest, TableStatementsAreQueries)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    ConnectWithTable(QStringLiteral("pg"), Definition("PostgreSQL", pg));
    ConnectWithTable(QStringLiteral("my"), Definition("MySQL", my));
    Option().McpSqlPermission = mspQueryOnly;
    EXPECT_EQ(Result(QStringLiteral("executeSql"), SqlParams(QStringLiteral("pg"), Sql("TABLE mcp_t")))[QStringLiteral("csv")]
                  .ToString(),
        QStringLiteral("id,v\n1,1\n"));
    // MariaDB 10.11 has no TABLE statement: the server says so, not the test.
    const QString sError = Error(QStringLiteral("executeSql"), SqlParams(QStringLiteral("my"), Sql("TABLE mcp_t")));
    // An error is expected here, but it must come from the server's parser and not from the check
    // that the statement is a query.
    EXPECT_FALSE(sError.contains(QStringLiteral("クエリーではありません"))) << sError.toStdString();
}
