#pragma once

#include "db/connection/KqExConnection.h"
#include "db/connection/native/NativeTestSupport.h"
#include "db/vendor/DBVendorOpList.h"
#include "editor/FakeSqlQueryHost.h"
#include "editor/frmSqlQuery.h"
#include "support/FakeShellServices.h"
#include "support/OptionRestorer.h"
#include "support/PopupShot.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// The SQL editor window over real connections of the native provider, with
// a fake main window that knows the connections opened here. The options a
// test changes are put back.
class SqlQueryWindowTest : public NativeProviderTest
{
protected:
    void SetUp() override
    {
        NativeProviderTest::SetUp();
        m_Options.emplace();
        m_VendorOps = TDBVendorOpList::CreateDefault();
        m_VendorOps->Install();
        m_State = std::make_shared<TFakeSqlQueryHost::TState>();
    }

    void TearDown() override
    {
        m_Window.reset();
        m_Options.reset();
        NativeProviderTest::TearDown();
        m_VendorOps.reset();
    }

    TKqExConnection &Open(const QString &sName, const QString &sDefinition)
    {
        TKqExConnection &connection = NewConnection(sDefinition);
        connection.SetDatabaseName(sName);
        connection.Connect();
        m_State->ssDatabases << sName;
        m_State->Connections.insert(sName, &connection);
        return connection;
    }

    TfrmSqlQuery &Window(TKqExConnection &Connection)
    {
        m_Window = std::make_unique<TfrmSqlQuery>(std::make_unique<TFakeSqlQueryHost>(m_State));
        m_Window->resize(900, 600);
        m_Window->ShowEx(&Connection);
        return *m_Window;
    }

    // Runs the text as the run command does and waits for the run's end.
    void Run(TfrmSqlQuery &Window, const QString &sSql, bool bAsync = true)
    {
        Window.SetSql(sSql);
        ASSERT_TRUE(Window.RunQuery(rmNormalRun, bAsync));
        WaitIdle(Window);
    }

    static void WaitIdle(TfrmSqlQuery &Window)
    {
        QElapsedTimer timer;
        timer.start();
        while (Window.BusyAsyncSql() && timer.elapsed() < 20000)
            QTest::qWait(10);
        ASSERT_FALSE(Window.BusyAsyncSql());
    }

    // With VELQ_SHOT_DIR set: the window shown and drawn, saved as that file.
    static void SaveShot(QWidget &Window, const QString &sFileName) { SaveWidgetShot(Window, sFileName); }

    TFakeShellServices m_Shell;
    std::unique_ptr<TDBVendorOpList> m_VendorOps;
    std::optional<TOptionRestorer> m_Options;
    std::shared_ptr<TFakeSqlQueryHost::TState> m_State;
    std::unique_ptr<TfrmSqlQuery> m_Window;
};
