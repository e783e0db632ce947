/*
 * Checks that a session ended by a crash is offered at the next start, and can be restored,
 * declined or, when damaged, set aside. The crash is real: a test runs its own executable again,
 * filtered to one child test, which backs up its documents and kills itself. Environment variables
 * give the child its parent's folders, so the parent's next window finds the backup. What the
 * child sets up and what the parent expects stand in two tests and have to be changed together.
 */
#include "core/AppMessageBox.h"
#include "editor/frmSqlQuery.h"
#include "settings/KqOption.h"
#include "shell/BackupVelq.h"
#include "shell/ShellFixture.h"
#include "shell/frmSqlEx.h"
#include "shell/frmAppCloseConfirm.h"
#include "sql/editor/CodeAssistEditor.h"
#include "ui/components/ModalResult.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace {

const QString kAsk = QStringLiteral("前回異常終了したセッションのバックアップを復元しますか。");
const QString kDone = QStringLiteral("前回異常終了したセッションのバックアップを復元しました。");
const QString kDatabase = QStringLiteral("売上 DB");
const QString kSavedText = QStringLiteral("select 'file';\n");

// The folders the crashing child works in, handed over by its parent.
const char *const kChildConfig = "VELQ_SESSION_CHILD_CONFIG";
const char *const kChildData = "VELQ_SESSION_CHILD_DATA";
const char *const kChildProgram = "VELQ_SESSION_CHILD_PROGRAM";

// Writes UTF-8 without text mode, so line breaks reach the disk exactly as given. A failed open
// ends only this helper, not the calling test.
void WriteFile(const QString &sPath, const QString &sText)
{
    QFile File(sPath);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly)) << sPath.toStdString();
    File.write(sText.toUtf8());
}

// The caret with the column as x and the line as y, the reverse of setCursorPosition(): a caret
// set with (1, 2) comes back as QPoint(2, 1).
QPoint Caret(const TfrmSqlQuery &Editor)
{
    int nLine = -1;
    int nIndex = -1;
    Editor.memoSql->getCursorPosition(&nLine, &nIndex);
    return { nIndex, nLine };
}

class SessionBackup : public ShellFixture
{
protected:
    QStringList Args() const { return { QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), QStringLiteral("Dev") }; }
    QString SavedFile() const { return DataFolder() + QStringLiteral("/saved.sql"); }

    // The instance folder holding a control file, empty when there is none;
    // the data folder is the child's too.
    static QString BackupFolder()
    {
        // Searches below the data folder, since the name of the instance folder is not known
        // beforehand. The variable is read at each call, so the child, which changes it, looks in
        // its parent's folder.
        QDirIterator it(qEnvironmentVariable("XDG_DATA_HOME"), { QStringLiteral("Control.dat") }, QDir::Files, QDirIterator::Subdirectories);
        return it.hasNext() ? QFileInfo(it.next()).path() : QString();
    }

    // Runs the window's backup timer once and waits until the control file
    // names nCount documents.
    void BackUp(TfrmSqlEx &Window, int nCount)
    {
        auto *pTimer = Window.findChild<QTimer *>(QStringLiteral("TimerBackupSession"));
        ASSERT_NE(pTimer, nullptr);
        ASSERT_TRUE(pTimer->isActive());
        // Emits the timer's signal directly instead of waiting for its interval.
        QMetaObject::invokeMethod(pTimer, "timeout");
        // The backup is finished some time after the signal, so the control file is polled for up
        // to 20 seconds with events running in between.
        const QDeadlineTimer Deadline(20000);
        const QString sWanted = QStringLiteral("FileCount=%1").arg(nCount);
        while (!Deadline.hasExpired()) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            const QString sFolder = BackupFolder();
            // The control file may be unreadable at the moment it is looked at; a failed read
            // counts as "not yet" and is tried again.
            try {
                if (!sFolder.isEmpty()
                    && TBackupVelq::CreateStringsFromCryptFile(sFolder + QStringLiteral("/Control.dat"), QString())
                           .contains(sWanted))
                    return;
            } catch (const EBackupError &) {
            }
        }
        // Ends only this method, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        FAIL() << "no backup of " << nCount << " documents";
    }

    // Runs the child below over this test's folders: it opens four editors,
    // backs them up and is killed. The crashed session's folder.
    QString CrashChild()
    {
        QProcess Child;
        QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
        Env.insert(QString::fromLatin1(kChildConfig), ConfigFolder());
        Env.insert(QString::fromLatin1(kChildData), DataFolder());
        Env.insert(QString::fromLatin1(kChildProgram), ProgramFolder());
        Child.setProcessEnvironment(Env);
        // Both output channels are joined, so a failure below shows what the child itself
        // reported.
        Child.setProcessChannelMode(QProcess::MergedChannels);
        Child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--gtest_filter=SessionBackupChild.*") });
        const bool bEnded = Child.waitForFinished(120000);
        const std::string sOutput = Child.readAll().toStdString();
        // EXPECT is used because this method returns a value, which the ASSERT macros do not
        // allow. The callers check the folder for being empty instead.
        EXPECT_TRUE(bEnded) << sOutput;
        // A child that skipped its test or failed an assertion would exit normally, so this also
        // proves that it got as far as the kill.
        EXPECT_EQ(Child.exitStatus(), QProcess::CrashExit) << sOutput;
        return BackupFolder();
    }

    std::vector<TfrmSqlQuery *> Editors(TfrmSqlEx &Window) const
    {
        std::vector<TfrmSqlQuery *> Result;
        for (int i = 0; i < Window.TabWindowCount(); ++i)
            if (auto *p = qobject_cast<TfrmSqlQuery *>(Window.TabWindow(i)))
                Result.push_back(p);
        return Result;
    }
};

// The same fixture under another name, so that the filter "SessionBackupChild.*" selects the child
// alone and the child does not start further children.
class SessionBackupChild : public SessionBackup
{
};

TEST_F(SessionBackup, ACrashedSessionComesBackAsItWasAndItsFolderGoes)
{
    const QString sCrashed = CrashChild();
    ASSERT_FALSE(sCrashed.isEmpty());
    // Saved after the backup: read from the file.
    WriteFile(SavedFile(), QStringLiteral("select 'saved later';\n"));

    // Queued before the window exists, as the question already comes up while it is shown.
    m_Fake.Answers.push_back(IDYES);
    TfrmSqlEx Restored(Args(), false);
    RegisterSqlQueryDocument(Restored);
    Restored.resize(1000, 700);
    Restored.show();
    ASSERT_GE(m_Fake.MessageBoxCalls.size(), 2u);
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].sText, kAsk);
    EXPECT_EQ(m_Fake.MessageBoxCalls[1].sText, kDone);
    const auto Docs = Editors(Restored);
    // The empty editor, the file and the two unsaved texts, in the tab order of the child.
    ASSERT_EQ(Docs.size(), 4u);
    // The empty editor of the crashed session's first showing.
    EXPECT_TRUE(Docs[0]->Sql().isEmpty());
    EXPECT_FALSE(Docs[0]->GetModified());

    EXPECT_EQ(Docs[1]->Sql(), QStringLiteral("select 'saved later';\n"));
    EXPECT_EQ(Docs[1]->FileName(), SavedFile());
    EXPECT_EQ(Docs[1]->Caption(), SavedFile());
    EXPECT_FALSE(Docs[1]->GetModified());
    EXPECT_EQ(Caret(*Docs[1]), QPoint(7, 0));

    EXPECT_EQ(Docs[2]->Sql(), QStringLiteral("select 1\r\nfrom a\r\n"));
    EXPECT_TRUE(Docs[2]->FileName().isEmpty());
    EXPECT_TRUE(Docs[2]->Caption().startsWith(QStringLiteral("Query-")));
    EXPECT_TRUE(Docs[2]->GetModified());
    EXPECT_EQ(Docs[2]->cmbDatabase->currentText(), kDatabase);
    EXPECT_EQ(Docs[2]->RunOption(), roAll);
    EXPECT_EQ(Docs[2]->SqlSeparator(), mssSlash);
    EXPECT_TRUE(Docs[2]->SqlErrorStop());
    EXPECT_FALSE(Docs[2]->EnableMaxRecords());
    EXPECT_EQ(Docs[2]->Title(), QStringLiteral("月次"));
    EXPECT_EQ(Docs[2]->TitleColor(), 0x0000FF);
    EXPECT_EQ(Caret(*Docs[2]), QPoint(2, 1));

    EXPECT_EQ(Docs[3]->Sql(), QStringLiteral("no break"));
    EXPECT_TRUE(Docs[3]->Caption().startsWith(QStringLiteral("Query-")));
    // Both texts had no file, so each needs a caption that tells it from the other.
    EXPECT_NE(Docs[3]->Caption(), Docs[2]->Caption());
    // The caption's change mark follows the flag.
    EXPECT_TRUE(Docs[2]->Caption().endsWith(QStringLiteral(" *")));
    EXPECT_FALSE(Docs[3]->Caption().endsWith(QStringLiteral(" *")));
    EXPECT_FALSE(Docs[3]->GetModified());
    EXPECT_TRUE(Docs[3]->cmbDatabase->currentText().isEmpty());
    EXPECT_EQ(Caret(*Docs[3]), QPoint(4, 0));
    // The folder must go after the restore, or the same session would be offered again.
    EXPECT_FALSE(QFileInfo::exists(sCrashed));
    // Saves a picture only when the variable names a folder; an ordinary run skips this.
    const QString sScreens = qEnvironmentVariable("VELQ_SCREENSHOT_DIR");
    if (!sScreens.isEmpty()) {
        EXPECT_TRUE(Restored.grab().save(sScreens + QStringLiteral("/restored.png")));
    }
}

TEST_F(SessionBackup, NoDeletesTheCrashedSessionAndADamagedOneIsSetAside)
{
    const QString sCrashed = CrashChild();
    ASSERT_FALSE(sCrashed.isEmpty());
    m_Fake.Answers.push_back(IDNO);
    {
        TfrmSqlEx Window(Args(), false);
        Window.show();
        ASSERT_FALSE(m_Fake.MessageBoxCalls.empty());
        EXPECT_EQ(m_Fake.MessageBoxCalls[0].sText, kAsk);
        EXPECT_FALSE(QFileInfo::exists(sCrashed));
        // Nothing restored: only the first showing's empty editor.
        EXPECT_EQ(Window.TabWindowCount(), 1);
    }

    // A second crash over the same folders, possible because the first one's backup has just been
    // deleted.
    const QString sDamaged = CrashChild();
    ASSERT_FALSE(sDamaged.isEmpty());
    // Five bytes are left of the control file: enough for the session to be found and offered, too
    // few to load it.
    QFile::resize(sDamaged + QStringLiteral("/Control.dat"), 5);
    m_Fake.MessageBoxCalls.clear();
    m_Fake.Answers.push_back(IDYES);
    {
        TfrmSqlEx Window(Args(), false);
        Window.show();
        ASSERT_GE(m_Fake.MessageBoxCalls.size(), 2u);
        EXPECT_EQ(m_Fake.MessageBoxCalls[0].sText, kAsk);
        EXPECT_TRUE(m_Fake.MessageBoxCalls[1].sText.startsWith(
            QStringLiteral("起動シーケンス \"一時保存データのロード\" でエラーが発生しました。")));
    }
    // The folder has been renamed and not deleted: its old name is gone, and beside it stands one
    // with ".damaged-" added.
    EXPECT_FALSE(QFileInfo::exists(sDamaged));
    EXPECT_EQ(QDir(QFileInfo(sDamaged).path()).entryList({ QStringLiteral("Velq-Backup-*.damaged-*") }, QDir::Dirs).size(), 1);
    // Set aside, it is not offered again.
    m_Fake.MessageBoxCalls.clear();
    {
        TfrmSqlEx Window(Args(), false);
        Window.show();
        for (const auto &Call : m_Fake.MessageBoxCalls)
            EXPECT_NE(Call.sText, kAsk);
    }
}

// The temporary save at close holds the documents: the session backup goes
// with it, so that a crash while the windows wind down does not bring every
// document back twice, once from each, at the next start.
TEST_F(SessionBackup, TheTemporarySaveAtCloseEndsTheSessionBackup)
{
    GlobalOption().GenTempSaveLoadSession = true;
    TfrmSqlEx Window(Args(), false);
    RegisterSqlQueryDocument(Window);
    Window.resize(1000, 700);
    Window.show();
    auto *pEditor = qobject_cast<TfrmSqlQuery *>(Window.NewSqlEditor());
    ASSERT_NE(pEditor, nullptr);
    pEditor->SetSql(QStringLiteral("select 'kept';"));
    // Two documents: the empty editor of the first showing and the one opened above.
    ASSERT_NO_FATAL_FAILURE(BackUp(Window, 2));
    // Makes sure that there is a backup to lose; without it the last check would pass for nothing.
    ASSERT_FALSE(BackupFolder().isEmpty());
    Window.OnShowCloseConfirm = [](TfrmAppCloseConfirm &, bool) { return int(mrClose); };
    // Calls the query step alone, without closing the window: the backup has to be gone as soon as
    // this step returns, before the windows start to go.
    ASSERT_TRUE(Window.FormCloseQuery());
    EXPECT_TRUE(BackupFolder().isEmpty());
}

// The crashing session of the tests above, run as a child over its parent's
// folders: a saved file and two unsaved editors, backed up, then SIGKILL.
TEST_F(SessionBackupChild, OpenBackUpAndDie)
{
    // In an ordinary run of all tests the variables are not set and the test skips itself, so it
    // cannot kill the main test process.
    if (!qEnvironmentVariableIsSet(kChildConfig) || !qEnvironmentVariableIsSet(kChildData)
        || !qEnvironmentVariableIsSet(kChildProgram))
        GTEST_SKIP() << "runs only as the child of the crash tests";
    // The fixture has already set up folders for this process; they are swapped for the parent's
    // before the window is created and looks for its data.
    qputenv("XDG_CONFIG_HOME", qgetenv(kChildConfig));
    qputenv("XDG_DATA_HOME", qgetenv(kChildData));
    SettingsHost().m_sProgramDir = qEnvironmentVariable(kChildProgram);
    const QString sFile = qEnvironmentVariable(kChildData) + QStringLiteral("/saved.sql");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(sFile).path()));
    WriteFile(sFile, kSavedText);

    TfrmSqlEx Window(Args(), false);
    RegisterSqlQueryDocument(Window);
    Window.resize(1000, 700);
    Window.show();
    // The first showing opened an empty editor; it is backed up too.
    ASSERT_EQ(Editors(Window).size(), 1u);
    auto *pFromFile = qobject_cast<TfrmSqlQuery *>(Window.OpenFile(sFile, nullptr));
    auto *pFirst = qobject_cast<TfrmSqlQuery *>(Window.NewSqlEditor());
    auto *pSecond = qobject_cast<TfrmSqlQuery *>(Window.NewSqlEditor());
    ASSERT_TRUE(pFromFile && pFirst && pSecond);
    ASSERT_EQ(pFromFile->Sql(), kSavedText);
    pFromFile->memoSql->setCursorPosition(0, 7);
    pFirst->SetSql(QStringLiteral("select 1\r\nfrom a\r\n"));
    pFirst->memoSql->setCursorPosition(1, 2);
    // No data source of this name is written, so the entry is added by hand before it is chosen.
    pFirst->cmbDatabase->addItem(kDatabase);
    pFirst->cmbDatabase->setCurrentText(kDatabase);
    pFirst->SetRunOption(roAll);
    pFirst->SetSqlSeparator(mssSlash);
    pFirst->SetSqlErrorStop(true);
    pFirst->SetEnableMaxRecords(false);
    pFirst->SetTitle(QStringLiteral("月次"));
    pFirst->SetTitleColor(0x0000FF);
    pSecond->SetSql(QStringLiteral("no break"));
    // Leaves a text without a file and without the changed flag, the counterpart to pFirst: the
    // parent expects it back without the " *" in its caption.
    pSecond->memoSql->setModified(false);
    pSecond->memoSql->setCursorPosition(0, 4);
    ASSERT_NO_FATAL_FAILURE(BackUp(Window, 4));
    // The fixture's own folders go by hand: nothing cleans up after a kill.
    QDir(QFileInfo(ProgramFolder()).path()).removeRecursively();
    // This signal cannot be caught, so no destructor and no close sequence runs and the backup
    // folder stays behind as after a real crash.
    std::raise(SIGKILL);
}

} // namespace
