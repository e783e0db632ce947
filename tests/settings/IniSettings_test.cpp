/*
 * Checks the encrypted ini settings store through its files: line format, value conversion,
 * sharing, passwords, format versions, failed saves and portable mode. The fixture keeps one path
 * in m_sFile; WriteFile encrypts lines to it, Open attaches a store, and FileText and FileLines
 * decrypt what is on disk. A modified store saves when it is destroyed, so many tests end a scope
 * or reset a pointer before they look at the file. Two subclasses hook Commit to stop a save or to
 * look at the lock. Format version, retry and host settings are global and must be undone.
 */
#include "SettingsFixture.h"
#include "core/AESDecryptStream.h"
#include "core/AESEncryptStream.h"
#include "core/FormatSettings.h"
#include "settings/IniSettings.h"

#include <QBuffer>
#include <QSaveFile>

#include <functional>

#include <sys/stat.h>

namespace {

const QString kOption = QStringLiteral("Velq\\Option");

// A test store whose save stops just before the new file would replace the
// old one.
class TStoppedIniSettings : public TIniSettings
{
protected:
    // Throwing here leaves the finished new content uncommitted, so the old file must still be in
    // place afterwards.
    void Commit(QSaveFile &) override { throw ESettingsError(QStringLiteral("stopped before commit")); }
};

// The mode bits of a file or folder, or -1.
int FileMode(const QString &sPath)
{
    struct stat st {};
    // st_mode also holds the file type, which the mask strips: a regular file with 0100600 gives
    // 0600. A path that cannot be examined gives -1, which no real mode can equal.
    return ::stat(QFile::encodeName(sPath).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// A store that notes the mode of its lock file while it holds it.
class TLockWatchingIniSettings : public TIniSettings
{
public:
    // Stays -1 until a commit has run, so a comparison with 0600 also proves that the override was
    // reached.
    int m_nLockMode = -1;

protected:
    void Commit(QSaveFile &File) override
    {
        // QSaveFile::fileName() is the name of the target, not of the temporary file, so this
        // finds the lock beside the settings file. The mode is taken before the base commit runs,
        // while the save still holds the lock.
        m_nLockMode = FileMode(File.fileName() + QStringLiteral(".lock"));
        TIniSettings::Commit(File);
    }
};

} // namespace

class IniSettingsTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        m_sFile = m_Dir.filePath(QStringLiteral("Setting.cini"));
    }

    void TearDown() override
    {
        // Tests change these two globals; without the reset a later test would save in another
        // format version or with another retry pause.
        FileCryptVersion = 2;
        TIniSettings::SaveRetry() = TIniSettings::TSaveRetry();
        SettingsTest::TearDown();
    }

    // The caller owns the store. In a statement such as Open()->WriteInteger(...) the temporary
    // dies at the semicolon, and that is when the value reaches the file.
    std::unique_ptr<TIniSettings> Open(const QString &sKey = kOption, const QString &sPassword = QString())
    {
        auto pSettings = std::make_unique<TIniSettings>();
        pSettings->Init(m_sFile, sKey, sPassword);
        return pSettings;
    }

    // Writes the settings file with these lines in the given format version.
    void WriteFile(const QStringList &ssLines, int nVersion = 2, const QString &sPassword = QString())
    {
        QFile File(m_sFile);
        // ASSERT_TRUE leaves only this helper, not the test that called it. A test whose file
        // could not be written therefore goes on, with the failure recorded.
        ASSERT_TRUE(File.open(QIODevice::WriteOnly | QIODevice::Truncate));
        TAESEncryptStream Encrypted(&File, nVersion);
        // The text is handed over first, the pass phrase follows, and Flash comes last. Encrypted
        // is declared after File and so is destroyed before the device it writes to.
        Encrypted.write(TIniSettings::PlainText(ssLines));
        Encrypted.Init(TIniSettings::PassPhrase(sPassword));
        Encrypted.Flash();
    }

    // The plain content of the settings file and its format version.
    QByteArray FileText(const QString &sPassword = QString(), int *pVersion = nullptr) const
    {
        QFile File(m_sFile);
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_TRUE(File.open(QIODevice::ReadOnly)) << m_sFile.toStdString();
        TAESDecryptStream Plain(&File, TIniSettings::PassPhrase(sPassword));
        if (pVersion)
            *pVersion = Plain.CryptVersion();
        return Plain.readAll();
    }

    QStringList FileLines(const QString &sPassword = QString()) const
    {
        return TIniSettings::ParsePlainText(FileText(sPassword));
    }

    QString m_sFile;
};

// Each case starts from its own file, writes through one store, lets the destructor save and
// compares the decrypted lines. A case without prior lines starts without a file.
TEST_F(IniSettingsTest, WritesFollowTheLineRulesOfTheFile)
{
    struct TCase
    {
        const char *pName;
        QStringList ssBefore; // empty: no file
        std::function<void(TIniSettings &)> Write;
        QStringList ssAfter;
    };
    // U+001B in front of a stored value marks it as escaped: a line break is kept as backslash and
    // n, and a backslash is doubled. Values without the mark stay as they are.
    const QString sEsc(QChar(0x1B));
    // U+200B is put before a name that starts with a semicolon or a square bracket, so that the
    // line is not taken for a comment or a section header.
    const QString sGuard(QChar(0x200B));
    // A new value goes at the end of its section, below a blank line that was there: x=1, blank,
    // then b=2, then the next header. Only the first '=' parts name from value, so k=x=y holds
    // x=y. The header with doubled and trailing backslashes is expected back in its plain form.
    const std::vector<TCase> Cases = {
        { "first value of an empty file", {}, [](TIniSettings &s) { s.WriteInteger(QStringLiteral("a"), 1); },
            { QStringLiteral("[Velq\\Option]"), QStringLiteral("a=1") } },
        { "new value goes before the next section",
            { QStringLiteral("[Velq\\Option]"), QStringLiteral("x=1"), QString(), QStringLiteral("[Velq\\Other]"),
                QStringLiteral("y=2") },
            [](TIniSettings &s) { s.WriteString(QStringLiteral("b"), QStringLiteral("2")); },
            { QStringLiteral("[Velq\\Option]"), QStringLiteral("x=1"), QString(), QStringLiteral("b=2"),
                QStringLiteral("[Velq\\Other]"), QStringLiteral("y=2") } },
        { "section in other letter case gets the line", { QStringLiteral("[velq\\option]"), QStringLiteral("X=1") },
            [](TIniSettings &s) {
                s.WriteString(QStringLiteral("b"), QStringLiteral("2"));
                // Names match without regard to letter case, and the spelling in the file wins:
                // the line X=1 becomes X=3 and no second line x=3 appears.
                s.WriteString(QStringLiteral("x"), QStringLiteral("3"));
            },
            { QStringLiteral("[velq\\option]"), QStringLiteral("X=3"), QStringLiteral("b=2") } },
        { "header of an older release", { QStringLiteral("[\\\\Velq\\\\Option\\]"), QStringLiteral("x=1") },
            [](TIniSettings &s) { s.WriteString(QStringLiteral("x"), QStringLiteral("2")); },
            { QStringLiteral("[Velq\\Option]"), QStringLiteral("x=2") } },
        { "value holding '='", {}, [](TIniSettings &s) { s.WriteString(QStringLiteral("k"), QStringLiteral("x=y")); },
            { QStringLiteral("[Velq\\Option]"), QStringLiteral("k=x=y") } },
        { "two-line value", {},
            [](TIniSettings &s) { s.WriteString(QStringLiteral("m"), QStringLiteral("one\\\nt=o")); },
            { QStringLiteral("[Velq\\Option]"), QStringLiteral("m=") + sEsc + QStringLiteral("one\\\\\\nt=o") } },
        { "names that would read as header or comment", {},
            [](TIniSettings &s) {
                s.WriteString(QStringLiteral(";c"), QStringLiteral("1"));
                s.WriteString(QStringLiteral("[h"), QStringLiteral("2"));
            },
            { QStringLiteral("[Velq\\Option]"), sGuard + QStringLiteral(";c=1"), sGuard + QStringLiteral("[h=2") } },
    };
    for (const TCase &Case : Cases) {
        SCOPED_TRACE(Case.pName);
        // The file of the previous case must go, or a case with no prior lines would add to it.
        QFile::remove(m_sFile);
        if (!Case.ssBefore.isEmpty())
            WriteFile(Case.ssBefore);
        {
            // The path has leading, doubled and trailing backslashes on purpose. It has to reach
            // the same section as Velq\Option, or the expected headers would differ.
            auto pSettings = Open(QStringLiteral("\\Velq\\\\Option\\"));
            Case.Write(*pSettings);
            EXPECT_TRUE(pSettings->Modified());
        }
        EXPECT_EQ(FileLines(), Case.ssAfter);
    }
    // The exact bytes of the first case.
    QFile::remove(m_sFile);
    Open()->WriteInteger(QStringLiteral("a"), 1);
    // The plain text starts with the UTF-8 byte order mark, and lines end in CR LF, the last one
    // included.
    EXPECT_EQ(FileText(), QByteArray("\xEF\xBB\xBF[Velq\\Option]\r\na=1\r\n"));
}

// Writes and reads go through the same open store, so this covers the conversions in memory and
// not a round trip over the disk.
TEST_F(IniSettingsTest, ValuesReadBackAsWritten)
{
    auto pSettings = Open();
    pSettings->WriteString(QStringLiteral("Lines"), QStringLiteral("one\ntwo"));
    pSettings->WriteString(QStringLiteral("Eq"), QStringLiteral("x=y"));
    // This value starts with the escape mark itself and holds a literal backslash and n. Stored as
    // it is, it would be read as escaped text and come back with a line break.
    pSettings->WriteString(QStringLiteral("Esc"), QChar(0x1B) + QStringLiteral("raw\\n"));
    pSettings->WriteString(QStringLiteral(";Semi"), QStringLiteral("s"));
    pSettings->WriteInteger(QStringLiteral("Int"), -42);
    pSettings->WriteString(QStringLiteral("NotInt"), QStringLiteral("4x"));
    // The length is passed because the data starts with a zero byte, which would end a C string at
    // once.
    pSettings->WriteBinaryData(QStringLiteral("Bin"), "\x00\x01\xFF", 3);
    pSettings->WriteCryptString(QStringLiteral("Secret"), QStringLiteral("pw"));

    // The name is found in other letter case, and a line break written as LF comes back as CR LF.
    EXPECT_EQ(pSettings->ReadString(QStringLiteral("lines")), QStringLiteral("one\r\ntwo"));
    EXPECT_EQ(pSettings->ReadString(QStringLiteral("Eq")), QStringLiteral("x=y"));
    EXPECT_EQ(pSettings->ReadString(QStringLiteral("Esc")), QChar(0x1B) + QStringLiteral("raw\\n"));
    EXPECT_EQ(pSettings->ReadString(QStringLiteral(";semi")), QStringLiteral("s"));
    EXPECT_EQ(pSettings->ReadInteger(QStringLiteral("Int")), -42);
    EXPECT_EQ(pSettings->ReadInteger(QStringLiteral("Missing"), 7), 7);
    EXPECT_THROW(pSettings->ReadInteger(QStringLiteral("NotInt")), EConvertError);
    // Without a default a missing integer raises just as an unreadable one does; with a default,
    // as two lines above, the default is returned.
    EXPECT_THROW(pSettings->ReadInteger(QStringLiteral("Missing")), EConvertError);
    // Unlike ReadInteger, ReadBool does not raise for a missing value: without a given default it
    // returns true.
    EXPECT_TRUE(pSettings->ReadBool(QStringLiteral("Missing")));
    EXPECT_FALSE(pSettings->ReadBool(QStringLiteral("Missing"), false));
    char Buffer[2] = {};
    // The buffer is shorter than the value, so only the first 2 of 3 bytes are copied and the
    // count returned is 2. GetDataSize still reports the full 3.
    EXPECT_EQ(pSettings->ReadBinaryData(QStringLiteral("Bin"), Buffer, 2), 2);
    EXPECT_EQ(QByteArray(Buffer, 2), QByteArray("\x00\x01", 2));
    EXPECT_EQ(pSettings->GetDataSize(QStringLiteral("Bin")), 3);
    // The file holds nothing but text, so binary data is reported as a string too.
    EXPECT_EQ(pSettings->GetDataType(QStringLiteral("Bin")), rdString);
    EXPECT_EQ(pSettings->ReadString(QStringLiteral("Secret")), QStringLiteral("pw"));
    QStringList ssNames;
    pSettings->GetValueNames(ssNames);
    // Names come in the order they were written and in their first spelling. The guard character
    // before ;Semi must not show here.
    EXPECT_EQ(ssNames,
        (QStringList { QStringLiteral("Lines"), QStringLiteral("Eq"), QStringLiteral("Esc"), QStringLiteral(";Semi"),
            QStringLiteral("Int"), QStringLiteral("NotInt"), QStringLiteral("Bin"), QStringLiteral("Secret") }));
}

TEST_F(IniSettingsTest, DateTimesAreLocaleFree)
{
    // A display locale with other separators and order must not reach the file.
    const TFormatSettings Saved = DefaultFormatSettings();
    // With the German display format the first date would read 02.01.2024, so any use of the
    // default settings shows up in the stored text.
    SetDefaultFormatSettings(TFormatSettings::FromLocale(QLocale(QLocale::German, QLocale::Germany)));
    struct TCase
    {
        TDateTime dValue;
        const char *pStored;
    };
    // A value at midnight is stored as the date alone; any other gets the time with seconds after
    // a blank.
    const TCase Cases[] = {
        { EncodeDateTime(2024, 1, 2, 0, 0, 0, 0), "2024/01/02" },
        { EncodeDateTime(2024, 12, 31, 13, 4, 5, 0), "2024/12/31 13:04:05" },
    };
    auto pSettings = Open();
    for (const TCase &Case : Cases) {
        pSettings->WriteDateTime(QStringLiteral("When"), Case.dValue);
        EXPECT_EQ(pSettings->ReadString(QStringLiteral("When")), QLatin1String(Case.pStored));
        EXPECT_DOUBLE_EQ(pSettings->ReadDateTime(QStringLiteral("When")), Case.dValue);
    }
    // This is a valid date in the display format now set, so an exception proves that reading
    // ignores that format as well.
    pSettings->WriteString(QStringLiteral("Bad"), QStringLiteral("31.12.2024"));
    EXPECT_THROW(pSettings->ReadDateTime(QStringLiteral("Bad")), EConvertError);
    SetDefaultFormatSettings(Saved);
}

TEST_F(IniSettingsTest, KeysAreListedRenamedAndDeleted)
{
    // Etc has its own section and, in other letter case, a deeper one. Only exists just as a
    // parent of Deeper. OptionX shares the leading text but not the separator, so it is no child
    // of Option.
    WriteFile({ QStringLiteral("[Velq\\Option]"), QStringLiteral("a=1"), QStringLiteral("b=2"),
        QStringLiteral("[Velq\\Option\\Etc]"), QStringLiteral("e=1"), QStringLiteral("[velq\\option\\etc\\Deep]"),
        QStringLiteral("d=1"), QStringLiteral("[Velq\\Option\\Only\\Deeper]"), QStringLiteral("z=1"),
        QStringLiteral("[Velq\\OptionX]"), QStringLiteral("x=1") });
    auto pSettings = Open();
    QStringList ssKeys;
    pSettings->GetKeyNames(ssKeys);
    // Both Etc sections fold into one name, and only the first path part below the open key is
    // listed.
    EXPECT_EQ(ssKeys, (QStringList { QStringLiteral("Etc"), QStringLiteral("Only") }));
    EXPECT_TRUE(pSettings->KeyExists(QStringLiteral("ETC")));
    // GetKeyNames lists Only because of the section below it, but KeyExists wants a section with
    // exactly that path.
    EXPECT_FALSE(pSettings->KeyExists(QStringLiteral("Only")));

    // Old and new name differ in letter case alone and so mean the same value. The rename must not
    // delete it as if the target were a second one.
    pSettings->RenameValue(QStringLiteral("a"), QStringLiteral("A"));
    EXPECT_EQ(pSettings->ReadString(QStringLiteral("a")), QStringLiteral("1"));
    pSettings->RenameValue(QStringLiteral("a"), QStringLiteral("c"));
    EXPECT_FALSE(pSettings->ValueExists(QStringLiteral("a")));
    EXPECT_EQ(pSettings->ReadString(QStringLiteral("c")), QStringLiteral("1"));
    pSettings->DeleteValue(QStringLiteral("B"));
    EXPECT_FALSE(pSettings->ValueExists(QStringLiteral("b")));

    // The section etc\Deep has to go too, since it alone would keep Etc in the list.
    pSettings->DeleteKey(QStringLiteral("etc"));
    pSettings->GetKeyNames(ssKeys);
    EXPECT_EQ(ssKeys, QStringList { QStringLiteral("Only") });
    pSettings->Clear();
    // ssKeys still holds Only from the call above, so an empty result also shows that the list is
    // replaced and not added to.
    pSettings->GetValueNames(ssKeys);
    EXPECT_TRUE(ssKeys.isEmpty());
    // Destroying the store saves it. The file then shows that Clear removed the header of Option
    // and the sections below it, but not OptionX.
    pSettings.reset();
    EXPECT_EQ(FileLines(), (QStringList { QStringLiteral("[Velq\\OptionX]"), QStringLiteral("x=1") }));
}

TEST_F(IniSettingsTest, StoresOnOneFileShareTheirLinesAndAnyOneSavesAll)
{
    auto pFirst = Open();
    auto pSecond = Open(QStringLiteral("Velq\\Other"));
    pFirst->WriteString(QStringLiteral("a"), QStringLiteral("1"));
    pSecond->WriteString(QStringLiteral("b"), QStringLiteral("2"));
    // This store attaches after the write but before any save, so it can know the value only from
    // the shared lines.
    auto pThird = Open(QStringLiteral("velq\\other"));
    EXPECT_EQ(pThird->ReadString(QStringLiteral("B")), QStringLiteral("2"));
    // The mark is kept per store: the lines hold unsaved changes, but this store made none of
    // them.
    EXPECT_FALSE(pThird->Modified());
    // The other two stores are still open, so this destructor alone has written b=2 of the second
    // store along with a=1.
    pFirst.reset();
    EXPECT_EQ(FileLines(),
        (QStringList { QStringLiteral("[Velq\\Option]"), QStringLiteral("a=1"), QStringLiteral("[Velq\\Other]"),
            QStringLiteral("b=2") }));
}

TEST_F(IniSettingsTest, WrongPasswordRaisesAndAttachesNothing)
{
    WriteFile({ QStringLiteral("[Velq\\Option]"), QStringLiteral("a=1") }, 2, QStringLiteral("right"));
    const QByteArray Before = [&] {
        QFile File(m_sFile);
        return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
    }();
    TIniSettings Wrong;
    // A try block instead of EXPECT_THROW, because the text of the exception is checked as well.
    try {
        Wrong.Init(m_sFile, kOption, QStringLiteral("wrong"));
        ADD_FAILURE() << "a wrong password opened the file";
    } catch (const TAESDecryptException &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("AES Decrypt Error."))) << e.what();
    }
    // After the failed Init the store is not attached to anything, so a read raises instead of
    // returning an empty value.
    EXPECT_THROW(Wrong.ReadString(QStringLiteral("a")), ESettingsError);
    // The failed attempt must not leave lines or a pass phrase behind that would get in the way of
    // the right password.
    EXPECT_EQ(Open(kOption, QStringLiteral("right"))->ReadString(QStringLiteral("a")), QStringLiteral("1"));
    QFile File(m_sFile);
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    // The raw encrypted bytes are compared, so even a rewrite with the same content would be
    // noticed if its bytes differed.
    EXPECT_EQ(File.readAll(), Before);
}

TEST_F(IniSettingsTest, SavedFormatVersionFollowsTheFileAndTheSetting)
{
    struct TCase
    {
        int nFileVersion; // -1: no file yet
        int nSetting;
        int nSaved;
    };
    // The saved version is the higher of file and setting: a version 2 file stays 2 under setting
    // 1, and a version 1 file rises to 2 under setting 2. With no file the setting decides.
    const TCase Cases[] = { { -1, 2, 2 }, { 2, 1, 2 }, { 1, 1, 1 }, { 1, 2, 2 }, { 0, 1, 1 } };
    for (const TCase &Case : Cases) {
        SCOPED_TRACE(testing::Message() << "file v" << Case.nFileVersion << ", setting " << Case.nSetting);
        QFile::remove(m_sFile);
        if (Case.nFileVersion >= 0)
            WriteFile({ QStringLiteral("[Velq\\Option]"), QStringLiteral("a=1") }, Case.nFileVersion);
        FileCryptVersion = Case.nSetting;
        {
            auto pSettings = Open();
            // Opening does not convert anything: the store reports the version found in the file,
            // or 1 while there is no file.
            EXPECT_EQ(pSettings->CryptVersion(), Case.nFileVersion < 0 ? 1 : Case.nFileVersion);
            pSettings->WriteInteger(QStringLiteral("b"), 2);
            // A second store attached meanwhile saves in the file's version too.
            auto pOther = Open();
            pOther->SetModified(true);
            // Only pOther is marked as modified now, so its destructor does the save and that of
            // pSettings writes nothing.
            pSettings->SetModified(false);
        }
        int nVersion = -1;
        FileText(QString(), &nVersion);
        EXPECT_EQ(nVersion, Case.nSaved);
    }
}

TEST_F(IniSettingsTest, FailedSaveKeepsTheOldFileAndTheChanges)
{
    WriteFile({ QStringLiteral("[Velq\\Option]"), QStringLiteral("a=1") });
    {
        TStoppedIniSettings Stopped;
        Stopped.Init(m_sFile, kOption, QString());
        Stopped.WriteString(QStringLiteral("a"), QStringLiteral("2"));
        EXPECT_THROW(Stopped.Save(), ESettingsError);
        EXPECT_TRUE(Stopped.Modified());
        EXPECT_EQ(FileLines(), (QStringList { QStringLiteral("[Velq\\Option]"), QStringLiteral("a=1") }));
        // Without this the destructor would save again, and this time for real: inside a base
        // destructor the override of Commit no longer applies.
        Stopped.SetModified(false);
    }

    // A folder that cannot be written: a regular file stands where it should be.
    TIniSettings::SaveRetry().nPauseMs = 0;
    const QString sBlocked = m_Dir.filePath(QStringLiteral("blocked"));
    // The temporary object creates an empty file and closes it at once. No path below a regular
    // file can be created, so the save has to fail.
    QFile(sBlocked).open(QIODevice::WriteOnly);
    m_sFile = sBlocked + QStringLiteral("/Setting.cini");
    {
        auto pSettings = Open();
        pSettings->WriteString(QStringLiteral("kept"), QStringLiteral("yes"));
        try {
            pSettings->Save();
            ADD_FAILURE() << "saved into a file";
        } catch (const ESettingsError &e) {
            EXPECT_TRUE(e.Message().contains(m_sFile)) << e.what();
        }
        EXPECT_TRUE(pSettings->Modified());
    } // the destructor gives up without raising
    // The store that made the change is gone and nothing reached the disk, so the value can come
    // only from the lines kept in memory for this path.
    EXPECT_EQ(Open()->ReadString(QStringLiteral("kept")), QStringLiteral("yes"));

    // Once the folder can be written, the next save writes what was kept.
    ASSERT_TRUE(QFile::remove(sBlocked));
    ASSERT_TRUE(QDir().mkdir(sBlocked));
    // This store changes only one value, but its save writes the whole shared text, the earlier
    // unsaved line first.
    Open()->WriteString(QStringLiteral("later"), QStringLiteral("1"));
    EXPECT_EQ(FileLines(),
        (QStringList { QStringLiteral("[Velq\\Option]"), QStringLiteral("kept=yes"), QStringLiteral("later=1") }));
}

TEST_F(IniSettingsTest, PortableModeOpensTheWorkspaceFileBesideTheProgram)
{
    SettingsHost().m_sProgramDir = m_Dir.path();
    StartPortableMode(QStringLiteral("Work"));
    EXPECT_TRUE(IsPortableMode());
    EXPECT_EQ(GetPortableDir(), m_Dir.filePath(QStringLiteral("Portable.Work")));
    EXPECT_TRUE(QFileInfo(GetPortableDir()).isDir());
    CreateSettings(QStringLiteral("Velq\\Option"))->WriteInteger(QStringLiteral("a"), 1);
    EXPECT_TRUE(QFileInfo::exists(GetPortableDir() + QStringLiteral("/Setting.cini")));
    // The first store was destroyed at the end of its statement, so this one reads back what has
    // been saved.
    EXPECT_EQ(CreateSettings(QStringLiteral("Velq\\Option"))->ReadInteger(QStringLiteral("a")), 1);
    EndPortableMode();
    // The workspace name is cleared on its own after portable mode ends. Without a name the folder
    // is plain Portable, with no dot and suffix.
    SetWorkspaceName(QString());
    EXPECT_EQ(GetPortableDir(), m_Dir.filePath(QStringLiteral("Portable")));
    SettingsHost().m_sProgramDir.clear();
}

// Without a start-up password anyone who can read the file can decrypt it,
// so the folder and files are the owner's alone, as in registry mode, also
// when an older release left them open.
TEST_F(IniSettingsTest, PortableFolderAndFilesAreTheOwnersOnly)
{
    SettingsHost().m_sProgramDir = m_Dir.path();
    for (const bool bOlder : { false, true }) {
        SCOPED_TRACE(bOlder ? "left open by an older release" : "new");
        const QString sWorkspace = bOlder ? QStringLiteral("Old") : QStringLiteral("New");
        const QString sDir = m_Dir.filePath(QStringLiteral("Portable.") + sWorkspace);
        const QString sFile = sDir + QStringLiteral("/Setting.cini");
        if (bOlder) {
            ASSERT_TRUE(QDir().mkpath(sDir));
            // What mkpath sets depends on the umask, so the wide mode is forced to make the check
            // below mean something.
            ASSERT_EQ(::chmod(QFile::encodeName(sDir).constData(), 0755), 0);
        }
        StartPortableMode(sWorkspace);
        EXPECT_EQ(FileMode(sDir), 0700);
        TLockWatchingIniSettings settings;
        settings.Init(sFile, kOption, QString());
        settings.WriteInteger(QStringLiteral("a"), 1);
        if (bOlder) {
            // A file written before, wider than it should be.
            settings.Save();
            ASSERT_EQ(::chmod(QFile::encodeName(sFile).constData(), 0644), 0);
            // A new value marks the store as modified again, so that the next save really replaces
            // the widened file.
            settings.WriteInteger(QStringLiteral("a"), 2);
        }
        // Saved by an explicit call, because the override that notes the lock mode would not run
        // from the base destructor.
        settings.Save();
        EXPECT_EQ(FileMode(sFile), 0600);
        EXPECT_EQ(settings.m_nLockMode, 0600);
        EndPortableMode();
    }
    SetWorkspaceName(QString());
    SettingsHost().m_sProgramDir.clear();
}
