/*
 * Runs the query builder against real SQLite and PostgreSQL databases, both opened from the SQL
 * editor with Ctrl+D and used directly. The fixture opens the connections, fills the test tables
 * and builds a form with a fake host; a test then sets a statement, clicks run or cancel and waits
 * on Running(). Modal forms are served by a handler given to WhenModal() before the call that
 * opens them. Messages collect in m_Shell.MessageBoxCalls, so their counts add up within a test
 * unless it clears them. PostgreSQL tests are skipped when no server is configured.
 */
#include "core/DataSet.h"
#include "core/Field.h"
#include "core/MessageBoxFlags.h"
#include "db/connection/ExplainTree.h"
#include "db/connection/KqBusyReservation.h"
#include "db/vendor/DBVendorOp_PostgreSQL.h"
#include "dbtools/frmActiveQueryBuilder.h"
#include "dbtools/frmSqlStoredProc.h"
#include "editor/EditorSelection.h"
#include "editor/SqlQueryWindowFixture.h"
#include "editor/SqlRunChecks.h"
#include "sql/editor/CodeAssistEditor.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalAnswer.h"
#include "ui/components/ModalResult.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// The plan of the PostgreSQL product, told which tables the statement
// reads and which index it used there, as the products that report it do.
class TIndexReportingPgVendorOp : public TDBVendorOp_PostgreSQL
{
public:
    bool GetExplain(TKqExConnection &Connection, const QString &sSql, TExplainTree &ExplainTree,
        TExplainInfo &ExplainInfo) override
    {
        // The real plan is fetched first, and a failure is passed on with nothing added. The table
        // entries are then appended in the order in which the test expects them on the plan page.
        if (!TDBVendorOp_PostgreSQL::GetExplain(Connection, sSql, ExplainTree, ExplainInfo))
            return false;
        auto used = std::make_shared<TExplainTableAccess>();
        used->TableName = sSchema + QStringLiteral(".qa");
        used->TableAlias = QStringLiteral("a");
        used->IndexNames = { sSchema + QStringLiteral(".qa_v") };
        // Neither alias nor index names: the case of a table read without an index.
        auto bare = std::make_shared<TExplainTableAccess>();
        bare->TableName = sSchema + QStringLiteral(".qn");
        ExplainInfo.TableAccessList() << used << bare;
        return true;
    }
    // Has to be set before the first plan is asked for, as it qualifies the table and index names.
    QString sSchema;
};

// Takes the second level of the tree, the children of the top-level items, and nothing deeper.
QStringList CatalogTexts(const QTreeWidget &Tree)
{
    QStringList ss;
    for (int i = 0; i < Tree.topLevelItemCount(); ++i)
        for (int j = 0; j < Tree.topLevelItem(i)->childCount(); ++j)
            ss << Tree.topLevelItem(i)->child(j)->text(0);
    return ss;
}

// The SQL editor and the query builder over live databases, the builder's
// real windows behind the fake main window.
class QueryBuilderLive : public SqlQueryWindowTest
{
protected:
    void SetUp() override
    {
        SqlQueryWindowTest::SetUp();
        RegisterDbToolsWindows(m_Shell);
    }
    void TearDown() override
    {
        // The form goes first, because it was given a pointer to the connection that is cleaned up
        // below.
        m_Form.reset();
        if (m_pPg) {
            // A test that ended early may have left its own vendor object set, and that local
            // object is gone by now. The saved one has to be back before the drop runs.
            m_pPg->SetVendorOp(m_pPgVendor);
            m_pPg->ExecuteSQL(QStringLiteral("drop schema if exists %1 cascade").arg(m_sSchema));
        }
        SqlQueryWindowTest::TearDown();
    }

    // Creates the table anew in a file of the fixture's directory, with the two rows that the run
    // test counts.
    TKqExConnection &Sqlite()
    {
        TKqExConnection &connection = Open(QStringLiteral("lite"),
            QStringLiteral("__ConnectionType=Internal;ProviderName=SQLite;CreateForce=True;Database=")
                + m_Dir.filePath(QStringLiteral("q.db")));
        connection.ExecuteSQL(QStringLiteral("create table emp (id integer primary key, name text)"));
        connection.ExecuteSQL(QStringLiteral("insert into emp values (1, 'a'), (2, 'b')"));
        return connection;
    }

    // A schema of this process's own on the PostgreSQL server; false when
    // the test was skipped.
    bool Postgres()
    {
        // A missing server is a failure when servers are required. The helper returns false either
        // way and leaves the skip to the test, since GTEST_SKIP returns just from the function it
        // stands in.
        const auto server = velqtest::FindServer(velqtest::kPostgres);
        if (!server) {
            if (velqtest::ServersRequired())
                ADD_FAILURE() << "test server missing: VELQ_TEST_PG";
            return false;
        }
        m_pPg = &Open(QStringLiteral("pg"), velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), *server));
        // Kept before any test can put another vendor in its place.
        m_pPgVendor = m_pPg->VendorOp();
        // The process id keeps parallel test runs on one server out of each other's schema.
        m_sSchema = QStringLiteral("velq_qb_%1").arg(QCoreApplication::applicationPid());
        // The numbers matter to the tests: qa has 500 rows with v = id % 10 and a text of 100
        // characters, and qn has 20 rows with a from 1 to 20. The leading drop clears what an
        // aborted run with the same process id left.
        for (const QString &sSql : { QStringLiteral("drop schema if exists %1 cascade"), QStringLiteral("create schema %1"),
                 QStringLiteral("create table %1.qa (id int constraint qa_pk primary key, v int, w text)"),
                 QStringLiteral("create index qa_v on %1.qa (v)"), QStringLiteral("create table %1.qn (a int, b int)"),
                 QStringLiteral("insert into %1.qa select g, g % 10, repeat('w', 100) from generate_series(1, 500) g"),
                 QStringLiteral("insert into %1.qn select g, g from generate_series(1, 20) g"),
                 QStringLiteral("analyze %1.qa") })
            m_pPg->ExecuteSQL(sSql.arg(m_sSchema));
        return true;
    }

    // Replaces m_Form, so a reference from an earlier call is no longer valid. The fixture owns
    // the form, while the connection is passed as a bare pointer and must outlive it.
    TfrmActiveQueryBuilder &Form(TKqExConnection &Connection, bool bAsync = true)
    {
        m_Form = std::make_unique<TfrmActiveQueryBuilder>();
        auto state = std::make_shared<TFakeSqlQueryHost::TState>();
        state->bUseAsyncSQL = bAsync;
        m_Form->SetHost(std::make_unique<TFakeSqlQueryHost>(state));
        m_Form->SetConnection(&Connection);
        return *m_Form;
    }

    // Runs the statement from the run page and waits for its end.
    static void Run(TfrmActiveQueryBuilder &Form, const QString &sSql)
    {
        Form.SetSQL(sSql);
        Form.btSqlRun->click();
        // A synchronous run is over when click() returns, so the wait ends at once. A failed
        // assert leaves this helper but not the test, which is why callers check the result set
        // themselves.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Form.Running(); }, 20000));
    }

    void DesignAtCaret(TKqExConnection &Connection, const QString &sTable);

    static bool Ready(const TfrmActiveQueryBuilder &Form)
    {
        return Form.btSqlRun->isEnabled() && !Form.btSqlCancel->isEnabled();
    }

    // Not owned, and null until Postgres() has found a server; TearDown uses that to decide
    // whether there is anything to clean up.
    TKqExConnection *m_pPg = nullptr;
    TDBVendorOp *m_pPgVendor = nullptr;
    QString m_sSchema;
    std::unique_ptr<TfrmActiveQueryBuilder> m_Form;
};

} // namespace

// Ctrl+D hands the statement at the caret to the builder of the editor's
// database (its catalog offering sTable, when given): OK with a changed text
// replaces the statement and keeps the comment before it; Cancel, and OK
// without a change, keep the text.
void QueryBuilderLive::DesignAtCaret(TKqExConnection &Connection, const QString &sTable)
{
    TfrmSqlQuery &window = Window(Connection);
    const QString sFirst = QStringLiteral("select 1;");
    window.SetSql(sFirst + QStringLiteral("\r\n\r\n-- the second\r\nselect 2 from x"));
    // Three characters before the end puts the caret inside "from x", within the second statement.
    window.memoSql->SetSelection(int(window.memoSql->text().size()) - 3, 0);
    // The window has to be active and the editor focused, or the key press would not reach the
    // shortcut.
    const auto press = [&window] {
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        window.memoSql->setFocus();
        QTest::keyClick(window.memoSql, Qt::Key_D, Qt::ControlModifier);
    };

    // The statement after the first, its comment and the breaks before it.
    const QString sRange = window.memoSql->text().mid(sFirst.size());
    const qsizetype nComment = sRange.indexOf(QLatin1String("--"));
    // Runs from the dashes up to "select", so it includes the line break after the comment.
    const QString sComment = sRange.mid(nComment, sRange.indexOf(QLatin1String("select")) - nComment);
    // Set by the handler and checked after the form has closed, so it also stays false if the form
    // never opened.
    bool bLent = false;
    // Set up before press(), which does not return until the modal form is closed.
    WhenModal<TfrmActiveQueryBuilder>([&](TfrmActiveQueryBuilder &Form) {
        EXPECT_EQ(Form.pageControl->currentIndex(), int(aqbapDesigner));
        EXPECT_TRUE(Form.lbDesignerNotice->isVisible());
        // An empty sTable switches the catalog check off.
        EXPECT_TRUE(sTable.isEmpty() || CatalogTexts(*Form.treeCatalog).contains(sTable))
            << CatalogTexts(*Form.treeCatalog).join(u',').toStdString();
        EXPECT_EQ(Form.SQL(), sRange);
        // Tells whether the editor's code completion source is set on the builder while the form
        // is open.
        bLent = static_cast<bool>(Form.memoSql->OnCodeListup());
        SaveShot(Form, QStringLiteral("query-builder-design.png"));
        Form.pageControl->setCurrentIndex(aqbapSQL);
        // The new text has no comment, so the one expected in the editor afterwards must come from
        // the text that was kept.
        Form.memoSql->setText(QStringLiteral("select id, name from x"));
        Form.btOk->click();
    });
    press();
    EXPECT_TRUE(bLent);
    const QString sEol = EditorEol(*window.memoSql);
    // First statement, two line breaks, the comment, then the new text, with the line breaks in
    // the form the editor uses.
    const QString sDesigned = sFirst + sEol + sEol + sComment + QStringLiteral("select id, name from x");
    EXPECT_EQ(window.memoSql->text(), sDesigned);
    EXPECT_EQ(m_Shell.DesignQueryCalls, QStringList { Connection.DatabaseName() });

    // Cancel keeps the text, and so does OK without a change (the pop-up
    // item runs the same command); one form serves the database, its
    // candidates returned.
    QAction *pDesigner = window.findChild<QAction *>(QStringLiteral("popmenuEditorDesigner"));
    ASSERT_TRUE(pDesigner);
    WhenModal<TfrmActiveQueryBuilder>([](TfrmActiveQueryBuilder &Form) {
        Form.pageControl->setCurrentIndex(aqbapSQL);
        Form.memoSql->setText(QStringLiteral("select 9"));
        Form.btCancel->click();
    });
    // The caret is set again, because the replacement changed the text's length.
    window.memoSql->SetSelection(int(window.memoSql->text().size()) - 3, 0);
    pDesigner->trigger();
    EXPECT_EQ(window.memoSql->text(), sDesigned);
    WhenModal<TfrmActiveQueryBuilder>([](TfrmActiveQueryBuilder &Form) { Form.btOk->click(); });
    // Selects the "sel" of "select 1;". The selection is handed over instead of the statement at
    // the caret, as the form's SQL shows below.
    window.memoSql->SetSelection(0, 3);
    pDesigner->trigger();
    EXPECT_EQ(window.memoSql->text(), sDesigned);
    const QList<TfrmActiveQueryBuilder *> forms = window.findChildren<TfrmActiveQueryBuilder *>();
    // Three openings and still one form: the window keeps it as a child and uses it again.
    ASSERT_EQ(forms.size(), 1);
    EXPECT_EQ(forms.front()->SQL(), QStringLiteral("sel"));
    // The completion source lent for the modal time has been taken back.
    EXPECT_FALSE(forms.front()->memoSql->OnCodeListup());
    EXPECT_TRUE(m_Shell.MessageBoxCalls.empty()) << m_Shell.MessageTexts().join(u'\n').toStdString();
}

TEST_F(QueryBuilderLive, CtrlDDesignsTheStatementAtTheCaret)
{
    DesignAtCaret(Sqlite(), QStringLiteral("emp"));
}

TEST_F(QueryBuilderLive, CtrlDDesignsOnPostgreSql)
{
    if (!Postgres())
        GTEST_SKIP() << "no test server: VELQ_TEST_PG";
    // No table name, as the catalog need not show the test's schema.
    DesignAtCaret(*m_pPg, QString());
}

TEST_F(QueryBuilderLive, RunsOnSqliteBothWays)
{
    TKqExConnection &connection = Sqlite();
    // Form() builds a new builder for each mode, so the second pass cannot succeed on the first
    // one's result.
    for (const bool bAsync : { true, false }) {
        SCOPED_TRACE(bAsync);
        TfrmActiveQueryBuilder &form = Form(connection, bAsync);
        Run(form, QStringLiteral("select * from emp order by id"));
        ASSERT_TRUE(form.ResultDataSet());
        EXPECT_EQ(form.ResultDataSet()->RecordCount(), 2);
        EXPECT_TRUE(Ready(form));
    }
    EXPECT_TRUE(m_Shell.MessageBoxCalls.empty()) << m_Shell.MessageTexts().join(u'\n').toStdString();
}

TEST_F(QueryBuilderLive, RunPageOnPostgreSql)
{
    if (!Postgres())
        GTEST_SKIP() << "no test server: VELQ_TEST_PG";
    TfrmActiveQueryBuilder &form = Form(*m_pPg);
    EXPECT_TRUE(CatalogTexts(*form.treeCatalog).isEmpty() || form.ckCurrentSchemaOnly->isChecked());

    Run(form, QStringLiteral("select id, w from %1.qa order by id").arg(m_sSchema));
    ASSERT_TRUE(form.ResultDataSet());
    EXPECT_EQ(form.ResultDataSet()->RecordCount(), 500);
    // Column w holds 100 characters, so the display width must have been capped for this to hold.
    for (int i = 0; i < form.ResultDataSet()->FieldCount(); ++i)
        EXPECT_LE(form.ResultDataSet()->Fields(i)->DisplayWidth(), 40);
    EXPECT_TRUE(Ready(form));

    // A failing statement: its message; a statement without rows: an empty
    // grid. The buttons are ready after both.
    Run(form, QStringLiteral("select * from %1.no_such_table").arg(m_sSchema));
    ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 1u);
    EXPECT_TRUE(m_Shell.MessageBoxCalls[0].sText.contains(QStringLiteral("no_such_table")));
    EXPECT_EQ(m_Shell.MessageBoxCalls[0].nFlags, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_TRUE(Ready(form));
    Run(form, QStringLiteral("update %1.qn set b = b + 1").arg(m_sSchema));
    // The result of the earlier select is gone too; an update does not leave old rows on show.
    EXPECT_EQ(form.ResultDataSet(), nullptr);
    EXPECT_TRUE(Ready(form));
    EXPECT_EQ(m_Shell.MessageBoxCalls.size(), 1u);

    // A busy connection: the run button does nothing.
    {
        // Keeps the connection reserved until the end of this block, so the runs after it find it
        // free again.
        const TKqBusyReservation reservation = m_pPg->ReserveBusy();
        form.SetSQL(QStringLiteral("select 1"));
        form.btSqlRun->click();
        EXPECT_FALSE(form.Running());
        EXPECT_EQ(form.ResultDataSet(), nullptr);
    }

    // An undefined parameter: its message, and the run can be tried again.
    form.SetSQL(QStringLiteral("select * from %1.qa where id = :undefined_qb").arg(m_sSchema));
    // Clicked directly and not through Run(): the refusal comes before anything starts, so there
    // is no end to wait for.
    form.btSqlRun->click();
    EXPECT_FALSE(form.Running());
    // The second message in all. The busy click in between therefore added none.
    EXPECT_EQ(m_Shell.MessageBoxCalls.size(), 2u);
    EXPECT_TRUE(Ready(form));
}

TEST_F(QueryBuilderLive, CancellingALongStatementEndsItSoon)
{
    if (!Postgres())
        GTEST_SKIP() << "no test server: VELQ_TEST_PG";
    TfrmActiveQueryBuilder &form = Form(*m_pPg);
    form.SetSQL(QStringLiteral("select pg_sleep(30)"));
    form.btSqlRun->click();
    ASSERT_TRUE(form.Running());
    EXPECT_FALSE(form.btSqlRun->isEnabled());
    ASSERT_TRUE(form.btSqlCancel->isEnabled());
    // Gives the statement time to get under way, so that the cancel meets a running one.
    QTest::qWait(300);
    QElapsedTimer timer;
    timer.start();
    form.btSqlCancel->click();
    // The statement would sleep for 30 seconds, so an end within 5 comes from the cancel. The
    // connection has to be free as well, not just the form, as the next run needs it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.Running() && !m_pPg->IsBusySql(); }, 5000));
    // An assert, because back() on an empty list is undefined.
    ASSERT_FALSE(m_Shell.MessageBoxCalls.empty());
    EXPECT_TRUE(m_Shell.MessageBoxCalls.back().sText.startsWith(QStringLiteral("SQLの実行の停止リクエストを発行しました。\r")));
    EXPECT_EQ(m_Shell.MessageBoxCalls.back().nFlags, MB_OK | MB_ICONINFORMATION);
    EXPECT_TRUE(Ready(form));
    // The connection serves the next run.
    Run(form, QStringLiteral("select 1"));
    ASSERT_TRUE(form.ResultDataSet());
}

TEST_F(QueryBuilderLive, ReadOnlyConnectionsRunQueriesOnly)
{
    if (!Postgres())
        GTEST_SKIP() << "no test server: VELQ_TEST_PG";
    // Postgres() has already found this server, so the result is used without a check.
    const auto server = velqtest::FindServer(velqtest::kPostgres);
    // A second connection, opened read-only. m_pPg stays writable and serves to look at the table
    // from outside.
    TKqExConnection &readOnly
        = NewConnection(velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), *server), true);
    readOnly.Connect();
    TfrmActiveQueryBuilder &form = Form(readOnly);
    // Two ways to be refused, each with its own message: a statement that is no query, and a query
    // with a second statement behind a semicolon.
    const std::pair<QString, QString> refused[] = {
        { QStringLiteral("delete from %1.qn").arg(m_sSchema), SqlRunText::ReadOnlyQueryOnly },
        { QStringLiteral("select 1; delete from %1.qn").arg(m_sSchema), SqlRunText::ReadOnlySemicolon },
    };
    for (const auto &[sSql, sMessage] : refused) {
        // Cleared each time, so that the list must hold exactly this statement's message.
        m_Shell.MessageBoxCalls.clear();
        form.SetSQL(sSql);
        form.btSqlRun->click();
        EXPECT_FALSE(form.Running()) << sSql.toStdString();
        EXPECT_EQ(m_Shell.MessageTexts(), QStringList { sMessage }) << sSql.toStdString();
        EXPECT_TRUE(Ready(form));
    }
    // All 20 rows are still there, so neither delete reached the table.
    EXPECT_EQ(m_pPg->Query1(QStringLiteral("select count(*) from %1.qn").arg(m_sSchema)), QStringLiteral("20"));
    Run(form, QStringLiteral("select count(*) from %1.qn").arg(m_sSchema));
    ASSERT_TRUE(form.ResultDataSet());
}

TEST_F(QueryBuilderLive, PlanOfAJoinWithTheIndexesItUsed)
{
    if (!Postgres())
        GTEST_SKIP() << "no test server: VELQ_TEST_PG";
    // A local object of which the connection gets the address; it must stay alive until the saved
    // vendor is put back at the end.
    TIndexReportingPgVendorOp vendor;
    vendor.sSchema = m_sSchema;
    m_pPg->SetVendorOp(&vendor);
    TfrmActiveQueryBuilder &form = Form(*m_pPg);
    const QString sSql = QStringLiteral("select * from %1.qa a join %1.qn n on n.a = a.id where a.v = 3").arg(m_sSchema);
    form.SetSQL(sSql);
    // Runs inside exec() below, so the plan, the run and the page changes all take place while the
    // form is modal.
    WhenModal<TfrmActiveQueryBuilder>([&](TfrmActiveQueryBuilder &Form) {
        Form.pageControl->setCurrentIndex(aqbapExplain);
        EXPECT_EQ(Form.windowTitle(), QStringLiteral("実行計画 - クエリーの設計と分析"));
        ASSERT_GT(Form.treeExplain->topLevelItemCount(), 0);
        EXPECT_TRUE(Form.treeExplain->topLevelItem(0)->isExpanded());
        const QStringList ssMemo = Form.memoAdditionalInfo->toPlainText().split(u'\n');
        // The index named by the vendor is marked as used. The primary key is listed without a
        // mark, although no one reported it, so the page adds the table's other indexes itself. A
        // table with none gets a line saying so.
        EXPECT_EQ(ssMemo, (QStringList { m_sSchema + QStringLiteral(".qa  (a)"),
                              QStringLiteral("    qa_v (v)  ← 利用したインデックス"), QStringLiteral("    qa_pk (id)"),
                              QString(), m_sSchema + QStringLiteral(".qn"),
                              QStringLiteral("    ** インデックスはありません **") }))
            << ssMemo.join(u'|').toStdString();
        EXPECT_TRUE(Form.PlanText().endsWith(QStringLiteral("\r\n")));
        SaveShot(Form, QStringLiteral("query-builder-plan.png"));
        Form.pageControl->setCurrentIndex(aqbapRun);
        Form.btSqlRun->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Form.Running(); }, 20000));
        ASSERT_TRUE(Form.ResultDataSet());
        // v = 3 holds for the ids 3, 13, 23 and so on, and qn.a ends at 20, so just 3 and 13 join.
        EXPECT_EQ(Form.ResultDataSet()->RecordCount(), 2);
        SaveShot(Form, QStringLiteral("query-builder-run.png"));
        Form.pageControl->setCurrentIndex(aqbapSQL);
        // Planning and running must leave the statement as it was set.
        EXPECT_EQ(Form.memoSql->text(), sSql);
        SaveShot(Form, QStringLiteral("query-builder-sql.png"));
        Form.pageControl->setCurrentIndex(aqbapDesigner);
        Form.btCancel->click();
    });
    form.exec();
    EXPECT_TRUE(m_Shell.MessageBoxCalls.empty()) << m_Shell.MessageTexts().join(u'\n').toStdString();
    // Put back before the local vendor goes out of scope.
    m_pPg->SetVendorOp(m_pPgVendor);
}
