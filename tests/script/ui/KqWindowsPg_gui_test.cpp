/*
 * Drives the main window's script objects against a live PostgreSQL server: queries, a table
 * editor, a procedure window, and stopping a script that waits for the server. A test first calls
 * OpenPg, which prepares a schema over a connection of its own, then makes the window and opens
 * the database there. Checks on the outcome go to the server through the window's connection,
 * which also drops the schema at the end. Work that goes on after a script has returned is awaited
 * by pumping events up to a time limit.
 */
#include "ScriptWindowFixture.h"

#include "db/connection/KqExConnection.h"
#include "dbtools/frmSqlStoredProc.h"
#include "shell/frmLogin.h"
#include "ui/components/ModalResult.h"

#include "support/QtPrinters.h"
#include "support/TestServers.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>

namespace {

// The main window with the PostgreSQL database "pg" connected and selected
// in the tree; a schema of the test's own holds a table of two rows and a
// function.
class KqWindowsPg : public ScriptWindowFixture
{
protected:
    // Tests of other processes use the same server at the same time.
    const QString m_sSchema = QStringLiteral("velq_sui_%1").arg(QCoreApplication::applicationPid());

    // The order matters: documents are closed before their tables are dropped, and the drop needs
    // the window's connection, so it precedes the base class's teardown. Both the window and the
    // connection can be missing when a test ended early.
    void TearDown() override
    {
        if (m_Window) {
            CloseDocuments();
            if (TKqExConnection *pConnection = m_Window->GetConnection(QStringLiteral("pg")))
                pConnection->ExecuteSQL(QStringLiteral("drop schema if exists %1 cascade").arg(m_sSchema));
        }
        ScriptWindowFixture::TearDown();
    }
    // Returns null when the database does not open, so callers assert on the result before using
    // it.
    TKqExConnection *OpenPg(const velqtest::TServerInfo &Server)
    {
        const QString sDefinition = velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), Server);
        {
            TKqExConnection setup;
            setup.SetConnectionString(QStringLiteral("__ConnectionType=Internal;") + sDefinition);
            setup.Connect();
            // The drop comes first because process ids are reused, and a schema left by a killed
            // run would make the create fail. The function inserts a row before it returns its
            // result, so twice(21) leaves (21, 'run') in t as proof that it ran.
            for (const char *pSql : { "drop schema if exists %1 cascade", "create schema %1",
                     "create table %1.t (n integer primary key, s text)",
                     "insert into %1.t values (1, 'one'), (2, 'two')",
                     "create function %1.twice(n int) returns int language sql as "
                     "'insert into %1.t values (n, ''run''); select n * 2'" })
                setup.ExecuteSQL(QString::fromUtf8(pSql).arg(m_sSchema));
        }
        WriteDataSource(QStringLiteral("pg"), QStringLiteral("__ConnectionType=Internal;SavePassword=True;") + sDefinition);
        MakeWindow();
        // Answers the login form with OK so that no test waits for input. It has to be set after
        // the window exists and before OpenDatabase.
        m_Window->OnShowLoginForm = [](TfrmLogin &) { return int(mrOk); };
        if (!m_Window->OpenDatabase(QStringLiteral("pg"), false, true))
            return nullptr;
        return m_Window->GetConnection(QStringLiteral("pg"));
    }
};

} // namespace

// The tree's connection runs a query into println; a table editor opened by
// the script has its rows when the call returns.
TEST_F(KqWindowsPg, TreeConnectionAndTableEditor)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection *pConnection = OpenPg(pg);
    ASSERT_NE(pConnection, nullptr);
    EXPECT_EQ(Outcome(QStringLiteral(R"JS(
        var c = application.dbTree.getSelectedDatabaseConnection();
        var r = c.executeQuery("select n, s from %1.t order by n");
        while (!r.eof()) { println(r.getFieldValue(0), ' ', r.getFieldValue('s')); r.next(); }
        var t = application.openTableEditor(c, "%1.t");
        var rs = t.resultSet;
        println(t.formType, ' ', t.tableName, ' ', rs.getRecordCount(), ' ', String(t.connection));
        rs.last();
        println(rs.getFieldValue('s'));
    )JS").arg(m_sSchema)),
        QStringLiteral("1 one\n2 two\nKqTableEditor %1.t 2 [object KqConnection]\ntwo\n").arg(m_sSchema));
    // The native window behind the script's object, needed to poll Loading() from C++.
    auto *pTable = Child<TfrmSqlTable>(0);
    ASSERT_NE(pTable, nullptr);

    // reload loads the rows anew, the window staying usable meanwhile.
    pConnection->ExecuteSQL(QStringLiteral("insert into %1.t values (3, 'three')").arg(m_sSchema));
    EXPECT_EQ(Outcome(QStringLiteral("application.getActiveWindow().reload();")), QString());
    QElapsedTimer timer;
    timer.start();
    // The script's reload may return before the rows are there, so events are pumped until the
    // load ends. The limit keeps a stuck load from hanging the test.
    while (pTable->Loading() && timer.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(Outcome(QStringLiteral("println(application.getActiveWindow().resultSet.getRecordCount());")),
        QStringLiteral("3\n"));
}

// Stop while runSql waits for its statement cancels it at the server and
// runs nothing after it.
TEST_F(KqWindowsPg, StopCancelsTheRunningStatement)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection *pConnection = OpenPg(pg);
    ASSERT_NE(pConnection, nullptr);
    m_Window->NewSqlEditor(pConnection, QString());
    auto *pEditor = Child<TfrmSqlQuery>(0);
    ASSERT_NE(pEditor, nullptr);
    // The first statement sleeps for 30 seconds and carries the schema name, so that it can be
    // found among the server's activities. The second would leave a table behind if the run went
    // on after the stop.
    pEditor->SetSql(QStringLiteral("select pg_sleep(30), '%1';\ncreate table %1.after (n int);").arg(m_sSchema));
    pEditor->SetRunOption(roAll);
    // Has to be armed before Run, which comes back only when the script has ended. It fires on the
    // main thread, 1.5 seconds into the wait.
    QTimer::singleShot(1500, &m_Runner, [this] { m_Runner.Stop(); });
    QElapsedTimer timer;
    timer.start();
    const velqtest::TScriptOutcome outcome = Run(QStringLiteral("application.getActiveWindow().runSql(); println('after');"));
    // Less than the 30 seconds of the sleep, so passing means the statement was not waited out.
    EXPECT_LT(timer.elapsed(), 20000);
    EXPECT_EQ(outcome.sOutput, QString());
    EXPECT_TRUE(outcome.Errors.isEmpty());
    // The doubled quotes are SQL quoting, so the pattern begins with select pg_sleep(30) and the
    // quoted schema name. This query itself begins with select count(*) and so does not match its
    // own pattern.
    EXPECT_EQ(pConnection->Query1(QStringLiteral("select count(*) from pg_stat_activity where state = 'active' and query like 'select pg_sleep(30), ''%1''%'")
                                      .arg(m_sSchema)),
        QStringLiteral("0"));
    EXPECT_EQ(pConnection->Query1(QStringLiteral("select count(*) from pg_tables where schemaname = '%1' and tablename = 'after'").arg(m_sSchema)),
        QStringLiteral("0"));
}

// Stop while openTableEditor waits for the rows cancels their query too.
TEST_F(KqWindowsPg, StopCancelsATableLoad)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection *pConnection = OpenPg(pg);
    ASSERT_NE(pConnection, nullptr);
    // The view sleeps once for each of the two rows, about 60 seconds in all if nothing cancels
    // it. The cast gives the void result of pg_sleep a type that can be shown as a column.
    pConnection->ExecuteSQL(QStringLiteral("create view %1.slow as select n, pg_sleep(30)::text as z from %1.t").arg(m_sSchema));
    QTimer::singleShot(1500, &m_Runner, [this] { m_Runner.Stop(); });
    QElapsedTimer timer;
    timer.start();
    const velqtest::TScriptOutcome outcome = Run(QStringLiteral(
        "application.openTableEditor(application.dbTree.getSelectedDatabaseConnection(), '%1.slow'); println('after');")
                                                     .arg(m_sSchema));
    EXPECT_LT(timer.elapsed(), 20000);
    EXPECT_EQ(outcome.sOutput, QString());
    EXPECT_TRUE(outcome.Errors.isEmpty());
    QElapsedTimer idle;
    idle.start();
    // The connection may still be winding up the cancelled query when the script has ended, so the
    // check waits until it is idle.
    while (pConnection->IsBusySql() && idle.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // Here the pattern may match anywhere in the text, and this query contains the schema name
    // too, so it leaves out its own backend.
    EXPECT_EQ(pConnection->Query1(QStringLiteral(
                  "select count(*) from pg_stat_activity where state = 'active' and query like '%%1%' "
                  "and pid <> pg_backend_pid()").arg(m_sSchema)),
        QStringLiteral("0"));
}

// A procedure window's object: its formType and class name differ.
TEST_F(KqWindowsPg, StoredProcedureWindow)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection *pConnection = OpenPg(pg);
    ASSERT_NE(pConnection, nullptr);
    m_Window->OpenStoredProcWindow(pConnection, m_sSchema + QStringLiteral(".twice"), QString());
    // resultSet is null because the procedure has not been run yet.
    EXPECT_EQ(Outcome(QStringLiteral(R"JS(
        var p = application.getActiveWindow();
        println(p.formType, ' ', String(p), ' ', p.storedProcName, ' ', p.resultSet);
    )JS")),
        QStringLiteral("KqStoredProc [object KqStoredProg] %1.twice null\n").arg(m_sSchema));

    // run presses the run button: the procedure runs as after a click.
    auto *pProc = Child<TfrmSqlStoredProc>(0);
    ASSERT_NE(pProc, nullptr);
    // Index 1 reaches the function's argument n. Its NULL box is cleared so that the 21 entered
    // below is the value passed.
    pProc->m_ckxParamIsNULL[1]->setChecked(false);
    pProc->m_txxParamValue[1]->setText(QStringLiteral("21"));
    EXPECT_EQ(Outcome(QStringLiteral("application.getActiveWindow().run();")), QString());
    QElapsedTimer timer;
    timer.start();
    // The script's run call may return while the procedure is still busy, so its end is awaited
    // here.
    while (pProc->BusySql() && timer.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // The row comes from the insert inside the function, so it shows that the server ran it with
    // 21.
    EXPECT_EQ(pConnection->Query1(QStringLiteral("select s from %1.t where n = 21").arg(m_sSchema)), QStringLiteral("run"));
}
