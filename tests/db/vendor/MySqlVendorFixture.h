#pragma once

#include "FakeVendorConnection.h"
#include "support/CannedRows.h"
#include "db/vendor/DBVendorOp_MySQL.h"
#include "settings/KqOption.h"
#include "support/QtPrinters.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <ctime>
#include <initializer_list>

// Sets the process time zone (a POSIX TZ text) for one test.
class TScopedTimeZone
{
public:
    explicit TScopedTimeZone(const char *sZone)
        : m_Saved(qgetenv("TZ"))
        , m_bHadZone(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", sZone);
        tzset();
    }
    ~TScopedTimeZone()
    {
        if (m_bHadZone)
            qputenv("TZ", m_Saved);
        else
            qunsetenv("TZ");
        tzset();
    }
    TScopedTimeZone(const TScopedTimeZone &) = delete;
    TScopedTimeZone &operator=(const TScopedTimeZone &) = delete;

private:
    QByteArray m_Saved;
    bool m_bHadZone;
};

// The options the MySQL operations read, at their defaults (no parameter
// handling) while the object lives, and back as they were afterwards.
class TMySqlOptionScope
{
public:
    TMySqlOptionScope()
        : m_Saved { GlobalOption().MySqlUsingSchema, GlobalOption().MySqlUsingPkFromInformation_schema,
            GlobalOption().MySqlUsingForeignKey, GlobalOption().SqlParameterMode }
    {
        Apply({ true, true, true, spmNone });
    }
    ~TMySqlOptionScope() { Apply(m_Saved); }
    TMySqlOptionScope(const TMySqlOptionScope &) = delete;
    TMySqlOptionScope &operator=(const TMySqlOptionScope &) = delete;

private:
    struct TValues
    {
        bool bUsingSchema;
        bool bPkFromInformationSchema;
        bool bForeignKey;
        TSqlParameterMode ParameterMode;
    };
    static void Apply(const TValues &Values)
    {
        TKqOption &option = GlobalOption();
        option.MySqlUsingSchema = Values.bUsingSchema;
        option.MySqlUsingPkFromInformation_schema = Values.bPkFromInformationSchema;
        option.MySqlUsingForeignKey = Values.bForeignKey;
        option.SqlParameterMode = Values.ParameterMode;
    }
    TValues m_Saved;
};

// The two MySQL objects, each on a fake server of its own: the schema object
// (databases as schemas) and the database object. Both servers answer
// version 8.0.36 and the selected database db1.
class MySqlVendorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetVersion(QStringLiteral("8.0.36"));
        for (TFakeVendorServer *server : { &Server(), &DbServer() })
            server->AnswerQuery(QStringLiteral("select database()"), OneValue(QStringLiteral("db1")));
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

    TMySqlOptionScope m_Options;
    TDBVendorOp_MySQL m_SchemaOp { true };
    TDBVendorOp_MySQL m_DatabaseOp { false };
    TFakeVendorConnection m_Fake { &m_SchemaOp };
    TFakeVendorConnection m_DbFake { &m_DatabaseOp };
};
