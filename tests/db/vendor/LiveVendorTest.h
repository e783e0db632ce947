#pragma once

#include "FakeVendorConnection.h"
#include "core/Logger.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "db/connection/odbc/KqOdbcConnectionProvider.h"
#include "db/vendor/DBVendorOpList.h"
#include "support/TestServers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Connections to real databases through the native provider, each choosing
// its vendor object from a list as it connects, logging into one file.
class LiveVendorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Dir.isValid());
        m_PreviousFactory = TKqNativeConnectionProvider::Register();
        m_PreviousOdbcFactory = RegisterOdbcConnectionProvider();
        m_Logger.Start(LogFile());
    }

    void TearDown() override
    {
        m_lstConnections.clear();
        m_VendorOps.reset();
        RegisterConnectionProvider(cpkInternal, m_PreviousFactory);
        RegisterConnectionProvider(cpkOdbc, m_PreviousOdbcFactory);
    }

    // The list vendor objects are chosen from; the program's unless a test
    // installs its own first.
    TDBVendorOpList &VendorOps()
    {
        if (!m_VendorOps) {
            m_VendorOps = TDBVendorOpList::CreateDefault();
            m_VendorOps->Install();
        }
        return *m_VendorOps;
    }
    void InstallVendorOps(std::unique_ptr<TDBVendorOpList> List)
    {
        m_VendorOps = std::move(List);
        m_VendorOps->Install();
    }

    // A connected connection of the definition.
    TKqExConnection &Connect(const QString &sDefinition, bool bReadOnly = false)
    {
        VendorOps();
        auto connection = std::make_unique<TKqExConnection>();
        connection->SetLogger(&m_Logger);
        connection->SetDatabaseName(QStringLiteral("live"));
        connection->SetConnectionString(sDefinition);
        connection->SetIsReadOnly(bReadOnly);
        connection->Connect();
        m_lstConnections.push_back(std::move(connection));
        return *m_lstConnections.back();
    }

    static QString PostgresDefinition(const velqtest::TServerInfo &Server)
    {
        return QStringLiteral("__ConnectionType=Internal;")
            + velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), Server);
    }
    QString SQLiteDefinition() const
    {
        return QStringLiteral("__ConnectionType=Internal;ProviderName=SQLite;CreateForce=True;Database=")
            + m_Dir.filePath(QStringLiteral("t.db"));
    }
    // A definition of an ODBC data source of the test servers.
    static QString OdbcDefinition(const velqtest::TServerInfo &Server)
    {
        return QStringLiteral("__ConnectionType=ODBC;DataSource=%1;UserName=%2;Password=%3")
            .arg(Server.Value(QStringLiteral("dsn")), Server.User(), Server.Password());
    }

    // Every line logged so far; nothing is logged afterwards.
    QStringList LogLines() { return LogTexts(m_Logger, LogFile()); }

    QTemporaryDir m_Dir;

private:
    QString LogFile() const { return m_Dir.filePath(QStringLiteral("velq.log")); }

    TLogger m_Logger;
    TKqConnectionProviderFactory m_PreviousFactory;
    TKqConnectionProviderFactory m_PreviousOdbcFactory;
    std::unique_ptr<TDBVendorOpList> m_VendorOps;
    std::vector<std::unique_ptr<TKqExConnection>> m_lstConnections;
};
