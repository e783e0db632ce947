// The main window's Database, SQL, View and Help menus, the toolbar buttons
// that share their commands, and the commands built on the main window's own
// state (opening and closing nodes, the ER assignment, reloading, the purge
// of all connections, the panes and the help pages).
#include "core/AppMessageBox.h"
#include "core/HandlerGuard.h"
#include "core/Logger.h"
#include "core/MessageBoxFlags.h"
#include "db/connection/DataSourceStore.h"
#include "db/connection/KqExConnection.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"
#include "shell/DBTreeModel.h"
#include "shell/DatabaseTree.h"
#include "shell/HelpAddresses.h"
#include "shell/OdbcAdministrator.h"
#include "shell/SqlExConnections.h"
#include "shell/SqlExStatusBar.h"
#include "shell/frmConsole.h"
#include "shell/frmSqlEx.h"
#include "sql/SqlDirectives.h"
#include "ui/components/ImageControls.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QUrl>

#include <map>
#include <set>

namespace {

// The text tells the user that the server goes on seeing the sessions, which follows from
// PurgeConnectionCommand letting go of connections without disconnecting them.
const QString kPurgeQuestion = QStringLiteral(
    "この機能は全てのデータベース接続を正しく処理せずに破棄します。よろしいですか？\r\r"
    "(データベースサーバーからは接続されたままの状態になります。)");

// Windows that cannot go on without their connection close when every
// connection is abandoned; the others only let go of it.
const std::set<QString> kClosedByPurge { QStringLiteral("table editor"), QStringLiteral("stored procedure launcher"),
    QStringLiteral("design table"), QStringLiteral("control panel") };

// pName becomes the object name, and that name is the key for the menu rules, for
// ArrangeDatabaseMenu and for the toolbar's lookup. A name changed here has to change there as
// well. pReceiver is the context of the connection, so the command no longer runs once the
// receiver is destroyed.
QAction *AddItem(QObject *pReceiver, QMenu *pMenu, const char *pName, const QString &sCaption,
    const QKeySequence &Key, const std::function<void()> &Command)
{
    QAction *pAction = pMenu->addAction(sCaption);
    pAction->setObjectName(QLatin1String(pName));
    if (!Key.isEmpty())
        pAction->setShortcut(Key);
    // The command is copied into the lambda, so it outlives the caller's temporary.
    QObject::connect(pAction, &QAction::triggered, pReceiver, [Command] { GuardHandler(Command); });
    return pAction;
}

// Walks the menu and its submenus and sets state, tick and caption by name. An action the rules do
// not know is left as it is, but its submenu is still visited.
void ApplyRules(QMenu &Menu, const TMainMenuContext &Context)
{
    for (QAction *pAction : Menu.actions()) {
        // For a submenu the name sits on the QMenu and not on the action that opens it, so the
        // lookup has to choose between the two.
        const QString sName = pAction->menu() ? pAction->menu()->objectName() : pAction->objectName();
        if (const std::optional<TMainMenuItemState> state = MainMenuItemState(sName, Context)) {
            pAction->setEnabled(state->bEnabled);
            if (state->bCheckable) {
                pAction->setCheckable(true);
                pAction->setChecked(state->bChecked);
            }
            // An empty caption means the rule has no text of its own, and the present one stays.
            if (!state->sCaption.isEmpty())
                pAction->setText(state->sCaption);
        }
        if (pAction->menu())
            ApplyRules(*pAction->menu(), Context);
    }
}

// A submenu shows only while it holds a visible item.
bool ShowFilledSubMenus(QMenu &Menu)
{
    // Submenus are settled before their parent is judged. A submenu whose only item is an empty
    // submenu is therefore hidden too: the inner call returns false, its action is hidden, and
    // nothing visible is left for the outer one.
    bool bAny = false;
    for (QAction *pAction : Menu.actions()) {
        if (QMenu *pSub = pAction->menu())
            pAction->setVisible(ShowFilledSubMenus(*pSub));
        // Separators do not count, otherwise a submenu with nothing but lines would stay visible.
        if (!pAction->isSeparator() && pAction->isVisible())
            bAny = true;
    }
    return bAny;
}

// Searches the submenus as well and compares the whole sequence, modifiers included.
bool HasShortcut(const QMenu &Menu, const QKeySequence &Key)
{
    for (const QAction *pAction : Menu.actions()) {
        if (pAction->shortcut() == Key)
            return true;
        if (pAction->menu() && HasShortcut(*pAction->menu(), Key))
            return true;
    }
    return false;
}

} // namespace

// --- Database menu -----------------------------------------------------------

void TfrmSqlEx::CreateDatabaseMenu(QMenu *pMenu)
{
    // The order of the calls is not the final one, since ArrangeDatabaseMenu later moves the items
    // by name to the places its rows give them.
    AddItem(this, pMenu, "menuDBOpen", QStringLiteral("開く(&O)"), QKeySequence(Qt::Key_F9), [this] { DBOpenCommand(); });
    AddItem(this, pMenu, "menuDBClose", QStringLiteral("閉じる(&C)"), QKeySequence(Qt::Key_F10),
        [this] { DBCloseCommand(); });
    AddItem(this, pMenu, "menuDBERAssign", QStringLiteral("ER図の割り当て(&E)..."), {}, [this] { ERAssignCommand(); });
    AddItem(this, pMenu, "menuDBERUnAssign", QStringLiteral("ER図の割り当て解除..."), {},
        [this] { ERUnAssignCommand(); });
    AddItem(this, pMenu, "menuDBReloadCurrent", QStringLiteral("データベース情報の再読み込み"),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F5), [this] { ReloadCurrentCommand(); });
    AddItem(this, pMenu, "menuDBReload", QStringLiteral("すべてのデータベース情報の再読み込み"), {}, [this] { ReloadDB(); });
    // Kept in a member because ODBCAdministratorCommand disables the item while the administrator
    // is being opened.
    menuDB_ODBC = AddItem(this, pMenu, "menuDB_ODBC", QStringLiteral("ODBC アドミニストレータ(&O)"), {},
        [this] { ODBCAdministratorCommand(); });
    // m_bUseAsyncSQL is the real state, not the tick. MainMenuContext passes the flag to the menu
    // rules each time the menu opens.
    QAction *menuDBUseAsyncSQL = AddItem(this, pMenu, "menuDBUseAsyncSQL", QStringLiteral("非同期クエリーを利用(&A)"), {},
        [this] { m_bUseAsyncSQL = !m_bUseAsyncSQL; });
    menuDBUseAsyncSQL->setCheckable(true);
    AddItem(this, pMenu, "menuDBPurgeConnection", QStringLiteral("全DB接続の破棄（切断せずに破棄）"), {},
        [this] { PurgeConnectionCommand(); });
    AddItem(this, pMenu, "menuDBObjectSource", QStringLiteral("オブジェクトソースのリバース生成..."), {},
        [this] { ObjectSourceCommand(); });
    AddItem(this, pMenu, "menuDBChangeCurrentSchema", QStringLiteral("カレントスキーマの変更 ..."), {},
        [this] { ChangeCurrentSchemaCommand(); });
    AddItem(this, pMenu, "menuDBStatus", QStringLiteral("各データベース接続のステータス ..."), {},
        [this] { ConnectionStatusCommand(); });
    AddItem(this, pMenu, "menuDBCompareSchema", QStringLiteral("スキーマの比較(&C)..."), {},
        [this] { CompareSchemaCommand(); });
    // Unlike most items here this one has no command method of its own. The empty table name
    // stands for a table that does not exist yet.
    AddItem(this, pMenu, "menuDBCreateTable", QStringLiteral("新規テーブルの作成（テーブル設計）..."), {}, [this] {
        TKqExConnection *pConnection = SelectedDatabaseConnection();
        if (pConnection && pConnection->Connected())
            OpenDesignTable(pConnection, QString());
    });
    // States are worked out when the menu opens, so selection and connection changes need not
    // update the items themselves.
    connect(pMenu, &QMenu::aboutToShow, this, [this] { Guarded([this] { menuDBClick(); }); });
}

// Works in three passes: collect the submenu names the rows use, take every item out of the menu
// into maps, then put the items back in row order. The items must exist with their object names
// before this runs. Names have to be unique, because the map keeps one action per name.
void TfrmSqlEx::ArrangeDatabaseMenu(QMenu *pMenu)
{
    // A path adds its own name and those of its parents. "A/B" adds the names for "A/B" and "A";
    // for "A" lastIndexOf gives -1, max turns that into 0, and the empty string ends the loop.
    std::set<QString> knownSubMenus;
    for (const TMainMenuRow &row : DatabaseMenuRows())
        for (QString sPath = QString::fromUtf8(row.pSubMenu); !sPath.isEmpty();
             sPath = sPath.left(std::max(0, int(sPath.lastIndexOf(QLatin1Char('/'))))))
            knownSubMenus.insert(DatabaseSubMenuName(sPath));

    // Every item leaves its place; the submenus of the rows are emptied too.
    std::map<QString, QAction *> items;
    // Existing submenus are kept for reuse under their object names, so other code that holds a
    // pointer to one still points at the menu shown, if a row fills it.
    std::map<QString, QMenu *> subMenus;
    QList<QAction *> unnamed;
    std::function<void(QMenu &)> takeItems = [&](QMenu &From) {
        // actions() returns a copy of the list, so removing an action inside the loop does not
        // disturb the iteration.
        for (QAction *pAction : From.actions()) {
            From.removeAction(pAction);
            if (pAction->isSeparator()) {
                // Separators are made anew from the rows. Only one that this menu owns is deleted;
                // one with another parent is merely removed.
                if (pAction->parent() == &From)
                    delete pAction;
            } else if (QMenu *pSub = pAction->menu(); pSub && knownSubMenus.count(pSub->objectName())) {
                // A submenu named by the rows is emptied in turn. A submenu the rows do not know
                // goes to the next branch and travels as a single item with its contents.
                subMenus[pSub->objectName()] = pSub;
                takeItems(*pSub);
            } else {
                const QString sName = pSub ? pSub->objectName() : pAction->objectName();
                // Without a name there is no key for the map, so these actions are kept in a list
                // and added back at the end.
                if (sName.isEmpty())
                    unnamed << pAction;
                else
                    items[sName] = pAction;
            }
        }
    };
    takeItems(*pMenu);

    std::map<QString, QMenu *> placed;
    // Finds or builds the submenu for a path, parents first, and remembers it in placed so that it
    // is added once. For "A/B" the slash is at 1, menuOf("A") supplies the parent, and the title
    // is "B". For "A" the slash is at -1, so the parent is the menu itself and mid(0) takes the
    // whole path.
    std::function<QMenu *(const QString &)> menuOf = [&](const QString &sPath) -> QMenu * {
        if (sPath.isEmpty())
            return pMenu;
        if (const auto it = placed.find(sPath); it != placed.end())
            return it->second;
        const int nSlash = int(sPath.lastIndexOf(QLatin1Char('/')));
        QMenu *pParent = menuOf(nSlash < 0 ? QString() : sPath.left(nSlash));
        const QString sName = DatabaseSubMenuName(sPath);
        // A menu taken out above is used again; a new one is owned by its parent menu.
        QMenu *pSub = subMenus.count(sName) ? subMenus[sName] : new QMenu(pParent);
        pSub->setTitle(sPath.mid(nSlash + 1));
        pSub->setObjectName(sName);
        // Qt then merges neighbouring separators and hides those at either end, so rows without an
        // item leave no double lines.
        pSub->setSeparatorsCollapsible(true);
        pParent->addMenu(pSub);
        placed[sPath] = pSub;
        return pSub;
    };
    pMenu->setSeparatorsCollapsible(true);
    for (const TMainMenuRow &row : DatabaseMenuRows()) {
        const QString sName = QString::fromLatin1(row.pName);
        const QString sPath = QString::fromUtf8(row.pSubMenu);
        if (sName == QLatin1String("-")) {
            // A separator belongs to a submenu only once an item made it.
            if (sPath.isEmpty() || placed.count(sPath))
                menuOf(sPath)->addSeparator();
        } else if (const auto it = items.find(sName); it != items.end()) {
            // Erasing a placed item means that whatever is left in the map afterwards is exactly
            // what no row named.
            menuOf(sPath)->addAction(it->second);
            items.erase(it);
        }
    }
    // Items no row names yet stay at the end rather than get lost.
    for (const auto &[sName, pAction] : items)
        pMenu->addAction(pAction);
    pMenu->addActions(unnamed);
    // A submenu that no item reached was emptied above and hangs in no menu now, so it is deleted.
    // The test compares pointers because placed is keyed by path and subMenus by object name.
    for (const auto &[sName, pSub] : subMenus)
        if (std::none_of(placed.begin(), placed.end(), [pSub](const auto &entry) { return entry.second == pSub; }))
            delete pSub;
    ShowFilledSubMenus(*pMenu);
}

// Takes a snapshot of selection, connection and window state, so the rules need no access to the
// window. Without a selected item or a live connection the fields concerned keep their defaults.
TMainMenuContext TfrmSqlEx::MainMenuContext() const
{
    TMainMenuContext c;
    const TDBTreeNode *pNode = m_TreeModel ? m_TreeModel->Selected() : nullptr;
    if (TSqlExItem *pItem = pNode ? pNode->Data() : nullptr) {
        c.bHasItem = true;
        c.sTargetTypeName = pItem->TargetTypeName();
        c.bItemOpen = pItem->IsOpen();
        c.sDatabaseName = pItem->DatabaseName();
        // The connecting state belongs to the database node, so it is looked up by name and also
        // holds for items beneath that node.
        if (const TSqlExItemDB *pDB = m_DatabaseTree->FindItemDB(c.sDatabaseName))
            c.bConnecting = pDB->IsConnecting();
    }
    if (TKqExConnection *pConnection = SelectedDatabaseConnection(); pConnection && pConnection->Connected()) {
        c.bConnected = true;
        c.bReadOnly = pConnection->IsReadOnly();
        // A connection without vendor operations counts as dvfOther.
        c.Family = pConnection->VendorOp() ? pConnection->VendorOp()->VendorFamily() : dvfOther;
        c.bSupportSetComment = pConnection->IsSupport(dbfSetComment);
        c.bSupportControlPanel = pConnection->IsSupport(dbfShowControlPanel);
        c.bSupportChangeSchema = pConnection->IsSupport(dbfChangeSchema);
        c.bERAssigned = !pConnection->ERFileName().isEmpty();
    }
    c.bUseAsyncSQL = m_bUseAsyncSQL;
    // isHidden tells whether the pane itself was hidden. isVisible would also be false while the
    // main window is not shown, and the tick would be wrong.
    c.bTreeVisible = !pnlLeft->isHidden();
    c.bPropertyVisible = !pnlLeftBottom->isHidden();
    const TfrmConsole *pConsole = TfrmConsole::Instance();
    // The console may not have been created yet, which counts as not visible.
    c.bConsoleVisible = pConsole && pConsole->isVisible();
    c.bMaxViewMode = m_bMaxViewMode;
    return c;
}

// Runs on each opening and from RefreshMenuOfShortcut, so it has to give the same result however
// often it is called.
void TfrmSqlEx::menuDBClick()
{
    ApplyRules(*menuDB, MainMenuContext());
    ShowFilledSubMenus(*menuDB);
}

// A shortcut works without the menu being opened, so the enabled states could still be those of
// the last opening. This brings them up to date and has to run before the key triggers its action.
// A key that neither menu uses costs only the search.
void TfrmSqlEx::RefreshMenuOfShortcut(const QKeyEvent &Event)
{
    // keyCombination includes the modifiers, so Ctrl+Shift+F5 matches the reload item while F5
    // alone does not.
    const QKeySequence key(Event.keyCombination());
    if (HasShortcut(*menuDB, key))
        Guarded([this] { menuDBClick(); });
    if (HasShortcut(*menuView, key))
        Guarded([this] { menuViewClick(); });
}

// What opening means is left to the item's own Open; the command only finds the selected item and
// does nothing without one.
void TfrmSqlEx::DBOpenCommand()
{
    const TDBTreeNode *pNode = m_TreeModel->Selected();
    if (TSqlExItem *pItem = pNode ? pNode->Data() : nullptr)
        pItem->Open();
}

void TfrmSqlEx::DBCloseCommand()
{
    const TDBTreeNode *pNode = m_TreeModel->Selected();
    if (TSqlExItem *pItem = pNode ? pNode->Data() : nullptr)
        pItem->Close();
}

// Loads the file first and stores its name second. A file that cannot be read therefore does not
// end up in the settings, where the next connect would look for it.
void TfrmSqlEx::ERAssignCommand()
{
    TKqExConnection *pConnection = SelectedDatabaseConnection();
    const QString sDatabaseName = SelectedDatabaseName();
    if (!pConnection || sDatabaseName.isEmpty())
        return;
    // Built on first use and then kept, so the fixed settings are made once and only the file name
    // changes from call to call.
    if (!ERAssignDialog) {
        ERAssignDialog = std::make_unique<TOpenTextFileDialog>();
        ERAssignDialog->Title = QStringLiteral("ER図を開く");
        ERAssignDialog->Filter = QStringLiteral("ER図|*.kqer");
        ERAssignDialog->DefaultExt = QStringLiteral("kqer");
        ERAssignDialog->Options = ofHideReadOnly | ofFileMustExist | ofEnableSizing;
        ERAssignDialog->ShowEncodingList = false;
    }
    ERAssignDialog->FileName = pConnection->ERFileName();
    if (!ERAssignDialog->Execute(this))
        return;
    const QString sFileName = ERAssignDialog->FileName;
    // Read before the load, because loading may replace the name that is needed to go back.
    const QString sPrevious = pConnection->ERFileName();
    try {
        pConnection->LoadERObjects(sFileName);
    } catch (...) {
        // A file that cannot be read leaves the diagram assigned before.
        try {
            pConnection->LoadERObjects(sPrevious);
        } catch (const std::exception &e) {
            // A failure while going back is only logged. The rethrow below then reports the first
            // error, the one about the file the user chose.
            GlobalLogger().WriteError(QString::fromUtf8(e.what()));
        }
        throw;
    }
    CreateSettings(DataSourceParamsKeyPath(sDatabaseName))->WriteString(QStringLiteral("ERD"), sFileName);
    // The database node is rebuilt so that the tree reflects the new diagram.
    ReloadCurrentCommand();
}

void TfrmSqlEx::ERUnAssignCommand()
{
    TKqExConnection *pConnection = SelectedDatabaseConnection();
    const QString sDatabaseName = SelectedDatabaseName();
    // Without an assigned file there is nothing to release, so the user is not asked.
    if (!pConnection || sDatabaseName.isEmpty() || pConnection->ERFileName().isEmpty())
        return;
    if (AppMessageBox(QStringLiteral("ER図の割り当てを解除してよろしいですか？"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // An empty file name detaches the diagram from the connection; the stored value goes
    // afterwards, so the next connect does not bring it back.
    pConnection->LoadERObjects(QString());
    const std::unique_ptr<TSettings> params = CreateSettings(DataSourceParamsKeyPath(sDatabaseName));
    if (params->ValueExists(QStringLiteral("ERD")))
        params->DeleteValue(QStringLiteral("ERD"));
    ReloadCurrentCommand();
}

// Climbs from the selection to the nearest database node and stops there in any case. If that
// database is not connected nothing is cleared or rebuilt.
void TfrmSqlEx::ReloadCurrentCommand()
{
    for (const TDBTreeNode *pNode = m_TreeModel->Selected(); pNode; pNode = pNode->Parent()) {
        auto *pDB = dynamic_cast<TSqlExItemDB *>(pNode->Data());
        if (!pDB)
            continue;
        TKqExConnection *pConnection = pDB->Connection();
        if (!pConnection || !pConnection->Connected())
            return;
        // The caches go first, or the rebuilt node would show the lists
        // read before.
        pConnection->ClearTableListCache();
        pConnection->ClearTableColumnCache();
        pDB->SetupDBContents();
        return;
    }
}

// Moves the connections out of the pool, cuts the tree's links, then deals with the windows, and
// rebuilds the tree at the end. The moved connections are still owned by m_PurgedConnections, so a
// pointer that a window holds stays valid until the window lets go of it.
void TfrmSqlEx::PurgeConnectionCommand()
{
    if (AppMessageBox(kPurgeQuestion, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    // Kept, never disconnected: the server keeps their sessions, and nothing
    // here waits for a connection that may hang.
    for (const QString &sName : m_Connections->Names())
        if (std::shared_ptr<TKqExConnection> connection = m_Connections->Remove(sName))
            m_PurgedConnections.push_back(std::move(connection));
    // Without this the rebuilt tree would hand the connections back.
    for (const auto &[sName, pItem] : m_DatabaseTree->ItemDBs())
        pItem->SetConnection(nullptr);
    // Counts down because closing a window takes its tab away and shifts the later ones. With
    // three tabs the order is 2, 1, 0, and closing 1 moves only a tab that has been handled
    // already.
    for (int i = TabWindowCount() - 1; i >= 0; --i) {
        // The guard is inside the loop, so a window that fails does not keep the rest from being
        // released.
        try {
            TfrmKqMdiClientBase *pDocument = TabWindow(i);
            // The decision goes by the window type's text, so a type renamed elsewhere has to be
            // renamed in kClosedByPurge too.
            if (!kClosedByPurge.count(pDocument->GetWindowType()))
                pDocument->ForgetConnection();
            else if (QMdiSubWindow *pSub = SubWindowOf(pDocument))
                pSub->close();
        } catch (const std::exception &e) {
            GlobalLogger().WriteError(QString::fromUtf8(e.what()));
        }
    }
    ReloadDB();
}

// The item is disabled for the length of the call, so it cannot be started a second time
// meanwhile. Both ways out enable it again; without the catch an error would leave it grey.
void TfrmSqlEx::ODBCAdministratorCommand()
{
    menuDB_ODBC->setEnabled(false);
    try {
        OpenODBCAdministrator();
    } catch (...) {
        menuDB_ODBC->setEnabled(true);
        throw;
    }
    menuDB_ODBC->setEnabled(true);
}

// --- SQL menu ----------------------------------------------------------------

void TfrmSqlEx::CreateSqlMenu(QMenu *pMenu)
{
    AddItem(this, pMenu, "menuSqlRunHistory", QStringLiteral("SQL実行履歴..."),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H), [this] { SqlRunHistoryCommand(); });
    AddItem(this, pMenu, "menuSqlParam", QStringLiteral("SQLパラメータ(&A)..."),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), [] { ShowParameterWindow(false); });
    // The file history is loaded again each time the menu opens, so it shows the entries as they
    // are at that moment.
    connect(pMenu, &QMenu::aboutToShow, this, [this] { Guarded([this] { LoadFileHistory(); }); });
}

void TfrmSqlEx::SqlRunHistoryCommand()
{
    if (m_SqlHistoryWindow)
        m_SqlHistoryWindow();
}

// --- View menu ---------------------------------------------------------------

void TfrmSqlEx::CreateViewMenu(QMenu *pMenu)
{
    // The items are only made checkable here. Their ticks are set by menuViewClick from the state
    // of the panes, so a pane changed by other means still gets the right tick.
    AddItem(this, pMenu, "menuViewDBTreeVisible", QStringLiteral("データベースツリー(&T)"), QKeySequence(Qt::Key_F12),
        [this] { DBTreeVisibleCommand(); })
        ->setCheckable(true);
    AddItem(this, pMenu, "menuViewPropertyAndSourceVisible", QStringLiteral("オブジェクトのプロパティとソース(&P)"), {},
        [this] { ObjectInfoVisibleCommand(); })
        ->setCheckable(true);
    AddItem(this, pMenu, "menuViewConsoleVisible", QStringLiteral("コンソール画面(&C)"),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U), [this] { ConsoleVisibleCommand(); })
        ->setCheckable(true);
    AddItem(this, pMenu, "menuViewMaxViewMode", QStringLiteral("最大表示モード"), QKeySequence(Qt::Key_F11),
        [this] { MaxViewModeCommand(); })
        ->setCheckable(true);
    connect(pMenu, &QMenu::aboutToShow, this, [this] { Guarded([this] { menuViewClick(); }); });
}

void TfrmSqlEx::menuViewClick()
{
    ApplyRules(*menuView, MainMenuContext());
}

// Takes the pane's own hidden flag as the new visibility, which toggles it without a separate
// variable to keep in step.
void TfrmSqlEx::DBTreeVisibleCommand()
{
    // The splitter's handle goes with the pane.
    pnlLeft->setVisible(pnlLeft->isHidden());
    SplitterMoved();
    // Names the key that brings the tree back, as the pane itself is gone after hiding.
    SetStatusBarText(0, QStringLiteral("データベースツリーの表示と非表示を切り替えるには F12 を押します。"));
}

// A console that does not exist yet counts as hidden, so the first call asks for it to be shown.
void TfrmSqlEx::ConsoleVisibleCommand()
{
    const TfrmConsole *pConsole = TfrmConsole::Instance();
    ShowConsole(!(pConsole && pConsole->isVisible()));
}

// The flag is turned first and the toolbar, the status bar and the window state all follow from
// it, so they cannot drift apart.
void TfrmSqlEx::MaxViewModeCommand()
{
    m_bMaxViewMode = !m_bMaxViewMode;
    pnlToolbar->setVisible(!m_bMaxViewMode);
    StatusBar->setVisible(!m_bMaxViewMode);
    if (m_bMaxViewMode)
        showMaximized();
    else
        showNormal();
    // Activates the open document again after the layout has changed; with no document there is
    // nothing to do.
    if (TfrmKqMdiClientBase *pDocument = ActiveDocument())
        pDocument->FormActivate();
}

// --- Help menu ---------------------------------------------------------------

void TfrmSqlEx::CreateHelpMenu(QMenu *pMenu)
{
    // The action keeps the pointer and not a copy of the text, so pUrl must point to a constant
    // that lives as long as the menu.
    const auto page = [this, pMenu](const char *pName, const QString &sCaption, const char *pUrl,
                          const QKeySequence &Key = {}) {
        AddItem(this, pMenu, pName, sCaption, Key, [pUrl] { OpenWebPage(QString::fromLatin1(pUrl)); });
    };
    // The base name also serves as the window title. Both captured values are copies, so the
    // caller's temporaries may go.
    const auto document = [this, pMenu](const char *pName, const QString &sCaption, const QString &sBaseName,
                              bool bTranslated) {
        AddItem(this, pMenu, pName, sCaption, {},
            [this, sBaseName, bTranslated] { ShowHelpDocument(sBaseName, sBaseName, bTranslated); });
    };
    page("menuHelpTopic", QStringLiteral("ヘルプ  - Web(&H)"), HelpAddresses::kHelpTopic, QKeySequence(Qt::Key_F1));
    pMenu->addSeparator();
    page("menuHelpHomepage", QStringLiteral("Kq:SQL Dv-4 のページを開く - Web(&W)"), HelpAddresses::kHomepage);
    page("menuHelpPrivacy", QStringLiteral("プライバシーポリシーとその他の情報の扱いについて - Web(&D)"),
        HelpAddresses::kPrivacy);
    page("menuHelpDonation", QStringLiteral("寄付の募集について - Web(&D)"), HelpAddresses::kDonation);
    pMenu->addSeparator();
    page("menuHelpTwitter", QStringLiteral("X - Web"), HelpAddresses::kTwitter);
    page("menuHelpFacebook", QStringLiteral("Facebook - Web"), HelpAddresses::kFacebook);
    page("menuHelpGitHub", QStringLiteral("GitHub - Web"), HelpAddresses::kGitHub);
    pMenu->addSeparator();
    document("menuHelpReadme", QStringLiteral("readme の表示..."), QStringLiteral("readme"), true);
    document("menuHelpMcp", QStringLiteral("MCP サーバー機能の説明の表示..."), QStringLiteral("mcp"), true);
    document("menuHelpLicense", QStringLiteral("ライセンス情報の表示..."), QStringLiteral("license"), true);
    // The last argument is false, so the history opens as history.md even in a translated
    // interface.
    document("menuHelpHistory", QStringLiteral("更新履歴の表示..."), QStringLiteral("history"), false);
}

// A browser that cannot be started is reported in the log alone, and the caller learns nothing of
// it.
void TfrmSqlEx::OpenWebPage(const QString &sUrl)
{
    if (!QDesktopServices::openUrl(QUrl(sUrl)))
        GlobalLogger().WriteError(QStringLiteral("The web page could not be opened: ") + sUrl);
}

// tr returns its source text unchanged when no translation applies, so a difference means that a
// language module is loaded.
bool TfrmSqlEx::IsTranslatedUI()
{
    // The database type name stands for every text a language module
    // translates.
    return tr("データベース") != QStringLiteral("データベース");
}

void TfrmSqlEx::ShowHelpDocument(const QString &sBaseName, const QString &sTitle, bool bTranslated)
{
    // With a translated interface readme becomes readme_en.md, otherwise readme.md. The
    // conjunction binds tighter than the conditional, so both parts must hold for the English
    // file.
    const QString sSuffix = bTranslated && IsTranslatedUI() ? QStringLiteral("_en.md") : QStringLiteral(".md");
    ShowDocument(sTitle, QDir(ProgramDir()).filePath(sBaseName + sSuffix));
}

// --- Toolbar -----------------------------------------------------------------

void TfrmSqlEx::CreateToolbarButtons()
{
    // pName is the button's object name and also the name of its picture; pAction is the object
    // name of the menu action it triggers.
    struct TButton
    {
        const char *pName;
        const char *pAction;
        QStyle::StandardPixmap Icon;
        const char *pHint;
    };
    static const TButton buttons[] = {
        { "btnAddDataSource", "menuSqlAddDatabase", QStyle::SP_DriveNetIcon, "データベースの追加と削除" },
        { "btSqlRunHistory", "menuSqlRunHistory", QStyle::SP_FileDialogContentsView, "SQL実行履歴" },
        { "btnSqlParam", "menuSqlParam", QStyle::SP_FileDialogDetailedView, "SQLパラメータ" },
        { "btnDBTreeVisible", "menuViewDBTreeVisible", QStyle::SP_DirIcon, "データベースツリーの表示と非表示" },
        { "btnOption", "menuPreferenceOption", QStyle::SP_ComputerIcon, "オプション" },
        { "btWorkspace", "menuPreferenceWorkspace", QStyle::SP_DesktopIcon, "ワークスペースの起動と管理" },
        { "btHelp", "menuHelpTopic", QStyle::SP_DialogHelpButton, "ヘルプ" },
        { "btHomepage", "menuHelpHomepage", QStyle::SP_BrowserReload, "Kq:SQL Dv-4 のページを開く" },
    };
    // Buttons are 28 wide and set 30 apart, so they start at 4, 34, 64 and so on. The position
    // advances only for a button that was made, so a skipped row leaves no gap.
    int nLeft = 4;
    for (const TButton &button : buttons) {
        // Actions are found by object name in the menu bar, so the menus must be filled before
        // this runs. A row without its action gets no button.
        QAction *pAction = menuBar()->findChild<QAction *>(QLatin1String(button.pAction));
        if (!pAction)
            continue;
        auto *pButton = new TSpeedButton(pnlToolbar);
        pButton->setObjectName(QLatin1String(button.pName));
        pButton->setToolTip(QString::fromUtf8(button.pHint));
        pButton->setAutoRaise(true);
        pButton->setIcon(style()->standardIcon(button.Icon));
        pButton->setGeometry(nLeft, 4, 28, 28);
        nLeft += 30;
        // Comes after the standard icon, which thus remains whenever no picture takes its place.
        LoadPicture(pButton, QStringLiteral("Main"), QLatin1String(button.pName));
        // The click goes through the menu action, so button and menu share one command, and a
        // disabled action ignores the click.
        connect(pButton, &QToolButton::clicked, pAction, &QAction::trigger);
    }
}
