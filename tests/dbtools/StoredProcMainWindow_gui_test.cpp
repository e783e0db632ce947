/*
 * Drives the main window's database tree and the stored procedure window against a live PostgreSQL
 * server. The fixture swaps in the native connection provider and puts the former one back at the
 * end. The test creates a schema over a connection of its own and stores a data source, then opens
 * that source in the window, searches the tree for the function's node and presses Enter. The
 * window this opens runs the function, replaces its source and stays open while a failing opening
 * is tried. Each stage relies on the state the one before it left, so their order matters.
 */
#include "core/ShellServices.h"
#include "db/connection/DataSourceStore.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "dbtools/frmSqlStoredProc.h"
#include "settings/KqOption.h"
#include "settings/SettingsHost.h"
#include "shell/DBTreeModel.h"
#include "shell/DBTreeView.h"
#include "shell/SqlExItem.h"
#include "shell/ShellFixture.h"
#include "shell/frmLogin.h"
#include "shell/frmSqlEx.h"
#include "sql/editor/CodeAssistEditor.h"
#include "ui/components/ModalResult.h"

#include "support/TestServers.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace {

// The main window of the workspace "Dev" with a PostgreSQL database "pg"
// holding a schema of two functions.
class StoredProcMainWindow : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        SettingsHost().m_sSettingsRoot = QStringLiteral("Software\\dovrakel\\Velq(x64).Dev\\");
        // Register() hands back the factory it replaced; TearDown needs it to undo the change.
        m_PreviousNative = TKqNativeConnectionProvider::Register();
    }
    void TearDown() override
    {
        // The window is null when the test ended before building it, and the connection is null
        // when opening it failed. The schema has to go first, because the connection is reached
        // through the window.
        if (m_Window && m_Window->GetConnection(QStringLiteral("pg")))
            m_Window->GetConnection(QStringLiteral("pg"))->ExecuteSQL(QStringLiteral("drop schema if exists velq_spm cascade"));
        m_Window.reset();
        QApplication::processEvents();
        // The former provider returns after the window is gone, as the window's connection was
        // opened through the native one.
        RegisterConnectionProvider(cpkInternal, m_PreviousNative);
        ShellFixture::TearDown();
    }

    // The first node below pNode (expanding on the way, depth first) that
    // Match accepts.
    TDBTreeNode *Find(TDBTreeNode *pNode, const std::function<bool(TDBTreeNode &)> &Match, int nDepth)
    {
        // The match comes before the depth check, so a node reached with nDepth 0 is still tested,
        // but its children are not.
        if (Match(*pNode))
            return pNode;
        // Only the test's schema is opened: the system schemas hold thousands.
        if (nDepth == 0 || (dynamic_cast<TSqlExItemSC *>(pNode->Data()) && pNode->Text() != QLatin1String("velq_spm")))
            return nullptr;
        // A closed node is expanded before the loop reads Count(), so the loop sees the children
        // that expanding supplies.
        if (pNode->HasChildren() && !pNode->Expanded())
            m_Window->ExpandNode(pNode);
        for (int i = 0; i < pNode->Count(); ++i) {
            if (TDBTreeNode *pFound = Find(pNode->Item(i), Match, nDepth - 1))
                return pFound;
        }
        return nullptr;
    }

    // Built by the test and not by SetUp, so TearDown has to allow for null.
    std::unique_ptr<TfrmSqlEx> m_Window;
    TKqConnectionProviderFactory m_PreviousNative;
};

// Searches from the last tab down, so of several such windows the one at the highest index wins,
// whichever has the focus. Null when there is none.
TfrmSqlStoredProc *ActiveProcWindow(TfrmSqlEx &Window)
{
    for (int i = Window.TabWindowCount() - 1; i >= 0; --i) {
        if (auto *pProc = qobject_cast<TfrmSqlStoredProc *>(Window.TabWindow(i)))
            return pProc;
    }
    return nullptr;
}

} // namespace

// Enter on a procedure node of the tree opens the window on it; one whose
// opening fails leaves no window behind. With VELQ_SCREENSHOT_DIR set the
// parameter and result pages are saved there as pictures.
TEST_F(StoredProcMainWindow, EnterOnAProcedureNodeOpensTheWindow)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    {
        // The inner block ends this connection before the main window opens its own.
        TKqExConnection setup;
        setup.SetConnectionString(QStringLiteral("__ConnectionType=Internal;")
            + velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), pg));
        setup.Connect();
        // The leading drop clears a schema left by an aborted run, which would make "create
        // schema" fail.
        for (const char *pSql : { "drop schema if exists velq_spm cascade", "create schema velq_spm",
                 "create function velq_spm.rowsof(n int) returns table(i int, t text) language sql as "
                 "'select g, ''row '' || g from generate_series(1, n) g'" })
            setup.ExecuteSQL(QString::fromUtf8(pSql));
    }
    WriteDataSource(QStringLiteral("pg"), QStringLiteral("__ConnectionType=Internal;SavePassword=True;")
            + velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), pg));
    m_Window = std::make_unique<TfrmSqlEx>(
        QStringList { QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), QStringLiteral("Dev") }, false);
    RegisterDbToolsWindows(*m_Window);
    m_Window->resize(1200, 760);
    m_Window->show();
    QApplication::processEvents();
    GlobalOption().GenTempSaveLoadSession = false;
    // Answers the login form with OK, so the test does not wait for a user.
    m_Window->OnShowLoginForm = [](TfrmLogin &) { return int(mrOk); };
    ASSERT_TRUE(m_Window->OpenDatabase(QStringLiteral("pg"), false, false));
    TKqExConnection *pConnection = m_Window->GetConnection(QStringLiteral("pg"));
    ASSERT_NE(pConnection, nullptr);

    TDBTreeNode *pRoot = m_Window->TreeModel().Root();
    // Depth 6 covers the root and six levels below it.
    TDBTreeNode *pNode = Find(
        pRoot,
        [](TDBTreeNode &Node) {
            auto *pItem = dynamic_cast<TSqlExItemSP *>(Node.Data());
            return pItem && Node.Text().contains(QLatin1String("rowsof"));
        },
        6);
    ASSERT_NE(pNode, nullptr);
    // The key press carries no node of its own: it acts on the tree's current one.
    m_Window->DatabaseTreeView()->setCurrentIndex(m_Window->TreeModel().IndexOf(pNode));
    const int nWindows = m_Window->TabWindowCount();
    QTest::keyClick(m_Window->DatabaseTreeView(), Qt::Key_Return);
    ASSERT_EQ(m_Window->TabWindowCount(), nWindows + 1);
    TfrmSqlStoredProc *pProc = ActiveProcWindow(*m_Window);
    ASSERT_NE(pProc, nullptr);
    EXPECT_EQ(pProc->FullStoredProcName(), QStringLiteral("velq_spm.rowsof"));
    EXPECT_EQ(pProc->Connection(), pConnection);
    EXPECT_EQ(pProc->GetWindowType(), QStringLiteral("stored procedure launcher"));

    const QString sScreens = qEnvironmentVariable("VELQ_SCREENSHOT_DIR");
    // NULL is unticked first, since a row's value box is disabled while it is ticked.
    pProc->m_ckxParamIsNULL[1]->setChecked(false);
    pProc->m_txxParamValue[1]->setText(QStringLiteral("5"));
    QApplication::processEvents();
    if (!sScreens.isEmpty()) {
        EXPECT_TRUE(m_Window->grab().save(sScreens + QStringLiteral("/storedproc-params.png")));
    }
    pProc->btRunQuery->click();
    QElapsedTimer timer;
    timer.start();
    // The run's end arrives through the event loop, so events are pumped while waiting. The 20
    // second bound turns a hang into a failed expectation below.
    while (pProc->BusySql() && timer.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(pProc->pcMain->currentWidget(), pProc->tsResult) << m_Fake.MessageTexts().join(u'\n').toStdString();
    QApplication::processEvents();
    if (!sScreens.isEmpty()) {
        EXPECT_TRUE(m_Window->grab().save(sScreens + QStringLiteral("/storedproc-result.png")));
    }

    // The source page of the window the tree opened: the routine's text,
    // and an applied replacement that the server runs from then on.
    pProc->pcMain->setCurrentWidget(pProc->tsSource);
    EXPECT_TRUE(pProc->memoSource->text().contains(QStringLiteral("generate_series"))) << pProc->memoSource->text().toStdString();
    // Emptied so that the exact comparison below sees just the messages of applying the source.
    m_Fake.MessageBoxCalls.clear();
    pProc->memoSource->setText(QStringLiteral("CREATE OR REPLACE FUNCTION velq_spm.rowsof(n int) returns table(i int, t text) "
                                              "language sql as 'select g, ''new '' || g from generate_series(1, n) g'"));
    pProc->btApplySource->click();
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList { QStringLiteral("ソースをデータベースへ反映しました。") });
    EXPECT_FALSE(pProc->memoSource->isModified());
    // The old body would give "row 1"; "new 1" proves that the server runs the replacement.
    EXPECT_EQ(pConnection->Query1(QStringLiteral("select t from velq_spm.rowsof(1)")), QStringLiteral("new 1"));

    // A procedure the catalog does not know: the error, and no window left.
    const int nBefore = m_Window->TabWindowCount();
    try {
        m_Window->OpenStoredProcWindow(pConnection, QStringLiteral("velq_spm.missing"), QString());
        ADD_FAILURE() << "opened";
    } catch (const std::exception &) {
    }
    // processEvents() may leave deleteLater() requests pending, so they are delivered by hand
    // before windows are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(m_Window->TabWindowCount(), nBefore);
    // The one left is the window that Enter opened.
    EXPECT_EQ(m_Window->findChildren<TfrmSqlStoredProc *>().size(), 1);
}
