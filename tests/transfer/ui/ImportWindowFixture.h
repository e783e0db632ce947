#pragma once

#include "core/SecureRandom.h"
#include "db/connection/DataSourceStore.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "settings/KqOption.h"
#include "shell/DBTreeModel.h"
#include "shell/DBTreeView.h"
#include "shell/DatabaseTree.h"
#include "shell/ShellFixture.h"
#include "shell/SqlExItem.h"
#include "shell/frmSqlEx.h"
#include "support/FirebirdTestDatabase.h"
#include "support/TestServers.h"
#include "transfer/ui/ExportDialogs.h"
#include "transfer/ui/ImportDialogs.h"
#include "transfer/ui/ImportWait.h"
#include "ui/components/ModalAnswer.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

struct TImportProduct
{
    const char *pszName;
    const char *pszEnv; // none: a SQLite file; the Firebird server's: a new file on it
    const char *pszProvider;
};

inline void PrintTo(const TImportProduct &Product, std::ostream *os)
{
    *os << Product.pszName;
}

// The main window with one connected database "Db" of the product and the
// import and export dialogs registered; the file choice answers from a queue.
class ImportWindowFixture : public ShellFixture, public ::testing::WithParamInterface<TImportProduct>
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        m_PreviousNative = TKqNativeConnectionProvider::Register();
        SettingsHost().m_sSettingsRoot = QStringLiteral("Software\\dovrakel\\Velq(x64).Dev\\");
        m_PreviousChooser = ImportFileChooser();
        ImportFileChooser() = [this](QWidget *, const QString &sTitle, const QString &, const QString &) {
            m_ssChooserTitles << sTitle;
            if (m_ssFiles.empty())
                return QString();
            const QString sFile = m_ssFiles.front();
            m_ssFiles.pop_front();
            return sFile;
        };
        GlobalOption().IEPopupLoadDialog = true;
        GlobalOption().IEUseTitle = utFieldName;
    }
    void TearDown() override
    {
        // A transaction left open would take the drops back with it.
        if (m_pConnection && m_pConnection->InTransaction())
            m_pConnection->RollbackTrans();
        for (const QString &sTable : m_ssTables) {
            try {
                m_pConnection->ExecuteSQL(QStringLiteral("drop table ") + sTable);
            } catch (const std::exception &) {
                // A table the test never made.
            }
        }
        m_Window.reset();
        QApplication::processEvents();
        ImportFileChooser() = m_PreviousChooser;
        RegisterConnectionProvider(cpkInternal, m_PreviousNative);
        ShellFixture::TearDown();
    }
    // False (and skipped or failed) without the product's server.
    bool Start(const QString &sExtra = QString())
    {
        const TImportProduct &product = GetParam();
        QString sDefinition;
        if (product.pszEnv && QLatin1String(product.pszEnv) == QLatin1String(velqtest::kFirebird)) {
            sDefinition = FirebirdDefinition();
            if (sDefinition.isEmpty())
                return false;
        } else if (product.pszEnv) {
            const auto server = velqtest::FindServer(product.pszEnv);
            if (!server) {
                if (velqtest::ServersRequired())
                    ADD_FAILURE() << "test server missing: " << product.pszEnv;
                return false;
            }
            sDefinition = velqtest::NativeServerDefinition(QLatin1String(product.pszProvider), *server);
        } else {
            sDefinition = QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=")
                + m_Files.filePath(QStringLiteral("t.db"));
        }
        WriteDataSource(QStringLiteral("Db"), QStringLiteral("__ConnectionType=Internal;") + sDefinition + sExtra);
        StartWindow();
        return m_pConnection != nullptr;
    }
    // The native definition of a new database file on the Firebird server
    // with the objects of the statements (made by the raw client), removed
    // after the test; empty (and skipped or failed) without the server.
    QString FirebirdDefinition(std::initializer_list<const char *> Statements = {})
    {
        const auto server = velqtest::FindServer(velqtest::kFirebird);
        if (!server) {
            if (velqtest::ServersRequired())
                ADD_FAILURE() << "test server missing: " << velqtest::kFirebird;
            return QString();
        }
        m_Firebird.push_back(std::make_unique<velqtest::TFirebirdTestDatabase>(server->Value(QStringLiteral("dir")),
            server->Host() + u'/' + QString::number(server->Port()) + u':', server->User(), server->Password(),
            Statements.begin(), Statements.end()));
        return QStringLiteral("ProviderName=Interbase;Database=%1;UserName=%2;Password=%3;ServerName=%4;Port=%5")
            .arg(m_Firebird.back()->File(), server->User(), server->Password(), server->Host())
            .arg(server->Port());
    }
    void StartWindow()
    {
        m_Window = std::make_unique<TfrmSqlEx>(
            QStringList { QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), QStringLiteral("Dev") }, false);
        RegisterImportDialogs(*m_Window);
        RegisterExportDialogs(*m_Window);
        m_Window->show();
        EXPECT_TRUE(m_Window->OpenDatabase(QStringLiteral("Db"), false, true));
        m_pConnection = m_Window->GetConnection(QStringLiteral("Db"));
        SelectDatabase();
    }
    void SelectDatabase()
    {
        m_Window->TreeModel().Select(m_Window->DatabaseTree().FindItemDB(QStringLiteral("Db"))->GetTreeNode());
    }
    // A new table of the test (dropped afterwards), its name in lower case.
    QString CreateTable(const QString &sPrefix, const QString &sColumns)
    {
        const QString sName = sPrefix + QString::number(SecureRandom(1 << 30));
        m_pConnection->ExecuteSQL(QStringLiteral("create table %1 (%2)").arg(sName, sColumns));
        m_ssTables << sName;
        return sName;
    }
    // Selects the tree node of the table, expanding the nodes on the way;
    // with bFresh from a fresh table list.
    bool SelectTable(const QString &sName, bool bFresh = true)
    {
        std::function<TDBTreeNode *(TDBTreeNode *, int)> find = [&](TDBTreeNode *pNode, int nDepth) -> TDBTreeNode * {
            const auto *pTable = dynamic_cast<const TSqlExItemTB *>(pNode->Data());
            if (pTable && pTable->ItemName().contains(sName, Qt::CaseInsensitive))
                return pNode;
            // Only the database, its schemas and their table folders: other
            // nodes (administration objects) open windows when expanded.
            const bool bWay = dynamic_cast<const TSqlExItemDB *>(pNode->Data())
                || dynamic_cast<const TSqlExItemSC *>(pNode->Data()) || pNode->Text().startsWith(QStringLiteral("テーブル"));
            if (nDepth == 0 || !bWay)
                return nullptr;
            m_Window->ExpandNode(pNode);
            for (int i = 0; i < pNode->Count(); ++i)
                if (TDBTreeNode *pFound = find(pNode->Item(i), nDepth - 1))
                    return pFound;
            return nullptr;
        };
        if (bFresh)
            m_pConnection->ClearTableListCache();
        TDBTreeNode *pNode = find(m_Window->DatabaseTree().FindItemDB(QStringLiteral("Db"))->GetTreeNode(), 4);
        if (!pNode) {
            std::function<void(TDBTreeNode *, int)> dump = [&](TDBTreeNode *p, int n) {
                qWarning("%s%s", QByteArray(n * 2, ' ').constData(), qPrintable(p->Text()));
                for (int i = 0; i < p->Count(); ++i)
                    dump(p->Item(i), n + 1);
            };
            dump(m_Window->DatabaseTree().FindItemDB(QStringLiteral("Db"))->GetTreeNode(), 0);
        }
        if (pNode)
            m_Window->TreeModel().Select(pNode);
        return pNode != nullptr;
    }
    // Opens the tree's pop-up; answers its items' object names (a disabled
    // one followed by " (off)") and triggers the one named, when it is there
    // and enabled.
    QStringList PopupAndTrigger(const char *pName)
    {
        QStringList ssItems;
        QTimer::singleShot(0, m_Window.get(), [&] {
            auto *pMenu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            ASSERT_TRUE(pMenu);
            QAction *pTarget = nullptr;
            for (QAction *pAction : pMenu->actions()) {
                if (pAction->isSeparator() || !pAction->isVisible())
                    continue;
                ssItems << pAction->objectName() + (pAction->isEnabled() ? QString() : QStringLiteral(" (off)"));
                if (pAction->objectName() == QLatin1String(pName) && pAction->isEnabled())
                    pTarget = pAction;
            }
            pMenu->close();
            if (pTarget)
                pTarget->trigger();
        });
        emit m_Window->DatabaseTreeView()->customContextMenuRequested(QPoint(4, 4));
        return ssItems;
    }
    QString WriteFile(const QString &sName, const QByteArray &Bytes)
    {
        const QString sPath = m_Files.filePath(sName);
        QFile file(sPath);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bytes);
        return sPath;
    }
    // The rows of a query, each as its columns' texts joined by "|".
    QStringList Rows(const QString &sSql) { return Rows(*m_pConnection, sSql); }
    static QStringList Rows(TKqExConnection &Connection, const QString &sSql)
    {
        QStringList ssRows;
        const std::unique_ptr<TDataSet> rows = Connection.CreateResultSet(sSql);
        for (; !rows->Eof(); rows->Next()) {
            QStringList ssValues;
            for (int i = 0; i < rows->FieldCount(); ++i)
                ssValues << (rows->Fields(i)->IsNull() ? QStringLiteral("<null>") : rows->Fields(i)->AsString());
            ssRows << ssValues.join(u'|');
        }
        return ssRows;
    }

    QTemporaryDir m_Files;
    // Declared before the window: their files go once it has closed them.
    std::vector<std::unique_ptr<velqtest::TFirebirdTestDatabase>> m_Firebird;
    std::unique_ptr<TfrmSqlEx> m_Window;
    TKqExConnection *m_pConnection = nullptr;
    QStringList m_ssTables;
    std::deque<QString> m_ssFiles;
    QStringList m_ssChooserTitles;
    TKqConnectionProviderFactory m_PreviousNative;
    TImportFileChooser m_PreviousChooser;
};

inline const TImportProduct kImportProducts[] = {
    { "SQLite", nullptr, nullptr },
    { "PostgreSQL", velqtest::kPostgres, "PostgreSQL" },
};
