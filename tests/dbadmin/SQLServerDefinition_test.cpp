/*
 * Checks the rules behind a SQL Server connection dialog, for server and Compact definitions
 * alike. Stored strings, including the dbExpress form, are loaded into the controls and written
 * back in one internal form with fixed key order and defaults. Other tests cover the line naming
 * the driver path and the database list. That list is fetched only while a mark is set: taking the
 * fetch clears the mark and hands out a generation number, and a trigger sets the mark again and
 * makes running answers stale. The last test runs the list query against a fake connection.
 */
#include "db/connection/KqExConnection.h"
#include "dbadmin/dialogs/SQLServerDefinition.h"
#include "settings/KqOption.h"
#include "support/FakeVendorConnection.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

// What an empty definition is confirmed as. Windows authentication is the default, so neither a
// user name nor a password appears, and the database is left out because none was chosen.
const QString kNew = QStringLiteral("__ConnectionType=Internal;ProviderName=SQL Server;ServerName=localhost;"
                                    "Authentication=OS;SavePassword=False;MaxDatabaseSize=128;MaxBufferSize=640;"
                                    "PacketSize=4096");

// A definition with its string already loaded, for tests that only care about what happens
// afterwards.
struct TLoaded
{
    explicit TLoaded(const QString &sDefinition)
    {
        d.SetConnectionString(sDefinition);
        d.Load();
    }
    TSQLServerDefinition d;
};

TEST(SQLServerDefinition, NewServerAndCompactDefinitions)
{
    TLoaded l { QString() };
    l.d.Confirm();
    EXPECT_EQ(l.d.ConnectionString(), kNew);
    EXPECT_EQ(l.d.DatabaseName(), QStringLiteral("localhost"));
    // The box is prefilled with sa although it is disabled; the name doesn't reach the string
    // compared above.
    EXPECT_EQ(l.d.txUserName.sText, QStringLiteral("sa"));
    EXPECT_FALSE(l.d.txUserName.bEnabled) << "Windows authentication asks for no login";

    // Windows authentication writes no login, whatever the boxes hold.
    l.d.txUserName.sText = QStringLiteral("u");
    l.d.txPassword.sText = QStringLiteral("p");
    l.d.ckSavePassword.bChecked = true;
    l.d.cbDatabaseName.sText = QStringLiteral("sales");
    l.d.txServername.sText = QStringLiteral("srv\\INST");
    // Even with the password forced, Authentication=OS keeps both the user and the password out.
    // SavePassword=True is still written, since it mirrors the box.
    EXPECT_EQ(l.d.MakeConnectionString(true),
        QStringLiteral("__ConnectionType=Internal;ProviderName=SQL Server;ServerName=srv\\INST;Database=sales;"
                       "Authentication=OS;SavePassword=True;MaxDatabaseSize=128;MaxBufferSize=640;PacketSize=4096"));
    // For a server the display name is the server alone; the chosen database "sales" isn't part of
    // it.
    EXPECT_EQ(l.d.DatabaseName(), QStringLiteral("srv\\INST"));

    // Item 1 is Compact. The server, authentication and user keys disappear and the database comes
    // from the file box. The password typed earlier is now written, because its save box is
    // ticked.
    l.d.SetProvider(1);
    l.d.txDatabaseName.sText = QStringLiteral("C:\\data\\sales.sdf");
    EXPECT_EQ(l.d.MakeConnectionString(false),
        QStringLiteral("__ConnectionType=Internal;ProviderName=SQL Server;ProviderSubType=Compact;"
                       "Database=C:\\data\\sales.sdf;Password=p;SavePassword=True;MaxDatabaseSize=128;"
                       "MaxBufferSize=640;PacketSize=4096"));
    // The display name is what follows the last separator. Both the backslash and the slash count,
    // as the next path shows.
    EXPECT_EQ(l.d.DatabaseName(), QStringLiteral("sales.sdf"));
    l.d.txDatabaseName.sText = QStringLiteral("/home/me/x.sdf");
    EXPECT_EQ(l.d.DatabaseName(), QStringLiteral("x.sdf"));
    EXPECT_FALSE(l.d.txServername.bEnabled);
    EXPECT_FALSE(l.d.cbDatabaseName.bVisible);
    EXPECT_TRUE(l.d.txDatabaseName.bVisible);
    EXPECT_TRUE(l.d.txPassword.bEnabled);
    EXPECT_TRUE(l.d.m_sConnectMode.isEmpty());
}

TEST(SQLServerDefinition, StoredDefinitionsAreWrittenInTheInternalForm)
{
    const struct
    {
        const char *pStored;
        const char *pWritten;
        // Position expected in the provider box: 0 for a server, 1 for Compact, 2 for the extra
        // 3.5 entry that the first row's vendor library brings in.
        int nProviderItem;
    } cases[] = {
        { "__ConnectionType=dbExpress;__DriverName=DevartSQLServerCompact;__VendorLib=sqlceoledb35;"
          "Database=C:\\a.sdf;Authentication=auServer;Password=pw;__SavePassword=true;HostName=ignored",
            "__ConnectionType=Internal;ProviderName=SQL Server;ProviderSubType=Compact;Database=C:\\a.sdf;Password=pw;"
            "SavePassword=True;MaxDatabaseSize=128;MaxBufferSize=640;PacketSize=4096",
            2 },
        { "__ConnectionType=dbExpress;__DriverName=DevartSQLServer;__VendorLib=sqloledb;HostName=srv;Port=1433;"
          "Database=db;Authentication=auServer;User_Name=u;Password=pw;__Color=$000000FF;PacketSize=8192",
            "__ConnectionType=Internal;ProviderName=SQL Server;ServerName=srv;Port=1433;Database=db;"
            "Authentication=Server;UserName=u;SavePassword=False;MaxDatabaseSize=128;MaxBufferSize=640;"
            "PacketSize=4096",
            0 },
        { "__ConnectionType=dbExpress;__VendorLib=sqlncli;HostName=srv;Authentication=auWindows;User_Name=u",
            "__ConnectionType=Internal;ProviderName=SQL Server;ServerName=srv;Authentication=OS;SavePassword=False;"
            "MaxDatabaseSize=128;MaxBufferSize=640;PacketSize=4096",
            0 },
        { "__ConnectionType=internal;ProviderName=SQL Server;ProviderSubType=Compact;ServerName=ignored;"
          "Database=/x.sdf;MaxDatabaseSize=256;MaxBufferSize=none;Encrypt=TRUE;TrustServerCertificate=true;"
          "PacketSize=8192;OTPCommand=otp;__Description=d;Extra=1",
            "__ConnectionType=Internal;ProviderName=SQL Server;ProviderSubType=Compact;Database=/x.sdf;"
            "SavePassword=False;MaxDatabaseSize=256;MaxBufferSize=640;__Description=d;OTPCommand=otp;Encrypt=True;"
            "TrustServerCertificate=True;PacketSize=8192",
            1 },
        { "__ConnectionType=Internal;ProviderName=SQL Server;ServerName=s;Authentication=Server;UserName=u;"
          "Password=p;SavePassword=TRUE",
            "__ConnectionType=Internal;ProviderName=SQL Server;ServerName=s;Authentication=Server;UserName=u;"
            "Password=p;SavePassword=True;MaxDatabaseSize=128;MaxBufferSize=640;PacketSize=4096",
            0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pStored);
        TLoaded l(QString::fromUtf8(c.pStored));
        EXPECT_EQ(l.d.cmbProvider.nItemIndex, c.nProviderItem);
        EXPECT_EQ(l.d.MakeConnectionString(false), QString::fromUtf8(c.pWritten));
    }
    // Loads the first row again to look at the entry's text. QStringList::value gives an empty
    // string for a missing index, so a short list fails the check instead of crashing.
    TLoaded legacy(QString::fromUtf8(cases[0].pStored));
    EXPECT_EQ(legacy.d.cmbProvider.ssItems.value(2), QStringLiteral("SQL Server Compact Edition 3.5"));
}

TEST(SQLServerDefinition, ConnectModeNamesTheDriverPath)
{
    // The direct connection is named when no client is found (-1) or when the option asks for it,
    // which wins even over an installed version 11. Versions 9 and 11 have texts of their own.
    // Version 5 matches no text and leaves the line as it was.
    const struct
    {
        int nVersion;
        bool bDirectOption;
        const char *pMode;
    } cases[] = {
        { -1, false, "接続モード : 内蔵ライブラリによる直接接続" },
        { 11, true, "接続モード : 内蔵ライブラリによる直接接続" },
        { 9, false, "接続モード : SQL Server Native Client (OLE DB)" },
        { 11, false, "接続モード : SQL Server Native Client 11 (OLE DB)" },
        { 5, false, "before" },
    };
    // The option is global to the process, so its value is kept and put back after the loop. The
    // checks inside are EXPECTs, which don't return early and skip that.
    const bool bOption = GlobalOption().SQLServerDirectConnection;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nVersion);
        GlobalOption().SQLServerDirectConnection = c.bDirectOption;
        TSQLServerDefinition d;
        // Must be set before Load, which asks for the version while working out the text. The
        // lambda refers to the loop's row and is used only within that round.
        d.OnNativeClientVersion = [&c] {
            return c.nVersion;
        };
        // A marker text that no rule produces, so that an untouched line can be recognised.
        d.m_sConnectMode = QStringLiteral("before");
        d.Load();
        EXPECT_EQ(d.m_sConnectMode, QString::fromUtf8(c.pMode));
    }
    GlobalOption().SQLServerDirectConnection = bOption;

    // The system answers that no native client is installed.
    TLoaded l { QString() };
    EXPECT_EQ(l.d.m_sConnectMode, QStringLiteral("接続モード : 内蔵ライブラリによる直接接続"));
}

TEST(SQLServerDefinition, DatabaseListIsFetchedOncePerTrigger)
{
    TLoaded l { QString() };
    TSQLServerDefinition &d = l.d;
    quint64 nGeneration = 0;
    EXPECT_TRUE(d.TakeDatabaseListFetch(nGeneration)) << "marked at creation";
    // The mark was used up by the call before, so asking again without a trigger starts nothing.
    EXPECT_FALSE(d.TakeDatabaseListFetch(nGeneration));
    EXPECT_TRUE(d.cbDatabaseName.EndFetch(nGeneration, true, { QStringLiteral("master") }));

    // SQL Server authentication without a user asks nothing and keeps the mark.
    d.ChooseSQLServerAuth();
    d.txUserName.sText.clear();
    // Refusing must not use up the mark: once a user is entered, the next call succeeds with no
    // further trigger.
    EXPECT_FALSE(d.TakeDatabaseListFetch(nGeneration));
    d.txUserName.sText = QStringLiteral("u");
    EXPECT_TRUE(d.TakeDatabaseListFetch(nGeneration));
    // A failed fetch keeps the old items and takes the mark.
    EXPECT_FALSE(d.cbDatabaseName.EndFetch(nGeneration, false, {}));
    // The list from the earlier successful fetch is still there. As the mark is gone too, a
    // failing server isn't asked again until something changes.
    EXPECT_EQ(d.cbDatabaseName.ssItems, QStringList { QStringLiteral("master") });
    EXPECT_FALSE(d.TakeDatabaseListFetch(nGeneration));

    // Each trigger marks it again; an answer a trigger overtook is dropped.
    using THandler = void (*)(TSQLServerDefinition &);
    // Lambdas without captures convert to plain function pointers, so handlers with different
    // names fit into one array. The last one needs the user name "u" from above; with an empty box
    // it would allow no fetch.
    const THandler triggers[] = {
        [](TSQLServerDefinition &x) { x.txServernameChange(); },
        [](TSQLServerDefinition &x) { x.txUserNameClick(); },
        [](TSQLServerDefinition &x) { x.txPasswordClick(); },
        [](TSQLServerDefinition &x) { x.ChooseWindowsAuth(); },
        [](TSQLServerDefinition &x) { x.ChooseSQLServerAuth(); },
    };
    for (size_t i = 0; i < std::size(triggers); ++i) {
        SCOPED_TRACE(i);
        triggers[i](d);
        ASSERT_TRUE(d.TakeDatabaseListFetch(nGeneration));
        // Overtakes the fetch just taken, so its answer carries an old generation and "stale" must
        // not get into the list.
        d.txServernameChange();
        EXPECT_FALSE(d.cbDatabaseName.EndFetch(nGeneration, true, { QStringLiteral("stale") }));
        // Takes and ends the newer fetch, so the next round starts with no mark and only its own
        // trigger can set one.
        ASSERT_TRUE(d.TakeDatabaseListFetch(nGeneration));
        EXPECT_TRUE(d.cbDatabaseName.EndFetch(nGeneration, true, { QStringLiteral("master") }));
    }
    d.txServername.sText.clear();
    // The handler sets the mark, yet without a server name there is nothing to ask, so the fetch
    // is refused all the same.
    d.txServernameChange();
    EXPECT_FALSE(d.TakeDatabaseListFetch(nGeneration)) << "no server";
}

TEST(SQLServerDefinition, DatabaseListQueriesTheCatalogWithoutDatabase)
{
    TLoaded l(QStringLiteral("__ConnectionType=Internal;ProviderName=SQL Server;ServerName=s;Database=sales;"
                             "Authentication=Server;UserName=u;Password=p"));
    // The database is left out, so the list can be read even if the stored one can't be opened.
    // The password is included although SavePassword is False, because this string is for
    // connecting, not for storing.
    EXPECT_EQ(l.d.MakeDatabaseListConnectionString(),
        QStringLiteral("__ConnectionType=Internal;ProviderName=SQL Server;ServerName=s;Authentication=Server;"
                       "UserName=u;Password=p;SavePassword=False;MaxDatabaseSize=128;MaxBufferSize=640;"
                       "PacketSize=4096"));
    // Leaving the database out of that string must not empty the box the user sees.
    EXPECT_EQ(l.d.cbDatabaseName.sText, QStringLiteral("sales"));

    TFakeVendorConnection fake(nullptr, l.d.MakeDatabaseListConnectionString());
    fake.Server().AnswerQuery(QStringLiteral("sysdatabases"),
        TCannedResult()
            .Column(QStringLiteral("name"))
            .Row({ QStringLiteral("master") })
            .Row({ QStringLiteral("sales") }));
    TProbeResult result;
    // The work is handed a connection and a result and touches no dialog field, so it can be run
    // here without a definition object.
    TSQLServerDefinition::DatabaseListWork()(fake.Connection(), result);
    EXPECT_EQ(fake.Server().Sqls(), QStringList { QStringLiteral("select name from sysdatabases") });
    EXPECT_EQ(result.ssValues, (QStringList { QStringLiteral("master"), QStringLiteral("sales") }));
    // The names come from the one SQL query alone; no other provider call is expected.
    EXPECT_TRUE(fake.Server().ProviderCalls.isEmpty());
}

} // namespace
