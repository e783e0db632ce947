/*
 * Checks how the main window passes ER diagram work to windows registered from outside. Callbacks
 * record what they are given, so the tests see which database, text or caption reaches them.
 * Opening the menu decides whether an item is enabled, while the command behind it has a looser
 * condition of its own. Without a registered maker, a new diagram goes to a stub document.
 */
#include "ShellFixture.h"
#include "db/connection/DataSourceStore.h"
#include "shell/DBTreeModel.h"
#include "shell/DatabaseTree.h"
#include "shell/DocumentStub.h"
#include "shell/SqlExItem.h"
#include "shell/frmSqlEx.h"

#include <QAction>
#include <QMenu>

namespace {

const QString kDevRoot = QStringLiteral("Software\\dovrakel\\Velq(x64).Dev\\");

class frmSqlExERDiagrams : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        SettingsHost().m_sSettingsRoot = kDevRoot;
        // Stored before the window is built, because the tree is filled from the data sources that
        // exist then. Nothing connects to it, so "one" stays a database that is selected but not
        // connected.
        WriteDataSource(QStringLiteral("one"), QStringLiteral("__ConnectionType=Internal;ProviderName=Fake;X=1"));
        m_Window = std::make_unique<TfrmSqlEx>(
            QStringList { QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), QStringLiteral("Dev") }, false);
    }
    void TearDown() override
    {
        // Destroyed before the base's TearDown, while the services it uses are still in place.
        m_Window.reset();
        ShellFixture::TearDown();
    }

    std::unique_ptr<TfrmSqlEx> m_Window;
};

TEST_F(frmSqlExERDiagrams, ReverseItemOpensTheRegisteredDialogForTheSelectedDatabase)
{
    QStringList ssCalls;
    // Returning null is allowed and means that no window was made; the recorded name is all the
    // test needs.
    m_Window->RegisterERReverseWindow([&](const QString &sDatabaseName) -> QWidget * {
        ssCalls << sDatabaseName;
        return nullptr;
    });
    auto *pMenu = m_Window->findChild<QMenu *>(QStringLiteral("menuDB"));
    auto *pAction = m_Window->findChild<QAction *>(QStringLiteral("menuDBERReverse"));
    ASSERT_TRUE(pMenu && pAction);
    EXPECT_EQ(pAction->text(), QStringLiteral("ER図のリバース生成(&E)..."));

    // Nothing selected: the item is off and does nothing.
    emit pMenu->aboutToShow();
    EXPECT_FALSE(pAction->isEnabled());
    // Called directly, since a disabled action would swallow a trigger: the command has to guard
    // against an empty selection by itself.
    m_Window->ERReverseCommand();
    EXPECT_TRUE(ssCalls.isEmpty());

    // The menu offers it for a connected database; the command itself
    // serves any selected one (the tree's pop-up).
    m_Window->TreeModel().Select(m_Window->DatabaseTree().FindItemDB(QStringLiteral("one"))->GetTreeNode());
    emit pMenu->aboutToShow();
    EXPECT_FALSE(pAction->isEnabled());
    // The same unconnected database that leaves the menu item off is accepted here, so its name is
    // recorded once.
    m_Window->ERReverseCommand();
    EXPECT_EQ(ssCalls, QStringList({ QStringLiteral("one") }));
}

TEST_F(frmSqlExERDiagrams, NewDiagramGoesToTheRegisteredMakerElseToAStub)
{
    const QStringList ssText = { QStringLiteral("# Kq:ER FORMAT:21"), QStringLiteral("[Manager]") };
    // No maker is registered yet, so the window builds its own stub. The cast gives null for any
    // other kind of widget.
    auto *pStub = qobject_cast<TfrmDocumentStub *>(m_Window->NewERDocumentWindow(ssText, QStringLiteral("step")));
    ASSERT_TRUE(pStub);
    EXPECT_EQ(pStub->GetWindowType(), QStringLiteral("er editor"));
    EXPECT_EQ(pStub->GetEditorText(), ssText.join(QLatin1Char('\n')));
    // A generated diagram has not been saved anywhere, so it must count as modified from the
    // start.
    EXPECT_TRUE(pStub->GetModified());

    QWidget Made;
    QString sCaption;
    m_Window->RegisterERDocumentWindow([&](const QStringList &ssDocument, const QString &sUndoCaption) {
        EXPECT_EQ(ssDocument, ssText);
        sCaption = sUndoCaption;
        return &Made;
    });
    // The maker's own widget has to come back, not a wrapper, together with the undo caption it
    // was handed.
    EXPECT_EQ(m_Window->NewERDocumentWindow(ssText, QStringLiteral("ER-Diagram Reverse")), &Made);
    EXPECT_EQ(sCaption, QStringLiteral("ER-Diagram Reverse"));
}

TEST_F(frmSqlExERDiagrams, WebDatabaseItemOpensItsDialogWithoutAConnection)
{
    int nCalls = 0;
    m_Window->RegisterERReverseFromKintoneWindow([&]() -> QWidget * {
        ++nCalls;
        return nullptr;
    });
    auto *pMenu = m_Window->findChild<QMenu *>(QStringLiteral("menuDB"));
    auto *pSub = m_Window->findChild<QMenu *>(QStringLiteral("menuDBERReverseOther"));
    auto *pAction = m_Window->findChild<QAction *>(QStringLiteral("menuDBERReverseOtherCybozuKintone"));
    ASSERT_TRUE(pMenu && pSub && pAction);
    EXPECT_EQ(pSub->title(), QStringLiteral("ER図のリバース生成(その他)"));
    EXPECT_EQ(pAction->text(), QStringLiteral("Cybozu kintone (キントーン) のアプリをER図として生成 ..."));
    emit pMenu->aboutToShow();
    // Enabled with nothing selected in the tree, because this source is not one of the registered
    // databases.
    EXPECT_TRUE(pAction->isEnabled());
    pAction->trigger();
    EXPECT_EQ(nCalls, 1);
}

} // namespace
