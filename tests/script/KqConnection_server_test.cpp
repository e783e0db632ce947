/*
 * Runs scripts against live PostgreSQL and Firebird servers and checks their output, their errors
 * and the state they leave on the server. The scripts reach a connection as the object c. Where a
 * read-only connection is tested, a second, writable one prepares the data, and in the stricter
 * tests it also confirms afterwards that nothing was changed. The last test runs a script in the
 * background and watches from another connection how its statement is cancelled.
 */
#include "ScriptConnectionTest.h"
#include "script/ScriptErrors.h"
#include "db/connection/native/FirebirdTestSupport.h"
#include "support/QtPrinters.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QThread>

using namespace KqScript;
using velqtest::ScriptConnectionTest;
using velqtest::TScriptOutcome;

namespace {

class KqConnectionPostgreSQLTest : public ScriptConnectionTest
{
protected:
    // Makes a new connection on each call and connects it before returning, so one test can hold a
    // writer, a reader or an observer side by side, each with its own server session.
    TKqExConnection &Open(const velqtest::TServerInfo &Server, bool bReadOnly = false)
    {
        TKqExConnection &connection
            = NewConnection(velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), Server), bReadOnly);
        connection.Connect();
        return connection;
    }
};

// Has no Open of its own, because its test first creates a database file and then builds both
// connections on a definition that contains the path.
class KqConnectionFirebirdTest : public ScriptConnectionTest
{
};

} // namespace

TEST_F(KqConnectionPostgreSQLTest, RoundTripCatalogAndNames)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &connection = Open(pg);
    // The view goes first, because PostgreSQL refuses to drop a table that a view depends on.
    for (const char *pSql : { "drop view if exists sc_v", "drop table if exists sc_t", "drop sequence if exists sc_s" })
        connection.ExecuteSQL(QString::fromLatin1(pSql));
    // Besides checking the round trip, this leaves the table sc_t behind, which the next script
    // builds its view on and inspects.
    TScriptOutcome outcome = RunOn(connection, RoundTripScript(QStringLiteral("public.sc_t")));
    EXPECT_EQ(outcome.Error(), QString());
    EXPECT_EQ(outcome.sOutput, RoundTripOutput());

    // The first list is asked for as 'PUBLIC' and must still find the schema public. The second
    // passes false as its last argument and must lose the view. Index [1] is the second column,
    // and 'Sc T' has to come back in double quotes because of its blank and capitals, while the
    // plain schema name stays unquoted.
    outcome = RunOn(connection, QStringLiteral(R"JS(
        c.execute('create view sc_v as select id from sc_t');
        c.execute('create sequence sc_s');
        println(c.getTableList('PUBLIC').filter(function (n) { return /sc_/.test(n); }).join(','));
        println(c.getTableList('public', true, false).filter(function (n) { return /sc_/.test(n); }).join(','));
        var ex = c.getTableListEx('public').filter(function (t) { return t.tableName === 'sc_v'; })[0];
        println(ex.name, ' ', ex.schemaName, ' ', ex.isView, ' ', ex.isSystem, ' ', ex.isSynonym);
        var ix = c.getTableIndexList('public.sc_t')[0];
        println(ix.columns, ' ', ix.isPrimaryKey, ' ', ix.isUnique);
        var col = c.getTableColumnList('public.sc_t')[1];
        println(col.columnName, ' ', col.dataType, ' ', col.required, ' ', typeof col.type);
        println(c.getObjectList('public').some(function (o) { return o.objectName === 'sc_s'; }));
        println(c.extractSchemaName('public.sc_t'), ' ', c.extractTableName('public.sc_t'), ' ',
            c.SafedFullObjectName('public', 'Sc T'), ' ', c.getSchemaName());
        println(/sc_t/.test(c.getSource('public.sc_v', 'VIEW')));
    )JS"));
    EXPECT_EQ(outcome.Error(), QString());
    EXPECT_EQ(outcome.sOutput,
        QStringLiteral("public.sc_t,public.sc_v\n"
                       "public.sc_t\n"
                       "public.sc_v public true false false\n"
                       "id true true\n"
                       "name character varying(20) false number\n"
                       "true\n"
                       "public sc_t public.\"Sc T\" public\n"
                       "true\n"));
}

TEST_F(KqConnectionPostgreSQLTest, ReadOnlyConnectionsRunOnlyQueriesAndTheServerHoldsThem)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    // Created through a writable connection, because the reader opened next could not create it.
    Open(pg).ExecuteSQL(QStringLiteral("create sequence if not exists sc_ro_s"));
    TKqExConnection &reader = Open(pg, true);
    // The check on the text ignores case, so 'sElEcT 1' runs, but it looks at the very first
    // characters: a leading blank or a WITH is refused although both would only read. execute is
    // refused whatever it is given, even with no statement at all.
    const struct
    {
        const char *pCall;
        QString sError; // empty: runs
    } cases[] = {
        { "c.executeQuery('sElEcT 1')", QString() },
        { "c.executeQuery(' SELECT 1')", ScriptText::ReadOnlySql() },
        { "c.executeQuery('with x as (select 1) select * from x')", ScriptText::ReadOnlySql() },
        { "c.execute('select 1')", ScriptText::ReadOnlySql() },
        { "c.execute()", ScriptText::ReadOnlySql() },
    };
    for (const auto &c : cases) {
        const TScriptOutcome outcome = RunOn(reader, QString::fromUtf8(c.pCall));
        EXPECT_EQ(outcome.Error(), c.sError) << c.pCall;
    }
    // The text check lets a SELECT pass; the server refuses what it changes.
    EXPECT_TRUE(RunOn(reader, QStringLiteral("c.executeQuery(\"select nextval('sc_ro_s')\")"))
                    .Error()
                    .contains(QLatin1String("read-only transaction")));
}

// A SELECT that switches the session back to writing, or calls a function
// whose effect outlives the transaction, cannot make a read-only
// connection write: each statement runs inside the server's read-only guard,
// which takes the switch back with it, in and outside the user's transaction.
TEST_F(KqConnectionPostgreSQLTest, ReadOnlyConnectionsStayReadOnlyWhateverASelectCalls)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &writer = Open(pg);
    // The sequence is made anew, so its state is known to be "1 false" before any use. The ids 1
    // to 3000 add up to 3000 * 3001 / 2 = 4501500, the sum expected at the end, so a single lost
    // row would show.
    for (const char *pSql : { "drop sequence if exists ro_guard_s", "create sequence ro_guard_s",
             "drop table if exists ro_guard_t2", "drop table if exists ro_guard_t", "create table ro_guard_t (id integer)",
             "insert into ro_guard_t select generate_series(1, 3000)" })
        writer.ExecuteSQL(QString::fromLatin1(pSql));
    TKqExConnection &reader = Open(pg, true);
    // The last argument, false, makes the setting last for the session and not just for the
    // current transaction. Without the guard it would make the statements after it writable.
    const QString sSwitch = QStringLiteral("c.executeQuery(\"select set_config('default_transaction_read_only', 'off', false)\")");
    // The order matters: the switch comes first and again inside a transaction, and writing
    // attempts follow each time, so they would succeed if the switch had lasted. The last two
    // calls are refused by the function's name, since a session lock or work done over another
    // connection is not undone by ending the transaction.
    const struct
    {
        QString sCall;
        QString sError; // part of the error; empty: runs
    } cases[] = {
        { sSwitch, QString() },
        { QStringLiteral("c.executeQuery(\"select setval('ro_guard_s', 5)\")"), QStringLiteral("read-only transaction") },
        { QStringLiteral("c.executeQuery('select * into ro_guard_t2 from ro_guard_t')"), QStringLiteral("read-only transaction") },
        { QStringLiteral("c.beginTransaction(); ") + sSwitch + QStringLiteral("; c.commitTransaction()"), QString() },
        { QStringLiteral("c.executeQuery(\"select nextval('ro_guard_s')\")"), QStringLiteral("read-only transaction") },
        { QStringLiteral("c.executeQuery('select pg_catalog.pg_advisory_lock(1)')"),
            QStringLiteral("読み取り専用のトランザクションを終えても効果が残る \"pg_advisory_lock\" が含まれています。") },
        { QStringLiteral("c.executeQuery(\"select dblink_exec('dbname=velq', 'delete from ro_guard_t')\")"),
            QStringLiteral("\"dblink_exec\"") },
    };
    for (const auto &c : cases) {
        const TScriptOutcome outcome = RunOn(reader, c.sCall);
        if (c.sError.isEmpty())
            EXPECT_EQ(outcome.Error(), QString()) << c.sCall.toStdString();
        else
            EXPECT_TRUE(outcome.Error().contains(c.sError)) << c.sCall.toStdString() << ": " << outcome.Error().toStdString();
        // Checked after each case, not only after the switch, so the case that lets the setting
        // slip is the one reported.
        EXPECT_EQ(reader.Query1(QStringLiteral("show default_transaction_read_only")), QStringLiteral("on"))
            << c.sCall.toStdString();
        // Neither the guard nor the script's own begin and commit may leave a transaction open.
        EXPECT_FALSE(reader.InTransaction());
    }
    // Each attempt would leave its own mark: setval to 5 would give "5 true" and nextval "1 true".
    // Reading through the writer shows the server's state apart from the reader's session.
    EXPECT_EQ(writer.Query1(QStringLiteral("select last_value || ' ' || is_called from ro_guard_s")), QStringLiteral("1 false"));
    EXPECT_EQ(writer.Query1(QStringLiteral("select count(*) from pg_class where relname = 'ro_guard_t2'")), QStringLiteral("0"));
    // The rows are all there after the guard has ended.
    EXPECT_EQ(RunOn(reader, QStringLiteral("var rs = c.executeQuery('select id from ro_guard_t order by id'), n = 0;"
                                           "for (; !rs.eof(); rs.next()) n += rs.getFieldValue(0); print(n)"))
                  .sOutput,
        QStringLiteral("4501500"));
}

// On Firebird the guard is a read-only transaction of the connection: the
// rows are all read inside it, sequences are refused by name, and no
// transaction is left open.
TEST_F(KqConnectionFirebirdTest, ReadOnlyConnectionsReadInsideTheGuard)
{
    VELQ_TEST_SERVER(fb, velqtest::kFirebird);
    // The folder must be reachable by both sides: the test removes the old file there directly,
    // and the server then creates the database under the same path.
    const QString sFile = QDir(fb.Value(QStringLiteral("dir"))).filePath(QStringLiteral("script_readonly.fdb"));
    QFile::remove(sFile);
    CreateFirebirdDatabase(QStringLiteral("%1/%2:%3").arg(fb.Host()).arg(fb.Port()).arg(sFile), fb.User(), fb.Password());
    const QString sDefinition = velqtest::NativeServerDefinition(QStringLiteral("Interbase"), fb, sFile);
    TKqExConnection &writer = NewConnection(sDefinition);
    writer.Connect();
    writer.ExecuteSQL(QStringLiteral("CREATE TABLE t (id INTEGER)"));
    writer.ExecuteSQL(QStringLiteral("CREATE SEQUENCE g"));
    // rdb$database holds exactly one row in Firebird, so this inserts exactly one row with the
    // value 1, which the reader's script prints below.
    writer.ExecuteSQL(QStringLiteral("INSERT INTO t SELECT 1 FROM rdb$database"));
    TKqExConnection &reader = NewConnection(sDefinition, true);
    reader.Connect();
    const TScriptOutcome rows = RunOn(reader, QStringLiteral("var rs = c.executeQuery('SELECT id FROM t'); print(rs.getFieldValue(0))"));
    EXPECT_EQ(rows.Error(), QString());
    EXPECT_EQ(rows.sOutput, QStringLiteral("1"));
    EXPECT_FALSE(reader.InTransaction());
    // Firebird advances a sequence outside transaction control, so a read-only transaction would
    // not stop this call. It has to be recognised in the statement's text.
    EXPECT_EQ(RunOn(reader, QStringLiteral("c.executeQuery('SELECT GEN_ID(g, 1) FROM rdb$database')")).Error(),
        QStringLiteral("読み取り専用のトランザクションでもシーケンスを進める \"GEN_ID\" が含まれています。"));
    // A step of 0 reads the sequence without moving it, so the check itself does not alter what it
    // measures.
    EXPECT_EQ(writer.Query1(QStringLiteral("SELECT GEN_ID(g, 0) FROM rdb$database")), QStringLiteral("0"));
}

TEST_F(KqConnectionPostgreSQLTest, StopCancelsAStatementAtTheServer)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &connection = Open(pg);
    TKqExConnection &observer = Open(pg);
    // Identifies this connection's session on the server, so that the observer can look at it
    // alone.
    const QString sPid = connection.Query1(QStringLiteral("select pg_backend_pid()"));
    // The runner is used directly because the test has to act while the script is still running,
    // whereas RunOn hands back a finished outcome.
    TKqScriptRunner runner;
    runner.ImportObject(QStringLiteral("c"), [&connection] { return MakeJObject<TKqConnection>(&connection); });
    QList<QString> errors;
    QObject::connect(&runner, &TKqScriptRunner::OnError, [&](int, const QString &sText) { errors << sText; });
    runner.Run(QStringLiteral("c.executeQuery('select pg_sleep(30)'); println('not stopped');"));
    // Asks through the observer, since the connection itself is occupied by the sleep. The filter
    // on the process id matters as well: the observer's own query contains the text pg_sleep and
    // is active, so it would otherwise count itself.
    const auto sleeping = [&] {
        return observer.Query1(QStringLiteral("select count(*) from pg_stat_activity where pid = %1 and query like "
                                              "'%pg_sleep%' and state = 'active'")
                                   .arg(sPid))
            == QLatin1String("1");
    };
    // Limits the wait for the statement to reach the server to 10000 ms. Stopping earlier would
    // test only a script that had not yet sent anything.
    QElapsedTimer timer;
    timer.start();
    // The run starts through the main thread's events (the import is made there).
    while (!sleeping() && timer.elapsed() < 10000) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    ASSERT_TRUE(sleeping());
    // Measured from the stop. The statement would sleep for 30 seconds, so an end within 5 shows
    // that it was cancelled and did not simply run out.
    timer.restart();
    runner.Stop();
    EXPECT_TRUE(runner.WaitForDone(5000));
    EXPECT_LT(timer.elapsed(), 5000);
    // A stop requested by the user is not an error, so the cancelled statement must not be
    // reported as one.
    EXPECT_TRUE(errors.isEmpty()) << errors.value(0).toStdString();
    // The statement must also have ended on the server; a script that merely stopped waiting would
    // leave it active there.
    EXPECT_FALSE(sleeping());
    // The connection goes on, for the program and for the next script.
    EXPECT_EQ(connection.Query1(QStringLiteral("select 2")), QStringLiteral("2"));
    EXPECT_EQ(RunOn(connection, QStringLiteral("print(c.executeQuery('select 3').getFieldValue(0))")).sOutput,
        QStringLiteral("3"));
}
