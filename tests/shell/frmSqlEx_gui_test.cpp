/*
 * Builds real main windows on faked services and checks the start from the command line to the
 * running state. The constructor works through the start-up steps and leaves the state at
 * asInitialize; the first showing either completes the start or, after a load error, closes the
 * window. Settings and data files outlive a window, so tests seed them before building one, or
 * build a second window to see what the first left behind. Questions go to m_Fake, whose answers
 * must be queued before the code that asks.
 */
#include "shell/frmSqlEx.h"

#include "core/Logger.h"
#include "core/VelqError.h"
#include "core/Utils.h"
#include "settings/Settings.h"
#include "settings/IniSettings.h"
#include "settings/SettingsHost.h"
#include "settings/ui/frmOption.h"
#include "shell/StartupSequence.h"
#include "sql/Snipet.h"
#include "ui/components/TabInterface.h"

#include "ShellFixture.h"
#include "support/LogCapture.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

const QString kDevRoot = QStringLiteral("Software\\dovrakel\\Velq(x64).Dev\\");

QStringList Args(const QString &sWorkspace)
{
    return { QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), sWorkspace };
}

// Gives the desktop in the form the settings hold it. The right and bottom edges are left plus
// width and top plus height, because QRect::right() is one less: a desktop 1920 wide at 0 must end
// at 1920, not 1919.
QString DesktopText()
{
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    return RectToStr(TRect { desktop.left(), desktop.top(), desktop.left() + desktop.width(),
                             desktop.top() + desktop.height() });
}

} // namespace

using frmSqlEx = ShellFixture;

TEST_F(frmSqlEx, StartsAWorkspaceThroughEveryStep)
{
    // Has to exist before the window, since the constructor already logs the steps compared below.
    TLogCapture log;
    {
        TfrmSqlEx window(Args(QStringLiteral("Dev")), false);
        EXPECT_FALSE(window.LoadError());
        EXPECT_EQ(window.SettingsRoot(), kDevRoot);
        EXPECT_EQ(SettingsHost().m_sSettingsRoot, kDevRoot);
        EXPECT_EQ(window.AppInternalDir(QString()), DataFolder() + QStringLiteral("/dovrakel/Velq(x64).Dev/"));
        EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("[Dev] Kq:SQL Dv-4 x64 Version ")));
        EXPECT_TRUE(window.IsFirstBoot());
        EXPECT_EQ(&ShellServices().MainWindow(), &window);
        ASSERT_NE(frmOption(), nullptr);
        EXPECT_EQ(frmOption()->parent(), &window);
        // The constructor alone does not make the window run; only the showing below moves the
        // state to asRun and brings the first query tab.
        EXPECT_EQ(window.AppState(), asInitialize);
        ASSERT_NE(window.ConsoleLog(), nullptr);
        EXPECT_TRUE(window.ConsoleLog()->IsStarted());
        window.show();
        EXPECT_EQ(window.AppState(), asRun);
        ASSERT_EQ(window.TabWindowCount(), 1);
        EXPECT_EQ(window.TabWindow(0)->Caption(), QStringLiteral("Query-1"));
        EXPECT_EQ(m_Fake.ApplyFormCalls.front(), &window);
    }
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());
    EXPECT_TRUE(m_Fake.InputBoxCalls.empty());

    // Keeps the lines that report the end of a step and the one that ends the start-up process, in
    // logged order, and drops other information lines.
    QStringList ssEnds;
    for (const QString &sLine : log.Lines(QStringLiteral("I"))) {
        if (sLine.startsWith(QStringLiteral("起動シーケンス")) || sLine == QStringLiteral("Kq:SQL Dv-4起動プロセス終了"))
            ssEnds << sLine;
    }
    // Both order and repetition count in the comparison: the step that loads the settings is
    // listed twice, before and after the options are prepared. A step added to the start-up needs
    // its entry here at the right place.
    QStringList ssExpected;
    for (const char *pName :
         { "アイコン画像ローダーオブジェクト生成", "環境変数の設定", "起動モードの確認", "ディレクトリの準備", "OSバージョンの取得",
           "設定のロード", "オプションの準備", "起動画面の表示", "スタイルの設定", "ベンダー操作子の初期化",
           "登録されたデータベースのロード", "アプリケーションオブジェクトのプロパティ設定", "設定のロード", "アドオンのロード",
           "スニペットの初期化", "コンソールログの初期化", "画面オブジェクトのレイアウト初期化",
           "ファイルのドラッグ＆ドロップ初期化", "タブの設定", "タブマーカーの設定",
           "起動パラメータの処理（ファイルオープン以外）", "Keep-aliveスレッドの開始" })
        ssExpected << QStringLiteral("起動シーケンス \"%1\" の終了").arg(QString::fromUtf8(pName));
    ssExpected << QStringLiteral("Kq:SQL Dv-4起動プロセス終了");
    // These steps are logged after the line that ends the start-up process, so they form a second
    // group behind it.
    for (const char *pName : { "起動パラメータの処理", "フォームへのオプション値の反映", "一時保存データのロード",
                               "セッションバックアップ（スレッド投入）", "新規SQLエディタの起動", "起動時タイマの初期化" })
        ssExpected << QStringLiteral("起動シーケンス \"%1\" の終了").arg(QString::fromUtf8(pName));
    EXPECT_EQ(ssEnds, ssExpected);

    // The second start in the workspace is no first start.
    TfrmSqlEx again(Args(QStringLiteral("Dev")), false);
    // The first window is gone by now, so the answer can only come from what it stored.
    EXPECT_FALSE(again.IsFirstBoot());
}

TEST_F(frmSqlEx, AWrongWorkspaceModeClosesAtFirstShowing)
{
    // The part after the colon selects the mode, and X is not a known one. The constructor does
    // not throw; it reports the step, sets LoadError() and leaves the closing to the first
    // showing.
    TfrmSqlEx window(Args(QStringLiteral("Dev:X")), false);
    EXPECT_TRUE(window.LoadError());
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].sText,
              StartupStepErrorText(QStringLiteral("起動モードの確認"),
                                   QStringLiteral("ワークスペースの指定が正しくありません。(/Workspace <Workspace[:Portable]>)")));
    window.show();
    // Lets a closing that was queued during show() take effect before the visibility is checked.
    QApplication::processEvents();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.AppState(), asInitialize);
}

TEST_F(frmSqlEx, RestoresTheTreeWidthOnlyOnTheSameDesktop)
{
    // One saved state and the tree width it must lead to. With the same DPI a saved 10 is raised
    // to 30, 700 is cut to half the window, 512, and 250 is kept. With a DPI 48 higher the saved
    // 250 is dropped for one fifth, 1024 / 5 = 204.
    struct TCase
    {
        int nLastDPI;
        int nSavedWidth;
        int nExpected;
    };
    // Repeats the window's own DPI figure, so that the first three cases match on a screen of any
    // scale: a ratio of 1 gives 96, 1.5 gives 144.
    const int nDPI = qRound(96.0 * QGuiApplication::primaryScreen()->devicePixelRatio());
    // The designed window is 1024 wide: one fifth is 204, half is 512.
    const TCase cases[] { { nDPI, 10, 30 }, { nDPI, 700, 512 }, { nDPI, 250, 250 }, { nDPI + 48, 250, 204 } };
    for (const TCase &c : cases) {
        {
            const auto settings = CreateSettings(kDevRoot + QStringLiteral("SqlEx"));
            settings->WriteInteger(QStringLiteral("LastDPI"), c.nLastDPI);
            // The desktop is the current one in each case, so the DPI alone decides whether the
            // saved width is used.
            settings->WriteString(QStringLiteral("DesktopRect"), DesktopText());
            settings->WriteString(QStringLiteral("WindowRect"), QStringLiteral("10,10,1024,720"));
            settings->WriteInteger(QStringLiteral("DatabaseTreeWidth"), c.nSavedWidth);
            settings->WriteBool(QStringLiteral("DatabasePropertyVisible"), true);
        }
        TfrmSqlEx window(Args(QStringLiteral("Dev")), false);
        EXPECT_EQ(window.DatabaseTreeWidth(), c.nExpected) << c.nLastDPI << " " << c.nSavedWidth;
        EXPECT_TRUE(window.DatabaseTreeVisible());
        EXPECT_TRUE(window.DatabasePropertyVisible());
        // The showing keeps it.
        window.show();
        QApplication::processEvents();
        EXPECT_EQ(window.DatabaseTreeWidth(), c.nExpected) << c.nLastDPI << " " << c.nSavedWidth;
    }
}

TEST_F(frmSqlEx, StatusBarFlashesNewMessagesInPanelZero)
{
    TfrmSqlEx window(Args(QStringLiteral("Dev")), false);
    // Indexes outside the panels are ignored: 4 and -1 change neither the flash counter nor panel
    // 0. Text for panel 1 is taken but starts no flashing.
    window.SetStatusBarText(4, QStringLiteral("x"));
    window.SetStatusBarText(-1, QStringLiteral("x"));
    window.SetStatusBarText(1, QStringLiteral("行 1"));
    EXPECT_EQ(window.StatusBarFlushCounter(), 0);
    EXPECT_EQ(window.StatusBarText(1), QStringLiteral("行 1"));
    EXPECT_TRUE(window.StatusBarText(0).isEmpty());

    window.SetStatusBarText(0, QStringLiteral("接続しました"));
    EXPECT_EQ(window.StatusBarFlushCounter(), 6);
    const QColor flash(255, 40, 0);
    std::vector<int> flashedAt;
    // Seven ticks for a counter of 6, so the last one shows that it stops at 0 and does not go
    // negative. The tick counts down first and then colours: 5, 3 and 1 flash, 4, 2 and 0 show the
    // normal colour.
    for (int i = 0; i < 7; ++i) {
        window.TimerStatusBarFlashTimer();
        if (window.StatusBarPanelTextColor(0) == flash)
            flashedAt.push_back(window.StatusBarFlushCounter());
        EXPECT_NE(window.StatusBarPanelTextColor(1), flash);
    }
    EXPECT_EQ(flashedAt, (std::vector<int> { 5, 3, 1 }));
    EXPECT_EQ(window.StatusBarFlushCounter(), 0);

    // A request that used no tokens writes nothing, so the earlier message stays.
    window.SetStatusBarTextAITokens(QStringLiteral("m"), 0, 0);
    EXPECT_EQ(window.StatusBarText(0), QStringLiteral("接続しました"));
    window.SetStatusBarTextAITokens(QStringLiteral("gpt"), 3, 4);
    EXPECT_EQ(window.StatusBarText(0), QStringLiteral("AI アシスタントリクエスト 入力トークン: 3, 出力トークン: 4 (gpt)"));
}

TEST_F(frmSqlEx, ScalesFontsAndReadsSettingsValues)
{
    TfrmSqlEx window(Args(QStringLiteral("Dev")), false);
    ASSERT_EQ(window.InitPixelsPerInch(), 96);
    // 9 * 144 / 96 is 13.5 and rounds to 14. The negative size must mirror it, so halves round
    // away from zero: -13.5 becomes -14. A DPI of 0 leaves the size as it is.
    EXPECT_EQ(window.ScaledFontSize(9, 144), 14);
    EXPECT_EQ(window.ScaledFontSize(9, 0), 9);
    EXPECT_EQ(window.ScaledFontSize(-9, 144), -14);

    // The defaults are chosen against the expected result: true comes back while nothing is
    // stored, and after false is written the same default must no longer win.
    EXPECT_TRUE(window.ReadRegBoolean(QStringLiteral("Diff"), QStringLiteral("NoCompareSpace"), true));
    window.WriteRegBoolean(QStringLiteral("Diff"), QStringLiteral("NoCompareSpace"), false);
    EXPECT_FALSE(window.ReadRegBoolean(QStringLiteral("Diff"), QStringLiteral("NoCompareSpace"), true));
    EXPECT_EQ(window.ReadRegString(QStringLiteral("Diff"), QStringLiteral("Last"), QStringLiteral("d")),
              QStringLiteral("d"));
    window.WriteRegString(QStringLiteral("Diff"), QStringLiteral("Last"), QStringLiteral("値"));
    // Read through a separate settings object, to show that the window puts a section right under
    // its settings root.
    EXPECT_EQ(CreateSettings(kDevRoot + QStringLiteral("Diff"))->ReadString(QStringLiteral("Last")),
              QStringLiteral("値"));
}

TEST_F(frmSqlEx, RemembersTheWorkspaceInTheListFile)
{
    {
        TfrmSqlEx window(Args(QStringLiteral("Dev")), false);
    }
    TIniSettings ini;
    ini.Init(ProgramFolder() + QStringLiteral("/Workspace.cini"), QStringLiteral("General"), QString());
    EXPECT_EQ(ini.ReadString(QStringLiteral("Workspace"), QString()), QStringLiteral("Dev"));
    // Each default is the opposite of the expected value, so a key missing from the file would
    // fail the test.
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("PortableMode"), true));
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("Startup"), true));
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("ShowSelectForm"), false));

    // Without the switch and with the selection dialog switched off, the
    // workspace of the last start opens.
    ini.WriteBool(QStringLiteral("ShowSelectForm"), false);
    // The next window reads the file, so the change has to be saved before it is built.
    ini.Save();
    TfrmSqlEx again({ QStringLiteral("velq") }, false);
    EXPECT_EQ(again.SettingsRoot(), kDevRoot);
}

TEST_F(frmSqlEx, StartsAPortableWorkspaceBesideTheProgram)
{
    TfrmSqlEx window(Args(QStringLiteral("Dev:p")), false);
    EXPECT_FALSE(window.LoadError());
    EXPECT_TRUE(IsPortableMode());
    // The root has no workspace name in it; portable workspaces are kept apart by their folder,
    // here Portable.Dev. The title marks the mode too, with <Dev> in place of [Dev].
    EXPECT_EQ(window.SettingsRoot(), QStringLiteral("Velq\\"));
    EXPECT_EQ(window.AppInternalDir(QString()), ProgramFolder() + QStringLiteral("/Portable.Dev/"));
    EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("<Dev> Kq:SQL Dv-4 x64 Version ")));
    window.WriteRegBoolean(QStringLiteral("Diff"), QStringLiteral("NoCompareSpace"), true);
    EXPECT_TRUE(window.ReadRegBoolean(QStringLiteral("Diff"), QStringLiteral("NoCompareSpace"), false));
}

TEST_F(frmSqlEx, ThreeWrongStartupPasswordsEndTheStart)
{
    // Prepares a portable workspace whose settings are written while a password is set. The mode
    // is then ended and the password cleared, so the window below starts without knowing it and
    // has to ask.
    StartPortableMode(QStringLiteral("Dev"));
    SetStartupPassword(QStringLiteral("secret"));
    CreateSettings(QStringLiteral("Velq\\SqlEx"))->WriteBool(QStringLiteral("Installed"), true);
    EndPortableMode();
    SetStartupPassword(QString());

    m_Fake.InputAnswers = { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") };
    {
        TfrmSqlEx window(Args(QStringLiteral("Dev:p")), false);
        EXPECT_TRUE(window.LoadError());
        // Three wrong entries are the limit; a fourth question would find no queued answer.
        EXPECT_EQ(m_Fake.InputBoxCalls.size(), 3u);
        window.show();
        QApplication::processEvents();
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(window.AppState(), asInitialize);
    }
    ASSERT_FALSE(m_Fake.MessageBoxCalls.empty());
    EXPECT_EQ(m_Fake.MessageBoxCalls.back().sText, QStringLiteral("パスワードに誤りがあります。起動できません。"));
    // None of the wrong entries may remain as the password after the failed start.
    EXPECT_TRUE(StartupPassword().isEmpty());
}

TEST_F(frmSqlEx, KeepsTheSnipetsInTheDataFolder)
{
    TfrmSqlEx window(Args(QStringLiteral("Dev")), false);
    ASSERT_NE(window.SnipetList(), nullptr);
    EXPECT_EQ(window.SnipetList()->Count(), 0);
    window.SaveSnipet();
    const QString sFile = window.AppInternalDir(QString()) + QStringLiteral("Snipet.txt");
    // An empty list still gives a file, holding just the three bytes of the UTF-8 byte order mark.
    EXPECT_EQ(ReadFileBytes(sFile), QByteArray("\xEF\xBB\xBF"));

    TSnipet snipet;
    snipet.Identifier = QStringLiteral("sel");
    snipet.Description = QStringLiteral("一覧");
    // The line break inside the text is deliberate: it must come back unchanged when the second
    // window loads the file.
    snipet.Snipet = QStringLiteral("SELECT *\r\nFROM t");
    window.SnipetList()->Items().push_back(snipet);
    window.SaveSnipet();

    TfrmSqlEx again(Args(QStringLiteral("Dev")), false);
    ASSERT_EQ(again.SnipetList()->Count(), 1);
    EXPECT_EQ(again.SnipetList()->Items()[0], snipet);
    // Both windows are alive here, and the one built last is the main window.
    EXPECT_EQ(&ShellServices().MainWindow(), &again);
}

TEST_F(frmSqlEx, AFailingStepIsShownAndStartUpGoesOn)
{
    // A text where a number is expected makes the step fail. This step may fail without ending the
    // start: one message is shown, LoadError() stays false and later steps run.
    CreateSettings(kDevRoot + QStringLiteral("SqlEx"))->WriteString(QStringLiteral("LastDPI"), QStringLiteral("abc"));
    TfrmSqlEx window(Args(QStringLiteral("Dev")), false);
    EXPECT_FALSE(window.LoadError());
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_TRUE(m_Fake.MessageBoxCalls[0].sText.startsWith(
        QStringLiteral("起動シーケンス \"設定のロード\" でエラーが発生しました。 :")));
    // The steps after it ran.
    EXPECT_NE(window.SnipetList(), nullptr);
}

TEST_F(frmSqlEx, OptionsThatCannotBeLoadedStopTheCreation)
{
    CreateSettings(kDevRoot + QStringLiteral("Option"))->WriteString(QStringLiteral("GenFormFontSize"), QStringLiteral("x"));
    // Unlike a failed load of the settings, this one ends the construction. C++ runs no destructor
    // for an object whose constructor throws, so the window must be withdrawn as main window in
    // another way; the last check sees the fake back in its place.
    EXPECT_THROW(TfrmSqlEx(Args(QStringLiteral("Dev")), false), EVelqError);
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_TRUE(m_Fake.MessageBoxCalls[0].sText.startsWith(
        QStringLiteral("起動シーケンス \"オプションの準備\" でエラーが発生しました。 :")));
    EXPECT_EQ(&ShellServices().MainWindow(), &m_Fake);
}

TEST_F(frmSqlEx, ShowsApplicationErrorsButNotTheSilentAbort)
{
    TfrmSqlEx window(Args(QStringLiteral("Dev")), false);
    // An abort is an exception too, but one that ends an action quietly, so it must reach the
    // handler without a box.
    window.Show_AppException(EVelqAbort());
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());
    window.Show_AppException(EVelqError(QStringLiteral("失敗")));
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].sText, QStringLiteral("失敗\r\r"));
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].nFlags, 16);

    // Setting the version replaces the workspace prefix.
    window.SetVersion(QStringLiteral("9.9"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Kq:SQL Dv-4 x64 Version 9.9"));
}

TEST_F(frmSqlEx, InstallsTheProgramsInputBox)
{
    TfrmSqlEx window(Args(QStringLiteral("Dev")), true);
    ASSERT_TRUE(m_Fake.MessageBoxCalls.empty());
    // Queued before InputBox is called, because that call blocks in the loop of its modal dialog.
    // The timer fires inside that loop, fills in the text and closes the box with Return; placed
    // after the call it would never run.
    QTimer::singleShot(0, [] {
        QWidget *pBox = QApplication::activeModalWidget();
        ASSERT_NE(pBox, nullptr);
        auto *pEdit = pBox->findChild<QLineEdit *>();
        ASSERT_NE(pEdit, nullptr);
        EXPECT_EQ(pEdit->echoMode(), QLineEdit::Password);
        pEdit->setText(QStringLiteral("pw"));
        QTest::keyClick(pEdit, Qt::Key_Return);
    });
    QString sText;
    EXPECT_TRUE(ShellServices().MessageBoxes().InputBox(QStringLiteral("c"), QStringLiteral("m"), sText, true));
    EXPECT_EQ(sText, QStringLiteral("pw"));
}

TEST_F(frmSqlEx, TheSettingsMenuOffersTheOptionsAndThePortablePassword)
{
    // Sends the signal that brings the menu up to date and then looks up its two items. It checks
    // the menu with EXPECT because gtest's ASSERT macros cannot be used in a function that returns
    // a value.
    const auto itemsOf = [](TfrmSqlEx &window) {
        QMenu *menu = window.findChild<QMenu *>(QStringLiteral("menuSetting"));
        EXPECT_NE(menu, nullptr);
        emit menu->aboutToShow();
        return std::pair { menu->findChild<QAction *>(QStringLiteral("menuPreferenceOption")),
            menu->findChild<QAction *>(QStringLiteral("menuPreferenceChangeStartupPassword")) };
    };
    {
        TfrmSqlEx window(Args(QStringLiteral("Dev")), false);
        const auto [option, password] = itemsOf(window);
        ASSERT_NE(option, nullptr);
        EXPECT_EQ(option->text(), QStringLiteral("オプション(&O)..."));
        EXPECT_NE(window.findChild<QAction *>(QStringLiteral("menuPreferenceWorkspace")), nullptr);
        ASSERT_NE(password, nullptr);
        // In a normal workspace the item exists but is hidden, so the test must look at its
        // visibility and not at its absence.
        EXPECT_FALSE(password->isVisible());
    }
    TfrmSqlEx window(Args(QStringLiteral("Dev:p")), false);
    const auto [option, password] = itemsOf(window);
    ASSERT_NE(password, nullptr);
    EXPECT_TRUE(password->isVisible());
    EXPECT_EQ(password->text(), QStringLiteral("起動パスワードの設定 ..."));
}

// The first start in a fresh home gives the tree a fifth of the window and
// puts the window tabs right of it at once; the next start brings back the
// width the user left, clamped to the window.
TEST_F(frmSqlEx, FirstStartSizesTheTreeAndPutsTheTabsRightOfIt)
{
    // Starts one window, checks its layout and, if nDragTo is above 0, leaves the tree at that
    // width for the next call. A negative nExpected stands for a first start. In a window 1024
    // wide, -1 leads to 204 and 300 stays 300, being between 30 and 512.
    const auto startAndCheck = [](int nExpected, int nDragTo) {
        TfrmSqlEx window(Args(QStringLiteral("Dev")), false);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::processEvents();
        const auto *pSplitter = window.findChild<QSplitter *>(QStringLiteral("Splitter"));
        ASSERT_NE(pSplitter, nullptr);
        const int nClamped = std::clamp(nExpected < 0 ? window.width() / 5 : nExpected, 30, window.width() / 2);
        EXPECT_EQ(window.DatabaseTreeWidth(), nClamped);
        // The strip's left edge, in the splitter's coordinates, lies right
        // of the handle.
        const QPoint stripLeft = window.TabStrip()->mapTo(&window, QPoint(0, 0));
        // Handle 1 is the one between the first two widgets; QSplitter keeps handle 0 hidden. Both
        // points are mapped into the window's coordinates, so their x values can be compared
        // directly.
        const QPoint handleRight = pSplitter->handle(1)->mapTo(&window, QPoint(pSplitter->handle(1)->width(), 0));
        EXPECT_GE(stripLeft.x(), handleRight.x());
        EXPECT_LE(stripLeft.x(), handleRight.x() + 4);
        if (nDragTo > 0) {
            auto *pMovable = window.findChild<QSplitter *>(QStringLiteral("Splitter"));
            // Runs after the checks, as the last act before the window is destroyed. The two sizes
            // add up to the width of the splitter.
            pMovable->setSizes({ nDragTo, pMovable->width() - nDragTo });
        }
    };
    // The order matters: the first call must meet a fresh home, and the second expects the 300
    // that the first one left.
    startAndCheck(-1, 300);
    startAndCheck(300, 0);
}
