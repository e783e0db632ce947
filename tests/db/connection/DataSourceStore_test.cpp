/*
 * Checks how connection definitions are stored, read back, listed, migrated and deleted. A
 * definition is kept as text with its passwords masked, while the passwords go encrypted into a
 * companion key named after it with ".params" added. Each encrypted value also holds the masked
 * text it belongs to, so a change to either side is noticed on reading. A cache of masked texts
 * sits in front of the store, so tests that write to the store directly must clear it or expect
 * the old text. The last test covers copying and deleting whole key trees.
 */
#include "db/connection/ConnectionString.h"
#include "db/connection/DataSourceStore.h"
#include "settings/RegSettings.h"
#include "settings/SettingsCrypt.h"
#include "settings/SettingsFixture.h"
#include "support/FakeShellServices.h"
#include "support/QtPrinters.h"

#include <functional>

namespace {

// The password item is quoted because its value holds a semicolon, and the doubled quote stands
// for one, so the password itself is p;w"1.
const QString kPg15 = QStringLiteral("__ConnectionType=Internal;ProviderName=PostgreSQL;SavePassword=True;"
                                     "ServerName=localhost;Port=5432;Database=postgres;UserName=postgres;"
                                     "\"Password=p;w\"\"1\"");
// Compared whole with what the fake shell recorded, so the wording and the lone carriage returns
// both matter.
const QString kDecryptFailed = QStringLiteral(
    "暗号化されたパスワードの復号に失敗しました。パスワードを設定しなおしてください。\rこれは、\r・ホスト名を変更した\r"
    "・BIOSを交換した\r・ネットワークアダプタを追加・交換または取り外した\r・レジストリを改変した\r"
    "のいずれかの場合に起こります。");
// The same definition as it is stored. The mask holds neither a semicolon nor a quote, so the
// password item needs no quoting here.
const QString kStoredPg15 = QStringLiteral("__ConnectionType=Internal;ProviderName=PostgreSQL;SavePassword=True;"
                                           "ServerName=localhost;Port=5432;Database=postgres;UserName=postgres;"
                                           "Password=********");

class DataSourceStoreTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // The cache is not part of the fixture, so entries from an earlier test could otherwise
        // answer for the same name.
        ClearDataSourceCache();
    }

    // Collects the decryption failures reported to the user, which the cases below compare.
    TFakeShellServices m_Shell;

    static std::unique_ptr<TSettings> Key(const QString &sSubKey) { return CreateSettings(Root() + sSubKey); }
    static QString Stored(const QString &sName) { return Key(QStringLiteral("DataSources"))->ReadString(sName); }
    static std::unique_ptr<TSettings> Params(const QString &sName)
    {
        // The companion key is a sibling of the definition's value: "pg15" is a value in
        // DataSources, "pg15.params" a key beneath it.
        return Key(QStringLiteral("DataSources\\") + sName + QStringLiteral(".params"));
    }
    static QString Companion(const QString &sName, const QString &sValue)
    {
        // Decrypts without checking the bound text, so the result is the stored text followed by
        // the password.
        return SettingsCrypt().Decrypt(Params(sName)->ReadString(sValue));
    }
};

TEST_F(DataSourceStoreTest, PasswordIsMaskedInTheTextAndBoundToItInTheCompanionKey)
{
    WriteDataSource(QStringLiteral("pg15"), kPg15);

    EXPECT_EQ(Stored(QStringLiteral("pg15")), kStoredPg15);
    // The password follows the masked text inside one encrypted value. A reader can therefore
    // compare the front part with the text now stored and take the rest as the password.
    EXPECT_EQ(Companion(QStringLiteral("pg15"), QStringLiteral("Password")), kStoredPg15 + QStringLiteral("p;w\"1"));
    EXPECT_FALSE(Params(QStringLiteral("pg15"))->ValueExists(QStringLiteral("SSHPassword")));
    // New secrets use the authenticated mode.
    EXPECT_TRUE(Params(QStringLiteral("pg15"))->ReadString(QStringLiteral("Password")).startsWith(u"*0B"));
    // Looks through the whole store, not just this definition, for the password in clear.
    EXPECT_FALSE(StoreText().contains("p;w"));

    // The name is found in another case. The last argument decides whether the passwords are put
    // back or the mask is returned.
    EXPECT_EQ(ReadDataSource(QStringLiteral("PG15"), true, true), kPg15);
    EXPECT_EQ(ReadDataSource(QStringLiteral("pg15"), true, false), kStoredPg15);
    QStringList ssMasked;
    // A name that is not stored still gets an entry, an empty one, so the results stay in step
    // with the names asked for. A listed password is left blank rather than shown as asterisks.
    ReadMaskedDataSources({ QStringLiteral("pg15"), QStringLiteral("ODBC/dsn") }, ssMasked);
    ASSERT_EQ(ssMasked.size(), 2);
    EXPECT_TRUE(ssMasked.at(0).endsWith(QLatin1String(";UserName=postgres;Password="))) << ssMasked.at(0).toStdString();
    EXPECT_EQ(ssMasked.at(1), QString());
}

TEST_F(DataSourceStoreTest, CacheNeverHoldsPasswordsInClear)
{
    WriteDataSource(QStringLiteral("pg15"), kPg15);
    // This read returns the real password and fills the cache, yet the next check finds only the
    // masked text there.
    EXPECT_EQ(ReadDataSource(QStringLiteral("pg15"), false, true), kPg15);
    EXPECT_EQ(DataSourceCache(), QStringList { QStringLiteral("pg15=") + kStoredPg15 });
    EXPECT_EQ(ReadDataSource(QStringLiteral("pg15"), false, false), kStoredPg15);

    // Answered from the cache without reading the store.
    Key(QStringLiteral("DataSources"))->WriteString(QStringLiteral("pg15"), QStringLiteral("changed outside"));
    EXPECT_EQ(ReadDataSource(QStringLiteral("pg15"), false, false), kStoredPg15);
    ClearDataSourceCache();
    EXPECT_EQ(ReadDataSource(QStringLiteral("pg15"), false, false), QStringLiteral("changed outside"));
}

// Each case starts on an empty store of its own.
TEST_F(DataSourceStoreTest, EdgeCases)
{
    // Holds a database password and an SSH password, which have separate companion values.
    const QString kSsh = QStringLiteral("__ConnectionType=Internal;ProviderName=MySQL;UserName=u;Password=pw;"
                                        "__SSHHostName=gw;__SSHPassword=sshpw");
    const struct
    {
        const char *sCase;
        // The bodies capture by reference, so they must run while the locals of this test are
        // alive, as the loop at the end does.
        std::function<void()> Run;
    } cases[] = {
        { "a changed stored text fails its check, reports, and changes nothing",
            [&] {
                WriteDataSource(QStringLiteral("db"), kPg15);
                // Changes only the port, from 5432 to 5433. The encrypted value still begins with
                // the text that says 5432, so the two no longer agree.
                Key(QStringLiteral("DataSources"))
                    ->WriteString(QStringLiteral("db"),
                        QString(kStoredPg15).replace(QStringLiteral("5432"), QStringLiteral("5433")));
                // Taken after the change, so that the later comparison shows the failed read
                // itself writes nothing.
                const QByteArray before = StoreText();
                const QString sRead = ReadDataSource(QStringLiteral("db"), true, true);
                QStringList ssItems;
                ConnectionStringToStrings(sRead, ssItems);
                // The password item is gone altogether, not left empty or masked, while the other
                // items are returned as they now stand.
                EXPECT_EQ(IndexOfName(ssItems, QStringLiteral("Password")), -1);
                EXPECT_EQ(ValueOfName(ssItems, QStringLiteral("Port")), QStringLiteral("5433"));
                EXPECT_EQ(StoreText(), before);
                EXPECT_EQ(m_Shell.DecryptPasswordErrors, std::vector<QString> { kDecryptFailed });
            } },
        { "a companion value moved to another definition fails its check",
            [&] {
                WriteDataSource(QStringLiteral("a"), QStringLiteral("__ConnectionType=Internal;Password=pa"));
                WriteDataSource(QStringLiteral("b"), kSsh);
                // The value of "a" decrypts well, but the text in front of its password is the
                // definition of "a", so it does not fit "b".
                Params(QStringLiteral("b"))
                    ->WriteString(QStringLiteral("Password"),
                        Params(QStringLiteral("a"))->ReadString(QStringLiteral("Password")));
                // One failed check drops both passwords: the SSH one is missing too, although its
                // own value was not touched.
                EXPECT_EQ(ReadDataSource(QStringLiteral("b"), false, true),
                    QStringLiteral("__ConnectionType=Internal;ProviderName=MySQL;UserName=u;__SSHHostName=gw"));
                // In this read, made with the second argument false, the failure is not reported
                // to the shell.
                EXPECT_TRUE(m_Shell.DecryptPasswordErrors.empty());
            } },
        { "unstored names",
            [&] {
                // A name starting with "ODBC/" needs no stored definition: the rest of the name
                // becomes the data source of a ready-made connection string.
                EXPECT_EQ(ReadDataSource(QStringLiteral("ODBC/mydsn"), true, true),
                    QStringLiteral("Provider=MSDASQL;Persist Security Info=False;Data Source=mydsn"));
                // In lower case the prefix is not recognised, so this is just an unknown name and
                // reads as empty.
                EXPECT_EQ(ReadDataSource(QStringLiteral("odbc/mydsn"), true, false), QString());
                // Neither read leaves an entry, so a definition stored later under such a name is
                // not hidden by the cache.
                EXPECT_TRUE(DataSourceCache().isEmpty());
            } },
        { "a write drops the cached text",
            [&] {
                WriteDataSource(QStringLiteral("c"), QStringLiteral("__ConnectionType=Internal;__Color=$000000FF"));
                // This read puts the text into the cache; without it the second write would have
                // nothing to drop.
                EXPECT_EQ(GetConnectionStringValue(
                              ReadDataSource(QStringLiteral("c"), false, false), QStringLiteral("__Color")),
                    QStringLiteral("$000000FF"));
                // Written under "C" but read as "c": dropping the cached text must ignore case
                // just as the lookup does.
                WriteDataSource(QStringLiteral("C"), QStringLiteral("__ConnectionType=Internal;__Color=$00FF0000"));
                EXPECT_EQ(GetConnectionStringValue(
                              ReadDataSource(QStringLiteral("c"), false, false), QStringLiteral("__Color")),
                    QStringLiteral("$00FF0000"));
            } },
        { "SSH and PWD passwords, and a removed password",
            [&] {
                WriteDataSource(QStringLiteral("s"), kSsh);
                EXPECT_EQ(Stored(QStringLiteral("s")),
                    QStringLiteral("__ConnectionType=Internal;ProviderName=MySQL;UserName=u;Password=********;"
                                   "__SSHHostName=gw;__SSHPassword=********"));
                EXPECT_EQ(ReadDataSource(QStringLiteral("s"), true, true), kSsh);
                // Saving without passwords must also remove the companion values, or the old
                // secrets would stay in the store.
                WriteDataSource(QStringLiteral("s"), QStringLiteral("__ConnectionType=Internal;UserName=u"));
                EXPECT_FALSE(Params(QStringLiteral("s"))->ValueExists(QStringLiteral("Password")));
                EXPECT_FALSE(Params(QStringLiteral("s"))->ValueExists(QStringLiteral("SSHPassword")));

                // The value is not quoted, so the password is "x" and "y" is an item of its own,
                // which must come through untouched. The spelling "pwd" is kept as well.
                const QString sAdo = QStringLiteral("__Color=$000000FF;Provider=SQLOLEDB;User ID=u;pwd=x;y");
                WriteDataSource(QStringLiteral("ado"), sAdo);
                EXPECT_EQ(Stored(QStringLiteral("ado")),
                    QStringLiteral("__Color=$000000FF;Provider=SQLOLEDB;User ID=u;pwd=********;y"));
                EXPECT_EQ(ReadDataSource(QStringLiteral("ado"), true, true), sAdo);
            } },
        { "an SSH password whose check fails is reported with the database password",
            [&] {
                WriteDataSource(QStringLiteral("s"), kSsh);
                // Starts like an encrypted value but is not one, so only the SSH password is
                // damaged; the database password's value is left as written.
                Params(QStringLiteral("s"))->WriteString(QStringLiteral("SSHPassword"), QStringLiteral("*0Bjunk"));
                EXPECT_EQ(ReadDataSource(QStringLiteral("s"), true, true),
                    QStringLiteral("__ConnectionType=Internal;ProviderName=MySQL;UserName=u;__SSHHostName=gw"));
                // Both passwords are lost in the result, yet there is a single report, with the
                // SSH line added to the usual message.
                EXPECT_EQ(m_Shell.DecryptPasswordErrors,
                    std::vector<QString> { kDecryptFailed
                        + QStringLiteral("\r\rSSHパスワード（パスフレーズ）も復号化に失敗しています。") });
            } },
        { "an older cipher mode still reads",
            [&] {
                const QString sStored = QStringLiteral("__ConnectionType=Internal;Password=********");
                Key(QStringLiteral("DataSources"))->WriteString(QStringLiteral("old"), sStored);
                // Builds the companion value by hand in the other mode: the stored text plus "pw".
                // Removing the stored text from the front must leave "pw".
                Params(QStringLiteral("old"))
                    ->WriteString(QStringLiteral("Password"),
                        SettingsCrypt().Encrypt(sStored + QStringLiteral("pw"), cmBlowfishCBC));
                EXPECT_EQ(ReadDataSource(QStringLiteral("old"), true, true),
                    QStringLiteral("__ConnectionType=Internal;Password=pw"));
            } },
        { "masking blanks every password item, names in any case",
            [&] {
                // Here the item names come back in one fixed spelling, so "pwd" turns into "PWD",
                // unlike the stored text, which keeps what was typed. A quoted item loses its
                // quotes because the blank value no longer needs them.
                EXPECT_EQ(MaskDataSourcePasswords(QStringLiteral("Provider=SQLOLEDB;Password=x;User ID=u;pwd=y")),
                    QStringLiteral("Provider=SQLOLEDB;Password=;User ID=u;PWD="));
                EXPECT_EQ(MaskDataSourcePasswords(QStringLiteral(
                              "__ConnectionType=Internal;password=a;__sshpassword=b;PASSWORD=c;\"Password=d;e\"")),
                    QStringLiteral("__ConnectionType=Internal;Password=;__SSHPassword=;Password=;Password="));
            } },
        { "a repeated password item is masked as well",
            [&] {
                // Masking only the first match would leave the second password in clear.
                WriteDataSource(QStringLiteral("r"), QStringLiteral("Provider=X;Password=a;Password=a"));
                EXPECT_EQ(
                    Stored(QStringLiteral("r")), QStringLiteral("Provider=X;Password=********;Password=********"));
                EXPECT_EQ(ReadDataSource(QStringLiteral("r"), true, true),
                    QStringLiteral("Provider=X;Password=a;Password=a"));
            } },
        { "a version-1 store migrates once",
            [&] {
                // In a version 1 store the passwords stand in clear in the text, so both
                // definitions are written directly instead of through WriteDataSource, which would
                // mask them.
                const QString sV1 = QStringLiteral("__ConnectionType=Internal;UserName=u;Password=clear1");
                const QString sAdo = QStringLiteral("Provider=SQLOLEDB;PWD=clear2");
                Key(QStringLiteral("DataSources"))->WriteString(QStringLiteral("v1"), sV1);
                Key(QStringLiteral("DataSources"))->WriteString(QStringLiteral("ado"), sAdo);
                // An unrelated value in the companion key, there to show that migration adds
                // passwords without replacing the key.
                Params(QStringLiteral("v1"))->WriteString(QStringLiteral("TableHistory"), QStringLiteral("t=x"));
                EXPECT_EQ(DataSourceVersion(), 1);
                UpdateDataSource();
                EXPECT_EQ(DataSourceVersion(), 2);
                EXPECT_EQ(Stored(QStringLiteral("v1")),
                    QStringLiteral("__ConnectionType=Internal;UserName=u;Password=********"));
                EXPECT_EQ(Stored(QStringLiteral("ado")), QStringLiteral("Provider=SQLOLEDB;PWD=********"));
                // Both passwords contain "clear", so this one search covers them both.
                EXPECT_FALSE(StoreText().contains("clear"));
                EXPECT_EQ(
                    Params(QStringLiteral("v1"))->ReadString(QStringLiteral("TableHistory")), QStringLiteral("t=x"));
                // Forces the reads below to use the migrated store and decrypt from it.
                ClearDataSourceCache();
                EXPECT_EQ(ReadDataSource(QStringLiteral("v1"), true, true), sV1);
                EXPECT_EQ(ReadDataSource(QStringLiteral("ado"), true, true), sAdo);

                // A second run must find version 2 and leave the store the same byte for byte.
                const QByteArray after = StoreText();
                UpdateDataSource();
                EXPECT_EQ(StoreText(), after);
            } },
        { "deleting",
            [&] {
                WriteDataSource(QStringLiteral("d1"), kPg15);
                WriteDataSource(QStringLiteral("d2"), kPg15);
                // A key below the companion key, so deleting d1 has to remove the whole tree and
                // not just its values.
                Key(QStringLiteral("DataSources\\d1.params\\Favorites"))
                    ->WriteString(QStringLiteral("f"), QStringLiteral("TABLE,t"));
                // Belongs to no definition, yet it sits under DataSources and so must go when
                // everything is deleted.
                Key(QStringLiteral("DataSources\\ODBC"))->WriteBool(QStringLiteral("EnumOdbc_Sys"), true);
                // Deleted as "D1" though stored as "d1"; the value and the companion key must both
                // be found regardless of case.
                DeleteDataSource(QStringLiteral("D1"));
                EXPECT_FALSE(Key(QStringLiteral("DataSources"))->ValueExists(QStringLiteral("d1")));
                EXPECT_FALSE(Key(QStringLiteral("DataSources"))->KeyExists(QStringLiteral("d1.params")));
                EXPECT_TRUE(Key(QStringLiteral("DataSources"))->ValueExists(QStringLiteral("d2")));
                DeleteAllDataSources();
                QStringList ssValues;
                QStringList ssKeys;
                Key(QStringLiteral("DataSources"))->GetValueNames(ssValues);
                Key(QStringLiteral("DataSources"))->GetKeyNames(ssKeys);
                EXPECT_TRUE(ssValues.isEmpty());
                EXPECT_TRUE(ssKeys.isEmpty());
            } },
        { "a name the store cannot hold writes nothing",
            [&] {
                // Names are refused before anything is written, so the store must be unchanged
                // after all five attempts, not just hold no definition.
                const QByteArray before = StoreText();
                EXPECT_THROW(WriteDataSource(QString(), kPg15), EDataSourceError);
                // A backslash separates the levels of a key path, so it cannot be part of a name.
                EXPECT_THROW(WriteDataSource(QStringLiteral("a\\b"), kPg15), EDataSourceError);
                // Covers a line feed alone, a carriage return alone, and a pair at the start of
                // the name.
                for (const char *szName : { "a\nb", "a\r", "\r\nx" }) {
                    try {
                        WriteDataSource(QString::fromLatin1(szName), kPg15);
                        ADD_FAILURE() << "stored under a name with a line break";
                    } catch (const EDataSourceError &e) {
                        EXPECT_EQ(e.Message(),
                            QStringLiteral("A connection definition name must not contain a line break."));
                    }
                }
                EXPECT_EQ(StoreText(), before);
            } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sCase);
        // A new directory for each pass, which lasts until the pass ends. The cached texts and
        // recorded errors live outside it, so they are cleared by hand before the case runs.
        QTemporaryDir Dir;
        qputenv("XDG_CONFIG_HOME", Dir.path().toUtf8());
        ClearDataSourceCache();
        m_Shell.DecryptPasswordErrors.clear();
        c.Run();
    }
}

// Drivers read an item name with blanks around it, and the items inside an
// "Extended Properties" value, as their own: such passwords are kept like any
// other, never in clear in the store or in what leaves the program.
TEST_F(DataSourceStoreTest, PasswordsWrittenLooselyOrNestedAreMaskedEverywhere)
{
    const struct
    {
        // The stored form keeps the spelling and blanks of the item name, while the masked form
        // writes a top-level "Password =" as "Password=". Names nested in Extended Properties keep
        // their spelling in both. Braces protect a semicolon, so {s3;cret} is one password and is
        // masked as a whole.
        const char *szDefinition;
        const char *szStored;
        const char *szMasked;
    } cases[] = {
        { "__ConnectionType=Internal;ProviderName=MySQL;UserName=u; Password=s3cret",
            "__ConnectionType=Internal;ProviderName=MySQL;UserName=u; Password=********",
            "__ConnectionType=Internal;ProviderName=MySQL;UserName=u;Password=" },
        { "Provider=MSDASQL;Password =s3cret ;__SSHPassword=x", "Provider=MSDASQL;Password =********;__SSHPassword=********",
            "Provider=MSDASQL;Password=;__SSHPassword=" },
        { "Provider=MSDASQL;Data Source=x;Extended Properties=\"DSN=x;UID=u; PWD=s3cret\"",
            "Provider=MSDASQL;Data Source=x;Extended Properties=\"DSN=x;UID=u; PWD=********\"",
            "Provider=MSDASQL;Data Source=x;Extended Properties=\"DSN=x;UID=u; PWD=\"" },
        { "Provider=MSDASQL; extended properties=\"DSN=x;password={s3;cret}\";PWD=other",
            "Provider=MSDASQL; extended properties=\"DSN=x;password=********\";PWD=********",
            "Provider=MSDASQL; extended properties=\"DSN=x;password=\";PWD=" },
        { "__ConnectionType=ODBC;DataSource=d;\"Extended Properties=DRIVER={x};Pwd=s3cret;Uid=u\"",
            "__ConnectionType=ODBC;DataSource=d;\"Extended Properties=DRIVER={x};Pwd=********;Uid=u\"",
            "__ConnectionType=ODBC;DataSource=d;\"Extended Properties=DRIVER={x};Pwd=;Uid=u\"" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.szDefinition);
        const QString sDefinition = QString::fromUtf8(c.szDefinition);
        WriteDataSource(QStringLiteral("db"), sDefinition);
        EXPECT_EQ(Stored(QStringLiteral("db")), QString::fromUtf8(c.szStored));
        EXPECT_FALSE(StoreText().contains("s3cret")) << StoreText().toStdString();
        // The definition must come back exactly, including blanks around names and values, braces
        // and quotes, although only the masked text was stored.
        EXPECT_EQ(ReadDataSource(QStringLiteral("db"), true, true), sDefinition);
        // The export file and the MCP listing.
        QStringList ssMasked;
        ReadMaskedDataSources({ QStringLiteral("db") }, ssMasked);
        EXPECT_EQ(ssMasked, QStringList { QString::fromUtf8(c.szMasked) });
        EXPECT_EQ(MaskDataSourcePasswords(sDefinition), QString::fromUtf8(c.szMasked));
    }

    // A definition stored before, its nested password in clear, still loads
    // as it was and is listed masked; saving it again moves the password out.
    const QString sOld = QStringLiteral("Provider=MSDASQL;Extended Properties=\"DSN=x;PWD=s3cret\"");
    // Stored directly, because WriteDataSource would mask the nested password at once.
    Key(QStringLiteral("DataSources"))->WriteString(QStringLiteral("old"), sOld);
    EXPECT_EQ(ReadDataSource(QStringLiteral("old"), true, true), sOld);
    QStringList ssMasked;
    ReadMaskedDataSources({ QStringLiteral("old") }, ssMasked);
    EXPECT_EQ(ssMasked, QStringList { QStringLiteral("Provider=MSDASQL;Extended Properties=\"DSN=x;PWD=\"") });
    // Reading and saving is all it takes: the clear text read from the old entry is split into
    // masked text and companion value.
    WriteDataSource(QStringLiteral("old"), ReadDataSource(QStringLiteral("old"), true, true));
    EXPECT_FALSE(StoreText().contains("s3cret"));
    EXPECT_EQ(ReadDataSource(QStringLiteral("old"), true, true), sOld);
}

// A key whose value "expand" the store reports as an expandable string.
class TExpandStringSettings : public TRegSettings
{
public:
    // Only the reported type changes; the value itself is written as an ordinary string. That is
    // enough to take the copy down the path for expandable strings.
    TRegDataType GetDataType(const QString &sItemName) override
    {
        return sItemName == QLatin1String("expand") ? rdExpandString : TRegSettings::GetDataType(sItemName);
    }
};

TEST_F(DataSourceStoreTest, KeyTreesAreCopiedAndDeletedWhole)
{
    {
        // The block ends the life of this key object before the tree is copied.
        const auto source = Key(QStringLiteral("src"));
        source->WriteString(QStringLiteral("s"), QStringLiteral("text"));
        source->WriteInteger(QStringLiteral("i"), -7);
        // The length is passed because the data begins with a zero byte, where a C string would
        // end.
        source->WriteBinaryData(QStringLiteral("b"), "\x00\x01\xff", 3);
        Key(QStringLiteral("src\\sub\\deep"))->WriteString(QStringLiteral("d"), QStringLiteral("deep"));
        // The target already has a value the source lacks, which must stay, and an integer named
        // "s", which must be replaced by the source's string.
        Key(QStringLiteral("dst"))->WriteString(QStringLiteral("only"), QStringLiteral("kept"));
        Key(QStringLiteral("dst"))->WriteInteger(QStringLiteral("s"), 1);
    }
    RegKeyCopy(Root() + QStringLiteral("src"), Root() + QStringLiteral("dst"));
    const auto target = Key(QStringLiteral("dst"));
    EXPECT_EQ(target->ReadString(QStringLiteral("s")), QStringLiteral("text"));
    EXPECT_EQ(target->ReadInteger(QStringLiteral("i")), -7);
    // Larger than the value, so the returned 3 is the stored size and not the size of the buffer.
    char buffer[8] = {};
    ASSERT_EQ(target->ReadBinaryData(QStringLiteral("b"), buffer, sizeof buffer), 3);
    EXPECT_EQ(QByteArray(buffer, 3), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(target->ReadString(QStringLiteral("only")), QStringLiteral("kept"));
    EXPECT_EQ(Key(QStringLiteral("dst\\sub\\deep"))->ReadString(QStringLiteral("d")), QStringLiteral("deep"));

    // A missing source copies nothing and creates nothing.
    RegKeyCopy(Root() + QStringLiteral("missing"), Root() + QStringLiteral("dst2"));
    // Asked of the parent, so the check does not open the very key whose absence it proves.
    EXPECT_FALSE(Key(QString())->KeyExists(QStringLiteral("dst2")));
    EXPECT_FALSE(Key(QString())->KeyExists(QStringLiteral("missing")));

    // Takes the parent path and the key name separately; the nested keys must disappear with it.
    RegKeyDelete(Root(), QStringLiteral("src"));
    EXPECT_FALSE(Key(QString())->KeyExists(QStringLiteral("src")));
    EXPECT_FALSE(Key(QString())->KeyExists(QStringLiteral("src\\sub\\deep")));

    // The order matters: "a" is copied before the copy stops at "expand", and "z" would come after
    // it.
    Key(QStringLiteral("x"))->WriteString(QStringLiteral("a"), QStringLiteral("1"));
    Key(QStringLiteral("x"))->WriteString(QStringLiteral("expand"), QStringLiteral("%HOME%"));
    Key(QStringLiteral("x"))->WriteString(QStringLiteral("z"), QStringLiteral("3"));
    TExpandStringSettings source;
    source.Init(Root() + QStringLiteral("x"), false);
    const auto copy = Key(QStringLiteral("y"));
    try {
        RegKeyCopyValues(source, *copy);
        ADD_FAILURE() << "an expandable string was copied";
    } catch (const EVelqError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("not implements RegKeyCopy()... rdExpandString"));
    }
    // The copy is not undone on failure: what went before the expandable string stays, and nothing
    // after it is written.
    EXPECT_EQ(copy->ReadString(QStringLiteral("a")), QStringLiteral("1"));
    EXPECT_FALSE(copy->ValueExists(QStringLiteral("z")));
}

} // namespace
