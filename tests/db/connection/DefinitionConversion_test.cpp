/*
 * Checks the conversion of stored connection definitions into other forms. One group turns ODBC
 * and ADO definitions into OLE DB connection strings; the other rewrites old dbExpress definitions
 * as internal ones, driver by driver. The functions take and return text, so every case is an
 * input string and the exact string expected, item order included.
 */
#include "db/connection/DefinitionConversion.h"

#include <gtest/gtest.h>

// In the quoted case two layers come off: undoing the item's quotes leaves "p""q", still quoted,
// and undoing that gives p"q. The output quotes the item once more, doubling the inner quote.
TEST(DefinitionConversionTest, OdbcAndGenericDefinitions)
{
    // SavePassword does not appear itself but decides Persist Security Info, which is False when
    // it is absent.
    EXPECT_EQ(OdbcDefinitionToOleDbString(
                  QStringLiteral("__ConnectionType=ODBC;DataSource=dsn;UserName=u;Password=p;SavePassword=true")),
        QStringLiteral("Provider=MSDASQL;Persist Security Info=True;Data Source=dsn;User ID=u;Password=p"));
    EXPECT_EQ(OdbcDefinitionToOleDbString(QStringLiteral("__ConnectionType=ODBC;DataSource=dsn")),
        QStringLiteral("Provider=MSDASQL;Persist Security Info=False;Data Source=dsn"));
    // A password the login wrote quoted is passed as the password itself.
    EXPECT_EQ(OdbcDefinitionToOleDbString(
                  QStringLiteral("__ConnectionType=ODBC;DataSource=dsn;UserName=u;\"Password=\"\"p\"\"\"\"q\"\"\"")),
        QStringLiteral("Provider=MSDASQL;Persist Security Info=False;Data Source=dsn;User ID=u;\"Password=p\"\"q\""));
    // A password holding ";" survives as one item.
    EXPECT_EQ(OdbcDefinitionToOleDbString(QStringLiteral("__ConnectionType=ODBC;DataSource=d;\"Password=a;b\"")),
        QStringLiteral("Provider=MSDASQL;Persist Security Info=False;Data Source=d;\"Password=a;b\""));
    // Only the leading items that start with two underscores are dropped; once another item has
    // been met, a later one such as __Late stays.
    EXPECT_EQ(AdoDefinitionToOleDbString(QStringLiteral("__Color=1;__DatabaseType=x;Provider=SQLOLEDB;__Late=1")),
        QStringLiteral("Provider=SQLOLEDB;__Late=1"));
}

TEST(DefinitionConversionTest, OldDriverDefinitionsBecomeNativeOnes)
{
    const struct
    {
        // A direct Oracle address is read from the right, so fe80::1:1522:ORCL gives database
        // ORCL, port 1522 and host fe80::1 with its own colons intact. With "host:ORCL" the port
        // becomes 1521, and a name without a colon yields neither server nor database.
        const char *sIn;
        // Items that do not apply are left out: the SQL Server case loses its SSH host and the
        // Compact case its host and user. An empty string means no conversion, as for DevartMySQL
        // or a type written "dbexpress".
        const char *sOut;
    } cases[] = {
        { "__ConnectionType=dbExpress;__DriverName=DevartOracleDirect;Database=fe80::1:1522:ORCL;User_Name=scott;"
          "__SSHHostName=gw",
            "__ConnectionType=Internal;ProviderName=Oracle;Direct=True;ServerName=fe80::1;Port=1522;Database=ORCL;"
            "UserName=scott;__SSHHostName=gw" },
        { "__ConnectionType=dbExpress;__DriverName=DevartOracleDirect;Database=host:ORCL",
            "__ConnectionType=Internal;ProviderName=Oracle;Direct=True;ServerName=host;Port=1521;Database=ORCL" },
        { "__ConnectionType=dbExpress;__DriverName=DevartOracleDirect;Database=ORCL;User_Name=scott",
            "__ConnectionType=Internal;ProviderName=Oracle;Direct=True;UserName=scott" },
        { "__ConnectionType=dbExpress;__DriverName=DevartOracle;Database=TNS1;RoleName=SYSDBA;__SavePassword=True",
            "__ConnectionType=Internal;ProviderName=Oracle;SavePassword=True;Direct=False;TNSNAME=TNS1;"
            "RoleName=SYSDBA" },
        { "__ConnectionType=dbExpress;__DriverName=DevartSQLServer;HostName=srv;Authentication=auWindows;"
          "__SSHHostName=gw",
            "__ConnectionType=Internal;ProviderName=SQL Server;ServerName=srv;Authentication=OS" },
        { "__ConnectionType=dbExpress;__DriverName=DevartSQLServer;HostName=srv;Authentication=auNone;User_Name=sa",
            "__ConnectionType=Internal;ProviderName=SQL Server;ServerName=srv;UserName=sa" },
        { "__ConnectionType=dbExpress;__DriverName=DevartSQLServerCompact;HostName=srv;User_Name=sa;"
          "Database=c:/a.sdf",
            "__ConnectionType=Internal;ProviderName=SQL Server;ProviderSubType=Compact;Database=c:/a.sdf" },
        { "__ConnectionType=dbExpress;__DriverName=DevartPostgreSQL;HostName=pg;ProtocolVersion=pv30;"
          "SSLMode=smRequire",
            "__ConnectionType=Internal;ProviderName=PostgreSQL;ServerName=pg;ProtocolVersion=30;SSLMode=smRequire" },
        { "__ConnectionType=dbExpress;__DriverName=DevartMySQLDirect;HostName=my:3307;\"Password=a;b\"",
            "__ConnectionType=Internal;ProviderName=MySQL;ServerName=my;Port=3307;\"Password=a;b\"" },
        { "__ConnectionType=dbExpress;__DriverName=DevartMySQL;HostName=my", "" },
        { "__ConnectionType=dbexpress;__DriverName=DevartPostgreSQL;HostName=pg", "" },
    };
    // Compared as standard strings, which the test framework prints readably when a case fails.
    for (const auto &c : cases)
        EXPECT_EQ(ConvertDbExpressDefinition(QString::fromUtf8(c.sIn)).toStdString(), c.sOut);
}
