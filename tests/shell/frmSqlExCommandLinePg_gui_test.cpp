/*
 * Starts the main window with command line switches against a real PostgreSQL server. The fixture
 * registers the native connection provider for the duration of a test and puts the former one
 * back. One test stores a database with one start and connects to it as another user with the
 * next; the other opens a table in a tab and checks which name is proposed when it is added to the
 * favourites.
 */
#include "shell/frmSqlEx.h"

#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"

#include "ShellFixture.h"
#include "support/QtPrinters.h"
#include "support/TestServers.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

class frmSqlExCommandLineServer : public ShellFixture
{
protected:
    void SetUp() override
    {
        // The base goes first here and last in TearDown, so the provider is swapped only while the
        // base's set-up stands.
        ShellFixture::SetUp();
        m_PreviousNative = TKqNativeConnectionProvider::Register();
    }
    void TearDown() override
    {
        // The registration is global to the process; left in place it would change what later
        // tests connect with.
        RegisterConnectionProvider(cpkInternal, m_PreviousNative);
        ShellFixture::TearDown();
    }
    // Places the program name and the Dev workspace before the given switches, as in a real
    // argument list. The switches have taken effect when it returns, since the callers look up the
    // connection at once.
    static std::unique_ptr<TfrmSqlEx> Start(const QStringList &ssArguments)
    {
        auto window = std::make_unique<TfrmSqlEx>(
            QStringList { QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), QStringLiteral("Dev") } + ssArguments,
            false);
        window->show();
        QApplication::processEvents();
        return window;
    }

    // What Register replaced, kept for TearDown.
    TKqConnectionProviderFactory m_PreviousNative;
};

} // namespace

TEST_F(frmSqlExCommandLineServer, AddedDatabaseConnectsAndConnectsAsAnotherUser)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    // The connection type and SavePassword come ahead of the server's own settings, so the
    // database can be opened without a login dialog in between.
    const QString sDefinition = QStringLiteral("__ConnectionType=Internal;SavePassword=True;")
                                + velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), pg);
    {
        // This window is a local of the block, so it is gone before the second start of the same
        // workspace. The definition it stored stays, and /CONNECTAS needs nothing but the name pg.
        const auto window = Start({ QStringLiteral("/ADDDB"), QStringLiteral("pg=") + sDefinition,
                                    QStringLiteral("/CONNECT"), QStringLiteral("pg") });
        EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());
        EXPECT_TRUE(m_Fake.SqlErrorCalls.empty());
        TKqExConnection *pConnection = window->GetConnection(QStringLiteral("pg"));
        ASSERT_NE(pConnection, nullptr);
        EXPECT_TRUE(pConnection->Connected());
        EXPECT_EQ(window->SelectedDatabaseName(), QStringLiteral("pg"));
        // PostgreSQL has no "if not exists" for CREATE ROLE, so the block looks in pg_roles first.
        // That lets the test run again on a server where u2 already exists.
        pConnection->ExecuteSQL(QStringLiteral(
            "DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'u2') THEN "
            "CREATE ROLE u2 LOGIN PASSWORD 'p2'; END IF; END $$"));
    }
    // The argument reads user/password@database.
    const auto window = Start({ QStringLiteral("/CONNECTAS"), QStringLiteral("u2/p2@pg") });
    TKqExConnection *pConnection = window->GetConnection(QStringLiteral("pg"));
    ASSERT_NE(pConnection, nullptr);
    // Asks the server who is logged in, which proves more than the window's own idea of the user.
    EXPECT_EQ(pConnection->Query1(QStringLiteral("select current_user")), QStringLiteral("u2"));
}

TEST_F(frmSqlExCommandLineServer, AFavouriteFromATabIsProposedUnderTheTablesLogicalName)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    const QString sDefinition = QStringLiteral("__ConnectionType=Internal;SavePassword=True;")
                                + velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), pg);
    const auto window
        = Start({ QStringLiteral("/SETDB"), QStringLiteral("pg=") + sDefinition, QStringLiteral("/CONNECT"), QStringLiteral("pg") });
    TKqExConnection *pConnection = window->GetConnection(QStringLiteral("pg"));
    ASSERT_NE(pConnection, nullptr);
    // An earlier run that stopped halfway may have left the table behind.
    pConnection->ExecuteSQL(QStringLiteral("drop table if exists tab_favorite_orders"));
    pConnection->ExecuteSQL(QStringLiteral("create table tab_favorite_orders (id integer)"));
    // The table's comment serves as its logical name, the first part of the proposed favourite
    // name.
    pConnection->ExecuteSQL(QStringLiteral("comment on table tab_favorite_orders is '受注'"));
    // The list may have been read before the table and its comment existed; without this the old
    // answer could be used.
    pConnection->ClearTableListCache();
    const QString sFullName = pConnection->NormalizeTableName(QStringLiteral("tab_favorite_orders"));
    window->OpenTable(pConnection, sFullName);

    // No value stands for Cancel: the test wants to see the proposed name without storing a
    // favourite.
    m_Fake.InputAnswers = { std::nullopt };
    QMenu *pMenu = window->TabMenu();
    emit pMenu->aboutToShow();
    pMenu->findChild<QAction *>(QStringLiteral("popmenuTabAddFavorites"))->trigger();
    ASSERT_EQ(m_Fake.InputBoxCalls.size(), 1u);
    EXPECT_EQ(m_Fake.InputBoxCalls[0].sText, QStringLiteral("受注 (") + sFullName + QLatin1Char(')'));
    // The cancelled question must leave no favourite behind.
    EXPECT_TRUE(pConnection->CreateFavoditesList().isEmpty());
    pConnection->ExecuteSQL(QStringLiteral("drop table tab_favorite_orders"));
}
