/*
 * Checks the database tree's command for opening a table by name, from the pop-up menu to the new
 * document tab. The fixture connects a main window to a SQLite file in a temporary directory. A
 * registered callback replaces the dialog, records what it was asked and supplies the answer. The
 * menu is driven from a timer, because the pop-up holds up the code that opened it.
 */
#include "ShellFixture.h"
#include "db/connection/DataSourceStore.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "shell/DBTreeModel.h"
#include "shell/DBTreeView.h"
#include "shell/DatabaseTree.h"
#include "shell/SqlExItem.h"
#include "shell/frmSqlEx.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// The trailing backslash matters where key names are appended directly.
const QString kDevRoot = QStringLiteral("Software\\dovrakel\\Velq(x64).Dev\\");

// A shown main window with the connected SQLite database "Shop".
class frmSqlExOpenTable : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Registering hands back the factory that was there before, which TearDown needs to undo
        // the change.
        m_PreviousNative = TKqNativeConnectionProvider::Register();
        SettingsHost().m_sSettingsRoot = kDevRoot;
        WriteDataSource(QStringLiteral("Shop"), QStringLiteral("__ConnectionType=Internal;ProviderName=SQLite;"
                                                               "CreateForce=True;Database=")
                + m_Files.filePath(QStringLiteral("shop.db")));
        m_Window = std::make_unique<TfrmSqlEx>(
            QStringList { QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), QStringLiteral("Dev") }, false);
        m_Window->show();
        // A fatal failure in SetUp makes the framework skip the test body, so tests can rely on
        // the connection.
        ASSERT_TRUE(m_Window->OpenDatabase(QStringLiteral("Shop"), false, true));
    }
    void TearDown() override
    {
        // The window goes first, while the provider and the base fixture are still in place;
        // queued events then run before the provider is put back.
        m_Window.reset();
        QApplication::processEvents();
        RegisterConnectionProvider(cpkInternal, m_PreviousNative);
        ShellFixture::TearDown();
    }

    // Opens the tree's pop-up over the selected node and answers the
    // captions of its items; triggers the one named, when it is there.
    QStringList PopupAndTrigger(const char *pName)
    {
        QStringList ssItems;
        // The timer is queued before the signal below, so the pop-up's own event loop runs it. Its
        // captures by reference are valid only because that happens before this method returns.
        QTimer::singleShot(0, m_Window.get(), [&] {
            auto *pMenu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            ASSERT_TRUE(pMenu);
            QAction *pTarget = nullptr;
            for (QAction *pAction : pMenu->actions()) {
                // Separators and hidden items are not offered to the user, so they are neither
                // listed nor triggered.
                if (pAction->isSeparator() || !pAction->isVisible())
                    continue;
                ssItems << pAction->text();
                if (pAction->objectName() == QLatin1String(pName))
                    pTarget = pAction;
            }
            // The pop-up is closed before the action runs, so the command does not start
            // underneath an open menu.
            pMenu->close();
            if (pTarget)
                pTarget->trigger();
        });
        emit m_Window->DatabaseTreeView()->customContextMenuRequested(QPoint(4, 4));
        return ssItems;
    }

    // Declared before the window, so the directory with the database file is destroyed after it.
    QTemporaryDir m_Files;
    std::unique_ptr<TfrmSqlEx> m_Window;
    TKqConnectionProviderFactory m_PreviousNative;
};

} // namespace

TEST_F(frmSqlExOpenTable, DatabaseNodeOpensTheNamedTable)
{
    struct TCall
    {
        TKqExConnection *pConnection;
        QString sSchema;
    };
    std::vector<TCall> Calls;
    // The callback captures this string by reference, so changing it later changes the next
    // answer.
    QString sAnswer = QStringLiteral("\"ORDERS\"");
    m_Window->RegisterOpenTableWindow([&](TKqExConnection *pConnection, const QString &sSchema) {
        Calls.push_back({ pConnection, sSchema });
        return sAnswer;
    });
    TKqExConnection *pShop = m_Window->GetConnection(QStringLiteral("Shop"));
    // The menu depends on the tree's selection, so the node is selected before the pop-up opens.
    m_Window->TreeModel().Select(m_Window->DatabaseTree().FindItemDB(QStringLiteral("Shop"))->GetTreeNode());

    const QStringList ssItems = PopupAndTrigger("popmenuShowOpenTableWindow");
    EXPECT_TRUE(ssItems.contains(QStringLiteral("テーブル名を指定して開く ..."))) << ssItems.join(u'|').toStdString();
    // Fatal, because the lines below index the first call.
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].pConnection, pShop);
    EXPECT_EQ(Calls[0].sSchema, pShop->GetCurrentSchema());
    const int nBefore = m_Window->TabWindowCount();
    ASSERT_GE(nBefore, 1);
    // The new document is expected in the last tab; the assertion above keeps the index from going
    // negative.
    TfrmKqMdiClientBase *pDocument = m_Window->TabWindow(nBefore - 1);
    EXPECT_EQ(pDocument->GetWindowType(), QStringLiteral("table editor"));
    // The quotes are part of the answer and must reach the document unchanged.
    EXPECT_TRUE(pDocument->ShowsTable(pShop, QStringLiteral("\"ORDERS\"")));

    // A cancelled dialog opens nothing.
    sAnswer.clear();
    PopupAndTrigger("popmenuShowOpenTableWindow");
    // The second call proves that the dialog was asked again, while the unchanged tab count proves
    // that its empty answer was taken as a cancel.
    EXPECT_EQ(Calls.size(), 2u);
    EXPECT_EQ(m_Window->TabWindowCount(), nBefore);

    // Without a selected database node there is no such item.
    m_Window->TreeModel().Select(nullptr);
    // No action is named "none", so this call only collects the captions.
    EXPECT_FALSE(PopupAndTrigger("none").contains(QStringLiteral("テーブル名を指定して開く ...")));
}
