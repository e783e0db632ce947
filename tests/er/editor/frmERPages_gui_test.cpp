/*
 * Runs the page commands of an open diagram and compares the document's pages, the tab strip, the
 * undo captions and the message boxes afterwards. Every test starts from the same diagram, whose
 * undo count is noted on opening so that later steps can be told apart. The page dialog blocks the
 * command that opens it, so its answers are queued beforehand and run from a timer inside the
 * dialog's event loop. The last test covers the tab colours and the drop-down page list, where
 * hovering changes the document's current page before the tab strip follows.
 */
#include "ERWindowFixture.h"
#include "core/MessageBoxFlags.h"
#include "er/editor/frmERPageProperty.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERPage.h"
#include "er/model/ERRelation.h"
#include "support/PopupShot.h"
#include "ui/components/ColorBox.h"
#include "ui/components/ImageControls.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTabBar>

#include <gtest/gtest.h>

#include <deque>

namespace {

// Expected for adding and for renaming alike. The comparison ignores letter case: "main" is
// refused beside Main, and "p4" beside P4.
const QString kNameTaken = QStringLiteral("すでに同じ名前のページがあります。");

using TDialogAct = std::function<void(TfrmERPageProperty &)>;

// The diagram of pages Main, P2 (two entities), P3 (a relationship's route
// only) and P4 (a comment), its page commands run through the
// tab strip's pop-up.
class frmERPagesTest : public ERWindowFixture
{
protected:
    void SetUp() override
    {
        ERWindowFixture::SetUp();
        m_frmER = OpenDataDiagram(QStringLiteral("relation.kqer"));
        ASSERT_NE(m_frmER, nullptr);
        // Messages from opening the diagram are dropped, so that a test counts just those of its
        // own commands.
        m_Fake.MessageBoxCalls.clear();
        // The baseline for NewSteps(); it has to be taken after the diagram is open and before a
        // test runs a command.
        m_nSteps = m_frmER->UndoManager().Count();
    }
    TERDocument &Doc() { return m_frmER->Document(); }
    QStringList Pages()
    {
        QStringList ss;
        for (int i = 0; i < Doc().Pages().Count(); ++i)
            ss << Doc().Pages().Name(i);
        return ss;
    }
    // Read from the tab strip and not from the document, so that comparing it with Pages() shows
    // whether the two still agree.
    QStringList Tabs() const
    {
        QStringList ss;
        for (int i = 0; i < m_frmER->TabInterface->count(); ++i)
            ss << m_frmER->TabInterface->tabText(i);
        return ss;
    }
    // Gives the captions recorded since SetUp(): with a baseline of 3 and a count of 5, those at 3
    // and 4.
    QStringList NewSteps() const
    {
        QStringList ss;
        for (int i = m_nSteps; i < m_frmER->UndoManager().Count(); ++i)
            ss << m_frmER->UndoManager().Data(i).sCaption;
        return ss;
    }
    // The pop-up as it opens, then one of its items.
    void Run(QAction *pItem)
    {
        // The menu is never really opened, so its signal is sent by hand to let the editor bring
        // the items up to date before the check. A failed check leaves this method alone; the
        // calling test goes on.
        emit m_frmER->popmenuTab->aboutToShow();
        ASSERT_TRUE(pItem->isEnabled());
        pItem->trigger();
    }
    // Each showing of the page dialog gets the next act, which closes it.
    void AnswerDialogs(std::deque<TDialogAct> Acts)
    {
        // Has to come before the command that opens the dialog, because that command does not
        // return until the dialog is closed. The timer started here fires once the dialog's event
        // loop runs.
        m_Acts = std::move(Acts);
        QTimer::singleShot(0, [this] { NextDialog(); });
    }
    void NextDialog()
    {
        // The dialog is found as the active modal widget, since the command creates it and the
        // test holds no pointer to it.
        auto *pDialog = qobject_cast<TfrmERPageProperty *>(QApplication::activeModalWidget());
        if (!pDialog) {
            ADD_FAILURE() << "the page dialog is not shown";
            return;
        }
        // Copied out first, because pop_front() destroys the element in the queue.
        const TDialogAct Act = m_Acts.front();
        m_Acts.pop_front();
        // Queued before the act runs, so that an answer is already waiting if closing this dialog
        // leads to another showing.
        if (!m_Acts.empty())
            QTimer::singleShot(0, [this] { NextDialog(); });
        Act(*pDialog);
        // An open dialog would keep the command inside exec() and hang the test, so it is reported
        // and then rejected.
        if (pDialog->isVisible()) {
            ADD_FAILURE() << "the act left the dialog open";
            pDialog->reject();
        }
    }
    // The name is captured by value because the act runs later, from the timer. Acts that set
    // other fields first call the result at once, as their last step, since it closes the dialog.
    static TDialogAct Ok(const QString &sName)
    {
        return [sName](TfrmERPageProperty &Dialog) {
            Dialog.txPageName->setText(sName);
            Dialog.btOk->click();
        };
    }
    static void Cancel(TfrmERPageProperty &Dialog) { Dialog.btCancel->click(); }

    TfrmER *m_frmER = nullptr;
    int m_nSteps = 0;
    std::deque<TDialogAct> m_Acts;
};

} // namespace

// The dialog is shown three times for one command: "main" is taken, two spaces count as empty, and
// "Neu" is accepted. The refusals leave no undo step behind, and the values set in the last
// showing are the ones the page gets.
TEST_F(frmERPagesTest, AddAsksAgainForATakenOrEmptyNameAndAddsTheNewPageLast)
{
    AnswerDialogs({
        [](TfrmERPageProperty &Dialog) {
            // A new page has no name yet, so the title ends after the dash.
            EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("ページのプロパティ - "));
            EXPECT_EQ(Dialog.txPageName->text(), QString());
            EXPECT_EQ(Dialog.cbPaperSize->currentIndex(), int(psA3Landscape));
            EXPECT_EQ(Dialog.cbViewMode->currentIndex(), int(vmAttribute));
            Ok(QStringLiteral("main"))(Dialog);
        },
        Ok(QStringLiteral("  ")),
        [](TfrmERPageProperty &Dialog) {
            Dialog.cbPaperSize->setCurrentIndex(int(psA4Portrait));
            Dialog.cbViewMode->setCurrentIndex(int(vmKey));
            Dialog.cbBkColor->setCurrentIndex(Dialog.cbBkColor->findText(QStringLiteral("薄緑")));
            Ok(QStringLiteral("Neu"))(Dialog);
        },
    });
    Run(m_frmER->popmenuTabAdd);
    // An empty queue shows that the dialog came back after both refusals; otherwise an act would
    // be left over.
    EXPECT_TRUE(m_Acts.empty());
    // Two refusals but one message: the taken name is reported, while the empty one just brings
    // the dialog back.
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].sText, kNameTaken);
    EXPECT_TRUE(m_Fake.MessageBoxCalls[0].nFlags & MB_ICONWARNING);
    EXPECT_EQ(Pages(), QStringList({ "Main", "P2", "P3", "P4", "Neu" }));
    EXPECT_EQ(Tabs(), Pages());
    // Four pages were there before, so the new one is tab 4, and it becomes the current page.
    EXPECT_EQ(m_frmER->TabInterface->currentIndex(), 4);
    EXPECT_EQ(Doc().CurrentPage(), QStringLiteral("Neu"));
    const TERPage *Page = Doc().GetPageInfo(QStringLiteral("Neu"));
    EXPECT_EQ(Page->PaperSize(), psA4Portrait);
    EXPECT_EQ(Page->ViewMode, vmKey);
    EXPECT_EQ(Page->Color(), 0xDDFFDD);
    EXPECT_EQ(NewSteps(), QStringList({ "ページを追加" }));
    EXPECT_TRUE(m_frmER->GetModified());

    // Cancelled from the ER menu's page submenu: a step that changes nothing.
    AnswerDialogs({ Cancel });
    m_frmER->menuERPageAdd->trigger();
    EXPECT_EQ(Pages().size(), 5);
    EXPECT_EQ(NewSteps(), QStringList({ "ページを追加", "ページを追加" }));
}

// The cases share one document and run in order, so the one that really deletes P3 has to be last.
// P4 with its comment and P2 with its entities are refused; P3, holding no more than a route, is
// asked about instead.
TEST_F(frmERPagesTest, DeleteRefusesTheLastPageAndPagesWithObjects)
{
    const QString sQuestion = QStringLiteral("ページを削除してもよろしいですか - [P3]");
    const struct
    {
        const char *pPage;
        int nAnswer;
        QString sMessage;
        QStringList ssPagesAfter;
    } Cases[] = {
        { "P4", IDYES, QStringLiteral("オブジェクトの存在するページは削除できません。"), { "Main", "P2", "P3", "P4" } },
        { "P2", IDYES, QStringLiteral("オブジェクトの存在するページは削除できません。"), { "Main", "P2", "P3", "P4" } },
        { "P3", IDNO, sQuestion, { "Main", "P2", "P3", "P4" } },
        { "P3", IDYES, sQuestion, { "Main", "P2", "P4" } },
    };
    // GetPosition() gives null for a page without a route, which is how the relationship that
    // crosses P3 is found.
    TERRelation *Routed = nullptr;
    for (TERObject *Object : Doc().Objects())
        if (auto *Relation = dynamic_cast<TERRelation *>(Object);
            Relation && Relation->GetPosition(QStringLiteral("P3")))
            Routed = Relation;
    ASSERT_NE(Routed, nullptr);
    for (const auto &Case : Cases) {
        // Delete works on the current page, so the page is selected first.
        m_frmER->SetCurrentPage(QLatin1String(Case.pPage));
        // Showing the page must not drop the route that keeps it in use.
        Routed->SetPosition(
            QStringLiteral("P3"), lmAuto, 5000, 5000, 5000, QStringLiteral("R"), QStringLiteral("R"), {});
        m_Fake.MessageBoxCalls.clear();
        // The answer is used just where a question is asked. Assigning the whole list also
        // discards one left over from a refused case.
        m_Fake.Answers = { Case.nAnswer };
        Run(m_frmER->popmenuTabDel);
        EXPECT_EQ(m_Fake.MessageTexts(), QStringList({ Case.sMessage })) << Case.pPage;
        EXPECT_EQ(Pages(), Case.ssPagesAfter) << Case.pPage;
        EXPECT_EQ(Tabs(), Pages()) << Case.pPage;
    }
    // The low four bits of the flags hold the button set, so the mask removes the icon and
    // default-button bits before comparing.
    EXPECT_EQ(m_Fake.MessageBoxCalls.back().nFlags & 0xF, MB_YESNO);
    // Deleting the page also removes the relationship's route on it, so no position is left that
    // names a missing page.
    EXPECT_EQ(Routed->GetPosition(QStringLiteral("P3")), nullptr);
    EXPECT_EQ(Doc().CurrentPage(), Tabs().at(m_frmER->TabInterface->currentIndex()));
    // Three of the four attempts were refused or answered with No, and they recorded nothing.
    EXPECT_EQ(NewSteps(), QStringList({ "ページの削除" }));

    // A new document has a single page. NewSteps() reads the first diagram, so the page count is
    // what shows that nothing changed here.
    TERDocument OnePage;
    TfrmER *pSingle = OpenDiagram(OnePage);
    m_Fake.MessageBoxCalls.clear();
    emit pSingle->popmenuTab->aboutToShow();
    pSingle->popmenuTabDel->trigger();
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList({ "最後のページは削除できません。" }));
    EXPECT_EQ(pSingle->Document().Pages().Count(), 1);
}

// Three edits of different pages on one diagram, so the undo steps add up from one to the next.
// They cover a name that differs in case alone, a real rename with a smaller paper, and lists left
// with nothing selected.
TEST_F(frmERPagesTest, PropertiesRenameResizeAndKeepWhatTheListsLack)
{
    // A change of letter case alone renames nothing.
    AnswerDialogs({ [](TfrmERPageProperty &Dialog) {
        EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("ページのプロパティ - Main"));
        EXPECT_EQ(Dialog.cbPaperSize->currentIndex(), int(psA3Landscape));
        // "MAIN" matches the page's own name, so it is not refused as taken. The old spelling
        // stays, yet the command still records its step.
        Ok(QStringLiteral("MAIN"))(Dialog);
    } });
    Run(m_frmER->popmenuTabProperty);
    EXPECT_EQ(Pages().first(), QStringLiteral("Main"));
    EXPECT_EQ(NewSteps(), QStringList({ "ページプロパティの変更" }));

    // P2 to Q on a smaller paper, after a taken name was refused.
    m_frmER->SetCurrentPage(QStringLiteral("P2"));
    // Held across the rename: the entity stays the same object, and its position entry is what
    // changes.
    TEREntity *Far = Doc().SearchEntity(QStringLiteral("FAR"));
    AnswerDialogs({ Ok(QStringLiteral("p4")), [](TfrmERPageProperty &Dialog) {
                       Dialog.cbPaperSize->setCurrentIndex(int(psA4Portrait));
                       Ok(QStringLiteral("Q"))(Dialog);
                   } });
    m_Fake.MessageBoxCalls.clear();
    Run(m_frmER->popmenuTabProperty);
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList({ kNameTaken }));
    EXPECT_EQ(Pages(), QStringList({ "Main", "Q", "P3", "P4" }));
    EXPECT_EQ(Tabs(), Pages());
    EXPECT_EQ(Doc().CurrentPage(), QStringLiteral("Q"));
    // The entry for P2 is renamed to Q and not joined by a second one, so the entity stays on
    // exactly one page.
    ASSERT_EQ(Far->LPositions().size(), 1u);
    EXPECT_EQ(Far->LPositions().front().sPage, QStringLiteral("Q"));
    EXPECT_EQ(Far->GetPosition(QStringLiteral("Q"))->Left, 2000 - 50) << "pulled inside the narrower paper";
    EXPECT_EQ(Doc().GetPageInfo(QStringLiteral("Q"))->PaperSize(), psA4Portrait);
    // One step for Main and one for P2: the refused name and the accepted one belong to the same
    // command.
    EXPECT_EQ(NewSteps().size(), 2);

    // A paper or level the lists lack selects nothing and stays the page's:
    // the model keeps none (B1 paper stands for A4), the dialog may still say so.
    m_frmER->SetCurrentPage(QStringLiteral("P3"));
    AnswerDialogs({ [](TfrmERPageProperty &Dialog) {
        // Index -1 leaves the page's own value alone. Paper and view mode therefore stay as they
        // were, while the colour chosen below is stored.
        Dialog.cbPaperSize->setCurrentIndex(-1);
        Dialog.cbViewMode->setCurrentIndex(-1);
        Dialog.cbBkColor->setCurrentIndex(Dialog.cbBkColor->findText(QStringLiteral("薄黄")));
        Dialog.btOk->click();
    } });
    m_frmER->popmenuERPageProperty->trigger();
    const TERPage *P3 = Doc().GetPageInfo(QStringLiteral("P3"));
    EXPECT_EQ(P3->PaperSize(), psA3Landscape);
    EXPECT_EQ(P3->ViewMode, vmAttrAndType);
    EXPECT_EQ(P3->Color(), 0xDDFFFF);
}

// Read-only is checked at two levels: the menu items that would change pages are disabled, and the
// commands themselves change nothing when reached another way.
TEST_F(frmERPagesTest, AReadOnlyDiagramShowsThePageAndChangesNothing)
{
    const QList<QAction *> ObjItems = m_frmER->popmenuObj->actions();
    EXPECT_EQ(ObjItems.indexOf(m_frmER->popmenuERPageProperty), ObjItems.indexOf(m_frmER->popmenuObjProperty) + 1);
    // The page submenu follows the add submenu, below lock and unlock.
    const QList<QAction *> ERItems = m_frmER->menuER->actions();
    EXPECT_EQ(ERItems.indexOf(m_frmER->menuERPage->menuAction()), ERItems.indexOf(m_frmER->menuEditAdd->menuAction()) + 1);
    m_frmER->SetReadOnly(true);
    emit m_frmER->popmenuTab->aboutToShow();
    EXPECT_FALSE(m_frmER->popmenuTabAdd->isEnabled());
    EXPECT_FALSE(m_frmER->popmenuTabDel->isEnabled());
    // Properties stays available, because the dialog can still be opened to look at the page.
    EXPECT_TRUE(m_frmER->popmenuTabProperty->isEnabled());
    // The ER menu refreshes its items on its own signal, separate from the tab pop-up's.
    emit m_frmER->menuER->aboutToShow();
    EXPECT_FALSE(m_frmER->menuERPage->menuAction()->isEnabled());

    AnswerDialogs({ [](TfrmERPageProperty &Dialog) {
        EXPECT_EQ(Dialog.txPageName->text(), QStringLiteral("Main"));
        for (QWidget *pInput : std::initializer_list<QWidget *> {
                 Dialog.txPageName, Dialog.cbPaperSize, Dialog.cbViewMode, Dialog.cbBkColor, Dialog.btOk })
            EXPECT_FALSE(pInput->isEnabled()) << pInput->objectName().toStdString();
        // Disabling an input stops the user but not code, and accept() does not need the OK
        // button. The dialog thus ends as accepted with a changed name, which the command has to
        // ignore.
        Dialog.txPageName->setText(QStringLiteral("X"));
        Dialog.accept();
    } });
    m_frmER->popmenuTabProperty->trigger();
    EXPECT_EQ(Pages().first(), QStringLiteral("Main"));
    EXPECT_TRUE(NewSteps().isEmpty());
    // Called directly, past the disabled menu items, to show that the handlers check for read-only
    // themselves. No dialog answer is queued, so neither may open the page dialog.
    m_frmER->popmenuTabAddClick();
    m_frmER->popmenuTabDelClick();
    EXPECT_EQ(Pages().size(), 4);
    EXPECT_TRUE(NewSteps().isEmpty());

    m_frmER->SetReadOnly(false);
    emit m_frmER->menuER->aboutToShow();
    EXPECT_TRUE(m_frmER->menuERPage->menuAction()->isEnabled());
    emit m_frmER->popmenuTab->aboutToShow();
    SavePopupShot(*m_frmER->popmenuTab, *m_frmER, QStringLiteral("tab-popup.png"));
}

// The tab of a coloured page carries a bar of its colour on top; the page
// list under the button previews the page under the mouse, goes to the one
// clicked, and shows the current page again when the mouse leaves it.
TEST_F(frmERPagesTest, TabColoursAndThePageListDropDown)
{
    // Page 3 is P4. The value keeps blue in the high byte, so 0x400000 is the dark blue QColor(0,
    // 0, 0x40), dark enough to need white text in the list.
    Doc().Pages().Page(3)->SetColor(0x400000);
    TERPageTabBar &TabBar = *m_frmER->TabInterface;
    TabBar.update();
    const QImage Strip = TabBar.grab().toImage();
    // Samples the middle column one pixel below the tab's top edge, where the bar lies.
    const auto barColour = [&](int nTab) {
        const QRect Tab = TabBar.tabRect(nTab);
        return Strip.pixelColor(Tab.center().x(), Tab.top() + 1);
    };
    EXPECT_EQ(barColour(1), QColor(0xDD, 0xFF, 0xDD));
    EXPECT_EQ(barColour(3), QColor(0x00, 0x00, 0x40));
    EXPECT_NE(barColour(0), QColor(0xDD, 0xFF, 0xDD));
    Shoot(*m_frmER, QStringLiteral("er-page-tabs.png"));

    QTest::mouseClick(m_frmER->btTabList, Qt::LeftButton);
    TERPageTabList &List = *m_frmER->lstTabList;
    ASSERT_TRUE(List.isVisible());
    EXPECT_EQ(List.count(), 4);
    EXPECT_EQ(List.currentRow(), 0);
    // Bold marks the current page, here Main in row 0.
    EXPECT_TRUE(List.item(0)->font().bold());
    EXPECT_FALSE(List.item(1)->font().bold());
    EXPECT_EQ(List.item(1)->background().color(), QColor(0xDD, 0xFF, 0xDD));
    // The text colour follows the background: black on the light green of P2, white on the dark
    // blue of P4.
    EXPECT_EQ(List.item(1)->foreground().color(), QColor(Qt::black));
    EXPECT_EQ(List.item(3)->foreground().color(), QColor(Qt::white));
    // QRect::right() is left + width - 1, so a list flush with the window's right edge ends at
    // width() - 1.
    EXPECT_EQ(List.geometry().right(), m_frmER->width() - 1);
    // Every page fits, with no scroll bar.
    EXPECT_FALSE(List.verticalScrollBar()->isVisible());
    // The button's height, mapped into the window, is the first pixel row below the button, and
    // the list has to start there.
    EXPECT_EQ(List.geometry().top(), m_frmER->btTabList->mapTo(m_frmER, QPoint(0, m_frmER->btTabList->height())).y());
    Shoot(*m_frmER, QStringLiteral("er-page-list.png"));

    // Moves of the pointer with no button held, as the list sees them.
    const auto moveOver = [&List](int nRow) {
        const QPoint At = List.visualItemRect(List.item(nRow)).center();
        QMouseEvent Move(QEvent::MouseMove, At, List.viewport()->mapToGlobal(At), Qt::NoButton, Qt::NoButton,
            Qt::NoModifier);
        // Item views receive mouse events through their viewport. sendEvent() delivers at once, so
        // the result can be checked straight after the call.
        QApplication::sendEvent(List.viewport(), &Move);
        return At;
    };
    moveOver(2);
    EXPECT_EQ(Doc().CurrentPage(), QStringLiteral("P3"));
    // The preview changes the document's page but leaves the tab where it was, so the strip still
    // tells which page to go back to.
    EXPECT_EQ(TabBar.currentIndex(), 0);
    QEvent Leave(QEvent::Leave);
    // Leaving is sent to the list itself, not to its viewport as the moves are.
    QApplication::sendEvent(&List, &Leave);
    EXPECT_FALSE(List.isVisible());
    EXPECT_EQ(Doc().CurrentPage(), QStringLiteral("Main"));

    QTest::mouseClick(m_frmER->btTabList, Qt::LeftButton);
    ASSERT_TRUE(List.isVisible());
    // Hovering comes first, as with a real mouse, so the document already shows P2 when the click
    // arrives. The click still has to close the list and move the tab.
    const QPoint Item = moveOver(1);
    EXPECT_EQ(Doc().CurrentPage(), QStringLiteral("P2"));
    QTest::mouseClick(List.viewport(), Qt::LeftButton, Qt::NoModifier, Item);
    EXPECT_FALSE(List.isVisible());
    EXPECT_EQ(TabBar.currentIndex(), 1);
    EXPECT_EQ(Doc().CurrentPage(), QStringLiteral("P2"));
    // Neither previewing nor switching pages is an undoable change.
    EXPECT_TRUE(NewSteps().isEmpty());
}
