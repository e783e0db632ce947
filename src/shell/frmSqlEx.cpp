/*
 * Builds and takes down the main window and holds the small services around it: captions, the
 * error box, the status bar, the splitter geometry and single settings values. The constructor
 * makes the controls and connection services, registers the window with ShellServices() and then
 * runs FormCreate; the destructor goes the other way and gives the registrations back last. After
 * that, events drive the code: show and resize events, splitter moves and timers call the layout
 * and status-bar methods. Those methods share the widgets made in CreateControls, so none of them
 * may run before it has finished.
 */
#include "shell/Mailslot.h"
#include "shell/frmSqlEx.h"

#include "core/AppMessageBox.h"
#include "core/HandlerGuard.h"
#include "core/Logger.h"
#include "core/VelqError.h"
#include "db/vendor/DBVendorOpList.h"
#include "settings/Settings.h"
#include "script/KqScriptRunner.h"
#include "settings/ui/frmOption.h"
#include "shell/BackupVelq.h"
#include "shell/KeepAliveThread.h"
#include "shell/SqlExConnections.h"
#include "shell/DatabaseTree.h"
#include "shell/SqlExStatusBar.h"
#include "sql/Snipet.h"
#include "sql/editor/CodeAssistEditor.h"
#include "ui/components/GradationBox.h"
#include "ui/components/PictureLoader.h"
#include "ui/components/PlatformMessageBox.h"
#include "ui/components/ModalResult.h"
#include "ui/components/TabInterface.h"
#include "ui/components/frmInputBox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QMdiArea>
#include <QMenuBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The colour a new status message flashes in.
const QColor kFlashColor(255, 40, 0);

// The desktop's message boxes with the program's input box.
class TSqlExMessageBoxService : public TUiMessageBoxService
{
public:
    // True only when the dialog is confirmed with OK. The parent is looked up at each call, so the
    // box opens over whichever main window is registered at that moment.
    bool InputBox(const QString &sCaption, const QString &sMessage, QString &sText, bool bPasswordMode) override
    {
        return TfrmInputBox::Input(ShellServices().MainWindow().MainWindow(), sCaption, sMessage, sText, bPasswordMode)
               == mrOk;
    }
};

} // namespace

// The previous main window is remembered in the initializer list, before SetMainWindow replaces it
// in the body; read any later, it would be this window itself and UninstallServices would have
// nothing to put back.
TfrmSqlEx::TfrmSqlEx(const QStringList &ssArguments, bool bInstallUiServices, QWidget *pParent)
    : QMainWindow(pParent)
    , m_ssArguments(ssArguments)
    , m_bInstallUiServices(bInstallUiServices)
    , m_pPreviousMainWindow(&ShellServices().MainWindow())
{
    setObjectName(QStringLiteral("frmSqlEx"));
    CreateControls();
    CreateConnectionServices();
    // From here on ShellServices().MainWindow() answers this window, so what FormCreate runs can
    // already reach it.
    ShellServices().SetMainWindow(this);
    if (bInstallUiServices) {
        m_MessageBoxService = std::make_unique<TSqlExMessageBoxService>();
        ShellServices().SetMessageBoxes(m_MessageBoxService.get());
    }
    try {
        FormCreate();
    } catch (...) {
        // No destructor runs for a window that failed to be made.
        DestroyConnectionServices();
        // ShellServices() holds plain pointers to this window and to its message-box service, and
        // both are gone once the exception leaves the constructor.
        UninstallServices();
        throw;
    }
}

// Withdraws only what is still registered as this window's own; a service that someone else has
// installed since stays in place. A second call finds no match and changes nothing. Used by the
// destructor and by the constructor's failure path.
void TfrmSqlEx::UninstallServices()
{
    if (&ShellServices().MainWindow() == this)
        ShellServices().SetMainWindow(m_pPreviousMainWindow);
    // Without bInstallUiServices there is no service object, so the message boxes a test has
    // installed are left alone.
    if (m_MessageBoxService && &ShellServices().MessageBoxes() == m_MessageBoxService.get())
        ShellServices().SetMessageBoxes(nullptr);
    if (m_frmOption && &ShellServices().FormAppearance() == m_frmOption)
        ShellServices().SetFormAppearance(nullptr);
}

TfrmSqlEx::~TfrmSqlEx()
{
    // An exception that left a destructor would end the program, so a failure in FormDestroy is
    // logged and the remaining teardown still runs.
    try {
        FormDestroy();
    } catch (const std::exception &e) {
        GlobalLogger().WriteError(QString::fromUtf8(e.what()));
    }
    // What the destruction left (a window freed without closing, or a
    // failed start-up) goes now, documents before the connections they use.
    StopSessionBackup();
    DestroyDocuments();
    // The items unregister their connections from this window as they go.
    ClearDatabaseTree();
    DestroyConnectionServices();
    // Comes last, so the teardown above can still find this window through ShellServices().
    UninstallServices();
}

// For places that must not raise: when even the error box fails, that failure goes to the log
// instead of to the caller.
void TfrmSqlEx::GuardedMessage(const QString &sText)
{
    try {
        AppMessageBox(sText, MB_OK | MB_ICONSTOP);
    } catch (const std::exception &e) {
        GlobalLogger().WriteError(QString::fromUtf8(e.what()));
    }
}

void TfrmSqlEx::CreateControls()
{
    // The window is still hidden, and Qt holds the resize event back until it is shown. FormResize
    // therefore does not run here, where the status bar and toolbar controls it uses do not exist
    // yet.
    resize(1024, 720);
    auto *pCentral = new QWidget(this);
    auto *pLayout = new QVBoxLayout(pCentral);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    setCentralWidget(pCentral);

    pnlToolbar = new QWidget(pCentral);
    pnlToolbar->setObjectName(QStringLiteral("pnlToolbar"));
    pnlToolbar->setFixedHeight(58);
    GradationBox1 = new TGradationBox(pnlToolbar);
    GradationBox1->setObjectName(QStringLiteral("GradationBox1"));
    tabMDI = new TTabInterface(pnlToolbar);
    tabMDI->setObjectName(QStringLiteral("tabMDI"));
    pLayout->addWidget(pnlToolbar);

    Splitter = new QSplitter(Qt::Horizontal, pCentral);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setChildrenCollapsible(false);
    pnlLeft = new QWidget(Splitter);
    pnlLeft->setObjectName(QStringLiteral("pnlLeft"));
    // SplitterCanResize(0) answers 30, the smallest size of a pane. Together with the
    // non-collapsible children it keeps the user from dragging a pane away entirely.
    pnlLeft->setMinimumWidth(SplitterCanResize(0));
    auto *pLeftLayout = new QVBoxLayout(pnlLeft);
    pLeftLayout->setContentsMargins(0, 0, 0, 0);
    spltLeftBottom = new QSplitter(Qt::Vertical, pnlLeft);
    spltLeftBottom->setObjectName(QStringLiteral("spltLeftBottom"));
    spltLeftBottom->setChildrenCollapsible(false);
    pLeftLayout->addWidget(spltLeftBottom);

    CreateTreeControls(spltLeftBottom);

    // A QSplitter lines its children up in the order they are added, so this pane has to follow
    // the tree controls to sit below them.
    pnlLeftBottom = new QWidget(spltLeftBottom);
    pnlLeftBottom->setObjectName(QStringLiteral("pnlLeftBottom"));
    pnlLeftBottom->setMinimumHeight(SplitterCanResize(0));
    CreateObjectInfoControls(pnlLeftBottom);

    MDIClient = new QMdiArea(Splitter);
    MDIClient->setObjectName(QStringLiteral("MDIClient"));
    // The document area scrolls instead: a wide document window's minimum
    // must not squeeze the tree below the width the start-up gave it.
    MDIClient->setMinimumWidth(SplitterCanResize(0));
    MDIClient->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MDIClient->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Index 1 is the document area. It alone takes the stretch, so widening the window widens the
    // documents and leaves the tree's width as it was.
    Splitter->setStretchFactor(1, 1);
    pLayout->addWidget(Splitter, 1);
    connect(Splitter, &QSplitter::splitterMoved, this, [this] { SplitterMoved(); });
    connect(spltLeftBottom, &QSplitter::splitterMoved, this, [this] { SplitterMoved(); });
    // The tab strip follows the tree also when a layout, not the user,
    // changes its width.
    pnlLeft->installEventFilter(this);

    StatusBar = new TSqlExStatusBar(this);
    StatusBar->OnPanelBackground = [this](int nIdx) { return StatusBarPanelBackground(nIdx); };
    StatusBar->OnPanelTextColor = [this](int nIdx) { return StatusBarPanelTextColor(nIdx); };
    setStatusBar(StatusBar);

    TimerStatusBarFlash = new QTimer(this);
    TimerStatusBarFlash->setObjectName(QStringLiteral("TimerStatusBarFlash"));
    TimerStatusBarFlash->setInterval(300);
    connect(TimerStatusBarFlash, &QTimer::timeout, this, [this] { TimerStatusBarFlashTimer(); });
    // Only configured here, not started, unlike TimerInterval below.
    timerStartup = new QTimer(this);
    timerStartup->setObjectName(QStringLiteral("timerStartup"));
    timerStartup->setInterval(1000);
    connect(timerStartup, &QTimer::timeout, this, [this] {
        // Qt does not support exceptions passing through its event loop, so errors of the start-up
        // tick end here in the log.
        try {
            timerStartupTimer();
        } catch (const std::exception &e) {
            GlobalLogger().WriteError(QString::fromUtf8(e.what()));
        }
    });
    TimerInterval = new QTimer(this);
    TimerInterval->setObjectName(QStringLiteral("TimerInterval"));
    TimerInterval->setInterval(1000);
    connect(TimerInterval, &QTimer::timeout, this, &TfrmSqlEx::TimerIntervalTimer);
    TimerInterval->start();
    Mailslot = new TMailslot(this);
    Mailslot->setObjectName(QStringLiteral("Mailslot"));
    Mailslot->SetCooked(true);
    Mailslot->SetRemote(QStringLiteral("."));
    Mailslot->SetCheckInterval(1000);
    Mailslot->SetOnMailCheck([this](TMailslot &) { MailslotMailCheck(); });

    CreateTransactionControls();
    CreateHeartBeatControls();
    CreateAiPersonaBox();
    CreateMenus();
    CreateTabControls();
}

// Fills the menu bar from left to right. The handlers read members such as lstTabList and
// m_SqlScriptWindow only when they fire, so these may be set after the menus are built.
void TfrmSqlEx::CreateMenus()
{
    QMenuBar *MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    CreateFileMenu(MainMenu1->addMenu(QStringLiteral("ファイル(&F)")));
    menuDB = MainMenu1->addMenu(QStringLiteral("データベース(&D)"));
    menuDB->setObjectName(QStringLiteral("menuDB"));
    CreateDatabaseMenu(menuDB);
    SetupDefinitionMenu(menuDB);
    SetupExportMenu(menuDB);
    SetupImportMenu(menuDB);
    SetupTableSpecificationMenu(menuDB);
    SetupERMenu(menuDB);
    SetupControlPanelMenu(menuDB);
    SetupAiLogicalNameMenu(menuDB);
    SetupTransactionMenu(menuDB);
    QAction *menuDBRunSqlScript = menuDB->addAction(QStringLiteral("SQLスクリプトファイルの実行(&X)..."));
    menuDBRunSqlScript->setObjectName(QStringLiteral("menuDBRunSqlScript"));
    // The window maker arrives through RegisterSqlScriptWindow; until then the command does
    // nothing.
    connect(menuDBRunSqlScript, &QAction::triggered, this, [this] {
        GuardHandler([this] {
            if (m_SqlScriptWindow)
                m_SqlScriptWindow();
        });
    });
    // Has to follow the calls that fill the database menu and the script item above, because it
    // can only arrange items that are already there.
    ArrangeDatabaseMenu(menuDB);
    QMenu *menuSQL = MainMenu1->addMenu(QStringLiteral("SQL(&S)"));
    menuSQL->setObjectName(QStringLiteral("menuSQL"));
    CreateSqlMenu(menuSQL);
    QMenu *pTools = MainMenu1->addMenu(QStringLiteral("ツール(&T)"));
    pTools->setObjectName(QStringLiteral("menuTool"));
    SetupToolsMenu(pTools);
    menuView = MainMenu1->addMenu(QStringLiteral("表示(&V)"));
    menuView->setObjectName(QStringLiteral("menuView"));
    CreateViewMenu(menuView);
    menuWindow = MainMenu1->addMenu(QStringLiteral("ウインドウ(&W)"));
    menuWindow->setObjectName(QStringLiteral("menuWindow"));
    CreateWindowMenu();
    QMenu *menuSetting = MainMenu1->addMenu(QStringLiteral("設定(&P)"));
    menuSetting->setObjectName(QStringLiteral("menuSetting"));
    SetupSettingsMenu(menuSetting);
    QMenu *menuHelp = MainMenu1->addMenu(QStringLiteral("ヘルプ(&H)"));
    menuHelp->setObjectName(QStringLiteral("menuHelp"));
    CreateHelpMenu(menuHelp);
    SetupHelpVersionItems(menuHelp);
    // The version-check switch sits right under the help topic; About stays
    // last.
    const QList<QAction *> HelpActions = menuHelp->actions();
    // Walks a copy of the action list, so removing and inserting in the menu does not disturb the
    // loop.
    for (QAction *pAction : HelpActions)
        if (pAction->objectName() == QLatin1String("menuHelpEnabledVersionCheck") && HelpActions.size() > 1) {
            menuHelp->removeAction(pAction);
            menuHelp->insertAction(HelpActions.at(1), pAction);
        }
    // Taken while the bar holds only this window's own menus, before any document's menus are
    // merged in.
    m_MainMenuActions = MainMenu1->actions();
    // Opening any menu but File and Window closes the tab list (those two
    // do it themselves).
    for (QMenu *pMenu : { menuDB, menuSQL, menuView, menuSetting, menuHelp,
             MainMenu1->findChild<QMenu *>(QStringLiteral("menuTool")) })
        connect(pMenu, &QMenu::aboutToShow, this, [this] { lstTabList->hide(); });
    // The toolbar buttons share items with the menus, so the menus must exist first.
    CreateToolbarButtons();
}

void TfrmSqlEx::ShowDecryptPasswordError(const QString &sMessage)
{
    // Logged before the box opens, so the message is kept even if showing it fails.
    GlobalLogger().WriteError(sMessage);
    AppMessageBox(sMessage, MB_OK | MB_ICONSTOP);
}

void TfrmSqlEx::SetApplicationName(const QString &sName)
{
    m_sApplicationName = sName;
    UpdateCaption();
}

void TfrmSqlEx::SetVersion(const QString &sVersion)
{
    m_sVersion = sVersion;
    UpdateCaption();
}

void TfrmSqlEx::UpdateCaption()
{
    const QString sCaption = m_sApplicationName + QStringLiteral(" Version ") + m_sVersion;
    setWindowTitle(sCaption);
    // Qt derives some default locations from the application name, among them QStandardPaths'
    // application folders and a QSettings made without arguments. They change whenever the name or
    // version does.
    QCoreApplication::setApplicationName(sCaption);
}

// The program's own errors supply their text through Message(); for other exceptions what() is
// read as UTF-8.
void TfrmSqlEx::Show_AppException(const std::exception &e)
{
    const auto *pVelq = dynamic_cast<const EVelqError *>(&e);
    const QString sText = pVelq ? pVelq->Message() : QString::fromUtf8(e.what());
    const bool bAbort = dynamic_cast<const EVelqAbort *>(&e) != nullptr;
    // No stack trace is kept, so the two breaks end the text.
    if (!m_bIgnoreException && !bAbort)
        AppMessageBox(sText + QStringLiteral("\r\r"), MB_OK | MB_ICONSTOP);
    // Reached for silent aborts and ignored errors too; when a box is shown, the entry is written
    // after it returns.
    GlobalLogger().WriteError(QStringLiteral("Error: ") + sText + QStringLiteral(": "));
}

// The two parts are joined without a separator, so one of them must bring it. mkdir makes a single
// level: if the parent folder is missing, this raises EFileError.
QString TfrmSqlEx::AppInternalDir(const QString &sSubDir) const
{
    const QString sDir = m_sAppDir + sSubDir;
    if (!QDir(sDir).exists() && !QDir().mkdir(sDir))
        throw EFileError(QStringLiteral("The folder cannot be created: ") + sDir);
    return sDir;
}

void TfrmSqlEx::showEvent(QShowEvent *pEvent)
{
    QMainWindow::showEvent(pEvent);
    if (!m_bTabKeysInstalled) {
        // Installed last, so the switch keys reach this window before the
        // document area's own handling.
        m_bTabKeysInstalled = true;
        // A filter on the application sees the events of every object in the main thread before
        // the objects do, so eventFilter must stay quick and pass on what it does not handle.
        qApp->installEventFilter(this);
    }
    // Runs on every show event, including the one Qt sends when a minimized window is restored,
    // not just on the first.
    FormShow();
}

void TfrmSqlEx::resizeEvent(QResizeEvent *pEvent)
{
    QMainWindow::resizeEvent(pEvent);
    FormResize();
}

void TfrmSqlEx::FormResize()
{
    // Panel 0 gets what the other panels leave, less 10 pixels. With a bar 1024 wide and the
    // others adding up to 400, it becomes 614; in a very narrow window it stops at 0.
    int nOthers = 0;
    for (int i = 1; i < StatusBar->PanelCount(); ++i)
        nOthers += StatusBar->PanelWidth(i);
    StatusBar->SetPanelWidth(0, std::max(0, StatusBar->width() - nOthers - 10));
    GradationBox1->setGeometry(0, 0, pnlToolbar->width(), pnlToolbar->height());
    SetupTabControl();
    PlaceToolbarControls();
    LimitObjectInfoHeight();
    SplitterMoved();
}

// --- Status bar and splitters ------------------------------------------------

void TfrmSqlEx::SetStatusBarText(int nIdx, const QString &sText)
{
    if (nIdx < 0 || nIdx >= StatusBar->PanelCount())
        return;
    StatusBar->SetPanelText(nIdx, sText);
    // Drawn at once, so the text shows while the main thread stays busy.
    StatusBar->repaint();
    if (nIdx == 0) {
        // Six ticks of 300 ms follow: the counter reads 5, 4, 3, 2, 1, 0 and the text is coloured
        // at the odd values, so it flashes three times and ends in the normal colour. A new
        // message during the flashing starts the count again.
        m_nStatusBarFlushCounter = 6;
        TimerStatusBarFlash->start();
    }
}

// An index outside the panels answers an empty string, the same as an empty panel.
QString TfrmSqlEx::StatusBarText(int nIdx) const
{
    return (nIdx < 0 || nIdx >= StatusBar->PanelCount()) ? QString() : StatusBar->PanelText(nIdx);
}

void TfrmSqlEx::SetStatusBarTextAITokens(const QString &sModelName, int nInputTokens, int nOutputTokens)
{
    // One count above zero is enough to report; with both at zero the bar and the log stay
    // untouched.
    if (nInputTokens == 0 && nOutputTokens == 0)
        return;
    // The model name is filled in last, so a percent sign followed by a digit in it cannot be
    // taken for one of the token places.
    const QString sText = QStringLiteral("AI アシスタントリクエスト 入力トークン: %1, 出力トークン: %2 (%3)")
                              .arg(nInputTokens)
                              .arg(nOutputTokens)
                              .arg(sModelName);
    SetStatusBarText(0, sText);
    GlobalLogger().Write(sText);
}

void TfrmSqlEx::TimerStatusBarFlashTimer()
{
    // The tick that brings the counter to 0 still repaints, which removes the flash colour; the
    // timer stops on the tick after it.
    if (m_nStatusBarFlushCounter <= 0) {
        TimerStatusBarFlash->stop();
        return;
    }
    --m_nStatusBarFlushCounter;
    StatusBar->repaint();
}

QColor TfrmSqlEx::StatusBarPanelTextColor(int nIdx) const
{
    if (nIdx == 0 && m_nStatusBarFlushCounter % 2 == 1)
        return kFlashColor;
    return StatusBar->palette().windowText().color();
}

QColor TfrmSqlEx::StatusBarPanelBackground(int) const
{
    return StatusBar->palette().button().color();
}

// Scales a size by the ratio of the given resolution to the one at start-up; a resolution of 0
// means the current one. For example, size 9 at 144 with a start value of 96 gives 13.5, rounded
// to 14. The answer is -1 when the start value is 0, so callers must check for it.
int TfrmSqlEx::ScaledFontSize(int nSize, int nPixelPerInch) const
{
    if (nPixelPerInch == 0)
        nPixelPerInch = m_nCurrentPixelsPerInch;
    if (m_nInitPixelsPerInch == 0)
        return -1;
    // A 64-bit product, rounded half away from zero.
    return int(std::llround(double(qint64(nSize) * nPixelPerInch) / m_nInitPixelsPerInch));
}

void TfrmSqlEx::SplitterMoved()
{
    const int nTabHeight = tabMDI->height();
    // Not isVisible(): before the first showing nothing is visible, and the
    // strip must already start right of the tree then.
    const int nLeft = !pnlLeft->isHidden() ? Splitter->sizes().value(0) + Splitter->handleWidth() : 4;
    // With a tree 250 wide and a handle of 5, the strip starts at 255 and in a toolbar of 1024 is
    // 769 wide. With the tree hidden it starts at 4. Its top and height are kept.
    tabMDI->setGeometry(nLeft, tabMDI->y(), std::max(0, pnlToolbar->width() - nLeft), nTabHeight);
    // The tab list is placed after the strip has its new geometry.
    RepositionTabList();
}

int TfrmSqlEx::DatabaseTreeWidth() const
{
    // QSplitter reports 0 for a hidden pane, so a 0 here does not tell the width the tree had
    // before it was hidden.
    return Splitter->sizes().value(0);
}

bool TfrmSqlEx::DatabaseTreeVisible() const
{
    // Tells whether the pane was hidden explicitly, so the answer is already right before the
    // window is first shown.
    return !pnlLeft->isHidden();
}

bool TfrmSqlEx::DatabasePropertyVisible() const
{
    return !pnlLeftBottom->isHidden();
}

// --- Settings value accessors ------------------------------------------------

QString TfrmSqlEx::ReadRegString(const QString &sSubKey, const QString &sName, const QString &sDefault) const
{
    // A settings object is made for this one call and released at the end of the statement. The
    // root and sSubKey are joined as they are, so any separator must be part of one of them; the
    // other three accessors work the same way.
    return CreateSettings(m_sSettingsRoot + sSubKey, true)->ReadString(sName, sDefault);
}

bool TfrmSqlEx::ReadRegBoolean(const QString &sSubKey, const QString &sName, bool bDefault) const
{
    return CreateSettings(m_sSettingsRoot + sSubKey, true)->ReadBool(sName, bDefault);
}

void TfrmSqlEx::WriteRegString(const QString &sSubKey, const QString &sName, const QString &sValue) const
{
    // Const because only the store changes, not the window; nothing is cached here, so the next
    // read goes to the store again.
    CreateSettings(m_sSettingsRoot + sSubKey, true)->WriteString(sName, sValue);
}

void TfrmSqlEx::WriteRegBoolean(const QString &sSubKey, const QString &sName, bool bValue) const
{
    CreateSettings(m_sSettingsRoot + sSubKey, true)->WriteBool(sName, bValue);
}
