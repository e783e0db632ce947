/*
 * Exercises the stored list of databases: its export and import as a file, the naming rules,
 * rename and copy, the texts of a list row, and the question asked before an imported command
 * runs. The tests write definitions with WriteDataSource or as a list file, call the function
 * under test, then read the settings back. The fixture clears the data source cache before each
 * test, so definitions cached by an earlier one cannot answer for it. The last test goes further
 * and connects through a fake provider, with a real script as the password command.
 */
#include "core/MessageBoxFlags.h"
#include "core/VelqError.h"
#include "db/connection/DataSourceStore.h"
#include "db/connection/KqExConnection.h"
#include "dbadmin/list/DatabaseList.h"
#include "settings/Settings.h"
#include "settings/SettingsFixture.h"
#include "support/FakeConnectionProvider.h"
#include "support/FakeShellServices.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Adds a temporary directory for list files and recording shell services to the settings fixture.
// The base class sets the settings up first; the cache is cleared only after that.
class DatabaseListTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        ClearDataSourceCache();
        ASSERT_TRUE(m_Files.isValid());
    }

    // Replaces a file of the same name, which lets the import test use one name for all its cases.
    // The file closes as the function returns, so the data is on disk before the caller opens the
    // path.
    QString WriteFile(const QString &sName, const QByteArray &Data)
    {
        const QString sPath = m_Files.filePath(sName);
        QFile file(sPath);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Data);
        return sPath;
    }
    // The settings below one database's own key, for looking at single stored values such as a
    // password.
    static std::unique_ptr<TSettings> Params(const QString &sName)
    {
        return CreateSettings(DataSourceParamsKeyPath(sName));
    }
    static QString Stored(const QString &sName)
    {
        return CreateSettings(DataSourcesKeyPath())->ReadString(sName, QString());
    }

    // Message boxes take their replies from Answers and are recorded in MessageBoxCalls, so
    // Connect can ask its question without a user.
    TFakeShellServices m_Shell;
    QTemporaryDir m_Files;
};

TEST_F(DatabaseListTest, ExportWritesTheExactFileAndImportGivesTheSameDefinitions)
{
    // The three definitions are written out of order, so the export has to sort them. Between them
    // they hold a secret under Password, __SSHPassword and PWD; in the file each of these keys
    // stays, with nothing after the equals sign.
    WriteDataSource(QStringLiteral("b"),
        QStringLiteral("__ConnectionType=Internal;ProviderName=MySQL;Password=pw;"
                       "__SSHHostName=h;__SSHPassword=sp"));
    WriteDataSource(QStringLiteral("A"), QStringLiteral("Provider=MSDASQL;Data Source=x;PWD=secret"));
    WriteDataSource(QStringLiteral("_z"), QStringLiteral("__ConnectionType=ODBC;DataSource=日本"));
    const QString sFile = m_Files.filePath(QStringLiteral("list.kqdblist"));
    ExportDatabaseList(sFile);

    QFile file(sFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // "_" sorts after the letters, which compare without case.
    EXPECT_EQ(file.readAll(),
        QStringLiteral("# Kq:SQL Dv-4 Database list\r\n\r\n[DatabaseList]\r\n"
                       "A=Provider=MSDASQL;Data Source=x;PWD=\r\n"
                       "b=__ConnectionType=Internal;ProviderName=MySQL;Password=;__SSHHostName=h;__SSHPassword=\r\n"
                       "_z=__ConnectionType=ODBC;DataSource=日本\r\n")
            .toUtf8());

    // The masked texts are taken before everything is deleted and compared after the import. They
    // match although the imported definitions have no passwords, so a masked text does not tell
    // whether a password is stored.
    QStringList ssTexts;
    ReadMaskedDataSources(StoredDatabaseNames(), ssTexts);
    DeleteAllDataSources();
    EXPECT_EQ(ImportDatabaseList(sFile), (QStringList { "A", "b", "_z" }));
    EXPECT_EQ(StoredDatabaseNames(), (QStringList { "A", "b", "_z" }));
    QStringList ssImported;
    ReadMaskedDataSources(StoredDatabaseNames(), ssImported);
    EXPECT_EQ(ssImported, ssTexts);
    // The file's empty "Password=" and "PWD=" must not turn into stored empty values; the import
    // leaves them out.
    EXPECT_FALSE(Params(QStringLiteral("b"))->ValueExists(QStringLiteral("Password")));
    EXPECT_FALSE(Params(QStringLiteral("A"))->ValueExists(QStringLiteral("PWD")));

    // A failed write leaves no half file behind and says so.
    EXPECT_THROW(ExportDatabaseList(m_Files.filePath(QStringLiteral("list.kqdblist/inner"))), EVelqError);
}

TEST_F(DatabaseListTest, ReadingTheFileTakesOnlyTheSectionsLines)
{
    // The data starts with a UTF-8 byte order mark, and the section header is indented and in
    // lower case; neither may hide the section. " a=b=c " is trimmed and split at its first equals
    // sign into "a" and "b=c". The line without an equals sign, the one behind "#" and the one
    // under [Other] give no entry.
    const QByteArray data = "\xEF\xBB\xBF# comment\n  [databaselist]  \n\n a=b=c \nno equals\n#x=y\n[Other]\nz=1\n";
    const auto entries = ReadDatabaseListFile(data);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].first, QStringLiteral("a"));
    EXPECT_EQ(entries[0].second, QStringLiteral("b=c"));
}

// Each file starts with the valid line "new=x". An import that stored line by line would leave
// "new" behind when it reached the bad second line, which the check of the stored names would
// show.
TEST_F(DatabaseListTest, ImportChecksEveryNameFirstAndStoresAllOrNothing)
{
    WriteDataSource(QStringLiteral("taken"), QStringLiteral("__ConnectionType=Internal;ProviderName=SQLite"));
    // Names clash without regard to case, both with the stored ones (TAKEN against taken) and
    // within the file (New against new). The message quotes the name as the offending line spells
    // it.
    const struct
    {
        const char *pLines;
        const char *pError;
    } cases[] = {
        { "new=x\nTAKEN=y\n", "すでに登録されているデータベース名です。 : TAKEN" },
        { "new=x\na\\b=y\n", "登録するデータベース名には \\ を使うことはできません。 : a\\b" },
        { "new=x\n=y\n", "データベース名が空の行があります。" },
        { "new=x\nNew=y\n", "同じデータベース名がファイルに複数あります。 : New" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pLines);
        const QString sFile = WriteFile(QStringLiteral("bad.kqdblist"), QByteArray("[DatabaseList]\n") + c.pLines);
        try {
            ImportDatabaseList(sFile);
            // Reached only when the import did not throw. It records the failure without leaving
            // the loop, so the stored names are still checked.
            ADD_FAILURE() << "imported";
        } catch (const EVelqError &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.pError));
        }
        // Still only the definition from before, whichever rule the file broke.
        EXPECT_EQ(StoredDatabaseNames(), QStringList { QStringLiteral("taken") });
    }
}

TEST_F(DatabaseListTest, ProposedNames)
{
    // Taken names that push the proposals on. "h\db" becomes "h/db", which is taken, as is
    // "h/db_2", so "h/db_3" comes out. "dsn" with the MSDASQL provider, in either case, gets
    // "_ODBC" and then "_2"; "my_odbc_src" already contains the word and stays as it is. Another
    // provider adds nothing.
    WriteDataSource(QStringLiteral("h/db"), QStringLiteral("__ConnectionType=Internal;ProviderName=SQLite"));
    WriteDataSource(QStringLiteral("h/db_2"), QStringLiteral("__ConnectionType=Internal;ProviderName=SQLite"));
    WriteDataSource(QStringLiteral("dsn_ODBC"), QStringLiteral("__ConnectionType=ODBC;DataSource=dsn"));
    const struct
    {
        const char *pProposal;
        const char *pProvider;
        const char *pExpected;
    } cases[] = {
        { "h\\db", "", "h/db_3" },
        { "dsn", "msdasql", "dsn_ODBC_2" },
        { "my_odbc_src", "MSDASQL", "my_odbc_src" },
        { "dsn", "SQLOLEDB", "dsn" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(ProposeDatabaseName(QString::fromUtf8(c.pProposal), QString::fromUtf8(c.pProvider)),
            QString::fromUtf8(c.pExpected))
            << c.pProposal;

    // Takes the remaining suffixes up to _99. With those gone the proposal is empty, not
    // "h/db_100", so a caller has to expect an empty name.
    for (int n = 3; n <= 99; ++n)
        WriteDataSource(QStringLiteral("h/db_%1").arg(n), QStringLiteral("__ConnectionType=Internal"));
    EXPECT_EQ(ProposeDatabaseName(QStringLiteral("h/db"), QString()), QString());

    EXPECT_EQ(DatabaseNameProblem(QStringLiteral("a\\b")),
        QStringLiteral("登録するデータベース名には \\ を使うことはできません。"));
    EXPECT_EQ(DatabaseNameProblem(QStringLiteral("H/DB")),
        QStringLiteral("同じ名前のデータベースがすでに登録されています。"));
    // The second argument is the name the database has now. It does not count as a clash with
    // itself, so changing only the case is allowed, while the same new name without it is refused
    // above.
    EXPECT_EQ(DatabaseNameProblem(QStringLiteral("H/DB"), QStringLiteral("h/db")), QString())
        << "a rename in other case";
    EXPECT_EQ(DatabaseNameProblem(QStringLiteral("free")), QString());
}

TEST_F(DatabaseListTest, RenameAndCopyCarryPasswordsAndPerDatabaseSettings)
{
    const QString sDefinition = QStringLiteral("__ConnectionType=Internal;ProviderName=PostgreSQL;Password=pw");
    WriteDataSource(QStringLiteral("old"), sDefinition);
    {
        // Both settings objects are closed and gone before the rename starts to work on the keys
        // they wrote.
        const auto params = Params(QStringLiteral("old"));
        params->WriteString(QStringLiteral("TableHistory"), QStringLiteral("t1"));
        params->CloseKey();
        const auto favorites
            = CreateSettings(DataSourceParamsKeyPath(QStringLiteral("old")) + QStringLiteral("\\Favorites"));
        favorites->WriteString(QStringLiteral("f"), QStringLiteral("v"));
        favorites->CloseKey();
    }
    // Checks the three things that must travel with a database: the definition including its
    // password, a value in its own key, and a value in a subkey of that key.
    const auto expectCarried = [&](const QString &sName) {
        EXPECT_EQ(ReadDataSource(sName, true, true), sDefinition) << sName.toStdString();
        EXPECT_EQ(Params(sName)->ReadString(QStringLiteral("TableHistory")), QStringLiteral("t1"));
        EXPECT_EQ(CreateSettings(DataSourceParamsKeyPath(sName) + QStringLiteral("\\Favorites"))
                      ->ReadString(QStringLiteral("f")),
            QStringLiteral("v"));
    };

    // Old and new name differ in case only, so neither the definition nor the settings key may be
    // treated as already there. No key "old.params.temp" may remain afterwards.
    RenameDatabase(QStringLiteral("old"), QStringLiteral("OLD"));
    EXPECT_EQ(StoredDatabaseNames(), QStringList { QStringLiteral("OLD") }) << "the new case is kept";
    expectCarried(QStringLiteral("OLD"));
    EXPECT_FALSE(CreateSettings(DataSourcesKeyPath())->KeyExists(QStringLiteral("old.params.temp")));

    // With a really different name the settings move rather than being copied, so the old key has
    // to be gone.
    RenameDatabase(QStringLiteral("OLD"), QStringLiteral("renamed"));
    expectCarried(QStringLiteral("renamed"));
    EXPECT_FALSE(CreateSettings(DataSourcesKeyPath())->KeyExists(QStringLiteral("OLD.params")));

    // The definition is handed over separately from the source name, here read with its password.
    // The settings come from the source, which must still have everything afterwards.
    CopyDatabase(
        QStringLiteral("renamed"), QStringLiteral("copy"), ReadDataSource(QStringLiteral("renamed"), true, true));
    expectCarried(QStringLiteral("copy"));
    expectCarried(QStringLiteral("renamed"));
}

TEST_F(DatabaseListTest, RowTexts)
{
    // A description in the definition replaces the vendor's name as comment. For Oracle the
    // summary is put together as host:port/service: "fe80::1:1521:XE" is split from the right, so
    // the colons of the IPv6 address stay in the host, "h:svc" without a port gives "h/svc", and a
    // TNSNAME wins over the server name. The color is passed on as "$" and hex digits; "255"
    // counts as none.
    const struct
    {
        const char *pStored;
        const char *pComment;
        const char *pSummary;
        const char *pColor;
    } cases[] = {
        { "__ConnectionType=Internal;ProviderName=MySQL;ServerName=h;Port=3306;Database=d;__Color=$000000FF",
            "(MySQL/MariaDB)", "ServerName=h, Port=3306, Database=d", "$000000FF" },
        { "__ConnectionType=internal;ProviderName=Interbase;ServerName=h;Database=/x.fdb", "(Interbase/Firebird)",
            "ServerName=h, Database=/x.fdb", "" },
        { "__ConnectionType=Internal;ProviderName=Oracle;ServerName=h;Port=1521;Database=SN=XE", "(Oracle)",
            "Database=h:1521/SN=XE", "" },
        { "__ConnectionType=Internal;ProviderName=Oracle;TNSNAME=tns;ServerName=h", "(Oracle)", "Database=tns", "" },
        { "__ConnectionType=Internal;ProviderName=SQLite;Database=/a.db;__Description=mine", "mine", "Database=/a.db",
            "" },
        { "__ConnectionType=dbExpress;__DriverName=DevartOracleDirect;Database=fe80::1:1521:XE;__Color=255", "(Oracle)",
            "Database=fe80::1:1521/XE", "" },
        { "__ConnectionType=dbExpress;__DriverName=DevartOracle;Database=h:svc", "(Oracle)", "Database=h/svc", "" },
        { "__ConnectionType=dbExpress;__DriverName=DevartMySQLEmbedded;HostName=h;Database=d", "(MySQL/MariaDB)",
            "HostName=h, Database=d", "" },
        { "__ConnectionType=dbExpress;__DriverName=Other;HostName=h", "(unknown driver)", "", "" },
        { "__Description=a\\u003Bb\\Qc\\\\;__QuoteChars=;__Color=$00FF0000;Provider=MSDASQL;Data Source=x;__Late=1",
            "a;b\"c\\", "Provider=MSDASQL;Data Source=x;__Late=1", "$00FF0000" },
        { "__ConnectionType=ODBC;__Description=a\\u003Bb;DataSource=dsn", "a\\u003Bb", "DataSource=dsn", "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pStored);
        const TDatabaseListRow row = MakeDatabaseListRow(QStringLiteral("n"), QString::fromUtf8(c.pStored));
        EXPECT_EQ(row.sComment, QString::fromUtf8(c.pComment));
        EXPECT_EQ(row.sSummary, QString::fromUtf8(c.pSummary));
        EXPECT_EQ(row.sColor, QString::fromUtf8(c.pColor));
    }
    // "$000028FF" is read as hexadecimal. An empty text, a name, and a number as large as
    // $1FFFFFFF are refused.
    qint32 color = 0;
    EXPECT_TRUE(DatabaseListRowColor(QStringLiteral("$000028FF"), color));
    EXPECT_EQ(color, 0x28FF);
    for (const char *pNone : { "", "$1FFFFFFF", "red" })
        EXPECT_FALSE(DatabaseListRowColor(QString::fromUtf8(pNone), color)) << pNone;
}

TEST_F(DatabaseListTest, ImportedOneTimePasswordCommandIsConfirmedOnce)
{
    const TFakeProviderRegistration fakes;
    // The script creates this file when it runs, so its existence tells whether the command was
    // executed, whatever the connection reports.
    const QString sMarker = m_Files.filePath(QStringLiteral("ran"));
    const QString sScript = WriteFile(QStringLiteral("otp.sh"), "#!/bin/sh\ntouch \"$1\"\necho pw\n");
    QFile::setPermissions(sScript, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString sCommand = sScript + u' ' + sMarker;
    ImportDatabaseList(WriteFile(QStringLiteral("otp.kqdblist"),
        ("[DatabaseList]\nimported=__ConnectionType=Internal;ProviderName=Fake;OTPCommand=" + sCommand + "\n")
            .toUtf8()));
    // The import itself marks the database as having a command nobody has confirmed yet.
    ASSERT_TRUE(HasImportedOTPCommand(QStringLiteral("imported")));

    TKqExConnection conn;
    conn.SetDatabaseName(QStringLiteral("imported"));
    conn.SetConnectionString(ReadDataSource(QStringLiteral("imported"), false, true));
    // Answering No ends the connect with an abort before the command starts. The mark stays, so
    // the next Connect asks again.
    m_Shell.Answers = { IDNO };
    EXPECT_THROW(conn.Connect(), EVelqAbort);
    ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 1u);
    EXPECT_TRUE(m_Shell.MessageBoxCalls[0].sText.contains(sCommand));
    EXPECT_TRUE(m_Shell.MessageBoxCalls[0].nFlags & MB_DEFBUTTON2) << "No is the default";
    EXPECT_FALSE(QFileInfo::exists(sMarker));
    EXPECT_FALSE(conn.Connected());

    // Answering Yes runs the command and clears the mark. The reconnect below then asks nothing,
    // which leaves two questions in all: the one refused and the one accepted.
    m_Shell.Answers = { IDYES };
    conn.Connect();
    EXPECT_TRUE(conn.Connected());
    EXPECT_TRUE(QFileInfo::exists(sMarker));
    EXPECT_FALSE(HasImportedOTPCommand(QStringLiteral("imported")));
    conn.Disconnect();
    conn.Connect();
    EXPECT_EQ(m_Shell.MessageBoxCalls.size(), 2u) << "asked once only";
}

} // namespace
