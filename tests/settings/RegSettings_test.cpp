/*
 * Drives the registry-like settings store through its public interface and checks the result three
 * ways: through the same settings object, through a fresh view that reads the file again, and in
 * the raw file text. Changes are collected in memory and reach the file when a key is closed or
 * its object destroyed, so the tests close before they look at the disk. Several tests let a
 * second view or a forked process write in between, to show that a save merges with the file as it
 * then is instead of replacing it.
 */
#include "SettingsFixture.h"
#include "core/VelqError.h"
#include "settings/RegSettings.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace {

// Passes when Call throws ESettingsError with sContains somewhere in its message. A call that
// returns normally is reported as a failure, and an exception of another type is not caught here,
// so it leaves the helper and ends the test.
void ExpectSettingsError(const std::function<void()> &Call, const QString &sContains)
{
    try {
        Call();
        ADD_FAILURE() << "no error raised; expected one containing " << sContains.toStdString();
    } catch (const ESettingsError &e) {
        EXPECT_TRUE(e.Message().contains(sContains)) << e.what();
    }
}

} // namespace

TEST_F(SettingsTest, TypedValuesReadBackAfterSavingAndInAnotherProcessView)
{
    // Mixes what a quoted text format has to escape (tab, quotes, backslash, both line endings)
    // with characters outside ASCII, one of them a surrogate pair. The lone high surrogate at the
    // end has no valid UTF-8 form, so it would be lost if the text were simply converted.
    const QString sText
        = QStringLiteral("tab\there \"quoted\" back\\slash\nline 2\r\n日本語 \U0001F600 ") + QChar(0xD800);
    // The explicit length is needed because the first byte is zero, which would otherwise end the
    // data at once.
    const QByteArray Bytes("\x00\x01\xFE\xFF", 4);
    // The fraction .75 is exact in binary, so the value read back can be compared for equality,
    // without a tolerance.
    const double dWhen = 45123.75;
    {
        auto pSettings = CreateSettings(Root() + QStringLiteral("Option"), true);
        pSettings->WriteInteger(QStringLiteral("Negative"), -268435449);
        pSettings->WriteString(QStringLiteral("Text"), sText);
        pSettings->WriteString(QStringLiteral("Empty"), QString());
        pSettings->WriteBool(QStringLiteral("Flag"), true);
        pSettings->WriteBinaryData(QStringLiteral("Bytes"), Bytes.constData(), 4);
        pSettings->WriteDateTime(QStringLiteral("When"), dWhen);
        pSettings->CloseKey();
    }
    // The first pass asks the store as this process opens it, the second a new object that has to
    // parse the file.
    for (const bool bOtherProcess : { false, true }) {
        SCOPED_TRACE(bOtherProcess ? "other process" : "this process");
        auto pRegistry = bOtherProcess ? FreshView() : TRegistryFile::Open(StoreFileName());
        const QString sKey = NormalizeKeyPath(Root() + QStringLiteral("Option"));
        // Negative numbers are kept as their unsigned 32-bit pattern: 4294967296 - 268435449 =
        // 4026531847, which is 0xF0000007. ReadInteger below turns it back into the negative
        // number.
        EXPECT_EQ(pRegistry->Value(sKey, QStringLiteral("Negative"))->nInteger, 0xF0000007u);
        EXPECT_EQ(pRegistry->Value(sKey, QStringLiteral("Text"))->sText, sText);
        EXPECT_EQ(pRegistry->Value(sKey, QStringLiteral("Empty"))->Type, rdString);
        EXPECT_EQ(pRegistry->Value(sKey, QStringLiteral("Bytes"))->Bytes, Bytes);
    }
    auto pSettings = CreateSettings(Root() + QStringLiteral("Option"), false);
    EXPECT_EQ(pSettings->ReadInteger(QStringLiteral("Negative")), -268435449);
    EXPECT_EQ(pSettings->ReadString(QStringLiteral("Text")), sText);
    EXPECT_TRUE(pSettings->ReadBool(QStringLiteral("Flag")));
    EXPECT_EQ(pSettings->ReadDateTime(QStringLiteral("When")), dWhen);
    char Buffer[8] = {};
    // The buffer is larger than the value; the result is the stored size, 4, not the buffer's 8.
    EXPECT_EQ(pSettings->ReadBinaryData(QStringLiteral("Bytes"), Buffer, sizeof Buffer), 4);
    EXPECT_EQ(QByteArray(Buffer, 4), Bytes);
    EXPECT_EQ(pSettings->GetDataType(QStringLiteral("Bytes")), rdBinary);
    EXPECT_EQ(pSettings->GetDataType(QStringLiteral("Negative")), rdInteger);
    EXPECT_EQ(pSettings->GetDataType(QStringLiteral("Missing")), rdUnknown);
    EXPECT_EQ(pSettings->GetDataSize(QStringLiteral("Bytes")), 4);
}

TEST_F(SettingsTest, DefaultsApplyOnlyToMissingValuesAndMistypedValuesRaise)
{
    auto pSettings = CreateSettings(Root() + QStringLiteral("Option"));
    // Reading with a default does not store it: the same name without a default still raises "does
    // not exist" further down.
    EXPECT_EQ(pSettings->ReadInteger(QStringLiteral("Count"), 7), 7);
    EXPECT_EQ(pSettings->ReadString(QStringLiteral("Name"), QStringLiteral("x")), QStringLiteral("x"));
    EXPECT_TRUE(pSettings->ReadBool(QStringLiteral("Flag"), true));
    // A missing string without a default reads as empty, unlike a missing integer or bool, which
    // raises.
    EXPECT_EQ(pSettings->ReadString(QStringLiteral("Name")), QString());
    char Buffer[2] = {};
    // A missing binary value reports 0 bytes copied and does not raise.
    EXPECT_EQ(pSettings->ReadBinaryData(QStringLiteral("Bytes"), Buffer, 2), 0);
    ExpectSettingsError([&] { pSettings->ReadInteger(QStringLiteral("Count")); }, QStringLiteral("does not exist"));
    ExpectSettingsError([&] { pSettings->ReadBool(QStringLiteral("Flag")); }, QStringLiteral("does not exist"));

    pSettings->WriteInteger(QStringLiteral("Count"), 3);
    pSettings->WriteString(QStringLiteral("Name"), QStringLiteral("abc"));
    pSettings->WriteBinaryData(QStringLiteral("Bytes"), "abc", 3);
    EXPECT_EQ(pSettings->ReadInteger(QStringLiteral("Count"), 7), 3);
    // A value of another type raises even when a default is given.
    ExpectSettingsError([&] { pSettings->ReadInteger(QStringLiteral("Name"), 7); }, QStringLiteral("integer"));
    ExpectSettingsError([&] { pSettings->ReadString(QStringLiteral("Count"), {}); }, QStringLiteral("string"));
    ExpectSettingsError([&] { pSettings->ReadDateTime(QStringLiteral("Bytes")); }, QStringLiteral("date-time"));
    // Three bytes do not fit into a buffer of two: the read raises instead of handing over the
    // first two.
    ExpectSettingsError(
        [&] { pSettings->ReadBinaryData(QStringLiteral("Bytes"), Buffer, 2); }, QStringLiteral("larger"));
}

TEST_F(SettingsTest, NamesIgnoreCaseAndKeepTheCaseFirstWritten)
{
    auto pSettings = CreateSettings(Root() + QStringLiteral("DataSources\\Local DB.params"));
    pSettings->WriteString(QStringLiteral("UserName"), QStringLiteral("a"));
    // Finds the value written as "UserName" and changes its data but not its name, so the list
    // below has one entry and "username" reads "b".
    pSettings->WriteString(QStringLiteral("USERNAME"), QStringLiteral("b"));
    QStringList ss;
    pSettings->GetValueNames(ss);
    EXPECT_EQ(ss, QStringList { QStringLiteral("UserName") });
    EXPECT_EQ(pSettings->ReadString(QStringLiteral("username")), QStringLiteral("b"));
    pSettings->CloseKey();

    auto pParent = CreateSettings(Root() + QStringLiteral("datasources"));
    EXPECT_TRUE(pParent->KeyExists(QStringLiteral("LOCAL DB.PARAMS")));
    // ss still holds "UserName" from above, so the comparison also shows that the list is replaced
    // and not appended to.
    pParent->GetKeyNames(ss);
    EXPECT_EQ(ss, QStringList { QStringLiteral("Local DB.params") });
    // The section keeps the spelling "DataSources" of the first open, although the key was opened
    // as "datasources" since.
    EXPECT_TRUE(StoreText().contains("[Software\\dovrakel\\Velq(x64)\\DataSources\\Local DB.params]"));
}

TEST_F(SettingsTest, KeysAreRenamedDeletedAndClearedWithEverythingBelow)
{
    auto pSettings = CreateSettings(Root() + QStringLiteral("TempSql"));
    // Opening the deepest key also creates "Params" on the way, which the checks on the parent
    // rely on.
    auto pChild = CreateSettings(Root() + QStringLiteral("TempSql\\Params\\Deep"));
    pChild->WriteInteger(QStringLiteral("v"), 1);
    pSettings->WriteInteger(QStringLiteral("Old"), 5);
    pSettings->RenameValue(QStringLiteral("Old"), QStringLiteral("New"));
    EXPECT_FALSE(pSettings->ValueExists(QStringLiteral("Old")));
    EXPECT_EQ(pSettings->ReadInteger(QStringLiteral("New")), 5);
    EXPECT_TRUE(pSettings->KeyExists(QStringLiteral("Params\\Deep")));

    // Removes the whole branch, although "Params" still has the key "Deep" with a value in it and
    // pChild is open on that key.
    pSettings->DeleteKey(QStringLiteral("Params"));
    EXPECT_FALSE(pSettings->KeyExists(QStringLiteral("Params")));
    EXPECT_FALSE(pSettings->KeyExists(QStringLiteral("Params\\Deep")));

    pSettings->DeleteKey(QString()); // never the store's own key
    EXPECT_TRUE(pSettings->ValueExists(QStringLiteral("New")));

    // Puts a subkey back, so that Clear has both a value and a key to remove.
    pChild = CreateSettings(Root() + QStringLiteral("TempSql\\Params"));
    pSettings->Clear();
    QStringList ss;
    pSettings->GetValueNames(ss);
    EXPECT_TRUE(ss.isEmpty());
    pSettings->GetKeyNames(ss);
    EXPECT_TRUE(ss.isEmpty());
    pSettings->CloseKey();
    // The handle on the removed key is closed before the disk is checked, because closing it must
    // not bring the key back.
    pChild.reset();
    // Clear empties the key but leaves the key itself in place.
    EXPECT_TRUE(FreshView()->KeyExists(NormalizeKeyPath(Root() + QStringLiteral("TempSql"))));
    EXPECT_FALSE(FreshView()->KeyExists(NormalizeKeyPath(Root() + QStringLiteral("TempSql\\Params"))));
}

TEST_F(SettingsTest, SecretsAreNeverStoredInPlainText)
{
    auto pSettings = CreateSettings(Root() + QStringLiteral("Option"));
    pSettings->WriteString(QStringLiteral("Plain"), QStringLiteral("older value"));
    // Text without the secret marker is returned as it stands, so values stored in plain form stay
    // readable.
    EXPECT_EQ(pSettings->ReadCryptString(QStringLiteral("Plain"), {}), QStringLiteral("older value"));
    EXPECT_EQ(pSettings->ReadCryptString(QStringLiteral("Missing"), QStringLiteral("d")), QStringLiteral("d"));
    pSettings->WriteCryptString(QStringLiteral("ApiKey"), QStringLiteral("sk-secret"));
    // Character 5 followed by "*0B" marks a stored secret; ReadString shows this raw form,
    // ReadCryptString the decrypted one.
    EXPECT_TRUE(pSettings->ReadString(QStringLiteral("ApiKey")).startsWith(QChar(5) + QStringLiteral("*0B")));
    EXPECT_EQ(pSettings->ReadCryptString(QStringLiteral("ApiKey"), {}), QStringLiteral("sk-secret"));
    // A damaged secret raises instead of reading as some other text.
    pSettings->WriteString(QStringLiteral("Damaged"), QChar(5) + QStringLiteral("*0Babc"));
    // Caught by hand because ExpectSettingsError accepts ESettingsError alone, while this test
    // asks for an EVelqError and compares the whole message.
    try {
        pSettings->ReadCryptString(QStringLiteral("Damaged"), {});
        ADD_FAILURE() << "a damaged secret was read";
    } catch (const EVelqError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("暗号の復号化に失敗しました。"));
    }
    // The search in the file means something only after the close, which is what writes the secret
    // out.
    pSettings->CloseKey();
    EXPECT_FALSE(StoreText().contains("sk-secret"));
}

TEST_F(SettingsTest, StoreFileIsPrivateAndReplacedWhole)
{
    auto pSettings = CreateSettings(Root() + QStringLiteral("SqlEx"));
    pSettings->WriteInteger(QStringLiteral("Left"), 10);
    pSettings->CloseKey();
    const QFileInfo File(StoreFileName());
    EXPECT_EQ(File.absolutePath(), m_Dir.path() + QStringLiteral("/dovrakel"));
    // The keyword struct is required here, since a function named stat hides the type of the same
    // name.
    struct stat st
    {
    };
    ASSERT_EQ(stat(QFile::encodeName(File.absoluteFilePath()).constData(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: 0600 lets the owner read and
    // write and gives group and others nothing. The folder's 0700 adds the owner's right to enter
    // it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(QFile::encodeName(File.absolutePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Only the file and its lock file: no temporary copy left behind.
    const QStringList ssFiles = QDir(File.absolutePath()).entryList(QDir::Files | QDir::Hidden);
    for (const QString &sName : ssFiles)
        EXPECT_TRUE(sName == QStringLiteral("registry.ini") || sName == QStringLiteral("registry.ini.lock"))
            << sName.toStdString();
}

TEST_F(SettingsTest, DamagedFileIsSetAsideAndNeverOverwrittenWithoutTheCopy)
{
    // A good key and value placed before the bad line. It proves that one error rejects the whole
    // file, since "A" must not turn up after the failed load.
    const QByteArray kValid = "[Software\\dovrakel\\Velq(x64)\\Option]\n\"A\"=dword:00000001\n";
    // The number has nine hex digits, 36 bits, where 32 are allowed; "abc" is one and a half
    // bytes.
    const QList<QByteArray> Damaged {
        "\"A\"=dword:00000001\n", // value outside any key
        kValid + "\"B\"=\"unterminated\n", // open quote
        kValid + "\"B\"=\"bad \\q escape\"\n", // unknown escape
        kValid + "\"B\"=dword:123456789\n", // more than 32 bits
        kValid + "\"B\"=hex:abc\n", // odd hex digits
        kValid + "\"B\"=\"\xff\xfe\"\n", // not UTF-8
        QByteArray(64, '\0'), // zeroed blocks
    };
    for (const QByteArray &Text : Damaged) {
        SCOPED_TRACE(Text.toStdString());
        // Takes away the store and the copy left by the previous round, so the count of exactly
        // one copy below holds for this text.
        QDir(m_Dir.path() + QStringLiteral("/dovrakel")).removeRecursively();
        WriteStoreText(Text);
        // The first open raises and names the file, so the loss of the settings is reported and
        // not hidden behind an empty store.
        ExpectSettingsError([&] { CreateSettings(Root() + QStringLiteral("Option")); },
            QStringLiteral("settings file is damaged: ") + StoreFileName());
        const QStringList ssAside = QDir(m_Dir.path() + QStringLiteral("/dovrakel"))
                                        .entryList({ QStringLiteral("registry.ini.damaged-*") }, QDir::Files);
        ASSERT_EQ(ssAside.size(), 1);
        // "registry.ini.damaged-" is 21 characters long, so what follows must be the full time
        // stamp, 14 digits.
        EXPECT_TRUE(QDateTime::fromString(ssAside.first().mid(21), QStringLiteral("yyyyMMddHHmmss")).isValid())
            << ssAside.first().toStdString();
        QFile Aside(m_Dir.path() + QStringLiteral("/dovrakel/") + ssAside.first());
        ASSERT_TRUE(Aside.open(QIODevice::ReadOnly));
        // The copy is compared byte by byte, so the damaged text stays available unchanged for a
        // repair by hand.
        EXPECT_EQ(Aside.readAll(), Text);

        // With the damaged file out of the way the second open succeeds and starts empty, and
        // saving works again.
        auto pSettings = CreateSettings(Root() + QStringLiteral("Option"));
        EXPECT_FALSE(pSettings->ValueExists(QStringLiteral("A")));
        pSettings->WriteInteger(QStringLiteral("A"), 2);
        pSettings->CloseKey();
        EXPECT_EQ(
            FreshView()->Value(NormalizeKeyPath(Root() + QStringLiteral("Option")), QStringLiteral("A"))->nInteger, 2u);
    }
}

TEST_F(SettingsTest, ChangesSavedByAnotherProcessAreKept)
{
    const QString sKey = NormalizeKeyPath(Root() + QStringLiteral("SqlEx"));
    auto pSettings = CreateSettings(Root() + QStringLiteral("SqlEx"));
    pSettings->WriteInteger(QStringLiteral("Mine"), 1);
    pSettings->CloseKey();

    // Taken after "Mine" has reached the disk, so that this view has it to delete.
    auto pOther = FreshView();
    TRegValue Theirs;
    Theirs.sName = QStringLiteral("Theirs");
    Theirs.Type = rdInteger;
    Theirs.nInteger = 2;
    pOther->SetValue(sKey, Theirs);
    pOther->DeleteValue(sKey, QStringLiteral("Mine"));

    // Written between our open and our save: both survive.
    pSettings = CreateSettings(Root() + QStringLiteral("SqlEx"));
    // pSettings was opened while the file still had "Mine" and lacked "Theirs", so its picture is
    // out of date from here on.
    pOther->Flush();
    pSettings->WriteInteger(QStringLiteral("Later"), 3);
    pSettings->CloseKey();
    const auto pDisk = FreshView();
    // The save adds its own change to the current file: "Later" joins "Theirs", and the deleted
    // "Mine" is not written back from the older picture. The names are not in the order of
    // writing, as "Theirs" was saved first.
    EXPECT_EQ(pDisk->ValueNames(sKey), (QStringList { QStringLiteral("Later"), QStringLiteral("Theirs") }));

    // A store opened afterwards sees what the other process saved.
    pSettings = CreateSettings(Root() + QStringLiteral("SqlEx"));
    EXPECT_EQ(pSettings->ReadInteger(QStringLiteral("Theirs")), 2);
    EXPECT_FALSE(pSettings->ValueExists(QStringLiteral("Mine")));
}

TEST_F(SettingsTest, ChangesThatCouldNotBeWrittenStayPendingUntilTheNextClose)
{
    const QString sKey = NormalizeKeyPath(Root() + QStringLiteral("SqlEx"));
    auto pSettings = CreateSettings(Root() + QStringLiteral("SqlEx"));
    // Opened before the file's place is blocked, because opening needs to read the store.
    auto pSecond = CreateSettings(Root() + QStringLiteral("Other"));
    pSettings->WriteInteger(QStringLiteral("First"), 1);
    // The store file's place is taken, so nothing can be read or written there.
    ASSERT_TRUE(QDir().mkpath(StoreFileName()));
    // The error names the file, and the change to "First" has to survive the failed save.
    ExpectSettingsError([&] { pSettings->CloseKey(); }, StoreFileName());

    ASSERT_TRUE(QDir(StoreFileName()).removeRecursively());
    // Saving through a different key also writes "First", so pending changes belong to the store
    // shared by both objects and not to the one that made them.
    pSecond->WriteInteger(QStringLiteral("Second"), 2);
    pSecond.reset(); // written on destruction, with what was pending before
    const auto pDisk = FreshView();
    EXPECT_EQ(pDisk->Value(sKey, QStringLiteral("First"))->nInteger, 1u);
    EXPECT_EQ(pDisk->Value(NormalizeKeyPath(Root() + QStringLiteral("Other")), QStringLiteral("Second"))->nInteger, 2u);
}

TEST_F(SettingsTest, TwoProcessesSavingAtOnceLoseNothing)
{
    // Two children with 40 rounds each make 80 values. Each round opens, writes and closes anew,
    // which gives the two processes many chances to save at the same moment.
    constexpr int kRounds = 40;
    std::vector<pid_t> lstChildren;
    for (int nChild = 0; nChild < 2; ++nChild) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int nExit = 0;
            try {
                for (int i = 0; i < kRounds; ++i) {
                    auto pSettings = CreateSettings(Root() + QStringLiteral("History"));
                    // The names differ by child and round, such as "P1.39", so no write replaces
                    // another and a lost save shows as a missing name.
                    pSettings->WriteInteger(QStringLiteral("P%1.%2").arg(nChild).arg(i), i);
                    pSettings->CloseKey();
                }
            } catch (const EVelqError &e) {
                // The parent sees only the exit code: say what went wrong.
                std::fprintf(stderr, "child %d: %s\n", nChild, qUtf8Printable(e.Message()));
                nExit = 1;
            } catch (...) {
                nExit = 1;
            }
            // The child must not return into the test runner: it would go on with the tests and
            // remove the temporary folder that its parent and the other child still use. _exit
            // ends it without running destructors or exit handlers.
            _exit(nExit);
        }
        lstChildren.push_back(pid);
    }
    for (const pid_t pid : lstChildren) {
        int nStatus = 0;
        ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
        // A child killed by a signal has no exit code, so a normal exit is checked before its
        // status.
        EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0);
    }
    const QStringList ssNames = FreshView()->ValueNames(NormalizeKeyPath(Root() + QStringLiteral("History")));
    EXPECT_EQ(ssNames.size(), 2 * kRounds);
}

TEST(SettingsRoot, RegistryRootNamesTheWorkspace)
{
    // An empty workspace name adds nothing; "Work" is appended to the program part after a dot,
    // giving "Velq(x64).Work".
    EXPECT_EQ(RegistrySettingsRoot(QStringLiteral("Velq(x64)"), QString()),
        QStringLiteral("Software\\dovrakel\\Velq(x64)\\"));
    EXPECT_EQ(RegistrySettingsRoot(QStringLiteral("Velq(x64)"), QStringLiteral("Work")),
        QStringLiteral("Software\\dovrakel\\Velq(x64).Work\\"));
}

TEST_F(SettingsTest, CopiesAndMovesKeysOnTopOfOtherProcessesChanges)
{
    auto pVendor = std::make_unique<TRegSettings>();
    // Opened on the parent of "Src", since the copy and the move name their keys relative to it.
    pVendor->Init(QStringLiteral("Software\\dovrakel"), true);
    auto pSource = CreateSettings(QStringLiteral("Software\\dovrakel\\Src\\Deep"));
    pSource->WriteInteger(QStringLiteral("N"), 7);
    // Destroying the object writes "N" to the file, so the source exists on disk before it is
    // copied.
    pSource.reset();
    // Copy and move are recorded in this order and wait for CloseKey. Replayed the other way
    // round, the copy would find its source gone.
    pVendor->CopyKey(QStringLiteral("Src"), QStringLiteral("Copy"));
    pVendor->MoveKey(QStringLiteral("Src"), QStringLiteral("Moved"));
    // Another process writes to the source before the save: the copy and the
    // move, replayed on the file as it is then, take it along.
    const auto pOther = FreshView();
    pOther->SetValue(QStringLiteral("Software\\dovrakel\\Src"), { QStringLiteral("Other"), rdString, QStringLiteral("x"), 0, {} });
    pOther->Flush();
    pVendor->CloseKey();

    const auto pStore = FreshView();
    EXPECT_EQ(pStore->Value(QStringLiteral("Software\\dovrakel\\Copy\\Deep"), QStringLiteral("N"))->nInteger, 7u);
    EXPECT_EQ(pStore->Value(QStringLiteral("Software\\dovrakel\\Moved\\Deep"), QStringLiteral("N"))->nInteger, 7u);
    EXPECT_EQ(pStore->Value(QStringLiteral("Software\\dovrakel\\Moved"), QStringLiteral("Other"))->sText,
              QStringLiteral("x"));
    // The source disappears together with "Other", which reached it after the move was requested.
    EXPECT_FALSE(pStore->KeyExists(QStringLiteral("Software\\dovrakel\\Src")));
    EXPECT_TRUE(pStore->Value(QStringLiteral("Software\\dovrakel\\Copy"), QStringLiteral("Other")));
}
