/*
 * Exercises session backup from the first write to the restore after a crash. TBackupRig owns the
 * documents and a TBackupVelq whose worker fetches them through callbacks on the main thread, so
 * Run handles events until the run has ended. For the crash cases RunChild starts this same
 * program again; the child makes a backup and kills itself, and the parent looks through what is
 * left. There FindRestoreSession hands out a lock on the folder, which the parent holds while it
 * reads, deletes or sets aside the session.
 */
#include "shell/BackupVelq.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Parent and child are the same program and so share this password; that lets the parent read what
// the child encrypted.
const QString kPassword = QStringLiteral("pass phrase");

TBackupPlace PlaceIn(const QString &sBase)
{
    return TBackupPlace { sBase, QStringLiteral("alice"), QString(), false };
}

// The values are read back one by one after a restore. The two flags differ, so mixing them up
// would show. An encoding name is set only for a record that has a file.
TDocumentSessionRecord SqlRecord(const QString &sText, const QString &sFileName = QString())
{
    TDocumentSessionRecord Record;
    Record.sType = QStringLiteral("SQL");
    Record.sText = sText;
    Record.sFileName = sFileName;
    Record.bModified = true;
    Record.sDatabase = QStringLiteral("sales db");
    Record.nRunOption = 2;
    Record.nSqlSeparator = 1;
    Record.bSqlErrorStop = true;
    Record.bEnableMaxRecords = false;
    Record.sTitle = QStringLiteral("月次");
    Record.TitleColor = 0x0000FF;
    Record.nCaretLine = 2;
    Record.nCaretColumn = 5;
    if (!sFileName.isEmpty())
        Record.sEncodingName = QStringLiteral("UTF-8");
    return Record;
}

// A backup of fixed documents, run to its end on the worker.
class TBackupRig
{
public:
    TBackupRig(const TBackupPlace &Place, std::vector<TDocumentSessionRecord> Documents)
        : m_Documents(std::move(Documents))
        , m_Backup(Place, &m_Context,
                   TBackupVelq::TSource { [this] { return int(m_Documents.size()); },
                                          [this](int i) { return std::optional(m_Documents.at(i)); } },
                   [] { return kPassword; })
    {
        // Remembers how the latest run ended, for Run to return.
        m_Backup.OnRunEnded = [this](const QString &sError) { m_sLastError = sError; };
    }
    // The run's error, empty on success.
    QString Run()
    {
        // A refused start also gives a non-empty text, so a caller that compares with the empty
        // string fails instead of seeing the result of an earlier run.
        if (!m_Backup.BackupSession())
            return QStringLiteral("not started");
        // The worker waits for this thread to answer its requests for documents. Waiting here
        // without handling events would leave both sides stuck.
        while (m_Backup.Running())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return m_sLastError;
    }
    // The order of the members matters: m_Documents and m_Context are built before m_Backup and
    // destroyed after it, because its callbacks read the one and it is given a pointer to the
    // other.
    std::vector<TDocumentSessionRecord> m_Documents;
    QObject m_Context;
    TBackupVelq m_Backup;
    QString m_sLastError;
};

// The name filter leaves out the control and lock files. QDir sorts by name, so the order says
// nothing about which document a copy belongs to.
QStringList CopiesIn(const QString &sDir)
{
    return QDir(sDir).entryList({ QStringLiteral("bkfile_*") }, QDir::Files);
}

// Runs one child mode of this program in the folder; the child ends with
// SIGKILL, as a crash would.
void RunChild(const QString &sMode, const QString &sBase)
{
    QProcess Child;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    // The variable names the mode and also switches on the child test, which skips itself without
    // it. The filter below keeps the child from running the other tests and starting children of
    // its own.
    Env.insert(QStringLiteral("VELQ_BACKUP_CHILD"), sMode);
    Env.insert(QStringLiteral("VELQ_BACKUP_BASE"), sBase);
    Child.setProcessEnvironment(Env);
    Child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--gtest_filter=BackupVelqChild.*") });
    ASSERT_TRUE(Child.waitForFinished(60000));
    // A failed ASSERT in the child ends it with an ordinary exit, so only a child that got as far
    // as its SIGKILL passes here. Otherwise its output is shown.
    ASSERT_EQ(Child.exitStatus(), QProcess::CrashExit) << Child.readAllStandardOutput().toStdString();
}

TEST(BackupVelqTest, FolderNamesFollowUserWorkspaceAndMode)
{
    // The last field picks the prefix, bk(R) for false and bk(P) for true, and the hexadecimal
    // part changes with the workspace name.
    EXPECT_EQ(TBackupVelq::WorkspaceFolder(PlaceIn(QStringLiteral("/b"))),
              QStringLiteral("/b/[alice]/bk(R)_DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"));
    EXPECT_EQ(TBackupVelq::WorkspaceFolder({ QStringLiteral("/b"), QStringLiteral("alice"), QStringLiteral("Dev"), true }),
              QStringLiteral("/b/[alice]/bk(P)_F67BC6DAD74F08D4D8B6187FC92476B5A2AA4A2B"));

    QTemporaryDir Base;
    TBackupRig Rig(PlaceIn(Base.path()), { SqlRecord(QStringLiteral("select 1")) });
    ASSERT_EQ(Rig.Run(), QString());
    const QFileInfo Folder(Rig.m_Backup.BackupPath());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Velq-Backup-[0-9A-F]{16,32}$")).match(Folder.fileName()).hasMatch());
    // Qt keeps the group's rights in 0x0070 and those of others in 0x0007, so zero here means that
    // neither has access.
    EXPECT_EQ(Folder.permissions() & 0x0077, 0);
    const QStringList ssCopies = CopiesIn(Folder.filePath());
    ASSERT_EQ(ssCopies.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^bkfile_[0-9A-F]{10,18}$")).match(ssCopies[0]).hasMatch());
    EXPECT_EQ(QFileInfo(Folder.filePath() + QStringLiteral("/") + ssCopies[0]).permissions() & 0x0077, 0);
}

TEST(BackupVelqTest, ControlFileListsEachKindInOrder)
{
    QTemporaryDir Base;
    {
        // A run without documents still writes a control file. The block ends this instance, and
        // its folder with it, before the next one starts.
        TBackupRig Empty(PlaceIn(Base.path()), {});
        ASSERT_EQ(Empty.Run(), QString());
        EXPECT_EQ(TBackupVelq::CreateStringsFromCryptFile(Empty.m_Backup.BackupPath() + QStringLiteral("/Control.dat"), kPassword),
                  QStringList({ QStringLiteral("[backup]"), QStringLiteral("FileCount=0") }));
    }
    TDocumentSessionRecord Er;
    Er.sType = QStringLiteral("ER");
    Er.sText = QStringLiteral("<er/>");
    TDocumentSessionRecord Script;
    Script.sType = QStringLiteral("Script");
    Script.sText = QStringLiteral("print(1);");
    Script.sFileName = QStringLiteral("/s.dms");
    Script.sTitle = QStringLiteral("t");
    TBackupRig Rig(PlaceIn(Base.path()), { SqlRecord(QStringLiteral("select 1")), Er, Script });
    ASSERT_EQ(Rig.Run(), QString());
    QStringList ssLines = TBackupVelq::CreateStringsFromCryptFile(Rig.m_Backup.BackupPath() + QStringLiteral("/Control.dat"), kPassword);
    // The copies' names are random.
    ssLines.replaceInStrings(QRegularExpression(QStringLiteral("(TempFileName)=.*")), QStringLiteral("\\1"));
    // Shows the forms of the values: SqlErrorStop is -1 for true, EnableMaxRecords 0 for false,
    // Modified is T, and the colour 0x0000FF has eight digits. The SQL settings appear only for
    // the SQL document, and FileCount closes the list.
    EXPECT_EQ(ssLines, QStringList({ "[backup]", "File0Type=SQL", "File0Database=sales db", "File0RunOption=2",
                                     "File0SqlSeparator=1", "File0SqlErrorStop=-1", "File0EnableMaxRecords=0",
                                     "File0Title=月次", "File0TitleColor=000000FF", "File0FileName=", "File0Modified=T",
                                     "File0TempFileName", "File0CaretLine=2", "File0CaretColumn=5", "File1Type=ER",
                                     "File1FileName=", "File1TempFileName", "File1CaretLine=0", "File1CaretColumn=0",
                                     "File2Type=Script", "File2FileName=/s.dms", "File2TempFileName", "File2Title=t",
                                     "File2CaretLine=0", "File2CaretColumn=0", "FileCount=3" }));
}

TEST(BackupVelqTest, ANewRunReplacesTheCopiesAndTwoLiveInstancesAreNotOffered)
{
    QTemporaryDir Base;
    TBackupRig First(PlaceIn(Base.path()), { SqlRecord(QStringLiteral("a")), SqlRecord(QStringLiteral("b")) });
    ASSERT_EQ(First.Run(), QString());
    const QStringList ssOld = CopiesIn(First.m_Backup.BackupPath());
    // The callbacks read this vector during a run, so it is changed only between runs.
    First.m_Documents.pop_back();
    ASSERT_EQ(First.Run(), QString());
    const QStringList ssNew = CopiesIn(First.m_Backup.BackupPath());
    // Two copies have become one, and its name is new: the second run wrote a fresh file and
    // removed both old ones.
    ASSERT_EQ(ssNew.size(), 1);
    EXPECT_FALSE(ssOld.contains(ssNew[0]));
    QString sSecondPath;
    {
        TBackupRig Second(PlaceIn(Base.path()), { SqlRecord(QStringLiteral("c")) });
        ASSERT_EQ(Second.Run(), QString());
        sSecondPath = Second.m_Backup.BackupPath();
        EXPECT_NE(First.m_Backup.BackupPath(), sSecondPath);
        // Both folders hold a finished backup at this point, so only their live owners keep them
        // from being offered.
        EXPECT_EQ(TBackupVelq::FindRestoreSession(PlaceIn(Base.path())), nullptr);
    }
    // An orderly end removes the instance's folder.
    EXPECT_FALSE(QFileInfo::exists(sSecondPath));
    EXPECT_TRUE(QFileInfo::exists(First.m_Backup.BackupPath()));
}

TEST(BackupVelqTest, DestructionStopsARunWaitingForTheMainThread)
{
    QTemporaryDir Base;
    // Outlives Backup, so that a call already queued can still be delivered after the destruction.
    // The counter and the path are out here for the same reason: they are checked afterwards.
    QObject Context;
    int nCalls = 0;
    QString sPath;
    {
        TBackupVelq Backup(PlaceIn(Base.path()), &Context,
                           { [&nCalls] {
                                ++nCalls;
                                return 2;
                            },
                             [&nCalls](int) {
                                 ++nCalls;
                                 return std::optional(SqlRecord(QStringLiteral("x")));
                             } },
                           [] { return kPassword; });
        // From here to the end of the block no events are handled, so the worker's request stays
        // unanswered. The destructor has to end the run without that answer, or the test would
        // hang.
        ASSERT_TRUE(Backup.BackupSession());
        sPath = Backup.BackupPath();
        // The worker now waits for its first call on this thread.
        QThread::msleep(50);
    }
    // The call queued before the end runs now and does nothing.
    QCoreApplication::processEvents();
    // Both callbacks count, so zero means that neither the number of documents nor a document was
    // asked for after the end.
    EXPECT_EQ(nCalls, 0);
    EXPECT_FALSE(QFileInfo::exists(sPath));
}

TEST(BackupVelqTest, ACrashedSessionIsFoundReadAndDeleted)
{
    QTemporaryDir Base;
    // The mode "crash" matches neither special case of the child: it makes one good backup and
    // dies.
    RunChild(QStringLiteral("crash"), Base.path());
    auto Lock = TBackupVelq::FindRestoreSession(PlaceIn(Base.path()));
    ASSERT_NE(Lock, nullptr);
    // The start-up that holds it keeps others off.
    EXPECT_EQ(TBackupVelq::FindRestoreSession(PlaceIn(Base.path())), nullptr);
    // A wrong password is reported as an error and not as an empty or garbled session.
    EXPECT_THROW(TBackupVelq::ReadSession(Lock->Dir(), QStringLiteral("wrong")), EBackupError);

    // Saved after the backup: comes from its file.
    QThread::msleep(20);
    // The pause before this gives the file a time stamp clearly later than the backup's. The file
    // did not exist when the child made its backup.
    QFile Saved(Base.filePath(QStringLiteral("saved.sql")));
    ASSERT_TRUE(Saved.open(QIODevice::WriteOnly));
    Saved.write("saved later");
    Saved.close();
    TRestoredSession Session = TBackupVelq::ReadSession(Lock->Dir(), kPassword);
    ASSERT_EQ(Session.Documents.size(), 3u);
    EXPECT_TRUE(Session.ssErrors.isEmpty());
    const TDocumentSessionRecord &Unsaved = Session.Documents[0];
    // The mixed line ends come back as they were, and the ER text further down gains no final
    // break.
    EXPECT_EQ(Unsaved.sText, QStringLiteral("select 1\r\nfrom t\n"));
    EXPECT_EQ(Unsaved.sDatabase, QStringLiteral("sales db"));
    EXPECT_EQ(Unsaved.nRunOption, 2);
    EXPECT_EQ(Unsaved.nSqlSeparator, 1);
    EXPECT_TRUE(Unsaved.bSqlErrorStop);
    EXPECT_FALSE(Unsaved.bEnableMaxRecords);
    EXPECT_TRUE(Unsaved.bModified);
    EXPECT_EQ(Unsaved.sTitle, QStringLiteral("月次"));
    EXPECT_EQ(Unsaved.TitleColor, 0x0000FF);
    EXPECT_EQ(Unsaved.nCaretLine, 2);
    EXPECT_EQ(Unsaved.nCaretColumn, 5);
    EXPECT_EQ(Session.Documents[1].sText, QStringLiteral("no final break"));
    // The third document has a file newer than its copy, so it is marked as coming from the file.
    // Its encoding name is kept.
    EXPECT_TRUE(Session.Documents[2].bFromFile);
    EXPECT_EQ(Session.Documents[2].sEncodingName, QStringLiteral("UTF-8"));

    // An unreadable copy skips that document only.
    const QStringList ssCopies = CopiesIn(Lock->Dir());
    // Cuts one copy to 10 bytes. Of the three documents two are still returned, and the third
    // becomes one entry in ssErrors instead of an exception.
    QFile::resize(Lock->Dir() + QStringLiteral("/") + ssCopies[0], 10);
    Session = TBackupVelq::ReadSession(Lock->Dir(), kPassword);
    EXPECT_EQ(Session.Documents.size(), 2u);
    EXPECT_EQ(Session.ssErrors.size(), 1);

    // Copied first, because the path is needed after the lock is gone. The folder is deleted while
    // the lock is still held, so no other start-up can pick it up half deleted.
    const QString sDir = Lock->Dir();
    TBackupVelq::DeleteDir(sDir);
    Lock.reset();
    EXPECT_FALSE(QFileInfo::exists(sDir));
}

TEST(BackupVelqTest, ACrashBeforeTheFirstBackupLeavesNothingToOfferAndNoFolder)
{
    QTemporaryDir Base;
    // Built by hand with a name of the usual form, since a folder with a copy but no Control.dat
    // is what a crash during the first run leaves.
    const QString sDir = TBackupVelq::WorkspaceFolder(PlaceIn(Base.path())) + QStringLiteral("/Velq-Backup-00000000000000AB");
    ASSERT_TRUE(QDir().mkpath(sDir));
    QFile Copy(sDir + QStringLiteral("/bkfile_0000010001"));
    ASSERT_TRUE(Copy.open(QIODevice::WriteOnly));
    Copy.close();
    // The search also cleans up: it offers nothing and removes the folder on its way.
    EXPECT_EQ(TBackupVelq::FindRestoreSession(PlaceIn(Base.path())), nullptr);
    EXPECT_FALSE(QFileInfo::exists(sDir));
}

TEST(BackupVelqTest, ADamagedControlFileIsRefusedAndSetAside)
{
    QTemporaryDir Base;
    RunChild(QStringLiteral("crash"), Base.path());
    auto Lock = TBackupVelq::FindRestoreSession(PlaceIn(Base.path()));
    ASSERT_NE(Lock, nullptr);
    const QString sControl = Lock->Dir() + QStringLiteral("/Control.dat");
    // Three bytes less are enough for the whole control file to be refused; no partial session is
    // returned.
    QFile::resize(sControl, QFileInfo(sControl).size() - 3);
    EXPECT_THROW(TBackupVelq::ReadSession(Lock->Dir(), kPassword), EBackupError);
    const QString sAside = TBackupVelq::SetAside(Lock->Dir());
    // Released before the last search, so that its nullptr comes from the new folder name and not
    // from a lock still being held.
    Lock.reset();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\.damaged-[0-9]{14}$")).match(sAside).hasMatch());
    EXPECT_EQ(CopiesIn(sAside).size(), 3);
    EXPECT_EQ(TBackupVelq::FindRestoreSession(PlaceIn(Base.path())), nullptr);
}

// A second run fails part-way, either at a copy larger than the file size
// limit ("fsize") or in a folder that has become read-only ("readonly").
class BackupVelqFailedRun : public ::testing::TestWithParam<const char *>
{
};

TEST_P(BackupVelqFailedRun, KeepsThePreviousBackupWhole)
{
    const QString sMode = QString::fromLatin1(GetParam());
    // Permission bits do not stop root, so the child's second run would succeed and there would be
    // no failure to look at.
    if (sMode == QLatin1String("readonly") && ::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    QTemporaryDir Base;
    RunChild(sMode, Base.path());
    auto Lock = TBackupVelq::FindRestoreSession(PlaceIn(Base.path()));
    ASSERT_NE(Lock, nullptr);
    // Writable again afterwards, so the temporary folder can go.
    struct TWritableAgain
    {
        // Declared after Base and Lock, so it is destroyed before them: the rights are back before
        // the lock is released and Base removes the tree. In the "fsize" mode it changes nothing
        // that matters.
        QString sDir;
        ~TWritableAgain() { QFile::setPermissions(sDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner); }
    } const Writable { Lock->Dir() };
    const TRestoredSession Session = TBackupVelq::ReadSession(Lock->Dir(), kPassword);
    ASSERT_EQ(Session.Documents.size(), 3u);
    EXPECT_EQ(Session.Documents[0].sText, QStringLiteral("select 1\r\nfrom t\n"));
    // The child changed this document before its second run, so the old text proves that the first
    // backup is the one being read.
    EXPECT_EQ(Session.Documents[1].sText, QStringLiteral("no final break"));
    EXPECT_TRUE(Session.ssErrors.isEmpty());
    // Nothing of the failed run is left: three copies, the control and lock.
    EXPECT_EQ(QDir(Lock->Dir()).entryList(QDir::Files | QDir::Hidden).size(), 5);
}

// Each value is both the mode passed to the child and the suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(Modes, BackupVelqFailedRun, ::testing::Values("fsize", "readonly"),
                         [](const ::testing::TestParamInfo<const char *> &Info) { return std::string(Info.param); });

// The child side of the tests above: backs up, then dies without clean-up.
TEST(BackupVelqChild, BackUpAndDie)
{
    // Unset in an ordinary run. Without the skip the SIGKILL at the end would take down the whole
    // test program.
    const QString sMode = qEnvironmentVariable("VELQ_BACKUP_CHILD");
    if (sMode.isEmpty())
        GTEST_SKIP() << "runs only as a child";
    const QString sBase = qEnvironmentVariable("VELQ_BACKUP_BASE");
    TDocumentSessionRecord Er;
    Er.sType = QStringLiteral("ER");
    Er.sText = QStringLiteral("no final break");
    // Three kinds of document: an unsaved SQL text, an ER text, and an SQL text whose file the
    // parent may write later to make it newer than the copy.
    TBackupRig Rig(PlaceIn(sBase), { SqlRecord(QStringLiteral("select 1\r\nfrom t\n")), Er,
                                     SqlRecord(QStringLiteral("old"), sBase + QStringLiteral("/saved.sql")) });
    ASSERT_EQ(Rig.Run(), QString());
    if (sMode == QLatin1String("fsize")) {
        // 400,000 characters against a limit of 100,000 bytes: the small first document fits, this
        // one does not.
        Rig.m_Documents[1].sText = QString(400000, QLatin1Char('x'));
        // By default SIGXFSZ would kill the process at the limit. Ignored, it lets the write fail
        // with an error that the backup can handle.
        std::signal(SIGXFSZ, SIG_IGN);
        // Lowers the hard limit too, which an ordinary process cannot raise again. That is
        // harmless here, as the child is about to end.
        const rlimit Limit { 100000, 100000 };
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &Limit), 0);
        ASSERT_NE(Rig.Run(), QString());
    } else if (sMode == QLatin1String("readonly")) {
        Rig.m_Documents[1].sText = QStringLiteral("changed");
        // The folder can still be listed and entered, but no file can be created or removed in it.
        ASSERT_TRUE(QFile::setPermissions(Rig.m_Backup.BackupPath(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        ASSERT_NE(Rig.Run(), QString());
    }
    // SIGKILL cannot be caught, so Rig's destructor does not run and the folder stays behind, as
    // after a real crash.
    std::raise(SIGKILL);
}

} // namespace
