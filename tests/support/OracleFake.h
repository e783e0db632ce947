#pragma once

#include "support/FakeVendorConnection.h"
#include "support/CannedRows.h"
#include "db/vendor/DBVendorOp_Oracle.h"
#include "settings/KqOption.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The environment an Oracle session is set up from, for one test: the
// default locale, the NLS_ variables (all unset but the given ones) and the
// option's session parameters. Everything is put back afterwards.
class TOracleSessionScope
{
public:
    TOracleSessionScope(const char *sLocale, std::initializer_list<std::pair<const char *, const char *>> Variables,
        const QString &sSessionParams = QStringLiteral("NLS_DATE_FORMAT=\rNLS_TIME_FORMAT="))
        : m_SavedLocale(QLocale())
        , m_sSavedParams(GlobalOption().OracleSessionParams)
    {
        for (const char *sName :
            { "NLS_LANG", "NLS_DATE_FORMAT", "NLS_CURRENCY", "NLS_ISO_CURRENCY", "NLS_NUMERIC_CHARACTERS",
                "NLS_CALENDAR", "NLS_DATE_LANGUAGE", "NLS_CHARACTERSET", "NLS_SORT", "NLS_TIME_FORMAT",
                "NLS_TIMESTAMP_FORMAT", "NLS_TIME_TZ_FORMAT", "NLS_TIMESTAMP_TZ_FORMAT", "NLS_DUAL_CURRENCY",
                "NLS_NCHAR_CHARACTERSET", "NLS_COMP", "NLS_LENGTH_SEMANTICS", "NLS_NCHAR_CONV_EXCP" }) {
            m_Saved.push_back(
                { sName, qEnvironmentVariableIsSet(sName) ? std::optional(qgetenv(sName)) : std::nullopt });
            qunsetenv(sName);
        }
        for (const auto &[sName, sValue] : Variables)
            qputenv(sName, sValue);
        QLocale::setDefault(QLocale(QLatin1String(sLocale)));
        GlobalOption().OracleSessionParams = sSessionParams;
    }
    ~TOracleSessionScope()
    {
        for (const auto &[sName, value] : m_Saved) {
            if (value)
                qputenv(sName, *value);
            else
                qunsetenv(sName);
        }
        QLocale::setDefault(m_SavedLocale);
        GlobalOption().OracleSessionParams = m_sSavedParams;
    }
    TOracleSessionScope(const TOracleSessionScope &) = delete;
    TOracleSessionScope &operator=(const TOracleSessionScope &) = delete;

private:
    std::vector<std::pair<const char *, std::optional<QByteArray>>> m_Saved;
    QLocale m_SavedLocale;
    QString m_sSavedParams;
};

// An Oracle server on the fake connection: the built-in Oracle provider (its
// version read from the banner of v$version) or ODBC (the driver's version),
// the DBA_ dictionary views readable, and SCOTT as the session's schema.
class OracleFakeTest : public ::testing::Test
{
protected:
    TFakeVendorConnection &Oracle(const char *sVersion = "19.0.0.0.0", bool bOdbc = false)
    {
        m_Fake = std::make_unique<TFakeVendorConnection>(&m_VendorOp,
            bOdbc ? QStringLiteral("__ConnectionType=ODBC;DSN=ora")
                  : QStringLiteral("__ConnectionType=Internal;ProviderName=Oracle"));
        TFakeVendorServer &server = m_Fake->Server();
        server.ProviderType = bOdbc ? iptUnknown : iptOracle;
        server.sRDBMSVersion = QString::fromLatin1(sVersion);
        server.AnswerQuery(QStringLiteral("from v$version"),
            OneValue(QLatin1String("Oracle Database Enterprise Edition Release ") + QLatin1String(sVersion)
                + QLatin1String(" - Production")));
        server.AnswerQuery(QStringLiteral("CURRENT_SCHEMA') from dual"), OneValue(QStringLiteral("SCOTT")));
        server.AnswerQuery(
            QStringLiteral("_USERS union select 'PUBLIC'"), TextRows({ "SCHEMA_NAME" }, { { "PUBLIC" }, { "SCOTT" } }));
        m_Fake->Connection().SetOracleDictionaryType(QStringLiteral("DBA"));
        return *m_Fake;
    }
    TKqExConnection &Conn() { return m_Fake->Connection(); }
    TFakeVendorServer &Server() { return m_Fake->Server(); }

    // The statements sent, without the questions for the version, the
    // session's schema and its length semantics, the schema list, and the
    // probes that look for the position of a failed statement's error.
    std::vector<TFakeStatement> CatalogStatements() const
    {
        std::vector<TFakeStatement> statements;
        for (const TFakeStatement &statement : m_Fake->Server().Statements()) {
            if (!statement.sSql.contains(QLatin1String("v$version"))
                && !statement.sSql.contains(QLatin1String("CURRENT_SCHEMA') from dual"))
                && !statement.sSql.contains(QLatin1String("v$nls_parameters"))
                && !statement.sSql.contains(QLatin1String("_USERS union select 'PUBLIC'"))
                && !statement.sSql.startsWith(QLatin1String("begin if (false) then ")))
                statements.push_back(statement);
        }
        return statements;
    }
    QStringList CatalogSqls() const
    {
        QStringList ss;
        for (const TFakeStatement &statement : CatalogStatements())
            ss << statement.sSql;
        return ss;
    }
    // The names and values of a statement's parameters as "name=value".
    static QStringList Binds(const TFakeStatement &Statement)
    {
        QStringList ss;
        for (const TKqExParameter &param : Statement.Params) {
            EXPECT_EQ(param.DataType, ftString);
            EXPECT_EQ(param.Size, 255);
            EXPECT_EQ(param.Direction, pdInput);
            ss << param.ParamName + u'=' + param.Value.toString();
        }
        return ss;
    }

    TDBVendorOp_Oracle m_VendorOp;
    std::unique_ptr<TFakeVendorConnection> m_Fake;
};
