/*
 * Checks how the main window keeps its tab strip, document windows and most-recently-used ranks in
 * step. The first fixture opens three documents and drives them through tab calls, switch keys,
 * menu actions and synthetic mouse events, then compares tab order, the active index and ranks.
 * The second adds two connected SQLite databases to show that favourites and tab colours follow a
 * document's own database and not the tree's selection. Closed windows are deleted later, so tests
 * run pending events before they look at the remaining tabs.
 */
#include "shell/frmSqlEx.h"

#include "db/connection/DataSourceStore.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"
#include "shell/DBTreeModel.h"
#include "shell/DatabaseTree.h"
#include "shell/DocumentStub.h"
#include "shell/frmTabTitleInputBox.h"
#include "ui/components/ModalResult.h"
#include "ui/components/TabInterface.h"
#include "ui/components/TransparentWinImage.h"

#include "ShellFixture.h"
#include "support/QtPrinters.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

const QString kDevRoot = QStringLiteral("Software\\dovrakel\\Velq(x64).Dev\\");

// A shown main window with Query-1, ER-2 and Script-3 in tabs.
class frmSqlExTabs : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // The window brings Query-1 itself; the two calls below add the ER and script documents,
        // leaving Script-3 active.
        m_Window = std::make_unique<TfrmSqlEx>(
            QStringList { QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), QStringLiteral("Dev") }, false);
        m_Window->resize(1000, 600);
        m_Window->show();
        m_Window->NewEREditor(false);
        m_Window->NewScriptEditor();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        m_Window.reset();
        // The option is global and outlives the window, so a test that stops while in MDI mode
        // must not pass it on to the next one.
        GlobalOption().GenUseMDI = false;
        ShellFixture::TearDown();
    }
    QStringList TabTexts() const
    {
        QStringList ss;
        for (int i = 0; i < m_Window->TabStrip()->TabCount(); ++i)
            ss << m_Window->TabStrip()->TabText(i);
        return ss;
    }
    // Looks up by object name, not caption. An unknown name gives null, and callers use the result
    // unchecked.
    QAction *Item(QMenu *pMenu, const char *pName) const { return pMenu->findChild<QAction *>(QLatin1String(pName)); }
    void SwitchKey(int nKey, Qt::KeyboardModifiers modifiers)
    {
        // The key goes to the document inside the active sub-window, as if the user were typing
        // there. The target is looked up on each call because every switch changes it.
        QTest::keyClick(m_Window->MDIClientArea()->activeSubWindow()->widget(), Qt::Key(nKey), modifiers);
    }
    // Lists ranks in tab order, where 0 is the most recently used: { 0, 2, 1 } means the first tab
    // is current, the third was used before it and the second longest ago.
    std::vector<int> UseIndexes() const
    {
        std::vector<int> ranks;
        for (int i = 0; i < m_Window->TabWindowCount(); ++i)
            ranks.push_back(m_Window->TabWindow(i)->UseIndex());
        return ranks;
    }

    std::unique_ptr<TfrmSqlEx> m_Window;
};

} // namespace

TEST_F(frmSqlExTabs, TabsFollowTheDocumentsAndATitledModifiedTabKeepsItsStar)
{
    EXPECT_EQ(TabTexts(), (QStringList { "Query-1", "ER-2", "Script-3" }));
    EXPECT_TRUE(m_Window->TabStrip()->isVisible());
    EXPECT_EQ(m_Window->ActiveTabIndex(), 2);
    EXPECT_EQ(m_Window->TabStrip()->TabIndex(), 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(m_Window->MDIClientArea()->subWindowList()[i]->isMaximized());

    // Casting to a reference throws if the document is not a stub, so the test fails here instead
    // of going on with a null pointer.
    auto &er = dynamic_cast<TfrmDocumentStub &>(*m_Window->TabWindow(1));
    er.SetTitle(QStringLiteral("T"));
    er.SetModified(true);
    // Rebuilds the tab texts from the documents, which picks up the title and modified state set
    // directly above.
    m_Window->SetupTabControl();
    EXPECT_EQ(TabTexts()[1], QStringLiteral("T *"));
    // Activating the tab and leaving it again must not lose the title or its star.
    m_Window->ActiveTabIndex(1, false);
    m_Window->ActiveTabIndex(0, false);
    EXPECT_EQ(TabTexts(), (QStringList { "Query-1", "T *", "Script-3" }));

    // An empty title from the dialog gives the caption back; the colour stays.
    m_Window->ActiveTabIndex(1, false);
    // Answers the rename dialog in code: it sees the current title, hands back an empty one with a
    // colour, and reports OK.
    m_Window->OnShowTabTitleDialog = [](TfrmTabTitleInputBox &Dialog) {
        EXPECT_EQ(Dialog.Title(), QStringLiteral("T"));
        Dialog.SetTitle(QString());
        Dialog.SetTitleColor(0x0000FF);
        return int(mrOk);
    };
    Item(m_Window->TabMenu(), "popmenuTabRename")->trigger();
    EXPECT_EQ(TabTexts()[1], QStringLiteral("ER-2"));
    EXPECT_EQ(m_Window->GetTabColor(1), 0x0000FF);
    EXPECT_EQ(m_Window->GetTabColor(0), clNone);

    // The tab's close button closes its window.
    bool bClose = true;
    m_Window->TabStrip()->OnCloseButtonClick(2, bClose);
    // The handler clears the flag, so the strip does not remove the tab itself; the tab goes when
    // its window closes.
    EXPECT_FALSE(bClose);
    QApplication::processEvents();
    EXPECT_EQ(TabTexts(), (QStringList { "Query-1", "ER-2" }));
}

TEST_F(frmSqlExTabs, SwitchKeysGoByTabOrderAndTheMenuStopsAtTheEnds)
{
    // Script-3 at index 2 is active, so going forward wraps round to 0.
    SwitchKey(Qt::Key_F6, Qt::ControlModifier);
    EXPECT_EQ(m_Window->ActiveTabIndex(), 0);
    SwitchKey(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(m_Window->ActiveTabIndex(), 1);
    // Qt reports Shift+Tab as Backtab. This step goes from 1 to 0, and the next one wraps from 0
    // to 2.
    SwitchKey(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    SwitchKey(Qt::Key_F6, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(m_Window->ActiveTabIndex(), 2);

    // A dragged tab keeps its new place through rebuilds.
    m_Window->TabStrip()->moveTab(0, 2);
    m_Window->SetupTabControl();
    EXPECT_EQ(TabTexts(), (QStringList { "ER-2", "Script-3", "Query-1" }));
    SwitchKey(Qt::Key_F6, Qt::ControlModifier);
    EXPECT_EQ(m_Window->TabWindow(m_Window->ActiveTabIndex())->Caption(), QStringLiteral("Query-1"));

    QAction *pNext = Item(m_Window->WindowMenu(), "menuWindowTabNext");
    QAction *pPrev = Item(m_Window->WindowMenu(), "menuWindowTabPrev");
    EXPECT_EQ(pNext->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_PageDown));
    // The menu commands do not wrap: Next stays at 2, and three times Previous goes 2, 1, 0 and
    // stays at 0.
    pNext->trigger();
    EXPECT_EQ(m_Window->ActiveTabIndex(), 2);
    pPrev->trigger();
    pPrev->trigger();
    pPrev->trigger();
    EXPECT_EQ(m_Window->ActiveTabIndex(), 0);
}

TEST_F(frmSqlExTabs, TheTabListPreviewsWithoutRankingAndLeavingReturns)
{
    // Script-3 was active last, so choosing Query-1 ranks them 0 and 1 and leaves ER-2 at 2.
    m_Window->ActiveTabIndex(0, false);
    const std::vector<int> ranks = UseIndexes();
    EXPECT_EQ(ranks, (std::vector<int> { 0, 2, 1 }));
    m_Window->btTabListClick();
    QListWidget *pList = m_Window->TabList();
    ASSERT_TRUE(pList->isVisible());
    ASSERT_EQ(pList->count(), 3);
    EXPECT_TRUE(m_Window->IsPreviewTabChangeMode());

    // Each hovered window comes forward, the list stays open and no rank moves.
    for (int nRow : { 2, 1 }) {
        // Item views receive mouse events on their viewport, so the events are sent there and not
        // to the list itself.
        QTest::mouseMove(pList->viewport(), pList->visualItemRect(pList->item(nRow)).center());
        QApplication::processEvents();
        EXPECT_EQ(m_Window->ActiveTabIndex(), nRow);
        EXPECT_TRUE(pList->isVisible());
        EXPECT_EQ(UseIndexes(), ranks);
    }
    // Leaving the list without a click ends the preview and goes back to tab 0, which was active
    // when the list opened.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(pList->viewport(), &leave);
    QApplication::processEvents();
    EXPECT_FALSE(pList->isVisible());
    EXPECT_EQ(m_Window->ActiveTabIndex(), 0);
    EXPECT_EQ(UseIndexes(), ranks);

    m_Window->btTabListClick();
    // A click makes the choice final: the list closes, and unlike a preview it moves the tab to
    // rank 0.
    QTest::mouseClick(pList->viewport(), Qt::LeftButton, {}, pList->visualItemRect(pList->item(1)).center());
    EXPECT_FALSE(pList->isVisible());
    EXPECT_EQ(m_Window->ActiveTabIndex(), 1);
    EXPECT_EQ(UseIndexes()[1], 0);
}

TEST_F(frmSqlExTabs, BadgesShowTheMostRecentTabsWhileThePointerIsOverTheStrip)
{
    GlobalOption().GenTabUseIndex = true;
    // With a count of 1, two badges show: the one for the current tab, rank 0, and the one for the
    // tab used before it.
    GlobalOption().GenTabUseIndexCount = 1;
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(m_Window->TabStrip(), &enter);
    const auto &badges = m_Window->TabUseIndexList();
    ASSERT_EQ(badges.size(), 11u);
    EXPECT_TRUE(badges[0]->isVisible());
    EXPECT_TRUE(badges[1]->isVisible());
    EXPECT_FALSE(badges[2]->isVisible());
    const int nWidth = m_Window->TabStrip()->TabWidth();
    // Badge 0 belongs to Script-3 at index 2 and is centred on its tab. With tabs 100 wide, a
    // badge 20 wide and the strip at 0, x is 200 + 40 = 240.
    EXPECT_EQ(badges[0]->x(), 2 * nWidth + m_Window->TabStrip()->x() + (nWidth - badges[0]->width()) / 2);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(m_Window->TabStrip(), &leave);
    EXPECT_FALSE(badges[0]->isVisible());
}

TEST_F(frmSqlExTabs, CloseOthersRightAndAll)
{
    // A fourth tab gives the close-right command two tabs to remove, at 2 and 3.
    m_Window->NewSqlEditor();
    m_Window->ActiveTabIndex(1, false);
    Item(m_Window->TabMenu(), "popmenuTabRightClose")->trigger();
    QApplication::processEvents();
    EXPECT_EQ(TabTexts(), (QStringList { "Query-1", "ER-2" }));
    // Sets the tab to keep explicitly, so the result does not depend on which one became active
    // after the closing.
    m_Window->ActiveTabIndex(1, false);
    Item(m_Window->TabMenu(), "popmenuTabOtherClose")->trigger();
    QApplication::processEvents();
    EXPECT_EQ(TabTexts(), QStringList { "ER-2" });
    Item(m_Window->TabMenu(), "popmenuTabAllClose")->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(TabTexts().isEmpty());
    EXPECT_FALSE(m_Window->TabStrip()->isVisible());
}

TEST_F(frmSqlExTabs, TheMainWindowGoesWhileAClosedDocumentAwaitsItsDeletion)
{
    // Closed, its sub-window deleted only later: the main window goes first.
    QPointer<QWidget> pClosed = m_Window->TabWindow(1);
    ASSERT_TRUE(pClosed->parentWidget()->close());
    // The pointer clears itself when the widget is destroyed, so being set here proves that the
    // closed document still awaits deletion.
    ASSERT_FALSE(pClosed.isNull());
    // No events run in between, so destroying the main window has to take the pending document
    // with it.
    m_Window.reset();
    EXPECT_TRUE(pClosed.isNull());
}

TEST_F(frmSqlExTabs, MDIModeCascadesTilesAndIsKeptAtOnce)
{
    QAction *pUseMDI = Item(m_Window->WindowMenu(), "menuWindowUseMDI");
    pUseMDI->trigger();
    EXPECT_TRUE(GlobalOption().GenUseMDI);
    // Read through a fresh settings object with the opposite default, so only a value already
    // stored can pass. The check after switching back uses true as default for the same reason.
    EXPECT_TRUE(CreateSettings(kDevRoot + QStringLiteral("Option"), true)->ReadBool(QStringLiteral("GenUseMDI"), false));
    // Creation order keeps the indexes below fixed, whichever window is active or raised.
    const QList<QMdiSubWindow *> subs = m_Window->MDIClientArea()->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow *pSub : subs)
        EXPECT_FALSE(pSub->isMaximized());
    EXPECT_LT(subs[0]->y(), subs[1]->y());

    const QSize area = m_Window->MDIClientArea()->viewport()->size();
    Item(m_Window->WindowMenu(), "menuWindowTileH")->trigger();
    // Three windows share the height, each over the full width; 500 pixels would give 166 for the
    // first, as the division drops the remainder.
    EXPECT_EQ(subs[0]->geometry(), QRect(0, 0, area.width(), area.height() / 3));
    Item(m_Window->WindowMenu(), "menuWindowTileV")->trigger();
    EXPECT_EQ(subs[1]->geometry().left(), area.width() / 3);
    EXPECT_EQ(subs[1]->height(), area.height());

    subs[0]->showMinimized();
    subs[2]->showMinimized();
    Item(m_Window->WindowMenu(), "menuWindowArrangeIcons")->trigger();
    // QRect::bottom() is top + height - 1, so a window touching the lower edge ends at height - 1.
    EXPECT_EQ(subs[0]->geometry().bottom(), area.height() - 1);
    // The window between them is not minimised and takes no place in the row, so the third sits
    // right beside the first.
    EXPECT_EQ(subs[2]->x(), subs[0]->width());

    pUseMDI->trigger();
    EXPECT_FALSE(GlobalOption().GenUseMDI);
    EXPECT_FALSE(CreateSettings(kDevRoot + QStringLiteral("Option"), true)->ReadBool(QStringLiteral("GenUseMDI"), true));
    // Leaving MDI mode maximises all of them again, including the two that were minimised.
    for (QMdiSubWindow *pSub : subs)
        EXPECT_TRUE(pSub->isMaximized());
}

namespace {

// A shown main window with two connected SQLite databases: "Tabs" (coloured
// 255) holds the table and procedure the tabs show, "Other" is the database
// selected in the tree.
class frmSqlExTabsOverDatabases : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        m_PreviousNative = TKqNativeConnectionProvider::Register();
        SettingsHost().m_sSettingsRoot = kDevRoot;
        // Only "Tabs" gets a stored colour, which lets the colour test tell the two databases
        // apart.
        for (const QString &sName : { QStringLiteral("Tabs"), QStringLiteral("Other") })
            WriteDataSource(sName, QStringLiteral("__ConnectionType=Internal;ProviderName=SQLite;CreateForce=True;")
                                       + (sName == QLatin1String("Tabs") ? QStringLiteral("__Color=255;") : QString())
                                       + QStringLiteral("Database=") + m_Files.filePath(sName + QStringLiteral(".db")));
        m_Window = std::make_unique<TfrmSqlEx>(
            QStringList { QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), QStringLiteral("Dev") }, false);
        m_Window->show();
        // "Other" comes last and ends up as the selected database, while the tests open their
        // documents on "Tabs".
        for (const QString &sName : { QStringLiteral("Tabs"), QStringLiteral("Other") }) {
            ASSERT_TRUE(m_Window->OpenDatabase(sName, false, true));
            ASSERT_TRUE(m_Window->ExpandNode(m_Window->DatabaseTree().FindItemDB(sName)->GetTreeNode()));
        }
        QApplication::processEvents();
    }
    void TearDown() override
    {
        m_Window.reset();
        QApplication::processEvents();
        RegisterConnectionProvider(cpkInternal, m_PreviousNative);
        ShellFixture::TearDown();
    }
    QStringList FavoriteNodes(const QString &sDatabase) const
    {
        QStringList ss;
        // The folder may be null; the loop condition then gives an empty list, just as for an
        // empty folder.
        const TDBTreeNode *pFolder = m_Window->DatabaseTree().FindItemDB(sDatabase)->FavoritesNode();
        for (int i = 0; pFolder && i < pFolder->Count(); ++i)
            ss << pFolder->Item(i)->Text();
        return ss;
    }
    // The favourites as the connection reads them: "name=type,target".
    QStringList StoredFavorites(const QString &sDatabase) const
    {
        QStringList ss;
        for (const TFavoritesInfo &info : m_Window->GetConnection(sDatabase)->CreateFavoditesList())
            ss << info.FavoritesName + QLatin1Char('=') + info.FavoritesType + QLatin1Char(',') + info.FavoritesTarget;
        // Sorted, so that comparisons do not depend on the order in which the favourites are read.
        ss.sort();
        return ss;
    }
    QAction *FavoritesItem() const
    {
        QMenu *pMenu = m_Window->TabMenu();
        // Sends the signal a menu gives before it opens, so the item's state is brought up to date
        // without showing the menu. Call this again after a change instead of relying on an
        // earlier result.
        emit pMenu->aboutToShow();
        return pMenu->findChild<QAction *>(QStringLiteral("popmenuTabAddFavorites"));
    }

    QTemporaryDir m_Files;
    std::unique_ptr<TfrmSqlEx> m_Window;
    TKqConnectionProviderFactory m_PreviousNative;
};

} // namespace

TEST_F(frmSqlExTabsOverDatabases, AFavouriteFromATabGoesToTheWindowsDatabaseAndAsksAgainForATakenName)
{
    TKqExConnection *pTabs = m_Window->GetConnection(QStringLiteral("Tabs"));
    ASSERT_NE(pTabs, nullptr);
    ASSERT_EQ(m_Window->SelectedDatabaseName(), QStringLiteral("Other"));
    // Writes a favourite straight into the settings, so the name is in use before the command
    // first runs.
    CreateSettings(DataSourceParamsKeyPath(QStringLiteral("Tabs")) + QStringLiteral("\\Favorites"), true)
        ->WriteString(QStringLiteral("Taken"), QStringLiteral("SC,main"));

    // Only table and procedure windows offer the command.
    m_Window->NewSqlEditor();
    EXPECT_FALSE(FavoritesItem()->isVisible());

    pTabs->ExecuteSQL(QStringLiteral("create table ORDERS (ID integer)"));
    struct TCase
    {
        std::function<void()> Open;
        const char *pFullName;
        const char *pName;
        const char *pStored;
    };
    for (const TCase &c :
         { TCase { [&] { m_Window->OpenTable(pTabs, QStringLiteral("ORDERS")); }, "ORDERS", "Mine", "Mine=TABLE,ORDERS" },
           TCase { [&] { m_Window->OpenStoredProcWindow(pTabs, QStringLiteral("CALC"), QString()); }, "CALC", "Proc",
                   "Proc=SP,CALC" } }) {
        // Opening makes the new document the active tab, which the favourites command then works
        // on.
        c.Open();
        EXPECT_EQ(m_Window->TabStrip()->TabText(m_Window->ActiveTabIndex()), QString::fromUtf8(c.pFullName));
        QAction *pItem = FavoritesItem();
        ASSERT_TRUE(pItem->isVisible());
        EXPECT_TRUE(pItem->isEnabled());

        // A taken name asks again; Cancel then writes nothing.
        const QStringList before = StoredFavorites(QStringLiteral("Tabs"));
        m_Fake.InputBoxCalls.clear();
        m_Fake.MessageBoxCalls.clear();
        // The first answer is refused as taken and the empty optional stands for Cancel, hence two
        // input boxes but one message.
        m_Fake.InputAnswers = { QStringLiteral("Taken"), std::nullopt };
        pItem->trigger();
        ASSERT_EQ(m_Fake.InputBoxCalls.size(), 2u);
        // Without a logical name the full name is proposed.
        EXPECT_EQ(m_Fake.InputBoxCalls[0].sText, QString::fromUtf8(c.pFullName));
        EXPECT_EQ(m_Fake.InputBoxCalls[0].sMessage, QStringLiteral("お気に入りに登録する名前を入力してください。"));
        EXPECT_EQ(m_Fake.MessageTexts(), QStringList { QStringLiteral("すでにその名前のお気に入りが存在します。") });
        EXPECT_EQ(StoredFavorites(QStringLiteral("Tabs")), before);

        m_Fake.InputAnswers = { QString::fromUtf8(c.pName) };
        pItem->trigger();
        EXPECT_TRUE(StoredFavorites(QStringLiteral("Tabs")).contains(QString::fromUtf8(c.pStored)));
        // Once the object is stored as a favourite, the refreshed menu must not offer to add it a
        // second time.
        EXPECT_FALSE(FavoritesItem()->isEnabled());
    }
    EXPECT_EQ(FavoriteNodes(QStringLiteral("Tabs")), (QStringList { "Mine", "Proc", "Taken" }));
    // "Other" is selected in the tree throughout, so a favourite filed by selection instead of by
    // document would show up here.
    EXPECT_TRUE(FavoriteNodes(QStringLiteral("Other")).isEmpty());
    EXPECT_TRUE(StoredFavorites(QStringLiteral("Other")).isEmpty());
    EXPECT_EQ(m_Window->SelectedDatabaseName(), QStringLiteral("Other"));
}

namespace {

// A SQL editor whose database box names a database it is not connected to.
class TUnconnectedEditor : public TfrmDocumentStub
{
public:
    using TfrmDocumentStub::TfrmDocumentStub;
    // Returns whatever the test has put in the field, without needing a connection.
    QString TabDatabaseName() const override { return sDatabase; }
    QString sDatabase;
};

} // namespace

TEST_F(frmSqlExTabsOverDatabases, TabColoursComeFromTheConnectionOrTheStoredDefinition)
{
    TKqExConnection *pTabs = m_Window->GetConnection(QStringLiteral("Tabs"));
    ASSERT_NE(pTabs, nullptr);
    m_Window->OpenTable(pTabs, QStringLiteral("ORDERS"));
    EXPECT_EQ(m_Window->GetTabColor(m_Window->ActiveTabIndex()), 255);
    m_Window->OpenTable(m_Window->GetConnection(QStringLiteral("Other")), QStringLiteral("ORDERS"));
    EXPECT_EQ(m_Window->GetTabColor(m_Window->ActiveTabIndex()), clNone);

    // The colour is not a number, so this definition must give no colour instead of an error.
    WriteDataSource(QStringLiteral("Odd"), QStringLiteral("__ConnectionType=Internal;ProviderName=SQLite;__Color=abc"));
    // Replaces the factory for SQL editors, so NewSqlEditor below creates the test's own class;
    // the cast in the loop depends on it.
    m_Window->RegisterDocumentFactory(QStringLiteral("sql editor"),
                                      [this] { return new TUnconnectedEditor(QStringLiteral("sql editor"), m_Window.get()); });
    struct TCase
    {
        const char *pDatabase;
        TColor Expected;
    };
    // The editor has no connection of its own, so 255 for "Tabs" has to be found through the
    // database name. An empty name and one without a definition both give no colour.
    for (const TCase &c : { TCase { "Tabs", 255 }, TCase { "Other", clNone }, TCase { "Odd", clNone },
                            TCase { "", clNone }, TCase { "Gone", clNone } }) {
        auto &editor = dynamic_cast<TUnconnectedEditor &>(*m_Window->NewSqlEditor());
        // The name is set after the tab exists, so the colour has to be worked out when it is
        // asked for.
        editor.sDatabase = QString::fromUtf8(c.pDatabase);
        EXPECT_EQ(m_Window->GetTabColor(editor.GetTabIndex()), c.Expected) << c.pDatabase;
    }
}
