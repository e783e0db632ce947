/*
 * Drives the real main window's menus against a fake database driver and test settings, with
 * message boxes, file dialogs and web links caught by the test. The MainMenu fixture writes two
 * data sources, opens the window and offers helpers to select or connect a node, to open a menu
 * and to read item states. Item states are brought up to date when a menu is about to show, so
 * most tests call Open before reading them. Whatever is registered for the whole process, such as
 * providers, handlers and NLS_LANG, has to be put back, since later tests run in the same process.
 */
#include "ShellFixture.h"
#include "core/MessageBoxFlags.h"
#include "core/VelqError.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/DataSourceStore.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"
#include "shell/DBTreeImages.h"
#include "shell/DBTreeModel.h"
#include "shell/DatabaseTree.h"
#include "shell/DocumentStub.h"
#include "shell/SqlExConnections.h"
#include "shell/frmConsole.h"
#include "shell/frmSqlEx.h"
#include "sql/SqlDirectives.h"
#include "support/FakeConnectionProvider.h"
#include "support/LogCapture.h"
#include "support/PopupShot.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <QUrl>

#include <optional>

namespace {

const QString kDevRoot = QStringLiteral("Software\\dovrakel\\Velq(x64).Dev\\");
// User and password are in the definition with saving on, so a connect has all it needs without
// asking for a login.
const QString kFake
    = QStringLiteral("__ConnectionType=Internal;ProviderName=PostgreSQL;UserName=u;SavePassword=True;Password=p");

// A PostgreSQL vendor whose comment support a test chooses.
class TPgVendor : public TDBVendorOp
{
public:
    TDBVendorFamily VendorFamily() const override { return dvfPostgreSQL; }
    // Comments are the only function supported, so anything else asked of this vendor is answered
    // with no.
    bool IsSupport(TKqExConnection &, TDBOpFunctionId FunctionId) override { return FunctionId == dbfSetComment; }
};

// A diagram that loads any file but one starting with "broken".
class TFakeERDocument : public IERDocument
{
public:
    void OpenDocument(QIODevice &Stream, const QString &) override
    {
        // peek looks at the first six bytes without consuming them. The exception stands for a
        // file that cannot be parsed, and its text must turn up in the message box.
        if (Stream.peek(6) == "broken")
            throw EVelqError(QStringLiteral("not a diagram"));
    }
    qsizetype ObjectCount() const override { return 0; }
    const IEREntity *EntityAt(qsizetype) const override { return nullptr; }
};

// Replaces the file dialog. An empty answer acts as Cancel, and sShownWith keeps the file name the
// dialog was opened with, before the answer overwrites it.
class TScriptedOpenDialog : public TOpenTextFileDialog
{
public:
    QString sAnswer;
    QString sShownWith;
    bool Execute(QWidget *) override
    {
        sShownWith = FileName;
        if (sAnswer.isEmpty())
            return false;
        FileName = sAnswer;
        return true;
    }
};

// The links a test's https handler receives.
class TUrlRecorder : public QObject
{
    Q_OBJECT
public:
    QStringList Urls;
public slots:
    // QDesktopServices calls its handler by slot name, so this has to be a slot of a QObject with
    // Q_OBJECT. That is also why the moc file is included at the end.
    void Open(const QUrl &Url) { Urls << Url.toString(); }
};

// A language module that translates the database type name only.
class TEnglishTranslator : public QTranslator
{
public:
    // The base class calls itself empty as long as no file is loaded, but this translator has its
    // one text built in.
    bool isEmpty() const override { return false; }
    // A null string means no translation, so every other text falls back to its source. The one
    // translated word is enough for the window to choose the English documents.
    QString translate(const char *, const char *pSource, const char *, int) const override
    {
        return QString::fromUtf8(pSource) == QStringLiteral("データベース") ? QStringLiteral("Database") : QString();
    }
};

// The menus' layout as names: "-" for a separator, "name>" before the items
// of a submenu and "<" after them.
QStringList Layout(const QMenu &Menu)
{
    // A submenu calls Layout again for its own items, so nesting of any depth comes out as one
    // flat list, for example "menuDBAi>", "menuDBAiLogicalName", "<".
    QStringList ssNames;
    for (const QAction *pAction : Menu.actions()) {
        if (pAction->isSeparator())
            ssNames << QStringLiteral("-");
        else if (pAction->menu())
            ssNames << pAction->menu()->objectName() + u'>' << Layout(*pAction->menu()) << QStringLiteral("<");
        else
            ssNames << pAction->objectName();
    }
    return ssNames;
}

class MainMenu : public ShellFixture
{
protected:
    void SetUp() override
    {
        // What the window finds at its start (its options may set another).
        m_StartNlsLang = qEnvironmentVariableIsSet("NLS_LANG") ? std::optional(qgetenv("NLS_LANG")) : std::nullopt;
        ShellFixture::SetUp();
        TFakeDriver::Instance().Reset();
        // The provider registered before is kept so that TearDown can put it back.
        m_PreviousNative = TKqNativeConnectionProvider::Register();
        m_Registration.emplace();
        // Has to come before the data sources are written and the window is built, or they would
        // use another settings root.
        SettingsHost().m_sSettingsRoot = kDevRoot;
        WriteDataSource(QStringLiteral("pg"), kFake);
        WriteDataSource(QStringLiteral("other"), kFake);
        // The arguments are those of a program start, with the program name first. The workspace
        // Dev goes with the ".Dev" at the end of the settings root.
        m_Window = std::make_unique<TfrmSqlEx>(
            QStringList { QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), QStringLiteral("Dev") }, false);
        m_Window->show();
    }
    void TearDown() override
    {
        // The window goes first because its connections still use the registered provider. Pending
        // events are run next, and only then are the registrations taken back, the fake one before
        // the previous provider is restored.
        m_Window.reset();
        TfrmConsole::Destroy();
        QApplication::processEvents();
        m_Registration.reset();
        RegisterConnectionProvider(cpkInternal, m_PreviousNative);
        // Set by the diagram test only, but cleared here so that it does not outlast a test that
        // ends early.
        TKqExConnection::SetERDocumentFactory(nullptr);
        ShellFixture::TearDown();
    }

    // The name must belong to a data source written in SetUp, since the result is dereferenced
    // unchecked.
    TSqlExItemDB &Item(const QString &sName) { return *m_Window->DatabaseTree().FindItemDB(sName); }
    void Select(const QString &sName) { m_Window->TreeModel().Select(Item(sName).GetTreeNode()); }
    // Connects the node directly, without the menu, and then selects it, because the menu's state
    // follows the selection. The reference belongs to the window and lasts only as long as the
    // window keeps the connection.
    TKqExConnection &Connect(const QString &sName)
    {
        Item(sName).Connect(false, QString(), QString());
        Select(sName);
        return *m_Window->GetConnection(sName);
    }
    QMenu &Menu(const char *pName) { return *m_Window->menuBar()->findChild<QMenu *>(QLatin1String(pName)); }
    QAction &Action(const char *pName)
    {
        auto *pAction = m_Window->menuBar()->findChild<QAction *>(QLatin1String(pName));
        // Reports a wrong name by its text; the next line would otherwise crash without a hint.
        EXPECT_NE(pAction, nullptr) << pName;
        return *pAction;
    }
    // Opens a menu as the user does: its state is set then.
    void Open(const char *pMenu) { emit Menu(pMenu).aboutToShow(); }
    // caption | key | enabled | checked, for each item.
    QStringList States(std::initializer_list<const char *> Names)
    {
        QStringList ssStates;
        for (const char *pName : Names) {
            const QAction &action = Action(pName);
            // For example "閉じる(&C)|F10|off". An item counts as on only if it is visible and
            // enabled, so a hidden one reads as off. The fourth part is added for checkable items
            // alone, "|x" or "|_".
            ssStates << QStringLiteral("%1|%2|%3%4")
                            .arg(action.text(), action.shortcut().toString(),
                                action.isVisible() && action.isEnabled() ? QStringLiteral("on") : QStringLiteral("off"),
                                action.isCheckable() ? (action.isChecked() ? QStringLiteral("|x") : QStringLiteral("|_"))
                                                     : QString());
        }
        return ssStates;
    }
    QString WriteProgramFile(const QString &sName, const QByteArray &Data)
    {
        // Written to the program folder, where the help documents are looked for as well.
        QFile file(QDir(ProgramFolder()).filePath(sName));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Data);
        return file.fileName();
    }

    // Declared before the window and therefore destroyed after it, as a connection may still hold
    // a pointer to this vendor.
    TPgVendor m_Vendor;
    std::unique_ptr<TfrmSqlEx> m_Window;
    // An empty optional means the variable was not set at all, which is kept apart from set but
    // empty.
    std::optional<QByteArray> m_StartNlsLang;

private:
    TKqConnectionProviderFactory m_PreviousNative;
    std::optional<TFakeProviderRegistration> m_Registration;
};

TEST_F(MainMenu, DatabaseMenuHoldsItsRowsInOrder)
{
    // The order is part of the check, as are separators and the nesting of the submenus.
    EXPECT_EQ(Layout(Menu("menuDB")),
        (QStringList { "menuDBOpen", "menuDBClose", "-", "menuDBTransactionList", "menuDBTranStartCommit",
            "menuDBTranRollback", "menuDBRunSqlScript", "menuDBBatchExport", "menuDBBatchImport",
            "menuDBTableSpecification", "menuDBTableSpecificationCSV", "menuDBDataPump", "menuDBCompareSchema",
            "menuDBCreateTable", "menuDBImportWithCreateTable", "menuDBObjectSource", "menuDBAi>",
            "menuDBAiLogicalName", "<", "menuDBER>", "menuDBERReverse", "menuDBERReverseOther>",
            "menuDBERReverseOtherCybozuKintone", "<", "-", "menuDBERAssign", "menuDBERUnAssign", "<", "menuDBShowControlPanel",
            "menuDBReloadCurrent", "menuDBChangeCurrentSchema", "-", "menuSqlAddDatabase", "menuDBReload",
            "menuDBStatus", "-",
            "menuDB_ODBC", "menuDBUseAsyncSQL", "-", "menuDBPurgeConnection" }));
    EXPECT_EQ(Layout(Menu("menuSQL")), (QStringList { "menuSqlRunHistory", "menuSqlParam" }));
    EXPECT_EQ(Layout(Menu("menuView")),
        (QStringList { "menuViewDBTreeVisible", "menuViewPropertyAndSourceVisible", "menuViewConsoleVisible",
            "menuViewMaxViewMode" }));
    EXPECT_EQ(Menu("menuDBER").title(), QStringLiteral("ER図"));
}

TEST_F(MainMenu, DatabaseItemsByState)
{
    // The order matters: the three items whose text never changes stand at positions 5 to 7, where
    // the expected lists get them inserted.
    const auto items = { "menuDBOpen", "menuDBClose", "menuDBERAssign", "menuDBERUnAssign", "menuDBReloadCurrent",
        "menuDBReload", "menuDBUseAsyncSQL", "menuDBPurgeConnection", "menuDBBatchImport",
        "menuDBImportWithCreateTable" };
    const QStringList fixed = { "すべてのデータベース情報の再読み込み||on", "非同期クエリーを利用(&A)||on|x",
        "全DB接続の破棄（切断せずに破棄）||on" };
    // Inserts in rising order, so each index is already the final one: a list of seven changing
    // entries becomes one of ten. A new item in the list above would shift these numbers.
    auto expected = [&](QStringList ssChanging) {
        ssChanging.insert(5, fixed[0]);
        ssChanging.insert(6, fixed[1]);
        ssChanging.insert(7, fixed[2]);
        return ssChanging;
    };

    Open("menuDB");
    EXPECT_EQ(States(items),
        expected({ "開く(&O)|F9|off", "閉じる(&C)|F10|off", "ER図の割り当て(&E)...||off", "ER図の割り当て解除...||off",
            "データベース情報の再読み込み|Ctrl+Shift+F5|off", "連続インポート(&I)...||off",
            "CSV/TSVファイルからテーブル作成（インポート） ...||off" }))
        << "none selected";

    Select(QStringLiteral("pg"));
    Open("menuDB");
    EXPECT_EQ(States(items),
        expected({ "データベース を開く(&O)|F9|on", "データベース を閉じる(&C)|F10|off", "ER図の割り当て(&E)...||off",
            "ER図の割り当て解除...||off", "データベース情報の再読み込み|Ctrl+Shift+F5|off", "連続インポート(&I)...||off",
            "CSV/TSVファイルからテーブル作成（インポート） ...||off" }))
        << "unconnected";

    TKqExConnection &connection = Connect(QStringLiteral("pg"));
    // Set after connecting, since there is no connection to set it on before. Read-only and
    // comment support together show that batch import is off while importing into a new table
    // stays on.
    connection.SetVendorOp(&m_Vendor);
    connection.SetIsReadOnly(true);
    Open("menuDB");
    EXPECT_EQ(States(items),
        expected({ "データベース を開く(&O)|F9|on", "データベース を閉じる(&C)|F10|on", "ER図の割り当て(&E)...||on",
            "ER図の割り当て解除...||off", "データベース情報の再読み込み - pg|Ctrl+Shift+F5|on",
            "連続インポート(&I)...||off", "CSV/TSVファイルからテーブル作成（インポート） ...||on" }))
        << "read-only PostgreSQL";
    EXPECT_TRUE(Menu("menuDBER").menuAction()->isVisible());

    // Writes pictures of the opened menus for looking at; nothing is compared here.
    SavePopupShot(Menu("menuDB"), *m_Window, QStringLiteral("main-menu-database.png"), &Menu("menuDBER"));
    SavePopupShot(Menu("menuSQL"), *m_Window, QStringLiteral("main-menu-sql.png"));
    SavePopupShot(Menu("menuView"), *m_Window, QStringLiteral("main-menu-view.png"));
    SavePopupShot(Menu("menuHelp"), *m_Window, QStringLiteral("main-menu-help.png"));
}

TEST_F(MainMenu, OpenAndCloseAreOffWhileTheDatabaseConnects)
{
    // The connect takes 600 ms and the timer fires after 150 ms, so the states are read in the
    // middle of it. That works only because Connect keeps processing events while it waits;
    // otherwise the list would stay empty and the comparison fail.
    TFakeDriver::Instance().nConnectDelayMs = 600;
    Select(QStringLiteral("pg"));
    QStringList ssWhileConnecting;
    QTimer::singleShot(150, [&] {
        Open("menuDB");
        ssWhileConnecting = States({ "menuDBOpen", "menuDBClose" });
    });
    Item(QStringLiteral("pg")).Connect(false, QString(), QString());
    EXPECT_EQ(ssWhileConnecting, (QStringList { "データベース を開く(&O)|F9|off", "データベース を閉じる(&C)|F10|off" }));
}

TEST_F(MainMenu, ShortcutActsByTheCurrentStateNotTheLastShownOne)
{
    // The menu last showed nothing selected, so Open was off then.
    Open("menuDB");
    ASSERT_FALSE(Action("menuDBOpen").isEnabled());
    // Counted before the key press, so that exactly one new tab can be proved.
    const int nTabs = m_Window->TabWindowCount();
    const QString sFile = WriteProgramFile(QStringLiteral("f.sql"), "select 1");
    // A file favourite is put straight under the root and selected without opening the menu again.
    // The Open item therefore still carries the disabled state from before.
    TDBTreeNode *pNode = m_Window->TreeModel().Root()->AddChild(QStringLiteral("f.sql"), kImgFileFavorite,
        std::make_unique<TSqlExItemFile>(nullptr, m_Window.get(), QStringLiteral("pg"), nullptr, sFile));
    m_Window->TreeModel().Select(pNode);
    m_Window->activateWindow();
    // Shortcuts are handled only in the active window, so the key press has to wait for the
    // activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_Window.get()));
    // A disabled action ignores its key. The file opens only if the state is worked out anew when
    // the key arrives.
    QTest::keyClick(m_Window.get(), Qt::Key_F9);
    EXPECT_EQ(m_Window->TabWindowCount(), nTabs + 1);
    EXPECT_EQ(m_Window->TabWindow(m_Window->ActiveTabIndex())->GetFileName(), sFile);
}

TEST_F(MainMenu, CloseAndReloadCurrentRebuildTheDatabaseNode)
{
    TKqExConnection &connection = Connect(QStringLiteral("pg"));
    TDBTreeNode *pNode = Item(QStringLiteral("pg")).GetTreeNode();
    // With the children removed by hand, finding at least four afterwards proves that the reload
    // built them again, and the connection must have stayed open meanwhile.
    pNode->DeleteChildren();
    Open("menuDB");
    Action("menuDBReloadCurrent").trigger();
    EXPECT_GE(pNode->Count(), 4);
    EXPECT_TRUE(connection.Connected());

    Open("menuDB");
    Action("menuDBClose").trigger();
    // After closing, the node shows the plain database picture again and the window no longer
    // knows a connection of that name. The reference taken above must not be used from here on.
    EXPECT_EQ(pNode->ImageIndex(), kImgDatabase);
    EXPECT_EQ(m_Window->GetConnection(QStringLiteral("pg")), nullptr);
}

TEST_F(MainMenu, AssigningADiagramLoadsItStoresItAndShowsItOnTheERNode)
{
    // Each assignment asks the factory for a fresh document, so a failed load cannot spoil the one
    // already in place.
    TKqExConnection::SetERDocumentFactory([] { return std::make_unique<TFakeERDocument>(); });
    const QString sGood = WriteProgramFile(QStringLiteral("model.kqer"), "# Kq:ER FORMAT:21");
    const QString sBroken = WriteProgramFile(QStringLiteral("broken.kqer"), "broken");
    TKqExConnection &connection = Connect(QStringLiteral("pg"));
    auto dialog = std::make_unique<TScriptedOpenDialog>();
    // Taken before the move: the window owns the dialog from then on, and the test keeps steering
    // it through this reference.
    TScriptedOpenDialog &scripted = *dialog;
    m_Window->ERAssignDialog = std::move(dialog);
    // Opens the settings anew on each call, so it shows what was really stored and not a value
    // held by the connection.
    const auto storedERD = [] {
        return CreateSettings(DataSourceParamsKeyPath(QStringLiteral("pg")))->ReadString(QStringLiteral("ERD"), QString());
    };
    // Searches the children by type, as the diagram node's place is of no interest. A missing node
    // gives a text of its own, which cannot be mistaken for an empty comment.
    const auto erNodeComment = [this] {
        const TDBTreeNode *pNode = Item(QStringLiteral("pg")).GetTreeNode();
        for (int i = 0; i < pNode->Count(); ++i)
            if (dynamic_cast<TSqlExItemERD *>(pNode->Item(i)->Data()))
                return pNode->Item(i)->Data()->GetComment();
        return QStringLiteral("no ER node");
    };

    // Cancelled: nothing changes.
    Action("menuDBERAssign").trigger();
    EXPECT_TRUE(connection.ERFileName().isEmpty());

    scripted.sAnswer = sGood;
    Action("menuDBERAssign").trigger();
    EXPECT_EQ(connection.ERFileName(), sGood);
    EXPECT_NE(connection.ERDocument(), nullptr);
    EXPECT_EQ(storedERD(), sGood);
    EXPECT_EQ(erNodeComment(), QStringLiteral("<model.kqer>"));

    // A file that does not load: its error, and the assignment stays.
    scripted.sAnswer = sBroken;
    Action("menuDBERAssign").trigger();
    // The dialog starts from the file assigned now, not from the one being chosen.
    EXPECT_EQ(scripted.sShownWith, sGood);
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_TRUE(m_Fake.MessageBoxCalls[0].sText.contains(QStringLiteral("not a diagram")));
    // Connection and settings both still name the good file, so the new one has to be loaded
    // before anything is replaced.
    EXPECT_EQ(connection.ERFileName(), sGood);
    EXPECT_EQ(storedERD(), sGood);

    // Unassigning asks: No keeps it, Yes removes it.
    m_Fake.Answers = { IDNO, IDYES };
    // The item was off while no diagram was assigned, and trigger does nothing on a disabled
    // action, so the menu is opened first to refresh it.
    Open("menuDB");
    ASSERT_TRUE(Action("menuDBERUnAssign").isEnabled());
    Action("menuDBERUnAssign").trigger();
    EXPECT_EQ(connection.ERFileName(), sGood);
    Action("menuDBERUnAssign").trigger();
    EXPECT_EQ(m_Fake.MessageBoxCalls.back().sText, QStringLiteral("ER図の割り当てを解除してよろしいですか？"));
    EXPECT_EQ(m_Fake.MessageBoxCalls.back().nFlags, MB_YESNO | MB_ICONQUESTION);
    EXPECT_TRUE(connection.ERFileName().isEmpty());
    EXPECT_EQ(connection.ERDocument(), nullptr);
    EXPECT_TRUE(storedERD().isEmpty());
    EXPECT_EQ(erNodeComment(), QString());
}

TEST_F(MainMenu, PurgeAbandonsEveryConnectionWithoutDisconnecting)
{
    TKqExConnection &connection = Connect(QStringLiteral("pg"));
    ASSERT_GE(m_Window->TabWindowCount(), 1);
    auto *pEditor = dynamic_cast<TfrmDocumentStub *>(m_Window->TabWindow(0));
    ASSERT_NE(pEditor, nullptr);
    // A table tab depends on the connection, whereas the editor tab merely uses it. After the
    // purge the first has to go and the second stays, having been told to forget the connection.
    TfrmKqMdiClientBase *pTable = m_Window->OpenTable(&connection, QStringLiteral("public.t"));
    // Becomes null by itself when the widget is deleted, so it may be asked later whichever way
    // the tab was closed.
    QPointer<QWidget> table = pTable;
    const int nTabs = m_Window->TabWindowCount();

    m_Fake.Answers = { IDCANCEL };
    Action("menuDBPurgeConnection").trigger();
    // Cancel must leave both the connection and the tabs untouched.
    EXPECT_EQ(m_Window->Connections().Count(), 1);
    EXPECT_EQ(m_Window->TabWindowCount(), nTabs);

    Action("menuDBPurgeConnection").trigger();
    EXPECT_EQ(m_Fake.MessageBoxCalls.back().nFlags, MB_OKCANCEL | MB_ICONQUESTION);
    EXPECT_EQ(m_Window->Connections().Count(), 0);
    ASSERT_EQ(m_Window->PurgedConnections().size(), 1u);
    // The very same object has to be kept in the purged list, still connected. Destroying it could
    // disconnect, which is what the purge is meant to avoid.
    EXPECT_EQ(m_Window->PurgedConnections()[0].get(), &connection);
    EXPECT_TRUE(connection.Connected());
    EXPECT_TRUE(pEditor->Calls().contains(QStringLiteral("ForgetConnection")));
    // Closing may be finished only by posted events, so they are run before looking at the table
    // tab, which may be deleted or just hidden.
    QApplication::processEvents();
    EXPECT_TRUE(table.isNull() || !table->isVisible());
    EXPECT_EQ(Item(QStringLiteral("pg")).Connection(), nullptr);
    EXPECT_EQ(Item(QStringLiteral("pg")).GetTreeNode()->ImageIndex(), kImgDatabase);
}

TEST_F(MainMenu, AsyncQueriesToggleAndShowTheirCheck)
{
    // Asynchronous queries are on at the start, so the first trigger switches them off and the
    // second restores them.
    Action("menuDBUseAsyncSQL").trigger();
    EXPECT_FALSE(m_Window->UseAsyncSQL());
    Open("menuDB");
    EXPECT_FALSE(Action("menuDBUseAsyncSQL").isChecked());
    Action("menuDBUseAsyncSQL").trigger();
    EXPECT_TRUE(m_Window->UseAsyncSQL());
}

TEST_F(MainMenu, ViewKeysToggleTheTreeTheConsoleAndMaximumView)
{
    m_Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_Window.get()));
    QTest::keyClick(m_Window.get(), Qt::Key_F12);
    EXPECT_FALSE(m_Window->DatabaseTreeVisible());
    EXPECT_EQ(m_Window->StatusBarText(0),
        QStringLiteral("データベースツリーの表示と非表示を切り替えるには F12 を押します。"));
    Open("menuView");
    EXPECT_FALSE(Action("menuViewDBTreeVisible").isChecked());
    // The toolbar button and F12 work on one common state: what the key has hidden the button
    // brings back.
    m_Window->findChild<QToolButton *>(QStringLiteral("btnDBTreeVisible"))->click();
    EXPECT_TRUE(m_Window->DatabaseTreeVisible());

    // The console window is created on first use, so its instance is checked before it is asked
    // whether it is visible.
    QTest::keyClick(m_Window.get(), Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_NE(TfrmConsole::Instance(), nullptr);
    EXPECT_TRUE(TfrmConsole::Instance()->isVisible());
    Open("menuView");
    EXPECT_TRUE(Action("menuViewConsoleVisible").isChecked());
    Action("menuViewConsoleVisible").trigger();
    EXPECT_FALSE(TfrmConsole::Instance()->isVisible());

    // The console shown before may have taken the activation, and F11 would then not reach the
    // main window.
    m_Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_Window.get()));
    QTest::keyClick(m_Window.get(), Qt::Key_F11);
    EXPECT_TRUE(m_Window->MaxViewMode());
    // isHidden asks for the toolbar's own flag, so the answer does not depend on the state of its
    // parents.
    EXPECT_TRUE(m_Window->findChild<QWidget *>(QStringLiteral("pnlToolbar"))->isHidden());
    Open("menuView");
    EXPECT_TRUE(Action("menuViewMaxViewMode").isChecked());
    Action("menuViewMaxViewMode").trigger();
    EXPECT_FALSE(m_Window->MaxViewMode());
    EXPECT_FALSE(m_Window->findChild<QWidget *>(QStringLiteral("pnlToolbar"))->isHidden());
}

TEST_F(MainMenu, SqlItemsOpenTheHistoryAndTheParameterWindow)
{
    int nHistory = 0;
    m_Window->RegisterSqlHistoryWindow([&nHistory] { ++nHistory; });
    QList<bool> parameterCalls;
    // The handler is shared by the whole process and the lambda refers to a local list. It is
    // therefore put back before the checks, so that no later call can reach a list that is gone.
    const TShowParameterWindowHandler previous
        = SetShowParameterWindowHandler([&parameterCalls](bool bModal) { parameterCalls << bModal; });
    Action("menuSqlRunHistory").trigger();
    m_Window->findChild<QToolButton *>(QStringLiteral("btSqlRunHistory"))->click();
    Action("menuSqlParam").trigger();
    m_Window->findChild<QToolButton *>(QStringLiteral("btnSqlParam"))->click();
    SetShowParameterWindowHandler(previous);
    EXPECT_EQ(nHistory, 2);
    // One entry for the menu and one for the button, both false: neither opens the parameter
    // window modally.
    EXPECT_EQ(parameterCalls, (QList<bool> { false, false }));
}

TEST_F(MainMenu, HelpPagesOpenOurAddresses)
{
    TUrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "Open");
    for (const char *pName : { "menuHelpTopic", "menuHelpHomepage", "menuHelpPrivacy", "menuHelpDonation",
             "menuHelpTwitter", "menuHelpFacebook", "menuHelpGitHub" })
        Action(pName).trigger();
    m_Window->findChild<QToolButton *>(QStringLiteral("btHelp"))->click();
    m_Window->findChild<QToolButton *>(QStringLiteral("btHomepage"))->click();
    // Taken back before the recorder goes out of scope, and before the assertion that might leave
    // the test early.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    // Seven menu items and two toolbar buttons. The last three menu items are only counted, not
    // compared by address.
    ASSERT_EQ(recorder.Urls.size(), 9);
    EXPECT_EQ(recorder.Urls.mid(0, 4),
        (QStringList { "https://velq.dovrakel.example/help/", "https://velq.dovrakel.example/",
            "https://velq.dovrakel.example/privacy/", "https://dovrakel.example/donation/" }));
    // The two buttons come last and must lead to the same pages as the first two menu items.
    EXPECT_EQ(recorder.Urls.mid(7), recorder.Urls.mid(0, 2));
    EXPECT_EQ(Action("menuHelpTopic").shortcut(), QKeySequence(Qt::Key_F1));
}

TEST_F(MainMenu, ARefusedWebPageIsLogged)
{
    TLogCapture log;
    // An opening bracket in the host announces an IPv6 address and is never closed, so the address
    // cannot be parsed. The refusal has to leave exactly one error line that names it.
    TfrmSqlEx::OpenWebPage(QStringLiteral("https://[broken"));
    const QStringList ssErrors = log.Lines(QStringLiteral("E"));
    ASSERT_EQ(ssErrors.size(), 1);
    EXPECT_TRUE(ssErrors[0].contains(QStringLiteral("https://[broken")));
}

TEST_F(MainMenu, OpeningAMenuClosesTheTabList)
{
    for (const char *pName : { "menuDB", "menuSQL", "menuTool", "menuView", "menuSetting", "menuHelp" }) {
        // Opened anew for every menu, since the menu before has just closed it.
        m_Window->btTabListClick();
        ASSERT_TRUE(m_Window->TabList()->isVisible()) << pName;
        Open(pName);
        EXPECT_FALSE(m_Window->TabList()->isVisible()) << pName;
    }
}

TEST_F(MainMenu, HelpDocumentsFollowTheLanguageAndReportAMissingFile)
{
    // Each file contains its own name as a heading, so the text in the viewer tells which file was
    // opened.
    for (const char *pName : { "readme.md", "readme_en.md", "history.md" })
        WriteProgramFile(QString::fromLatin1(pName), QByteArray("# ") + pName);
    QStringList ssShown;
    // The hook receives the finished viewer and records its title and text, so the documents can
    // be checked one after the other.
    m_Window->OnShowDocumentViewer = [&ssShown](QDialog &Viewer) {
        ssShown << Viewer.windowTitle() + QStringLiteral(": ")
                + Viewer.findChild<QTextBrowser *>(QStringLiteral("Browser"))->toPlainText().trimmed();
    };

    Action("menuHelpReadme").trigger();
    TEnglishTranslator english;
    QCoreApplication::installTranslator(&english);
    // The same item now shows readme_en.md, so the language is looked up on each call and not once
    // at the start. The history is still history.md with the translator installed.
    Action("menuHelpReadme").trigger();
    Action("menuHelpHistory").trigger();
    // No license_en.md beside the program: the viewer's own file error.
    Action("menuHelpLicense").trigger();
    QCoreApplication::removeTranslator(&english);
    EXPECT_EQ(ssShown,
        (QStringList { "readme: readme.md", "readme: readme_en.md", "history: history.md" }));
    // The missing licence gives one message box and adds nothing to the list of shown documents.
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_TRUE(m_Fake.MessageBoxCalls[0].sText.contains(QStringLiteral("license_en.md")));
}

TEST_F(MainMenu, OptionsButtonAppliesTheOptionsAgainAfterTheDialog)
{
    const std::optional<QByteArray> startNlsLang = m_StartNlsLang;
    auto *pEditor = dynamic_cast<TfrmDocumentStub *>(m_Window->TabWindow(m_Window->ActiveTabIndex()));
    ASSERT_NE(pEditor, nullptr);
    // Has to be called before the dialog is opened, as opening blocks until it closes. The timer
    // then fires inside the dialog's own event loop, where the active modal widget is the dialog
    // to reject.
    const auto closeDialog = [] {
        QTimer::singleShot(0, [] {
            if (auto *pDialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                pDialog->reject();
        });
    };

    // The dialog's Cancel reads the stored options back.
    GlobalOption().OracleNlsLang = QStringLiteral("JAPANESE_JAPAN.AL32UTF8");
    GlobalOption().SaveOption();
    closeDialog();
    m_Window->findChild<QToolButton *>(QStringLiteral("btnOption"))->click();
    // The option reaches the process environment although the dialog was cancelled, because the
    // options are applied again after it closes, whatever the answer. The active editor is told
    // once through FormActivate.
    EXPECT_EQ(qgetenv("NLS_LANG"), QByteArray("JAPANESE_JAPAN.AL32UTF8"));
    EXPECT_EQ(pEditor->Calls().count(QStringLiteral("FormActivate")), 1);

    // Emptied: back to the value the program started with.
    GlobalOption().OracleNlsLang.clear();
    GlobalOption().SaveOption();
    closeDialog();
    Action("menuPreferenceOption").trigger();
    // A start value that was set but empty counts the same as not set, so the variable must then
    // be absent.
    EXPECT_EQ(qEnvironmentVariableIsSet("NLS_LANG"), startNlsLang.has_value() && !startNlsLang->isEmpty());
    EXPECT_EQ(qgetenv("NLS_LANG"), startNlsLang.value_or(QByteArray()));
    // The environment belongs to the whole test process, so the exact start value is put back,
    // including an empty one.
    if (startNlsLang)
        qputenv("NLS_LANG", *startNlsLang);
    else
        qunsetenv("NLS_LANG");
}

} // namespace

#include "MainMenu_gui_test.moc"
