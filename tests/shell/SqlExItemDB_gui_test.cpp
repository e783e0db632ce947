/*
 * Drives database nodes of the main window's tree through connecting, closing, transactions, table
 * history and lost sessions, and checks what the user would see: node images, child texts, status
 * bar, message boxes. Start writes data source definitions, then builds the window, and Item and
 * Node look the nodes up by name afterwards. The fake tests put a fake provider in front of the
 * native one that the base fixture registers, while the server tests connect to running databases
 * or a local file. Login dialogs are answered by OnShowLoginForm and message boxes by m_Fake, so a
 * handler or answer has to be in place before the call that needs it.
 */
#include "ShellFixture.h"
#include "core/DataSet.h"
#include "core/MessageBoxFlags.h"
#include "core/VelqError.h"
#include "db/connection/DataSourceStore.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/FirebirdTestSupport.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "db/vendor/DBVendorOp_Oracle.h"
#include "db/vendor/DBVendorOp_PostgreSQL.h"
#include "settings/KqOption.h"
#include "settings/SettingsHost.h"
#include "shell/DBTreeImages.h"
#include "shell/DBTreeModel.h"
#include "shell/DatabaseTree.h"
#include "shell/DocumentStub.h"
#include "shell/SqlExConnections.h"
#include "shell/frmConsole.h"
#include "shell/frmLogin.h"
#include "shell/frmSqlEx.h"
#include "support/FakeConnectionProvider.h"
#include "support/FakeVendorConnection.h"
#include "support/QtPrinters.h"
#include "support/TestServers.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"
#include "ui/components/ProtectedPasswordEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Start points the settings here before writing any definition. The Dev in the path has to agree
// with the /WORKSPACE argument given to the window, or the window would look for its databases
// elsewhere.
const QString kDevRoot = QStringLiteral("Software\\dovrakel\\Velq(x64).Dev\\");

// Direct children only, in tree order. Grandchildren are left out, so an expanded schema adds one
// text to the list.
QStringList Children(const TDBTreeNode &Node)
{
    QStringList texts;
    for (int i = 0; i < Node.Count(); ++i)
        texts << Node.Item(i)->Text();
    return texts;
}

// A started main window of the workspace "Dev" with registered databases.
class SqlExItemDBTest : public ShellFixture
{
protected:
    // The driver is one shared instance, so delays and hooks of an earlier test are cleared here.
    // Register hands back the factory it replaces, which TearDown needs.
    void SetUp() override
    {
        ShellFixture::SetUp();
        TFakeDriver::Instance().Reset();
        m_PreviousNative = TKqNativeConnectionProvider::Register();
    }
    void TearDown() override
    {
        // The window goes first, while the provider its connections came from is still registered.
        // Events it leaves in the queue are delivered next, before the earlier factory returns.
        m_Window.reset();
        QApplication::processEvents();
        RegisterConnectionProvider(cpkInternal, m_PreviousNative);
        ShellFixture::TearDown();
    }

    TfrmSqlEx &Start(const std::vector<std::pair<QString, QString>> &Definitions)
    {
        // The order matters: the root decides where WriteDataSource stores a definition, and the
        // definitions must exist before the window is built for their nodes to be found.
        SettingsHost().m_sSettingsRoot = kDevRoot;
        for (const auto &[sName, sDefinition] : Definitions)
            WriteDataSource(sName, sDefinition);
        m_Window = std::make_unique<TfrmSqlEx>(QStringList { QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), QStringLiteral("Dev") }, false);
        m_Window->show();
        return *m_Window;
    }
    // The result of FindItemDB is dereferenced unchecked, so sName must be one of the names passed
    // to Start. Tests look the item up again after each step instead of keeping the reference.
    TSqlExItemDB &Item(const QString &sName) { return *m_Window->DatabaseTree().FindItemDB(sName); }
    TDBTreeNode &Node(const QString &sName) { return *Item(sName).GetTreeNode(); }

    std::unique_ptr<TfrmSqlEx> m_Window;

private:
    TKqConnectionProviderFactory m_PreviousNative;
};

// Over the fake driver: the node's states, the second connect, closing
// during a statement, transactions and the dropped-connection check.
class SqlExItemDBFakeTest : public SqlExItemDBTest
{
protected:
    void SetUp() override
    {
        SqlExItemDBTest::SetUp();
        // Made after the base SetUp has registered the native provider and dropped before the base
        // TearDown, so the two registrations are undone in reverse order.
        Registration.emplace();
    }
    void TearDown() override
    {
        // The window has to let go of its fake connections before the registration ends. The base
        // resets the same pointer again, which does nothing once it is empty.
        m_Window.reset();
        Registration.reset();
        SqlExItemDBTest::TearDown();
    }

    std::optional<TFakeProviderRegistration> Registration;
};

// Carries both user and password, so Connect(false, ...) can succeed in tests that install no
// login handler. Expanding a node still goes through the login dialog.
const QString kFake = QStringLiteral("__ConnectionType=Internal;ProviderName=PostgreSQL;UserName=u;SavePassword=True;Password=p");

// Follows one connect from the expanded node to every place that shows it: document, node image,
// comment, status bar and child folders.
TEST_F(SqlExItemDBFakeTest, OpeningTheNodeConnectsAndFillsIt)
{
    TfrmSqlEx &window = Start({ { QStringLiteral("Fake"), kFake } });
    bool bShown = false;
    // Stands in for the modal dialog: the return value is taken as its result, and mrOk lets the
    // connect go on with what the dialog holds.
    window.OnShowLoginForm = [&bShown](TfrmLogin &Dialog) {
        bShown = true;
        EXPECT_EQ(Dialog.UserId(), QStringLiteral("u"));
        return int(mrOk);
    };
    // The active document (the first showing's Query-1) is told of the connect.
    ASSERT_EQ(window.ActiveTabIndex(), 0);
    const auto *pDocument = dynamic_cast<const TfrmDocumentStub *>(window.TabWindow(0));
    ASSERT_NE(pDocument, nullptr);
    // Checked before the connect, so that the count of 1 afterwards can come from nothing but the
    // connect.
    EXPECT_FALSE(pDocument->Calls().contains(QStringLiteral("FormActivate")));
    ASSERT_TRUE(window.ExpandNode(&Node(QStringLiteral("Fake"))));
    EXPECT_TRUE(bShown);
    EXPECT_EQ(pDocument->Calls().count(QStringLiteral("FormActivate")), 1);
    TDBTreeNode &node = Node(QStringLiteral("Fake"));
    EXPECT_EQ(node.ImageIndex(), kImgDatabaseConnected);
    EXPECT_EQ(Item(QStringLiteral("Fake")).GetComment(), QStringLiteral("(fake_user)"));
    EXPECT_EQ(window.StatusBarText(0), QStringLiteral("FakeDB 1.0"));
    // The source is registered as "Fake"; asking for "FAKE" shows that the lookup ignores case.
    EXPECT_NE(window.GetConnection(QStringLiteral("FAKE")), nullptr);
    const QStringList children = Children(node);
    // Four fixed folders plus at least one node after them. The size is asserted first, and mid(0,
    // 4) then pins the order of the fixed ones without depending on what follows.
    ASSERT_GE(children.size(), 5);
    EXPECT_EQ(children.mid(0, 4), (QStringList { QStringLiteral("お気に入り"), QStringLiteral("最近開いたテーブル"),
                                       QStringLiteral("ER図"), QStringLiteral("管理オブジェクト") }));
    // The block held while connecting, which the next test sees as 1, has been given back.
    EXPECT_EQ(window.McpBlockCount(), 0);

    // Connected already: nothing happens, no dialog.
    bShown = false;
    // The login flag is true here, so a dialog would appear if the call got past the check for an
    // existing connection. The activation count staying at 1 shows the document is not told twice.
    Item(QStringLiteral("Fake")).Connect(true, QString(), QString());
    EXPECT_FALSE(bShown);
    EXPECT_EQ(pDocument->Calls().count(QStringLiteral("FormActivate")), 1);
}

TEST_F(SqlExItemDBFakeTest, ASecondConnectWhileConnectingAbortsSilently)
{
    TfrmSqlEx &window = Start({ { QStringLiteral("Slow"), kFake } });
    // The timer fires at 200 ms and the connect lasts 800 ms, so the second call lands about 600
    // ms before the first can finish.
    TFakeDriver::Instance().nConnectDelayMs = 800;
    bool bSecondAborted = false;
    QTimer::singleShot(200, [&] {
        // The abort is caught inside the callback because an exception must not travel through
        // Qt's event loop.
        try {
            Item(QStringLiteral("Slow")).Connect(false, QString(), QString());
        } catch (const EVelqAbort &) {
            bSecondAborted = true;
        }
        // The refused second call must leave the first one's state alone: still connecting, still
        // showing the waiting text, and one block, not two.
        EXPECT_TRUE(Item(QStringLiteral("Slow")).IsConnecting());
        EXPECT_EQ(Item(QStringLiteral("Slow")).GetComment(), QStringLiteral("接続中..."));
        EXPECT_EQ(window.McpBlockCount(), 1);
    });
    // Returns when the connect is over, yet handles events meanwhile. That is how the timer gets
    // to run inside this call, and why the locals it captures by reference are still alive.
    Item(QStringLiteral("Slow")).Connect(false, QString(), QString());
    EXPECT_TRUE(bSecondAborted);
    EXPECT_FALSE(Item(QStringLiteral("Slow")).IsConnecting());
    EXPECT_EQ(window.McpBlockCount(), 0);
}

TEST_F(SqlExItemDBFakeTest, ClosingDuringAStatementParksTheConnectionUntilItIsIdle)
{
    TfrmSqlEx &window = Start({ { QStringLiteral("Busy"), kFake } });
    Item(QStringLiteral("Busy")).Connect(false, QString(), QString());
    // Kept as a raw pointer because the window no longer gives the connection out after Close. It
    // stays usable while the connection is parked and must not be touched after
    // TryDisposeConnections has freed it.
    TKqExConnection *connection = window.GetConnection(QStringLiteral("Busy"));
    ASSERT_NE(connection, nullptr);
    bool bDone = false;
    connection->ExecuteSQLAsync(QStringLiteral("SLEEP 600"), nullptr,
        [&bDone](TKqExConnection &, std::int32_t, const QString &, std::unique_ptr<TDataSet>, quint32, quint32) { bDone = true; });
    // Close reports success at once although the statement has not ended; the node is free for a
    // new connect while the old connection waits elsewhere.
    EXPECT_TRUE(Item(QStringLiteral("Busy")).Close());
    EXPECT_EQ(window.GetConnection(QStringLiteral("Busy")), nullptr);
    EXPECT_EQ(Item(QStringLiteral("Busy")).Connection(), nullptr);
    EXPECT_EQ(Node(QStringLiteral("Busy")).ImageIndex(), kImgDatabase);
    // One child with an empty text is the placeholder of an unopened node, which keeps it
    // expandable.
    EXPECT_EQ(Children(Node(QStringLiteral("Busy"))), QStringList { QString() });
    // The cancel stopped the statement; once idle the next tick frees it.
    ASSERT_EQ(window.Connections().DisposingConnections().size(), 1u);
    // Both flags must drop: the statement and its thread end separately, and the connection can be
    // freed when neither is busy.
    ASSERT_TRUE(WaitUntil([&] { return !connection->IsBusySql() && !connection->IsBusySqlThread(); }, 5000));
    window.TryDisposeConnections();
    EXPECT_TRUE(window.Connections().DisposingConnections().empty());
}

// Two sources share one definition, so the writable and the read-only case differ in nothing but
// the choice made in the login dialog.
TEST_F(SqlExItemDBFakeTest, TransactionsOnTheNodeAndReadOnlyRefusal)
{
    TfrmSqlEx &window = Start({ { QStringLiteral("Db"), kFake }, { QStringLiteral("Ro"), kFake } });
    Item(QStringLiteral("Db")).Connect(false, QString(), QString());
    window.BeginTrans(QStringLiteral("db"));
    EXPECT_EQ(Node(QStringLiteral("Db")).ImageIndex(), kImgDatabaseInTransaction);
    // A second begin does not nest. After two calls to BeginTrans the single CommitTrans below
    // brings the node back to the plain connected image.
    window.BeginTrans(QStringLiteral("db"));
    EXPECT_TRUE(window.GetConnection(QStringLiteral("Db"))->InTransaction());
    EXPECT_EQ(Node(QStringLiteral("Db")).ImageIndex(), kImgDatabaseInTransaction);
    // Closing inside a transaction asks; No keeps everything.
    m_Fake.Answers.push_back(IDNO);
    EXPECT_THROW(Item(QStringLiteral("Db")).Close(), EVelqAbort);
    EXPECT_NE(window.GetConnection(QStringLiteral("Db")), nullptr);
    window.CommitTrans(QStringLiteral("db"));
    EXPECT_EQ(Node(QStringLiteral("Db")).ImageIndex(), kImgDatabaseConnected);

    // Read-only is chosen in the dialog and not in the definition, so this node is opened by
    // expanding it, which shows the dialog.
    window.OnShowLoginForm = [](TfrmLogin &Dialog) {
        Dialog.SetIsReadOnly(true);
        return int(mrOk);
    };
    ASSERT_TRUE(window.ExpandNode(&Node(QStringLiteral("Ro"))));
    EXPECT_EQ(Node(QStringLiteral("Ro")).ImageIndex(), kImgDatabaseReadOnly);
    try {
        window.BeginTrans(QStringLiteral("Ro"));
        // Reached if BeginTrans returns normally, which would mean the read-only connection had
        // accepted a transaction.
        FAIL();
    } catch (const EVelqError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("読み取り専用の接続ではトランザクションは開始できません"));
    }
}

TEST_F(SqlExItemDBFakeTest, ServerMessagesReachTheConsoleButNotDuringASchemaChange)
{
    TfrmSqlEx &window = Start({ { QStringLiteral("Fake"), kFake } });
    window.OnShowLoginForm = [](TfrmLogin &) {
        return int(mrOk);
    };
    ASSERT_TRUE(window.ExpandNode(&Node(QStringLiteral("Fake"))));
    auto *provider
        = dynamic_cast<TFakeConnectionProvider *>(window.GetConnection(QStringLiteral("Fake"))->ConnectionProvider());
    ASSERT_NE(provider, nullptr);
    // Pending events are run first so that a message still on its way arrives before the console
    // is read. With no console yet the result is an empty list.
    const auto lines = [] {
        QApplication::processEvents();
        return TfrmConsole::Instance() ? TfrmConsole::Instance()->InfoMessages() : QStringList();
    };
    provider->SendInfoMessage(QStringLiteral("before"));
    EXPECT_EQ(lines().last(), QStringLiteral("OK    : [Fake]: before"));

    // The server speaks while the schema node's button changes the schema
    // (the fake database lends the product's schema statement).
    TKqExConnection *connection = window.GetConnection(QStringLiteral("Fake"));
    TDBVendorOp_PostgreSQL postgres;
    TDBVendorOp *pFakeVendor = connection->VendorOp();
    // The vendor object is a local, so the connection may borrow it for the button click and no
    // longer; the fake's own one is put back before the test ends.
    connection->SetVendorOp(&postgres);
    bool bSpoke = false;
    TFakeDriver::Instance().BeforeStatement = [provider, &bSpoke](const QString &sSql) {
        // The text search_path picks out the schema statement. Other statements pass through the
        // hook without causing a message.
        if (sSql.contains(QLatin1String("search_path"))) {
            bSpoke = true;
            provider->SendInfoMessage(QStringLiteral("during"));
        }
    };
    TDBTreeNode *pOther = Node(QStringLiteral("Fake"))
                              .AddChild(QStringLiteral("other"), kImgSchema,
                                  std::make_unique<TSqlExItemSC>(
                                      nullptr, &window, QStringLiteral("Fake"), connection, QStringLiteral("other")));
    // Counted before the click, so an unchanged size afterwards means that "during" was held back.
    const qsizetype nBefore = lines().size();
    // Binds the tool buttons to the new node; the click that follows acts on the schema "other".
    window.SetupSpeedButton(pOther);
    window.findChild<QToolButton *>(QStringLiteral("btChangeSchema"))->click();
    // The hook captures bSpoke by reference and sits in the shared driver, so it has to go before
    // this function returns.
    TFakeDriver::Instance().BeforeStatement = nullptr;
    connection->SetVendorOp(pFakeVendor);
    // Guards the size check below: had the server not spoken at all, the console would be
    // unchanged too and the test would prove nothing.
    EXPECT_TRUE(bSpoke);
    EXPECT_EQ(pOther->ImageIndex(), kImgCurrentSchema);
    EXPECT_EQ(lines().size(), nBefore);

    provider->SendInfoMessage(QStringLiteral("after"));
    EXPECT_EQ(lines().last(), QStringLiteral("OK    : [Fake]: after"));
    // The console is a single shared instance, and its lines would otherwise be carried into later
    // tests.
    TfrmConsole::Destroy();
}

TEST_F(SqlExItemDBFakeTest, TableHistoryFolderFollowsTheStoredHistoryReusingItsNodes)
{
    TfrmSqlEx &window = Start({ { QStringLiteral("Fake"), kFake } });
    window.OnShowLoginForm = [](TfrmLogin &) {
        return int(mrOk);
    };
    {
        // Stored before the connect: the folder shows it at once.
        TKqExConnection history;
        history.SetDatabaseName(QStringLiteral("Fake"));
        // Added from E to A and listed from A to E, because the latest entry comes first.
        for (const char *pName : { "E", "D", "C", "B", "A" })
            history.AddTableHistory(
                QStringLiteral("s.") + QLatin1String(pName), QStringLiteral("表") + QLatin1String(pName));
    }
    ASSERT_TRUE(window.ExpandNode(&Node(QStringLiteral("Fake"))));
    TKqExConnection *connection = window.GetConnection(QStringLiteral("Fake"));
    TDBTreeNode *pFolder = Item(QStringLiteral("Fake")).TableHistoryNode();
    ASSERT_NE(pFolder, nullptr);
    EXPECT_EQ(pFolder->Text(), QStringLiteral("最近開いたテーブル"));
    EXPECT_EQ(Children(*pFolder), (QStringList { "s.A", "s.B", "s.C", "s.D", "s.E" }));
    const auto *pItem = dynamic_cast<const TSqlExItemTB *>(pFolder->Item(0)->Data());
    ASSERT_NE(pItem, nullptr);
    EXPECT_EQ(pItem->ItemName(), QStringLiteral("s.A"));
    EXPECT_EQ(pItem->GetComment(), QStringLiteral("表A"));
    EXPECT_TRUE(pItem->IsTableHistory());
    EXPECT_EQ(pFolder->Item(0)->ImageIndex(), kImgTable);

    // Three entries left in a folder of five: the first two nodes go, the
    // rest are relabelled; a selected node gives the selection to the folder.
    TDBTreeNode *pThird = pFolder->Item(2);
    window.TreeModel().Select(pFolder->Item(3));
    // Stored as s.B and s.D; the differing case here shows that entries are matched without regard
    // to it.
    connection->RemoveTableHistory(QStringLiteral("S.B"));
    connection->RemoveTableHistory(QStringLiteral("s.d"));
    // Brings the folder in line with the stored history after both removals, so five nodes shrink
    // to three in one pass.
    Item(QStringLiteral("Fake")).SetupTableHistory();
    EXPECT_EQ(Children(*pFolder), (QStringList { "s.A", "s.C", "s.E" }));
    // Compares pointers, not texts: the node object itself has to survive, with its label and
    // comment replaced.
    EXPECT_EQ(pFolder->Item(0), pThird);
    EXPECT_EQ(pFolder->Item(0)->Data()->GetComment(), QStringLiteral("表A"));
    EXPECT_EQ(window.TreeModel().Selected(), pFolder);

    connection->RemoveTableHistoryAll();
    Item(QStringLiteral("Fake")).SetupTableHistory();
    EXPECT_EQ(pFolder->Count(), 0);
}

TEST_F(SqlExItemDBFakeTest, ProductionDatabaseAsksBeforeWork)
{
    // The same connection as the other tests with the production mark appended, which the dialog
    // then reports.
    TfrmSqlEx &window = Start({ { QStringLiteral("Prod"), kFake + QStringLiteral(";__DatabaseType=production") } });
    window.OnShowLoginForm = [](TfrmLogin &Dialog) {
        EXPECT_TRUE(Dialog.ProductionDatabase());
        // The connect button stays disabled until the user ticks the production box, hence the
        // tick before mrOk.
        EXPECT_FALSE(Dialog.btConnect->isEnabled());
        Dialog.ckProductionDatabase->setChecked(true);
        return int(mrOk);
    };
    ASSERT_TRUE(window.ExpandNode(&Node(QStringLiteral("Prod"))));
    m_Fake.Answers.push_back(IDCANCEL);
    // The cancelled question surfaces as an abort, so a caller stops its work without handling a
    // return value.
    EXPECT_THROW(window.ConfirmProductionDatabase(window.GetConnection(QStringLiteral("Prod"))), EVelqAbort);
    ASSERT_FALSE(m_Fake.MessageBoxCalls.empty());
    EXPECT_TRUE(m_Fake.MessageBoxCalls.back().sText.endsWith(QStringLiteral("\r\rProd")));
}

// Oracle has no server here: the node connects to the fake vendor server,
// which answers the password-expiry query.
TEST_F(SqlExItemDBTest, OpeningAnOracleDatabaseWarnsOfAnExpiringPassword)
{
    TFakeVendorConnection fake(nullptr, QStringLiteral("__ConnectionType=Internal;ProviderName=Oracle"), false);
    fake.Server().ProviderType = iptOracle;
    TfrmSqlEx &window = Start({ { QStringLiteral("Ora"),
        QStringLiteral("__ConnectionType=Internal;ProviderName=Oracle;UserName=u;SavePassword=True;Password=p") } });
    window.OnShowLoginForm = [](TfrmLogin &) {
        return int(mrOk);
    };
    // The option is global to the process; it is changed in each round and put back after the
    // loop.
    const qint32 nSavedDays = GlobalOption().OracleNotifyPasswordLockDays;
    const QString sQuery = QStringLiteral("select EXPIRY_DATE - sysdate from USER_USERS");
    // Days are rounded up and the limit is inclusive: 2.5 is shown as 3, 0.2 as 1, and 7.0 still
    // warns at a limit of 7 while 7.5 does not. A limit of 0 switches the check off.
    const struct
    {
        qint32 nNotifyDays;
        QVariant Days; // null: the user's password never expires
        const char *pWarning; // none: no message
    } cases[] = {
        { 7, 2.5, "パスワードの有効期限が近づいています。(あと 3 日)" },
        { 7, 7.0, "パスワードの有効期限が近づいています。(あと 7 日)" },
        { 7, 0.2, "パスワードの有効期限が近づいています。(あと 1 日)" },
        { 7, 7.5, nullptr },
        { 7, QVariant(), nullptr },
        { 0, 2.5, nullptr },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Days.toString().toStdString() + " of " + std::to_string(c.nNotifyDays));
        GlobalOption().OracleNotifyPasswordLockDays = c.nNotifyDays;
        fake.Server().AnswerQuery(
            QStringLiteral("USER_USERS"), TCannedResult().Column(QStringLiteral("D"), ftFloat).Row({ c.Days }));
        // Statements and message boxes of the previous round are dropped, so the checks below see
        // just what this connect caused.
        fake.Server().ClearStatements();
        m_Fake.MessageBoxCalls.clear();
        ASSERT_TRUE(Item(QStringLiteral("Ora")).Open());
        ASSERT_TRUE(m_Fake.SqlErrorCalls.empty());
        ASSERT_TRUE(dynamic_cast<TDBVendorOp_Oracle *>(window.GetConnection(QStringLiteral("Ora"))->VendorOp()));
        // With a limit of 0 the query is not even sent; in the other rounds it is, including those
        // that end without a warning.
        EXPECT_EQ(fake.Server().Sqls().contains(sQuery), c.nNotifyDays != 0);
        if (c.pWarning) {
            ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
            EXPECT_EQ(m_Fake.MessageBoxCalls[0].sText, QString::fromUtf8(c.pWarning));
            EXPECT_EQ(m_Fake.MessageBoxCalls[0].nFlags, MB_OK | MB_ICONEXCLAMATION);
        } else {
            EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());
        }
        // The expiry check belongs to connecting, so the node is closed to make the next round's
        // Open connect again.
        ASSERT_TRUE(Item(QStringLiteral("Ora")).Close());
    }
    GlobalOption().OracleNotifyPasswordLockDays = nSavedDays;
}

// ---- Live servers

class SqlExItemDBServerTest : public SqlExItemDBTest
{
protected:
    // Connects the node through the login dialog and expands it.
    TDBTreeNode &OpenWithLogin(TfrmSqlEx &Window, const QString &sName, const QString &sPassword)
    {
        // The password is captured by value because the handler stays in the window after this
        // function has returned.
        Window.OnShowLoginForm = [sPassword](TfrmLogin &Dialog) {
            Dialog.SetPassword(sPassword);
            return int(mrOk);
        };
        EXPECT_TRUE(Window.ExpandNode(&Node(sName)));
        return Node(sName);
    }
    // Holds for any product. It returns void because the ASSERT macros leave by a plain return.
    void ExpectConnectedNode(TfrmSqlEx &Window, const QString &sName, const QString &sCurrentSchema)
    {
        TDBTreeNode &node = Node(sName);
        TKqExConnection *connection = Window.GetConnection(sName.toLower());
        ASSERT_NE(connection, nullptr);
        EXPECT_EQ(node.ImageIndex(), kImgDatabaseConnected);
        // Name and version are read from the connection, so the check does not depend on the
        // release the server runs.
        EXPECT_EQ(Window.StatusBarText(0), connection->GetRDBMSName() + u' ' + connection->GetRDBMSVersion());
        // Without a user id there is nothing to put in parentheses, so the comment goes unchecked.
        if (!connection->GetUserId().isEmpty()) {
            EXPECT_EQ(Item(sName).GetComment(), QStringLiteral("(") + connection->GetUserId() + u')');
        }
        const QStringList children = Children(node);
        EXPECT_TRUE(children.contains(QStringLiteral("お気に入り")));
        EXPECT_TRUE(children.contains(QStringLiteral("最近開いたテーブル")));
        EXPECT_TRUE(children.contains(QStringLiteral("ER図")));
        EXPECT_TRUE(children.contains(QStringLiteral("管理オブジェクト")));
        ASSERT_TRUE(Item(sName).CurrentSchemaNode());
        EXPECT_EQ(Item(sName).CurrentSchemaNode()->Text(), sCurrentSchema);
        if (sCurrentSchema != QLatin1String("<default>")) {
            EXPECT_EQ(Item(sName).CurrentSchemaNode()->ImageIndex(), kImgCurrentSchema);
            EXPECT_EQ(Item(sName).CurrentSchemaNode()->Data()->GetComment(), QStringLiteral("<カレントスキーマ>"));
        }
        EXPECT_EQ(Window.McpBlockCount(), 0);
    }
};

// Saves no password in the definition, so the tests have to supply it through the login handler.
QString Internal(const QString &sDefinition)
{
    return QStringLiteral("__ConnectionType=Internal;SavePassword=False;") + sDefinition;
}

TEST_F(SqlExItemDBServerTest, PostgreSQLFromTheNodeWrongPasswordDropAndClose)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    const QString sDefinition = Internal(velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), pg));
    // Three nodes on one server: Pg loses its session, PgAdmin ends it, and PgWrong fails to log
    // in without disturbing the others.
    TfrmSqlEx &window = Start({ { QStringLiteral("Pg"), sDefinition }, { QStringLiteral("PgAdmin"), sDefinition },
        { QStringLiteral("PgWrong"), sDefinition } });
    OpenWithLogin(window, QStringLiteral("Pg"), pg.Password());
    ExpectConnectedNode(window, QStringLiteral("Pg"), QStringLiteral("public"));

    // A wrong password: the error dialog, then a silent abort.
    window.OnShowLoginForm = [](TfrmLogin &Dialog) {
        Dialog.SetPassword(QStringLiteral("not-the-password"));
        return int(mrOk);
    };
    EXPECT_FALSE(window.ExpandNode(&Node(QStringLiteral("PgWrong"))));
    ASSERT_EQ(m_Fake.SqlErrorCalls.size(), 1u);
    EXPECT_EQ(m_Fake.SqlErrorCalls[0].sTitle, QStringLiteral("データベース接続でエラーが発生しました。"));
    EXPECT_TRUE(m_Fake.SqlErrorCalls[0].sSql.isEmpty());
    EXPECT_EQ(Node(QStringLiteral("PgWrong")).ImageIndex(), kImgDatabase);
    EXPECT_EQ(window.McpBlockCount(), 0);

    // The server drops the session: the next check closes the node once.
    OpenWithLogin(window, QStringLiteral("PgAdmin"), pg.Password());
    TKqExConnection *victim = window.GetConnection(QStringLiteral("Pg"));
    TKqExConnection *admin = window.GetConnection(QStringLiteral("PgAdmin"));
    ASSERT_TRUE(victim && admin);
    // The backend's process id has to be read while the session lives; the admin connection uses
    // it to name the session to end.
    const QString sPid = victim->Query1(QStringLiteral("select pg_backend_pid()"));
    // The server ends the session before the terminate returns (it only
    // signals it without the time to wait).
    ASSERT_EQ(admin->Query1(QStringLiteral("select pg_terminate_backend(%1, 20000)::text").arg(sPid)), QStringLiteral("true"));
    // The client notices the loss when it next uses the connection, so one statement is sent to
    // fail before the check runs.
    EXPECT_ANY_THROW(victim->ExecuteSQL(QStringLiteral("select 1")));
    m_Fake.MessageBoxCalls.clear();
    // The first check may abort after reporting. The second must find nothing left to report,
    // which the count of exactly one message box confirms.
    try {
        window.CheckDatabaseConnections();
    } catch (const EVelqAbort &) {
    }
    window.CheckDatabaseConnections();
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].sText,
        QStringLiteral("データベース接続がサーバー（または通信経路）側の問題により切断されました。: Pg"));
    EXPECT_EQ(Node(QStringLiteral("Pg")).ImageIndex(), kImgDatabase);
    EXPECT_EQ(window.GetConnection(QStringLiteral("Pg")), nullptr);

    // Closing during a long statement parks the connection until it is idle.
    bool bDone = false;
    // The statement would run for 30 seconds and the wait below gives up after 10, so the test
    // passes only if closing really cancels it.
    admin->ExecuteSQLAsync(QStringLiteral("select pg_sleep(30)"), nullptr,
        [&bDone](TKqExConnection &, std::int32_t, const QString &, std::unique_ptr<TDataSet>, quint32, quint32) { bDone = true; });
    ASSERT_TRUE(Item(QStringLiteral("PgAdmin")).Close());
    ASSERT_EQ(window.Connections().DisposingConnections().size(), 1u);
    ASSERT_TRUE(WaitUntil([&] { return !admin->IsBusySql() && !admin->IsBusySqlThread(); }, 10000));
    window.TryDisposeConnections();
    EXPECT_TRUE(window.Connections().DisposingConnections().empty());
}

TEST_F(SqlExItemDBServerTest, MariaDBFromTheNode)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    TfrmSqlEx &window = Start({ { QStringLiteral("Maria"), Internal(velqtest::NativeServerDefinition(QStringLiteral("MySQL"), my)) } });
    OpenWithLogin(window, QStringLiteral("Maria"), my.Password());
    // For this product the current schema is the database named in the connection.
    ExpectConnectedNode(window, QStringLiteral("Maria"), my.Database());
}

TEST_F(SqlExItemDBServerTest, FirebirdFromTheNodeHasTheDefaultSchema)
{
    VELQ_TEST_SERVER(fb, velqtest::kFirebird);
    const QString sFile = QDir(fb.Value(QStringLiteral("dir"))).filePath(QStringLiteral("connect_node.fdb"));
    // A file left by an earlier run would make the creation fail. A missing file is fine, as the
    // result of remove is not used.
    QFile::remove(sFile);
    CreateFirebirdDatabase(QStringLiteral("%1/%2:%3").arg(fb.Host()).arg(fb.Port()).arg(sFile), fb.User(), fb.Password());
    // A fatal failure inside a helper ends the helper alone, so it has to be asked for here before
    // going on without a database.
    ASSERT_FALSE(HasFatalFailure());
    TfrmSqlEx &window = Start({ { QStringLiteral("Fire"), Internal(velqtest::NativeServerDefinition(QStringLiteral("Interbase"), fb, sFile)) } });
    OpenWithLogin(window, QStringLiteral("Fire"), fb.Password());
    ExpectConnectedNode(window, QStringLiteral("Fire"), QStringLiteral("<default>"));
}

TEST_F(SqlExItemDBServerTest, SQLiteFromTheNode)
{
    QTemporaryDir dir;
    // The directory is new, so the file does not exist yet; CreateForce=True has the connect
    // create it.
    TfrmSqlEx &window = Start({ { QStringLiteral("Lite"),
        Internal(QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + dir.filePath(QStringLiteral("lite.db"))) } });
    OpenWithLogin(window, QStringLiteral("Lite"), QString());
    ASSERT_NE(window.GetConnection(QStringLiteral("lite")), nullptr);
    EXPECT_EQ(Node(QStringLiteral("Lite")).ImageIndex(), kImgDatabaseConnected);
    // Just the presence of a current schema node is checked, not its name.
    EXPECT_TRUE(Item(QStringLiteral("Lite")).CurrentSchemaNode());
}

} // namespace
