/*
 * Checks how a connection definition, one text of semicolon-separated name=value pairs, is turned
 * into the values a login dialog shows and back into text after the user has chosen. Each test
 * builds a TLoginDefinition from literal text, reads its login or SSH values, and in the rewriting
 * tests passes prepared and chosen values back before looking at the resulting text. The
 * definition object is changed in place, so a second rewrite works on the result of the first.
 * Expected texts are spelled out per connection kind, because key names, quoting and the way an
 * option is switched off differ between kinds.
 */
#include "shell/LoginDefinition.h"

#include "core/VelqError.h"
#include "db/connection/ConnectionString.h"

#include <gtest/gtest.h>

namespace {

// Gives the value as it stands in the text, with its quotes kept: an OLE DB password a"b;c comes
// back as "a""b;c" in quotes. DefinitionLoginValues is the one that removes the quoting.
QString Val(const QString &sDefinition, const char *sKey)
{
    return GetConnectionStringValue(sDefinition, QLatin1String(sKey));
}

// The definition has a line of that name.
bool Has(const QString &sDefinition, const char *sKey)
{
    // The text is split and whole names are compared, because a plain text search for Password
    // would also hit SavePassword or __SSHPassword and report a line that is not there.
    QStringList lines;
    ConnectionStringToStrings(sDefinition, lines);
    return IndexOfName(lines, QLatin1String(sKey)) >= 0;
}

TEST(LoginDefinitionTest, KindsAndTheirKeys)
{
    struct TCase
    {
        // The text handed to the constructor, which finds out the kind by itself.
        QString sDefinition;
        TConnectionKind Kind;
        // The name under which this kind stores the user; the spelling differs even between ODBC
        // and dbExpress (UserName against User_Name).
        const char *sUserKey;
        const char *sSaveKey;
    };
    // A definition without __ConnectionType but with Provider counts as OLE DB. The other three
    // are chosen by the word in __ConnectionType, and the mixed spellings odbc, DBEXPRESS and
    // Internal show that letter case does not matter there.
    const TCase cases[] = {
        { QStringLiteral("Provider=MSDASQL.1;Data Source=pg"), ckOleDb, "User ID", "Persist Security Info" },
        { QStringLiteral("__ConnectionType=odbc;DataSource=pg"), ckOdbc, "UserName", "SavePassword" },
        { QStringLiteral("__ConnectionType=DBEXPRESS"), ckDbExpress, "User_Name", "__SavePassword" },
        { QStringLiteral("__ConnectionType=Internal;ProviderName=PostgreSQL"), ckInternal, "UserName",
            "SavePassword" },
    };
    for (const TCase &c : cases) {
        const TLoginDefinition def(c.sDefinition);
        EXPECT_EQ(def.Kind(), c.Kind) << c.sDefinition.toStdString();
        EXPECT_EQ(def.UserKey(), QLatin1String(c.sUserKey));
        EXPECT_EQ(def.SavePasswordKey(), QLatin1String(c.sSaveKey));
    }
    // The constructor itself must throw, so FAIL is reached only when the unknown word was
    // accepted. The message is compared in full because it is the text a user gets to read.
    try {
        TLoginDefinition def(QStringLiteral("__ConnectionType=Carrier pigeon"));
        FAIL() << "an unknown kind must be refused";
    } catch (const EVelqError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("対応していない形式のデータベース情報です。"));
    }
}

TEST(LoginDefinitionTest, MySqlIsRefusedOverOleDbAndOdbcOnly)
{
    // Answers the question whether a data source name leads to MySQL. Only "my" does, so a row
    // with another source name that is still refused was refused by its provider name alone.
    const auto isMySql = [](const QString &sSource) { return sSource == QLatin1String("my"); };
    struct TCase
    {
        QString sDefinition;
        bool bRefused;
    };
    // The first row has the source "x", so its provider name decides. The MSDASQL and ODBC rows
    // depend on the callback: "my" is refused, "pg" is not. The last two rows guard against
    // refusing too much: a direct MySQL connection is what the message recommends, and a SQL
    // Server provider with a source named "my" has nothing to do with MySQL.
    const TCase cases[] = {
        { QStringLiteral("Provider=mysqlprov.3;Data Source=x"), true },
        { QStringLiteral("Provider=MSDASQL.1;Data Source=my"), true },
        { QStringLiteral("Provider=MSDASQL.1;Data Source=pg"), false },
        { QStringLiteral("__ConnectionType=ODBC;DataSource=my"), true },
        { QStringLiteral("__ConnectionType=ODBC;DataSource=pg"), false },
        { QStringLiteral("__ConnectionType=Internal;ProviderName=MySQL"), false },
        { QStringLiteral("Provider=SQLOLEDB.1;Data Source=my"), false },
    };
    for (const TCase &c : cases)
        EXPECT_EQ(TLoginDefinition(c.sDefinition).IsMySqlRefused(isMySql), c.bRefused) << c.sDefinition.toStdString();
    // Only the beginning is compared, up to the word that introduces the details, so what follows
    // may change without touching this test.
    EXPECT_TRUE(TLoginDefinition::MySqlRefusalMessage().startsWith(
        QStringLiteral("Kq:SQL Dv-4からMySQLへは直接接続で接続するようにして下さい。\r\r詳細: ")));
}

TEST(LoginDefinitionTest, LoginValuesAndOsAuthenticationOffered)
{
    struct TCase
    {
        QString sDefinition;
        // Whether the dialog offers OS authentication at all, which depends on the provider or
        // product and not on whether the definition uses it.
        bool bOffered;
        // In order: OS authentication chosen, user, password, save password.
        TLoginValues Expected;
    };
    // The first row unquotes "a""b" to a"b and takes sspi in lower case. The DB2 row finds its
    // trusted connection inside a quoted Extended Properties value with spaces around it. In the
    // third and last rows a password p is present but the save flag is False, so the password read
    // is empty. PostgreSQL over the direct connection offers no OS authentication, yet its saved
    // password p is read.
    const TCase cases[] = {
        { QStringLiteral("Provider=SQLNCLI11.1;Integrated Security=sspi;User ID=\"sa\";Password=\"a\"\"b\";Persist "
                         "Security Info=True;Data Source=x"),
            true, { true, QStringLiteral("sa"), QStringLiteral("a\"b"), true } },
        { QStringLiteral("Provider=IBMDADB2.1;Extended Properties= \"TRUSTED_CONNECTION=YES\" ;User ID=db2"), true,
            { true, QStringLiteral("db2"), QString(), false } },
        { QStringLiteral("__ConnectionType=dbExpress;__DriverName=DevartSQLServer;Authentication=auWindows;User_"
                         "Name=u;Password=p;__SavePassword=False"),
            true, { true, QStringLiteral("u"), QString(), false } },
        { QStringLiteral("__ConnectionType=Internal;ProviderName=SQL Server;Authentication=OS;UserName=u"), true,
            { true, QStringLiteral("u"), QString(), false } },
        { QStringLiteral("__ConnectionType=Internal;ProviderName=PostgreSQL;UserName=u;Password=p;SavePassword=True"),
            false, { false, QStringLiteral("u"), QStringLiteral("p"), true } },
        { QStringLiteral("__ConnectionType=ODBC;DataSource=x;UserName=\"u\";Password=\"p\";SavePassword=FALSE"), false,
            { false, QStringLiteral("u"), QString(), false } },
    };
    for (const TCase &c : cases) {
        const TLoginDefinition def(c.sDefinition);
        EXPECT_EQ(def.OSAuthorityOffered(), c.bOffered) << c.sDefinition.toStdString();
        EXPECT_EQ(def.DefinitionLoginValues(), c.Expected) << c.sDefinition.toStdString();
    }
}

TEST(LoginDefinitionTest, PasswordWithAQuoteRoundTripsPerKind)
{
    // Both characters are awkward in this format: the semicolon separates pairs and the double
    // quote delimits values. A writer that does not quote would cut the password after a"b.
    const QString sPassword = QStringLiteral("a\"b;c");
    const QString definitions[] = {
        QStringLiteral("Provider=MSDASQL.1;User ID=u;Data Source=pg"),
        QStringLiteral("__ConnectionType=ODBC;DataSource=pg;UserName=u"),
        QStringLiteral("__ConnectionType=dbExpress;User_Name=u"),
        QStringLiteral("__ConnectionType=Internal;ProviderName=PostgreSQL;UserName=u"),
    };
    for (const QString &sDefinition : definitions) {
        TLoginDefinition def(sDefinition);
        // The prepared values are what the dialog would start from. The chosen copy differs only
        // in password and save flag, so the user line already in the text has to survive the
        // rewrite.
        const TLoginValues prepared = def.DefinitionLoginValues();
        TLoginValues chosen = prepared;
        chosen.sPassword = sPassword;
        chosen.bSavePassword = true;
        def.RewriteLogin(prepared, chosen, false);
        // A new object is built from the produced text, so the check covers what was really
        // written and not values the first object might still remember.
        const TLoginDefinition back(def.ConnectionString());
        EXPECT_EQ(back.DefinitionLoginValues().sPassword, sPassword) << def.ConnectionString().toStdString();
        EXPECT_TRUE(back.DefinitionLoginValues().bSavePassword);
    }
    // OLE DB keeps Data Source last and the password in quotes.
    TLoginDefinition ole(definitions[0]);
    // The third argument is false here and in most calls: the source is not one that was listed
    // automatically.
    ole.RewriteLogin(ole.DefinitionLoginValues(), { false, QStringLiteral("u"), sPassword, true }, false);
    EXPECT_TRUE(ole.Lines().last().startsWith(QLatin1String("Data Source=")));
    // The whole value is in quotes and the inner quote is doubled, so a"b;c becomes "a""b;c"
    // between its outer quotes.
    EXPECT_EQ(Val(ole.ConnectionString(), "Password"), QStringLiteral("\"a\"\"b;c\""));
    EXPECT_EQ(Val(ole.ConnectionString(), "Persist Security Info"), QStringLiteral("TRUE"));
}

TEST(LoginDefinitionTest, RewriteWritesOnlyWhatChanged)
{
    // A changed user on OLE DB is written; an unchanged password is not.
    TLoginDefinition ole(QStringLiteral("Provider=MSDASQL.1;User ID=old;Password=\"keep\";Data Source=pg"));
    // The prepared password is x while the text holds "keep". That difference is deliberate: the
    // rewrite has to compare prepared with chosen, x against x, and leave the line alone.
    // Comparing with the text instead would replace "keep" by x.
    TLoginValues prepared { false, QStringLiteral("old"), QStringLiteral("x"), false };
    ole.RewriteLogin(prepared, { false, QStringLiteral("new"), QStringLiteral("x"), false }, false);
    EXPECT_EQ(Val(ole.ConnectionString(), "User ID"), QStringLiteral("new"));
    EXPECT_EQ(Val(ole.ConnectionString(), "Password"), QStringLiteral("\"keep\""));
    // Save-password off writes FALSE only where the line exists.
    EXPECT_EQ(ole.ConnectionString().indexOf(QLatin1String("Persist Security Info")), -1);

    // PostgreSQL's OLE DB provider never keeps the persist line.
    TLoginDefinition pg(QStringLiteral("Provider=PostgreSQL OLE DB Provider;Persist Security Info=TRUE;Data Source=h"));
    // Saving is asked for and the text already has the persist line, yet the line has to go for
    // this provider.
    pg.RewriteLogin({}, { false, QStringLiteral("u"), QStringLiteral("p"), true }, false);
    EXPECT_EQ(pg.ConnectionString().indexOf(QLatin1String("Persist Security Info")), -1);

    // An automatically listed source writes user and password even unchanged.
    TLoginDefinition autoOdbc(QStringLiteral("Provider=MSDASQL;Persist Security Info=False;Data Source=psql"));
    // The same values serve as prepared and chosen, so by the rule for changed values nothing
    // would be written. The true in the third argument forces user and password in, and the
    // existing False of the persist line becomes TRUE.
    const TLoginValues same { false, QStringLiteral("u"), QStringLiteral("p"), true };
    autoOdbc.RewriteLogin(same, same, true);
    EXPECT_EQ(Val(autoOdbc.ConnectionString(), "User ID"), QStringLiteral("u"));
    EXPECT_EQ(Val(autoOdbc.ConnectionString(), "Password"), QStringLiteral("\"p\""));
    EXPECT_EQ(Val(autoOdbc.ConnectionString(), "Persist Security Info"), QStringLiteral("TRUE"));
}

TEST(LoginDefinitionTest, OsAuthenticationChoicePerProduct)
{
    // Each product has its own way of saying OS authentication, so every block below turns it on
    // or off and checks the exact line that results.
    TLoginDefinition sqlServer(QStringLiteral("Provider=SQLNCLI14.1;User ID=sa;Data Source=x"));
    sqlServer.RewriteLogin({ false, QStringLiteral("sa"), QString(), false }, { true, QString(), QString(), false }, false);
    // Index 1 is the place right after Provider, where User ID stood before.
    EXPECT_EQ(sqlServer.Lines().at(1), QStringLiteral("Integrated Security=SSPI"));
    // Switching off removes the Integrated Security line altogether; no negative value is written
    // in its place.
    TLoginDefinition sqlServerOff(QStringLiteral("Provider=SQLOLEDB.1;Integrated Security=SSPI;Data Source=x"));
    sqlServerOff.RewriteLogin({ true, QString(), QString(), false }, { false, QStringLiteral("sa"), QString(), false }, false);
    EXPECT_EQ(sqlServerOff.ConnectionString().indexOf(QLatin1String("Integrated Security")), -1);

    // DB2 has no line of its own for this. The setting travels inside Extended Properties, and the
    // surrounding quotes are part of the stored value.
    TLoginDefinition db2(QStringLiteral("Provider=IBMDADB2.1;Data Source=x"));
    db2.RewriteLogin({}, { true, QString(), QString(), false }, false);
    EXPECT_EQ(db2.Value(QStringLiteral("Extended Properties")), QStringLiteral("\"trusted_connection=yes\""));

    // The chosen values still ask to save the password, but with OS authentication user and
    // password lines are both dropped. Has is used for Password because a text search would be
    // misled by SavePassword.
    TLoginDefinition internal(
        QStringLiteral("__ConnectionType=Internal;ProviderName=SQL Server;UserName=sa;Password=p;SavePassword=True"));
    internal.RewriteLogin({ false, QStringLiteral("sa"), QStringLiteral("p"), true }, { true, QString(), QString(), true }, false);
    EXPECT_EQ(internal.Value(QStringLiteral("Authentication")), QStringLiteral("OS"));
    EXPECT_EQ(internal.ConnectionString().indexOf(QLatin1String("UserName")), -1);
    EXPECT_FALSE(Has(internal.ConnectionString(), "Password"));

    // Going back to a login with a password changes auWindows to auServer instead of removing the
    // line. The save flag is written as False although the definition had no such line, unlike OLE
    // DB, where an absent line stays absent.
    TLoginDefinition devart(QStringLiteral("__ConnectionType=dbExpress;__DriverName=DevartSQLServer;Authentication=auWindows"));
    devart.RewriteLogin({ true, QString(), QString(), false }, { false, QStringLiteral("sa"), QStringLiteral("p"), false }, false);
    EXPECT_EQ(devart.Value(QStringLiteral("Authentication")), QStringLiteral("auServer"));
    EXPECT_EQ(devart.Value(QStringLiteral("__SavePassword")), QStringLiteral("False"));
}

TEST(LoginDefinitionTest, SshValuesForTheDialog)
{
    struct TCase
    {
        QString sDefinition;
        // Host and port as one text. An IPv6 address needs brackets there, since its own colons
        // could not be told from the one before the port.
        QString sServer;
        QString sPassword;
        // Added to the dialog's caption to tell which SSH program is used; empty for the built-in
        // default.
        QString sSuffix;
        bool bAuto;
    };
    // The bare ::1 gets brackets and [fe80::1] does not get a second pair. With ssh_command the
    // stored pw is not handed out. A missing local port mode counts as automatic, as does AUTO in
    // capitals, and without a host the server text stays empty instead of showing a lone colon.
    const TCase cases[] = {
        { QStringLiteral("__ConnectionType=Internal;__SSHHostName=::1;__SSHPort=22;__SSHPassword=pw"),
            QStringLiteral("[::1]:22"), QStringLiteral("pw"), QString(), true },
        { QStringLiteral("__ConnectionType=Internal;__SSHHostName=[fe80::1];__SSHPort=2222;__SSHMode=putty;__"
                         "SSHLocalportMode=Manual;__SSHLocalport=5432"),
            QStringLiteral("[fe80::1]:2222"), QString(), QStringLiteral(" (putty)"), false },
        { QStringLiteral("__ConnectionType=Internal;__SSHHostName=bastion;__SSHPort=22;__SSHMode=ssh_command;__"
                         "SSHPassword=pw;__SSHLocalportMode=AUTO"),
            QStringLiteral("bastion:22"), QString(), QStringLiteral(" (ssh.exe)"), true },
        { QStringLiteral("__ConnectionType=Internal"), QString(), QString(), QString(), true },
    };
    for (const TCase &c : cases) {
        const TSSHLoginValues values = TLoginDefinition(c.sDefinition).SSHLoginValues();
        EXPECT_EQ(values.sServer, c.sServer) << c.sDefinition.toStdString();
        EXPECT_EQ(values.sPassword, c.sPassword);
        EXPECT_EQ(values.sCaptionSuffix, c.sSuffix);
        EXPECT_EQ(values.bLocalportAuto, c.bAuto);
    }
    // With the external ssh command the password box itself is disabled too, not merely empty.
    EXPECT_FALSE(TLoginDefinition(cases[2].sDefinition).SSHLoginValues().bPasswordEnabled);
}

TEST(LoginDefinitionTest, SshChoiceServesOneConnectAndTheSavedTextKeepsItsOwn)
{
    // The text brings its own SSH user and a manual local port, so the test can tell the stored
    // values from those typed for a single connect.
    TLoginDefinition def(QStringLiteral("__ConnectionType=Internal;ProviderName=PostgreSQL;UserName=u;Password=p;"
                                        "SavePassword=True;__SSHHostName=h;__SSHPort=22;__SSHUserName=own;"
                                        "__SSHLocalportMode=manual;__SSHLocalport=1"));
    // In order: SSH user, SSH password, key file, automatic local port, local port as typed.
    def.RewriteSSH({ QStringLiteral("typed"), QStringLiteral("secret"), QStringLiteral("/k"), true, QString() });
    EXPECT_EQ(def.Value(QStringLiteral("__SSHUserName")), QStringLiteral("typed"));
    EXPECT_EQ(def.Value(QStringLiteral("__SSHPassword")), QStringLiteral("secret"));
    // Searching for __SSHLocalport also finds __SSHLocalportMode, so one check proves that both
    // lines are gone when the port is automatic.
    EXPECT_EQ(def.ConnectionString().indexOf(QLatin1String("__SSHLocalport")), -1);

    // The text to save puts the original SSH user back and holds neither the typed SSH password
    // nor the key file, so one-time secrets do not reach the settings. The argument says whether
    // the database password may stay: false removes its line, true keeps p.
    const QString sSaved = def.DefinitionToSave(false);
    EXPECT_EQ(Val(sSaved, "__SSHUserName"), QStringLiteral("own"));
    EXPECT_EQ(sSaved.indexOf(QLatin1String("__SSHPassword")), -1);
    EXPECT_EQ(sSaved.indexOf(QLatin1String("__SSHKeyFile")), -1);
    EXPECT_FALSE(Has(sSaved, "Password"));
    EXPECT_EQ(Val(def.DefinitionToSave(true), "Password"), QStringLiteral("p"));

    // The port text comes from an edit field, so the blank before 15432 is accepted and trimmed.
    // Text that is no number throws EConvertError instead of being written.
    def.RewriteSSH({ QString(), QString(), QString(), false, QStringLiteral(" 15432") });
    EXPECT_EQ(def.Value(QStringLiteral("__SSHLocalportMode")), QStringLiteral("manual"));
    EXPECT_EQ(def.Value(QStringLiteral("__SSHLocalport")), QStringLiteral("15432"));
    EXPECT_THROW(def.RewriteSSH({ QString(), QString(), QString(), false, QStringLiteral("abc") }), EConvertError);
}

TEST(LoginDefinitionTest, ProductionAndStagingAreMarked)
{
    // Staging counts as production here, so both get the marking; development is the one that must
    // stay unmarked.
    EXPECT_TRUE(TLoginDefinition(QStringLiteral("__ConnectionType=Internal;__DatabaseType=Production")).IsProductionDatabase());
    EXPECT_TRUE(TLoginDefinition(QStringLiteral("__ConnectionType=Internal;__DatabaseType=staging")).IsProductionDatabase());
    EXPECT_FALSE(TLoginDefinition(QStringLiteral("__ConnectionType=Internal;__DatabaseType=development")).IsProductionDatabase());
}

} // namespace
