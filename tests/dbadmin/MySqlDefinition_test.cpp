/*
 * Exercises the MySQL connection definition without its dialog, by setting fields and calling the
 * change handlers directly. Strings in the current form and in the older dbExpress form are loaded
 * and written back, and the whole text is compared. Further checks cover how the character set
 * drives the Unicode boxes and when the database list must be fetched again. The latter rests on a
 * flag that change handlers set and TakeDatabaseListRebuild reads and clears.
 */
#include "dbadmin/dialogs/MySqlDefinition.h"

#include "core/VelqError.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Edit works on the loaded fields, just before the string is built. The false argument does not
// force the password into the result, so it appears there when saving is switched on.
QString Loaded(const QString &sDefinition, const std::function<void(TMySqlDefinition &)> &Edit = {})
{
    TMySqlDefinition d;
    d.SetConnectionString(sDefinition);
    d.Load();
    if (Edit)
        Edit(d);
    return d.MakeConnectionString(false);
}

TEST(MySqlDefinition, NewDefinitionConfirmedUnchanged)
{
    TMySqlDefinition d;
    d.Load();
    d.Confirm();
    EXPECT_EQ(d.ConnectionString(),
        QStringLiteral("__ConnectionType=Internal;ProviderName=MySQL;SavePassword=False;UseUnicodeMetaData=True;"
                       "ServerName=localhost;Port=3306;Database=mysql;UserName=root;UseUnicode=True;EnableSSL=False"));
    EXPECT_EQ(d.DatabaseName(), QStringLiteral("localhost/mysql"));
}

TEST(MySqlDefinition, EmptyDatabaseIsRefusedOnOK)
{
    TMySqlDefinition d;
    d.Load();
    // The default database is cleared to make Confirm fail. The connection string must then stay
    // empty, so a refused definition leaves no half-made result behind.
    d.cmbDatabase.sText.clear();
    EXPECT_THROW(d.Confirm(), EVelqError);
    EXPECT_TRUE(d.ConnectionString().isEmpty());
}

TEST(MySqlDefinition, CharacterSetDrivesTheUnicodeBoxes)
{
    TMySqlDefinition d;
    d.Load();
    struct TCase
    {
        const char *pCharset;
        bool bUnicode;
    };
    // The first four cases alternate between off and on, so each one has to flip both boxes.
    // utf8mb4 is recognised in either case, and an empty charset counts as Unicode.
    for (const TCase &c : { TCase { "latin1", false }, TCase { "utf8mb4", true }, TCase { "sjis", false },
             TCase { "UTF8MB4", true }, TCase { "", true } }) {
        d.cmbCharset.sText = QString::fromLatin1(c.pCharset);
        // Assigning the text does not stand in for the user's change, so the handler is called by
        // hand.
        d.cmbCharsetChange();
        EXPECT_EQ(d.ckUseUnicode.bChecked, c.bUnicode) << c.pCharset;
        EXPECT_EQ(d.ckUseUnicodeMetaData.bChecked, c.bUnicode) << c.pCharset;
    }
    // Stored values win over the rule.
    TMySqlDefinition stored;
    // By the rule latin1 would clear both boxes, so a box still checked after Load must come from
    // the stored keys.
    stored.SetConnectionString(QStringLiteral("__ConnectionType=Internal;ProviderName=MySQL;Database=d;"
                                              "Charset=latin1;UseUnicode=True;UseUnicodeMetaData=True"));
    stored.Load();
    EXPECT_TRUE(stored.ckUseUnicode.bChecked);
}

TEST(MySqlDefinition, StoredDefinitionsWrittenBack)
{
    struct TCase
    {
        const char *pName;
        QString sIn;
        std::function<void(TMySqlDefinition &)> Edit;
        QString sOut;
    };
    // Each form keeps its own key names and layout: the older one holds host and port together as
    // HostName=h:3307. A missing UseUnicode reads as False there, and a tunnel without a stored
    // port gets destination port 3306.
    const std::vector<TCase> cases = {
        { "SSLCACert without EnableSSL turns TLS on",
            QStringLiteral("__ConnectionType=Internal;ProviderName=MySQL;ServerName=h;Database=d;UserName=u;"
                           "UseUnicode=True;UseUnicodeMetaData=True;SSLCACert=/ca.pem;Compress=true"),
            {},
            QStringLiteral("__ConnectionType=Internal;ProviderName=MySQL;SavePassword=False;UseUnicodeMetaData=True;"
                           "ServerName=h;Database=d;UserName=u;UseUnicode=True;Compress=True;EnableSSL=True;"
                           "SSLCACert=/ca.pem") },
        { "embedded driver written back as direct, without its charset",
            QStringLiteral("__ConnectionType=dbExpress;__DriverName=DevartMySQLEmbedded;HostName=h:3307;Database=d;"
                           "User_Name=u;Password=p;__SavePassword=True;Charset=sjis;UseUnicode=False;"
                           "__UseUnicodeMetaData=True"),
            {},
            QStringLiteral("__ConnectionType=dbExpress;__DriverName=DevartMySQLDirect;__SavePassword=True;"
                           "__UseUnicodeMetaData=True;HostName=h:3307;Database=d;User_Name=u;Password=p;UseUnicode=False") },
        { "legacy form: SSH password only when saved",
            QStringLiteral("__ConnectionType=dbExpress;__DriverName=DevartMySQLDirect;HostName=h;Database=d;"
                           "__SSHHostName=jump;__SSHPassword=sp"),
            [](TMySqlDefinition &d) { d.ckSSHSavePassword.bChecked = false; },
            QStringLiteral("__ConnectionType=dbExpress;__DriverName=DevartMySQLDirect;__SavePassword=False;"
                           "__UseUnicodeMetaData=False;HostName=h;Database=d;UseUnicode=False;__SSHHostName=jump;"
                           "__SSHPort=22;__SSHDestHostName=h;__SSHDestPort=3306") },
    };
    for (const TCase &c : cases)
        EXPECT_EQ(Loaded(c.sIn, c.Edit), c.sOut) << c.pName;
}

TEST(MySqlDefinition, DatabaseListTriggers)
{
    TMySqlDefinition d;
    d.Load();
    // A new definition starts with the rebuild pending. Taking it clears the flag, so a second
    // call without a change in between returns false.
    EXPECT_TRUE(d.TakeDatabaseListRebuild());
    EXPECT_FALSE(d.TakeDatabaseListRebuild()) << "fetched once";
    // A made-up entry is put in so that the handler has something to empty.
    d.cmbDatabase.ssItems = { QStringLiteral("a") };
    d.txSSHHostNameChange();
    EXPECT_TRUE(d.cmbDatabase.ssItems.isEmpty());
    EXPECT_FALSE(d.TakeDatabaseListRebuild()) << "SSH changes empty the list without the rebuild flag";
    d.txPasswordChange();
    EXPECT_TRUE(d.TakeDatabaseListRebuild());
    // Sets the flag again, so the false that follows is due to the empty host and not to a flag
    // already taken.
    d.txPasswordChange();
    d.txHostname.sText.clear();
    EXPECT_FALSE(d.TakeDatabaseListRebuild()) << "no host";
    // An explicit rebuild returns true even though the host is still empty.
    EXPECT_TRUE(d.RebuildDatabaseList());

    d.SetUseSSH(true);
    d.txSSHHostName.sText = QStringLiteral("jump");
    d.txHostname.sText = QStringLiteral("h");
    EXPECT_TRUE(d.lbSSHLocalport.bEnabled) << "the label follows the group";
    // The local port field stays disabled although the group is on, so its label and its edit
    // state must not be tied together.
    EXPECT_FALSE(d.txSSHLocalport.bEnabled);
    EXPECT_EQ(d.DatabaseName(), QStringLiteral("jump(SSH)/h/mysql"));
    // SSH is still switched on here. The prefix in the name depends on the SSH host text, so
    // clearing that is enough to drop it.
    d.txSSHHostName.sText.clear();
    EXPECT_EQ(d.DatabaseName(), QStringLiteral("h/mysql"));
}

} // namespace
