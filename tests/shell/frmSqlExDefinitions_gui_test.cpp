/*
 * Checks that the menu item for registering databases opens the registered list window and then
 * reloads the tree. The callback writes a data source in place of the user, so the new node can
 * appear only if the tree is rebuilt after the callback returns.
 */
#include "ShellFixture.h"
#include "db/connection/DataSourceStore.h"
#include "shell/DatabaseTree.h"
#include "shell/frmSqlEx.h"

#include <QAction>

namespace {

const QString kDevRoot = QStringLiteral("Software\\dovrakel\\Velq(x64).Dev\\");

class frmSqlExDefinitions : public ShellFixture
{
protected:
    void TearDown() override
    {
        // The window must go while the base fixture's services still stand, so it is destroyed
        // before the base tears them down.
        m_Window.reset();
        ShellFixture::TearDown();
    }

    std::unique_ptr<TfrmSqlEx> m_Window;
};

TEST_F(frmSqlExDefinitions, MenuShowsTheListWindowThenRebuildsTheTree)
{
    SettingsHost().m_sSettingsRoot = kDevRoot;
    m_Window = std::make_unique<TfrmSqlEx>(
        QStringList { QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), QStringLiteral("Dev") }, false);
    int nShown = 0;
    // The window stores what the user registered; the tree follows it.
    m_Window->RegisterDefinitionListWindow([&] {
        ++nShown;
        WriteDataSource(QStringLiteral("two"), QStringLiteral("__ConnectionType=Internal;ProviderName=Fake;X=2"));
    });
    auto *pAction = m_Window->findChild<QAction *>(QStringLiteral("menuSqlAddDatabase"));
    ASSERT_TRUE(pAction);
    // Confirms the starting state, without which the final check would prove nothing.
    EXPECT_FALSE(m_Window->DatabaseTree().FindItemDB(QStringLiteral("two")));
    pAction->trigger();
    EXPECT_EQ(nShown, 1);
    EXPECT_TRUE(m_Window->DatabaseTree().FindItemDB(QStringLiteral("two")));
}

} // namespace
