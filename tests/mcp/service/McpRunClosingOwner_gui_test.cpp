#include "core/VelqError.h"
#include "db/connection/DataSourceStore.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "mcp/service/VelqMcpSqlExecution.h"
#include "mcp/service/VelqMcpSqlRunner.h"
#include "settings/KqOption.h"
#include "settings/SettingsHost.h"
#include "shell/DatabaseTree.h"
#include "shell/ShellFixture.h"
#include "shell/SqlExConnections.h"
#include "shell/SqlExItem.h"
#include "shell/frmLogin.h"
#include "shell/frmSqlEx.h"
#include "support/TestServers.h"
#include "ui/components/ModalResult.h"

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// An MCP statement run on a database the main window connected from its
// tree, while the tree or the whole window lets go of the connection.
class McpRunClosingOwnerTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        m_PreviousNative = TKqNativeConnectionProvider::Register();
    }
    void TearDown() override
    {
        m_Window.reset();
        QApplication::processEvents();
        GlobalOption().McpSqlPermission = m_SavedPermission;
        RegisterConnectionProvider(cpkInternal, m_PreviousNative);
        ShellFixture::TearDown();
    }

    // The main window with the database "Pg" connected from its node.
    TfrmSqlEx &StartConnected(const velqtest::TServerInfo &Server)
    {
        SettingsHost().m_sSettingsRoot = QStringLiteral("Software\\dovrakel\\Velq(x64).Dev\\");
        WriteDataSource(QStringLiteral("Pg"),
            QStringLiteral("__ConnectionType=Internal;SavePassword=False;")
                + velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), Server));
        m_Window = std::make_unique<TfrmSqlEx>(
            QStringList { QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), QStringLiteral("Dev") }, false);
        m_Window->show();
        const QString sPassword = Server.Password();
        m_Window->OnShowLoginForm = [sPassword](TfrmLogin &Dialog) {
            Dialog.SetPassword(sPassword);
            return int(mrOk);
        };
        EXPECT_TRUE(m_Window->ExpandNode(Item().GetTreeNode()));
        // The window's start read the options.
        GlobalOption().McpSqlPermission = mspQueryOnly;
        return *m_Window;
    }
    TSqlExItemDB &Item() { return *m_Window->DatabaseTree().FindItemDB(QStringLiteral("Pg")); }

    // Serves events until bDone says so or the time is up; on every round,
    // a run that still lives must find its connection alive.
    static bool ServeUntil(
        const std::function<bool()> &bDone, const std::weak_ptr<TKqExConnection> &Connection, int nMilliseconds = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!bDone()) {
            if (TVelqMcpSqlRunner::ActiveCount() > 0 && Connection.expired()) {
                ADD_FAILURE() << "the connection was freed while an MCP run used it";
                return false;
            }
            if (timer.elapsed() > nMilliseconds)
                return false;
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }

    std::unique_ptr<TfrmSqlEx> m_Window;

private:
    const TMcpSqlPermission m_SavedPermission = GlobalOption().McpSqlPermission;
    TKqConnectionProviderFactory m_PreviousNative;
};

TEST_F(McpRunClosingOwnerTest, TheConnectionOutlivesTheRunWhateverClosesIt)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    const QString sSleep = QStringLiteral("SELECT pg_sleep(30)");
    const QString sRows = QStringLiteral("SELECT g, repeat('x', 100) FROM generate_series(1, 5000000) g");
    enum TOwnerAction
    {
        oaCloseNode,
        oaCloseWindow,
        oaDestroyWindow,
    };
    const struct
    {
        const char *szName;
        QString sSql;
        // True: closed once rows arrive; false: while the server still works.
        bool bWhileFetching;
        TOwnerAction Action;
    } cases[] = {
        { "node closed while the statement runs", sSleep, false, oaCloseNode },
        { "node closed while rows are fetched", sRows, true, oaCloseNode },
        { "window closed while rows are fetched", sRows, true, oaCloseWindow },
        { "window destroyed while the statement runs", sSleep, false, oaDestroyWindow },
        { "window destroyed while rows are fetched", sRows, true, oaDestroyWindow },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.szName);
        TfrmSqlEx &window = StartConnected(pg);
        std::weak_ptr<TKqExConnection> connection;
        const auto execution = TVelqMcpSqlExecution::Create(QStringLiteral("Pg"), c.sSql, msmExecute);
        {
            const std::shared_ptr<TKqExConnection> shared = window.Connections().SharedConnection(QStringLiteral("Pg"));
            ASSERT_TRUE(shared);
            connection = shared;
            TVelqMcpSqlRunner::Start(shared, *execution);
        }
        // Only the owner and the run hold the connection now.
        if (c.bWhileFetching) {
            ASSERT_TRUE(ServeUntil([&] { return execution->ResultSet()->CachedRowCount() > 0; }, connection));
        } else {
            // A cancel that reaches the server before the statement is lost
            // there: the statement is given time to arrive.
            QElapsedTimer arrival;
            arrival.start();
            ASSERT_TRUE(ServeUntil([&] { return arrival.elapsed() > 500; }, connection));
        }
        ASSERT_FALSE(execution->IsDone());
        switch (c.Action) {
        case oaCloseNode:
            ASSERT_TRUE(Item().Close());
            break;
        case oaCloseWindow:
            m_Window->close();
            m_Window.reset();
            break;
        case oaDestroyWindow:
            m_Window.reset();
            break;
        }

        // The run ends by itself, reporting that it did not complete.
        EXPECT_TRUE(ServeUntil([&] { return execution->IsDone(); }, connection));
        EXPECT_FALSE(execution->ErrorMessage.isEmpty());
        EXPECT_EQ(TVelqMcpSqlRunner::ActiveCount(), 0);

        // Then the owner frees it: at once with the window, after the
        // statement stops on the server when the node parked it.
        if (m_Window) {
            EXPECT_FALSE(connection.expired());
            ASSERT_EQ(window.Connections().DisposingConnections().size(), 1u);
            EXPECT_TRUE(ServeUntil(
                [&] {
                    const auto alive = connection.lock();
                    return !alive || (!alive->IsBusySql() && !alive->IsBusySqlThread());
                },
                connection));
            window.TryDisposeConnections();
        }
        EXPECT_TRUE(connection.expired());
        m_Window.reset();
    }
}

} // namespace
