/*
 * Gives GUI tests a real main window over a live database. StartWorkspace builds the window alone,
 * Start also writes and opens the data source Db, and StartProduct picks the definition for a
 * product and hands it to Start. The helpers then create tables, open them directly or through the
 * tree, and select cells and menu items, sharing m_Window and m_pConnection. MakeTable queues its
 * clean-up statements in m_ssDrops, which TearDown runs before it destroys the window.
 */
#pragma once

#include "core/DataSet.h"
#include "core/Field.h"
#include "core/SecureRandom.h"
#include "db/connection/DataSourceStore.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "shell/DBTreeModel.h"
#include "shell/DatabaseTree.h"
#include "shell/ShellFixture.h"
#include "shell/SqlExItem.h"
#include "shell/frmSqlEx.h"
#include "support/FirebirdTestDatabase.h"
#include "support/TestServers.h"
#include "table/ui/frmSqlTable.h"
#include "ui/components/KVDBGrid.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

namespace tabletest {

inline const QString kDevRoot = QStringLiteral("Software\\dovrakel\\Velq(x64).Dev\\");

struct TProduct
{
    const char *pszName;
    const char *pszEnv; // none: a SQLite file
};

inline void PrintTo(const TProduct &Product, std::ostream *os)
{
    *os << Product.pszName;
}

// The main window with the program's table windows registered, and one
// database of the product (or the Sample workspace) connected.
class TSqlTableFixture : public ShellFixture
{
protected:
    // No window is created here, so TearDown must also work for a test that ended before it called
    // one of the start methods.
    void SetUp() override
    {
        ShellFixture::SetUp();
        m_PreviousNative = TKqNativeConnectionProvider::Register();
    }
    void TearDown() override
    {
        // The close queries are removed before any tab is closed. Both loops count down, so a tab
        // that leaves the list does not shift the indexes still to be visited.
        if (m_Window)
            for (int i = m_Window->TabWindowCount() - 1; i >= 0; --i)
                m_Window->TabWindow(i)->RemoveCloseQuery();
        // Firebird drops no table that an open window still reads.
        if (m_Window && m_Firebird)
            for (int i = m_Window->TabWindowCount() - 1; i >= 0; --i)
                m_Window->TabWindow(i)->close();
        // processEvents does not by itself deliver deferred deletes, so they are sent explicitly.
        // Closed tabs waiting for deletion are then gone before their tables are dropped.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        // Runs from front to back, which is newest first because MakeTable prepends. The
        // connection is null when a test opened just a workspace.
        for (const QString &sDrop : m_ssDrops)
            if (m_pConnection)
                m_pConnection->ExecuteSQL(sDrop);
        m_Window.reset();
        QApplication::processEvents();
        RegisterConnectionProvider(cpkInternal, m_PreviousNative);
        ShellFixture::TearDown();
    }
    // Opens no database and leaves the settings root as it is; Start sets the root before it calls
    // this.
    void StartWorkspace(const QString &sWorkspace)
    {
        m_Window = std::make_unique<TfrmSqlEx>(
            QStringList { QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), sWorkspace }, false);
        RegisterTableWindows(*m_Window);
        m_Window->show();
    }
    void Start(const QString &sDefinition)
    {
        SettingsHost().m_sSettingsRoot = kDevRoot;
        // Root and data source come before the window, which opens the database by the name
        // written here.
        WriteDataSource(QStringLiteral("Db"), QStringLiteral("__ConnectionType=Internal;") + sDefinition);
        StartWorkspace(QStringLiteral("Dev"));
        // Assertions here leave Start alone, not the calling test. A caller that goes on should
        // check m_pConnection first.
        ASSERT_TRUE(m_Window->OpenDatabase(QStringLiteral("Db"), false, true));
        m_pConnection = m_Window->GetConnection(QStringLiteral("Db"));
        ASSERT_TRUE(m_pConnection);
    }
    // A SQLite file, or the product's server (skipped without one).
    bool StartProduct(const TProduct &Product)
    {
        // A null variable name selects a file in the temporary folder, which needs no server.
        if (!Product.pszEnv) {
            Start(QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + m_Files.filePath(QStringLiteral("t.db")));
            return true;
        }
        // Without a server the answer is false and no window exists; the caller decides to skip.
        const auto server = velqtest::FindServer(Product.pszEnv);
        if (!server)
            return false;
        // Wrapped in QLatin1String because comparing two char pointers would compare addresses,
        // not text.
        if (QLatin1String(Product.pszName) == QLatin1String("Firebird")) {
            // Host and port go in front of the database path: host db1 with port 3050 gives
            // "db1/3050:".
            const QString sHost = server->Host() + u'/' + QString::number(server->Port()) + u':';
            // Kept as a member so that the database outlives the test body. Being set is also what
            // makes TearDown close the tabs before the drops.
            m_Firebird = std::make_unique<velqtest::TFirebirdTestDatabase>(
                server->Value(QStringLiteral("dir")), sHost, server->User(), server->Password(), nullptr, nullptr);
            Start(QStringLiteral("ProviderName=Interbase;Database=") + m_Firebird->File() + QStringLiteral(";UserName=")
                + server->User() + QStringLiteral(";Password=") + server->Password() + QStringLiteral(";ServerName=")
                + server->Host() + QStringLiteral(";Port=") + QString::number(server->Port()));
            return true;
        }
        // The product name doubles as the provider name except for MariaDB, which is reached
        // through the MySQL provider.
        const QString sProvider = QLatin1String(Product.pszName) == QLatin1String("MariaDB") ? QStringLiteral("MySQL")
                                                                                              : QLatin1String(Product.pszName);
        Start(velqtest::NativeServerDefinition(sProvider, *server));
        return true;
    }
    // Answers null when what opened is not a TfrmSqlTable; otherwise the window is returned after
    // its rows have loaded.
    TfrmSqlTable *Open(const QString &sFullTableName, int nMaxRecords = -1, bool bCondition = false,
        const QString &sObjectType = QStringLiteral("TABLE"))
    {
        auto *pWindow = qobject_cast<TfrmSqlTable *>(
            m_Window->OpenTable(m_pConnection, sFullTableName, sObjectType, QString(), nMaxRecords, bCondition));
        if (pWindow)
            WaitLoaded(*pWindow);
        return pWindow;
    }
    static void WaitLoaded(TfrmSqlTable &Window)
    {
        // qWaitFor keeps handling events, so the load can progress while the test waits. A load
        // still running after 20 seconds records a failure, but the caller carries on.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !Window.Loading(); }, 20000));
    }
    // A table of n rows (id 1..n, name 'r<id>'), dropped at the end.
    QString MakeTable(const QString &sSchema, const QString &sName, int nRows, const QString &sMore = QString())
    {
        // Names are quoted with the connection's own characters. With double quotes, schema s and
        // table T give "s"."T", and that full name is what the caller gets back. sMore goes
        // straight behind the name column, so it must begin with a comma, as in ", n integer".
        const QString sQ1 = m_pConnection->QuoteCharStart();
        const QString sQ2 = m_pConnection->QuoteCharEnd();
        QString sFull = sQ1 + sName + sQ2;
        if (!sSchema.isEmpty()) {
            m_pConnection->ExecuteSQL(QStringLiteral("create schema ") + sQ1 + sSchema + sQ2);
            // The cascade takes the table along, so no separate drop is queued for it.
            m_ssDrops.prepend(QStringLiteral("drop schema ") + sQ1 + sSchema + sQ2 + QStringLiteral(" cascade"));
            sFull = sQ1 + sSchema + sQ2 + u'.' + sFull;
        } else {
            m_ssDrops.prepend(QStringLiteral("drop table ") + sFull);
        }
        m_pConnection->ExecuteSQL(
            QStringLiteral("create table %1 (id integer primary key, name varchar(20)%2)").arg(sFull, sMore));
        // Both %2 marks take the same number: i = 3 inserts (3, 'r3').
        for (int i = 1; i <= nRows; ++i)
            m_pConnection->ExecuteSQL(QStringLiteral("insert into %1 (id, name) values (%2, 'r%2')").arg(sFull).arg(i));
        return sFull;
    }
    // Opens the table through its node in the main window's tree, as the
    // user does: the database, its schema (or the only one) and the tables
    // folder are expanded on the way.
    TfrmSqlTable *OpenFromTree(const QString &sTableName)
    {
        TSqlExItemDB *pDb = m_Window->DatabaseTree().FindItemDB(QStringLiteral("Db"));
        // The search below reads a node's children, so the database node is expanded first.
        if (!pDb || !m_Window->ExpandNode(pDb->GetTreeNode()))
            return nullptr;
        // Depth 3 compares names on four levels below the database: its children at 3, then 2, 1
        // and 0, where the descent ends.
        TDBTreeNode *pTable = FindNode(*pDb->GetTreeNode(), sTableName, 3);
        if (!pTable)
            return nullptr;
        const int nBefore = m_Window->TabWindowCount();
        // A new tab must appear; a table shown in an existing tab counts as a failure. The old
        // count is then the new tab's index.
        if (!pTable->Data()->Open() || m_Window->TabWindowCount() != nBefore + 1)
            return nullptr;
        auto *pWindow = qobject_cast<TfrmSqlTable *>(m_Window->TabWindow(nBefore));
        if (pWindow)
            WaitLoaded(*pWindow);
        return pWindow;
    }
    TDBTreeNode *FindNode(TDBTreeNode &Parent, const QString &sName, int nDepth)
    {
        // The whole level is compared before any child is entered, so the nearest match wins. A
        // name may be followed by a space and more text: "T1" matches "t1 x" but not "T10".
        for (int i = 0; i < Parent.Count(); ++i)
            if (Parent.Item(i)->Text().compare(sName, Qt::CaseInsensitive) == 0
                || Parent.Item(i)->Text().startsWith(sName + u' ', Qt::CaseInsensitive))
                return Parent.Item(i);
        if (nDepth == 0)
            return nullptr;
        for (int i = 0; i < Parent.Count(); ++i) {
            TDBTreeNode *pChild = Parent.Item(i);
            const QString sText = pChild->Text();
            // Descends just through the tables folder and the schema names the test products use,
            // so unrelated branches are not expanded.
            const bool bWay = sText.startsWith(QStringLiteral("テーブル")) || sText == QStringLiteral("<default>")
                || sText.compare(QStringLiteral("public"), Qt::CaseInsensitive) == 0
                || sText.compare(QStringLiteral("velq"), Qt::CaseInsensitive) == 0;
            if (!bWay || !m_Window->ExpandNode(pChild))
                continue;
            // A branch without the name does not end the search; the next sibling is tried.
            if (TDBTreeNode *pFound = FindNode(*pChild, sName, nDepth - 1))
                return pFound;
        }
        return nullptr;
    }
    // An item of the grid's pop-up (or of one of its submenus) by name.
    static QAction *PopupItem(TfrmSqlTable &Window, const char *pName)
    {
        // findChild searches recursively, which is how items of submenus are found. A missing item
        // is reported and still returned as null.
        auto *pItem = Window.popmenuDBGrid->findChild<QAction *>(QLatin1String(pName));
        EXPECT_TRUE(pItem) << pName;
        return pItem;
    }
    // Makes the row with that id current and its field the grid's.
    static void SelectCell(TfrmSqlTable &Window, int nId, const char *pField)
    {
        TDataSet &dataSet = *Window.GetDataSet();
        // Leaving the loop by break keeps the cursor on the row; running off the end sets Eof,
        // which the assertion turns into a failure before a field is selected.
        for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
            if (dataSet.FieldByName(QStringLiteral("id"))->AsInteger() == nId)
                break;
        ASSERT_FALSE(dataSet.Eof()) << nId;
        Window.gridData->SetSelectedField(dataSet.FieldByName(QLatin1String(pField)));
    }
    static QString Unique(const char *pPrefix)
    {
        // The random suffix keeps runs that share a server from meeting each other's tables.
        return QLatin1String(pPrefix) + QString::number(SecureRandom(1 << 30));
    }

    std::unique_ptr<TfrmSqlEx> m_Window;
    TKqExConnection *m_pConnection = nullptr;
    QStringList m_ssDrops;
    QTemporaryDir m_Files;
    TKqConnectionProviderFactory m_PreviousNative;
    std::unique_ptr<velqtest::TFirebirdTestDatabase> m_Firebird;
};

} // namespace tabletest
