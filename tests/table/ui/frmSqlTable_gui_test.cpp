/*
 * Exercises the table window as a whole: how it opens, loads, reloads, stores its settings, guards
 * edits and closes. Tests on frmSqlTableTest and frmSqlTableLive open it inside a main window on a
 * real database, the latter once for each product in the list, while frmSqlTableFake builds a bare
 * window on canned answers to look at tabs and statements. Loading is asynchronous, so control
 * goes from opening to WaitLoaded and then to the checks, except where a test looks at a load
 * still in progress. GlobalOption and the stored settings are shared state, so a test sets them
 * before the window that reads them opens.
 */
#include "core/DataSet.h"
#include "core/Field.h"
#include "core/MessageBoxFlags.h"
#include "core/SecureRandom.h"
#include "core/VelqError.h"
#include "db/connection/KqBusyReservation.h"
#include "db/connection/DataSourceStore.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "db/vendor/DBVendorOp_MSJet.h"
#include "db/vendor/DBVendorOp_Oracle.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"
#include "shell/DBTreeModel.h"
#include "shell/DBTreeView.h"
#include "shell/DatabaseTree.h"
#include "shell/SampleDatabase.h"
#include "shell/ShellFixture.h"
#include "shell/SqlExItem.h"
#include "shell/frmSqlEx.h"
#include "sql/editor/CodeAssistEditor.h"
#include "support/FakeVendorConnection.h"
#include "table/ui/SqlTableFixture.h"
#include "support/FirebirdTestDatabase.h"
#include "support/TestServers.h"
#include "table/TableCondition.h"
#include "table/TableWindowSettings.h"
#include "table/ui/DialogShot.h"
#include "table/ui/frmSqlTable.h"
#include "table/ui/frmTableCondition.h"
#include "ui/components/KVDBGrid.h"
#include "ui/components/KVDBGridCore.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

using tabletest::kDevRoot;
using tabletest::TProduct;

class frmSqlTableTest : public tabletest::TSqlTableFixture
{
};

// Runs its tests with the product from GetParam(). When StartProduct returns false the test is
// skipped and does not fail, so a machine without that server can still run the suite.
class frmSqlTableLive : public frmSqlTableTest, public ::testing::WithParamInterface<TProduct>
{
};

// Gives the first direct child whose text begins with sPrefix, or null if there is none. Matching
// a prefix tolerates further text after the name in a node's caption. Callers expand the parent
// before they search it.
TDBTreeNode *FindChild(TDBTreeNode &Parent, const QString &sPrefix)
{
    for (int i = 0; i < Parent.Count(); ++i)
        if (Parent.Item(i)->Text().startsWith(sPrefix))
            return Parent.Item(i);
    return nullptr;
}

} // namespace

// Goes down the tree from database to schema, folder and table, then checks three outcomes for
// that node: a new window, the existing one brought forward, and a further window opened through
// the condition dialog.
TEST_F(frmSqlTableTest, SampleTableNodeOpensTheWindowAndASecondOpenBringsItForward)
{
    StartWorkspace(QStringLiteral("Sample"));
    TSqlExItemDB *pDb = m_Window->DatabaseTree().FindItemDB(QStringLiteral("Sample"));
    ASSERT_TRUE(pDb);
    ASSERT_TRUE(m_Window->OpenDatabase(QStringLiteral("Sample"), false, true));
    ASSERT_TRUE(m_Window->ExpandNode(pDb->GetTreeNode()));
    m_pConnection = m_Window->GetConnection(QStringLiteral("Sample"));
    TDBTreeNode *pSchema = FindChild(*pDb->GetTreeNode(), QStringLiteral("<default>"));
    ASSERT_TRUE(pSchema);
    ASSERT_TRUE(m_Window->ExpandNode(pSchema));
    TDBTreeNode *pFolder = FindChild(*pSchema, QStringLiteral("テーブル"));
    ASSERT_TRUE(pFolder);
    ASSERT_TRUE(m_Window->ExpandNode(pFolder));
    TDBTreeNode *pTable = FindChild(*pFolder, QStringLiteral("employee"));
    ASSERT_TRUE(pTable);
    // Tab indexes start at 0, so the count taken before opening is also the index of the next
    // window, and later counts are given as offsets from it.
    const int nDocuments = m_Window->TabWindowCount();

    ASSERT_TRUE(pTable->Data()->Open());
    ASSERT_EQ(m_Window->TabWindowCount(), nDocuments + 1);
    auto *pWindow = qobject_cast<TfrmSqlTable *>(m_Window->TabWindow(nDocuments));
    ASSERT_TRUE(pWindow);
    WaitLoaded(*pWindow);
    EXPECT_EQ(pWindow->Caption(), QStringLiteral("Sample . \"employee\""));
    EXPECT_EQ(pWindow->ShortCaption(), QStringLiteral("\"employee\""));
    ASSERT_TRUE(pWindow->GetDataSet());
    EXPECT_GT(pWindow->DataSetRecordCount(), 0);
    EXPECT_EQ(pWindow->lbRecordCount->text(), QStringLiteral("1/%1").arg(pWindow->DataSetRecordCount()));
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty()) << m_Fake.MessageTexts().join(u'\n').toStdString();
    SaveDialogShot(*m_Window, QStringLiteral("frmSqlTable.png"));
    // The table enters its database's history folder.
    const TDBTreeNode *pHistory = pDb->TableHistoryNode();
    ASSERT_TRUE(pHistory);
    QStringList ssHistory;
    for (int i = 0; i < pHistory->Count(); ++i)
        ssHistory << pHistory->Item(i)->Text();
    EXPECT_TRUE(ssHistory.contains(pTable->Data()->ItemName())) << ssHistory.join(u' ').toStdString();

    // Another window in front: the node brings the table window back.
    m_Window->NewSqlEditor();
    // The two windows beyond the starting count are the table window and the editor; this second
    // Open adds none.
    ASSERT_TRUE(pTable->Data()->Open());
    EXPECT_EQ(m_Window->TabWindowCount(), nDocuments + 2);
    EXPECT_EQ(m_Window->TabWindow(m_Window->ActiveTabIndex()), pWindow);

    // The condition command always opens a new window, its dialog first:
    // Cancel leaves no window, OK loads the rows.
    m_Window->TreeModel().Select(pTable);
    for (const bool bAccept : { false, true }) {
        // Queued ahead of the menu request, so it runs once the menu is open, whether from the
        // menu's own event loop or from processEvents below.
        QTimer::singleShot(0, m_Window.get(), [&, bAccept] {
            auto *pMenu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            ASSERT_TRUE(pMenu);
            // Looked up while the menu is still there but triggered after it is closed, so the
            // dialog does not open under a popup.
            QAction *pItem = pMenu->findChild<QAction *>(QStringLiteral("popmenuTableWithCondition"));
            pMenu->close();
            ASSERT_TRUE(pItem);
            auto *pPoll = new QTimer(m_Window.get());
            QObject::connect(pPoll, &QTimer::timeout, m_Window.get(), [pPoll, bAccept] {
                auto *pDialog = qobject_cast<TfrmTableCondition *>(QApplication::activeWindow());
                if (!pDialog || !pDialog->isVisible())
                    return;
                // Stopped before the click, since work started by the click may run events and a
                // further tick would press the button again.
                pPoll->stop();
                pPoll->deleteLater();
                pDialog->findChild<QPushButton *>(bAccept ? QStringLiteral("btOk") : QStringLiteral("btCancel"))->click();
            });
            pPoll->start(10);
            pItem->trigger();
        });
        emit m_Window->DatabaseTreeView()->customContextMenuRequested(QPoint(4, 4));
        QApplication::processEvents();
    }
    QTest::qWait(50);
    ASSERT_EQ(m_Window->TabWindowCount(), nDocuments + 3);
    auto *pConditioned = qobject_cast<TfrmSqlTable *>(m_Window->TabWindow(nDocuments + 2));
    ASSERT_TRUE(pConditioned);
    WaitLoaded(*pConditioned);
    EXPECT_NE(pConditioned, pWindow);
    EXPECT_EQ(pConditioned->DataSetRecordCount(), pWindow->DataSetRecordCount());
}

// The table has 5 rows and the limit is 5, so the load counts as cut off although nothing is
// missing: reaching the limit is enough for the button, the coloured count and the hint.
TEST_P(frmSqlTableLive, QuotedNameLoadsAsynchronouslyUpToTheLimitAndAReloadKeepsTheView)
{
    if (!StartProduct(GetParam()))
        GTEST_SKIP() << "no server";
    // pszEnv is null for SQLite. PostgreSQL gets a mixed-case schema as well; the other products
    // test a mixed-case table name alone.
    const bool bSchemas = GetParam().pszEnv && QLatin1String(GetParam().pszName) == QLatin1String("PostgreSQL");
    const QString sSchema = bSchemas ? Unique("MixSch") : QString();
    const QString sName = Unique("MixTab");
    const QString sFull = MakeTable(sSchema, sName, 5);

    // OpenTable is called directly, as the load has to be seen in progress before the wait.
    auto *pWindow = qobject_cast<TfrmSqlTable *>(
        m_Window->OpenTable(m_pConnection, sFull, QStringLiteral("TABLE"), QString(), 5, false));
    ASSERT_TRUE(pWindow);
    // ShowEx returns while the rows are still coming.
    EXPECT_TRUE(pWindow->Loading());
    WaitLoaded(*pWindow);
    EXPECT_EQ(pWindow->Caption(), QStringLiteral("Db . ") + sFull);
    EXPECT_EQ(pWindow->DataSetRecordCount(), 5);
    EXPECT_TRUE(pWindow->btReloadUnlimited->isVisibleTo(pWindow));
    EXPECT_EQ(pWindow->lbRecordCount->palette().color(QPalette::WindowText), QColor(0xFF, 0x28, 0x00));
    EXPECT_TRUE(pWindow->lbRecordCount->toolTip().startsWith(QStringLiteral("最初に取得された 5 件のみ表示されます。")));
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty()) << m_Fake.MessageTexts().join(u'\n').toStdString();

    // A reload keeps the record, the widths by name and the visibility.
    const auto nameColumn = [pWindow]() -> TColumn * {
        // Searches anew at each call, because a reload may rebuild the columns and a pointer kept
        // from before could be stale. Case is ignored, as products differ in how they store
        // unquoted names.
        for (int i = 0; i < pWindow->gridData->Columns()->Count(); ++i) {
            TColumn *pColumn = pWindow->gridData->Columns()->Items(i);
            if (pColumn->FieldName().compare(QStringLiteral("name"), Qt::CaseInsensitive) == 0)
                return pColumn;
        }
        return nullptr;
    };
    pWindow->GetDataSet()->SetRecNo(3);
    pWindow->GetDataSet()->Fields(0)->SetVisible(false);
    ASSERT_TRUE(nameColumn());
    nameColumn()->SetWidth(177);
    pWindow->TableRefresh(true);
    WaitLoaded(*pWindow);
    EXPECT_EQ(pWindow->GetDataSet()->RecNo(), 3);
    EXPECT_FALSE(pWindow->GetDataSet()->Fields(0)->Visible());
    ASSERT_TRUE(nameColumn());
    EXPECT_EQ(nameColumn()->Width(), 177);

    // Without a limit the button never shows, and every row loads.
    pWindow->btReloadUnlimited->click();
    WaitLoaded(*pWindow);
    EXPECT_EQ(pWindow->MaxRecords(), 0);
    EXPECT_EQ(pWindow->DataSetRecordCount(), 5);
    EXPECT_FALSE(pWindow->btReloadUnlimited->isVisibleTo(pWindow));
    EXPECT_TRUE(pWindow->lbRecordCount->toolTip().isEmpty());
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty()) << m_Fake.MessageTexts().join(u'\n').toStdString();
}

// Three numbers keep the sources apart: the table holds 12 rows, the window's limit is 3 and the
// global option is 1000. Getting 12 from a plain statement on the same connection shows that the 3
// did not carry over to it.
TEST_P(frmSqlTableLive, TheTableLimitStaysWithItsOwnStatement)
{
    if (!StartProduct(GetParam()))
        GTEST_SKIP() << "no server";
    const QString sFull = MakeTable(QString(), Unique("Lim"), 12);
    GlobalOption().DBMaxRecords = 1000;
    TfrmSqlTable *pWindow = Open(sFull, 3);
    ASSERT_TRUE(pWindow);
    // SQLite and Firebird have no limit form: their cap counts in whole
    // fetch blocks.
    if (GetParam().pszEnv && QLatin1String(GetParam().pszName) != QLatin1String("Firebird")) {
        EXPECT_EQ(pWindow->DataSetRecordCount(), 3);
    }
    // Nothing of the window's limit reached the option other statements read.
    EXPECT_EQ(GlobalOption().DBMaxRecords, 1000);
    EXPECT_EQ(m_pConnection->CreateResultSet(QStringLiteral("select * from ") + sFull, nullptr, true, true)->RecordCount(), 12);
}

// SQLite is the entry with a null pszEnv, which the tests also use to recognise it. A test added
// to frmSqlTableLive runs against these four products.
INSTANTIATE_TEST_SUITE_P(Products, frmSqlTableLive,
    ::testing::Values(TProduct { "SQLite", nullptr }, TProduct { "PostgreSQL", velqtest::kPostgres },
        TProduct { "MariaDB", velqtest::kMySql }, TProduct { "Firebird", velqtest::kFirebird }));

// Opens and closes the same table several times, with stored values changed in between, to see
// what a window writes at closing and takes up at opening. Usable stored keys win over the primary
// key, unusable ones mean unsorted, and with the option off the primary key sorts.
TEST_F(frmSqlTableTest, PerTableValuesRoundTripAndADroppedSortColumnOpensUnsorted)
{
    // SQLite would read an unknown quoted column as a text: the server
    // must refuse it.
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    Start(velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), server));
    const QString sFull = MakeTable(QString(), Unique("Keep"), 3, QStringLiteral(", extra integer"));
    GlobalOption().TableSaveCondition = true;
    {
        TfrmSqlTable *pWindow = Open(sFull);
        ASSERT_TRUE(pWindow);
        // The key sorts a table that has no stored keys.
        EXPECT_EQ(pWindow->SortKeys().OrderByString(*m_pConnection), QStringLiteral("\"id\""));
        pWindow->SetTitle(QStringLiteral("題名"));
        pWindow->SetTitleColor(0x00123456);
        pWindow->SortKeys().Clear();
        // AddTop puts a key in front of those present, so the keys are added in reverse: extra
        // descending first, then name, gives name, extra desc.
        pWindow->SortKeys().AddTop(QStringLiteral("extra"), true);
        pWindow->SortKeys().AddTop(QStringLiteral("name"), false);
        pWindow->memoFilter->setText(QStringLiteral("id > 1"));
        // The values are written when the window closes, so the window is closed and pending
        // events are run before the settings are read back.
        ASSERT_TRUE(pWindow->parentWidget()->close());
        QApplication::processEvents();
    }
    TTableWindowSettings stored(QStringLiteral("Db"), sFull);
    EXPECT_EQ(stored.Title(), QStringLiteral("題名"));
    EXPECT_EQ(stored.TitleColor(), TColor(0x00123456));
    EXPECT_EQ(stored.SortKey(), QStringLiteral("\"name\", \"extra\" desc"));
    EXPECT_EQ(stored.FilterString(), QStringLiteral("id > 1"));
    {
        TfrmSqlTable *pWindow = Open(sFull);
        ASSERT_TRUE(pWindow);
        EXPECT_EQ(pWindow->Title(), QStringLiteral("題名"));
        EXPECT_EQ(pWindow->TitleColor(), TColor(0x00123456));
        EXPECT_EQ(pWindow->SortKeys().OrderByString(*m_pConnection), QStringLiteral("\"name\", \"extra\" desc"));
        EXPECT_TRUE(pWindow->Sql().contains(QStringLiteral(" ORDER BY \"name\", \"extra\" desc")));
        EXPECT_EQ(pWindow->memoFilter->text(), QStringLiteral("id > 1"));
        pWindow->SetTitle(QString());
        pWindow->SetTitleColor(clNone);
        ASSERT_TRUE(pWindow->parentWidget()->close());
        QApplication::processEvents();
    }
    EXPECT_TRUE(TTableWindowSettings(QStringLiteral("Db"), sFull).Title().isEmpty());
    EXPECT_EQ(TTableWindowSettings(QStringLiteral("Db"), sFull).TitleColor(), clNone);

    // A stored key naming a column the table lost: unsorted, and the value
    // goes at closing; a stored text is never run as it stands.
    const std::unique_ptr<TSettings> pSettings = CreateSettings(TTableWindowSettings::KeyPath(QStringLiteral("Db")));
    // Written straight into the settings, as the prefix SortKey: plus the table name, so that the
    // value is there before the window opens.
    pSettings->WriteString(QStringLiteral("SortKey:") + sFull, QStringLiteral("gone desc"));
    {
        TfrmSqlTable *pWindow = Open(sFull);
        ASSERT_TRUE(pWindow);
        // Not replaced by the primary key either: the fallback to id is for a table without a
        // stored key.
        EXPECT_EQ(pWindow->SortKeys().ItemCount(), 0);
        EXPECT_FALSE(pWindow->Sql().contains(QStringLiteral("ORDER BY")));
        ASSERT_TRUE(pWindow->parentWidget()->close());
        QApplication::processEvents();
    }
    EXPECT_FALSE(TTableWindowSettings(QStringLiteral("Db"), sFull).SortKey().has_value());
    // The text begins with a real column, so taking just its first word would give one key. The
    // count of 0 shows that it is turned down as a whole, and the row count afterwards shows that
    // the drop was not run.
    pSettings->WriteString(QStringLiteral("SortKey:") + sFull, QStringLiteral("id; drop table ") + sFull);
    {
        TfrmSqlTable *pWindow = Open(sFull);
        ASSERT_TRUE(pWindow);
        EXPECT_EQ(pWindow->SortKeys().ItemCount(), 0);
        ASSERT_TRUE(pWindow->parentWidget()->close());
        QApplication::processEvents();
    }
    EXPECT_EQ(m_pConnection->Query1(QStringLiteral("select count(*) from ") + sFull), QStringLiteral("3"));

    // Without the option the keys and the filter are neither read nor
    // written.
    pSettings->WriteString(QStringLiteral("SortKey:") + sFull, QStringLiteral("name"));
    // The planted values differ from the sort by id and the empty filter the window shows, so
    // finding them unchanged after the close proves that it did not write its own.
    pSettings->WriteString(QStringLiteral("FilterString:") + sFull, QStringLiteral("id = 2"));
    GlobalOption().TableSaveCondition = false;
    {
        TfrmSqlTable *pWindow = Open(sFull);
        ASSERT_TRUE(pWindow);
        EXPECT_EQ(pWindow->SortKeys().OrderByString(*m_pConnection), QStringLiteral("\"id\""));
        EXPECT_TRUE(pWindow->memoFilter->text().isEmpty());
        ASSERT_TRUE(pWindow->parentWidget()->close());
        QApplication::processEvents();
    }
    GlobalOption().TableSaveCondition = true;
    EXPECT_EQ(TTableWindowSettings(QStringLiteral("Db"), sFull).SortKey(), QStringLiteral("name"));
    EXPECT_EQ(TTableWindowSettings(QStringLiteral("Db"), sFull).FilterString(), QStringLiteral("id = 2"));
}

TEST_F(frmSqlTableTest, ReadOnlyConnectionLeavesNothingEditable)
{
    Start(QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + m_Files.filePath(QStringLiteral("t.db")));
    const QString sFull = MakeTable(QString(), QStringLiteral("Ro"), 2, QStringLiteral(", born date"));
    // The window takes over the read-only state while it opens. The connection is made writable
    // again right after, and the checks show that the open window stays locked.
    m_pConnection->SetIsReadOnly(true);
    TfrmSqlTable *pWindow = Open(sFull);
    m_pConnection->SetIsReadOnly(false);
    ASSERT_TRUE(pWindow);
    EXPECT_TRUE(pWindow->gridData->ReadOnly());
    for (int i = 0; i < pWindow->GetDataSet()->FieldCount(); ++i)
        EXPECT_TRUE(pWindow->GetDataSet()->Fields(i)->ReadOnly());
    for (int i = 0; i < pWindow->gridData->Columns()->Count(); ++i)
        EXPECT_EQ(pWindow->gridData->Columns()->Items(i)->ButtonStyle(), cbmNone);
    for (QAction *pAction : { pWindow->menuTableInport, pWindow->menuTableCreateTestData, pWindow->menuTableEditComment,
             pWindow->menuEditPasteRecord })
        EXPECT_FALSE(pAction->isEnabled()) << pAction->objectName().toStdString();
    for (QToolButton *pButton : { pWindow->btImport, pWindow->btCut, pWindow->btPaste })
        EXPECT_FALSE(pButton->isEnabled()) << pButton->objectName().toStdString();

    // The same table on a writable connection: a date column gets the
    // ellipsis.
    ASSERT_TRUE(pWindow->parentWidget()->close());
    QApplication::processEvents();
    pWindow = Open(sFull);
    ASSERT_TRUE(pWindow);
    EXPECT_FALSE(pWindow->gridData->ReadOnly());
    EXPECT_TRUE(pWindow->menuTableInport->isEnabled());
    int nEllipsis = 0;
    for (int i = 0; i < pWindow->gridData->Columns()->Count(); ++i)
        nEllipsis += pWindow->gridData->Columns()->Items(i)->ButtonStyle() == cbmEllipsis;
    // A comparison adds 1 or 0, and of the columns id, name and born the date column alone
    // qualifies.
    EXPECT_EQ(nEllipsis, 1);
}

// An OK is remembered until another window has been activated. Cancel is not remembered and throws
// EVelqAbort, which ends the action without a further message.
TEST_F(frmSqlTableTest, ProductionQuestionComesOncePerActivationAndCancelAbortsSilently)
{
    Start(QStringLiteral("ProviderName=SQLite;CreateForce=True;__DatabaseType=production;Database=")
        + m_Files.filePath(QStringLiteral("t.db")));
    const QString sFull = MakeTable(QString(), QStringLiteral("Prod"), 1);
    TfrmSqlTable *pWindow = Open(sFull);
    ASSERT_TRUE(pWindow);
    m_Fake.MessageBoxCalls.clear();
    m_Fake.Answers = { IDCANCEL };
    EXPECT_THROW(pWindow->ConfirmProductionDatabase(), EVelqAbort);
    m_Fake.Answers = { IDOK };
    pWindow->ConfirmProductionDatabase();
    pWindow->ConfirmProductionDatabase();
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 2u);
    EXPECT_EQ(m_Fake.MessageBoxCalls[1].sText,
        QStringLiteral("このデータベースは本番環境（または注意が必要なデータベース）です。更新してもよろしいですか？\r\rDb"));
    EXPECT_EQ(m_Fake.MessageBoxCalls[1].nFlags, 289);

    // Another window activated and this one again: the question returns.
    m_Window->NewSqlEditor();
    m_Window->ActivateTab(pWindow->GetTabIndex());
    QApplication::processEvents();
    m_Fake.Answers = { IDOK };
    pWindow->ConfirmProductionDatabase();
    EXPECT_EQ(m_Fake.MessageBoxCalls.size(), 3u);
}

TEST_F(frmSqlTableTest, ABusyConnectionRefusesALoadAndDisplayLabelsNeedData)
{
    Start(QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + m_Files.filePath(QStringLiteral("t.db")));
    const QString sFull = MakeTable(QString(), QStringLiteral("Busy"), 1);
    // Tab 1 is the field list, so opening there loads no rows and the window has no data set until
    // the data tab is shown.
    GlobalOption().TableInitialTab = 1;
    TfrmSqlTable *pWindow = Open(sFull);
    ASSERT_TRUE(pWindow);
    // Opened on another tab: no rows yet.
    EXPECT_EQ(pWindow->pageMain->currentWidget(), pWindow->Sheet(TfrmSqlTable::shField));
    EXPECT_FALSE(pWindow->GetDataSet());
    // A try block with ADD_FAILURE takes the place of EXPECT_THROW because the message is checked
    // as well as the type.
    try {
        pWindow->DisplayLabelSetting();
        ADD_FAILURE() << "no data, no labels";
    } catch (const EVelqError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("データが取得されていません。データタブを表示して下さい。"));
    }
    {
        // Holds the connection as busy until the inner block ends; the load at the end of the test
        // needs it free again.
        const TKqBusyReservation busy = m_pConnection->ReserveBusy();
        try {
            pWindow->TableRefresh(true);
            ADD_FAILURE() << "a busy connection loads nothing";
        } catch (const EVelqError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("SQLを処理中のためこの動作は行えません"));
        }
    }
    // A refused reload must not leave the window marked as loading, or WaitLoaded below would wait
    // for a load that does not exist.
    EXPECT_FALSE(pWindow->Loading());
    // The data tab loads the rows when first shown.
    pWindow->pageMain->setCurrentWidget(pWindow->Sheet(TfrmSqlTable::shData));
    WaitLoaded(*pWindow);
    ASSERT_TRUE(pWindow->GetDataSet());
    EXPECT_EQ(pWindow->DataSetRecordCount(), 1);
}

TEST_F(frmSqlTableTest, PostgreSqlLoadSetsTheTimeoutWarnsOfErrorsAndACloseCancelsIt)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    Start(velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), server));
    const QString sView = QStringLiteral("\"%1\"").arg(Unique("Bad"));
    // random()*0 is 0, the cast to int keeps it 0, and 1/0 fails. PostgreSQL does not work out the
    // volatile random() in advance, so the view can be created and the error comes when its rows
    // are read.
    m_pConnection->ExecuteSQL(QStringLiteral("create view %1 as select 1/(random()*0)::int as x").arg(sView));
    m_ssDrops << QStringLiteral("drop view ") + sView;
    GlobalOption().SqlTimeout = 7;

    // An error without a condition: only the warning.
    TfrmSqlTable *pWindow = Open(sView, -1, false, QStringLiteral("VIEW"));
    ASSERT_TRUE(pWindow);
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_TRUE(m_Fake.MessageBoxCalls[0].sText.contains(QStringLiteral("division by zero")));
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].nFlags, MB_OK | MB_ICONWARNING);
    EXPECT_FALSE(pWindow->GetDataSet());
    // Read back over the same connection: the option value 7 appears as a session timeout of 7
    // seconds, and the connection still answers after the failed load.
    EXPECT_EQ(m_pConnection->Query1(QStringLiteral("show statement_timeout")), QStringLiteral("7s"));

    // With a condition the dialog opens again (here cancelled).
    bool bDialogShown = false;
    auto *pPoll = new QTimer(pWindow);
    QObject::connect(pPoll, &QTimer::timeout, pWindow, [&bDialogShown] {
        for (QWidget *pTop : QApplication::topLevelWidgets())
            if (auto *pDialog = qobject_cast<TfrmTableCondition *>(pTop); pDialog && pDialog->isVisible()) {
                bDialogShown = true;
                pDialog->findChild<QPushButton *>(QStringLiteral("btCancel"))->click();
            }
    });
    pPoll->start(10);
    pWindow->TableCondition().SetWhere(QStringLiteral("x = 1"));
    pWindow->TableRefresh(true);
    WaitLoaded(*pWindow);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bDialogShown; }, 5000));
    EXPECT_EQ(m_Fake.MessageBoxCalls.size(), 2u);
    // The timer's handler refers to a local variable, so the timer is removed before that variable
    // goes out of scope.
    delete pPoll;

    // A window closed during a long load cancels it; nothing reaches it.
    const QString sSlow = QStringLiteral("\"%1\"").arg(Unique("Slow"));
    m_pConnection->ExecuteSQL(QStringLiteral("create view %1 as select pg_sleep(5)::text as s").arg(sSlow));
    m_ssDrops << QStringLiteral("drop view ") + sSlow;
    QElapsedTimer timer;
    timer.start();
    // A QPointer turns null when the window is destroyed, which is how the test sees that the
    // closed window is gone.
    const QPointer<TfrmSqlTable> pSlow = qobject_cast<TfrmSqlTable *>(
        m_Window->OpenTable(m_pConnection, sSlow, QStringLiteral("VIEW"), QString(), -1, false));
    ASSERT_TRUE(pSlow);
    EXPECT_TRUE(pSlow->TableRefreshBusy());
    // Gives the statement time to reach the server, so that a running load is closed and not one
    // that has yet to begin.
    QTest::qWait(200);
    ASSERT_TRUE(pSlow->parentWidget()->close());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pSlow; }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_pConnection->IsBusySql(); }, 3000));
    // The view sleeps for 5 seconds. A connection that is free again in under 4 means that the
    // statement was cancelled and did not run to its end.
    EXPECT_LT(timer.elapsed(), 4000);
    QTest::qWait(100);
    EXPECT_EQ(m_Fake.MessageBoxCalls.size(), 2u) << m_Fake.MessageTexts().join(u'\n').toStdString();
    EXPECT_EQ(m_pConnection->Query1(QStringLiteral("select 1")), QStringLiteral("1"));
}

namespace {

// A product of the fake server whose operations are those of TBase, with
// triggers but no constraint list.
template<class TBase> class TTriggerVendor : public TBase
{
public:
    bool IsSupport(TKqExConnection &Connection, TDBOpFunctionId FunctionId) override
    {
        // Adds triggers to whatever TBase supports and passes other questions on, so the
        // constraint list stays absent if TBase has none.
        return FunctionId == dbfTrigger || TBase::IsSupport(Connection, FunctionId);
    }
};

// Opens a table window without a main window, on a connection answered by canned results. Fake()
// must come before OpenFake(), which takes the connection from m_Conn.
class frmSqlTableFake : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        SettingsHost().m_sSettingsRoot = kDevRoot;
    }
    TKqExConnection &Fake(TDBVendorOp &Vendor)
    {
        m_Conn = std::make_unique<TFakeVendorConnection>(&Vendor);
        m_Conn->Connection().SetDatabaseName(QStringLiteral("fake"));
        return m_Conn->Connection();
    }
    // A window on the table, freed with the test.
    TfrmSqlTable &OpenFake(const QString &sFullTableName)
    {
        // An earlier window is freed by this assignment, so a loop can call the method once per
        // case; the returned reference is good until the next call.
        m_Window = std::make_unique<TfrmSqlTable>();
        m_Window->ShowEx(&m_Conn->Connection(), sFullTableName, QStringLiteral("TABLE"), QString(), -1, false);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !m_Window->Loading(); }, 5000));
        return *m_Window;
    }
    void TearDown() override
    {
        if (m_Window)
            m_Window->RemoveCloseQuery();
        // The window goes before the connection it was opened on, and both go before the shell
        // fixture is torn down.
        m_Window.reset();
        m_Conn.reset();
        ShellFixture::TearDown();
    }

    std::unique_ptr<TFakeVendorConnection> m_Conn;
    std::unique_ptr<TfrmSqlTable> m_Window;
};

} // namespace

TEST_F(frmSqlTableFake, InitialTabCountsOnlyTheTabsPresent)
{
    TTriggerVendor<TDBVendorOp> vendor;
    Fake(vendor);
    // The option keeps a fixed number for a sheet, so 3 means the absent constraints and falls
    // back to data, while 4 still means foreign keys. The upper bound is the number of tabs
    // present: with 8 tabs, 8 is already past the end.
    const struct
    {
        int nOption;
        TfrmSqlTable::TSheet Expected;
    } kCases[] = {
        { 0, TfrmSqlTable::shData },
        { 2, TfrmSqlTable::shIndex },
        { 3, TfrmSqlTable::shData }, // no constraints tab
        { 4, TfrmSqlTable::shFk },
        { 6, TfrmSqlTable::shTrigger },
        { 7, TfrmSqlTable::shExtendProperty },
        { 8, TfrmSqlTable::shData }, // past the eight tabs present
        { -1, TfrmSqlTable::shData },
    };
    for (const auto &Case : kCases) {
        GlobalOption().TableInitialTab = Case.nOption;
        TfrmSqlTable &window = OpenFake(QStringLiteral("s.t"));
        EXPECT_EQ(window.pageMain->count(), 8);
        EXPECT_FALSE(window.Sheet(TfrmSqlTable::shConstraints));
        EXPECT_EQ(window.pageMain->currentWidget(), window.Sheet(Case.Expected)) << Case.nOption;
        // Only the data tab loads the rows at once.
        EXPECT_EQ(window.Sql().isEmpty(), Case.Expected != TfrmSqlTable::shData) << Case.nOption;
    }
}

TEST_F(frmSqlTableFake, OracleTableCheckQuotesItsValuesAndAccessNamesStayBare)
{
    TDBVendorOp_Oracle oracle;
    TFakeVendorConnection *pFake = nullptr;
    Fake(oracle);
    pFake = m_Conn.get();
    // Registered before the window opens, because opening is when the table check is sent. The
    // count of 0 says that the table is not among ALL_TABLES.
    pFake->Server().AnswerQuery(
        QStringLiteral("ALL_TABLES"), std::move(TCannedResult().Column(QStringLiteral("C")).Row({ QStringLiteral("0") })));
    // Both names contain an apostrophe, which must be doubled inside a string literal: O'X becomes
    // 'O''X'. The double quotes belong to the identifier and not to the value compared.
    TfrmSqlTable &window = OpenFake(QStringLiteral("\"O'X\".\"T'Y\""));
    EXPECT_TRUE(pFake->Server().Sqls().contains(
        QStringLiteral("select count(*) from ALL_TABLES where OWNER='O''X' and TABLE_NAME='T''Y'")))
        << pFake->Server().Sqls().join(u'\n').toStdString();
    // Not listed: no row id column.
    EXPECT_FALSE(window.IsTableObject());
    EXPECT_FALSE(window.Sql().contains(QStringLiteral("rowid")));

    TDBVendorOp_MSJet access;
    Fake(access);
    TfrmSqlTable &table = OpenFake(QStringLiteral("Orders"));
    EXPECT_EQ(table.FullTableName(), QStringLiteral("Orders"));
    EXPECT_EQ(table.Caption(), QStringLiteral("fake . Orders"));
}

TEST_P(frmSqlTableLive, ColumnsWithADefaultAreListedRequiredButNotRequiredAndAViewHasNoneRequired)
{
    if (!StartProduct(GetParam()))
        GTEST_SKIP() << "no server";
    // Firebird wants the default before the constraint.
    const QString sFull = MakeTable(QString(), Unique("Req"), 0,
        m_Firebird ? QStringLiteral(", n int default 0 not null, m int not null")
                   : QStringLiteral(", n int not null default 0, m int not null"));
    TfrmSqlTable *pWindow = Open(sFull);
    ASSERT_TRUE(pWindow);
    TDataSet &DataSet = *pWindow->GetDataSet();
    if (m_Firebird) {
        // Firebird's column details carry no defaults: the column stays
        // required and the grid fills in nothing.
        EXPECT_TRUE(pWindow->gridData->DefaultExpressions().isEmpty());
        EXPECT_TRUE(DataSet.FieldByName(QStringLiteral("n"))->Required());
    } else {
        EXPECT_TRUE(pWindow->gridData->DefaultExpressions().contains(QStringLiteral("n=0")))
            << pWindow->gridData->DefaultExpressions().join(u'|').toStdString();
        // The grid lists n but the field does not insist on it, since the database has a value of
        // its own when none is given.
        EXPECT_EQ(pWindow->gridData->RequiredFields(), QStringLiteral("n"));
        EXPECT_FALSE(DataSet.FieldByName(QStringLiteral("n"))->Required());
    }
    // Without a default the column stays required; the key is numbered by
    // the server.
    EXPECT_TRUE(DataSet.FieldByName(QStringLiteral("m"))->Required());
    // This looks at SQLite alone, the entry with a null pszEnv; for the servers the second half is
    // false and the check passes whatever id reports.
    EXPECT_FALSE(DataSet.FieldByName(QStringLiteral("id"))->Required() && GetParam().pszEnv == nullptr);

    // Quoted with the connection's own characters, because products differ: MariaDB uses
    // backquotes by default, PostgreSQL double quotes.
    const QString sView = m_pConnection->QuoteCharStart() + Unique("ReqV") + m_pConnection->QuoteCharEnd();
    m_pConnection->ExecuteSQL(QStringLiteral("create view %1 as select * from %2").arg(sView, sFull));
    m_ssDrops.prepend(QStringLiteral("drop view ") + sView);
    TfrmSqlTable *pView = Open(sView, -1, false, QStringLiteral("VIEW"));
    ASSERT_TRUE(pView);
    // The view selects the same columns, including m, which is required in the table itself;
    // through the view none may be.
    for (int i = 0; i < pView->GetDataSet()->FieldCount(); ++i)
        EXPECT_FALSE(pView->GetDataSet()->Fields(i)->Required());
}

TEST_F(frmSqlTableTest, AReloadWaitsForTheRowsStillBeingRead)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    Start(velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), server));
    const QString sTable = QStringLiteral("\"%1\"").arg(Unique("Many"));
    // With 200000 rows against a fetch size of 500, reading takes many blocks and can be caught
    // half way.
    m_pConnection->ExecuteSQL(
        QStringLiteral("create table %1 as select i as id, md5(i::text) as t from generate_series(1, 200000) i").arg(sTable));
    m_ssDrops << QStringLiteral("drop table ") + sTable;
    // The worker hands over the first rows; the window reads the rest.
    GlobalOption().SqlBackgroundFetch = true;
    GlobalOption().DBFetchSize = 500;
    auto *pWindow = qobject_cast<TfrmSqlTable *>(
        m_Window->OpenTable(m_pConnection, sTable, QStringLiteral("TABLE"), QString(), 0, false));
    ASSERT_TRUE(pWindow);
    // The data set appears with the first rows, while Loading() stays true until the rest is read.
    // WaitLoaded would run past this state.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pWindow->GetDataSet() != nullptr; }, 10000));
    EXPECT_TRUE(pWindow->Loading());
    // The connection reads for the window meanwhile: a reload is refused
    // and the result set being read stays.
    if (m_pConnection->IsBusySql()) {
        // Whether the read is still going on depends on speed, so the refusal is expected only if
        // the connection is busy at this moment.
        EXPECT_THROW(pWindow->TableRefresh(true), EVelqError);
    }
    WaitLoaded(*pWindow);
    EXPECT_EQ(pWindow->DataSetRecordCount(), 200000);
    pWindow->TableRefresh(true);
    WaitLoaded(*pWindow);
    EXPECT_EQ(pWindow->DataSetRecordCount(), 200000);
    EXPECT_EQ(pWindow->GetDataSet()->RecordCount(), 200000);
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty()) << m_Fake.MessageTexts().join(u'\n').toStdString();
}
