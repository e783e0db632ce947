/*
 * Tests the parameter hint of the SQL editor, and the undo command during a run, against a
 * PostgreSQL server. The hint tests go through HintAt(), which puts a text with a marked caret
 * into the editor and asks for the hint; the hint window then tells the parameters and which one
 * the caret is in. The list can come from a table's columns, from routines in the database or from
 * a declaration in the script itself. Where no lookup is possible, the message boxes recorded by
 * the shell are checked instead.
 */
#include "editor/SqlQueryWindowFixture.h"

#include "core/MessageBoxFlags.h"
#include "sql/editor/CodeAssistEditor.h"
#include "sql/editor/frmFunctionHint.h"
#include "support/TestServers.h"

#include <QComboBox>

namespace {

// HintAt() takes the first "|" as the caret and removes it, so "select f(1, |" becomes "select
// f(1, " with the caret at its end. The text must contain one, and a "|" that belongs to the SQL
// cannot come before it.
class SqlQueryFunctionHint : public SqlQueryWindowTest
{
protected:
    // The hint for the caret at the "|" of the text.
    static void HintAt(TfrmSqlQuery &Window, const QString &sMarked)
    {
        const int nCaret = int(sMarked.indexOf(QLatin1Char('|')));
        Window.memoSql->setText(QString(sMarked).remove(nCaret, 1));
        Window.memoSql->SetSelection(nCaret, 0);
        Window.ShowFunctionHint();
    }
};

} // namespace

TEST_F(SqlQueryFunctionHint, PostgreSqlColumnsRoutinesAndOverloads)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    TKqExConnection &connection = Open(QStringLiteral("pg"), velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), server));
    // The server keeps its objects between runs, so leftovers of an earlier run are dropped here
    // or replaced below.
    connection.ExecuteSQL(QStringLiteral("drop table if exists hint_t"));
    connection.ExecuteSQL(QStringLiteral("create table hint_t (c1 integer, c2 text, c3 date)"));
    connection.ExecuteSQL(QStringLiteral("create or replace function hint_f(a integer, out b text) as $$ select 'x' $$ language sql"));
    connection.ExecuteSQL(QStringLiteral("create or replace function hint_g(a integer) returns integer as $$ select a $$ language sql"));
    connection.ExecuteSQL(
        QStringLiteral("create or replace function hint_g(a text, b text) returns integer as $$ select 1 $$ language sql"));
    TfrmSqlQuery &window = Window(connection);
    window.show();

    HintAt(window, QStringLiteral("INSERT INTO hint_t (c1, c2) VALUES (1, |"));
    TfrmFunctionHint *pHint = window.FunctionHint();
    EXPECT_TRUE(pHint->isVisible());
    ASSERT_EQ(pHint->Parameters().size(), 2);
    EXPECT_TRUE(pHint->Parameters()[0].startsWith(QStringLiteral("c1  ")));
    EXPECT_TRUE(pHint->Parameters()[1].startsWith(QStringLiteral("c2  ")));
    // Counts from 0: the comma after the 1 puts the caret on the second parameter, c2.
    EXPECT_EQ(pHint->SelectedNo(), 1);
    HintAt(window, QStringLiteral("INSERT INTO hint_t VALUES (|"));
    // Without a column list the hint offers all three columns of the table.
    EXPECT_EQ(pHint->Parameters().size(), 3);
    EXPECT_EQ(pHint->SelectedNo(), 0);

    HintAt(window, QStringLiteral("select hint_f(1|"));
    EXPECT_TRUE(pHint->isVisible());
    // An out parameter is listed too, marked as such, although a call passes no value for it.
    EXPECT_TRUE(pHint->Parameters().join(QLatin1Char('|')).contains(QStringLiteral("b out text")))
        << pHint->Parameters().join(QLatin1Char('|')).toStdString();

    // Two overloads: the number wraps both ways.
    HintAt(window, QStringLiteral("select hint_g(1, |"));
    // The list is dereferenced next, so a null one has to end the test here.
    ASSERT_NE(window.HintFunctionParamListAll(), nullptr);
    EXPECT_EQ(window.HintFunctionParamListAll()->Count(), 2);
    const QStringList ssFirst = pHint->Parameters();
    EXPECT_EQ(pHint->SelectedNo(), 1);
    // With two overloads the valid numbers are 0 and 1, so 2 wraps to 0 and -1 to 1. The number is
    // read after ShowFunctionHint(), once the hint has been built for it.
    window.SetHintFunctionOverloadNo(2);
    window.ShowFunctionHint();
    EXPECT_EQ(window.HintFunctionOverloadNo(), 0);
    EXPECT_EQ(pHint->Parameters(), ssFirst);
    window.SetHintFunctionOverloadNo(-1);
    window.ShowFunctionHint();
    EXPECT_EQ(window.HintFunctionOverloadNo(), 1);
    EXPECT_NE(pHint->Parameters(), ssFirst);

    // A routine the database does not know, declared in the script.
    HintAt(window, QStringLiteral("create procedure hint_local(p_id integer, p_name text) as $$ begin end $$;\n"
                                  "call hint_local(1, |"));
    EXPECT_EQ(pHint->Parameters(), (QStringList { QStringLiteral("p_id integer"), QStringLiteral("p_name text") }));
    EXPECT_EQ(pHint->SelectedNo(), 1);

    // Outside a call the hint goes.
    HintAt(window, QStringLiteral("select 'hint_f(|'"));
    EXPECT_FALSE(pHint->isVisible());
}

TEST_F(SqlQueryFunctionHint, WarningsWithoutADatabaseOrConnection)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    TKqExConnection &connection = Open(QStringLiteral("pg"), velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), server));
    TfrmSqlQuery &window = Window(connection);
    // Entry 0 stands for no chosen database, which leads to the first message.
    window.cmbDatabase->setCurrentIndex(0);
    HintAt(window, QStringLiteral("select fn(|"));
    // Makes a database selectable that the server does not have, so the choice is accepted but the
    // lookup fails with the second message.
    m_State->ssDatabases << QStringLiteral("gone");
    window.cmbDatabase->addItem(QStringLiteral("gone"));
    window.cmbDatabase->setCurrentText(QStringLiteral("gone"));
    HintAt(window, QStringLiteral("select fn(|"));
    ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 2u);
    EXPECT_EQ(m_Shell.MessageBoxCalls[0].sText, QStringLiteral("SQL入力支援機能を使うにはデータベースを指定してください。"));
    EXPECT_EQ(m_Shell.MessageBoxCalls[1].sText, QStringLiteral("データベースが見つかりません。"));
    EXPECT_EQ(m_Shell.MessageBoxCalls[1].nFlags & MB_ICONWARNING, MB_ICONWARNING);
}

TEST_F(SqlQueryFunctionHint, UndoWaitsWhileTheWindowsStatementRuns)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    TKqExConnection &connection = Open(QStringLiteral("pg"), velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), server));
    TfrmSqlQuery &window = Window(connection);
    window.SetSql(QStringLiteral("select pg_sleep(2)"));
    window.memoSql->SetSelection(0, 0);
    // Gives undo something to take back: the two blanks, as a step apart from the text set before.
    window.memoSql->InsertText(QStringLiteral("  "));
    // The call returns while the statement still runs; pg_sleep(2) keeps the connection busy for
    // about two seconds, and the checks up to WaitIdle() must fit into that time.
    ASSERT_TRUE(window.RunQuery(rmNormalRun, true));
    ASSERT_TRUE(connection.IsBusySql());
    // A run makes the editor read-only; the busy connection alone also refuses.
    window.memoSql->setReadOnly(false);
    window.menuEditUndoClick();
    EXPECT_EQ(window.Sql(), QStringLiteral("  select pg_sleep(2)"));
    WaitIdle(window);
    // The same command now works, which shows that the step was there all along and only the
    // running statement held it back.
    window.menuEditUndoClick();
    EXPECT_EQ(window.Sql(), QStringLiteral("select pg_sleep(2)"));
    // The run left a restore point of the text it ran.
    ASSERT_EQ(window.RestrePointList().Count(), 1);
    EXPECT_EQ(window.RestrePointList().Items(0).Sql, QStringLiteral("  select pg_sleep(2)"));
    EXPECT_TRUE(window.RestrePointList().Items(0).Title.contains(QStringLiteral("秒  結果セットタイトル : [")))
        << window.RestrePointList().Items(0).Title.toStdString();
}
