#include "core/MessageBoxFlags.h"
#include "editor/SqlQueryToolsFixture.h"
#include "table/CompareKeys.h"
#include "table/DataSetDiff.h"
#include "support/TestServers.h"

#include <QTabBar>

#include <gtest/gtest.h>

namespace {

class ResultCompare : public SqlQueryToolsTest
{
protected:
    // Each test has a table of its own, since tests run side by side.
    TKqExConnection &OpenPg(const QString &sTable)
    {
        const auto server = velqtest::FindServer(velqtest::kPostgres);
        TKqExConnection &connection
            = Open(QStringLiteral("pg"), velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), *server));
        Exec(connection, { QStringLiteral("drop table if exists %1").arg(sTable),
                             QStringLiteral("create table %1 (id int primary key, v text)").arg(sTable),
                             QStringLiteral("insert into %1 values (1, 'a'), (2, 'b'), (3, 'c')").arg(sTable) });
        return connection;
    }
};

TEST_F(ResultCompare, TwoRunsWithARowUpdatedBetween)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    static_cast<void>(server);
    SetOption(GlobalOption().SqlRunOption, roAll);
    TKqExConnection &connection = OpenPg(QStringLiteral("xc1"));
    TfrmSqlQuery &window = Window(connection);
    window.SetSql(QStringLiteral("select * from xc1 order by id;\nselect v, id from xc1 where id < 3 order by v;"));
    m_Shell.OnShowSqlCompareRun = [&](QWidget *pEditor, bool bDemand, bool &bOmit) {
        EXPECT_EQ(pEditor, &window);
        EXPECT_FALSE(bDemand);
        bOmit = true;
        EXPECT_TRUE(window.RunCompare1());
        EXPECT_EQ(window.tabDataSetList->count(), 0);
        EXPECT_EQ(window.CompareDataSetKeys(), QStringList({ "id", "v" }));
        connection.ExecuteSQL(QStringLiteral("update xc1 set v = 'B' where id = 2"));
        EXPECT_TRUE(window.RunCompare2());
        return IDOK;
    };
    QStringList ssDiff;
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
    EXPECT_TRUE(m_Shell.KeySelectCalls.empty());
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
    ASSERT_EQ(m_Shell.KeySelectCalls.size(), 1u);
    EXPECT_EQ(m_Shell.KeySelectCalls[0].sCaption, QStringLiteral("2番目"));
    EXPECT_EQ(LastMessage(), CompareText::OrderByAdvice);
    EXPECT_EQ(window.tabDataSetList->count(), 2);
    EXPECT_EQ(window.tabDataSetList->currentIndex(), 1);
    EXPECT_EQ(window.DataSet(), pShown);
    EXPECT_TRUE(window.CompareDataSetList().empty());

    // A re-run that yields fewer result sets fails naming both counts.
    m_Shell.OnShowSqlCompareRun = [&](QWidget *, bool, bool &) {
        Exec(connection, { QStringLiteral("drop table xc2") });
        window.RunCompareShown();
        return IDOK;
    };
    m_Shell.MessageBoxCalls.clear();
    EXPECT_THROW(window.menuSqlCompare2Click(), EVelqError);
    EXPECT_EQ(m_Shell.nComparePreviewCount, 1);
    EXPECT_EQ(window.tabDataSetList->count(), 2);
    EXPECT_TRUE(window.CompareDataSetList().empty());
}

} // namespace
