/*
 * Checks how connection definitions, lists of Name=Value lines, become native connection settings,
 * with no server involved. Def() builds a definition, the ApplyConnectionString_ function of a
 * database family fills a TNativeConnectSettings in place, and the test reads back fields and
 * named options. An option never set differs from one set to an empty text, so HasOption() is
 * tested beside Option(). The last two tests cover the backends and the field type hook.
 */
#include "db/connection/native/NativeConnectSettings.h"
#include "db/connection/native/NativeBackend.h"

#include "core/VelqError.h"

#include <gtest/gtest.h>

namespace {

QStringList Def(std::initializer_list<const char *> lines)
{
    QStringList list;
    for (const char *line : lines)
        list << QString::fromUtf8(line);
    return list;
}

} // namespace

TEST(NativeConnectSettings, OracleClientAndDirectModes)
{
    // Client mode: the TNS name becomes the server and ServerName=h is passed over. Options the
    // definition does not name get defaults, such as a timeout of 15 and cmNormal.
    TNativeConnectSettings client;
    ApplyConnectionString_Oracle(client,
        Def({ "TNSNAME=ORCL", "OraHomeName=home1", "ServerName=h", "UserName=scott", "Password=tiger" }));
    EXPECT_EQ(client.sProviderName, "Oracle");
    EXPECT_EQ(client.sServer, "ORCL");
    EXPECT_EQ(client.Option("Direct"), "False");
    EXPECT_EQ(client.Option("UnicodeEnvironment"), "True");
    EXPECT_EQ(client.Option("HomeName"), "home1");
    EXPECT_EQ(client.Option("ConnectionTimeout"), "15");
    EXPECT_EQ(client.Option("ConnectMode"), "cmNormal");
    EXPECT_EQ(client.sUserName, "scott");
    EXPECT_EQ(client.sPassword, "tiger");

    // Direct mode: the server is host:port:database, so db1 and XE with the default port 1521 give
    // db1:1521:XE. The timeout option is not set in this mode.
    TNativeConnectSettings direct;
    ApplyConnectionString_Oracle(direct, Def({ "Direct=true", "ServerName=db1", "Database=XE", "IPVersion=V6" }));
    EXPECT_EQ(direct.sServer, "db1:1521:XE");
    EXPECT_EQ(direct.Option("Direct"), "True");
    EXPECT_EQ(direct.Option("IPVersion"), "ivIPv6");
    EXPECT_FALSE(direct.HasOption("ConnectionTimeout"));
    EXPECT_FALSE(direct.HasOption("HomeName"));

    TNativeConnectSettings withPort;
    ApplyConnectionString_Oracle(withPort, Def({ "Direct=True", "ServerName=db1", "Port=1600", "Database=XE" }));
    EXPECT_EQ(withPort.sServer, "db1:1600:XE");
}

// The role is matched without regard to case, as sysopr shows, and an empty role gives cmNormal.
TEST(NativeConnectSettings, OracleRoles)
{
    const struct
    {
        const char *role;
        const char *mode;
    } cases[] = {
        { "SYSDBA", "cmSysDBA" }, { "sysopr", "cmSysOper" }, { "SYSASM", "cmSysASM" }, { "SYSBACKUP", "cmSysBackup" },
        { "SYSDG", "cmSysDG" }, { "SYSKM", "cmSysKM" }, { "SYSOPER", "cmNormal" }, { "", "cmNormal" },
    };
    for (const auto &c : cases) {
        TNativeConnectSettings s;
        ApplyConnectionString_Oracle(s, QStringList { QStringLiteral("RoleName=") + QLatin1String(c.role) });
        EXPECT_EQ(s.Option("ConnectMode"), c.mode) << c.role;
    }
}

TEST(NativeConnectSettings, DefaultPortsAndBadPorts)
{
    // A missing port falls back to the default of the family: 50000, 3306 or 3050.
    TNativeConnectSettings db2, my, ib;
    ApplyConnectionString_DB2(db2, Def({ "ServerName=h" }));
    ApplyConnectionString_MySQL(my, Def({ "ServerName=h" }), false, false);
    ApplyConnectionString_Interbase(ib, Def({ "ServerName=h" }));
    EXPECT_EQ(db2.nPort, 50000);
    EXPECT_EQ(my.nPort, 3306);
    EXPECT_EQ(ib.nPort, 3050);
    EXPECT_EQ(db2.Option("ConnectionTimeout"), "15");
    EXPECT_EQ(my.Option("ConnectionTimeout"), "15");
    EXPECT_FALSE(ib.HasOption("ConnectionTimeout"));

    TNativeConnectSettings s;
    // The whole text must be a number: neither a trailing letter nor a blank inside is cut off or
    // skipped.
    EXPECT_THROW(ApplyConnectionString_MySQL(s, Def({ "Port=33x" }), false, false), EConvertError);
    EXPECT_THROW(ApplyConnectionString_DB2(s, Def({ "Port=5 0" })), EConvertError);
    // MongoDB has no default port: an empty one is an error too.
    EXPECT_THROW(ApplyConnectionString_MongoDB(s, Def({ "ServerName=h" })), EConvertError);
    // AdditionalServers is set even when the definition lacks it, with an empty value.
    TNativeConnectSettings mongo;
    ApplyConnectionString_MongoDB(mongo, Def({ "ServerName=h", "Port=27017" }));
    EXPECT_EQ(mongo.nPort, 27017);
    EXPECT_TRUE(mongo.HasOption("AdditionalServers"));
    EXPECT_EQ(mongo.Option("AdditionalServers"), "");
    EXPECT_FALSE(mongo.HasOption("ConnectionTimeout"));
}

TEST(NativeConnectSettings, SqlServerForms)
{
    // Values are normalised: os becomes auWindows, TRUE becomes True. TrustServerCertificate=no
    // leaves the option unset instead of storing False, and a missing port stays 0. The user name
    // is kept even with Windows authentication.
    TNativeConnectSettings server;
    ApplyConnectionString_SQLServer(server,
        Def({ "ServerName=sql1", "Database=db", "Authentication=os", "Encrypt=TRUE", "TrustServerCertificate=no",
            "PacketSize=8192", "UserName=sa" }),
        false, GetSQLServerNativeClientVersion());
    EXPECT_EQ(server.ProviderType, iptUnknown) << "the dispatch sets the family; only Compact changes it";
    EXPECT_EQ(server.nPort, 0);
    EXPECT_EQ(server.Option("Authentication"), "auWindows");
    EXPECT_EQ(server.Option("Provider"), "prDirect");
    EXPECT_EQ(server.Option("Encrypt"), "True");
    EXPECT_FALSE(server.HasOption("TrustServerCertificate"));
    EXPECT_EQ(server.Option("PacketSize"), "8192");
    EXPECT_EQ(server.sUserName, "sa");
    EXPECT_EQ(server.Option("ConnectionTimeout"), "15");

    // With client version 11 the provider is prAuto; passing true as the third argument forces
    // prDirect in spite of it.
    TNativeConnectSettings client;
    ApplyConnectionString_SQLServer(client, Def({ "Authentication=Server", "Port=1433" }), false, 11);
    EXPECT_EQ(client.Option("Authentication"), "auServer");
    EXPECT_EQ(client.Option("Provider"), "prAuto");
    EXPECT_EQ(client.nPort, 1433);
    TNativeConnectSettings forced;
    ApplyConnectionString_SQLServer(forced, Def({}), true, 11);
    EXPECT_EQ(forced.Option("Provider"), "prDirect");

    // The sub type compact changes the family. The database is a file here, so server and user
    // name are dropped while the path and the password stay.
    TNativeConnectSettings compact;
    compact.ProviderType = iptSQLServer;
    ApplyConnectionString_SQLServer(compact,
        Def({ "ProviderSubType=compact", "ServerName=ignored", "Database=/data/a.sdf", "UserName=u", "Password=p",
            "FlushInterval=", "MaxDatabaseSize=256" }),
        false, -1);
    EXPECT_EQ(compact.ProviderType, iptSQLServerCompact);
    EXPECT_EQ(compact.sServer, "");
    EXPECT_EQ(compact.sDatabase, "/data/a.sdf");
    EXPECT_EQ(compact.sUserName, "");
    EXPECT_EQ(compact.sPassword, "p");
    EXPECT_EQ(compact.Option("Provider"), "prCompact");
    // FlushInterval= is present but empty and is passed on as empty; the buffer size is absent and
    // gives no option. The 256 of MaxDatabaseSize also sets the temp file limit.
    ASSERT_TRUE(compact.HasOption("CompactFlushInterval"));
    EXPECT_EQ(compact.Option("CompactFlushInterval"), "");
    EXPECT_FALSE(compact.HasOption("CompactMaxBufferSize"));
    EXPECT_EQ(compact.Option("CompactMaxDatabaseSize"), "256");
    EXPECT_EQ(compact.Option("CompactTempFileMaxSize"), "256");
    EXPECT_EQ(compact.Option("ConnectionTimeout"), "15");
}

TEST(NativeConnectSettings, MySqlSslRuleAndMetaConnection)
{
    // EnableSSL, when present, decides alone, and yes does not count as true, so a certificate
    // does not turn SSL on there. Without it a CA certificate is enough. The Protocol option
    // appears exactly when SSL is on.
    const struct
    {
        std::initializer_list<const char *> def;
        bool bSsl;
    } cases[] = {
        { { "EnableSSL=false", "SSLCACert=/ca.pem" }, false },
        { { "SSLCACert=/ca.pem" }, true },
        { { "EnableSSL=true" }, true },
        { { "EnableSSL=yes", "SSLCACert=/ca.pem" }, false },
        { {}, false },
    };
    for (const auto &c : cases) {
        TNativeConnectSettings s;
        ApplyConnectionString_MySQL(s, Def(c.def), false, false);
        EXPECT_EQ(s.Ssl.has_value(), c.bSsl) << Def(c.def).join(u';').toStdString();
        EXPECT_EQ(s.HasOption("Protocol"), c.bSsl);
    }

    TNativeConnectSettings ssl;
    ApplyConnectionString_MySQL(ssl,
        Def({ "SSLCACert=/ca.pem", "SSLKey=/key.pem", "SSLTrustServerCertificate=1", "Compress=TRUE" }), false, true);
    ASSERT_TRUE(ssl.Ssl);
    EXPECT_EQ(ssl.Option("Protocol"), "mpSSL");
    EXPECT_EQ(ssl.Ssl->sCACertFile, "/ca.pem");
    EXPECT_EQ(ssl.Ssl->sKeyFile, "") << "a key without a client certificate is not used";
    // Here 1 is read as true; the validity switch, which the definition leaves out, stays without
    // a value rather than false.
    EXPECT_EQ(ssl.Ssl->TrustServerCertificate, true);
    EXPECT_FALSE(ssl.Ssl->IgnoreServerCertificateValidity.has_value());
    EXPECT_EQ(ssl.Option("Compress"), "True");
    EXPECT_TRUE(ssl.bTextAsString);
    EXPECT_TRUE(ssl.bEnableFMTBCD);
    TNativeConnectSettings bad;
    EXPECT_THROW(ApplyConnectionString_MySQL(bad, Def({ "EnableSSL=True", "SSLIgnoreServerCertificateValidity=maybe" }),
                     false, false),
        EConvertError);

    // One definition serves two connections: with the third argument true, UseUnicode is taken
    // from UseUnicodeMetaData, so it is False for meta while the charset still comes from the
    // definition.
    const QStringList def = Def({ "UseUnicode=True", "UseUnicodeMetaData=False", "Charset=utf8mb4" });
    TNativeConnectSettings main, meta;
    ApplyConnectionString_MySQL(main, def, false, false);
    ApplyConnectionString_MySQL(meta, def, true, false);
    EXPECT_EQ(main.Option("UseUnicode"), "True");
    EXPECT_EQ(meta.Option("UseUnicode"), "False");
    EXPECT_EQ(meta.Option("Charset"), "utf8mb4");
}

TEST(NativeConnectSettings, InterbaseCharsets)
{
    // A Unicode charset or an empty one gives UseUnicode True, WIN1252 gives False. An empty
    // charset must not leave a Charset option behind.
    const struct
    {
        const char *charset;
        const char *useUnicode;
    } cases[] = { { "UNICODE_FSS", "True" }, { "utf8", "True" }, { "WIN1252", "False" }, { "", "True" } };
    for (const auto &c : cases) {
        TNativeConnectSettings s;
        ApplyConnectionString_Interbase(s, QStringList { QStringLiteral("Charset=") + QLatin1String(c.charset) });
        EXPECT_EQ(s.Option("UseUnicode"), c.useUnicode) << c.charset;
        EXPECT_EQ(s.HasOption("Charset"), *c.charset != 0);
    }
}

TEST(NativeConnectSettings, AccessAndOdbc)
{
    // Access works on a file and drops the server; ODBC takes the DSN as the server and does not
    // pass the database on.
    TNativeConnectSettings access, odbc;
    ApplyConnectionString_Access(access, Def({ "Database=/x.accdb", "ServerName=h", "UserName=u" }));
    EXPECT_EQ(access.sServer, "");
    EXPECT_EQ(access.sDatabase, "/x.accdb");
    EXPECT_EQ(access.Option("ConnectionTimeout"), "15");
    ApplyConnectionString_ODBC(odbc, Def({ "DSN=velq_pg", "UserName=u", "Password=p", "Database=ignored" }));
    EXPECT_EQ(odbc.sProviderName, "ODBC");
    EXPECT_EQ(odbc.sServer, "velq_pg");
    EXPECT_EQ(odbc.sDatabase, "");
    EXPECT_EQ(odbc.Option("UseUnicode"), "True");
    EXPECT_EQ(odbc.Option("ConnectionTimeout"), "15");
}

TEST(NativeConnectSettings, FamiliesWithoutClientReadTheirDefinitionThenRefuseToOpen)
{
    // Provider names match without regard to case, but a trailing blank is not trimmed and gives
    // iptUnknown.
    EXPECT_EQ(NativeProviderTypeOf(QStringLiteral("oracle")), iptOracle);
    EXPECT_EQ(NativeProviderTypeOf(QStringLiteral("Oracle ")), iptUnknown);
    EXPECT_EQ(NativeProviderTypeOf(QStringLiteral("sql server")), iptSQLServer);

    // The definition is parsed without opening anything, so an empty port already fails here.
    std::unique_ptr<TNativeBackend> mongo = CreateNativeBackend(QStringLiteral("MongoDB"));
    EXPECT_EQ(mongo->ProviderType(), iptMongoDB);
    EXPECT_THROW(mongo->ApplyConnectionString(Def({ "ServerName=h", "Port=" }), false), EConvertError);

    std::unique_ptr<TNativeBackend> server = CreateNativeBackend(QStringLiteral("SQL Server"));
    server->ApplyConnectionString(Def({ "ServerName=sql1", "Authentication=OS", "Password=secret" }), false);
    EXPECT_EQ(server->Property(QStringLiteral("authentication")), "auWindows");
    EXPECT_EQ(server->Property(QStringLiteral("Server")), "sql1");
    // Caught by hand because the whole message is compared; it names the family and nothing from
    // the definition, such as the password.
    try {
        server->Open(false);
        FAIL() << "opened without a client library";
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "driver not available on this system: SQL Server");
    }
}

TEST(NativeConnectSettings, TypeHookChangesOnlyWithinAValueKind)
{
    // The hook asks for ftWideString for text and ftInteger for anything else. Both ftWideMemo and
    // ftWideString hold text, so the first change is taken; from ftBlob to ftInteger the kind
    // would change, so the blob keeps its type.
    const auto hook = [](const QString &sTypeName, TFieldDef &Def) {
        Def.nDataType = sTypeName == QLatin1String("text") ? ftWideString : ftInteger;
    };
    TFieldDef memo;
    memo.nDataType = ftWideMemo;
    ApplyTypeHook(hook, QStringLiteral("text"), memo);
    EXPECT_EQ(memo.nDataType, ftWideString);
    TFieldDef blob;
    blob.nDataType = ftBlob;
    ApplyTypeHook(hook, QStringLiteral("blob"), blob);
    EXPECT_EQ(blob.nDataType, ftBlob);
    // A null hook is allowed and changes nothing.
    ApplyTypeHook(nullptr, QStringLiteral("text"), blob);
    EXPECT_EQ(blob.nDataType, ftBlob);
}
