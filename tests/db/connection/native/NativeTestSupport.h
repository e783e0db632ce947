#pragma once

#include "core/DataSet.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "db/vendor/DBVendorOpList.h"
#include "settings/KqOption.h"
#include "support/FakeConnectionProvider.h"
#include "support/TcpHoldRelay.h"
#include "support/TestServers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// Connections through the native provider, with the fetch options the tests
// assume; both are put back afterwards.
class NativeProviderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_PreviousFactory = TKqNativeConnectionProvider::Register();
        TKqOption &option = GlobalOption();
        m_nFetchSize = option.DBFetchSize;
        m_nMaxRecords = option.DBMaxRecords;
        m_nSqlTimeout = option.SqlTimeout;
        option.DBFetchSize = 1000;
        option.DBMaxRecords = 0;
        ASSERT_TRUE(m_Dir.isValid());
    }

    void TearDown() override
    {
        m_lstConnections.clear();
        RegisterConnectionProvider(cpkInternal, m_PreviousFactory);
        GlobalOption().DBFetchSize = m_nFetchSize;
        GlobalOption().DBMaxRecords = m_nMaxRecords;
        GlobalOption().SqlTimeout = m_nSqlTimeout;
    }

    // A new connection (owned by the test) with the definition, not yet
    // connected.
    TKqExConnection &NewConnection(const QString &sDefinition, bool bReadOnly = false)
    {
        auto connection = std::make_unique<TKqExConnection>();
        connection->SetDatabaseName(QStringLiteral("native"));
        connection->SetConnectionString(QStringLiteral("__ConnectionType=Internal;") + sDefinition);
        connection->SetIsReadOnly(bReadOnly);
        m_lstConnections.push_back(std::move(connection));
        return *m_lstConnections.back();
    }

    TKqNativeConnectionProvider &Provider(TKqExConnection &Connection)
    {
        return dynamic_cast<TKqNativeConnectionProvider &>(*Connection.ConnectionProvider());
    }

    // Every row of the first column as text, from a fresh read.
    static QStringList Column(TKqExConnection &Connection, const QString &sSql, TKqExParameters *Params = nullptr)
    {
        std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet(sSql, Params);
        QStringList values;
        for (; !dataSet->Eof(); dataSet->Next())
            values << (dataSet->Fields(0)->IsNull() ? QStringLiteral("<null>") : dataSet->Fields(0)->AsString());
        return values;
    }

    // Cached inserts of two rows into sTable (id, name with a check that
    // refuses "bad"), the second refused, with and without an open
    // transaction: the failed apply leaves no row behind and both edits
    // pending; the second apply after the fix writes each row once.
    static void CheckFailedApplyIsRetriedWhole(TKqExConnection &Connection, const QString &sTable)
    {
        for (const bool bInTransaction : { false, true }) {
            Connection.ExecuteSQL(QLatin1String("DELETE FROM ") + sTable);
            std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet(
                QLatin1String("SELECT * FROM ") + sTable, nullptr, true, false, true);
            for (const auto &[nId, sName] : { std::pair { 1, "good" }, std::pair { 2, "bad" } }) {
                dataSet->Append();
                dataSet->Fields(0)->SetAsInteger(nId);
                dataSet->Fields(1)->SetAsString(QLatin1String(sName));
                dataSet->Post();
            }
            if (bInTransaction)
                Connection.BeginTrans();
            EXPECT_THROW(Connection.ConnectionProvider()->ApplyUpdate(*dataSet), std::exception) << bInTransaction;
            EXPECT_EQ(Connection.InTransaction(), bInTransaction);
            const QString sCheck = QLatin1String("SELECT id FROM ") + sTable + QLatin1String(" ORDER BY id");
            EXPECT_EQ(Column(Connection, sCheck), QStringList()) << bInTransaction;
            EXPECT_TRUE(dataSet->UpdatesPending());
            dataSet->Last();
            dataSet->Edit();
            dataSet->Fields(1)->SetAsString(QStringLiteral("fixed"));
            dataSet->Post();
            Connection.ConnectionProvider()->ApplyUpdate(*dataSet);
            EXPECT_FALSE(dataSet->UpdatesPending());
            if (bInTransaction)
                Connection.CommitTrans();
            EXPECT_EQ(Column(Connection, sCheck), (QStringList { "1", "2" })) << bInTransaction;
        }
    }

    // Opens a forward-only result of a statement that fails after some rows,
    // runs another statement before reading it (which takes its rest into
    // memory), then reads it: the good rows must come, then the failure
    // holding sExpectedError, and the connection must go on.
    void CheckErrorBehindRows(TKqExConnection &Connection, const QString &sSql, const char *sExpectedError,
        int nExpectedRows)
    {
        GlobalOption().DBFetchSize = 10;
        std::unique_ptr<TDataSet> rows = Connection.CreateResultSet(sSql, nullptr, false);
        EXPECT_EQ(Column(Connection, QStringLiteral("SELECT 7")), QStringList { "7" });
        int nRows = 0;
        try {
            for (; !rows->Eof(); rows->Next()) {
                ASSERT_FALSE(rows->Fields(0)->IsNull()) << "row " << nRows + 1;
                ++nRows;
            }
            FAIL() << "the failure was lost after " << nRows << " rows";
        } catch (const std::exception &e) {
            EXPECT_TRUE(ExceptionMessage(e).contains(QLatin1String(sExpectedError))) << e.what();
        }
        EXPECT_EQ(nRows, nExpectedRows);
        EXPECT_EQ(Column(Connection, QStringLiteral("SELECT 8")), QStringList { "8" });
    }

    // A connection with the definition whose server is reached through the
    // relay, connected.
    TKqExConnection &OpenThroughRelay(
        QString sDefinition, const velqtest::TServerInfo &Server, const velqtest::TTcpHoldRelay &Relay)
    {
        TKqExConnection &connection = NewConnection(
            sDefinition.replace(QStringLiteral("ServerName=") + Server.Host(), QStringLiteral("ServerName=127.0.0.1"))
                .replace(QStringLiteral("Port=%1").arg(Server.Port()), QStringLiteral("Port=%1").arg(Relay.Port())));
        connection.Connect();
        return connection;
    }

    // The statement sSql of a server that ignores a cancel arriving before
    // the statement: it runs on the worker of Relayed (connected through
    // Relay) and is cancelled while the relay holds it back, so that the
    // cancel reaches the server first. Expects the statement to end soon
    // after; otherwise Observer stops it with sStopSql ("%1": the session id
    // sIdSql answers). The message of its completion comes back.
    static QString CancelBeforeTheStatementArrives(TKqExConnection &Observer, TKqExConnection &Relayed,
        velqtest::TTcpHoldRelay &Relay, const QString &sSql, const QString &sIdSql, const QString &sStopSql)
    {
        const QString sId = Relayed.Query1(sIdSql);
        Relay.Hold();
        int nCompletions = 0;
        QString sMessage;
        Relayed.ExecuteSQLAsync(sSql, nullptr,
            [&](TKqExConnection &, std::int32_t, const QString &sText, std::unique_ptr<TDataSet>, quint32, quint32) {
                ++nCompletions;
                sMessage = sText;
            });
        const bool bSent = WaitUntil([&Relay] { return Relay.HeldBytes() > 0; });
        Relayed.CancelAsyncSql();
        Relay.Release();
        EXPECT_TRUE(bSent) << "the statement was not sent";
        const auto ended = [&] { return nCompletions > 0 && !Relayed.IsBusySqlThread(); };
        if (!WaitUntil(ended, 15000)) {
            ADD_FAILURE() << "the statement ran on after the cancel";
            Observer.ExecuteSQL(sStopSql.arg(sId));
            WaitUntil(ended);
        }
        EXPECT_EQ(nCompletions, 1);
        return sMessage;
    }

    QTemporaryDir m_Dir;

private:
    TKqConnectionProviderFactory m_PreviousFactory;
    std::vector<std::unique_ptr<TKqExConnection>> m_lstConnections;
    qint32 m_nFetchSize = 0;
    qint32 m_nMaxRecords = 0;
    int m_nSqlTimeout = 0;
};

// Native connections that choose the program's vendor operations as they
// connect.
class NativeVendorTest : public NativeProviderTest
{
protected:
    void SetUp() override
    {
        NativeProviderTest::SetUp();
        m_VendorOps = TDBVendorOpList::CreateDefault();
        m_VendorOps->Install();
    }

    void TearDown() override
    {
        NativeProviderTest::TearDown();
        m_VendorOps.reset();
    }

    std::unique_ptr<TDBVendorOpList> m_VendorOps;
};
