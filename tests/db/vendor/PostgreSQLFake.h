/*
 * Test base that puts the PostgreSQL operations on a fake connection presenting itself as a
 * PostgreSQL server of version 15.4. Tests register further answers through Server(), and the
 * helpers build one-row results for them.
 */
#pragma once

#include "FakeVendorConnection.h"
#include "db/vendor/DBVendorOp_PostgreSQL.h"

#include <gtest/gtest.h>

// The PostgreSQL operations on a fake native PostgreSQL connection.
class PostgreSQLFakeTest : public ::testing::Test
{
protected:
    PostgreSQLFakeTest()
    {
        Server().ProviderType = iptPostgreSQL;
        Server().Properties.insert(QStringLiteral("Provider"), QStringLiteral("PostgreSQL"));
        Server().sRDBMSVersion = QStringLiteral("15.4");
    }

    // Declared before m_Fake, which is built with its address and is therefore destroyed first.
    TDBVendorOp_PostgreSQL m_VendorOp;
    TFakeVendorConnection m_Fake { &m_VendorOp };
    TKqExConnection &Conn() { return m_Fake.Connection(); }
    TFakeVendorServer &Server() { return m_Fake.Server(); }
    // Answers "show search_path" with sPath.
    void SearchPath(const QString &sPath)
    {
        Server().AnswerQuery(
            QStringLiteral("show search_path"), TCannedResult().Column(QStringLiteral("search_path")).Row({ sPath }));
    }
    // A one-value result.
    static TCannedResult Value(const QString &sValue)
    {
        return TCannedResult().Column(QStringLiteral("v")).Row({ sValue });
    }
};
