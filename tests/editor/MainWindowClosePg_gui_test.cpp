/*
 * Closes the main window against a real PostgreSQL server while its connections are still at work.
 * Each test keeps a separate connection, Check, outside the window, to see what the server holds
 * after the close. Start() opens the window on the databases a test names, and message box answers
 * are queued in m_Fake before the close that needs them.
 */
#include "core/MessageBoxFlags.h"
#include "db/connection/DataSourceStore.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "editor/frmSqlQuery.h"
#include "settings/KqOption.h"
#include "settings/SettingsHost.h"
#include "shell/MainWindowServerFixture.h"
#include "shell/frmAppCloseConfirm.h"
#include "shell/frmLogin.h"
#include "shell/frmSqlEx.h"
#include "ui/components/ModalResult.h"

#include "support/FakeConnectionProvider.h"
#include "support/LogCapture.h"
#include "support/TestServers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class MainWindowClosePg : public MainWindowServerFixture
{
protected:
    TfrmSqlEx &Start(const QString &sDefinition, const QStringList &ssNames)
    {
        QList<std::pair<QString, QString>> Databases;
        // All names get the same definition, so they are separate connections to one server.
        for (const QString &sName : ssNames)
            Databases.append({ sName, sDefinition });
        return StartWindow(Databases, [](TfrmSqlEx &Window) { RegisterSqlQueryDocument(Window); });
    }
};

} // namespace

TEST_F(MainWindowClosePg, TransactionsRollBackOnlyWhenTheUserAgrees)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    const QString sDefinition = velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), pg);
    const auto Check = Outside(sDefinition);
    // A table left by a broken-off run would make the create fail. It is made from outside the
    // window so that the rollbacks there cannot take it away.
    Check->ExecuteSQL(QStringLiteral("drop table if exists close_rows"));
    Check->ExecuteSQL(QStringLiteral("create table close_rows (x int)"));
    TfrmSqlEx &Window = Start(sDefinition, { QStringLiteral("pg1"), QStringLiteral("pg2") });
    for (const QString &sName : { QStringLiteral("pg1"), QStringLiteral("pg2") }) {
        Window.BeginTrans(sName);
        Window.GetConnection(sName)->ExecuteSQL(QStringLiteral("insert into close_rows values (1)"));
    }

    TLogCapture Log;
    m_Fake.Answers.push_back(IDCANCEL);
    Window.close();
    EXPECT_TRUE(Window.isVisible());
    EXPECT_TRUE(Log.Lines(QStringLiteral("I")).contains(QStringLiteral("TfrmSqlEx.FormCloseQuery() cancel (in transaction)")));
    for (const QString &sName : { QStringLiteral("pg1"), QStringLiteral("pg2") }) {
        ASSERT_NE(Window.GetConnection(sName), nullptr);
        EXPECT_TRUE(Window.GetConnection(sName)->InTransaction());
    }

    m_Fake.MessageBoxCalls.clear();
    m_Fake.Answers.push_back(IDOK);
    Window.close();
    EXPECT_FALSE(Window.isVisible());
    // One question, however many transactions.
    EXPECT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    // A commit would have left one row per connection, 2 in all; 0 shows that both were rolled
    // back.
    EXPECT_EQ(Check->Query1(QStringLiteral("select count(*) from close_rows")), QStringLiteral("0"));
    Check->ExecuteSQL(QStringLiteral("drop table close_rows"));
}

TEST_F(MainWindowClosePg, AnEditorInALongStatementEndsQuickly)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    const QString sDefinition = velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), pg);
    const auto Check = Outside(sDefinition);
    TfrmSqlEx &Window = Start(sDefinition, { QStringLiteral("pg") });
    auto *pEditor = qobject_cast<TfrmSqlQuery *>(Window.NewSqlEditor(Window.GetConnection(QStringLiteral("pg"))));
    ASSERT_NE(pEditor, nullptr);
    // Sleeps far longer than the time limits below, so a quick close can't come from the statement
    // finishing by itself.
    pEditor->SetSql(QStringLiteral("select pg_sleep(30) as close_marker"));
    ASSERT_TRUE(pEditor->RunQuery(rmNormalRun, true));
    // The second condition keeps this query from counting itself, as it contains the marker too.
    // An idle session still lists its last query, so the count falls to 0 only when the editor's
    // session ends or runs something else.
    const QString sRunning = QStringLiteral("select count(*) from pg_stat_activity where query like '%close_marker%' "
                                            "and query not like '%pg_stat_activity%'");
    ASSERT_TRUE(WaitUntil([&] { return Check->Query1(sRunning) == QStringLiteral("1"); }, 5000));

    // The editor's text is kept nowhere: nothing to save.
    Window.OnShowCloseConfirm = [](TfrmAppCloseConfirm &, bool) { return int(mrClose); };
    QElapsedTimer Elapsed;
    Elapsed.start();
    Window.close();
    // Destroying the window belongs to the measured time; Window must not be used from here on.
    m_Window.reset();
    EXPECT_LT(Elapsed.elapsed(), 5000);
    EXPECT_TRUE(WaitUntil([&] { return Check->Query1(sRunning) == QStringLiteral("0"); }, 3000));
}
