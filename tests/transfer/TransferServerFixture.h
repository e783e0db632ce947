#pragma once

#include "TransferFixture.h"
#include "core/SecureRandom.h"
#include "core/VelqError.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "db/connection/native/FirebirdTestSupport.h"
#include "db/vendor/DBVendorOpList.h"
#include "support/TestServers.h"

#include <QDir>
#include <QFile>

#include <QStringList>

#include <memory>

namespace velqtest {

// The writers' test set-up with native providers and the program's vendor
// operations installed; a live connection of the test and the tables it made,
// dropped afterwards.
class TransferServerTest : public TransferTest
{
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        m_previousFactory = TKqNativeConnectionProvider::Register();
        m_vendorOps = TDBVendorOpList::CreateDefault();
        m_vendorOps->Install();
    }
    void TearDown() override
    {
        if (m_connection && m_connection->InTransaction())
            m_connection->RollbackTrans();
        for (const QString &sTable : m_tables) {
            try {
                m_connection->ExecuteSQL(QStringLiteral("drop table ") + sTable);
            } catch (const EVelqError &) {
                // A table the test never made.
            }
        }
        m_connection.reset();
        m_vendorOps.reset();
        RegisterConnectionProvider(cpkInternal, m_previousFactory);
        TransferTest::TearDown();
    }

    void Connect(const QString &sDefinition)
    {
        m_connection = std::make_unique<TKqExConnection>();
        m_connection->SetDatabaseName(QStringLiteral("live"));
        m_connection->SetConnectionString(sDefinition);
        m_connection->Connect();
    }
    // A new connection to a test server as the provider ("PostgreSQL",
    // "MySQL", "Interbase"); a Firebird database is the file of that name in
    // the server's folder, created afresh. Null after a failed creation.
    static std::unique_ptr<TKqExConnection> OpenServer(
        const TServerInfo &Server, const QString &sProvider, const QString &sFirebirdFile = QString())
    {
        QString sDatabase;
        if (sProvider == QLatin1String("Interbase")) {
            sDatabase = QDir(Server.Value(QStringLiteral("dir"))).filePath(sFirebirdFile);
            QFile::remove(sDatabase);
            CreateFirebirdDatabase(QStringLiteral("%1/%2:%3").arg(Server.Host()).arg(Server.Port()).arg(sDatabase),
                Server.User(), Server.Password());
            if (::testing::Test::HasFatalFailure())
                return nullptr;
        }
        auto connection = std::make_unique<TKqExConnection>();
        connection->SetDatabaseName(sProvider);
        connection->SetConnectionString(
            QStringLiteral("__ConnectionType=Internal;") + NativeServerDefinition(sProvider, Server, sDatabase));
        connection->Connect();
        return connection;
    }
    void ConnectSqlite()
    {
        Connect(QStringLiteral("__ConnectionType=Internal;ProviderName=SQLite;CreateForce=True;Database=")
            + Path(QStringLiteral("t.db")));
    }
    // A new table of a random name with the prefix, dropped afterwards.
    QString NewTable(const QString &sColumns, const QString &sPrefix = QStringLiteral("ins_"))
    {
        const QString sName = sPrefix + QString::number(SecureRandom(1 << 30));
        m_connection->ExecuteSQL(QStringLiteral("create table %1 (%2)").arg(sName, sColumns));
        m_tables << sName;
        return sName;
    }

    std::unique_ptr<TKqExConnection> m_connection;
    QStringList m_tables;

private:
    TKqConnectionProviderFactory m_previousFactory;
    std::unique_ptr<TDBVendorOpList> m_vendorOps;
};

} // namespace velqtest
