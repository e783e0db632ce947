/*
 * Runs the diagram window's commands from the context menu, the menus, the toolbar, the keyboard
 * and the clipboard, and checks the mode, selection, undo caption and status text they leave. Each
 * test starts from the same diagram file on page Main, with the messages of opening dropped.
 * Helpers find entities and actions by name and turn an object's box into a point to click.
 * Answers to message and input boxes are put into m_Fake before the command that asks for them.
 * The last test also uses a PostgreSQL server, to see which table name reaches the table window.
 */
#include "er/editor/frmER.h"

#include "core/MessageBoxFlags.h"
#include "er/editor/ERViewMath.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERPageKinds.h"
#include "er/model/ERRelation.h"
#include "shell/frmSqlEx.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "db/vendor/DBVendorOpList.h"
#include "shell/KqMdiClientBase.h"
#include "support/TestData.h"
#include "support/TestServers.h"

#include "ERWindowFixture.h"

#include <QAbstractScrollArea>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

const QString kDeleteQuestion = QStringLiteral("選択したオブジェクトを削除してよろしいですか。");

// The command diagram opened from the main window.
class frmERCommandsTest : public ERWindowFixture
{
protected:
    void SetUp() override
    {
        ERWindowFixture::SetUp();
        m_frmER = OpenDataDiagram(QStringLiteral("commands.kqer"));
        ASSERT_NE(m_frmER, nullptr);
        // Fixes the page the tests work on; the copy test expects its name in the clipboard
        // header.
        m_frmER->Document().SetCurrentPage(QStringLiteral("Main"));
        m_Window->activateWindow();
        // Qt reports keyboard focus only inside the active window, and the edit items depend on
        // the focus.
        QApplication::setActiveWindow(m_Window.get());
        // Opening reported the relationship to the missing entity.
        m_Fake.MessageBoxCalls.clear();
    }
    // Answers null when the document has no such entity, which the delete test uses to see that
    // ORDERS is gone.
    TEREntity *Entity(const char *pszName) { return m_frmER->Document().SearchEntity(QString::fromLatin1(pszName)); }
    // Searches all actions below the window by object name. An unknown name gives null, so the
    // names must match exactly.
    QAction *Item(const char *pszName) { return m_frmER->findChild<QAction *>(QString::fromLatin1(pszName)); }
    // A point of an object's box in the pixels of the scroll box's viewport.
    QPoint OnScreen(const TERObject &Object) const
    {
        // Takes a point 12 pixels inside the top left corner, adds the margin around the page and
        // subtracts the scroll position. A box at 100, 50 in an unscrolled view gives 112 and 62
        // plus the margin; scrolled 40 to the right, x is 40 less.
        const TRect R = Object.GetPRect();
        return QPoint(R.Left + 12, R.Top + 12)
            + QPoint(TERViewMath::kMargin - m_frmER->GetScrollPosH(), TERViewMath::kMargin - m_frmER->GetScrollPosV());
    }
    void Click(const TERObject &Object) { QTest::mouseClick(m_frmER->imgERArea, Qt::LeftButton, {}, OnScreen(Object)); }
    // Through the window system, as a real click comes (it brings the
    // context menu event).
    void RightClick(QPoint At)
    {
        // The native window expects window coordinates, hence the mapping from the drawing area.
        QWidget *pWindow = m_frmER->window();
        QTest::mouseClick(pWindow->windowHandle(), Qt::RightButton, {}, m_frmER->imgERArea->mapTo(pWindow, At));
    }
    template<typename T> T *First()
    {
        // Goes through the objects in document order and takes the first that is a T or derived
        // from it; null if there is none.
        for (TERObject *Object : m_frmER->Document().Objects())
            if (auto *Found = dynamic_cast<T *>(Object))
                return Found;
        return nullptr;
    }
    QString Status() const { return m_Window->StatusBarText(0); }

    TfrmER *m_frmER = nullptr;
};

TEST_F(frmERCommandsTest, RightClickOpensThePopupAndTheEditMenuJoinsTheMainBar)
{
    TEREntity *Customer = Entity("CUSTOMER");
    m_frmER->ERScrollBox->setFocus();
    ASSERT_TRUE(m_frmER->ERScrollBox->hasFocus());
    RightClick(OnScreen(*Customer));
    QMenu *pPopup = m_frmER->popmenuObj;
    ASSERT_TRUE(pPopup->isVisible());
    // The right click itself selects the entity under it, as nothing in this test selected it
    // before.
    EXPECT_EQ(m_frmER->Document().SelectedObjects(), QList<TERObject *>({Customer}));
    EXPECT_TRUE(Item("popmenuObjDel")->isEnabled());
    EXPECT_TRUE(Item("popmenuObjCopy")->isEnabled());
    EXPECT_TRUE(Item("popmenuObjAssignPage")->isEnabled());
    EXPECT_FALSE(Item("popmenuObjMovePage")->isEnabled());
    EXPECT_TRUE(Item("popmenuEntityAutoSize")->isVisible());
    // No connection is attached in this test, so the item to open the table stays hidden; the last
    // test attaches one and expects to see it.
    EXPECT_FALSE(Item("popmenuEntityOpenTable")->isVisible());
    EXPECT_FALSE(m_frmER->popmenuRelLineMode->menuAction()->isVisible());
    EXPECT_EQ(Item("popmenuUndo")->text(), QStringLiteral("元に戻す(&U)"));
    Shoot(*pPopup, QStringLiteral("er-object-popup.png"));
    pPopup->hide();

    // Away from the diagram the edit items go off, the selection kept.
    m_frmER->TabInterface->setFocus();
    // Called directly, the handler updates the items without showing the menu, so their states can
    // be read at once.
    m_frmER->popmenuObjPopup();
    for (const char *pszName : {"popmenuUndo", "popmenuRedo", "popmenuObjCut", "popmenuObjCopy", "popmenuObjPaste"})
        EXPECT_FALSE(Item(pszName)->isEnabled()) << pszName;

    // A relationship: its line mode checked.
    m_frmER->ERScrollBox->setFocus();
    m_frmER->Document().SelectedObjects() = {First<TERRelation>()};
    m_frmER->popmenuObjPopup();
    EXPECT_TRUE(m_frmER->popmenuRelLineMode->menuAction()->isVisible());
    EXPECT_TRUE(Item("popmenuRelLineModeVHV")->isChecked());
    Item("popmenuRelLineModeFreeConnect")->trigger();
    // The handler runs again before the check marks are read, so they have to reflect the line
    // mode just set.
    m_frmER->popmenuObjPopup();
    EXPECT_TRUE(Item("popmenuRelLineModeFreeConnect")->isChecked());
    EXPECT_FALSE(Item("popmenuRelLineModeVHV")->isChecked());
    EXPECT_EQ(m_frmER->UndoManager().UndoCaption(), QStringLiteral("リレーションシップの線種を変更"));

    // The window's edit menu stands in the main bar, in the main menu's place.
    EXPECT_TRUE(m_Window->menuBar()->actions().contains(m_frmER->menuEdit->menuAction()));
    // popup returns at once, unlike exec, so the items can be checked while the menu is open.
    m_frmER->menuEdit->popup(m_Window->mapToGlobal(QPoint(60, 30)));
    ASSERT_TRUE(m_frmER->menuEdit->isVisible());
    // The edit menu names the step it would undo, here the change of line mode made above.
    EXPECT_EQ(m_frmER->menuEditUndo->text(), QStringLiteral("元に戻す(&U) - リレーションシップの線種を変更"));
    EXPECT_TRUE(m_frmER->menuEditCopy->isEnabled());
    EXPECT_FALSE(m_frmER->menuEditFindAttributeCancel->isEnabled());
    Shoot(*m_Window, QStringLiteral("er-main-window-edit-bar.png"));
    Shoot(*m_frmER->menuEdit, QStringLiteral("er-edit-menu.png"));
    m_frmER->menuEdit->hide();
    // Closed, the menu leaves the keys working.
    EXPECT_TRUE(m_frmER->menuEditPaste->isEnabled());

    // Read-only: the pop-up keeps copy, the edit menu does not.
    m_frmER->SetReadOnly(true);
    // Without the focus on the diagram copy would be off anyway, and the check would say nothing
    // about the read-only state.
    m_frmER->ERScrollBox->setFocus();
    m_frmER->Document().SelectedObjects() = {Entity("CUSTOMER")};
    m_frmER->popmenuObjPopup();
    EXPECT_TRUE(Item("popmenuObjCopy")->isEnabled());
    for (const char *pszName : {"popmenuObjCut", "popmenuObjDel", "popmenuObjToTop", "popmenuObjToLast",
             "popmenuObjVarticalAlign", "popmenuObjHorizontalAlign", "popmenuObjAssignPage", "popmenuObjMovePage"})
        EXPECT_FALSE(Item(pszName)->isEnabled()) << pszName;
    m_frmER->menuEditClick();
    EXPECT_FALSE(m_frmER->menuEditCopy->isEnabled());
    // Emitting the signal runs the menu's update code without opening the menu.
    emit m_frmER->menuER->aboutToShow();
    EXPECT_FALSE(m_frmER->menuEditAdd->isEnabled());
}

TEST_F(frmERCommandsTest, DeleteKeyAndTheUndoRedoStatusTexts)
{
    m_frmER->ERScrollBox->setFocus();
    // A right click on empty space leaves the delete item disabled; the key
    // still deletes what is selected afterwards.
    RightClick(QPoint(600, 600));
    m_frmER->popmenuObj->hide();
    EXPECT_FALSE(Item("popmenuObjDel")->isEnabled());
    Click(*Entity("ORDERS"));
    // The answer to the delete question must be queued before the key is pressed, because the
    // question comes up while the key is handled.
    m_Fake.Answers = {IDOK};
    QTest::keyClick(m_frmER->ERScrollBox, Qt::Key_Delete);
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList({kDeleteQuestion}));
    EXPECT_EQ(Entity("ORDERS"), nullptr);
    // The second deletion takes another kind of object and gives a second undo step with the same
    // caption as the first.
    TERComment *Comment = First<TERComment>();
    ASSERT_NE(Comment, nullptr);
    m_frmER->Document().SelectedObjects() = {Comment};
    m_Fake.Answers = {IDOK};
    QTest::keyClick(m_frmER->ERScrollBox, Qt::Key_Delete);

    const QString sStep = QStringLiteral("オブジェクトの削除");
    m_frmER->menuEditUndoClick();
    // arg fills every %1 in the text with the same caption, which is right here because the step
    // undone and the next one are both deletions. Once the second step is undone or redone, the
    // text says instead that nothing is left.
    EXPECT_EQ(Status(), QStringLiteral("「%1」を元に戻しました。次の元に戻す動作の候補は「%1」です。").arg(sStep));
    m_frmER->menuEditUndoClick();
    EXPECT_EQ(Status(), QStringLiteral("「%1」を元に戻しました。これ以上元に戻せる動作はありません。").arg(sStep));
    // ORDERS was deleted first and so comes back with the second undo.
    EXPECT_NE(Entity("ORDERS"), nullptr);
    m_frmER->menuEditRedoClick();
    EXPECT_EQ(Status(), QStringLiteral("「%1」をやり直しました。次のやり直し動作の候補は「%1」です。").arg(sStep));
    m_frmER->menuEditRedoClick();
    EXPECT_EQ(Status(), QStringLiteral("「%1」をやり直しました。これ以上やり直せる動作はありません。").arg(sStep));
    EXPECT_EQ(Entity("ORDERS"), nullptr);

    // Nothing to undo: still back to normal mode.
    m_frmER->UndoManager().Clear();
    // The history is rebuilt with a single entry for the opened state, so there is no earlier
    // state to go back to.
    m_frmER->UndoManager().RegistUndo(QStringLiteral("Open"), false);
    // Enters an add mode first, so that the return to normal mode by the undo command can be seen.
    m_frmER->btModeAddComment->click();
    ASSERT_EQ(m_frmER->m_nMode, emAddComment);
    m_frmER->menuEditUndoClick();
    EXPECT_EQ(m_frmER->m_nMode, emNormal);
    EXPECT_TRUE(m_frmER->btModeNormal->isChecked());
    EXPECT_FALSE(m_frmER->pnlMessage->isVisible());
}

TEST_F(frmERCommandsTest, AddModesFromTheButtonsAndTheMenu)
{
    // The relationship button mid-draw ends the mode.
    m_frmER->btModeAddRelation->click();
    // Drawing a relationship takes two clicks: the first mode waits for the parent, and the click
    // on CUSTOMER moves on to the second.
    EXPECT_EQ(m_frmER->m_nMode, emAddRelation1);
    Click(*Entity("CUSTOMER"));
    EXPECT_EQ(m_frmER->m_nMode, emAddRelation2);
    // Pressed again between the two clicks, the button must cancel, not start over with the first
    // mode.
    m_frmER->btModeAddRelation->click();
    EXPECT_EQ(m_frmER->m_nMode, emNormal);
    EXPECT_TRUE(m_frmER->btModeNormal->isChecked());
    EXPECT_FALSE(m_frmER->pnlMessage->isVisible());

    // A double click on the entity button: the relationship mode.
    QTest::mouseDClick(m_frmER->btModeAddEntity, Qt::LeftButton);
    EXPECT_EQ(m_frmER->m_nMode, emAddRelation1);
    EXPECT_TRUE(m_frmER->btModeAddRelation->isChecked());
    EXPECT_EQ(m_frmER->pnlMessage->text(), QStringLiteral("リレーションシップの親エンティティをクリックしてください。"));

    struct
    {
        const char *pszItem;
        TfrmERMode Mode;
        // The toolbar button that must be checked afterwards. The shape row names btModeNormal,
        // although the row before it left the line button checked.
        QToolButton *pButton;
    } const Cases[] = {
        {"menuEditAddEntity", emAddEntity, m_frmER->btModeAddEntity},
        {"menuEditAddComment", emAddComment, m_frmER->btModeAddComment},
        {"menuEditAddView", emAddView, m_frmER->btModeAddView},
        {"menuEditAddViewSubtype", emAddSubtype, m_frmER->btModeAddSubtype},
        {"menuEditAddLine", emAddLine, m_frmER->btModeAddLine},
        {"menuEditAddShapeAllowLeft", emAddShapeAllowLeft, m_frmER->btModeNormal},
    };
    for (const auto &Case : Cases) {
        // Adds the item's name to each failure message of this row.
        SCOPED_TRACE(Case.pszItem);
        Item(Case.pszItem)->trigger();
        EXPECT_EQ(m_frmER->m_nMode, Case.Mode);
        EXPECT_TRUE(Case.pButton->isChecked());
        EXPECT_TRUE(m_frmER->pnlMessage->isVisible());
    }
    EXPECT_TRUE(m_frmER->menuER->actions().contains(m_frmER->menuEditAdd->menuAction()));
}

TEST_F(frmERCommandsTest, FileAndFindCommandsReachTheMainWindow)
{
    bool bShown = false;
    // The handler only notes that the main window was asked for the file associations. It captures
    // a local by reference, which holds as it is triggered within this test.
    m_Window->OnShowFileAssociations = [&](TfrmFileExt &) { bShown = true; };
    emit m_frmER->menuFile->aboutToShow();
    EXPECT_TRUE(m_frmER->menuFileFileExt->isEnabled());
    m_frmER->menuFileFileExt->trigger();
    EXPECT_TRUE(bShown);

    // The find command asks for its text in an input box, so the answer is queued before the
    // click.
    m_Fake.InputAnswers = {QStringLiteral("NAME")};
    m_frmER->btFind->click();
    EXPECT_EQ(m_frmER->Document().FindAttributeText, QStringLiteral("NAME"));
    // The item to cancel the search is enabled only while a search text is set, and its state is
    // read after this update.
    m_frmER->menuEditClick();
    EXPECT_TRUE(m_frmER->menuEditFindAttributeCancel->isEnabled());
    m_frmER->menuEditFindAttributeCancel->trigger();
    EXPECT_TRUE(m_frmER->Document().FindAttributeText.isEmpty());
    // Setting and clearing the search text must not mark the document as modified.
    EXPECT_FALSE(m_frmER->GetModified());
}

TEST_F(frmERCommandsTest, CopyAndPasteThroughTheToolbarAndTheClipboard)
{
    m_frmER->ERScrollBox->setFocus();
    m_frmER->Document().SelectedObjects() = {Entity("CUSTOMER"), Entity("ORDERS")};
    m_frmER->btCopy->click();
    // The header line marks the text as diagram data and the next line names the page it came
    // from. Both end in CR LF on the clipboard.
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("# Kq:ER\r\n# CurrentPage:Main\r\n")));
    m_frmER->popmenuObjPopup();
    EXPECT_TRUE(Item("popmenuObjPaste")->isEnabled());
    // Taken before the paste: the two copies must raise it by two, and the cut further down must
    // bring it back.
    const int nCount = m_frmER->Document().Count();
    m_frmER->btPaste->click();
    EXPECT_EQ(m_frmER->Document().Count(), nCount + 2);
    EXPECT_EQ(m_frmER->Document().SelectedObjects().size(), 2);
    // A copy found under this name shows that it did not keep the name of its original, which is
    // still in the document.
    EXPECT_NE(m_frmER->Document().SearchEntity(QStringLiteral("NEW_ENTITY1")), nullptr);
    EXPECT_EQ(m_frmER->UndoManager().UndoCaption(), QStringLiteral("オブジェクトの貼り付け"));
    Shoot(*m_frmER, QStringLiteral("er-after-paste.png"));

    // The paste left its two new objects selected, so the cut removes these and not the originals.
    Item("popmenuObjCut")->trigger();
    EXPECT_EQ(m_frmER->Document().Count(), nCount);
    EXPECT_EQ(m_frmER->UndoManager().UndoCaption(), QStringLiteral("オブジェクトの切り取り"));
    // Text without the diagram header is nothing to paste, so the item must go off.
    QApplication::clipboard()->setText(QStringLiteral("plain text"));
    m_frmER->menuEditClick();
    EXPECT_FALSE(m_frmER->menuEditPaste->isEnabled());
}

// A table window that keeps the table it was asked to open.
class TTableWindow : public TfrmKqMdiClientBase
{
public:
    // Static because the factory creates the window and the test holds no pointer to it. It keeps
    // its value between calls, so the test clears it before each command.
    static inline QString sOpened;
    void ShowTableEx(TKqExConnection *, const QString &sFullTableName, const QString &, const QString &, int, bool) override
    {
        sOpened = sFullTableName;
    }
};

TEST_F(frmERCommandsTest, OpenTableCompletesTheNameOnTheConnection)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    // Registering replaces the current provider for the whole process, so the former one is kept
    // and put back at the end.
    const TKqConnectionProviderFactory Previous = TKqNativeConnectionProvider::Register();
    const std::unique_ptr<TDBVendorOpList> VendorOps = TDBVendorOpList::CreateDefault();
    VendorOps->Install();
    m_Window->RegisterDocumentFactory(QStringLiteral("table editor"), [] { return new TTableWindow; });
    // The process id keeps test runs on the same server apart: process 4711 works in
    // velq_eropen_4711.
    const QString sSchema = QStringLiteral("velq_eropen_%1").arg(QCoreApplication::applicationPid());
    {
        // The inner block ends the connection's life before the former provider is restored.
        TKqExConnection Connection;
        Connection.SetDatabaseName(QStringLiteral("pg"));
        Connection.SetConnectionString(
            QStringLiteral("__ConnectionType=Internal;") + velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), pg));
        Connection.Connect();
        // Removes a schema left by an earlier run that had the same process id, or the create
        // below would fail.
        Connection.ExecuteSQL(QStringLiteral("drop schema if exists %1 cascade").arg(sSchema));
        Connection.ExecuteSQL(QStringLiteral("create schema %1").arg(sSchema));
        Connection.ExecuteSQL(QStringLiteral("create table %1.customer (id integer primary key)").arg(sSchema));
        // The entity is called just CUSTOMER, so the schema in the expected name has to come from
        // the connection. With the path set to velq_eropen_4711 the window must be asked for
        // velq_eropen_4711.customer.
        Connection.ExecuteSQL(QStringLiteral("set search_path to %1").arg(sSchema));

        // The window gets a plain pointer to a local object, which is why it is set back to null
        // before the block ends.
        m_frmER->m_Connection = &Connection;
        m_frmER->Document().SelectedObjects() = {Entity("CUSTOMER")};
        m_frmER->popmenuObjPopup();
        ASSERT_TRUE(Item("popmenuEntityOpenTable")->isVisible());
        TTableWindow::sOpened.clear();
        Item("popmenuEntityOpenTable")->trigger();
        // Compared in lower case because the entity is written in capitals and the table in small
        // letters.
        EXPECT_EQ(TTableWindow::sOpened.toLower(), sSchema + QStringLiteral(".customer"));
        // Two entities: no item, and the command does nothing.
        m_frmER->Document().SelectedObjects() = {Entity("CUSTOMER"), Entity("ORDERS")};
        m_frmER->popmenuObjPopup();
        EXPECT_FALSE(Item("popmenuEntityOpenTable")->isVisible());
        TTableWindow::sOpened.clear();
        // The hidden item is bypassed and the handler called directly, to show that it checks the
        // selection itself.
        m_frmER->popmenuEntityOpenTableClick();
        EXPECT_TRUE(TTableWindow::sOpened.isEmpty());
        m_frmER->m_Connection = nullptr;
        // Dropped while the connection is still open; cascade takes the table along with the
        // schema.
        Connection.ExecuteSQL(QStringLiteral("drop schema %1 cascade").arg(sSchema));
    }
    RegisterConnectionProvider(cpkInternal, Previous);
}

} // namespace
