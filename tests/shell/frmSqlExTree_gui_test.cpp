/*
 * Tests how the main window's database tree starts, connects, filters, paints and reports its
 * nodes, for the most part on a fake vendor connection that needs no server. Start registers
 * databases and opens the window, Connect hands the fake connection to one node, and tests then
 * add table or schema nodes below it by hand. Table lists come from a callback on the fake server,
 * which a test can make return fixed names, block or throw. The tree items hold plain pointers to
 * the fake connection, so the window has to go before it. The tests of the sample database build
 * their own windows and use the native driver.
 */
#include "shell/frmSqlEx.h"

#include "core/VelqError.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/DataSourceStore.h"
#include "db/connection/TableList.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "settings/KqOption.h"
#include "shell/CatalogWait.h"
#include "shell/DBTreeImages.h"
#include "shell/DBTreeModel.h"
#include "shell/DBTreeView.h"
#include "shell/DatabaseTree.h"
#include "shell/StartupSequence.h"

#include "ShellFixture.h"
#include "support/FakeVendorConnection.h"
#include "support/LogCapture.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Databases are registered under this root before the window exists. Its end has to agree with the
// workspace name that Start passes, or the window would not find them.
const QString kDevRoot = QStringLiteral("Software\\dovrakel\\Velq(x64).Dev\\");

QStringList Args(const QString &sWorkspace)
{
    return { QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), sWorkspace };
}

// Lists the captions of the direct children only. The list is also empty when the tree has no top
// node, so an empty result covers both cases.
QStringList TopNames(TfrmSqlEx &Window)
{
    QStringList ssNames;
    const TDBTreeNode *pRoot = Window.TreeModel().Root()->GetFirstChild();
    for (int i = 0; pRoot && i < pRoot->Count(); ++i)
        ssNames << pRoot->Item(i)->Text();
    return ssNames;
}

// Stands in for the catalog. For schema "S" it lists S.ORDERS, S.CUSTOMER and S.ITEMS, names
// chosen so that a filter such as "ord" leaves exactly one.
std::unique_ptr<TTableList> Tables(const QString &sSchema)
{
    auto list = std::make_unique<TTableList>();
    for (const char *pName : { "ORDERS", "CUSTOMER", "ITEMS" })
        list->AddTableInfo(sSchema + QLatin1Char('.') + QString::fromLatin1(pName), sSchema, QString::fromLatin1(pName),
                           false, false, false, false, true);
    return list;
}

// A started main window of the workspace "Dev" with registered databases
// and a fake connection to hand to a node.
class frmSqlExTree : public ShellFixture
{
protected:
    // The native driver is registered for the tests that create the sample database; the others
    // get their connection from Connect.
    void SetUp() override
    {
        ShellFixture::SetUp();
        m_PreviousNative = TKqNativeConnectionProvider::Register();
    }
    void TearDown() override
    {
        // The window goes first because its tree items point to the fake connection.
        m_Window.reset();
        // Stays null in tests that never call Connect, which then have no work to wait for.
        if (m_pDb)
            // A worker left running by a cancelled wait finishes first.
            while (m_pDb->Connection().IsBusySql())
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Freed only once the connection is idle, since a worker would otherwise go on using a
        // destroyed object.
        m_FakeConnection.reset();
        RegisterConnectionProvider(cpkInternal, m_PreviousNative);
        ShellFixture::TearDown();
    }

    // The settings root and the data sources have to be in place before the window is built,
    // because it fills its tree from them while starting. The window must also be shown, or the
    // checks on button visibility would all answer false.
    TfrmSqlEx &Start(const QStringList &ssDatabases)
    {
        SettingsHost().m_sSettingsRoot = kDevRoot;
        for (const QString &sName : ssDatabases)
            WriteDataSource(sName, QStringLiteral("__ConnectionType=Internal;ProviderName=Fake"));
        m_Window = std::make_unique<TfrmSqlEx>(Args(QStringLiteral("Dev")), false);
        m_Window->show();
        return *m_Window;
    }

    // The database's node with the fake connection handed to it.
    TDBTreeNode *Connect(const QString &sName)
    {
        // Call this once per test: a second call would destroy the connection that the first node
        // still points to.
        m_FakeConnection = std::make_unique<TFakeVendorConnection>(&m_Vendor);
        m_pDb = m_FakeConnection.get();
        TSqlExItemDB *pItem = m_Window->DatabaseTree().FindItemDB(sName);
        // The item receives a plain pointer; the fixture stays the owner.
        pItem->SetConnection(&m_pDb->Connection());
        // Set by hand because the connection is handed over without the window's own opening
        // command, and the transaction test later compares this image.
        pItem->GetTreeNode()->SetImageIndex(kImgDatabaseConnected);
        return pItem->GetTreeNode();
    }

    // A schema node below a database node, as connecting makes it.
    TDBTreeNode *AddSchema(TDBTreeNode *pDatabase, const QString &sSchema)
    {
        TDBTreeNode *pNode = pDatabase->AddChild(sSchema, kImgSchema);
        pNode->SetData(std::make_unique<TSqlExItemSC>(nullptr, m_Window.get(), QStringLiteral("fake"),
                                                      &m_pDb->Connection(), sSchema));
        // Gives the node a child so that it can be expanded before its content is loaded. After
        // ExpandNode, child 0 is the filter line and no longer this one.
        pNode->AddChild(QStringLiteral("#dummy"));
        return pNode;
    }

    // A database with schema "S" of three tables, expanded, with the filter
    // box of the schema opened by a click on its filter line.
    TDBTreeNode *SchemaWithOpenFilterBox()
    {
        Start({ QStringLiteral("db") });
        TDBTreeNode *pDatabase = Connect(QStringLiteral("db"));
        // Has to be set before the schema is expanded, since expanding it asks for the table list.
        m_pDb->Server().OnTableList = &Tables;
        TDBTreeNode *pSchema = AddSchema(pDatabase, QStringLiteral("S"));
        pDatabase->Expand();
        // EXPECT is used and not ASSERT because the latter returns without a value, which does not
        // compile in a method that returns one.
        EXPECT_TRUE(m_Window->ExpandNode(pSchema));
        // Lets the view finish its layout, so that the rectangle asked for next is the real place
        // of the filter line.
        QApplication::processEvents();
        TDBTreeView *pView = m_Window->DatabaseTreeView();
        const QRect line = pView->visualRect(m_Window->TreeModel().IndexOf(pSchema->Item(0)));
        // Sent to the viewport because visualRect answers in the viewport's coordinates.
        QTest::mouseClick(pView->viewport(), Qt::LeftButton, {}, line.center());
        return pSchema;
    }

    // The button must exist, as the result of the lookup is used without a check. A button counts
    // as visible only if the widgets around it are shown too.
    bool Visible(const char *pButton) const
    {
        return m_Window->findChild<QToolButton *>(QString::fromLatin1(pButton))->isVisible();
    }

    // Declared before the connection that keeps a pointer to it: members are destroyed in reverse
    // order, so it outlives the connection.
    TDBVendorOp m_Vendor;
    std::unique_ptr<TFakeVendorConnection> m_FakeConnection;
    // The same object as m_FakeConnection; null until Connect has run.
    TFakeVendorConnection *m_pDb = nullptr;
    std::unique_ptr<TfrmSqlEx> m_Window;
    TKqConnectionProviderFactory m_PreviousNative;
};

} // namespace

// Starts the workspace twice on the same settings. The first window lives in an inner block so
// that it has closed the sample's file before the test deletes it.
TEST_F(frmSqlExTree, SampleWorkspaceStartsWithTheSampleDatabaseOnce)
{
    const QString sFile = DataFolder() + QStringLiteral("/dovrakel/Velq(x64).Sample/sample.sqlite3");
    {
        TfrmSqlEx window(Args(QStringLiteral("Sample")), false);
        EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());
        EXPECT_EQ(TopNames(window), QStringList { QStringLiteral("Sample") });
        EXPECT_TRUE(window.TreeModel().Root()->GetFirstChild()->Expanded());
        ASSERT_TRUE(QFileInfo::exists(sFile));
    }
    // A second start makes nothing, even when the user removed the sample.
    QFile::remove(sFile);
    DeleteDataSource(QStringLiteral("Sample"));
    // Without this the second start could still be served the removed entry from memory.
    ClearDataSourceCache();
    TfrmSqlEx window(Args(QStringLiteral("Sample")), false);
    // An empty tree and no new file together show that the first start is remembered apart from
    // both the data source and the file.
    EXPECT_TRUE(TopNames(window).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(sFile));
}

TEST_F(frmSqlExTree, AFailedSampleLeavesNothingAndTheStepShowsIt)
{
    // Without the built-in driver the sample cannot be made.
    const TKqConnectionProviderFactory native = RegisterConnectionProvider(cpkInternal, {});
    // The constructor is expected to finish despite the failure, which is reported through a
    // message box. The driver was replaced by an empty factory just before.
    TfrmSqlEx window(Args(QStringLiteral("Sample")), false);
    // Put back straight after the constructor, ahead of the assertion that may leave the test.
    RegisterConnectionProvider(cpkInternal, native);
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].sText,
              StartupStepErrorText(QStringLiteral("登録されたデータベースのロード"),
                                   QStringLiteral("driver not available on this system: SQLite")));
    const QString sFolder = DataFolder() + QStringLiteral("/dovrakel/Velq(x64).Sample/");
    EXPECT_FALSE(QFileInfo::exists(sFolder + QStringLiteral("sample.sqlite3")));
    // Both names are checked, so that a half-made file under the ".creating" name would be noticed
    // as well.
    EXPECT_FALSE(QFileInfo::exists(sFolder + QStringLiteral("sample.sqlite3.creating")));
    EXPECT_TRUE(TopNames(window).isEmpty());
}

// Checks which of the small buttons show for a node, depending on its connection, a running
// transaction and whether its row can be seen.
TEST_F(frmSqlExTree, NodeButtonsFollowTheConnectionAndHideOutOfView)
{
    QStringList ssNames { QStringLiteral("db") };
    // With 61 databases the list is longer than the view, which the scrolling step at the end
    // needs. Numbers are padded to two digits: 7 gives "z07".
    for (int i = 0; i < 60; ++i)
        ssNames << QStringLiteral("z%1").arg(i, 2, 10, QLatin1Char('0'));
    TfrmSqlEx &window = Start(ssNames);
    TDBTreeNode *pNode = Connect(QStringLiteral("db"));

    window.SetupSpeedButton(pNode);
    EXPECT_TRUE(Visible("btTransStart"));
    EXPECT_TRUE(Visible("btReload"));
    EXPECT_FALSE(Visible("btTransCommit"));
    EXPECT_FALSE(Visible("btChangeSchema"));

    // Started on the connection directly, so the window hears nothing of it until SetupSpeedButton
    // is called again.
    m_pDb->Connection().BeginTrans();
    window.SetupSpeedButton(pNode);
    EXPECT_FALSE(Visible("btTransStart"));
    EXPECT_TRUE(Visible("btTransCommit"));
    EXPECT_TRUE(Visible("btTransRollback"));
    EXPECT_TRUE(Visible("btReload"));
    m_pDb->Connection().RollbackTrans();

    // An unconnected database shows none.
    window.SetupSpeedButton(window.DatabaseTree().FindItemDB(QStringLiteral("z00"))->GetTreeNode());
    EXPECT_FALSE(Visible("btTransStart"));
    EXPECT_FALSE(Visible("btReload"));

    // Scrolled out of the view, the node shows none.
    TDBTreeView *pView = window.DatabaseTreeView();
    // Scrolling to the end pushes "db" out of sight. Its connection is unchanged, so only the
    // position can be why the buttons disappear.
    pView->verticalScrollBar()->setValue(pView->verticalScrollBar()->maximum());
    QApplication::processEvents();
    window.SetupSpeedButton(pNode);
    EXPECT_FALSE(Visible("btTransStart"));
    EXPECT_FALSE(Visible("btReload"));
}

TEST_F(frmSqlExTree, TransactionButtonsStartCommitAndRollBack)
{
    TfrmSqlEx &window = Start({ QStringLiteral("db") });
    TDBTreeNode *pNode = Connect(QStringLiteral("db"));
    TKqExConnection &connection = m_pDb->Connection();
    // Places the buttons for the node before clicking, since they are shared by the whole tree and
    // serve the node they were last set up for.
    const auto click = [&](const char *pButton) {
        window.SetupSpeedButton(pNode);
        m_Window->findChild<QToolButton *>(QString::fromLatin1(pButton))->click();
    };
    // The steps build on each other: the state left by one is the start of the next, and the
    // commit count runs on. It reads 0, 1, 1, 1, so the final rollback must not count as a commit.
    const struct
    {
        const char *pButton;
        bool bInTransaction;
        int nImage;
        int nCommits;
    } steps[] = {
        { "btTransStart", true, kImgDatabaseInTransaction, 0 },
        { "btTransCommit", false, kImgDatabaseConnected, 1 },
        { "btTransStart", true, kImgDatabaseInTransaction, 1 },
        { "btTransRollback", false, kImgDatabaseConnected, 1 },
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.pButton);
        click(step.pButton);
        EXPECT_EQ(connection.InTransaction(), step.bInTransaction);
        EXPECT_EQ(pNode->ImageIndex(), step.nImage);
        EXPECT_EQ(m_pDb->Server().nCommits, step.nCommits);
        // Read without another call of SetupSpeedButton, so the click itself has to have switched
        // the buttons.
        EXPECT_EQ(Visible("btTransCommit"), step.bInTransaction);
        EXPECT_EQ(Visible("btTransStart"), !step.bInTransaction);
    }
    // Commit and rollback ask as the menu commands do (answered Yes).
    EXPECT_EQ(m_Fake.MessageTexts(),
        (QStringList { QStringLiteral("コミットしますか？ - db"), QStringLiteral("ロールバックしますか？ - db") }));

    // The start command leaves a read-only connection alone.
    m_Fake.MessageBoxCalls.clear();
    // The earlier messages were cleared just above, so the empty list at the end shows that the
    // refusal comes without a message box.
    connection.SetIsReadOnly(true);
    click("btTransStart");
    EXPECT_FALSE(connection.InTransaction());
    EXPECT_EQ(pNode->ImageIndex(), kImgDatabaseConnected);
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());
}

// Opens a table node first while the connection is busy and then twice while it is idle, and
// follows the tab count.
TEST_F(frmSqlExTree, TableNodeOpensItsWindowOnceAndRefusesABusyConnection)
{
    TfrmSqlEx &window = Start({ QStringLiteral("db") });
    TDBTreeNode *pDatabase = Connect(QStringLiteral("db"));
    TDBTreeNode *pTable = pDatabase->AddChild(QStringLiteral("T"), kImgTable);
    pTable->SetData(std::make_unique<TSqlExItemTB>(nullptr, &window, QStringLiteral("db"), &m_pDb->Connection(),
                                                   QStringLiteral("S.T")));
    TSqlExItem &table = *pTable->Data();

    {
        // The reservation lasts until the end of this block. Open is refused inside it and works
        // again after it.
        const TKqBusyReservation busy = m_pDb->Connection().ReserveBusy();
        EXPECT_FALSE(table.Open());
    }
    // The first showing opened Query-1.
    EXPECT_EQ(window.TabWindowCount(), 1);
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].sText, QStringLiteral("SQLが実行中のため、この処理を行うことができません。"));

    EXPECT_TRUE(table.Open());
    ASSERT_EQ(window.TabWindowCount(), 2);
    // Puts another tab in front: Query-1 has index 0, the table 1 and the new editor 2. Opening
    // the table again must return to index 1 and leave the count at 3.
    window.NewSqlEditor();
    EXPECT_EQ(window.ActiveTabIndex(), 2);
    EXPECT_TRUE(table.Open());
    EXPECT_EQ(window.TabWindowCount(), 3);
    EXPECT_EQ(window.ActiveTabIndex(), 1);
}

TEST_F(frmSqlExTree, DownInTheFilterBoxAppliesTheFilterAndMovesTheSelection)
{
    TDBTreeNode *pSchema = SchemaWithOpenFilterBox();
    // Six children: the filter line at index 0, the table folder at index 1, and the other
    // folders.
    ASSERT_EQ(pSchema->Count(), 6);
    QLineEdit *pBox = m_Window->FilterBox();
    ASSERT_TRUE(pBox->isVisible());
    QTest::keyClicks(pBox, QStringLiteral("ord"));
    // Down has to apply the text first and only then move on, so the folder already shows its
    // filtered count when it is selected. Of the three tables only ORDERS contains "ord", whatever
    // the case, hence "(1)".
    QTest::keyClick(pBox, Qt::Key_Down);

    // The cast is valid because AddSchema gave the node exactly this type of data.
    auto *pItem = static_cast<TSqlExItemSC *>(pSchema->Data());
    EXPECT_EQ(pItem->Filter(), QStringLiteral("ord"));
    EXPECT_EQ(pSchema->Item(1)->Text(), QStringLiteral("テーブル (1)"));
    EXPECT_EQ(m_Window->TreeModel().Selected(), pSchema->Item(1));
    EXPECT_FALSE(pBox->isVisible());
}

TEST_F(frmSqlExTree, AnInvalidFilterIsLoggedAndTheNodesStay)
{
    TDBTreeNode *pSchema = SchemaWithOpenFilterBox();
    // Created after the filter box is open, so that lines logged while the window was starting are
    // not caught.
    TLogCapture log;
    // Between the slashes stands an opened group without its end, which is not a valid regular
    // expression.
    QTest::keyClicks(m_Window->FilterBox(), QStringLiteral("/(/"));
    QTest::keyClick(m_Window->FilterBox(), Qt::Key_Return);
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());
    const QStringList ssDebug = log.Lines(QStringLiteral("D"));
    ASSERT_FALSE(ssDebug.isEmpty());
    EXPECT_TRUE(ssDebug.last().startsWith(QStringLiteral("フィルターの設定でエラーが発生しました。 : "))) << ssDebug.last().toStdString();
    // The same six children as before, so the failed filter has not emptied the schema.
    EXPECT_EQ(pSchema->Count(), 6);
    // The text is kept as entered even though it could not be applied.
    EXPECT_EQ(static_cast<TSqlExItemSC *>(pSchema->Data())->Filter(), QStringLiteral("/(/"));
}

// The table list is read on a worker while the main thread waits and keeps handling events. The
// first wait is ended by Esc while the work is still blocked; the second ends because the work
// throws.
TEST_F(frmSqlExTree, CatalogWaitKeepsTimersRunningAndEscEndsIt)
{
    TfrmSqlEx &window = Start({ QStringLiteral("db") });
    Connect(QStringLiteral("db"));
    // The work runs until the test lets it go (or long past any wait).
    std::mutex mutex;
    std::condition_variable released;
    bool bRelease = false;
    // Atomic because the worker sets it while the main thread reads it.
    std::atomic<bool> bWorkEnded { false };
    // Runs on the worker and refers to locals of this test, so the test must not return or replace
    // the callback while it is still running.
    m_pDb->Server().OnTableList = [&](const QString &sSchema) {
        {
            std::unique_lock lock(mutex);
            // The limit of 20 seconds keeps a failed test from hanging for good. The predicate
            // covers a release that comes before the wait begins.
            released.wait_for(lock, std::chrono::seconds(20), [&bRelease] { return bRelease; });
        }
        bWorkEnded.store(true);
        return Tables(sSchema);
    };
    // Esc comes from a timer of the main thread once it has ticked a few
    // times during the wait.
    int nTicks = 0;
    QTimer ticker;
    ticker.setInterval(100);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // Compared with == so that Esc is sent once, on the fourth tick, about 400 ms into the
        // wait. That the ticks arrive at all shows that timers keep running.
        if (++nTicks == 4)
            QTest::keyClick(window.DatabaseTreeView(), Qt::Key_Escape);
    });
    ticker.start();
    TKqExConnection &connection = m_pDb->Connection();
    EXPECT_THROW(WaitForCatalogWork(connection, [&connection] { connection.CreateTableList(QStringLiteral("S"), true, true); }),
                 EVelqAbort);
    // The worker is still held back here, so a true value would mean that the wait had sat the
    // work out instead of ending on Esc.
    EXPECT_FALSE(bWorkEnded.load()) << "the wait lasted until the work ended";
    EXPECT_GE(nTicks, 4);
    ticker.stop();
    {
        // The flag is set under the mutex that the worker's wait checks it with; otherwise the
        // notification could fall between its check and its sleep and be missed.
        const std::lock_guard lock(mutex);
        bRelease = true;
    }
    released.notify_all();

    // A finished wait hands the work's error on.
    while (connection.IsBusySql())
        QTest::qWait(20);
    // Replaced only after the loop above saw the connection idle, since until then the worker was
    // still inside the old callback.
    m_pDb->Server().OnTableList = [](const QString &) -> std::unique_ptr<TTableList> {
        throw EVelqError(QStringLiteral("catalog unreadable"));
    };
    // The first request has finished by now and may have left its list in the cache. Without
    // clearing it, the new callback might not be asked and nothing would be thrown.
    connection.ClearTableListCache();
    EXPECT_THROW(WaitForCatalogWork(connection, [&connection] { connection.CreateTableList(QStringLiteral("S"), true, true); }),
                 EVelqError);
}

// The definition dialogs write a colour as "$" and eight hexadecimal digits
// (00BBGGRR); the tree paints that mark beside the database's node.
TEST_F(frmSqlExTree, PaintsTheColourMarkTheDefinitionDialogsWrite)
{
    // The sources are written here and not by Start, whose definitions carry no colour. The root
    // has to be set before they are written.
    SettingsHost().m_sSettingsRoot = kDevRoot;
    const QString sBase = QStringLiteral("__ConnectionType=Internal;ProviderName=Fake");
    // Read as 00BBGGRR, this has blue FF and the rest 00, so the expected colour is (0, 0, 255).
    WriteDataSource(QStringLiteral("blue"), sBase + QStringLiteral(";__Color=$00FF0000"));
    // Plain decimal numbers are accepted too: 255 is 000000FF, which is red FF and so (255, 0, 0).
    WriteDataSource(QStringLiteral("decimal"), sBase + QStringLiteral(";__Color=255"));
    // This value means that no colour is set: the model answers an invalid colour.
    WriteDataSource(QStringLiteral("none"), sBase + QStringLiteral(";__Color=$1FFFFFFF"));
    TfrmSqlEx &window = Start({});
    QApplication::processEvents();
    TDBTreeView *pView = window.DatabaseTreeView();
    const QImage image = pView->viewport()->grab().toImage();
    const struct
    {
        const char *szName;
        QColor Expected;
    } cases[] = {
        { "blue", QColor(0, 0, 255) },
        { "decimal", QColor(255, 0, 0) },
        { "none", QColor() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.szName);
        const TDBTreeNode *pNode = window.DatabaseTree().FindItemDB(QString::fromLatin1(c.szName))->GetTreeNode();
        const QModelIndex index = window.TreeModel().IndexOf(pNode);
        EXPECT_EQ(index.data(TDBTreeModel::ColorRole).value<QColor>(), c.Expected);
        // Without a colour there is no mark to look for, so the pixel check is skipped.
        if (!c.Expected.isValid())
            continue;
        const QRect rect = pView->visualRect(index);
        ASSERT_TRUE(rect.isValid());
        const qreal dpr = image.devicePixelRatio();
        // The rectangle is in logical units but the image in device pixels, so both coordinates
        // are scaled: at a ratio of 1.5, x = 2 becomes 3 and y = 30 becomes 45. The mark is
        // sampled near the left edge, at half the height of the row.
        EXPECT_EQ(image.pixelColor(QPoint(int(2 * dpr), int(rect.center().y() * dpr))), c.Expected);
    }
}

TEST_F(frmSqlExTree, ScriptsSeeTheSelectedNodesConnectionAndItemName)
{
    TfrmSqlEx &window = Start({ QStringLiteral("db"), QStringLiteral("other") });
    // With nothing selected the name has no value at all, which differs from an empty name.
    window.TreeModel().Select(nullptr);
    EXPECT_EQ(window.SelectedDatabaseConnection(), nullptr);
    EXPECT_EQ(window.SelectedItemName(), std::nullopt);

    // A table node of an expanded schema.
    TDBTreeNode *pDatabase = Connect(QStringLiteral("db"));
    m_pDb->Server().OnTableList = &Tables;
    TDBTreeNode *pSchema = AddSchema(pDatabase, QStringLiteral("S"));
    pDatabase->Expand();
    ASSERT_TRUE(window.ExpandNode(pSchema));
    TDBTreeNode *pTable = nullptr;
    // The table's node is found by its full name and not by its caption. It exists only because
    // the schema was expanded before.
    for (TDBTreeNode *pNode : window.TreeModel().AllNodes())
        if (pNode->Data() && pNode->Data()->ItemName() == u"S.ORDERS")
            pTable = pNode;
    ASSERT_NE(pTable, nullptr);
    // The folder lies between table and schema, so the schema is two levels up.
    ASSERT_EQ(pTable->Parent()->Parent(), pSchema);
    window.TreeModel().Select(pTable);
    EXPECT_EQ(window.SelectedDatabaseConnection(), &m_pDb->Connection());
    EXPECT_EQ(window.SelectedItemName(), QStringLiteral("S.ORDERS"));
    // The nearest node with a connection answers for one without.
    pTable->Data()->SetConnection(nullptr);
    EXPECT_EQ(window.SelectedDatabaseConnection(), &m_pDb->Connection());

    // This database is registered but was never connected, so it has a name to report and no
    // connection. The connection of the neighbouring "db" must not be given in its place.
    window.TreeModel().Select(window.DatabaseTree().FindItemDB(QStringLiteral("other"))->GetTreeNode());
    EXPECT_EQ(window.SelectedDatabaseConnection(), nullptr);
    EXPECT_EQ(window.SelectedItemName(), QStringLiteral("other"));
}
