/*
 * Drives the entity list dialog over a live diagram window and checks both what its grid shows and
 * what it changes in the document. SetUp builds a document in memory and opens it in m_frmER. Each
 * test then passes List a function that works on the dialog while the menu command is still
 * running, so checks inside it see the diagram with the list open. Checks placed after a List call
 * see what remains once the dialog has ended, above all the steps in the undo manager.
 */
#include "ERDialogTestSupport.h"
#include "ERWindowFixture.h"
#include "er/editor/ERUndoManager.h"
#include "er/editor/frmListEntity.h"
#include "er/editor/frmProperty.h"
#include "er/model/ERPage.h"
#include "er/model/ERRelation.h"
#include "er/model/ERView.h"
#include "ui/components/ImageControls.h"
#include "ui/components/InplaceEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A diagram on the pages Main and Sub: T_CUST (logical Customer), M_CUSTOMER,
// ORDERS (tag customer) and the view V_LIST on Main, the subtype KIND, and
// SUBONLY on Sub alone; the relationship T_CUST -> ORDERS.
class frmListEntityTest : public ERWindowFixture
{
protected:
    void SetUp() override
    {
        ERWindowFixture::SetUp();
        TERDocument Doc;
        Doc.Pages().Add(QStringLiteral("Sub"), std::make_unique<TERPage>());
        AddNamedEntity(Doc, QStringLiteral("T_CUST"), {})->SetLName(QStringLiteral("Customer"));
        AddNamedEntity(Doc, QStringLiteral("M_CUSTOMER"), {});
        AddNamedEntity(Doc, QStringLiteral("ORDERS"), {})->Tag = QStringLiteral("customer");
        Doc.Add(std::make_unique<TERView>(&Doc, QStringLiteral("V_LIST"), QStringLiteral("一覧")))
            ->SetPosition(Doc.CurrentPage(), 600, 600);
        Doc.Add(std::make_unique<TERSubtype>(&Doc, QStringLiteral("KIND"), QStringLiteral("区分")))
            ->SetPosition(Doc.CurrentPage(), 900, 600);
        Doc.Add(std::make_unique<TEREntity>(&Doc, QStringLiteral("SUBONLY"), QStringLiteral("別ページ")))
            ->SetPosition(QStringLiteral("Sub"), 2000, 1500);
        auto *Relation = Doc.Add(std::make_unique<TERRelation>(&Doc));
        Relation->SetEntityPName1(QStringLiteral("T_CUST"));
        Relation->SetEntityPName2(QStringLiteral("ORDERS"));
        m_frmER = OpenDiagram(Doc);
        // A fatal failure in SetUp keeps googletest from running the test body, so the helpers and
        // tests use m_frmER without a null check.
        ASSERT_NE(m_frmER, nullptr);
        // Taken after the diagram is open, so tests count steps relative to this value and not
        // from zero.
        m_nSteps = m_frmER->UndoManager().Count();
    }
    // Searches the live document on each call, so after a rename the entity is found under its new
    // physical name. V_LIST is found this way too.
    TEREntity *Find(const QString &sPName) const { return m_frmER->Document().SearchEntity(sPName); }
    // Returns the first relationship in the document, which is enough because SetUp adds a single
    // one.
    TERRelation *Relation() const
    {
        for (TERObject *Object : m_frmER->Document().Objects())
            if (auto *Found = dynamic_cast<TERRelation *>(Object))
                return Found;
        return nullptr;
    }
    void List(std::function<void(TfrmListEntity &)> Act)
    {
        WhenModal<TfrmListEntity>([Act](TfrmListEntity &frm) {
            // The clock is fixed before Act runs, so an edit made in the dialog carries a known
            // time stamp.
            frm.Clock = [] {
                return QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
            };
            Act(frm);
        });
        // The handler has to be registered before this call, which runs the dialog and comes back
        // when it has ended.
        m_frmER->menuEditListEntityClick();
    }
    static int RowOf(const TfrmListEntity &frm, const QString &sPName)
    {
        // Row 0 holds the column headings, so entities start at row 1. The result is -1 for a name
        // that is not listed.
        for (int nRow = 1; nRow < frm.gridList->RowCount(); ++nRow)
            if (frm.gridList->Cells(elcPName, nRow) == sPName)
                return nRow;
        return -1;
    }
    // Types into a cell key by key, as a user does, and ends with the key.
    static void Type(TfrmListEntity &frm, const QString &sPName, int nCol, const QString &sText, Qt::Key EndKey)
    {
        frm.gridList->setFocus();
        // The row is looked up by physical name, so once an entity is renamed the caller must pass
        // the new name.
        frm.gridList->SetRow(RowOf(frm, sPName));
        frm.gridList->SetCol(nCol);
        QTest::keyClick(frm.gridList, Qt::Key_F2);
        TInplaceEdit *pEditor = frm.gridList->InplaceEditor();
        // A failed ASSERT returns from this helper alone; the calling test goes on.
        ASSERT_TRUE(pEditor && pEditor->isVisible());
        // With the old text selected, the first key typed replaces it.
        pEditor->selectAll();
        QTest::keyClicks(pEditor, sText);
        // Qt::Key_unknown stands for no end key: the editor stays open with the text not yet
        // taken.
        if (EndKey != Qt::Key_unknown)
            QTest::keyClick(pEditor, EndKey);
    }
    // The heading is left out, so index 0 of the result is grid row 1.
    static QStringList Column(const TfrmListEntity &frm, int nCol)
    {
        QStringList ssCells;
        for (int nRow = 1; nRow < frm.gridList->RowCount(); ++nRow)
            ssCells.append(frm.gridList->Cells(nCol, nRow));
        return ssCells;
    }

    TfrmER *m_frmER = nullptr;
    int m_nSteps = 0;
};

TEST_F(frmListEntityTest, ListsEntitiesAndViewsFilteredAndSortedFromTheCommand)
{
    List([](TfrmListEntity &frm) {
        EXPECT_EQ(frm.windowTitle(), QStringLiteral("エンティティ一覧"));
        // The subtype KIND is not listed. The other five come from both pages, in order of
        // physical name.
        EXPECT_EQ(Column(frm, elcPName), (QStringList { "M_CUSTOMER", "ORDERS", "SUBONLY", "T_CUST", "V_LIST" }));
        EXPECT_EQ(frm.gridList->Cells(elcLName, 0), QStringLiteral("論理名"));
        // Without incremental search, typing filters nothing until the button.
        QTest::keyClicks(frm.txFilter, QStringLiteral("cust"));
        // One heading row and all five entities.
        EXPECT_EQ(frm.gridList->RowCount(), 6);
        QTest::keyClick(frm.txFilter, Qt::Key_Return);
        // The match ignores case. ORDERS is left out although its tag is "customer", so the tag is
        // not searched.
        EXPECT_EQ(Column(frm, elcPName), (QStringList { "M_CUSTOMER", "T_CUST" }));
        frm.ckIncrementalSearch->setChecked(true);
        // Without the selection, "ord" would be added to "cust" and not replace it.
        frm.txFilter->selectAll();
        QTest::keyClicks(frm.txFilter, QStringLiteral("ord"));
        EXPECT_EQ(Column(frm, elcPName), (QStringList { "ORDERS" }));
        frm.txFilter->clear();
        frm.cmbOrder->setCurrentIndex(eloTag);
        // The four empty tags sort before "customer" and stay in order of physical name among
        // themselves.
        EXPECT_EQ(Column(frm, elcPName), (QStringList { "M_CUSTOMER", "SUBONLY", "T_CUST", "V_LIST", "ORDERS" }));
        Shoot(frm, QStringLiteral("frmListEntity.png"));
        frm.btClose->click();
    });
    // Opening the list is one step of the window, edited or not.
    EXPECT_TRUE(m_frmER->Document().Modified);
    // The count is exactly one higher although this test edits no cell.
    EXPECT_EQ(m_frmER->UndoManager().Count(), m_nSteps + 1);
    EXPECT_EQ(m_frmER->UndoManager().UndoCaption(), QStringLiteral("エンティティを一覧で編集"));
}

TEST_F(frmListEntityTest, ACellIsTakenOnceWhenItsEditingEndsAndEscTakesNothing)
{
    List([this](TfrmListEntity &frm) {
        // T_CUST_ORDERS starts with another entity's name: nothing snaps
        // back mid-word and the relationship keeps its end until Enter.
        Type(frm, QStringLiteral("ORDERS"), elcPName, QStringLiteral("T_CUST_ORDERS"), Qt::Key_unknown);
        EXPECT_EQ(frm.gridList->InplaceEditor()->text(), QStringLiteral("T_CUST_ORDERS"));
        EXPECT_EQ(Relation()->EntityPName2(), QStringLiteral("ORDERS"));
        EXPECT_TRUE(Find(QStringLiteral("ORDERS")));
        QTest::keyClick(frm.gridList->InplaceEditor(), Qt::Key_Return);
        TEREntity *Orders = Find(QStringLiteral("T_CUST_ORDERS"));
        ASSERT_TRUE(Orders);
        EXPECT_EQ(Relation()->EntityPName2(), QStringLiteral("T_CUST_ORDERS"));
        // The fixed clock, 2026-01-02 03:04:05, written as 14 digits.
        EXPECT_EQ(Orders->ModifiedDateTime, QStringLiteral("20260102030405"));

        Type(frm, QStringLiteral("T_CUST_ORDERS"), elcLName, QStringLiteral("Bestellung"), Qt::Key_Escape);
        // Escape drops "Bestellung", so entity and cell both keep the logical name.
        EXPECT_EQ(Orders->LName(), QStringLiteral("ORDERS論理"));
        EXPECT_EQ(
            frm.gridList->Cells(elcLName, RowOf(frm, QStringLiteral("T_CUST_ORDERS"))), QStringLiteral("ORDERS論理"));

        // Another entity's name in other case puts the old one back.
        Type(frm, QStringLiteral("M_CUSTOMER"), elcPName, QStringLiteral("t_cust"), Qt::Key_Return);
        EXPECT_TRUE(Find(QStringLiteral("M_CUSTOMER")));
        EXPECT_EQ(Column(frm, elcPName).count(QStringLiteral("M_CUSTOMER")), 1);

        // A button clicked while a cell is edited acts on the typed text.
        Type(frm, QStringLiteral("V_LIST"), elcTag, QStringLiteral("report"), Qt::Key_unknown);
        // A mouse event is sent here because click() would deliver none to the button.
        QTest::mouseClick(frm.btClose, Qt::LeftButton);
        EXPECT_EQ(Find(QStringLiteral("V_LIST"))->Tag, QStringLiteral("report"));
    });
}

TEST_F(frmListEntityTest, ShowInDiagramTurnsToTheEntitysPageCentresAndSelectsItAlone)
{
    m_frmER->SetScale(200);
    // T_CUST is selected beforehand, so the last check can tell a replaced selection from an
    // extended one.
    m_frmER->Document().SelectedObjects().append(Find(QStringLiteral("T_CUST")));
    List([this](TfrmListEntity &frm) {
        frm.gridList->SetRow(RowOf(frm, QStringLiteral("SUBONLY")));
        frm.btEntityCentering->click();
        TEREntity *SubOnly = Find(QStringLiteral("SUBONLY"));
        EXPECT_EQ(m_frmER->GetCurrentPage(), QStringLiteral("Sub"));
        const QSize View = m_frmER->ERScrollBox->viewport()->size();
        // Computed from the viewport's present size, so the expected position does not rely on a
        // fixed window size.
        const QPoint Expected = TEREntityList::CenteringScroll(SubOnly->PPosition(), View.width(), View.height());
        EXPECT_GT(SubOnly->PPosition().Left, 1000);
        // A scroll bar clamps values to its range. A target beyond the maximum could not be
        // reached, and the comparisons below would fail for that reason alone.
        ASSERT_LE(Expected.x(), m_frmER->ERScrollBox->horizontalScrollBar()->maximum());
        ASSERT_LE(Expected.y(), m_frmER->ERScrollBox->verticalScrollBar()->maximum());
        EXPECT_EQ(m_frmER->GetScrollPosH(), Expected.x());
        EXPECT_EQ(m_frmER->GetScrollPosV(), Expected.y());
        EXPECT_EQ(m_frmER->Document().SelectedObjects(), QList<TERObject *> { SubOnly });
        frm.btClose->click();
    });
}

TEST_F(frmListEntityTest, PropertyButtonOpensTheEntityInAModalPropertyWindow)
{
    List([this](TfrmListEntity &frm) {
        frm.gridList->SetRow(RowOf(frm, QStringLiteral("ORDERS")));
        TERObject *Shown = nullptr;
        bool bModal = false;
        // The property window settles pending events before its own loop.
        QTimer Poll;
        QObject::connect(&Poll, &QTimer::timeout, [&] {
            // The list dialog is modal as well, so the cast passes over it until the property
            // window is in front.
            if (auto *pProperty = qobject_cast<TfrmProperty *>(QApplication::activeModalWidget())) {
                Shown = pProperty->ERObj();
                bModal = !pProperty->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
                // Closing the window lets the click on btEdit below return.
                pProperty->close();
            }
        });
        // The timer must run before the click, since it fires from within the event loop that the
        // click enters.
        Poll.start(20);
        frm.btEdit->click();
        Poll.stop();
        EXPECT_EQ(Shown, Find(QStringLiteral("ORDERS")));
        EXPECT_TRUE(bModal);
        frm.btClose->click();
    });
}

TEST_F(frmListEntityTest, TheBlankRowOfNoMatchAndAReadOnlyDocumentTakeNothing)
{
    List([this](TfrmListEntity &frm) {
        frm.txFilter->setText(QStringLiteral("nothing"));
        frm.btFilter->click();
        // With no match the grid keeps its heading and one blank row, which belongs to no entity.
        EXPECT_EQ(frm.gridList->RowCount(), 2);
        EXPECT_EQ(Column(frm, elcPName), QStringList { QString() });
        EXPECT_EQ(frm.RowEntity(1), nullptr);
        frm.gridList->SetRow(1);
        frm.btEdit->click();
        frm.btEntityCentering->click();
        EXPECT_EQ(m_frmER->GetCurrentPage(), QStringLiteral("Main"));
        EXPECT_TRUE(m_frmER->Document().SelectedObjects().isEmpty());
        frm.btClose->click();
    });

    m_frmER->SetReadOnly(true);
    // Read after the first List, which added a step of its own; the read-only one must add none.
    const int nSteps = m_frmER->UndoManager().Count();
    List([this](TfrmListEntity &frm) {
        EXPECT_FALSE(frm.gridList->Options().testFlag(goEditing));
        frm.gridList->setFocus();
        frm.gridList->SetRow(RowOf(frm, QStringLiteral("ORDERS")));
        frm.gridList->SetCol(elcLName);
        QTest::keyClicks(frm.gridList, QStringLiteral("x"));
        QTest::keyClick(frm.gridList, Qt::Key_F2);
        EXPECT_FALSE(frm.gridList->InplaceEditor() && frm.gridList->InplaceEditor()->isVisible());
        // Calls the handler directly, without an editor having opened; the name and the step count
        // must still hold.
        frm.gridListSetEditText(elcLName, RowOf(frm, QStringLiteral("ORDERS")));
        frm.btClose->click();
    });
    EXPECT_EQ(Find(QStringLiteral("ORDERS"))->LName(), QStringLiteral("ORDERS論理"));
    EXPECT_EQ(m_frmER->UndoManager().Count(), nSteps);
}

} // namespace
