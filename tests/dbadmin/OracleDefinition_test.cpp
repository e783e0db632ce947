/*
 * Checks how an Oracle connection definition turns a stored connection string into field values
 * and back, how its direct, client and tunnel choices limit each other, and which client library
 * the search picks. Connection string cases mostly go through TLoaded, which fixes the answer of
 * the client search before the string is set and loaded; the tests then edit fields and read the
 * rebuilt string or the display name. The schema step runs against a recording fake server, for
 * Db2 as well as Oracle. The library search works on ELF heads written to a temporary directory,
 * and its last part changes two environment variables of the process and puts them back.
 */
#include "db/connection/KqExConnection.h"
#include "dbadmin/dialogs/Db2Definition.h"
#include "dbadmin/dialogs/OracleDefinition.h"
#include "support/FakeVendorConnection.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <elf.h>
#include <gtest/gtest.h>

#include <iterator>
#include <utility>

namespace {

// What an untouched new definition writes when no client library is found. It is compared as a
// whole, so the key order counts too, and empty fields such as the schema or the tunnel must leave
// no key behind.
const QString kNewDirect
    = QStringLiteral("__ConnectionType=Internal;ProviderName=Oracle;Direct=True;ServerName=localhost;Port=1521;"
                     "Database=SN=ORCL;SavePassword=False;UserName=system");

// A definition loaded on a machine with or without a client library.
struct TLoaded
{
    // The callback has to be in place before Load, so that the outcome follows bClient and not
    // what is installed on the machine running the test.
    explicit TLoaded(const QString &sDefinition, bool bClient = false)
    {
        // bClient is captured by value because the callback stays in d after the constructor's
        // parameter is gone.
        d.OnDetectOCIFileName = [bClient] {
            return bClient ? QStringLiteral("/opt/oracle/libclntsh.so") : QString();
        };
        d.SetConnectionString(sDefinition);
        d.Load();
    }
    TOracleDefinition d;
};

// An empty string is a new definition: it starts direct when the search finds nothing and as a
// client connection when it finds a library. The fields shown follow that choice.
TEST(OracleDefinition, NewDefinitionFollowsTheClientSearch)
{
    TLoaded without { QString() };
    EXPECT_TRUE(without.d.IsDirect());
    EXPECT_TRUE(without.d.lbOciNotFound.bVisible);
    // ConnectionString is read after Confirm has run; MakeConnectionString, used further down,
    // builds the text from the fields without it.
    without.d.Confirm();
    EXPECT_EQ(without.d.ConnectionString(), kNewDirect);
    EXPECT_EQ(without.d.DatabaseName(), QStringLiteral("localhost/ORCL(Direct)"));

    TLoaded with { QString(), true };
    EXPECT_FALSE(with.d.IsDirect());
    EXPECT_FALSE(with.d.lbOciNotFound.bVisible);
    EXPECT_FALSE(with.d.txHostname.bVisible);
    EXPECT_TRUE(with.d.txTnsName.bVisible);
    EXPECT_TRUE(with.d.lbOCI_IPv6_Message.bVisible);
    // No TNS name has been entered yet, and the TNSNAME key is then left out, not written with an
    // empty value.
    EXPECT_EQ(with.d.MakeConnectionString(false),
        QStringLiteral(
            "__ConnectionType=Internal;ProviderName=Oracle;Direct=False;SavePassword=False;UserName=system"));

    // A stored client definition keeps its connection kind without a client.
    TLoaded stored(QStringLiteral("__ConnectionType=Internal;ProviderName=Oracle;Direct=False;TNSNAME=PROD"));
    EXPECT_FALSE(stored.d.IsDirect());
    // The notice follows the search result and not the connection kind, so it shows here although
    // the definition stays a client one.
    EXPECT_TRUE(stored.d.lbOciNotFound.bVisible);
    EXPECT_EQ(stored.d.DatabaseName(), QStringLiteral("PROD"));
}

TEST(OracleDefinition, ServiceNameOrSid)
{
    // A SID is written bare and a service name gets the prefix SN=. The prefix stays even when the
    // name is empty, since a bare value would read back as a SID.
    const struct
    {
        bool bSID;
        const char *pService;
        const char *pDatabase;
        const char *pLabel;
    } cases[] = {
        { true, "ORCL", "ORCL", "SID" },
        { false, "ORCL", "SN=ORCL", "サービス名" },
        { false, "", "SN=", "サービス名" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pDatabase);
        TLoaded l { QString() };
        l.d.SetUsingSID(c.bSID);
        l.d.txServiceName.sText = QString::fromUtf8(c.pService);
        EXPECT_EQ(l.d.lbServiceName.sCaption, QString::fromUtf8(c.pLabel));
        // The semicolons on both sides make the match exact: ";Database=ORCL;" is not found in
        // ";Database=SN=ORCL;", so a wrong prefix fails the row.
        EXPECT_TRUE(l.d.MakeConnectionString(false).contains(QStringLiteral(";Database=%1;").arg(c.pDatabase)));
    }
}

// Loads each stored string and writes it back unedited. The result is normalised: "false" becomes
// "False", "V6" becomes "v6", the unknown role NOSUCH and the OraHomeName key disappear, and the
// database type "staging" comes back as "production". Missing keys get their defaults, such as
// port 22 for the tunnel.
TEST(OracleDefinition, StoredFormsAreWrittenBackInTheirForm)
{
    const struct
    {
        const char *pStored;
        const char *pWritten;
    } cases[] = {
        // An IPv6 host keeps its colons; the service name is not a SID.
        { "__ConnectionType=dbExpress;__DriverName=DevartOracleDirect;__UseOCI=False;Database=fe80::1:1521:SN=XE;"
          "User_Name=scott;__SavePassword=False;UseUnicode=True;__UseUnicodeMetaData=True",
            "__ConnectionType=dbExpress;__DriverName=DevartOracleDirect;__SavePassword=False;__UseUnicodeMetaData=True;"
            "__UseOCI=False;Database=fe80::1:1521:SN=XE;User_Name=scott;UseUnicode=True;UnicodeEnvironment=True" },
        // A bare service part is a SID; an empty port writes 1521.
        { "__ConnectionType=dbExpress;__UseOCI=false;Database=dbhost::ORCL;IPVersion=V6;RoleName=SYSDBA",
            "__ConnectionType=dbExpress;__DriverName=DevartOracleDirect;__SavePassword=False;__UseUnicodeMetaData="
            "False;"
            "__UseOCI=False;Database=dbhost:1521:ORCL;IPVersion=v6;UseUnicode=False;UnicodeEnvironment=False;"
            "RoleName=SYSDBA" },
        { "__ConnectionType=dbExpress;__UseOCI=True;Database=TNS1;User_Name=u;Password=p;__SavePassword=TRUE;"
          "RoleName=NOSUCH",
            "__ConnectionType=dbExpress;__DriverName=DevartOracle;__SavePassword=True;__UseUnicodeMetaData=False;"
            "__UseOCI=True;Database=TNS1;User_Name=u;Password=p;UseUnicode=False;UnicodeEnvironment=False" },
        // No Direct key is the direct connection.
        { "__ConnectionType=Internal;ProviderName=Oracle;ServerName=h;Port=1522;Database=XE;InitialSchemaName=HR;"
          "OraHomeName=home1;__DatabaseType=staging",
            "__ConnectionType=Internal;ProviderName=Oracle;Direct=True;ServerName=h;Port=1522;Database=XE;"
            "SavePassword=False;InitialSchemaName=HR;__DatabaseType=production" },
        // A client definition loses its tunnel.
        { "__ConnectionType=Internal;ProviderName=Oracle;Direct=False;TNSNAME=T;__SSHHostName=jump;__SSHUserName=u",
            "__ConnectionType=Internal;ProviderName=Oracle;Direct=False;TNSNAME=T;SavePassword=False" },
        // Without __SSHIPVersion the database's IPv6 choice carries over.
        { "__ConnectionType=Internal;ProviderName=Oracle;Direct=True;ServerName=h;Database=SN=S;IPVersion=v6;"
          "__SSHHostName=jump",
            "__ConnectionType=Internal;ProviderName=Oracle;Direct=True;ServerName=h;Database=SN=S;IPVersion=v6;"
            "SavePassword=False;__SSHHostName=jump;__SSHPort=22;__SSHDestHostName=h;__SSHDestPort=1521;"
            "__SSHSavePassword=False;__SSHIPVersion=v6" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pStored);
        TLoaded l(QString::fromUtf8(c.pStored));
        // The argument false leaves out passwords that are not marked as saved. The row with
        // __SavePassword=TRUE therefore still writes Password=p.
        EXPECT_EQ(l.d.MakeConnectionString(false), QString::fromUtf8(c.pWritten));
    }

    // The host itself contains colons, so the last two parts are the port and the service:
    // "fe80::1:1521:SN=XE" gives host fe80::1, port 1521 and service XE.
    TLoaded ipv6(QString::fromUtf8(cases[0].pStored));
    EXPECT_EQ(ipv6.d.txHostname.sText, QStringLiteral("fe80::1"));
    EXPECT_EQ(ipv6.d.txPort.sText, QStringLiteral("1521"));
    EXPECT_EQ(ipv6.d.txServiceName.sText, QStringLiteral("XE"));
    EXPECT_FALSE(ipv6.d.ckUsingSID.bChecked);
    TLoaded sid(QStringLiteral("__ConnectionType=dbExpress;Database=dbhost:1521:ORCL"));
    EXPECT_TRUE(sid.d.ckUsingSID.bChecked);
    EXPECT_EQ(sid.d.txServiceName.sText, QStringLiteral("ORCL"));
}

TEST(OracleDefinition, LegacyFormWritesNeitherSharedRowsNorUnsavedTunnelSecret)
{
    TLoaded l(QStringLiteral("__ConnectionType=dbExpress;__UseOCI=False;Database=h:1521:SN=S;__SSHHostName=jump;"
                             "__SSHPassword=secret;__SSHSavePassword=True"));
    // These fields are filled on purpose: their keys must be missing below because of the
    // dbExpress form, not because there was nothing to write.
    l.d.SetProductionDB(true);
    l.d.txDescription.sText = QStringLiteral("note");
    l.d.txOTPCommand.sText = QStringLiteral("otp");
    l.d.SetSSHLocalportAuto(false);
    l.d.txSSHLocalport.sText = QStringLiteral("10022");
    const QString sSaved = l.d.MakeConnectionString(false);
    EXPECT_TRUE(sSaved.contains(QStringLiteral("__SSHPassword=secret")));
    // The manual port mode and the port number close the string, after the tunnel's save flag. A
    // tunnel port set by hand thus survives in this form, unlike the keys checked next.
    EXPECT_TRUE(
        sSaved.endsWith(QStringLiteral(";__SSHSavePassword=True;__SSHLocalportMode=manual;__SSHLocalport=10022")))
        << sSaved.toStdString();
    for (const char *pKey :
        { "__DatabaseType", "__Color", "__Description", "OTPCommand", "__SSHMode", "__SSHIPVersion" })
        EXPECT_FALSE(sSaved.contains(QString::fromLatin1(pKey))) << pKey;

    // With the box cleared, the argument decides: false drops the tunnel password, true keeps it.
    // The schema test below passes true for the string it connects with.
    l.d.ckSSHSavePassword.bChecked = false;
    EXPECT_FALSE(l.d.MakeConnectionString(false).contains(QStringLiteral("__SSHPassword")));
    EXPECT_TRUE(l.d.MakeConnectionString(true).contains(QStringLiteral("__SSHPassword=secret")));
}

TEST(OracleDefinition, ClientConnectionLocksTheTunnelOff)
{
    TLoaded l { QString() };
    l.d.SetUseSSH(true);
    l.d.txSSHHostName.sText = QStringLiteral("jump");
    // The display name lists the tunnel host first, then the database host and the service, with
    // the kind in brackets.
    EXPECT_EQ(l.d.DatabaseName(), QStringLiteral("jump(SSH)/localhost/ORCL(Direct)"));
    l.d.ChooseOCIConnect();
    EXPECT_FALSE(l.d.ckUseSSH.bChecked);
    EXPECT_FALSE(l.d.ckUseSSH.bEnabled);
    EXPECT_FALSE(l.d.gbSSH.bEnabled);
    // Going back to direct enables the box again but does not restore the tick, so the host name
    // typed earlier must not bring back any __SSH key.
    l.d.ChooseDirectConnect();
    EXPECT_FALSE(l.d.ckUseSSH.bChecked) << "direct again leaves it off";
    EXPECT_TRUE(l.d.ckUseSSH.bEnabled);
    EXPECT_FALSE(l.d.MakeConnectionString(false).contains(QStringLiteral("__SSH")));
}

TEST(OracleDefinition, EveryLoginChangeEmptiesTheSchemaList)
{
    using THandler = void (*)(TOracleDefinition &);
    // Lambdas without captures convert to plain function pointers, which lets handlers of
    // different names share one array. ChooseOCIConnect stands last because it changes the
    // connection kind for whatever would run after it on the shared definition.
    const THandler handlers[] = {
        [](TOracleDefinition &d) { d.txHostnameChange(); },
        [](TOracleDefinition &d) { d.txPortChange(); },
        [](TOracleDefinition &d) { d.txDatabaseChange(); },
        [](TOracleDefinition &d) { d.txTnsNameChange(); },
        [](TOracleDefinition &d) { d.txUserNameChange(); },
        [](TOracleDefinition &d) { d.txPasswordChange(); },
        [](TOracleDefinition &d) { d.txSSHHostNameChange(); },
        [](TOracleDefinition &d) { d.txSSHPortChange(); },
        [](TOracleDefinition &d) { d.txSSHUserNameChange(); },
        [](TOracleDefinition &d) { d.ChooseOCIConnect(); },
    };
    TLoaded l { QString() };
    for (size_t i = 0; i < std::size(handlers); ++i) {
        SCOPED_TRACE(i);
        // The list is refilled on each round, since the handler before has emptied it and a
        // handler that does nothing would otherwise pass. The typed schema name must survive; just
        // the fetched items go.
        l.d.cmbInitialSchemaName.ssItems = { QStringLiteral("HR") };
        l.d.cmbInitialSchemaName.sText = QStringLiteral("typed");
        handlers[i](l.d);
        EXPECT_TRUE(l.d.cmbInitialSchemaName.ssItems.isEmpty());
        EXPECT_EQ(l.d.cmbInitialSchemaName.sText, QStringLiteral("typed"));
    }
}

// The schema steps of the test connection, on the recording fake server.
TEST(DefinitionSchemaSteps, QuoteTheSchemaName)
{
    TOracleDefinition oracle;
    // Fixed to "not found", so that Load gives a direct definition on every machine.
    oracle.OnDetectOCIFileName = [] {
        return QString();
    };
    TDb2Definition db2;
    const struct
    {
        TDefinitionFrame *pDefinition;
        const char *pSql;
    } cases[] = {
        { &oracle, "ALTER SESSION SET CURRENT_SCHEMA = \"a\"\"b\"" },
        { &db2, "SET CURRENT SCHEMA \"a\"\"b\"" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pSql);
        c.pDefinition->Load();
        // TestWork returns a callable that is empty when no schema is entered, so callers have to
        // test it before calling it.
        EXPECT_FALSE(c.pDefinition->TestWork()) << "no schema, no step";
        // A double quote inside the name must be doubled within the quoted identifier: a"b becomes
        // "a""b".
        c.pDefinition->cmbInitialSchemaName.sText = QStringLiteral("a\"b");
        TFakeVendorConnection fake(nullptr, c.pDefinition->MakeConnectionString(true), false);
        TKqExConnection conn;
        conn.SetConnectionString(c.pDefinition->MakeConnectionString(true));
        conn.Connect();
        TProbeResult result;
        c.pDefinition->TestWork()(conn, result);
        // The whole list is compared, so the schema statement has to be the one statement
        // recorded, with nothing added by Connect.
        EXPECT_EQ(fake.Server().Sqls(), QStringList { QString::fromUtf8(c.pSql) });
    }
}

// Writes the head of an ELF file of the given class and machine.
void WriteElf(const QString &sFile, unsigned char nClass, quint16 nMachine)
{
    // 64 bytes is the size of a 64-bit ELF header. Type and machine sit at offsets 16 and 18 in
    // 32-bit files too, so one layout serves both classes. The machine is stored low byte first to
    // match ELFDATA2LSB: EM_X86_64 is 62, giving the bytes 62 and 0.
    QByteArray head(64, '\0');
    head.replace(0, SELFMAG, QByteArray(ELFMAG, SELFMAG));
    head[EI_CLASS] = char(nClass);
    head[EI_DATA] = ELFDATA2LSB;
    head[EI_VERSION] = EV_CURRENT;
    head[16] = ET_DYN;
    head[18] = char(nMachine & 0xFF);
    head[19] = char(nMachine >> 8);
    QFile file(sFile);
    // A failed ASSERT leaves this function but not the calling test, which goes on without the
    // file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(head);
}

TEST(OracleDefinition, ClientSearchTakesTheFirstX86_64Library)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char *pSub : { "empty", "i386", "x32", "text", "x64", "later" })
        ASSERT_TRUE(QDir(dir.path()).mkpath(QString::fromLatin1(pSub)));
    const auto lib = [&](const char *pSub) {
        return dir.filePath(QString::fromLatin1(pSub) + "/libclntsh.so");
    };
    WriteElf(lib("i386"), ELFCLASS32, EM_386);
    // The x32 ABI: x86-64 code in a 32-bit file, which a 64-bit program
    // cannot load.
    WriteElf(lib("x32"), ELFCLASS32, EM_X86_64);
    // A linker script can carry the library's name while being plain text, so the name alone must
    // not be enough.
    QFile text(lib("text"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("INPUT(libclntsh.so.19.1)\n");
    text.close();
    WriteElf(lib("x64"), ELFCLASS64, EM_X86_64);
    WriteElf(lib("later"), ELFCLASS64, EM_X86_64);

    const QString sEmpty = dir.filePath(QStringLiteral("empty"));
    // Skips the empty name, the directory without a library, both 32-bit files and the text file.
    // The x64 entry ends in a slash, yet the result holds a single one, and "later" would match
    // too but comes after it.
    EXPECT_EQ(TOracleDefinition::DetectOCIFileName({ QString(), sEmpty, dir.filePath(QStringLiteral("i386")),
                  dir.filePath(QStringLiteral("x32")), dir.filePath(QStringLiteral("text")),
                  dir.filePath(QStringLiteral("x64")) + u'/', dir.filePath(QStringLiteral("later")) }),
        lib("x64"));
    EXPECT_EQ(TOracleDefinition::DetectOCIFileName({ sEmpty, dir.filePath(QStringLiteral("i386")) }), QString());

    // ORACLE_HOME/lib first, then the loader's path in order.
    const QByteArray home = qgetenv("ORACLE_HOME");
    // Both values are read before anything is changed. The ASSERT on the next line can still leave
    // the test early, because the environment is untouched up to there.
    const QByteArray path = qgetenv("LD_LIBRARY_PATH");
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("home/lib")));
    WriteElf(dir.filePath(QStringLiteral("home/lib/libclntsh.so")), ELFCLASS64, EM_X86_64);
    qputenv("LD_LIBRARY_PATH",
        (dir.filePath(QStringLiteral("i386")) + u':' + dir.filePath(QStringLiteral("later"))).toUtf8());
    qunsetenv("ORACLE_HOME");
    // Without ORACLE_HOME the search walks LD_LIBRARY_PATH and passes over the 32-bit library in
    // its first entry.
    EXPECT_EQ(TOracleDefinition::DetectOCIFileName(), lib("later"));
    qputenv("ORACLE_HOME", dir.filePath(QStringLiteral("home")).toUtf8());
    EXPECT_EQ(TOracleDefinition::DetectOCIFileName(), dir.filePath(QStringLiteral("home/lib/libclntsh.so")));
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing. Testing isNull keeps the two apart, so that later tests in the process see the
    // environment as it was.
    for (const auto &[pName, value] : { std::pair { "ORACLE_HOME", home }, std::pair { "LD_LIBRARY_PATH", path } }) {
        if (value.isNull())
            qunsetenv(pName);
        else
            qputenv(pName, value);
    }
}

} // namespace
