/*
 * Gives SQL tests a started MCP service whose requests run on real connections kept in a map by
 * name. A test opens connections with Connect and then sends JSON requests through Result or
 * Error, which both go through Ask. The start handler finds the connection named in the request
 * and hands it to the SQL runner. The main thread keeps serving events meanwhile, so the runner
 * can finish its work there.
 */
#pragma once

#include "McpServiceTestSupport.h"
#include "core/Logger.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "db/vendor/DBVendorOpList.h"
#include "mcp/service/VelqMcpService.h"
#include "mcp/service/VelqMcpSqlRunner.h"
#include "settings/KqOption.h"
#include "support/FakeShellServices.h"
#include "support/McpTestEnv.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>

// The MCP service running with real connections by name: SQL requests are
// dispatched from a client thread while the test's main thread serves the
// runner. The options the runner reads are put back afterwards, and the
// shell's transaction calls reach the named connection.
class McpSqlTest : public ::testing::Test
{
protected:
    // The provider factory, vendor operations and logger are set up before the service starts, so
    // the first Connect in a test body finds them ready.
    void SetUp() override
    {
        // A fatal check, since the log file and the SQLite files are all placed in this directory.
        ASSERT_TRUE(m_Dir.isValid());
        m_PreviousFactory = TKqNativeConnectionProvider::Register();
        m_VendorOps = TDBVendorOpList::CreateDefault();
        m_VendorOps->Install();
        m_Logger.Start(m_Dir.filePath(QStringLiteral("velq.log")));
        // The name is looked up when the call comes, not here, so connections opened later in the
        // test body are found too.
        m_Shell.OnBeginTrans = [this](const QString &sName) { Conn(sName).BeginTrans(); };
        m_Shell.OnRollbackTrans = [this](const QString &sName) { Conn(sName).RollbackTrans(); };
        TVelqMcpHandlers h;
        h.OnStartSql = [this](TVelqMcpSqlExecution &Execution) {
            const auto found = m_Connections.find(Execution.Connection);
            // An unknown name throws before a runner is started, so the request ends as an error
            // that names the connection.
            if (found == m_Connections.end())
                throw EVelqMcpConnectionError(QStringLiteral("not connected: ") + Execution.Connection);
            TVelqMcpSqlRunner::Start(found->second, Execution);
        };
        m_Service.SetHandlers(h);
        m_Service.Start();
        Option().McpSqlPermission = mspAll;
    }

    // Undoes SetUp roughly backwards: the service stops first so that no request is running when
    // the connections go, and the vendor operations and provider follow once nothing is connected.
    void TearDown() override
    {
        m_Service.Stop();
        m_Connections.clear();
        m_VendorOps.reset();
        RegisterConnectionProvider(cpkInternal, m_PreviousFactory);
        // These options are global to the process, so a value left behind would change the tests
        // that run after this one.
        Option().McpSqlPermission = m_SavedPermission;
        Option().DBAutoTransaction = m_bSavedAutoTransaction;
        Option().DBMaxRecords = m_nSavedMaxRecords;
    }

    static TKqOption &Option() { return GlobalOption(); }

    // The returned reference is borrowed from the map entry. Connecting again under the same name
    // replaces that entry, so do not keep using the older reference.
    TKqExConnection &Connect(const QString &sName, const QString &sDefinition, bool bReadOnly = false)
    {
        auto connection = std::make_shared<TKqExConnection>();
        connection->SetLogger(&m_Logger);
        connection->SetDatabaseName(sName);
        connection->SetConnectionString(sDefinition);
        connection->SetIsReadOnly(bReadOnly);
        connection->Connect();
        // Taken before the move, which leaves the local pointer null.
        TKqExConnection &result = *connection;
        m_Connections[sName] = std::move(connection);
        return result;
    }
    // The same sFile gives the same path, so two connection names can work on one database file.
    QString SQLiteDefinition(const QString &sFile = QStringLiteral("t.db")) const
    {
        return QStringLiteral("__ConnectionType=Internal;ProviderName=SQLite;CreateForce=True;Database=")
            + m_Dir.filePath(sFile);
    }
    // Throws std::out_of_range for a name that was not connected, rather than adding an empty
    // entry as operator[] would.
    TKqExConnection &Conn(const QString &sName) { return *m_Connections.at(sName); }

    // The whole answer line of one request, sent from a client thread.
    TMcpJson Ask(const QString &sMethod, const TMcpJson &Params)
    {
        TMcpJson request = TMcpJson::Object();
        request.Insert(QStringLiteral("id"), 1);
        request.Insert(QStringLiteral("method"), sMethod);
        request.Insert(QStringLiteral("params"), Params);
        const QByteArray line = request.ToJsonBytes();
        // Capturing line by reference is fine because OnClientThread joins its thread before it
        // returns.
        return TMcpJson::Parse(OnClientThread([&] { return m_Service.DispatchRequest(line); }).toUtf8());
    }
    // The result of a request that must succeed.
    TMcpJson Result(const QString &sMethod, const TMcpJson &Params)
    {
        const TMcpJson answer = Ask(sMethod, Params);
        // Not fatal: the test goes on after a failure, with the whole answer printed to show what
        // went wrong.
        EXPECT_FALSE(answer.Contains(QStringLiteral("error"))) << answer.ToJson().toStdString();
        return answer[QStringLiteral("result")];
    }
    // The error message of a request that must fail.
    QString Error(const QString &sMethod, const TMcpJson &Params)
    {
        const TMcpJson answer = Ask(sMethod, Params);
        EXPECT_TRUE(answer.Contains(QStringLiteral("error"))) << answer.ToJson().toStdString();
        return answer[QStringLiteral("error")][QStringLiteral("message")].ToString();
    }
    // {"connection": sConnection, "sql": sSql} and any further members.
    static TMcpJson SqlParams(const QString &sConnection, const QString &sSql, const TMcpJson &More = TMcpJson::Object())
    {
        TMcpJson params = TMcpJson::Object();
        params.Insert(QStringLiteral("connection"), sConnection);
        params.Insert(QStringLiteral("sql"), sSql);
        for (const QString &sKey : More.Keys())
            params.Insert(sKey, More[sKey]);
        return params;
    }
    static TMcpJson Members(std::initializer_list<std::pair<const char *, TMcpJson>> Items)
    {
        // Names are read as Latin-1, so keep them to plain ASCII.
        TMcpJson json = TMcpJson::Object();
        for (const auto &[szName, value] : Items)
            json.Insert(QString::fromLatin1(szName), value);
        return json;
    }

    // Members are destroyed in reverse order, so the environment and the fake shell, declared
    // above the service, outlive it.
    QTemporaryDir m_Dir;
    TMcpTestEnv m_Env;
    TFakeShellServices m_Shell;
    TVelqMcpService m_Service;

private:
    // Read while the fixture is being constructed, which is before SetUp or a test body changes
    // the options.
    const TMcpSqlPermission m_SavedPermission = GlobalOption().McpSqlPermission;
    const bool m_bSavedAutoTransaction = GlobalOption().DBAutoTransaction;
    const qint32 m_nSavedMaxRecords = GlobalOption().DBMaxRecords;
    // Connections hold a pointer to this logger, so it stays declared above the map that owns
    // them.
    TLogger m_Logger;
    TKqConnectionProviderFactory m_PreviousFactory;
    std::unique_ptr<TDBVendorOpList> m_VendorOps;
    std::map<QString, std::shared_ptr<TKqExConnection>> m_Connections;
};
