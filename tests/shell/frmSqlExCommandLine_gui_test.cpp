/*
 * Runs the main window with different command lines and checks the tabs, messages and stored data
 * sources that come out. Files named on the command line open as tabs, and a second start of the
 * same workspace passes its file to the first window through a mailslot, which the tests also
 * write to directly. Other tests cover unknown switches, failing switches, /EXIT and the mode that
 * only saves a picture. Documents are stubs that record the calls made on them, and message boxes
 * are collected by the fake services.
 */
#include "shell/frmSqlEx.h"

#include "db/connection/DataSourceStore.h"
#include "settings/SettingsHost.h"
#include "shell/DocumentStub.h"
#include "shell/Mailslot.h"

#include "ShellFixture.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The settings root for the Dev workspace. A test that needs a data source to exist before the
// window does sets this first and then writes to it.
const QString kDevRoot = QStringLiteral("Software\\dovrakel\\Velq(x64).Dev\\");

class frmSqlExCommandLine : public ShellFixture
{
protected:
    // Puts the program name and the Dev workspace before the given arguments and returns once the
    // window has been shown and its queued events have run.
    std::unique_ptr<TfrmSqlEx> Start(const QStringList &ssArguments)
    {
        auto window = std::make_unique<TfrmSqlEx>(
            QStringList { QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), QStringLiteral("Dev") } + ssArguments,
            false);
        window->show();
        QApplication::processEvents();
        return window;
    }
    // Each file holds the same text, "select 1", which the tests expect to find in the editor. The
    // file is closed, and so flushed, when the local QFile goes out of scope.
    QString WriteFile(const QString &sName)
    {
        const QString sFileName = m_Files.filePath(sName);
        QFile file(sFileName);
        file.open(QIODevice::WriteOnly);
        file.write("select 1");
        return sFileName;
    }
    // The cast is to a reference, so a tab that is not a stub throws std::bad_cast instead of
    // giving an empty list.
    static QStringList Calls(TfrmSqlEx &Window, int nTab)
    {
        return dynamic_cast<TfrmDocumentStub &>(*Window.TabWindow(nTab)).Calls();
    }
    QStringList MessageTexts() const
    {
        QStringList ss;
        for (const auto &call : m_Fake.MessageBoxCalls)
            ss << call.sText;
        return ss;
    }

    // Deleted with its contents when the fixture goes, so each test starts with an empty folder.
    QTemporaryDir m_Files;
};

} // namespace

TEST_F(frmSqlExCommandLine, FilesOfTheCommandLineOpenInsteadOfAnEmptyEditor)
{
    const QString a = WriteFile(QStringLiteral("a.sql"));
    const QString b = WriteFile(QStringLiteral("b.sql"));
    const QString c = WriteFile(QStringLiteral("c.kqer"));
    auto window = Start({ a, b, c });
    // Three files give three tabs; the empty editor of a plain start must not be among them.
    ASSERT_EQ(window->TabWindowCount(), 3);
    EXPECT_EQ(window->TabWindow(0)->GetWindowType(), QStringLiteral("sql editor"));
    EXPECT_EQ(window->TabWindow(0)->GetFileName(), a);
    EXPECT_EQ(window->TabWindow(1)->GetFileName(), b);
    for (int i : { 0, 1 })
        EXPECT_EQ(window->TabWindow(i)->GetEditorText(), QStringLiteral("select 1"));
    EXPECT_EQ(window->TabWindow(2)->GetWindowType(), QStringLiteral("er editor"));
    // The .kqer file goes to the ER editor. The stub's recorded call shows that it was opened by
    // its path with the encoding left to detection.
    EXPECT_EQ(Calls(*window, 2), QStringList { QStringLiteral("OpenAndShow none ") + c + QStringLiteral(" detect") });
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());

    // Ended first: a second start of the workspace would hand its files over.
    window.reset();
    // /NEWSQL asks for the empty editor explicitly, and it comes before the file: Query-1 is tab 0
    // and a.sql is tab 1.
    const auto withNew = Start({ QStringLiteral("/NEWSQL"), a });
    ASSERT_EQ(withNew->TabWindowCount(), 2);
    EXPECT_EQ(withNew->TabWindow(0)->Caption(), QStringLiteral("Query-1"));
    EXPECT_EQ(withNew->TabWindow(1)->GetFileName(), a);
}

TEST_F(frmSqlExCommandLine, ASecondStartHandsItsFilesToTheFirstWindow)
{
    const QString a = WriteFile(QStringLiteral("a.sql"));
    const QString b = WriteFile(QStringLiteral("b.sql"));
    const auto first = Start({});
    // The later checks count from here, so they don't depend on how many tabs a plain start opens.
    const int nTabs = first->TabWindowCount();
    first->showMinimized();
    // Window systems may minimise a window with a delay, so the state is awaited; otherwise the
    // later check that it was restored could pass without meaning anything.
    QTRY_VERIFY_WITH_TIMEOUT(first->isMinimized(), 5000);

    // The second start hands its file over; with a switch besides the file
    // it stays open, without the file.
    int nExitCode = -1;
    // Built without Start, because OnExitProcess has to be set before the window is shown.
    auto second = std::make_unique<TfrmSqlEx>(
        QStringList { QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), QStringLiteral("Dev"), a }, false);
    second->OnExitProcess = [&nExitCode](int nCode) { nExitCode = nCode; };
    second->show();
    QApplication::processEvents();
    // Still the starting value: the handler was not called, since /WORKSPACE counts as a switch
    // besides the file.
    EXPECT_EQ(nExitCode, -1);
    for (int i = 0; i < second->TabWindowCount(); ++i)
        EXPECT_NE(second->TabWindow(i)->GetFileName(), a);
    // The file travels through the mailslot, so it arrives some time after the second window has
    // let go of it.
    QTRY_COMPARE_WITH_TIMEOUT(first->TabWindowCount(), nTabs + 1, 5000);
    EXPECT_EQ(first->TabWindow(nTabs)->GetFileName(), a);
    // A file arriving from another start brings the minimised window back.
    EXPECT_FALSE(first->isMinimized());
    second.reset();

    // Unknown commands are dropped; the command is not case-sensitive.
    TMailslot sender;
    sender.SetCooked(true);
    // From here the test plays the second start itself, writing to the mailslot that the first
    // window of the Dev workspace reads.
    sender.SetRemoteMailslot(MailslotName(QStringLiteral("Dev"), false));
    // Both messages name the same file, so a wrongly accepted /FOO would open one tab too many and
    // the count would pass nTabs + 2.
    sender.Send(QStringLiteral("/FOO ") + b);
    sender.Send(QStringLiteral("/openfile ") + b);
    QTRY_COMPARE_WITH_TIMEOUT(first->TabWindowCount(), nTabs + 2, 5000);
    EXPECT_EQ(first->TabWindow(nTabs + 1)->GetFileName(), b);
    // One more round of events gives a surplus tab the chance to appear before the count is taken
    // again.
    QApplication::processEvents();
    EXPECT_EQ(first->TabWindowCount(), nTabs + 2);
    // Nothing but the first start's notice about registering a database,
    // which the start-up timer may have shown meanwhile.
    for (const QString &sText : m_Fake.MessageTexts())
        EXPECT_TRUE(sText.startsWith(QStringLiteral("最初に接続するデータベースを登録します。"))) << sText.toStdString();
}

TEST_F(frmSqlExCommandLine, AnUnknownSwitchIsAFileNameThatNamesNoFile)
{
    const auto window = Start({ QStringLiteral("/FOO") });
    EXPECT_FALSE(window->LoadError());
    // What is not a known switch is treated as a file name; as no such file exists, the message
    // quotes it. The window still opens with its empty editor.
    EXPECT_EQ(MessageTexts(), QStringList { QStringLiteral("パラメータが正しくありません : /FOO") });
    ASSERT_EQ(window->TabWindowCount(), 1);
    EXPECT_EQ(window->TabWindow(0)->Caption(), QStringLiteral("Query-1"));
    EXPECT_TRUE(window->isVisible());
}

TEST_F(frmSqlExCommandLine, SwitchErrorsShowOnlyTheirMessageAndExitClosesUnasked)
{
    // The root must be set before the data source is written, or it would land outside the
    // workspace the window reads.
    SettingsHost().m_sSettingsRoot = kDevRoot;
    WriteDataSource(QStringLiteral("Old"), QStringLiteral("__ConnectionType=Internal;ProviderName=SQLite;Database=x"));
    {
        // The name Old is taken, so /ADDDB fails. The /EXIT after it is then not carried out: the
        // window stays open for the user to see.
        const auto window = Start({ QStringLiteral("/ADDDB"), QStringLiteral("Old=y"), QStringLiteral("/EXIT") });
        EXPECT_EQ(MessageTexts(), QStringList { QStringLiteral("Old はすでに存在します。") });
        EXPECT_FALSE(window->LoadError());
        EXPECT_TRUE(window->isVisible());
    }
    // The message of the first start would otherwise be counted against the second.
    m_Fake.MessageBoxCalls.clear();
    const auto window = Start({ QStringLiteral("/ADDDB"), QStringLiteral("New=__ConnectionType=Internal;ProviderName=SQLite"),
                                QStringLiteral("/EXIT") });
    // After a successful /EXIT the window reports LoadError, although nothing failed, and stays
    // hidden without tabs.
    EXPECT_TRUE(window->LoadError());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());
    EXPECT_EQ(window->TabWindowCount(), 0);
    // The work done before /EXIT must last: New is stored, and Old is still there.
    EXPECT_FALSE(ReadDataSource(QStringLiteral("New"), false, false).isEmpty());
    EXPECT_FALSE(ReadDataSource(QStringLiteral("Old"), false, false).isEmpty());
}

TEST_F(frmSqlExCommandLine, SaveStyleImageOnlySavesThePictureAndCloses)
{
    SettingsHost().m_sSettingsRoot = kDevRoot;
    WriteDataSource(QStringLiteral("Kept"), QStringLiteral("__ConnectionType=Internal;ProviderName=SQLite;Database=x"));
    const QString sCurrent = QDir::currentPath();
    // The picture is written to the current directory under the style's name, so the directory is
    // moved to the temporary folder for the run and put back afterwards.
    QDir::setCurrent(m_Files.path());
    // /DELALLDB is there as a trap: in this mode the remaining switches must not be carried out,
    // which the surviving data source Kept proves below.
    TfrmSqlEx window({ QStringLiteral("velq"), QStringLiteral("/SaveStyleImageOnly"), QStringLiteral("Fusion"),
                       QStringLiteral("/WORKSPACE"), QStringLiteral("Dev"), QStringLiteral("/DELALLDB") },
                     false);
    window.show();
    // The window closes by itself once the picture is saved; nothing in the test closes it.
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 5000);
    QDir::setCurrent(sCurrent);
    // A null image would mean that the file is missing or can't be read as a picture.
    EXPECT_FALSE(QImage(m_Files.filePath(QStringLiteral("Fusion.png"))).isNull());
    EXPECT_FALSE(ReadDataSource(QStringLiteral("Kept"), false, false).isEmpty());
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());
}
