/*
 * Tests the plan window from the explain command down to the lines about indexes. Explain runs a
 * statement synchronously and returns the plan windows still open under the editor, so an empty
 * list means that no plan was shown. PostgreSQL, MySQL and SQLite connections supply real plans,
 * while Firebird and a missing table cover the paths that end in a message. The index lines are
 * tested without a window, from a hand-built list of table accesses. Plan windows are children of
 * the editor window, so tests close or delete one before they count again.
 */
#include "db/connection/ExplainTree.h"
#include "db/connection/native/FirebirdTestSupport.h"
#include "editor/ExplainPlan.h"
#include "editor/SqlQueryToolsFixture.h"
#include "editor/frmExplain.h"
#include "settings/Settings.h"
#include "sql/ParamManager.h"
#include "sql/editor/CodeAssistEditor.h"
#include "support/TestServers.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// The colour expected on a full table scan.
const QColor kRed(255, 40, 0);

class ExplainWindow : public SqlQueryToolsTest
{
protected:
    // Runs the explain command on the text; the plan windows it left open.
    QList<TfrmExplain *> Explain(TfrmSqlQuery &Window, const QString &sSql)
    {
        Window.SetSql(sSql);
        // The fixture's run option picks the statement at the caret, so the caret goes to the
        // start of the text.
        Window.SetCaretPos(1);
        Window.RunQuery(rmExplain, false);
        // Deferred deletions wait for an event loop that does not run here. Delivering them now
        // removes windows that have asked to be deleted, so that findChildren does not return
        // them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return Window.findChildren<TfrmExplain *>();
    }

    // The plan lines that hold the text, in tree order.
    static QList<QTreeWidgetItem *> Lines(const TfrmExplain &Form, const QString &sText)
    {
        // Qt's contains match ignores case unless told otherwise, and the recursive flag reaches
        // nested plan steps.
        return Form.treeExplain->findItems(sText, Qt::MatchContains | Qt::MatchRecursive);
    }

    static void ExpectShownExpandedFirstSelected(const TfrmExplain &Form)
    {
        EXPECT_TRUE(Form.isVisible());
        // Stops the helper before it reads the first item of an empty tree. An ASSERT leaves just
        // this function, so the calling test goes on.
        ASSERT_GT(Form.treeExplain->topLevelItemCount(), 0);
        EXPECT_EQ(Form.treeExplain->currentItem(), Form.treeExplain->topLevelItem(0));
        for (QTreeWidgetItemIterator it(Form.treeExplain); *it; ++it) {
            if ((*it)->childCount() > 0) {
                EXPECT_TRUE((*it)->isExpanded()) << (*it)->text(0).toStdString();
            }
        }
    }

    // Tells whether the index check box's choice was written to the settings. The tests expect no
    // such value after windows in which the box was hidden.
    static bool ShowIndexInfoStored()
    {
        return CreateSettings(SettingsHost().m_sSettingsRoot + QStringLiteral("Explain"), true)
            ->ValueExists(QStringLiteral("ShowIndexInfo"));
    }
};

TEST_F(ExplainWindow, PostgreSqlHashJoinMarkedAndMarkerPatterns)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    TKqExConnection &connection
        = Open(QStringLiteral("pg"), velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), server));
    // The planner picks a join method from table statistics. 2000 rows a side and the analyze runs
    // make a hash join over two sequential scans its choice, which the checks below rely on.
    Exec(connection, { QStringLiteral("drop table if exists xa, xb"), QStringLiteral("create table xa (id int primary key, v text)"),
                         QStringLiteral("create table xb (id int, w text)"),
                         QStringLiteral("insert into xa select g, 'a' from generate_series(1, 2000) g"),
                         QStringLiteral("insert into xb select g, 'b' from generate_series(1, 2000) g"),
                         QStringLiteral("analyze xa"), QStringLiteral("analyze xb") });
    TfrmSqlQuery &window = Window(connection);
    const QList<TfrmExplain *> forms = Explain(window, QStringLiteral("select * from xa join xb on xa.id = xb.id"));
    ASSERT_EQ(forms.size(), 1);
    TfrmExplain &form = *forms.front();
    ExpectShownExpandedFirstSelected(form);
    EXPECT_TRUE(form.btAiAssistant->isVisible());
    EXPECT_TRUE(form.ckShowIndexInfo->isHidden());
    EXPECT_TRUE(form.memoAdditionalInfo->isHidden());

    const QList<QTreeWidgetItem *> joins = Lines(form, QStringLiteral("Hash Join"));
    ASSERT_EQ(joins.size(), 1);
    const QList<QTreeWidgetItem *> scans = Lines(form, QStringLiteral("Seq Scan"));
    ASSERT_FALSE(scans.isEmpty());
    EXPECT_EQ(form.NodeMarkColor(scans.front()), kRed);
    // An invalid colour means the step has no mark.
    EXPECT_FALSE(form.NodeMarkColor(joins.front()).isValid());

    form.txMarker->setText(QStringLiteral("/join/"));
    // Slashes make the marker a pattern. In "Hash Join" the match starts at index 5 and is 4 long,
    // and the lower-case pattern finds the capital J.
    EXPECT_EQ(form.NodeMarkerSpan(joins.front()), std::make_pair(qsizetype(5), qsizetype(4)));
    SaveShot(form, QStringLiteral("explain.png"));
    const QColor normal = form.txMarker->palette().color(QPalette::Base);
    // The open parenthesis makes the pattern invalid: the field changes its background and nothing
    // is marked, shown by a start of -1.
    form.txMarker->setText(QStringLiteral("/(/"));
    EXPECT_EQ(form.txMarker->palette().color(QPalette::Base), QColor(255, 153, 160));
    EXPECT_EQ(form.NodeMarkerSpan(joins.front()).first, -1);
    form.txMarker->clear();
    EXPECT_EQ(form.txMarker->palette().color(QPalette::Base), normal);

    // Taken now because the window is gone after the hand-over below, and the question is compared
    // with this text.
    const QString sText = form.ToText();
    EXPECT_TRUE(sText.startsWith(form.treeExplain->topLevelItem(0)->text(0))) << sText.toStdString();
    // Nested steps start on a new line with a branch sign.
    EXPECT_TRUE(sText.contains(QStringLiteral("\r\n +-"))) << sText.toStdString();

    // Handing the plan to the AI pane closes the window.
    GlobalOption().AiEnabled = true;
    // QPointer turns null when the window is destroyed, so it can be tested afterwards where the
    // reference form could not.
    QPointer<TfrmExplain> pForm(&form);
    form.btAiAssistant->click();
    GlobalOption().AiEnabled = false;
    ASSERT_EQ(m_Shell.AiQuestions.size(), 1u);
    EXPECT_EQ(m_Shell.AiQuestions.front(), ExplainAiQuestion(QStringLiteral("select * from xa join xb on xa.id = xb.id"), sText));
    // The window is deleted through a posted event, which has to be delivered before the pointer
    // is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(pForm.isNull());
    EXPECT_FALSE(ShowIndexInfoStored());
}

TEST_F(ExplainWindow, PostgreSqlParameterAndFailures)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    TKqExConnection &connection
        = Open(QStringLiteral("pg"), velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), server));
    Exec(connection, { QStringLiteral("drop table if exists xp"), QStringLiteral("create table xp (id int primary key)") });
    // Lets :id be read as a parameter; the fixture puts the mode back after the test.
    SetOption(GlobalOption().SqlParameterMode, spmCollon);
    // The value is given as text with an integer type, to suit the integer key it is compared
    // with.
    GetParamManager().SetParameter(QStringLiteral("id"), QStringLiteral("3"), false, ftInteger);
    TfrmSqlQuery &window = Window(connection);
    QList<TfrmExplain *> forms = Explain(window, QStringLiteral("select * from xp where id = :id"));
    ASSERT_EQ(forms.size(), 1);
    EXPECT_FALSE(Lines(*forms.front(), QStringLiteral("xp")).isEmpty());
    // Closed and flushed so that the next Explain call counts just its own windows.
    forms.front()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A missing table: the server's error, then the advice; no window stays.
    m_Shell.MessageBoxCalls.clear();
    forms = Explain(window, QStringLiteral("select * from no_such_table_x"));
    EXPECT_TRUE(forms.isEmpty());
    ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 2u);
    EXPECT_TRUE(m_Shell.MessageBoxCalls[0].sText.contains(QStringLiteral("no_such_table_x")));
    EXPECT_EQ(m_Shell.MessageBoxCalls[1].sText, ExplainText::FailureAdvice());
}

TEST_F(ExplainWindow, MariaDbAndSqlitePlans)
{
    TKqExConnection &lite = Open(QStringLiteral("lite"),
        QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + m_Dir.filePath(QStringLiteral("plan.db")));
    Exec(lite, { QStringLiteral("create table t (id integer primary key, v text)") });
    TfrmSqlQuery &window = Window(lite);
    QList<TfrmExplain *> forms = Explain(window, QStringLiteral("select * from t where v = 'x'"));
    ASSERT_EQ(forms.size(), 1);
    ExpectShownExpandedFirstSelected(*forms.front());
    EXPECT_TRUE(forms.front()->ckShowIndexInfo->isHidden());
    delete forms.front();
    // Asked after the window is deleted, so a value written on closing would be noticed too.
    EXPECT_FALSE(ShowIndexInfoStored());
    // Destroys the SQLite editor and its children now, rather than when Window() assigns the next
    // one.
    m_Window.reset();

    VELQ_TEST_SERVER(server, velqtest::kMySql);
    TKqExConnection &my = Open(QStringLiteral("my"), velqtest::NativeServerDefinition(QStringLiteral("MySQL"), server));
    Exec(my, { QStringLiteral("drop table if exists xm"), QStringLiteral("create table xm (id int primary key, v text)") });
    TfrmSqlQuery &myWindow = Window(my);
    forms = Explain(myWindow, QStringLiteral("select * from xm where v = 'x'"));
    ASSERT_EQ(forms.size(), 1);
    ExpectShownExpandedFirstSelected(*forms.front());
}

// The plan of a shown result set, from the grid's pop-up and from the result
// panel's button, has no AI hand-over.
TEST_F(ExplainWindow, PlanOfAResultTabHasNoAiButton)
{
    TKqExConnection &lite = Open(QStringLiteral("lite"),
        QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + m_Dir.filePath(QStringLiteral("tab.db")));
    Exec(lite, { QStringLiteral("create table t (id integer primary key, v text)") });
    TfrmSqlQuery &window = Window(lite);
    // Two statements are given but one result tab is expected, since the run takes the statement
    // at the caret.
    window.SetSql(QStringLiteral("select * from t where v = 'x';\nselect id from t where id = 1;"));
    ASSERT_TRUE(window.RunQuery(rmNormalRun, false));
    // With the editor empty, the plan has to come from the SQL kept with the result.
    window.SetSql(QString());
    ASSERT_EQ(window.tabDataSetList->count(), 1);
    // Both ways in must behave alike, so the same checks run after the menu action and after the
    // button.
    for (const auto &click : std::vector<std::function<void()>> {
             [&] { window.findChild<QAction *>(QStringLiteral("popmenuDBGridExplain"))->trigger(); },
             [&] { window.btResultSetExplain->click(); } }) {
        click();
        const QList<TfrmExplain *> forms = window.findChildren<TfrmExplain *>();
        ASSERT_EQ(forms.size(), 1);
        ExpectShownExpandedFirstSelected(*forms.front());
        EXPECT_TRUE(forms.front()->btAiAssistant->isHidden());
        // The statement is shown without its semicolon and without the second one.
        EXPECT_EQ(forms.front()->memoSql->text(), QStringLiteral("select * from t where v = 'x'"));
        // Removed at once, or the second pass would find two windows.
        delete forms.front();
    }
}

TEST_F(ExplainWindow, FirebirdHasNoPlans)
{
    VELQ_TEST_SERVER(fb, velqtest::kFirebirdEmbedded);
    const QString sFile = QDir(fb.Value(QStringLiteral("dir"))).filePath(QStringLiteral("explain.fdb"));
    // The file lies in the server's folder rather than the test's own, so one left by an earlier
    // run is removed before the database is created.
    QFile::remove(sFile);
    CreateFirebirdDatabase(sFile, QStringLiteral("SYSDBA"), QString());
    TKqExConnection &connection
        = Open(QStringLiteral("fb"), QStringLiteral("ProviderName=Interbase;UserName=SYSDBA;Database=") + sFile);
    TfrmSqlQuery &window = Window(connection);
    EXPECT_TRUE(Explain(window, QStringLiteral("select 1 from rdb$database")).isEmpty());
    EXPECT_EQ(LastMessage(), ExplainText::NotSupported);
}

TEST_F(ExplainWindow, IndexLinesOnPostgreSql)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    TKqExConnection &connection
        = Open(QStringLiteral("pg"), velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), server));
    // xi has a key, a second index and a comment, while xn has none of these, so both forms of
    // output appear.
    Exec(connection, { QStringLiteral("drop table if exists xi, xn"),
                         QStringLiteral("create table xi (id int constraint xi_pk primary key, v int)"),
                         QStringLiteral("create index xi_v on xi (v)"), QStringLiteral("comment on table xi is '索引表'"),
                         QStringLiteral("create table xn (a int)") });
    // Makes the connection read its table list afresh, so that the tables just created are found.
    connection.ClearTableListCache();
    TExplainInfo info;
    // Built by hand so that the test does not depend on which index the planner would pick.
    auto used = std::make_shared<TExplainTableAccess>();
    used->TableName = QStringLiteral("public.xi");
    used->TableAlias = QStringLiteral("t");
    used->IndexNames = { QStringLiteral("public.xi_v") };
    auto bare = std::make_shared<TExplainTableAccess>();
    // No schema and no alias here, unlike the first entry.
    bare->TableName = QStringLiteral("xn");
    info.TableAccessList() << used << bare;
    const QStringList ssLines = ExplainIndexInfoLines(connection, info);
    // Guards the indexed reads below and prints the lines if the count is off.
    ASSERT_EQ(ssLines.size(), 6) << ssLines.join(u'|').toStdString();
    EXPECT_EQ(ssLines[0], QStringLiteral("public.xi  (t)  索引表"));
    // The used index comes before the primary key and is flagged. It was named with its schema,
    // but is listed without it.
    EXPECT_EQ(ssLines[1], QStringLiteral("    xi_v (v)  ← 利用したインデックス"));
    EXPECT_EQ(ssLines[2], QStringLiteral("    xi_pk (id)"));
    // An empty line separates the tables.
    EXPECT_EQ(ssLines[3], QString());
    EXPECT_EQ(ssLines[4], QStringLiteral("xn"));
    EXPECT_EQ(ssLines[5], QStringLiteral("    ** インデックスはありません **"));
}

} // namespace
