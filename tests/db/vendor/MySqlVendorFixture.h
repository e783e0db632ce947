#pragma once

#include "FakeVendorConnection.h"
#include "db/vendor/DBVendorOp_MySQL.h"
#include "settings/KqOption.h"

#include <gtest/gtest.h>

#include <initializer_list>

// A result whose columns are all text; a null QVariant in a row is NULL.
inline TCannedResult TextRows(std::initializer_list<const char *> Columns, std::initializer_list<QVariantList> Rows)
{
    TCannedResult result;
    for (const char *sColumn : Columns)
        result.Column(QString::fromUtf8(sColumn));
    for (const QVariantList &row : Rows)
        result.Row(row);
    return result;
}

inline TCannedResult OneValue(const QString &sValue)
{
    return TextRows({ "v" }, { { sValue } });
}

// The two MySQL objects, each on a fake server of its own: the schema object
// (databases as schemas) and the database object. Both servers answer
// version 8.0.36 and the selected database db1. The MySQL options start at
// their defaults and come back as they were after the test.
class MySqlVendorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TKqOption &option = GlobalOption();
        m_bSavedUsingSchema = option.MySqlUsingSchema;
        m_bSavedPkFromInformationSchema = option.MySqlUsingPkFromInformation_schema;
        m_bSavedForeignKey = option.MySqlUsingForeignKey;
        m_SavedParameterMode = option.SqlParameterMode;
        option.MySqlUsingSchema = true;
        option.MySqlUsingPkFromInformation_schema = true;
        option.MySqlUsingForeignKey = true;
        option.SqlParameterMode = spmNone;
        SetVersion(QStringLiteral("8.0.36"));
        for (TFakeVendorServer *server : { &Server(), &DbServer() })
            server->AnswerQuery(QStringLiteral("select database()"), OneValue(QStringLiteral("db1")));
    }
    void TearDown() override
    {
        TKqOption &option = GlobalOption();
        option.MySqlUsingSchema = m_bSavedUsingSchema;
        option.MySqlUsingPkFromInformation_schema = m_bSavedPkFromInformationSchema;
        option.MySqlUsingForeignKey = m_bSavedForeignKey;
        option.SqlParameterMode = m_SavedParameterMode;
    }

    void SetVersion(const QString &sVersion)
    {
        for (TFakeVendorServer *server : { &Server(), &DbServer() })
            server->AnswerQuery(QStringLiteral("select version()"), OneValue(sVersion));
    }
    // The statements sent, without the version and database questions.
    static QStringList CatalogSqls(const TFakeVendorServer &Server)
    {
        QStringList ss;
        for (const QString &sSql : Server.Sqls()) {
            if (sSql != QLatin1String("select version()") && sSql != QLatin1String("select database()"))
                ss << sSql;
        }
        return ss;
    }

    TKqExConnection &Conn() { return m_Fake.Connection(); }
    TFakeVendorServer &Server() { return m_Fake.Server(); }
    TKqExConnection &DbConn() { return m_DbFake.Connection(); }
    TFakeVendorServer &DbServer() { return m_DbFake.Server(); }

    TDBVendorOp_MySQL m_SchemaOp { true };
    TDBVendorOp_MySQL m_DatabaseOp { false };
    TFakeVendorConnection m_Fake { &m_SchemaOp };
    TFakeVendorConnection m_DbFake { &m_DatabaseOp };

private:
    bool m_bSavedUsingSchema = false;
    bool m_bSavedPkFromInformationSchema = false;
    bool m_bSavedForeignKey = false;
    TSqlParameterMode m_SavedParameterMode = spmNone;
};
