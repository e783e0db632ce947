/*
 * Runs the main window's start-up in two halves: FormCreate works through an ordered table of
 * named steps, and FormShow does the rest at the first showing. The steps pass their results on
 * through members, such as the workspace, the settings root and the application folder, so their
 * order matters. The flag m_bLoadError links the halves: once it is set, FormShow closes the
 * window instead of going on. The MCP service is started through callbacks that may be registered
 * later than the start is asked for.
 */
#include "shell/frmSqlEx.h"
#include "ui/components/AiPersonaPulldown.h"

#include "core/AppMessageBox.h"
#include "core/FormatSettings.h"
#include "core/Logger.h"
#include "core/ProgramVersion.h"
#include "core/Utils.h"
#include "core/VelqError.h"
#include "core/Wine.h"
#include "db/connection/DataSourceStore.h"
#include "db/connection/DataTypeSwitches.h"
#include "db/vendor/DBVendorOpList.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"
#include "settings/StartupPassword.h"
#include "settings/ui/frmChangeStartupPassword.h"
#include "settings/ui/frmOption.h"
#include "settings/ui/frmWorkspace.h"
#include "shell/KeywordsFile.h"
#include "shell/SqlExStatusBar.h"
#include "shell/StartupChoice.h"
#include "shell/StartupFlags.h"
#include "shell/StartupSequence.h"
#include "sql/Snipet.h"
#include "ui/components/DarkMode.h"
#include "ui/components/PictureLoader.h"
#include "ui/components/TabInterface.h"
#include "ui/components/TransparentWinImage.h"
#include "ui/components/VelqStyle.h"

#include <QFontInfo>
#include <QLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QWindow>

namespace {

const QString kStartupEnd = QStringLiteral("Kq:SQL Dv-4起動プロセス終了");

// Changes the environment of this process in the local 8-bit encoding. It serves NLS_LANG as well
// as the path variables.
void SetEnvironmentPath(const char *pName, const QString &sValue)
{
    qputenv(pName, sValue.toLocal8Bit());
}

} // namespace

// Derives the pixels per inch from the screen's scale with 96 as the base: a ratio of 1.25 gives
// 120 and a ratio of 2 gives 192. Without a screen the result is 96.
int TfrmSqlEx::PixelsPerInchOf(const QScreen *pScreen)
{
    return pScreen ? qRound(96.0 * pScreen->devicePixelRatio()) : 96;
}

// Writes the whole virtual desktop as text, which Startup_LoadLayout compares with the saved text
// to see whether the screens are still arranged as before.
QString TfrmSqlEx::DesktopRectText()
{
    const QScreen *pScreen = QGuiApplication::primaryScreen();
    const QRect desktop = pScreen ? pScreen->virtualGeometry() : QRect();
    // The right and bottom edges are computed from the size, because QRect::right() and bottom()
    // lie one pixel further in. A desktop 1920 wide that starts at 0 gives 1920 here, not 1919.
    return RectToStr(TRect { desktop.left(), desktop.top(), desktop.left() + desktop.width(),
                             desktop.top() + desktop.height() });
}

// Runs the steps in table order. Startup_StartMode has to come before Startup_Directories, which
// needs the workspace. That step precedes the loading of settings and options, which need the
// settings root, and the options precede the style chosen from them. A new step belongs after the
// ones whose members it reads.
void TfrmSqlEx::FormCreate()
{
    LoadFlagsFile(ProgramDir());
    m_AppState = asInitialize;
    m_bIsWine = ::IsWine();
    const std::vector<TStartupStep> steps {
        { QStringLiteral("アイコン画像ローダーオブジェクト生成"), [this] { Startup_PictureLoader(); } },
        { QStringLiteral("環境変数の設定"), [this] { Startup_Environment(); } },
        { QStringLiteral("起動モードの確認"), [this] { Startup_StartMode(); }, sskFatal },
        { QStringLiteral("ディレクトリの準備"), [this] { Startup_Directories(); } },
        { QStringLiteral("OSバージョンの取得"), [this] { Startup_OSVersion(); } },
        { QStringLiteral("設定のロード"), [this] { Startup_OpenSettings(); } },
        { QStringLiteral("スタイルのロード"), [this] { LoadStyles(ProgramDir() + QStringLiteral("/Redist/Styles/")); },
          sskNoEndLine },
        { QStringLiteral("オプションの準備"), [this] { Startup_LoadOptions(); }, sskRethrow },
        { QStringLiteral("起動画面の表示"), [this] { Startup_Splash(); } },
        { QStringLiteral("スタイルの設定"), [this] { Startup_ApplyStyle(); } },
        { QStringLiteral("ベンダー操作子の初期化"), [this] { Startup_VendorOps(); } },
        { QStringLiteral("登録されたデータベースのロード"), [this] { Startup_LoadDatabases(); } },
        { QStringLiteral("アプリケーションオブジェクトのプロパティ設定"), [this] { Startup_ApplicationProperties(); } },
        { QStringLiteral("設定のロード"), [this] { Startup_LoadLayout(); } },
        { QStringLiteral("アドオンのロード"), [this] { Startup_LoadAddons(); } },
        { QStringLiteral("スニペットの初期化"), [this] { Startup_Snipets(); } },
        { QStringLiteral("コンソールログの初期化"), [this] { Startup_ConsoleLog(); } },
        { QStringLiteral("画面オブジェクトのレイアウト初期化"), [this] { Startup_InitLayout(); } },
        { QStringLiteral("ファイルのドラッグ＆ドロップ初期化"), [] {} },
        { QStringLiteral("タブの設定"), [this] { Startup_Tabs(); } },
        { QStringLiteral("タブマーカーの設定"), [this] { Startup_TabMarkers(); } },
        { QStringLiteral("起動パラメータの処理（ファイルオープン以外）"), [this] { ExecuteParamNoFile(); }, sskMessageOnly },
        { QStringLiteral("Keep-aliveスレッドの開始"), [this] { StartKeepAliveThread(); } },
    };
    // The runner gets three callbacks: one shows an error text, one sets m_bLoadError and one
    // reports it. A step can therefore also set the flag itself, as Startup_StartMode and
    // Startup_OpenSettings do. AfterStartupSteps runs only if the runner returns true.
    const bool bCompleted = RunStartupSteps(
        steps, [this](const QString &sText) { ShowStartupError(sText); }, [this] { m_bLoadError = true; },
        [this] { return m_bLoadError; });
    if (bCompleted)
        AfterStartupSteps();
}

void TfrmSqlEx::ShowStartupError(const QString &sText)
{
    AppMessageBox(sText, MB_OK | MB_ICONSTOP);
}

void TfrmSqlEx::Startup_PictureLoader()
{
    GlobalLogger().Write(QStringLiteral("アイコン画像のロード開始"));
    m_PictureLoader = std::make_unique<TPictureLoader>(ScreenPPI());
    GlobalLogger().Write(QStringLiteral("アイコン画像のロード終了"));
}

void TfrmSqlEx::Startup_Environment()
{
    const QString sApplicationName = QStringLiteral("Kq:SQL Dv-4 x64");
    m_sAppShortName = QStringLiteral("Velq(x64)");
    const QString sLine(80, QLatin1Char('-'));
    GlobalLogger().Write(sLine);
    GlobalLogger().Write(QStringLiteral("  ") + sApplicationName + QLatin1Char(' ') + ProgramVersion());
    GlobalLogger().Write(QStringLiteral("    Computer Name : ") + GetOSComputerName());
    GlobalLogger().Write(QStringLiteral("    OS User : ") + GetOSUserName());
    GlobalLogger().Write(sLine + QStringLiteral("\r\n"));
    GlobalLogger().Write(QStringLiteral("Kq:SQL Dv-4起動プロセス開始"));
    m_sApplicationName = sApplicationName;
    SetVersion(ProgramVersion());
    menuDB_ODBC->setText(QStringLiteral("x64 ") + menuDB_ODBC->text());
    if (m_bMemoryDebugging)
        setWindowTitle(windowTitle() + QStringLiteral(" (Memory debugging mode)"));
    m_bLoadError = false;
    // The program's initial date and time formats are kept before the options are loaded in a
    // later step.
    m_sOrgShortDateFormat = DefaultFormatSettings().ShortDateFormat;
    m_sOrgLongTimeFormat = DefaultFormatSettings().LongTimeFormat;
    m_bPreviewMode = false;
}

// Settles which workspace this start uses, and whether it is a portable one, from the arguments
// and the workspace list file. TfrmWorkspace::Execute is handed over as the dialog to use for the
// choice.
void TfrmSqlEx::Startup_StartMode()
{
    m_bStoreAppMode = IsStoreAppMode();
    m_bTempLoadMode = false;
    m_nInitPixelsPerInch = PixelsPerInchOf(screen());
    GlobalLogger().Write(QStringLiteral("初期DPI=%1").arg(m_nInitPixelsPerInch));
    m_nCurrentPixelsPerInch = m_nInitPixelsPerInch;
    m_sWordspaceSettingsFileName = WorkspaceListFileName(m_bStoreAppMode);
    const TWorkspaceStartup choice = StartupWorkspaceChoice(m_ssArguments, m_sWordspaceSettingsFileName,
                                                            m_bStoreAppMode, windowTitle(), &TfrmWorkspace::Execute);
    m_sParamWorkspace = choice.sParamWorkspace;
    // Without a chosen workspace there are no settings to open, so the flag is set and the
    // workspace members and the caption stay as they were. FormShow then closes the window.
    if (!choice.bStarted) {
        m_bLoadError = true;
        return;
    }
    m_sWorkspace = choice.sWorkspace;
    m_bPortable = choice.bPortable;
    setWindowTitle(choice.sCaption);
}

// Sets the settings root and the application folder from the mode and workspace found by
// Startup_StartMode. A portable start uses a fixed root and the portable folder, so the workspace
// name plays no part there. Otherwise both are derived from the short application name and the
// workspace.
void TfrmSqlEx::Startup_Directories()
{
    if (m_bPortable) {
        m_sSettingsRoot = QStringLiteral("Velq\\");
        m_sAppDir = GetPortableDir() + QLatin1Char('/');
    } else {
        m_sSettingsRoot = RegistrySettingsRoot(m_sAppShortName, m_sWorkspace);
        m_sAppDir = PrepareRegistryDataFolder(m_sAppShortName, m_sWorkspace);
    }
    // The same values go to the shared settings host, which code without access to this window can
    // read.
    SettingsHost().m_sSettingsRoot = m_sSettingsRoot;
    SettingsHost().m_sAppShortName = m_sAppShortName;
}
void TfrmSqlEx::Startup_OSVersion()
{
    m_nWindowsVersion = SettingsHost().m_nWindowsVersion;
    // Lets FormShow do its work at the first showing. FormShow clears the flag at its end.
    m_bFirstShow = true;
    m_bIgnoreException = false;
}

void TfrmSqlEx::Startup_OpenSettings()
{
    TStartupPasswordPrompt prompt;
    // The prompt works on the SqlEx settings below the root. A cancel sets only the error flag,
    // while a failure also keeps the prompt's message in m_sLoadErrorMessage.
    switch (prompt.Run(m_sSettingsRoot + QStringLiteral("SqlEx"))) {
    case TStartupPasswordPrompt::sprOpened:
        break;
    case TStartupPasswordPrompt::sprCancelled:
        m_bLoadError = true;
        break;
    case TStartupPasswordPrompt::sprFailed:
        m_bLoadError = true;
        m_sLoadErrorMessage = prompt.LoadErrorMessage();
        break;
    }
}

// Loads the reserved words and the options, creates the options dialog and sets the Oracle
// environment variables. The options are loaded before the dialog is created and before the
// variables are derived from them.
void TfrmSqlEx::Startup_LoadOptions()
{
    LoadReservedWords();
    GlobalOption().LoadOption();
    // The options dialog lives as long as the main window and gives every
    // form its appearance.
    m_frmOption = new TfrmOption(this);
    // Skipped when m_bInstallUiServices is off, so the appearance service registered until then
    // stays in place.
    if (m_bInstallUiServices)
        ShellServices().SetFormAppearance(m_frmOption);
    const TKqOption &option = GlobalOption();
    // An empty option leaves the ORACLE_HOME that the process inherited untouched.
    if (!option.OracleHome.isEmpty()) {
        SetEnvironmentPath("ORACLE_HOME", option.OracleHome);
        SetEnvironmentPath("PATH", option.OracleHome + QLatin1Char(':') + qEnvironmentVariable("PATH"));
    }
    // Has to be read before the next statement can overwrite the variable. OptionCommand goes back
    // to this value when the user clears the option.
    m_sOrgOracleNlsLang = qEnvironmentVariable("NLS_LANG");
    if (!option.OracleNlsLang.isEmpty())
        SetEnvironmentPath("NLS_LANG", option.OracleNlsLang);
}

// A keywords file that fails with an EVelqError costs only a message, and the start goes on. Other
// exceptions leave the method and reach the step that called it.
void TfrmSqlEx::LoadReservedWords()
{
    try {
        LoadKeywordsFile(m_sAppDir, ProgramDir());
    } catch (const EVelqError &e) {
        AppMessageBox(QStringLiteral("予約語ファイル(keywords.txt)のロードでエラーが発生しました。 : %1").arg(e.Message()),
                      MB_OK);
    }
}

void TfrmSqlEx::Startup_ApplyStyle()
{
    const TKqOption &option = GlobalOption();
    m_bTempLoad = option.GenTempSaveLoadSession;
    // QStringList::value gives an empty string for a missing argument, so a start without
    // arguments needs no length check. With the switch in first place the second argument names
    // the style, and the option and the Wine test are passed over. Without the switch no style is
    // installed under Wine.
    if (m_ssArguments.value(1).compare(QLatin1String("/SaveStyleImageOnly"), Qt::CaseInsensitive) == 0)
        InstallVelqStyle(m_ssArguments.value(2));
    else if (!m_bIsWine)
        // The system style is the program style over Fusion, which also
        // draws the own dark scheme; another name brings a style of its own.
        InstallVelqStyle(IsSystemStyleActive() ? QString() : option.GenThemeName);
}

void TfrmSqlEx::Startup_VendorOps()
{
    // The window owns the list in a member, so it outlives this step.
    m_DBVendorOpList = TDBVendorOpList::CreateDefault();
    m_DBVendorOpList->Install();
}

void TfrmSqlEx::Startup_ApplicationProperties()
{
    // Gives the window its starting values. The value of m_bUseAsyncSQL is also the default that
    // Startup_LoadLayout uses when the settings hold none, so this step has to run first.
    m_nNewDocumentNo = 1;
    m_bConsoleMessageCancel = false;
    m_bUseAsyncSQL = true;
    m_bMaxViewMode = false;
}

// Restores the visibility of the panes, the window placement and the pane sizes from the SqlEx
// settings. It also notes whether this is the first start with these settings.
void TfrmSqlEx::Startup_LoadLayout()
{
    const auto pSettings = CreateSettings(m_sSettingsRoot + QStringLiteral("SqlEx"), true);
    TSettings &settings = *pSettings;
    if (settings.ValueExists(QStringLiteral("Debug"))) {
        m_bMemoryDebugging = settings.ReadBool(QStringLiteral("Debug"));
        if (settings.ValueExists(QStringLiteral("Version")))
            SetVersion(settings.ReadString(QStringLiteral("Version")));
    }
    m_bUseAsyncSQL = settings.ReadBool(QStringLiteral("UseAsyncSql"), m_bUseAsyncSQL);

    const bool bTreeVisible = settings.ReadBool(QStringLiteral("DatabaseTreeVisible"), true);
    pnlLeft->setVisible(bTreeVisible);
    pnlLeftBottom->setVisible(settings.ReadBool(QStringLiteral("DatabasePropertyVisible"), false));

    // The panes get their sizes before the first showing.
    layout()->activate();
    centralWidget()->layout()->activate();
    const int nClientWidth = width();
    const int nSavedDPI = settings.ReadInteger(QStringLiteral("LastDPI"), m_nCurrentPixelsPerInch);
    // The tree gets a fifth of the width unless a saved value applies: a window 1500 wide gives
    // 300. A property height of -1 means that none is stored, and the lower splitter is then left
    // alone.
    int nTreeWidth = nClientWidth / 5;
    int nPropertyHeight = -1;
    // Saved positions are pixel values, so they count only if the scale and the desktop rectangle
    // are the same as when they were saved. Otherwise a window could open on a screen that is
    // gone.
    if (settings.ValueExists(QStringLiteral("WindowRect")) && settings.ValueExists(QStringLiteral("DesktopRect"))
        && PixelsPerInchOf(screen()) == nSavedDPI
        && DesktopRectText() == settings.ReadString(QStringLiteral("DesktopRect"))) {
        // This option covers only the window rectangle and state. The tree width and the property
        // height below are restored even when it is off.
        if (GlobalOption().GenRestoreWindowRect) {
            // Starts with values that fail the test below, so a rectangle that is not filled in
            // leaves the window where it is.
            TRect rect { -1, -1, -1, -1 };
            StrToRect(settings.ReadString(QStringLiteral("WindowRect")), rect);
            if (rect.Right > 0 && rect.Bottom > 0)
                setGeometry(rect.Left, rect.Top, rect.Right, rect.Bottom);
            if (settings.ValueExists(QStringLiteral("WindowState"))) {
                const int nState = settings.ReadInteger(QStringLiteral("WindowState"));
                // A stored 2 means maximized and 1 minimized. Any other number gives the normal
                // state.
                setWindowState(nState == 2 ? Qt::WindowMaximized
                                           : (nState == 1 ? Qt::WindowMinimized : Qt::WindowNoState));
            }
        }
        if (settings.ValueExists(QStringLiteral("DatabaseTreeWidth")))
            nTreeWidth = std::max(30, std::min(settings.ReadInteger(QStringLiteral("DatabaseTreeWidth")),
                                               nClientWidth / 2));
        nPropertyHeight = settings.ReadInteger(QStringLiteral("DatabasePropertyHeight"), -1);
    }
    // Limits the width once more, because setGeometry may have made the window narrower since the
    // first measurement. A tree width of 600 becomes 400 in a window restored to 800.
    nTreeWidth = std::min(nTreeWidth, width() / 2);
    Splitter->setSizes({ nTreeWidth, std::max(0, nClientWidth - nTreeWidth) });
    const int nLeftHeight = std::max(0, height() - pnlToolbar->height());
    if (nPropertyHeight >= 0) {
        // Leaves 100 pixels for the pane above. With a height of 640 below the toolbar, a saved
        // 600 is cut to 540 and the upper pane gets 100.
        nPropertyHeight = std::min(nPropertyHeight, nLeftHeight - 100);
        spltLeftBottom->setSizes({ std::max(0, nLeftHeight - nPropertyHeight), nPropertyHeight });
    }

    // The mark is written at once, so only the first start with these settings counts as the first
    // boot.
    m_bFirstBoot = !settings.ValueExists(QStringLiteral("Installed"));
    if (m_bFirstBoot)
        settings.WriteBool(QStringLiteral("Installed"), true);
    m_nStatusBarFlushCounter = 0;
    m_bIsCloseSequence = false;
    m_bOSEndSession = false;
}

// The list has to exist before LoadSnipet is called.
void TfrmSqlEx::Startup_Snipets()
{
    m_SnipetList = std::make_unique<TSnipetList>();
    LoadSnipet();
}

// The console writes to a logger of its own with its own file, apart from the global log of the
// start-up.
void TfrmSqlEx::Startup_ConsoleLog()
{
    m_ConsoleLog = std::make_unique<TLogger>();
    m_ConsoleLog->Start(AppInternalDir(QString()) + QStringLiteral("Console.log"));
}

void TfrmSqlEx::Startup_InitLayout()
{
    pageObjectInfo->setCurrentIndex(0);
    // Called by hand so that the layout that depends on the left pane is set without waiting for a
    // resize event, which eventFilter answers with the same call.
    SplitterMoved();
}

void TfrmSqlEx::Startup_Tabs()
{
    // Leads the user to the password dialog when the portable settings pass the check for version
    // 0.
    if (CheckPortablePasswordVersion0(m_sSettingsRoot))
        ChangeStartupPasswordCommand();
    // One and a half times the font's pixel size, cut to a whole number: 12 gives 18 and 13 gives
    // 19. The strip then ends 4 pixels above the toolbar's lower edge, so a toolbar 60 high with a
    // strip of 18 puts its top at 38.
    const int nTabHeight = int(1.5 * QFontInfo(tabMDI->font()).pixelSize());
    tabMDI->setGeometry(tabMDI->x(), pnlToolbar->height() - nTabHeight - 4, tabMDI->width(), nTabHeight);
}

void TfrmSqlEx::Startup_TabMarkers()
{
    // Parks the hidden badges just above the strip. This needs the vertical position that
    // Startup_Tabs has set, so it comes after it.
    for (QWidget *pBadge : m_TabUseIndexList) {
        pBadge->hide();
        pBadge->move(0, tabMDI->y() - m_TabUseIndexList.front()->height());
    }
}

// Does what may happen only after a complete start. The data type switches are set before the MCP
// service is started and before the data sources are updated.
void TfrmSqlEx::AfterStartupSteps()
{
    DataTypeSwitches().MySQLZeroDateSubstitute = kMinDateTime;
    ApplyDataTypeSwitches();
    StartMcpServiceAtStartup();
    InitializeAiPulldown(cmbAiSelectedPersona);
    GlobalLogger().Write(kStartupEnd);
    UpdateDataSource();
}

// Copies the options that decide which column types are read as text into the switches of the
// database layer. It runs at start-up and again after the options dialog. A new switch needs its
// line here, or a changed option has no effect on it.
void TfrmSqlEx::ApplyDataTypeSwitches()
{
    TDataTypeSwitches &switches = DataTypeSwitches();
    const TKqOption &option = GlobalOption();
    switches.PgSQLTextToString = option.PgSQLTextToString;
    switches.MySQLTextToString = option.MySQLTextToString;
    switches.MySQLDateToString = option.MySQLDateToString;
    switches.MySQLTimeToString = option.MySQLTimeToString;
    switches.MySQLDateTimeToString = option.MySQLDateTimeToString;
    switches.MySQLUsingZeroDate = option.MySQLUsingZeroDate;
    switches.SQLServerDateTimeOffsetToString = option.SQLServerDateTimeOffsetToString;
    switches.OracleTimestampWithTimeZoneToString = option.OracleTimestampWithTimeZoneToString;
}

// A service that cannot start must not stop the program, so the error goes to the log only.
// EVelqError carries its text as a QString, while the text of other exceptions is read as UTF-8.
void TfrmSqlEx::StartMcpServiceAtStartup()
{
    try {
        StartMcpService();
    } catch (const std::exception &e) {
        const auto *pVelq = dynamic_cast<const EVelqError *>(&e);
        GlobalLogger().Write(QStringLiteral("MCP サーバー機能の開始に失敗しました。 :")
                             + (pVelq ? pVelq->Message() : QString::fromUtf8(e.what())));
    }
}

// Without a registered start callback the wish is only noted in m_bMcpStartDue, and
// RegisterMcpServiceControls makes up for it. Exceptions of the callback pass to the caller.
void TfrmSqlEx::StartMcpService()
{
    // The service's library registers after this window's creation, which
    // asks for the start first: the registration starts it then.
    if (!m_McpServiceControls.Start) {
        m_bMcpStartDue = true;
        return;
    }
    m_McpServiceControls.Start();
}

// Takes over the callbacks and carries out a start that was asked for earlier. Without such a wish
// it only stores them.
void TfrmSqlEx::RegisterMcpServiceControls(TMcpServiceControls Controls)
{
    m_McpServiceControls = std::move(Controls);
    if (m_bMcpStartDue && m_McpServiceControls.Start) {
        // Cleared before the start, so a second registration does not start the service again,
        // even if this attempt fails.
        m_bMcpStartDue = false;
        StartMcpServiceAtStartup();
    }
}

// Also withdraws a start that is still waiting. Otherwise a later registration would start the
// service after it was told to stop.
void TfrmSqlEx::StopMcpService()
{
    m_bMcpStartDue = false;
    if (m_McpServiceControls.Stop)
        m_McpServiceControls.Stop();
}

void TfrmSqlEx::ChangeStartupPasswordCommand()
{
    TfrmChangeStartupPassword::ShowModalEx(this);
}

// Does the second half of the start-up at the first showing. Later showings return at the test of
// m_bFirstShow.
void TfrmSqlEx::FormShow()
{
    if (m_bLoadError) {
        // Nothing of the start-up may run: the window closes unasked.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    if (!m_bFirstShow)
        return;
    GlobalLogger().Write(QStringLiteral("MainForm FormShow 開始（初回）"));
    SetStatusBarText(0, QString());
    // Uses the same step runner as FormCreate, but with an empty callback in place of the one that
    // sets m_bLoadError and a constant false in place of the query. An error the runner reports
    // here therefore does not mark the start as failed.
    const auto runBlocks = [this](const std::vector<TStartupStep> &blocks) {
        RunStartupSteps(
            blocks, [this](const QString &sText) { ShowStartupError(sText); }, [] {}, [] { return false; });
    };
    // Runs on its own, ahead of the other blocks, because handling the file arguments can set
    // m_bLoadError. The flag has to be tested before anything is restored or opened.
    runBlocks({ { QStringLiteral("起動パラメータの処理"), [this] { ExecuteParamOpenFile(); } } });
    if (m_bLoadError) {
        // Every file went to the running instance: this one ends unseen.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    runBlocks({
        { QStringLiteral("フォームへのオプション値の反映"),
          [this] {
              ShellServices().FormAppearance().ApplyForm(this);
              MarkMenusOwnerDraw();
          } },
        { QStringLiteral("一時保存データのロード"),
          [this] {
              // A failed restore still lets the temporary documents come back.
              std::exception_ptr Error;
              try {
                  RestoreCrashedSession();
              } catch (...) {
                  // The exception is kept while the temporary documents are loaded and then thrown
                  // on, so the runner still learns of the failed restore.
                  Error = std::current_exception();
              }
              if (m_bTempLoad)
                  TempLoad();
              if (Error)
                  std::rethrow_exception(Error);
          } },
        { QStringLiteral("セッションバックアップ（スレッド投入）"), [this] { StartSessionBackup(); } },
        { QStringLiteral("新規SQLエディタの起動"),
          [this] {
              // Has to follow the file arguments, the restored session and the temporary
              // documents. An empty editor is opened only if none of them produced a tab.
              if (TabWindowCount() == 0)
                  NewSqlEditor();
          } },
        { QStringLiteral("起動時タイマの初期化"), [this] { timerStartup->start(); } },
    });
    // The splash screen goes once the blocks have run. Only then is the first showing marked as
    // done and the state set to running.
    EndSplash();
    m_bFirstShow = false;
    m_AppState = asRun;
    GlobalLogger().Write(QStringLiteral("MainForm FormShow 終了（初回）"));
}
