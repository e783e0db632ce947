/*
 * Tests running a single common table expression out of a statement, first through the query
 * window against PostgreSQL and SQLite, then on the dialog alone. The window tests install a hook
 * that receives the dialog, operates its controls and returns its result, so the run continues as
 * it would after a user's choice. They then check the rewritten SQL, the rows and the history of
 * conditions kept per data source.
 */
#include "core/Utils.h"
#include "db/connection/DataSourceStore.h"
#include "editor/SqlQueryToolsFixture.h"
#include "editor/frmRunCTE.h"
#include "sql/RunCteQuery.h"
#include "sql/editor/CodeAssistEditor.h"
#include "support/TestServers.h"

#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The final select reads a, whose only value is 1. A result of 2 can therefore come only from a
// rewrite that selects from b.
const QString kCte = QStringLiteral("with a as (select 1 as k), b as (select 2 as k, 'bee' as s)\nselect * from a");

class RunCteWindow : public SqlQueryToolsTest
{
protected:
    // Runs the CTE command; the dialog picks b with the condition and runs.
    void RunB(TfrmSqlQuery &Window, const QString &sCondition)
    {
        // Both aliases must be listed in statement order, since row 1 is taken to be b.
        Window.OnShowRunCTE = [sCondition](TfrmRunCTE &Dialog) {
            EXPECT_EQ(Dialog.lstAlias->count(), 2);
            Dialog.lstAlias->setCurrentRow(1);
            Dialog.memoWhere->setText(sCondition);
            Dialog.btOk->click();
            return Dialog.result();
        };
        Window.SetSql(kCte);
        Window.SetCaretPos(1);
        ASSERT_TRUE(Window.RunQuery(rmRunCTE, false));
        WaitIdle(Window);
    }

    static void ExpectRowOfB(TfrmSqlQuery &Window)
    {
        ASSERT_EQ(Window.DataSetList().size(), 1u);
        TDataSet &dataSet = *Window.DataSetList()[0]->DataSet;
        EXPECT_EQ(dataSet.RecordCount(), 1);
        EXPECT_EQ(dataSet.Fields(0)->AsString(), QStringLiteral("2"));
        // The final select is replaced by one from the chosen alias, set off by a CR LF.
        EXPECT_TRUE(Window.DataSetList()[0]->Sql.contains(QStringLiteral("\r\nSELECT * FROM b")))
            << Window.DataSetList()[0]->Sql.toStdString();
    }
};

TEST_F(RunCteWindow, PostgreSqlRunsTheChosenCteAndRemembersTheCondition)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    TKqExConnection &connection
        = Open(QStringLiteral("pg"), velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), server));
    TfrmSqlQuery &window = Window(connection);
    RunB(window, QStringLiteral("WHERE s = 'bee'\r\n  AND k > 1"));
    ExpectRowOfB(window);
    // The history is read from the key of this data source. Its entries are stored with escaped
    // line breaks, so they are unescaped before comparing.
    const QStringList ssHistory = TRunCteHistory(DataSourceParamsKeyPath(QStringLiteral("pg"))).Read();
    ASSERT_EQ(ssHistory.size(), 1);
    EXPECT_EQ(UnescapeLineBreaks(ssHistory.front()), QStringLiteral("WHERE s = 'bee'\r\n  AND k > 1"));

    // The history comes back by Ctrl+H with its line breaks; Esc cancels the
    // run without a word.
    window.OnShowRunCTE = [](TfrmRunCTE &Dialog) {
        Dialog.OnShowHistories = [](TfrmHistories &Histories) {
            EXPECT_EQ(Histories.ltHistories->count(), 1);
            Histories.ltHistories->setCurrentRow(0);
            return int(QDialog::Accepted);
        };
        // Ctrl+H opens the history dialog, whose own hook above picks the single entry.
        QTest::keyClick(Dialog.memoWhere, Qt::Key_H, Qt::ControlModifier);
        EXPECT_EQ(Dialog.memoWhere->text(), QStringLiteral("WHERE s = 'bee'\r\n  AND k > 1"));
        QTest::keyClick(Dialog.memoWhere, Qt::Key_Escape);
        return Dialog.result();
    };
    m_Shell.MessageBoxCalls.clear();
    // A cancelled dialog surfaces as EVelqAbort, which callers must tell apart from a real error.
    EXPECT_THROW(window.RunQuery(rmRunCTE, false), EVelqAbort);
    EXPECT_TRUE(m_Shell.MessageBoxCalls.empty());
}

TEST_F(RunCteWindow, SqliteRunsTheChosenCteAndRejectsPlainQueries)
{
    TKqExConnection &connection = Open(QStringLiteral("lite"),
        QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + m_Dir.filePath(QStringLiteral("cte.db")));
    TfrmSqlQuery &window = Window(connection);
    // "WHERE " with nothing after it counts as no condition: the query still runs, and the history
    // stays empty.
    RunB(window, QStringLiteral("WHERE "));
    ExpectRowOfB(window);
    EXPECT_TRUE(TRunCteHistory(DataSourceParamsKeyPath(QStringLiteral("lite"))).Read().isEmpty());

    window.SetSql(QStringLiteral("select 1"));
    try {
        window.RunQuery(rmRunCTE, false);
        ADD_FAILURE() << "a plain query ran as a CTE test";
    } catch (const EVelqError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("このクエリは共通表式(CTE)ではありません。"));
    }
}

TEST(RunCteDialog, CtrlEnterRunsAndBothModifiersDoNothing)
{
    TSqlData sqlData;
    sqlData.SetSql(kCte);
    TfrmRunCTE dialog;
    dialog.Prepare(nullptr, sqlData, { QStringLiteral("a"), QStringLiteral("b") }, QStringLiteral("a"), cammPrefixMatch);
    EXPECT_EQ(dialog.GetSelectedCTE(), QStringLiteral("a"));
    // Position 6 is just behind the prefilled "WHERE ", ready for typing.
    EXPECT_EQ(dialog.memoWhere->SelStart(), 6);
    dialog.rbDataType_Count->setChecked(true);
    EXPECT_EQ(dialog.GetSql(), QStringLiteral("with a as (select 1 as k), b as (select 2 as k, 'bee' as s)\n\r\nSELECT count(*) FROM a"));
    QTest::keyClick(dialog.memoWhere, Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
    // A dialog that has not been closed reports 0, so together with the unchanged text this shows
    // that the key neither ran the query nor added a line.
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(dialog.memoWhere->text(), QStringLiteral("WHERE "));
    QTest::keyClick(dialog.memoWhere, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
}

} // namespace
