/*
 * Closes a main window over a fake database driver and scripted dialog answers, and checks what
 * the close does and what it leaves for the next start. Tests start the window through the
 * fixture, fill it with documents, close it, then read the log, the settings and the temporary
 * folder. The options they change are global to the process, so the fixture saves them and puts
 * them back. Some tests start another window over the same settings; the earlier one is destroyed
 * first, because its destruction still belongs to the sequence under test.
 */
#include "core/AppMessageBox.h"
#include "core/EncodingList.h"
#include "core/MessageBoxFlags.h"
#include "core/Logger.h"
#include "db/connection/DataSourceStore.h"
#include "db/connection/KqExConnection.h"
#include "editor/SqlQueryFileFixture.h"
#include "editor/frmSqlQuery.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"
#include "shell/DocumentStub.h"
#include "shell/LocalWait.h"
#include "shell/ShellFixture.h"
#include "shell/frmAppCloseConfirm.h"
#include "shell/frmLogin.h"
#include "shell/frmSqlEx.h"
#include "sql/editor/CodeAssistEditor.h"
#include "ui/components/ModalResult.h"

#include "support/FakeConnectionProvider.h"
#include "support/LogCapture.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace {

const QString kDevRoot = QStringLiteral("Software\\dovrakel\\Velq(x64).Dev\\");
const QString kFake = QStringLiteral("__ConnectionType=Internal;ProviderName=PostgreSQL;UserName=u;SavePassword=True;Password=p");

// The workspace can carry a suffix after a colon, which the tests use to pick a kind of start:
// "Dev:X" gives a window with a load error, "Dev:p" one that keeps its temporary files under
// Portable.Dev.
QStringList Args(const QString &sWorkspace = QStringLiteral("Dev"))
{
    return { QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), sWorkspace };
}

// Owns the window under test and the folder for its files. Options changed by a test must be among
// the four saved here, or they leak into the tests that follow in the same process.
class MainWindowClose : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // The helpers below read kDevRoot directly, so the window has to store its settings under
        // the same root.
        SettingsHost().m_sSettingsRoot = kDevRoot;
        const TKqOption &Option = GlobalOption();
        // Filled by position: the order here must match the order of the fields in m_Saved, since
        // three of them are bools and a swap would still compile.
        m_Saved = { Option.GenTempSaveLoadSession, Option.DBKeepAliveSql, Option.DBKeepAliveInterval,
                    Option.GenRestoreWindowRect };
    }
    void TearDown() override
    {
        // The window goes first, while the test's options still hold and the base fixture is still
        // up; the events it leaves queued are run before the options change back.
        m_Window.reset();
        QApplication::processEvents();
        TKqOption &Option = GlobalOption();
        Option.GenTempSaveLoadSession = m_Saved.bTempSave;
        Option.DBKeepAliveSql = m_Saved.bKeepAlive;
        Option.DBKeepAliveInterval = m_Saved.nKeepAliveInterval;
        Option.GenRestoreWindowRect = m_Saved.bRestoreWindowRect;
        ShellFixture::TearDown();
    }

    // Builds and shows a window, replacing the one in m_Window. The new window is constructed
    // before the assignment destroys the old one, so a test that wants them strictly one after the
    // other resets m_Window first. With bResize false the window keeps the bounds it restored
    // itself.
    TfrmSqlEx &Start(const QStringList &ssArgs = Args(), bool bResize = true)
    {
        m_Window = std::make_unique<TfrmSqlEx>(ssArgs, false);
        // Has to come before show(), because the first showing already opens editors.
        RegisterSqlQueryDocument(*m_Window);
        if (bResize)
            m_Window->resize(1000, 700);
        m_Window->show();
        QApplication::processEvents();
        return *m_Window;
    }
    // The SQL editors in tab order. Tabs of other kinds fail the cast and are left out, so an
    // index here need not be the tab index.
    std::vector<TfrmSqlQuery *> Editors() const
    {
        std::vector<TfrmSqlQuery *> Result;
        for (int i = 0; i < m_Window->TabWindowCount(); ++i)
            if (auto *p = qobject_cast<TfrmSqlQuery *>(m_Window->TabWindow(i)))
                Result.push_back(p);
        return Result;
    }
    TfrmSqlQuery &NewEditor(const QString &sSql)
    {
        auto *pEditor = qobject_cast<TfrmSqlQuery *>(m_Window->NewSqlEditor());
        pEditor->SetSql(sSql);
        // Set by hand after the text, so that the close sees a changed document whatever SetSql()
        // does to the flag.
        pEditor->memoSql->setModified(true);
        return *pEditor;
    }
    // An editor holding a file of its own, changed since.
    TfrmSqlQuery &FileEditor(const QString &sPath, const QString &sSql)
    {
        // Only the name is given to the editor: sPath is not written here, so a file found there
        // later was written by the close.
        TfrmSqlQuery &Editor = NewEditor(sSql);
        Editor.SetFileName(sPath);
        Editor.SetCaption(sPath);
        ScriptSaveDialog(Editor);
        return Editor;
    }
    // The names of the temporary save's records, one for each document kept. An empty list means
    // that nothing waits for the next start.
    QStringList TempKeys() const
    {
        QStringList ssKeys;
        CreateSettings(kDevRoot + QStringLiteral("TempSql"))->GetValueNames(ssKeys);
        return ssKeys;
    }
    // Values that belong to those records, kept in a subkey and named after the record with an
    // ending such as "_UseIndex". They have to vanish together with the records.
    QStringList TempParams() const
    {
        QStringList ssKeys;
        CreateSettings(kDevRoot + QStringLiteral("TempSql\\Params"))->GetValueNames(ssKeys);
        return ssKeys;
    }
    // Asks the window for the folder, so it can be called only while m_Window is set.
    QString TempDir() const { return m_Window->AppInternalDir(QStringLiteral("temp")); }

    std::unique_ptr<TfrmSqlEx> m_Window;
    QTemporaryDir m_Files;

private:
    struct
    {
        bool bTempSave;
        bool bKeepAlive;
        qint32 nKeepAliveInterval;
        bool bRestoreWindowRect;
    } m_Saved {};
};

// The logged lines of the close from its start on.
QStringList FromCloseStart(const QStringList &ssLines)
{
    // Drops what was logged while the window started and the documents opened. Without the start
    // line the result is empty, so a comparison fails instead of matching some other part of the
    // log.
    const qsizetype n = ssLines.indexOf(QStringLiteral("TfrmSqlEx.FormCloseQuery() start"));
    return n < 0 ? QStringList() : ssLines.mid(n);
}

} // namespace

// Puts the driver calls, the dialog and the window's own steps into one log, so that their order
// can be compared as a single list. Two connections with open transactions, a third one without, a
// changed file and an unsaved text give the steps something to do.
TEST_F(MainWindowClose, WindsDownInOrder)
{
    TFakeDriver::Instance().Reset();
    TFakeProviderRegistration Registration;
    WriteDataSource(QStringLiteral("A"), kFake);
    WriteDataSource(QStringLiteral("B"), kFake);
    TLogCapture Log;
    TfrmSqlEx &Window = Start();
    GlobalOption().DBKeepAliveSql = true;
    GlobalOption().DBKeepAliveInterval = 1;
    GlobalOption().GenTempSaveLoadSession = true;
    // Answers the login form without showing it, so OpenDatabase() runs through unattended.
    Window.OnShowLoginForm = [](TfrmLogin &) { return int(mrOk); };
    for (const QString &sName : { QStringLiteral("A"), QStringLiteral("B") }) {
        ASSERT_TRUE(Window.OpenDatabase(sName, false, false));
        // The open transactions are what brings up the question at the close and the two rollbacks
        // in the timeline.
        Window.BeginTrans(sName);
    }
    // The third is held by the main window only: no tree node owns it.
    auto Third = std::make_shared<TKqExConnection>();
    Third->SetDatabaseName(QStringLiteral("C"));
    Third->SetConnectionString(QStringLiteral("__ConnectionType=Internal;ProviderName=PostgreSQL"));
    Third->Connect();
    Window.AddConnection(QStringLiteral("C"), Third);
    const QString sFile = m_Files.filePath(QStringLiteral("a.sql"));
    FileEditor(sFile, QStringLiteral("select 'a';"));
    NewEditor(QStringLiteral("select 'unsaved';"));
    // The keep-alive probes the idle connections meanwhile.
    ASSERT_TRUE(WaitUntil([] { return TFakeDriver::Instance().Log().contains(QStringLiteral("select 1")); }, 15000));

    // Hooked up only now, so connecting and opening the transactions leave no driver lines of
    // their own in the log.
    TFakeDriver::Instance().OnRecord = [](const QString &sWhat) { GlobalLogger().Write(QStringLiteral("driver ") + sWhat); };
    // Logs the number of documents offered, here the file and the unsaved text, which gives
    // "dialog 2"; the empty editor of the first showing is not offered.
    Window.OnShowCloseConfirm = [](TfrmAppCloseConfirm &Dialog, bool) {
        GlobalLogger().Write(QStringLiteral("dialog ") + QString::number(Dialog.GetFileList()->count()));
        return int(mrClose);
    };
    // Answers the question about the open transactions; without this the scripted reply for it
    // would be missing.
    m_Fake.Answers.push_back(IDOK);
    Window.close();
    EXPECT_FALSE(Window.isVisible());
    // Fetched while the window still exists; the folder is searched after it has gone.
    const QString sBackup = Window.AppInternalDir(QStringLiteral("backup"));
    // The timeline runs on to the end of FormDestroy(), so the window must be destroyed before the
    // log is read.
    m_Window.reset();
    // The driver is a single instance that outlives this test, so the hook is taken off again.
    TFakeDriver::Instance().OnRecord = nullptr;

    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_TRUE(m_Fake.MessageBoxCalls[0].sText.startsWith(QStringLiteral("トランザクション中の接続があります")));
    // The file did not exist before the close: its text got there because the dialog was answered
    // with mrClose.
    EXPECT_EQ(ReadFileForTest(sFile), QByteArray("select 'a';"));
    const QStringList ssLines = FromCloseStart(Log.Lines(QStringLiteral("I")));
    // Reduces the log to the lines that matter for the order. Lines with a known prefix stay, and
    // so do step names, recognised by having no space in them; other lines with spaces are
    // dropped, so unrelated messages do not break the comparison.
    QStringList ssTimeline;
    for (const QString &sLine : ssLines) {
        // Tested first, because a probe also starts with "driver " and would otherwise be kept as
        // an ordinary driver call.
        if (sLine.startsWith(QStringLiteral("driver select 1")))
            ssTimeline << QStringLiteral("probe");
        else if (sLine.startsWith(QStringLiteral("TfrmSqlEx.")) || sLine.startsWith(QStringLiteral("driver "))
                 || sLine.startsWith(QStringLiteral("dialog ")) || (!sLine.isEmpty() && !sLine.contains(QLatin1Char(' '))))
            ssTimeline << sLine;
    }
    // Probes may come until the thread is told to end, never after.
    const qsizetype nStop = ssTimeline.indexOf(QStringLiteral("Keep-aliveスレッドの終了"));
    // A missing line gives -1, which would leave the next check without a meaningful tail to
    // search.
    ASSERT_GE(nStop, 0);
    EXPECT_FALSE(ssTimeline.mid(nStop).contains(QStringLiteral("probe")));
    // The number of probes depends on timing, so they are taken out before the exact comparison.
    ssTimeline.removeAll(QStringLiteral("probe"));
    // The order carries the rules: transactions are rolled back before the dialog appears,
    // documents are saved before the child windows go, and the keep-alive thread ends before the
    // remaining connections are released. The first two disconnects come with the database tree,
    // the third with the connection that only the window holds.
    const QStringList ssExpected {
        QStringLiteral("TfrmSqlEx.FormCloseQuery() start"),
        QStringLiteral("driver rollback"),
        QStringLiteral("driver rollback"),
        QStringLiteral("タイマー停止"),
        QStringLiteral("クエリーデザイナのメタデータクリア"),
        QStringLiteral("dialog 2"),
        QStringLiteral("保存されていないドキュメントの一時保存"),
        QStringLiteral("子ウィンドウの終了処理"),
        QStringLiteral("データベースツリーの終了"),
        QStringLiteral("driver disconnect"),
        QStringLiteral("driver disconnect"),
        QStringLiteral("Keep-aliveスレッドの終了"),
        QStringLiteral("すべての接続の解放"),
        QStringLiteral("driver disconnect"),
        QStringLiteral("TfrmSqlEx.FormCloseQuery() end"),
        QStringLiteral("TfrmSqlEx.FormClose() start"),
        QStringLiteral("TfrmSqlEx.FormClose() end"),
        QStringLiteral("TfrmSqlEx.FormDestroy() start"),
        QStringLiteral("セッションバックアップの削除"),
        QStringLiteral("アドオンの解放"),
        QStringLiteral("スニペットの解放"),
        QStringLiteral("コンソールログの解放"),
        QStringLiteral("ベンダー操作子の解放"),
        QStringLiteral("アイコン画像ローダーの解放"),
        QStringLiteral("設定の保存"),
        QStringLiteral("クエリービルダの解放"),
        QStringLiteral("メニューの終期化処理"),
        QStringLiteral("TfrmSqlEx.FormDestroy() end"),
    };
    EXPECT_EQ(ssTimeline, ssExpected);
    // The session backup's folder went with the window; the unsaved editor
    // and the saved file are recorded for the next start.
    QDirIterator Backups(sBackup, { QStringLiteral("Control.dat") }, QDir::Files, QDirIterator::Subdirectories);
    EXPECT_FALSE(Backups.hasNext());
    EXPECT_EQ(TempKeys().size(), 2);
}

// Refuses the close of one window four times, each for a different reason, and checks after each
// that it runs on as before. The cases build on each other: the documents of the second are still
// open in the third and fourth.
TEST_F(MainWindowClose, ARefusedClosePutsEverythingBack)
{
    TfrmSqlEx &Window = Start();
    // Stands for the timers in general: the close stops them on its way, so a refused close has to
    // start them again.
    auto *pTimer = Window.findChild<QTimer *>(QStringLiteral("TimerInterval"));
    ASSERT_NE(pTimer, nullptr);
    const auto expectRunning = [&](const char *pWhy) {
        EXPECT_TRUE(Window.isVisible()) << pWhy;
        EXPECT_EQ(Window.AppState(), asRun) << pWhy;
        EXPECT_FALSE(Window.IsCloseSequence()) << pWhy;
        EXPECT_TRUE(pTimer->isActive()) << pWhy;
    };

    // While the name of an outside program is set, the close is refused with a message that
    // carries this name.
    Window.SetCreateProcessAndWait(QStringLiteral("odbcad"));
    Window.close();
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].sText, QStringLiteral("まず odbcad を終了させてください"));
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].nFlags, 48);
    expectRunning("outside program");
    // An empty name lifts the block; otherwise the closes below would be refused here and never
    // reach the dialog.
    Window.SetCreateProcessAndWait(QString());

    const QString sFile = m_Files.filePath(QStringLiteral("a.sql"));
    TfrmSqlQuery &WithFile = FileEditor(sFile, QStringLiteral("select 'a';"));
    TfrmSqlQuery &Unsaved = NewEditor(QStringLiteral("select 'b';"));
    QStringList ssOffered;
    std::vector<bool> Checked;
    // The callback holds this by reference, so changing it later changes the answer without a new
    // callback.
    int nAnswer = mrCancel;
    Window.OnShowCloseConfirm = [&](TfrmAppCloseConfirm &Dialog, bool bOSEndSession) {
        EXPECT_FALSE(bOSEndSession);
        // The lists keep only the latest showing, since the same callback serves several closes.
        ssOffered.clear();
        Checked.clear();
        for (int i = 0; i < Dialog.GetFileList()->count(); ++i) {
            ssOffered << Dialog.GetFileList()->item(i)->text();
            Checked.push_back(Dialog.GetChecked(i));
        }
        return nAnswer;
    };
    TLogCapture Log;
    const int nTabs = Window.TabWindowCount();
    Window.close();
    // A document with a file is listed as "name - path", one without by its caption. The file's
    // box comes ticked, the unsaved one's does not.
    EXPECT_EQ(ssOffered, (QStringList { QStringLiteral("a.sql - ") + sFile, Unsaved.ShortCaption() }));
    EXPECT_EQ(Checked, (std::vector<bool> { true, false }));
    expectRunning("user cancel");
    EXPECT_FALSE(QFileInfo::exists(sFile));

    // The file cannot be written: a plain file stands where its folder should.
    WriteFileForTest(m_Files.filePath(QStringLiteral("nofolder")), "x");
    WithFile.SetFileName(m_Files.filePath(QStringLiteral("nofolder/a.sql")));
    // From here the dialog agrees to the close, so the refusals that follow come from saving and
    // not from the user.
    nAnswer = mrClose;
    Window.close();
    expectRunning("save failed");
    EXPECT_EQ(Window.TabWindowCount(), nTabs);

    // The temporary save cannot write the unsaved editor's text.
    WithFile.SetFileName(sFile);
    GlobalOption().GenTempSaveLoadSession = true;
    const int nIndex = Unsaved.GetTabIndex();
    // Occupies the name the temporary save is going to use with a folder, so that no file can be
    // opened there. The name is the process id in decimal followed by the tab index as four
    // upper-case hex digits: process 1234 and index 10 give "kqsql_1234000A.tempsql".
    ASSERT_TRUE(QDir(TempDir()).mkdir(QStringLiteral("kqsql_") + QString::number(QCoreApplication::applicationPid())
                                      + QStringLiteral("%1").arg(nIndex, 4, 16, QLatin1Char('0')).toUpper()
                                      + QStringLiteral(".tempsql")));
    m_Fake.MessageBoxCalls.clear();
    Window.close();
    expectRunning("temp save failed");
    EXPECT_EQ(Window.TabWindowCount(), nTabs);
    // The failed save must not count as a save: the text is still marked as changed, and no record
    // is left that would bring a document back at the next start.
    EXPECT_TRUE(Unsaved.GetModified());
    EXPECT_TRUE(TempKeys().isEmpty());
    EXPECT_TRUE(TempParams().isEmpty());
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    // The mask compares only the second hex digit of the flags: 0x11 and 0x10 would both pass,
    // 0x30 would not.
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].nFlags & 0xF0, 0x10);

    const QStringList ssLines = Log.Lines(QStringLiteral("I"));
    // The outside program is not in this list, because the log capture began only after that
    // close.
    for (const char *pWhy : { "user cancel", "save failed", "temp save failed" })
        EXPECT_TRUE(ssLines.contains(QStringLiteral("TfrmSqlEx.FormCloseQuery() cancel (%1)").arg(QLatin1String(pWhy))))
            << pWhy;
}

// A window whose start failed must close at once, with no message on the way.
TEST_F(MainWindowClose, AFailedStartClosesWithoutAsking)
{
    TfrmSqlEx &Window = Start(Args(QStringLiteral("Dev:X")));
    ASSERT_TRUE(Window.LoadError());
    // Clears what the failed start itself reported, so that the last check counts only messages
    // from the close.
    m_Fake.MessageBoxCalls.clear();
    QApplication::processEvents();
    Window.close();
    EXPECT_FALSE(Window.isVisible());
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());
}

// Three states in a row: a normal close stores the bounds, the next start takes them up, and
// closing that window minimised removes them.
TEST_F(MainWindowClose, TheWindowsBoundsComeBackUnlessItWasMinimised)
{
    {
        TfrmSqlEx &Window = Start();
        GlobalOption().GenRestoreWindowRect = true;
        GlobalOption().SaveOption();
        Window.setGeometry(60, 70, 1210, 610);
        Window.close();
        m_Window.reset();
    }
    const auto Settings = CreateSettings(kDevRoot + QStringLiteral("SqlEx"));
    // Stored as left, top, width and height, not as two corners: 1210 is the width, while the
    // right edge would lie at 1269.
    EXPECT_EQ(Settings->ReadString(QStringLiteral("WindowRect")), QStringLiteral("60,70,1210,610"));
    {
        // No resize here, as it would overwrite the restored size before it is checked.
        TfrmSqlEx &Window = Start(Args(), false);
        EXPECT_EQ(Window.geometry(), QRect(60, 70, 1210, 610));
        Window.showMinimized();
        QApplication::processEvents();
        ASSERT_TRUE(Window.isMinimized());
        Window.close();
        m_Window.reset();
    }
    // The value is gone altogether; the earlier 60,70,1210,610 is not kept for a later start.
    EXPECT_FALSE(CreateSettings(kDevRoot + QStringLiteral("SqlEx"))->ValueExists(QStringLiteral("WindowRect")));
}

TEST_F(MainWindowClose, ACloseDuringALocalWaitCancelsItFirst)
{
    TfrmSqlEx &Window = Start();
    GlobalOption().GenTempSaveLoadSession = false;
    std::optional<TLocalWaitResult> Result;
    // Fires inside the LocalWait() below, which keeps events running; the close therefore arrives
    // while that call is still on the stack.
    QTimer::singleShot(50, &Window, [&] {
        Window.close();
        // Still open: the wait below ends first.
        EXPECT_TRUE(Window.isVisible());
    });
    // The condition never becomes true and the limit is ten seconds, so lwrCancelled can only come
    // from the close.
    Result = LocalWait([] { return false; }, {}, 10000);
    EXPECT_EQ(Result, lwrCancelled);
    // The close is carried out later, once the wait has returned, and so needs events to run.
    EXPECT_TRUE(WaitUntil([&] { return !Window.isVisible(); }, 3000));
}

// Goes through a full round: documents of several kinds are closed with the temporary save on, the
// stored records are tampered with, and a second window loads what is left. Eight tabs are open at
// the close, five are recorded and four come back.
TEST_F(MainWindowClose, DocumentsComeBackAtTheNextStart)
{
    BuildEncodingList(932, QString());
    WriteDataSource(QStringLiteral("Prod"), kFake);
    const QString sSjis = m_Files.filePath(QStringLiteral("sjis.sql"));
    // The four escaped bytes are 日本 in Shift_JIS. Read with another encoding they would give a
    // different text, so the check after the restart shows that the encoding was kept with the
    // record.
    WriteFileForTest(sSjis, "select '\x93\xfa\x96\x7b';\r\n");
    const QString sDeletedER = m_Files.filePath(QStringLiteral("gone.kqer"));
    WriteFileForTest(sDeletedER, "<er/>");
    {
        TfrmSqlEx &Window = Start();
        GlobalOption().GenTempSaveLoadSession = true;
        auto *pSjis = qobject_cast<TfrmSqlQuery *>(Window.OpenFile(sSjis, GetEncodingByName(QStringLiteral("Shift_JIS"))));
        ASSERT_NE(pSjis, nullptr);
        TfrmSqlQuery &Unsaved = NewEditor(QStringLiteral("select 2\r\nfrom t"));
        // The name has to match the data source written above; the assertion after it makes sure
        // that the choice took effect before it is expected back.
        Unsaved.cmbDatabase->setCurrentText(QStringLiteral("Prod"));
        ASSERT_EQ(Unsaved.cmbDatabase->currentText(), QStringLiteral("Prod"));
        Unsaved.SetRunOption(roAll);
        Unsaved.SetSqlSeparator(mssSlash);
        Unsaved.SetSqlErrorStop(true);
        Unsaved.SetEnableMaxRecords(false);
        Unsaved.SetMemoHeightRatio(0.3);
        Unsaved.SetTitle(QStringLiteral("月次"));
        auto *pER = qobject_cast<TfrmDocumentStub *>(Window.NewEREditor(false));
        pER->SetEditorText(QStringLiteral("<er>t</er>"));
        pER->SetModified(true);
        auto *pScript = qobject_cast<TfrmDocumentStub *>(Window.NewScriptEditor());
        pScript->SetEditorText(QStringLiteral("print(1)"));
        Window.NewEREditor(false);
        Window.OpenFile(sDeletedER, nullptr);
        Window.OpenTable(nullptr, QStringLiteral("public.t"));
        // The most recent one gets use-index 0.
        Window.ActiveTabIndex(Unsaved.GetTabIndex(), false);
        // The use-index travels with the record and decides which tab is active after the restart,
        // so it is pinned down here.
        ASSERT_EQ(Unsaved.UseIndex(), 0);
        Window.OnShowCloseConfirm = [](TfrmAppCloseConfirm &, bool) { return int(mrClose); };
        Window.close();
        ASSERT_FALSE(Window.isVisible());
        m_Window.reset();
    }
    // Kept: the Shift_JIS file, the unsaved editor, the ER and script texts
    // and the ER file; not the empty editors or the table window.
    EXPECT_EQ(TempKeys().size(), 5);
    // Its record stays behind, so the next start meets a record whose file is missing and must go
    // on without that document.
    QFile::remove(sDeletedER);
    // A record with a value of the wrong type: shown, and the rest loads.
    const QString sBad = QStringLiteral("2000/01/01 00:00:00_0000_TF*");
    CreateSettings(kDevRoot + QStringLiteral("TempSql"))->WriteString(sBad, QStringLiteral("x.tempsql"));
    // A use-index is a number, so this text cannot be read as one.
    CreateSettings(kDevRoot + QStringLiteral("TempSql\\Params"))->WriteString(sBad + QStringLiteral("_UseIndex"), QStringLiteral("one"));
    {
        m_Fake.MessageBoxCalls.clear();
        TfrmSqlEx &Window = Start();
        // Two of the six records give no document, the deleted file's and the bad one, yet only
        // one message is expected.
        ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
        EXPECT_EQ(m_Fake.MessageBoxCalls[0].nFlags, MB_OK | MB_ICONQUESTION);
        const auto Docs = Editors();
        // The empty editor of a first showing is missing here, since documents came back; with it
        // there would be three.
        ASSERT_EQ(Docs.size(), 2u);
        EXPECT_EQ(Docs[0]->FileName(), sSjis);
        EXPECT_EQ(GetEncodingName(Docs[0]->Encoding()), QStringLiteral("Shift_JIS"));
        EXPECT_EQ(Docs[0]->Sql(), QStringLiteral("select '日本';\r\n"));
        // The file's text equals what is on disk, so it returns unchanged, while the unsaved text
        // has to return as changed or the next close would not offer it.
        EXPECT_FALSE(Docs[0]->GetModified());
        TfrmSqlQuery &Back = *Docs[1];
        EXPECT_EQ(Back.Sql(), QStringLiteral("select 2\r\nfrom t"));
        EXPECT_TRUE(Back.GetModified());
        EXPECT_TRUE(Back.Caption().startsWith(QStringLiteral("Query-")));
        EXPECT_EQ(Back.cmbDatabase->currentText(), QStringLiteral("Prod"));
        EXPECT_EQ(Back.RunOption(), roAll);
        EXPECT_EQ(Back.SqlSeparator(), mssSlash);
        EXPECT_TRUE(Back.SqlErrorStop());
        EXPECT_FALSE(Back.EnableMaxRecords());
        EXPECT_DOUBLE_EQ(Back.MemoHeightRatio(), 0.3);
        EXPECT_EQ(Back.Title(), QStringLiteral("月次"));
        EXPECT_EQ(Back.UseIndex(), 0);
        EXPECT_EQ(Window.ActiveTabIndex(), Back.GetTabIndex());
        QStringList ssKinds;
        for (int i = 0; i < Window.TabWindowCount(); ++i)
            ssKinds << Window.TabWindow(i)->GetWindowType();
        // The order of the tabs survives too, with the skipped ones leaving no gap.
        EXPECT_EQ(ssKinds, (QStringList { QStringLiteral("sql editor"), QStringLiteral("sql editor"),
                                          QStringLiteral("er editor"), QStringLiteral("script editor") }));
        auto *pER = qobject_cast<TfrmDocumentStub *>(Window.TabWindow(2));
        EXPECT_EQ(pER->GetEditorText(), QStringLiteral("<er>t</er>"));
        EXPECT_TRUE(pER->GetModified());
        EXPECT_TRUE(pER->Caption().startsWith(QStringLiteral("ER-")));
        EXPECT_EQ(qobject_cast<TfrmDocumentStub *>(Window.TabWindow(3))->GetEditorText(), QStringLiteral("print(1)"));
        // Loading uses the records up, the bad one included, along with their files. Anything left
        // would come back again at the start after this one.
        EXPECT_TRUE(TempKeys().isEmpty());
        EXPECT_TRUE(TempParams().isEmpty());
        EXPECT_TRUE(QDir(TempDir()).entryList(QDir::Files).isEmpty());
    }
}

TEST_F(MainWindowClose, PortableTextIsEncryptedAndAnUnreadableFileIsSetAside)
{
    const QString sTemp = ProgramFolder() + QStringLiteral("/Portable.Dev/temp");
    // Runs one session with a single unsaved text and gives the path of the file it left. With no
    // file, or more than one, the result is empty, so callers check it before use.
    const auto closeWithUnsaved = [&](const QString &sSql) {
        TfrmSqlEx &Window = Start(Args(QStringLiteral("Dev:p")));
        GlobalOption().GenTempSaveLoadSession = true;
        NewEditor(sSql);
        Window.OnShowCloseConfirm = [](TfrmAppCloseConfirm &, bool) { return int(mrClose); };
        Window.close();
        m_Window.reset();
        const QStringList ssFiles = QDir(sTemp).entryList(QDir::Files);
        return ssFiles.size() == 1 ? sTemp + QLatin1Char('/') + ssFiles[0] : QString();
    };
    const QString sFirst = closeWithUnsaved(QStringLiteral("select secret_column"));
    ASSERT_FALSE(sFirst.isEmpty());
    // Searches the raw bytes of the file, where the column name must not be readable.
    EXPECT_FALSE(ReadFileForTest(sFirst).contains("secret_column"));
    QStringList ssKeys;
    // A portable workspace keeps its records under a root of its own, so TempKeys(), which reads
    // kDevRoot, would not see them.
    CreateSettings(QStringLiteral("Velq\\TempSql"))->GetValueNames(ssKeys);
    ASSERT_EQ(ssKeys.size(), 1);
    EXPECT_TRUE(ssKeys[0].endsWith(QStringLiteral("_TCF*")));
    {
        Start(Args(QStringLiteral("Dev:p")));
        const auto Docs = Editors();
        ASSERT_EQ(Docs.size(), 1u);
        EXPECT_EQ(Docs[0]->Sql(), QStringLiteral("select secret_column"));
        // Once its text is back in an editor, the temporary file is removed.
        EXPECT_FALSE(QFileInfo::exists(sFirst));
        m_Window.reset();
    }

    const QString sDamaged = closeWithUnsaved(QStringLiteral("select 2"));
    ASSERT_FALSE(sDamaged.isEmpty());
    // Cut to seven bytes, the file still exists under its recorded name but can no longer be read
    // back.
    QFile::resize(sDamaged, 7);
    m_Fake.MessageBoxCalls.clear();
    TfrmSqlEx &Window = Start(Args(QStringLiteral("Dev:p")));
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_TRUE(m_Fake.MessageBoxCalls[0].sText.contains(sDamaged + QStringLiteral(".damaged-")));
    // Nothing came back: the first showing's new empty editor only.
    EXPECT_EQ(Window.TabWindowCount(), 1);
    // The damaged file is renamed, not deleted: the one file left is the one with ".damaged-" in
    // its name.
    EXPECT_EQ(QDir(sTemp).entryList(QDir::Files).size(), 1);
}
