#include "core/AppMessageBox.h"
#include "editor/frmSqlQuery.h"
#include "shell/BackupVelq.h"
#include "shell/ShellFixture.h"
#include "shell/frmSqlEx.h"
#include "sql/editor/CodeAssistEditor.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const QString kAsk = QStringLiteral("前回異常終了したセッションのバックアップを復元しますか。");
const QString kDone = QStringLiteral("前回異常終了したセッションのバックアップを復元しました。");

class SessionBackup : public ShellFixture
{
protected:
    QStringList Args() const { return { QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), QStringLiteral("Dev") }; }

    // The instance folder holding a control file, empty when there is none.
    QString BackupFolder() const
    {
        QDirIterator it(DataFolder(), { QStringLiteral("Control.dat") }, QDir::Files, QDirIterator::Subdirectories);
        return it.hasNext() ? QFileInfo(it.next()).path() : QString();
    }

    // Runs the window's backup timer once and waits until the control file
    // names nCount documents.
    void BackUp(TfrmSqlEx &Window, int nCount)
    {
        auto *pTimer = Window.findChild<QTimer *>(QStringLiteral("TimerBackupSession"));
        ASSERT_NE(pTimer, nullptr);
        ASSERT_TRUE(pTimer->isActive());
        QMetaObject::invokeMethod(pTimer, "timeout");
        const QDeadlineTimer Deadline(20000);
        const QString sWanted = QStringLiteral("FileCount=%1").arg(nCount);
        while (!Deadline.hasExpired()) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            const QString sFolder = BackupFolder();
            try {
                if (!sFolder.isEmpty()
                    && TBackupVelq::CreateStringsFromCryptFile(sFolder + QStringLiteral("/Control.dat"), QString())
                           .contains(sWanted))
                    return;
            } catch (const EBackupError &) {
            }
        }
        FAIL() << "no backup of " << nCount << " documents";
    }

    // Ends the window while keeping its backup folder, as a crash would.
    void Crash(std::unique_ptr<TfrmSqlEx> Window)
    {
        const QString sFolder = BackupFolder();
        const QString sKeep = sFolder + QStringLiteral(".keep");
        ASSERT_TRUE(QDir().mkpath(sKeep));
        for (const QString &sName : QDir(sFolder).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(sFolder + QLatin1Char('/') + sName, sKeep + QLatin1Char('/') + sName));
        Window.reset();
        ASSERT_FALSE(QFileInfo::exists(sFolder));
        ASSERT_TRUE(QDir().rename(sKeep, sFolder));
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

TEST_F(SessionBackup, ACrashedSessionComesBackAsItWasAndItsFolderGoes)
{
    QTemporaryDir Files;
    const QString sFile = Files.filePath(QStringLiteral("saved.sql"));
    {
        QFile File(sFile);
        ASSERT_TRUE(File.open(QIODevice::WriteOnly));
        File.write("select 'file';\n");
    }
    auto Window = std::make_unique<TfrmSqlEx>(Args(), false);
    RegisterSqlQueryDocument(*Window);
    Window->resize(1000, 700);
    Window->show();
    // The first showing opened an empty editor; it is backed up too.
    ASSERT_EQ(Editors(*Window).size(), 1u);

    auto *pFromFile = qobject_cast<TfrmSqlQuery *>(Window->OpenFile(sFile, nullptr));
    auto *pFirst = qobject_cast<TfrmSqlQuery *>(Window->NewSqlEditor());
    auto *pSecond = qobject_cast<TfrmSqlQuery *>(Window->NewSqlEditor());
    ASSERT_TRUE(pFromFile && pFirst && pSecond);
    pFirst->SetSql(QStringLiteral("select 1\r\nfrom a\r\n"));
    pFirst->memoSql->setCursorPosition(1, 2);
    pFirst->SetRunOption(roAll);
    pFirst->SetSqlSeparator(mssSlash);
    pFirst->SetSqlErrorStop(true);
    pFirst->SetEnableMaxRecords(false);
    pFirst->SetTitle(QStringLiteral("月次"));
    pFirst->SetTitleColor(0x0000FF);
    pSecond->SetSql(QStringLiteral("no break"));
    pSecond->memoSql->setModified(false);
    pSecond->memoSql->setCursorPosition(0, 4);
    BackUp(*Window, 4);
    Crash(std::move(Window));
    const QString sCrashed = BackupFolder();
    // Saved after the backup: read from the file.
    {
        QFile File(sFile);
        ASSERT_TRUE(File.open(QIODevice::WriteOnly));
        File.write("select 'saved later';\n");
    }

    m_Fake.Answers.push_back(IDYES);
    TfrmSqlEx Restored(Args(), false);
    RegisterSqlQueryDocument(Restored);
    Restored.show();
    ASSERT_GE(m_Fake.MessageBoxCalls.size(), 2u);
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].sText, kAsk);
    EXPECT_EQ(m_Fake.MessageBoxCalls[1].sText, kDone);
    const auto Restored4 = Editors(Restored);
    ASSERT_EQ(Restored4.size(), 4u);
    EXPECT_TRUE(Restored4[0]->Sql().isEmpty());
    const std::vector<TfrmSqlQuery *> Docs(Restored4.begin() + 1, Restored4.end());
    EXPECT_EQ(Docs[0]->Sql(), QStringLiteral("select 'saved later';\n"));
    EXPECT_EQ(Docs[0]->FileName(), sFile);
    EXPECT_FALSE(Docs[0]->GetModified());

    EXPECT_EQ(Docs[1]->Sql(), QStringLiteral("select 1\r\nfrom a\r\n"));
    EXPECT_TRUE(Docs[1]->Caption().startsWith(QStringLiteral("Query-")));
    EXPECT_TRUE(Docs[1]->GetModified());
    EXPECT_EQ(Docs[1]->RunOption(), roAll);
    EXPECT_EQ(Docs[1]->SqlSeparator(), mssSlash);
    EXPECT_TRUE(Docs[1]->SqlErrorStop());
    EXPECT_FALSE(Docs[1]->EnableMaxRecords());
    EXPECT_EQ(Docs[1]->Title(), QStringLiteral("月次"));
    EXPECT_EQ(Docs[1]->TitleColor(), 0x0000FF);
    int nLine = -1;
    int nIndex = -1;
    Docs[1]->memoSql->getCursorPosition(&nLine, &nIndex);
    EXPECT_EQ(nLine, 1);
    EXPECT_EQ(nIndex, 2);

    EXPECT_EQ(Docs[2]->Sql(), QStringLiteral("no break"));
    EXPECT_FALSE(Docs[2]->GetModified());
    Docs[2]->memoSql->getCursorPosition(&nLine, &nIndex);
    EXPECT_EQ(nIndex, 4);
    EXPECT_FALSE(QFileInfo::exists(sCrashed));
    const QString sScreens = qEnvironmentVariable("VELQ_SCREENSHOT_DIR");
    if (!sScreens.isEmpty()) {
        EXPECT_TRUE(Restored.grab().save(sScreens + QStringLiteral("/restored.png")));
    }
}

TEST_F(SessionBackup, NoDeletesTheCrashedSessionAndADamagedOneIsSetAside)
{
    auto CrashWithOneDocument = [this] {
        auto Window = std::make_unique<TfrmSqlEx>(Args(), false);
        RegisterSqlQueryDocument(*Window);
        Window->show();
        // The empty editor of the first showing.
        const auto Docs = Editors(*Window);
        ASSERT_EQ(Docs.size(), 1u);
        Docs[0]->SetSql(QStringLiteral("x"));
        BackUp(*Window, 1);
        Crash(std::move(Window));
    };
    CrashWithOneDocument();
    const QString sCrashed = BackupFolder();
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

    CrashWithOneDocument();
    const QString sDamaged = BackupFolder();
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

} // namespace
