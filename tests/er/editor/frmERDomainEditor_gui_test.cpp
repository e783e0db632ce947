/*
 * Drives the domain editor from the diagram window's menu and checks both its grid and the
 * document behind it. A test opens a document with given domains, queues a handler with WhenModal
 * and triggers the menu; the handler then works the dialog while the menu call blocks, and the
 * document is checked once that call returns. Changes stay in the grid until OK accepts them as
 * one undo step, whereas a refused row or Cancel leaves the very same domain objects in place.
 * Message boxes are answered and recorded by m_Fake.
 */
#include "ERWindowFixture.h"
#include "core/MessageBoxFlags.h"
#include "er/editor/frmERDomainEditor.h"
#include "ui/components/CtrlGrid.h"
#include "ui/components/ImageControls.h"
#include "ui/components/InplaceEdit.h"

#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class frmERDomainEditorTest : public ERWindowFixture
{
protected:
    // The initializers give name, column name, data type and comment, while the grid and
    // DomainTexts put the data type before the column name. So {"A", "A_COL", "CHAR(1)", "えー"}
    // shows CHAR(1) in column 2 and A_COL in column 3.
    TfrmER *OpenWithDomains(std::initializer_list<TERDomain> domains)
    {
        TERDocument Doc;
        for (const TERDomain &Domain : domains)
            Doc.AddDomain(std::make_unique<TERDomain>(Domain));
        return OpenDiagram(Doc);
    }
    static QStringList Column(const TfrmERDomainEditor &frm, int nCol)
    {
        QStringList cells;
        // Row 0 holds the column titles, so the domains start at row 1.
        for (int nRow = 1; nRow < frm.gridDomain->RowCount(); ++nRow)
            cells << frm.gridDomain->Cells(nCol, nRow);
        return cells;
    }
    static void SetRow(TfrmERDomainEditor &frm, int nRow, const QStringList &cells)
    {
        // The title row counts as a row: writing to row 2 needs a row count of 3. A grid that is
        // already large enough is left as it is.
        if (frm.gridDomain->RowCount() <= nRow)
            frm.gridDomain->SetRowCount(nRow + 1);
        // Column 0 holds the row number, so the first text goes to column 1.
        for (int nCol = 1; nCol <= cells.size(); ++nCol)
            frm.gridDomain->SetCells(nCol, nRow, cells.at(nCol - 1));
    }
    static QStringList DomainTexts(const TERDocument &Doc)
    {
        QStringList texts;
        // A domain reads as name, type, column name and comment, so one named b of type INT with
        // nothing else gives "b|INT||".
        for (const auto &Domain : Doc.DomainList())
            texts << QStringList { Domain->Name, Domain->DataType, Domain->ColumnName, Domain->Comment }.join(u'|');
        return texts;
    }
};

} // namespace

TEST_F(frmERDomainEditorTest, NoDomainsShowOneEmptyRowAndOkIsOneUndoStep)
{
    TfrmER *frmER = OpenWithDomains({});
    ASSERT_NE(frmER, nullptr);
    const int nSteps = frmER->UndoManager().Count();
    // The handler is queued before the menu is triggered, because the trigger does not return
    // until the dialog has closed.
    WhenModal<TfrmERDomainEditor>([](TfrmERDomainEditor &frm) {
        EXPECT_EQ(frm.windowTitle(), QStringLiteral("ドメイン編集"));
        EXPECT_EQ(frm.gridDomain->ColTitles(),
            QStringList({ QStringLiteral("No"), QStringLiteral("ドメイン名"), QStringLiteral("データ型"),
                QStringLiteral("物理カラム名（参考）"), QStringLiteral("コメント") }));
        EXPECT_EQ(Column(frm, 0), QStringList({ QStringLiteral("1") }));
        EXPECT_EQ(Column(frm, 1), QStringList({ QString() }));
        // Down on the last row appends a numbered row; empty rows are not
        // domains.
        frm.gridDomain->setFocus();
        QTest::keyClick(frm.gridDomain, Qt::Key_Down);
        EXPECT_EQ(Column(frm, 0), QStringList({ "1", "2" }));
        frm.btOk->click();
    });
    // Reached from the diagram window's menu, as the main window shows it.
    EXPECT_TRUE(m_Window->menuBar()->actions().contains(frmER->menuER->menuAction()));
    // OK is recorded as an edit even though the domain list was empty before and stays empty,
    // hence the modified mark and the extra undo step below.
    frmER->menuEREditDmain->trigger();
    EXPECT_TRUE(frmER->Document().DomainList().empty());
    EXPECT_TRUE(frmER->Document().DomainDictionary().isEmpty());
    EXPECT_TRUE(frmER->Document().Modified);
    EXPECT_EQ(frmER->UndoManager().Count(), nSteps + 1);
    EXPECT_EQ(frmER->UndoManager().UndoCaption(), QStringLiteral("ドメインの編集"));
}

TEST_F(frmERDomainEditorTest, ARefusedRowKeepsTheDialogOpenAndTheDocumentUnchanged)
{
    // The texts go into row 2, below the valid domain Money. A row with nothing but a comment is
    // no empty row and is refused for its missing name, and "money" clashes with "Money" because
    // case is ignored.
    const struct
    {
        QStringList cells;
        QString sMessage;
    } cases[] = {
        { { "", "", "", "コメントだけ" }, "ドメイン名が空です。" },
        { { "D", "", "", "" }, "ドメイン型が空です。" },
        { { "a=b", "INT", "", "" }, "ドメイン名には '=' を含めることはできません。" },
        { { "money", "NUMBER(12)", "", "" }, "ドメイン名が重複しています。 - money" },
    };
    TfrmER *frmER
        = OpenWithDomains({ { QStringLiteral("Money"), QString(), QStringLiteral("NUMBER(10)"), QString() } });
    ASSERT_NE(frmER, nullptr);
    // The address is kept, not just the values: a list rebuilt with equal contents would fail the
    // comparison below.
    const TERDomain *Kept = frmER->Document().DomainList().front().get();
    const int nSteps = frmER->UndoManager().Count();
    for (const auto &c : cases) {
        // Each case expects exactly one message, so those of the case before must go first.
        m_Fake.MessageBoxCalls.clear();
        WhenModal<TfrmERDomainEditor>([&c](TfrmERDomainEditor &frm) {
            // The dialog is filled anew from the unchanged document for each case, so row 2 does
            // not carry over the cells of an earlier one.
            SetRow(frm, 2, c.cells);
            frm.btOk->click();
            EXPECT_TRUE(frm.isVisible()) << c.sMessage.toStdString();
        });
        frmER->menuEREditDmainClick();
        EXPECT_EQ(m_Fake.MessageTexts(), QStringList({ c.sMessage }));
        ASSERT_EQ(frmER->Document().DomainList().size(), 1u);
        EXPECT_EQ(frmER->Document().DomainList().front().get(), Kept);
    }
    EXPECT_EQ(frmER->UndoManager().Count(), nSteps);
    EXPECT_FALSE(frmER->Document().Modified);
}

TEST_F(frmERDomainEditorTest, ButtonsSortInsertDeleteAndMoveRows)
{
    TfrmER *frmER = OpenWithDomains({ { QStringLiteral("b"), QString(), QStringLiteral("INT"), QString() },
        { QStringLiteral("A"), QStringLiteral("A_COL"), QStringLiteral("CHAR(1)"), QStringLiteral("えー") } });
    ASSERT_NE(frmER, nullptr);
    WhenModal<TfrmERDomainEditor>([this](TfrmERDomainEditor &frm) {
        EXPECT_EQ(Column(frm, 1), QStringList({ "b", "A" }));
        frm.btSort->click();
        EXPECT_EQ(Column(frm, 1), QStringList({ "A", "b" }));
        EXPECT_EQ(Column(frm, 4), QStringList({ "えー", "" }));
        // A row dragged by its number to another place: numbered anew.
        TCtrlGrid &Grid = *frm.gridDomain;
        // Takes hold of the number cell of row 2, which holds A after the sort, and drops it on
        // row 1. The domains trade places while the numbers still read 1, 2.
        const QPoint From = Grid.CellRect(0, 2).center();
        const QPoint To = Grid.CellRect(0, 1).center();
        QTest::mousePress(Grid.viewport(), Qt::LeftButton, {}, From);
        // The move is built by hand so that it reports the left button as held down, which marks
        // it as part of a drag.
        QMouseEvent Move(QEvent::MouseMove, To, Grid.viewport()->mapToGlobal(To), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(Grid.viewport(), &Move);
        QTest::mouseRelease(Grid.viewport(), Qt::LeftButton, {}, To);
        EXPECT_EQ(Column(frm, 1), QStringList({ "b", "A" }));
        EXPECT_EQ(Column(frm, 0), QStringList({ "1", "2" }));
        frm.btSort->click();

        // Insert puts the empty row at the selected place and pushes b down to row 3. The
        // selection then stands on the new row's name cell, ready for typing.
        frm.gridDomain->SetRow(2);
        frm.btInsert->click();
        EXPECT_EQ(Column(frm, 1), QStringList({ "A", "", "b" }));
        EXPECT_EQ(Column(frm, 0), QStringList({ "1", "2", "3" }));
        EXPECT_EQ(frm.gridDomain->Row(), 2);
        EXPECT_EQ(frm.gridDomain->Col(), 1);
        // Typed into the cells as a user does, Tab moving on.
        frm.gridDomain->setFocus();
        // The first key goes to the grid and opens its cell editor; keys after that have to go to
        // the editor, which is why the receivers alternate.
        QTest::keyClicks(frm.gridDomain, QStringLiteral("C"));
        QTest::keyClick(frm.gridDomain->InplaceEditor(), Qt::Key_Tab);
        QTest::keyClicks(frm.gridDomain, QStringLiteral("D"));
        QTest::keyClicks(frm.gridDomain->InplaceEditor(), QStringLiteral("ATE"));
        // Read while the cell editor is still open, so typed text must reach the cell without
        // waiting for Enter or Tab.
        EXPECT_EQ(Column(frm, 2), QStringList({ "CHAR(1)", "DATE", "INT" }));

        // The cell editor closes rather than keep a cell's old text.
        frm.btSort->click();
        EXPECT_FALSE(frm.gridDomain->InplaceEditor()->isVisible());
        // Case is ignored in the order: a comparison by character code would give A, C, b.
        EXPECT_EQ(Column(frm, 1), QStringList({ "A", "b", "C" }));
        frm.gridDomain->SetRow(3);
        frm.btUp->click();
        EXPECT_EQ(Column(frm, 1), QStringList({ "A", "C", "b" }));
        frm.btSort->click();
        // Up was pressed on row 3 and the sort followed. The selection is now on row 2, although C
        // itself is back in row 3.
        EXPECT_EQ(frm.gridDomain->Row(), 2);
        frm.gridDomain->SetRow(3);
        // Down on the last row has nowhere to go and keeps the selection on row 3.
        frm.btDown->click();
        EXPECT_EQ(frm.gridDomain->Row(), 3);

        // The question names the row; No keeps it, Yes deletes it.
        m_Fake.Answers = { IDNO, IDYES };
        // The answers are used up in order, so the first Delete gets No and the second, on the
        // same row, gets Yes.
        frm.gridDomain->SetRow(1);
        frm.btDelete->click();
        EXPECT_EQ(Column(frm, 1), QStringList({ "A", "b", "C" }));
        frm.btDelete->click();
        EXPECT_EQ(Column(frm, 1), QStringList({ "b", "C" }));
        Shoot(frm, QStringLiteral("er_domain_editor.png"));
        ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 2u);
        EXPECT_EQ(m_Fake.MessageBoxCalls[0].sText, QStringLiteral("\"A\" を削除しますか？"));
        // The mask keeps just the button type, so an icon or default button among the flags does
        // not affect the check.
        EXPECT_EQ(m_Fake.MessageBoxCalls[0].nFlags & MB_TYPEMASK, MB_YESNO);
        frm.btOk->click();
    });
    frmER->menuEREditDmainClick();
    EXPECT_EQ(DomainTexts(frmER->Document()), QStringList({ "b|INT||", "C|DATE||" }));
    // The dictionary must lead to the object in the new list, not to a copy or to one from before
    // OK.
    EXPECT_EQ(
        frmER->Document().DomainDictionary().value(QStringLiteral("C")), frmER->Document().DomainList().back().get());
}

TEST_F(frmERDomainEditorTest, DeletingTheOnlyRowLeavesOneEmptyRowAndCancelKeepsTheDomains)
{
    TfrmER *frmER
        = OpenWithDomains({ { QStringLiteral("ID"), QStringLiteral("ID"), QStringLiteral("INTEGER"), QString() } });
    ASSERT_NE(frmER, nullptr);
    const TERDomain *Kept = frmER->Document().DomainList().front().get();
    const int nSteps = frmER->UndoManager().Count();
    m_Fake.Answers = { IDYES };
    WhenModal<TfrmERDomainEditor>([](TfrmERDomainEditor &frm) {
        // The grid keeps a row for typing at all times: deleting the last one leaves an empty row
        // numbered 1. Cancel then drops this, so the document still holds its ID domain.
        frm.btDelete->click();
        EXPECT_EQ(Column(frm, 1), QStringList({ QString() }));
        EXPECT_EQ(Column(frm, 0), QStringList({ "1" }));
        frm.btCancel->click();
    });
    frmER->menuEREditDmainClick();
    ASSERT_EQ(frmER->Document().DomainList().size(), 1u);
    EXPECT_EQ(frmER->Document().DomainList().front().get(), Kept);
    EXPECT_EQ(frmER->UndoManager().Count(), nSteps);
}

TEST_F(frmERDomainEditorTest, AReadOnlyDocumentDisablesOkSortAndTheMoves)
{
    TfrmER *frmER = OpenWithDomains({ { QStringLiteral("ID"), QString(), QStringLiteral("INTEGER"), QString() } });
    ASSERT_NE(frmER, nullptr);
    frmER->SetReadOnly(true);
    WhenModal<TfrmERDomainEditor>([](TfrmERDomainEditor &frm) {
        for (TBitBtn *pButton : { frm.btOk, frm.btSort, frm.btUp, frm.btDown })
            EXPECT_FALSE(pButton->isEnabled()) << pButton->objectName().toStdString();
        // Insert and Delete work on the grid alone. They may stay enabled because OK, which would
        // carry their result into the document, is disabled.
        EXPECT_TRUE(frm.btInsert->isEnabled());
        EXPECT_TRUE(frm.btDelete->isEnabled());
        frm.btInsert->click();
    });
    frmER->menuEREditDmainClick();
    EXPECT_EQ(DomainTexts(frmER->Document()), QStringList({ "ID|INTEGER||" }));
    EXPECT_FALSE(frmER->Document().Modified);
}
