/*
 * Drives the query window's compare commands through a fake shell whose hooks stand in for the run
 * dialog, the key dialog and the preview. A menu command calls the run hook, which performs the
 * runs as a user would; the window then hands both lists of result sets and their keys to the
 * preview hook, where the tests diff them. The later fixture arms a result set in one window and
 * compares it from another, with the armed set known to the shared TCrossCompare instance.
 */
#include "core/MessageBoxFlags.h"
#include "editor/SqlQueryToolsFixture.h"
#include "table/CompareKeys.h"
#include "table/DataSetDiff.h"
#include "support/TestServers.h"
#include "transfer/DBFriendOfExcel.h"

#include <QTabBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class ResultCompare : public SqlQueryToolsTest
{
protected:
    // Each test has a table of its own, since tests run side by side.
    TKqExConnection &OpenPg(const QString &sTable)
    {
        // The lookup result is dereferenced here, so a test has to go through VELQ_TEST_SERVER
        // before it calls this.
        const auto server = velqtest::FindServer(velqtest::kPostgres);
        TKqExConnection &connection
            = Open(QStringLiteral("pg"), velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), *server));
        // The drop comes first because the table outlives the test, and a later run would
        // otherwise fail on create table.
        Exec(connection, { QStringLiteral("drop table if exists %1").arg(sTable),
                             QStringLiteral("create table %1 (id int primary key, v text)").arg(sTable),
                             QStringLiteral("insert into %1 values (1, 'a'), (2, 'b'), (3, 'c')").arg(sTable) });
        return connection;
    }
};

TEST_F(ResultCompare, TwoRunsWithARowUpdatedBetween)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    // OpenPg finds the server itself, so the macro's variable is only marked as used.
    static_cast<void>(server);
    SetOption(GlobalOption().SqlRunOption, roAll);
    TKqExConnection &connection = OpenPg(QStringLiteral("xc1"));
    TfrmSqlQuery &window = Window(connection);
    window.SetSql(QStringLiteral("select * from xc1 order by id;\nselect v, id from xc1 where id < 3 order by v;"));
    // Plays the run dialog: first run, a change to row 2, second run. The hook returns a value, so
    // it uses EXPECT; ASSERT would not compile here.
    m_Shell.OnShowSqlCompareRun = [&](QWidget *pEditor, bool bDemand, bool &bOmit) {
        EXPECT_EQ(pEditor, &window);
        EXPECT_FALSE(bDemand);
        bOmit = true;
        EXPECT_TRUE(window.RunCompare1());
        EXPECT_EQ(window.tabDataSetList->count(), 0);
        // The keys come one per statement from its ORDER BY: id from the first, v from the second.
        EXPECT_EQ(window.CompareDataSetKeys(), QStringList({ "id", "v" }));
        connection.ExecuteSQL(QStringLiteral("update xc1 set v = 'B' where id = 2"));
        EXPECT_TRUE(window.RunCompare2());
        return IDOK;
    };
    QStringList ssDiff;
    // This hook returns void, so ASSERT is allowed, but a failure leaves only the hook. ssDiff
    // then stays empty and the check after the command fails as well.
    m_Shell.OnShowSqlComparePreview = [&](const QList<TDataSet *> &lst1, const QList<TDataSet *> &lst2, const QStringList &ssKeys) {
        ASSERT_EQ(lst1.size(), 2);
        ASSERT_EQ(lst2.size(), 2);
        EXPECT_EQ(ssKeys, QStringList({ "id", "v" }));
        lst1[0]->First();
        lst2[0]->First();
        ssDiff = TDataSetDiff().CreateDiff(*lst1[0], *lst2[0], ssKeys[0]);
    };
    window.menuSqlCompareClick();
    EXPECT_EQ(m_Shell.nComparePreviewCount, 1);
    // Both statements have an ORDER BY, so the user is not asked for keys.
    EXPECT_TRUE(m_Shell.KeySelectCalls.empty());
    // The first pair is matched by id. Ids 1, 2 and 3 are in both runs, which gives three entries,
    // and row 2 gets the same one as its neighbours although v went from b to B.
    EXPECT_EQ(ssDiff, QStringList({ "3", "3", "3" }));
    EXPECT_TRUE(window.DataSetList().empty());
    EXPECT_TRUE(window.CompareDataSetList().empty());
}

TEST_F(ResultCompare, ShownResultSetsStayAndFewerSetsFail)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    static_cast<void>(server);
    SetOption(GlobalOption().SqlRunOption, roAll);
    TKqExConnection &connection = OpenPg(QStringLiteral("xc2"));
    TfrmSqlQuery &window = Window(connection);
    Run(window, QStringLiteral("select * from xc2 order by id;\nselect v from xc2;"), false);
    ASSERT_EQ(window.tabDataSetList->count(), 2);
    window.tabDataSetList->setCurrentIndex(1);
    // Kept to show later that the very same object is still displayed, not a copy from the re-run.
    TDataSet *pShown = window.DataSet();

    // The second result set has no keys: the advice, then the key dialog.
    m_Shell.OnShowSqlCompareRun = [&](QWidget *, bool bDemand, bool &bOmit) {
        EXPECT_TRUE(bDemand);
        bOmit = true;
        window.RunCompareShown();
        return IDOK;
    };
    window.menuSqlCompare2Click();
    EXPECT_EQ(m_Shell.nComparePreviewCount, 1);
    // The first statement's ORDER BY supplies its key, so the one call is for the second
    // statement, as the caption says.
    ASSERT_EQ(m_Shell.KeySelectCalls.size(), 1u);
    EXPECT_EQ(m_Shell.KeySelectCalls[0].sCaption, QStringLiteral("2番目"));
    EXPECT_EQ(LastMessage(), CompareText::OrderByAdvice);
    EXPECT_EQ(window.tabDataSetList->count(), 2);
    EXPECT_EQ(window.tabDataSetList->currentIndex(), 1);
    EXPECT_EQ(window.DataSet(), pShown);
    EXPECT_TRUE(window.CompareDataSetList().empty());

    // A re-run that yields fewer result sets fails naming both counts.
    m_Shell.OnShowSqlCompareRun = [&](QWidget *, bool, bool &) {
        // With xc2 gone neither select can return a set, against the two that are shown.
        Exec(connection, { QStringLiteral("drop table xc2") });
        window.RunCompareShown();
        return IDOK;
    };
    m_Shell.MessageBoxCalls.clear();
    EXPECT_THROW(window.menuSqlCompare2Click(), EVelqError);
    // The count of 1 dates from the comparison above, so the failed one opened no preview, and
    // both tabs survive it.
    EXPECT_EQ(m_Shell.nComparePreviewCount, 1);
    EXPECT_EQ(window.tabDataSetList->count(), 2);
    EXPECT_TRUE(window.CompareDataSetList().empty());
}

// The main window is minimised for a comparison unless a custom style is
// active, and comes back as it was however the command ends.
TEST_F(ResultCompare, MainWindowMinimisedOnlyWithTheSystemStyle)
{
    TKqExConnection &connection = Open(QStringLiteral("lite"),
        QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + m_Dir.filePath(QStringLiteral("m.db")));
    TfrmSqlQuery &window = Window(connection);
    QWidget mainWindow;
    mainWindow.show();
    m_Shell.pMainWindow = &mainWindow;
    for (const bool bCustomStyle : { false, true }) {
        m_Shell.bCustomStyle = bCustomStyle;
        bool bMinimizedDuringRun = false;
        m_Shell.OnShowSqlCompareRun = [&](QWidget *, bool, bool &) {
            // Sampled inside the hook, because the window is back to normal by the time the
            // command returns.
            bMinimizedDuringRun = mainWindow.isMinimized();
            return IDCANCEL;
        };
        window.menuSqlCompareClick();
        EXPECT_EQ(bMinimizedDuringRun, !bCustomStyle);
        EXPECT_FALSE(mainWindow.isMinimized());
    }
    // The widget is local while m_Shell belongs to the fixture, so the pointer must not stay
    // behind.
    m_Shell.pMainWindow = nullptr;
}

// Result sets of two SQLite windows: the first armed by one window is
// compared with, or cancelled from, any window; closing its window or its
// result set disarms it.
class CrossCompare : public ResultCompare
{
protected:
    // The order matters: the first window queries before the update and the second after it, so
    // row 2 was read with v = 'a row' value b on one side and B on the other.
    void SetUp() override
    {
        ResultCompare::SetUp();
        SetOption(GlobalOption().SqlRunOption, roAll);
        TKqExConnection &connection = Open(QStringLiteral("lite"),
            QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + m_Dir.filePath(QStringLiteral("x.db")));
        Exec(connection, { QStringLiteral("create table t (id int primary key, v text)"),
                             QStringLiteral("insert into t values (1, 'a'), (2, 'b')") });
        m_pFirst = &Window(connection);
        Run(*m_pFirst, QStringLiteral("select id, v from t order by id;\nselect v from t;"), false);
        Exec(connection, { QStringLiteral("update t set v = 'B' where id = 2") });
        m_Second = std::make_unique<TfrmSqlQuery>(std::make_unique<TFakeSqlQueryHost>(m_State));
        m_Second->resize(900, 600);
        m_Second->ShowEx(&connection);
        Run(*m_Second, QStringLiteral("select id, v from t order by id, v"), false);
    }

    void TearDown() override
    {
        // The second window uses the connection and state of the base fixture, so it has to go
        // before they are torn down. After a test that has already reset it, this does nothing.
        m_Second.reset();
        ResultCompare::TearDown();
    }

    // The compare button's caption in each window, empty while hidden.
    std::pair<QString, QString> Captions() const
    {
        // isHidden reads the button's own hidden flag, so a button counts as present even when its
        // window is not on screen.
        const auto caption
            = [](const TfrmSqlQuery &Window) { return Window.btCompare->isHidden() ? QString() : Window.btCompare->text(); };
        return { caption(*m_pFirst), caption(*m_Second) };
    }

    TfrmSqlQuery *m_pFirst = nullptr;
    std::unique_ptr<TfrmSqlQuery> m_Second;
};

TEST_F(CrossCompare, ArmedCaptionsFollowWindowAndTab)
{
    using P = std::pair<QString, QString>;
    ASSERT_EQ(m_pFirst->tabDataSetList->count(), 2);
    // A default pair means that both buttons are hidden, the state while nothing is armed.
    EXPECT_EQ(Captions(), P());
    m_pFirst->tabDataSetList->setCurrentIndex(0);
    m_pFirst->findChild<QAction *>(QStringLiteral("menuSqlCompare3"))->trigger();
    EXPECT_EQ(Captions(), P(CompareText::CancelCaption, CompareText::CompareCaption));
    // Only the armed set offers Cancel; the other tab of the same window offers Compare.
    m_pFirst->tabDataSetList->setCurrentIndex(1);
    EXPECT_EQ(Captions(), P(CompareText::CompareCaption, CompareText::CompareCaption));

    // A result set of another shape cannot be compared; it stays armed.
    m_pFirst->btCompare->click();
    // The shown set has the single column v, while the armed one has id and v.
    EXPECT_EQ(LastMessage(), CompareText::ShapeMismatch);
    EXPECT_EQ(m_Shell.nComparePreviewCount, 0);
    m_pFirst->tabDataSetList->setCurrentIndex(0);
    EXPECT_EQ(Captions(), P(CompareText::CancelCaption, CompareText::CompareCaption));
    SaveShot(*m_Second, QStringLiteral("compare-armed.png"));

    // The other window compares: keys from its ORDER BY that the first side
    // has, the first side before, its own set after.
    m_Shell.OnSelectCompareKeys = [](TDataSet &, const QString &, const QString &, const QString &) {
        // Plays a user who narrows the offered keys id,v to id.
        return QStringLiteral("id");
    };
    QStringList ssDiff;
    m_Shell.OnShowSqlComparePreview = [&](const QList<TDataSet *> &lst1, const QList<TDataSet *> &lst2, const QStringList &ssKeys) {
        ASSERT_EQ(lst1.size(), 1);
        ASSERT_EQ(lst2.size(), 1);
        EXPECT_EQ(lst1[0], m_pFirst->DataSet());
        EXPECT_EQ(lst2[0], m_Second->DataSet());
        lst1[0]->First();
        lst2[0]->First();
        ssDiff = TDataSetDiff().CreateDiff(*lst1[0], *lst2[0], ssKeys[0]);
    };
    // A title left from earlier use must not reach the comparison, so the command is expected to
    // clear it.
    m_Second->ExcelComponent().SetDataTitle(QStringLiteral("left over"));
    m_Second->btCompare->click();
    EXPECT_TRUE(m_Second->ExcelComponent().DataTitle().isEmpty());
    ASSERT_EQ(m_Shell.KeySelectCalls.size(), 1u);
    EXPECT_EQ(m_Shell.KeySelectCalls[0].sKeys, QStringLiteral("id,v"));
    EXPECT_EQ(m_Shell.KeySelectCalls[0].sCaption, QStringLiteral("1番目"));
    EXPECT_EQ(m_Shell.KeySelectCalls[0].sSql, QStringLiteral("select id, v from t order by id, v"));
    EXPECT_EQ(m_Shell.nComparePreviewCount, 1);
    // Matched by id alone, both rows pair up, even row 2 with its changed v.
    EXPECT_EQ(ssDiff, QStringList({ "3", "3" }));
    EXPECT_EQ(Captions(), P());

    // Pressed on the armed result set itself, the comparison is cancelled.
    m_pFirst->menuSqlCompare3Click();
    // The first window is still on tab 0, so this press meets the set just armed, and the preview
    // count stays at 1.
    m_pFirst->btCompare->click();
    EXPECT_EQ(Captions(), P());
    EXPECT_EQ(m_Shell.nComparePreviewCount, 1);
}

TEST_F(CrossCompare, ClearedWithItsResultSetOrWindow)
{
    using P = std::pair<QString, QString>;
    m_pFirst->menuSqlCompare3Click();
    // One set is armed at a time: arming the second window's set replaces the first's.
    m_Second->menuSqlCompare3Click();
    EXPECT_EQ(Captions(), P(CompareText::CompareCaption, CompareText::CancelCaption));

    // A new run of the first window leaves the second's set armed.
    Run(*m_pFirst, QStringLiteral("select 1"), false);
    EXPECT_EQ(Captions(), P(CompareText::CompareCaption, CompareText::CancelCaption));
    // A new run of the armed window closes its set.
    Run(*m_Second, QStringLiteral("select 2"), false);
    EXPECT_EQ(Captions(), P());
    EXPECT_FALSE(TCrossCompare::Instance().Armed());

    m_Second->menuSqlCompare3Click();
    // Destroying the window disarms its set, and the button in the remaining window hides.
    m_Second.reset();
    EXPECT_FALSE(TCrossCompare::Instance().Armed());
    EXPECT_TRUE(m_pFirst->btCompare->isHidden());
}

} // namespace
