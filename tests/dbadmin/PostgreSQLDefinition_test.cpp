/*
 * Checks the fields and rules behind a PostgreSQL connection dialog: a stored definition string is
 * loaded into controls, edited, and written back. The order is SetConnectionString, Load, edits,
 * then MakeConnectionString, because loading fills the controls that the edits change. Whole
 * strings are compared, so key order, spelling, defaults and omitted keys are all part of what is
 * checked. Further tests look at which controls are enabled or visible after a choice, and at the
 * schema list, whose fetches carry a number so that a late answer can be told from the current
 * one.
 */
#include "dbadmin/dialogs/PostgreSQLDefinition.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The text a new definition is confirmed with. No Password key appears while SavePassword is
// False, and optional keys such as __Color are absent until they are set.
const QString kNew = QStringLiteral("__ConnectionType=Internal;ProviderName=PostgreSQL;SavePassword=False;"
                                    "ServerName=localhost;Port=5432;Database=postgres;UserName=postgres;"
                                    "DBType=PostgreSQL;ProtocolVersion=30;SSLMode=Disable");

// One round trip from string to string. The edit runs after Load, which would otherwise overwrite
// it, and bForcePassword goes straight to MakeConnectionString.
QString Loaded(const QString &sDefinition, const std::function<void(TPostgreSQLDefinition &)> &Edit = {},
    bool bForcePassword = false)
{
    TPostgreSQLDefinition d;
    d.SetConnectionString(sDefinition);
    d.Load();
    // Most cases pass no edit, and calling an empty std::function would throw.
    if (Edit)
        Edit(d);
    return d.MakeConnectionString(bForcePassword);
}

TEST(PostgreSQLDefinition, NewDefinitionConfirmedUnchanged)
{
    TPostgreSQLDefinition d;
    d.Load();
    // Confirm stores the text made from the controls, which is why ConnectionString returns the
    // full defaults although no string was ever set.
    d.Confirm();
    EXPECT_EQ(d.ConnectionString(), kNew);
    EXPECT_EQ(d.DatabaseName(), QStringLiteral("localhost/postgres"));
    EXPECT_EQ(d.m_Color, clNone);
    EXPECT_FALSE(d.gbSSH.bEnabled);
}

TEST(PostgreSQLDefinition, EditsWrittenAsTheDialogWritesThem)
{
    // Carries a password together with SavePassword=False, so one base shows both the normal
    // writing, which drops the password, and the forced one, which keeps it.
    const QString sBase = QStringLiteral("__ConnectionType=Internal;ProviderName=PostgreSQL;SavePassword=False;"
                                         "ServerName=db;Port=5432;Database=shop;UserName=app;Password=secret;"
                                         "DBType=PostgreSQL;ProtocolVersion=30;SSLMode=Disable");
    struct TCase
    {
        const char *pName;
        QString sIn;
        std::function<void(TPostgreSQLDefinition &)> Edit;
        // Writes the password even though the save box is off, as a connection check needs it;
        // SavePassword itself stays False.
        bool bForce;
        QString sOut;
    };
    const QString sHead = QStringLiteral("__ConnectionType=Internal;ProviderName=PostgreSQL;");
    // Some rules run through these rows. Only known keys and values survive: Hand=made, the colour
    // "red" and the encoding KLINGON vanish. Changing the database type swaps the port only if it
    // holds the other type's default, so 5432 becomes 5439 but 6000 stays. The dbExpress form
    // keeps its own key names and the port inside HostName, while the SSL mode is respelled from
    // prefer to Prefer. Its protocol pv20 adds two Unicode keys that pv30 doesn't have.
    const std::vector<TCase> cases = {
        { "save box off: no password", sBase, {}, false,
            sHead + "SavePassword=False;ServerName=db;Port=5432;Database=shop;UserName=app;DBType=PostgreSQL;"
                    "ProtocolVersion=30;SSLMode=Disable" },
        { "forced: password for a check", sBase, {}, true,
            sHead + "SavePassword=False;ServerName=db;Port=5432;Database=shop;UserName=app;Password=secret;"
                    "DBType=PostgreSQL;ProtocolVersion=30;SSLMode=Disable" },
        { "unknown key dropped", sBase + ";Hand=made", {}, false,
            sHead + "SavePassword=False;ServerName=db;Port=5432;Database=shop;UserName=app;DBType=PostgreSQL;"
                    "ProtocolVersion=30;SSLMode=Disable" },
        { "staging is written as production, no colour", sBase + ";__DatabaseType=staging", {}, false,
            sHead + "SavePassword=False;ServerName=db;Port=5432;Database=shop;UserName=app;DBType=PostgreSQL;"
                    "ProtocolVersion=30;__DatabaseType=production;SSLMode=Disable" },
        { "a colour that is no number loads as none", sBase + ";__Color=red", {}, false,
            sHead + "SavePassword=False;ServerName=db;Port=5432;Database=shop;UserName=app;DBType=PostgreSQL;"
                    "ProtocolVersion=30;SSLMode=Disable" },
        { "colour, description, SSL, schema, encoding", sBase, [](TPostgreSQLDefinition &d) {
              // Written as a dollar sign and eight hex digits: $00FF8000.
              d.m_Color = 0x00FF8000;
              // Holds both the separator and a quote. The whole pair is therefore put in quotes
              // and the inner quote doubled, or the text after the semicolon would read as another
              // key.
              d.txDescription.sText = QStringLiteral("a;b\"c");
              // The control holds an index, the string a name: item 3 is written as Require, and
              // item 1 of the encodings below as SJIS.
              d.cmbSSLMode.nItemIndex = 3;
              d.m_SSL.txSSLCACert.sText = QStringLiteral("/ca.crt");
              d.m_SSL.ckSSLTrustServerCertificate.bChecked = true;
              d.cmbInitialSchemaName.sText = QStringLiteral("app");
              d.cmbForceEncoding.nItemIndex = 1;
              d.ckLooseEncoding.bChecked = true;
              d.ckUseIPv6.bChecked = true;
          },
            false,
            sHead + "SavePassword=False;ServerName=db;Port=5432;Database=shop;UserName=app;DBType=PostgreSQL;"
                    "ProtocolVersion=30;IPVersion=v6;__Color=$00FF8000;\"__Description=a;b\"\"c\";SSLMode=Require;"
                    "SSLCACert=/ca.crt;SSLTrustServerCertificate=True;InitialSchemaName=app;ForceEncoding=SJIS;"
                    "LooseEncoding=True" },
        { "choosing (None) removes the colour", sBase + ";__Color=$000000FF",
            [](TPostgreSQLDefinition &d) { d.m_Color = clNone; }, false,
            sHead + "SavePassword=False;ServerName=db;Port=5432;Database=shop;UserName=app;DBType=PostgreSQL;"
                    "ProtocolVersion=30;SSLMode=Disable" },
        { "Redshift: 5432 becomes 5439", sBase, [](TPostgreSQLDefinition &d) { d.ChooseDBTypeRedshift(); }, false,
            sHead + "SavePassword=False;ServerName=db;Port=5439;Database=shop;UserName=app;DBType=Redshift;"
                    "ProtocolVersion=30;SSLMode=Disable" },
        { "back to PostgreSQL: 5439 becomes 5432", sBase,
            [](TPostgreSQLDefinition &d) {
                // Goes through Redshift first, so that the port really is 5439 when PostgreSQL is
                // chosen again.
                d.ChooseDBTypeRedshift();
                d.ChooseDBTypePostgreSQL();
            },
            false,
            sHead + "SavePassword=False;ServerName=db;Port=5432;Database=shop;UserName=app;DBType=PostgreSQL;"
                    "ProtocolVersion=30;SSLMode=Disable" },
        { "another port is kept", QString(sBase).replace("5432", "6000"),
            [](TPostgreSQLDefinition &d) { d.ChooseDBTypeRedshift(); }, false,
            sHead + "SavePassword=False;ServerName=db;Port=6000;Database=shop;UserName=app;DBType=Redshift;"
                    "ProtocolVersion=30;SSLMode=Disable" },
        { "stored Redshift without port opens with 5439",
            sHead + "ServerName=rs;Database=dev;UserName=u;DBType=Redshift", {}, false,
            sHead + "SavePassword=False;ServerName=rs;Port=5439;Database=dev;UserName=u;DBType=Redshift;"
                    "ProtocolVersion=30;SSLMode=Disable" },
        { "unknown ForceEncoding is not written back", sBase + ";ForceEncoding=KLINGON", {}, false,
            sHead + "SavePassword=False;ServerName=db;Port=5432;Database=shop;UserName=app;DBType=PostgreSQL;"
                    "ProtocolVersion=30;SSLMode=Disable" },
        { "dbExpress written back in its form",
            QStringLiteral("__ConnectionType=dbExpress;__DriverName=DevartPostgreSQL;__SavePassword=True;"
                           "HostName=db:5433;Database=shop;User_Name=app;Password=pw;ProtocolVersion=pv30;SSLMode=prefer"),
            {}, false,
            QStringLiteral("__ConnectionType=dbExpress;__DriverName=DevartPostgreSQL;__SavePassword=True;"
                           "HostName=db:5433;Database=shop;User_Name=app;Password=pw;ProtocolVersion=pv30;SSLMode=Prefer") },
        { "dbExpress with protocol 2.0 adds the Unicode keys",
            QStringLiteral("__ConnectionType=dbExpress;__DriverName=DevartPostgreSQL;HostName=db;Database=shop;"
                           "User_Name=app;ProtocolVersion=pv20"),
            {}, false,
            QStringLiteral("__ConnectionType=dbExpress;__DriverName=DevartPostgreSQL;__SavePassword=False;"
                           "HostName=db;Database=shop;User_Name=app;ProtocolVersion=pv20;UseUnicode=False;"
                           "__UseUnicodeMetaData=False;SSLMode=Disable") },
    };
    // EXPECT rather than ASSERT, so a failing row is reported by name and the others still run.
    for (const TCase &c : cases)
        EXPECT_EQ(Loaded(c.sIn, c.Edit, c.bForce), c.sOut) << c.pName;
}

TEST(PostgreSQLDefinition, ProductionClickChoosesRedButStoredColourWins)
{
    TPostgreSQLDefinition d;
    d.Load();
    // Ticking the box picks the production colour as a side effect. Unticking has no counterpart,
    // so the colour has to be changed separately.
    d.SetProductionDB(true);
    EXPECT_EQ(d.m_Color, kProductionColor);
    d.SetProductionDB(false);
    EXPECT_EQ(d.m_Color, kProductionColor) << "unchecking keeps the colour";

    TPostgreSQLDefinition stored;
    stored.SetConnectionString(QStringLiteral("__ConnectionType=Internal;ProviderName=PostgreSQL;"
                                              "__DatabaseType=production;__Color=$00123456"));
    // Loading a production definition ticks the box without acting like a click; otherwise the
    // stored 0x00123456 would be replaced by the production colour.
    stored.Load();
    EXPECT_TRUE(stored.ckProductionDB.bChecked);
    EXPECT_EQ(stored.m_Color, 0x00123456);
}

TEST(PostgreSQLDefinition, SSHTunnelKeys)
{
    // Has neither Port nor UserName. A stored definition without them is written back without
    // them, unlike a new one, which gets 5432 and postgres.
    const QString sHead = QStringLiteral("__ConnectionType=Internal;ProviderName=PostgreSQL;SavePassword=False;"
                                         "ServerName=db;Database=shop;DBType=PostgreSQL;ProtocolVersion=30;SSLMode=Disable");
    // Tunnel on with empty boxes: the SSH port and destination port defaults;
    // an empty SSH host writes no host, so the definition loads tunnel off.
    QString sOut = Loaded(QStringLiteral("__ConnectionType=Internal;ProviderName=PostgreSQL;ServerName=db;Database=shop"),
        [](TPostgreSQLDefinition &d) {
            d.SetUseSSH(true);
            // Emptied on purpose: the port is still written, as 22.
            d.txSSHPort.sText.clear();
        });
    // The destination is derived from the main connection: the host from ServerName (db) and the
    // port from the default 5432, as no Port is given. No __SSHHostName is written.
    EXPECT_EQ(sOut, sHead + ";__SSHPort=22;__SSHDestHostName=db;__SSHDestPort=5432;__SSHSavePassword=False;"
                            "__SSHIPVersion=v4");
    TPostgreSQLDefinition again;
    again.SetConnectionString(sOut);
    again.Load();
    EXPECT_FALSE(again.ckUseSSH.bChecked);

    // ssh_command_w loads as the OpenSSH command and is written back as
    // ssh_command; the IPv6 box falls back to IPVersion; a manual port.
    TPostgreSQLDefinition d;
    // The main port is 6543, so the destination port must follow it rather than the default.
    // IPVersion=V6 is in capitals and comes back as v6.
    d.SetConnectionString(sHead
        + ";Port=6543;IPVersion=V6;__SSHMode=ssh_command_w;__SSHHostName=jump;__SSHUserName=me;__SSHPassword=pp;"
          "__SSHLocalportMode=manual;__SSHLocalport=15432");
    d.Load();
    EXPECT_TRUE(d.ckUseSSH.bChecked);
    EXPECT_TRUE(d.gbSSH.bEnabled);
    EXPECT_EQ(d.cmbSSHMode.nItemIndex, 1);
    // In this mode the password box is hidden and key file authentication is selected, yet the
    // stored password stays in the field and is written back below.
    EXPECT_FALSE(d.txSSHPassword.bVisible);
    EXPECT_TRUE(d.rbSSHKeyFileAuth.bChecked);
    // There is no __SSHSavePassword key in the string. The box still loads ticked, and so
    // __SSHPassword=pp survives the round trip.
    EXPECT_TRUE(d.ckSSHSavePassword.bChecked);
    EXPECT_TRUE(d.ckSSHIPv6.bChecked);
    EXPECT_TRUE(d.txSSHLocalport.bEnabled);
    // With a tunnel the jump host is put in front of the usual server/database name.
    EXPECT_EQ(d.DatabaseName(), QStringLiteral("jump(SSH)/db/shop"));
    EXPECT_EQ(d.MakeConnectionString(false),
        QStringLiteral("__ConnectionType=Internal;ProviderName=PostgreSQL;SavePassword=False;ServerName=db;Port=6543;"
                       "Database=shop;DBType=PostgreSQL;ProtocolVersion=30;IPVersion=v6;SSLMode=Disable;"
                       "__SSHMode=ssh_command;__SSHHostName=jump;__SSHPort=22;__SSHDestHostName=db;__SSHDestPort=6543;"
                       "__SSHUserName=me;__SSHPassword=pp;__SSHSavePassword=True;__SSHIPVersion=v6;"
                       "__SSHLocalportMode=manual;__SSHLocalport=15432"));
}

TEST(PostgreSQLDefinition, SSHEnablingRules)
{
    TPostgreSQLDefinition d;
    d.Load();
    EXPECT_FALSE(d.lbSSHLocalport.bEnabled);
    // Switching the tunnel on enables the group but not the local port box, which also needs the
    // automatic port to be off.
    d.SetUseSSH(true);
    EXPECT_TRUE(d.gbSSH.bEnabled);
    EXPECT_FALSE(d.txSSHLocalport.bEnabled) << "automatic local port";
    d.SetSSHLocalportAuto(false);
    EXPECT_TRUE(d.txSSHLocalport.bEnabled);

    // Filled first, so the check below can tell that choosing password authentication empties the
    // box and doesn't merely hide it.
    d.txSSHKeyFile.sText = QStringLiteral("/k");
    d.ChooseSSHPasswordAuth();
    // The caption follows what the secret is for: "password" for password authentication,
    // "passphrase" once the key file is back in use.
    EXPECT_EQ(d.lbSSHPassword.sCaption, QStringLiteral("パスワード"));
    EXPECT_FALSE(d.txSSHKeyFile.bVisible);
    EXPECT_TRUE(d.txSSHKeyFile.sText.isEmpty());
    // Called while password authentication is chosen, so both the visible key file box and the
    // changed caption come from the mode change alone.
    d.SetSSHMode(2);
    EXPECT_TRUE(d.txSSHKeyFile.bVisible) << "a mode change shows the key file";
    EXPECT_FALSE(d.ckSSHIPv6.bVisible);
    EXPECT_EQ(d.lbSSHPassword.sCaption, QStringLiteral("パスフレーズ"));
    d.SetSSHMode(1);
    EXPECT_FALSE(d.rbSSHPasswordAuth.bVisible);
    EXPECT_FALSE(d.ckSSHSavePassword.bVisible);

    // Redshift locks the protocol version and both encoding controls.
    d.ChooseDBTypeRedshift();
    EXPECT_FALSE(d.cmbProtocolVersion.bEnabled);
    EXPECT_FALSE(d.cmbForceEncoding.bEnabled);
    EXPECT_FALSE(d.ckLooseEncoding.bEnabled);
}

TEST(PostgreSQLDefinition, SchemaListRefillsAfterTriggersAndDropsOvertakenAnswers)
{
    TPostgreSQLDefinition d;
    d.Load();
    // BeginFetch fills in the number of the fetch it starts, and EndFetch must be given the same
    // number. The call refused below starts nothing, so its number isn't used.
    quint64 nFirst = 0;
    ASSERT_TRUE(d.cmbInitialSchemaName.BeginFetch(nFirst));
    quint64 nNone = 0;
    EXPECT_FALSE(d.cmbInitialSchemaName.BeginFetch(nNone)) << "one fetch at a time";
    // Changing the user name makes the running fetch obsolete, so a new one may begin although the
    // first was never ended.
    d.txUserNameChange();
    quint64 nSecond = 0;
    ASSERT_TRUE(d.cmbInitialSchemaName.BeginFetch(nSecond));
    // The late first answer is refused without ending the second fetch, whose own answer is still
    // accepted on the next line.
    EXPECT_FALSE(d.cmbInitialSchemaName.EndFetch(nFirst, { QStringLiteral("old") }));
    EXPECT_TRUE(d.cmbInitialSchemaName.EndFetch(nSecond, { QStringLiteral("public") }));
    EXPECT_EQ(d.cmbInitialSchemaName.ssItems, QStringList { QStringLiteral("public") });
    d.txPortChange();
    EXPECT_FALSE(d.cmbInitialSchemaName.ssItems.isEmpty()) << "the port is no trigger";
    // The three handlers share one signature, so a list of member pointers can run them through
    // the same check.
    for (auto trigger : { &TPostgreSQLDefinition::txHostnameChange, &TPostgreSQLDefinition::txDatabaseChange,
             &TPostgreSQLDefinition::txPasswordChange }) {
        // Refilled in each round, because an already empty list would hide a trigger that clears
        // nothing.
        d.cmbInitialSchemaName.ssItems = { QStringLiteral("x") };
        (d.*trigger)();
        EXPECT_TRUE(d.cmbInitialSchemaName.ssItems.isEmpty());
    }
}

} // namespace
