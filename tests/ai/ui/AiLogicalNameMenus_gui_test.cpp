/*
 * Drives the AI logical-name item of the Database menu and of the tree's pop-up over a live
 * PostgreSQL connection. Both must open the dialog for the selected database, and both must be
 * disabled once the connection is read-only. SetUp swaps in the native connection provider, Start
 * builds and connects the main window, and the two Trigger helpers open their menu before reading
 * the item's state. A test has to run Start first, because m_Window and m_pConnection are null
 * until then.
 */
#include "ai/ui/AiDialogs.h"
#include "ai/ui/frmAILogicalName.h"
#include "db/connection/DataSourceStore.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "shell/DBTreeModel.h"
#include "shell/DBTreeView.h"
#include "shell/DatabaseTree.h"
#include "shell/ShellFixture.h"
#include "shell/SqlExItem.h"
#include "shell/frmSqlEx.h"
#include "support/TestServers.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalAnswer.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The main window with one connected PostgreSQL database "Db" and the AI
// dialogs registered as the program registers them.
class AiLogicalNameMenusTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // The factory that was registered before is kept so TearDown can put it back; later tests
        // in the same process would otherwise run on the native one.
        m_PreviousNative = TKqNativeConnectionProvider::Register();
        SettingsHost().m_sSettingsRoot = QStringLiteral("Software\\dovrakel\\Velq(x64).Dev\\");
    }
    void TearDown() override
    {
        // The window goes first, and the events it left queued run while the native provider is
        // still registered.
        m_Window.reset();
        QApplication::processEvents();
        RegisterConnectionProvider(cpkInternal, m_PreviousNative);
        ShellFixture::TearDown();
    }
    void Start(const velqtest::TServerInfo &Server)
    {
        WriteDataSource(QStringLiteral("Db"),
            QStringLiteral("__ConnectionType=Internal;")
                + velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), Server));
        m_Window = std::make_unique<TfrmSqlEx>(
            QStringList { QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), QStringLiteral("Dev") }, false);
        RegisterAiDialogs(*m_Window);
        m_Window->show();
        // An ASSERT in a helper returns from the helper alone, leaving m_pConnection null; the
        // test checks that pointer to stop as well.
        ASSERT_TRUE(m_Window->OpenDatabase(QStringLiteral("Db"), false, true));
        m_pConnection = m_Window->GetConnection(QStringLiteral("Db"));
        m_Window->TreeModel().Select(m_Window->DatabaseTree().FindItemDB(QStringLiteral("Db"))->GetTreeNode());
    }
    // The Database menu's item after the menu opened: enabled, then
    // triggered when it is.
    bool TriggerMenuItem()
    {
        auto *pMenu = m_Window->findChild<QMenu *>(QStringLiteral("menuDB"));
        // The menu is not really shown. Emitting the signal runs the code that refreshes the items
        // on opening, so the enabled state read below follows the connection's current read-only
        // flag.
        emit pMenu->aboutToShow();
        QAction *pItem = m_Window->findChild<QAction *>(QStringLiteral("menuDBAiLogicalName"));
        EXPECT_TRUE(pItem);
        if (!pItem || !pItem->isEnabled())
            return false;
        pItem->trigger();
        return true;
    }
    // The tree pop-up's item: enabled, then triggered when it is.
    bool TriggerTreeItem()
    {
        bool bEnabled = false;
        // Queued before the pop-up is requested, because the request does not return until the
        // menu is closed; the lambda runs inside the menu's own event loop. That is also why
        // bEnabled can be captured by reference and returned at the end.
        QTimer::singleShot(0, m_Window.get(), [&] {
            auto *pMenu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            ASSERT_TRUE(pMenu);
            auto *pSub = pMenu->findChild<QMenu *>(QStringLiteral("popmenuDBAi"));
            ASSERT_TRUE(pSub);
            QAction *pItem = pSub->findChild<QAction *>(QStringLiteral("popmenuDBAiLogicalName"));
            ASSERT_TRUE(pItem);
            bEnabled = pItem->isEnabled();
            // The pop-up is closed before the trigger, so the modal dialog does not open on top of
            // an active pop-up.
            pMenu->close();
            if (bEnabled)
                pItem->trigger();
        });
        emit m_Window->DatabaseTreeView()->customContextMenuRequested(QPoint(4, 4));
        return bEnabled;
    }

    std::unique_ptr<TfrmSqlEx> m_Window;
    TKqExConnection *m_pConnection = nullptr;
    TKqConnectionProviderFactory m_PreviousNative;
};

} // namespace

TEST_F(AiLogicalNameMenusTest, OpenedOnTheSelectedConnectionUnlessReadOnly)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    Start(pg);
    ASSERT_TRUE(m_pConnection);
    QStringList ssShown;
    // Arms one answer for one dialog, so it is called again before each trigger; the trigger
    // itself returns after the modal dialog has been closed.
    const auto recordAndClose = [&ssShown] {
        WhenModal<TfrmAILogicalName>([&ssShown](TfrmAILogicalName &dialog) {
            ssShown << dialog.lbTargetDatabase->text();
            dialog.btClose->click();
        });
    };
    recordAndClose();
    EXPECT_TRUE(TriggerMenuItem());
    recordAndClose();
    EXPECT_TRUE(TriggerTreeItem());
    EXPECT_EQ(ssShown, (QStringList { "Db", "Db" }));
    // The item stands in the Database menu's "AIアシスタント" submenu.
    auto *pAiMenu = m_Window->findChild<QMenu *>(QStringLiteral("menuDBAi"));
    ASSERT_TRUE(pAiMenu);
    EXPECT_EQ(pAiMenu->title(), QStringLiteral("AIアシスタント"));
    EXPECT_TRUE(pAiMenu->actions().contains(m_Window->findChild<QAction *>(QStringLiteral("menuDBAiLogicalName"))));

    // No dialog answer is armed from here on: a disabled item is not triggered, so both helpers
    // return false without opening anything.
    m_pConnection->SetIsReadOnly(true);
    EXPECT_FALSE(TriggerMenuItem());
    EXPECT_FALSE(TriggerTreeItem());
    m_pConnection->SetIsReadOnly(false);
}
