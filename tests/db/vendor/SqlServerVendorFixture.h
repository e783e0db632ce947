#pragma once

#include "FakeVendorConnection.h"
#include "MySqlVendorFixture.h"
#include "db/vendor/DBVendorOp_SQLServer.h"

#include <gtest/gtest.h>

#include <memory>

// A SQL Server of one version on the fake connection, whose session
// schema is dbo.
class SqlServerVendorTest : public ::testing::Test
{
protected:
    // A server of the given version on the built-in provider.
    TFakeVendorConnection &Server(const char *sVersion = "15.0")
    {
        m_Fake = std::make_unique<TFakeVendorConnection>(&m_VendorOp);
        m_Fake->Server().ProviderType = iptSQLServer;
        m_Fake->Server().sRDBMSVersion = QString::fromLatin1(sVersion);
        m_Fake->Server().AnswerQuery(QStringLiteral("SCHEMA_NAME()"), TextRows({ "SchemaName" }, { { "dbo" } }));
        m_Fake->Server().AnswerQuery(QStringLiteral("INFORMATION_SCHEMA.SCHEMATA"), TextRows({ "SCHEMA_NAME" }, { { "dbo" } }));
        return *m_Fake;
    }
    QString LastSql() const { return m_Fake->Server().Sqls().last(); }

    TDBVendorOp_SQLServer m_VendorOp;
    std::unique_ptr<TFakeVendorConnection> m_Fake;
};
