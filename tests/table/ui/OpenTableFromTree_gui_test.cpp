/*
 * Walks from the database tree's pop-up menu through the open-table dialog to a table editor tab,
 * once for each product. Start writes a data source named Db, opens it in a new main window and
 * selects its tree node, which is the node the pop-up item then acts on. OpenByName drives the
 * menu and the modal dialog from timers, because both are handled while its own call is still
 * running. TearDown drops the test's table first, while the window that supplied the connection
 * still exists.
 */
#include "core/SecureRandom.h"
#include "db/connection/DataSourceStore.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "db/vendor/DBVendorOpList.h"
#include "shell/DBTreeModel.h"
#include "shell/DBTreeView.h"
#include "shell/DatabaseTree.h"
#include "shell/SqlExItem.h"
#include "shell/ShellFixture.h"
#include "shell/frmSqlEx.h"
#include "support/QtPrinters.h"
#include "support/TestServers.h"
#include "table/ui/TableDialogs.h"
#include "table/ui/frmOpenTable.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {

const QString kDevRoot = QStringLiteral("Software\\dovrakel\\Velq(x64).Dev\\");

struct TTreeProduct
{
    const char *pszName;
    const char *pszEnv; // none: a SQLite file
};

void PrintTo(const TTreeProduct &Product, std::ostream *os)
{
    *os << Product.pszName;
}

// The main window with one registered database of the product, connected,
// and the program's table dialogs registered.
class OpenTableFromTree : public ShellFixture, public ::testing::WithParamInterface<TTreeProduct>
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Registering returns the provider that was in place; it is kept so that TearDown can put
        // it back for the tests that follow.
        m_PreviousNative = TKqNativeConnectionProvider::Register();
        SettingsHost().m_sSettingsRoot = kDevRoot;
    }
    void TearDown() override
    {
        // m_sTable is filled after the table has been created, so a test that stopped earlier
        // leaves nothing to drop here.
        if (m_pConnection && !m_sTable.isEmpty())
            m_pConnection->ExecuteSQL(QStringLiteral("drop table ") + m_sTable);
        m_Window.reset();
        QApplication::processEvents();
        RegisterConnectionProvider(cpkInternal, m_PreviousNative);
        ShellFixture::TearDown();
    }
    void Start(const QString &sDefinition)
    {
        // The definition has to be written before the window opens the database by this name.
        WriteDataSource(QStringLiteral("Db"), QStringLiteral("__ConnectionType=Internal;") + sDefinition);
        m_Window = std::make_unique<TfrmSqlEx>(
            QStringList { QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), QStringLiteral("Dev") }, false);
        RegisterTableDialogs(*m_Window);
        m_Window->show();
        // A failed assertion leaves this method but not the test, and m_pConnection then stays
        // null; the test checks the pointer for that reason.
        ASSERT_TRUE(m_Window->OpenDatabase(QStringLiteral("Db"), false, true));
        m_pConnection = m_Window->GetConnection(QStringLiteral("Db"));
        m_Window->TreeModel().Select(m_Window->DatabaseTree().FindItemDB(QStringLiteral("Db"))->GetTreeNode());
    }
    // The tree's pop-up item, then the dialog with a typed name and OK;
    // answers the schema the dialog showed.
    QString OpenByName(const QString &sTyped)
    {
        QString sSchema;
        // Queued before the signal below is emitted, since the pop-up is handled inside that emit.
        // The callbacks hold references to sSchema and sTyped, so they have to finish before this
        // method returns.
        QTimer::singleShot(0, m_Window.get(), [&] {
            auto *pMenu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            ASSERT_TRUE(pMenu);
            QAction *pItem = pMenu->findChild<QAction *>(QStringLiteral("popmenuShowOpenTableWindow"));
            // The menu is closed before the item is checked, so a missing item does not leave the
            // pop-up open.
            pMenu->close();
            ASSERT_TRUE(pItem);
            // The poll starts before the item is triggered, because the trigger does not return
            // while the modal dialog is open. Ticks that find no dialog yet do nothing.
            auto *pPoll = new QTimer(m_Window.get());
            QObject::connect(pPoll, &QTimer::timeout, m_Window.get(), [&, pPoll] {
                auto *pDialog = qobject_cast<TfrmOpenTable *>(QApplication::activeModalWidget());
                if (!pDialog)
                    return;
                pPoll->deleteLater();
                // Stopped before OK is clicked, so that no further tick can handle the dialog
                // twice; deleteLater alone takes effect later.
                pPoll->stop();
                sSchema = pDialog->SchemaBox()->currentText();
                pDialog->TableBox()->setEditText(sTyped);
                pDialog->findChild<QPushButton *>(QStringLiteral("btOk"))->click();
            });
            pPoll->start(10);
            pItem->trigger();
        });
        emit m_Window->DatabaseTreeView()->customContextMenuRequested(QPoint(4, 4));
        return sSchema;
    }

    std::unique_ptr<TfrmSqlEx> m_Window;
    TKqExConnection *m_pConnection = nullptr;
    QString m_sTable;
    QTemporaryDir m_Files;
    TKqConnectionProviderFactory m_PreviousNative;
};

} // namespace

TEST_P(OpenTableFromTree, TypedNameOpensTheListedTable)
{
    if (GetParam().pszEnv) {
        VELQ_TEST_SERVER(server, GetParam().pszEnv);
        Start(velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), server));
    } else {
        Start(QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + m_Files.filePath(QStringLiteral("t.db")));
    }
    ASSERT_TRUE(m_pConnection);
    // The quoted upper-case name keeps its case on PostgreSQL, which folds unquoted names to lower
    // case. Typing it in lower case then shows that the dialog finds the listed spelling.
    const QString sName = QStringLiteral("ORD%1").arg(SecureRandom(1 << 30));
    m_pConnection->ExecuteSQL(QStringLiteral("create table \"%1\" (id integer)").arg(sName));
    m_sTable = QStringLiteral("\"%1\"").arg(sName);
    const int nDocuments = m_Window->TabWindowCount();

    const QString sSchema = OpenByName(sName.toLower());
    EXPECT_EQ(sSchema, m_pConnection->GetCurrentSchema());
    ASSERT_EQ(m_Window->TabWindowCount(), nDocuments + 1);
    // The count taken before is the index of the new tab: with 2 tabs open, the third has index 2.
    TfrmKqMdiClientBase *pDocument = m_Window->TabWindow(nDocuments);
    EXPECT_EQ(pDocument->GetWindowType(), QStringLiteral("table editor"));
    EXPECT_TRUE(pDocument->ShowsTable(m_pConnection, m_pConnection->SafedFullObjectName(sSchema, sName)));

    // A name the list does not hold opens nothing.
    OpenByName(QStringLiteral("no_such_table"));
    EXPECT_EQ(m_Window->TabWindowCount(), nDocuments + 1);
}

INSTANTIATE_TEST_SUITE_P(Products, OpenTableFromTree,
    ::testing::Values(TTreeProduct { "SQLite", nullptr }, TTreeProduct { "PostgreSQL", velqtest::kPostgres }));
