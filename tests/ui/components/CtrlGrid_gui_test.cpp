/*
 * Drives a grid that lays editor controls over its cells and reads the results back from the cell
 * texts. Controls are bound by column and row patterns; a bound cell that becomes current shows
 * its control with the cell's text, and leaving it writes the text back. The fixture binds a combo
 * to column 2 and a check box to column 3, and leaves a line edit free for tests that add their
 * own bindings. The check box is also tested alone.
 */
#include "ui/components/CkBoxCel.h"
#include "ui/components/ControlRoutines.h"
#include "ui/components/CtrlGrid.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A grid drawn to an image exposes what DrawCell does per cell.
class TProbeCtrlGrid : public TCtrlGrid
{
public:
    using TCtrlGrid::TCtrlGrid;
    // Column and row of each DrawCell call that has no control or falls in row 0, in paint order.
    // The list is not reset between frames.
    QList<QPair<int, int>> lstStringDrawn;

protected:
    void DrawCell(int ACol, int ARow, const QRect &ARect, TGridDrawState AState) override
    {
        if (!GetControl(ACol, ARow) || ARow == 0)
            lstStringDrawn << qMakePair(ACol, ARow);
        TCtrlGrid::DrawCell(ACol, ARow, ARect, AState);
    }
};

// The parameter grid's layout: names, a data-type combo and an is-null box.
class CtrlGridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Everything is parented to form, which deletes it when the fixture goes; the raw pointers
        // must not be deleted by hand.
        grid = new TProbeCtrlGrid(&form);
        grid->SetColCount(4);
        grid->SetRowCount(4);
        grid->SetColTitles({ "", "Name", "Type", "Null" });
        combo = new QComboBox(&form);
        combo->setEditable(true);
        combo->addItems({ "integer", "varchar", "date" });
        check = new TCheckBoxCell(&form);
        edit = new QLineEdit(&form);
        // Row -1 matches every row, and the last argument is the text the control starts with when
        // the cell is still empty.
        grid->Ctrls().Add(2, -1, combo, QStringLiteral("varchar"));
        grid->Ctrls().Add(3, -1, check, QStringLiteral("0"));
        form.resize(400, 200);
        grid->resize(400, 200);
        form.show();
        QCoreApplication::processEvents();
        grid->setFocus();
    }

    QPoint Center(int c, int r) const { return grid->CellRect(c, r).center(); }
    void Click(int c, int r) { QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, Center(c, r)); }
    void Key(QWidget *w, Qt::Key key) { QTest::keyClick(w, key); }

    QWidget form;
    TProbeCtrlGrid *grid = nullptr;
    QComboBox *combo = nullptr;
    TCheckBoxCell *check = nullptr;
    QLineEdit *edit = nullptr;
};

} // namespace

TEST_F(CtrlGridTest, PatternsMatchColumnsRowsAndTheFirstBindingWins)
{
    EXPECT_EQ(grid->GetControl(3, 0), check);
    EXPECT_EQ(grid->GetControl(3, 3), check);
    EXPECT_EQ(grid->GetControl(1, 1), nullptr);

    // -2 is the last column whatever the count.
    grid->Ctrls().Insert(0, -2, 2, edit);
    // With 4 columns -2 means column 3, so two bindings match cell (3, 2), and the one inserted at
    // index 0 wins. Row 1 still finds the check box.
    EXPECT_EQ(grid->GetControl(3, 2), edit);
    EXPECT_EQ(grid->GetControl(3, 1), check);
    // With 6 columns -2 means column 5. Cell (3, 2) falls back to the check box, now index 2
    // because the insertion pushed the combo to 1 and the check box from 1 to 2.
    grid->SetColCount(6);
    EXPECT_EQ(grid->GetControl(5, 2), edit);
    EXPECT_EQ(grid->GetControlIndex(3, 2), 2);

    // Row 0 is drawn as text though it has a control.
    QImage image(grid->viewport()->size(), QImage::Format_ARGB32);
    grid->viewport()->render(&image);
    EXPECT_TRUE(grid->lstStringDrawn.contains(qMakePair(3, 0)));
    EXPECT_FALSE(grid->lstStringDrawn.contains(qMakePair(3, 1)));
}

TEST_F(CtrlGridTest, SharedControlIsRegisteredOnceAndHookedUntilItsLastBinding)
{
    EXPECT_EQ(grid->Ctrls().Add(1, 1, nullptr), -1);
    grid->Ctrls().Add(1, -1, edit);
    grid->Ctrls().Add(0, -1, edit);
    EXPECT_EQ(grid->Ctrls().DataCount(), 3);
    EXPECT_EQ(grid->Ctrls().RefCount(edit), 2);

    // Enter is swallowed exactly while the grid holds the control.
    int nReturns = 0;
    QObject::connect(edit, &QLineEdit::returnPressed, [&nReturns] { ++nReturns; });
    // returnPressed comes from the line edit's own key handling, so an unchanged count means the
    // key was taken before it got there.
    auto enterSwallowed = [this, &nReturns] {
        const int nBefore = nReturns;
        Key(edit, Qt::Key_Return);
        return nReturns == nBefore;
    };
    // Index 3 is the edit's second binding; index 99 is out of range and does nothing. One binding
    // is left, so the hook must stay.
    grid->Ctrls().Delete(3);
    grid->Ctrls().Delete(99);
    EXPECT_EQ(grid->Ctrls().RefCount(edit), 1);
    EXPECT_TRUE(enterSwallowed());
    grid->Ctrls().Delete(2);
    EXPECT_EQ(grid->Ctrls().RefCount(edit), 0);
    EXPECT_EQ(grid->Ctrls().DataCount(), 2);
    EXPECT_FALSE(enterSwallowed());
    // The bindings of the moved entry still reach their control.
    EXPECT_EQ(grid->GetControl(3, 1), check);

    grid->Ctrls().Add(1, 1, edit);
    EXPECT_TRUE(enterSwallowed());
    grid->Ctrls().Clear();
    EXPECT_EQ(grid->Ctrls().Count(), 0);
    EXPECT_EQ(grid->Ctrls().DataCount(), 0);
    EXPECT_FALSE(enterSwallowed());
}

TEST_F(CtrlGridTest, ComboLoadsTheDefaultAndWritesItBackOnLeaving)
{
    grid->SetCol(2);
    grid->SetRow(1);
    EXPECT_EQ(grid->ControlShowing(), combo);
    EXPECT_TRUE(combo->isVisible());
    EXPECT_EQ(combo->geometry(), grid->CellRect(2, 1));
    EXPECT_EQ(combo->currentText(), QStringLiteral("varchar"));

    // Enter in the combo goes back to the grid and types nothing.
    combo->setFocus();
    // "dat" is the start of the item "date", so the check after Enter also shows that the key
    // neither completes the text nor picks an item.
    combo->setEditText("dat");
    Key(combo, Qt::Key_Return);
    EXPECT_TRUE(grid->hasFocus());
    EXPECT_EQ(combo->currentText(), QStringLiteral("dat"));

    Key(grid, Qt::Key_Down);
    EXPECT_EQ(grid->Cells(2, 1), QStringLiteral("dat"));
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(combo->currentText(), QStringLiteral("varchar"));

    // Focus leaving for outside the grid writes the value too.
    QLineEdit outside(&form);
    outside.show();
    combo->setFocus();
    combo->setEditText("date");
    outside.setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->Cells(2, 2), QStringLiteral("date"));
    EXPECT_EQ(grid->ControlShowing(), nullptr);
}

TEST_F(CtrlGridTest, CheckCellsToggleBySpaceAndClickAndReadAnyTextAsChecked)
{
    // Without a control over it the grid toggles the cell itself.
    grid->SetShowControls(false);
    grid->SetCol(3);
    grid->SetRow(1);
    Key(grid, Qt::Key_Space);
    EXPECT_EQ(grid->Cells(3, 1), QStringLiteral("1"));
    Click(3, 1);
    EXPECT_EQ(grid->Cells(3, 1), QStringLiteral("0"));
    // A click that makes the cell current only selects it.
    Click(3, 2);
    EXPECT_EQ(grid->Cells(3, 2), QString());

    // "x" is neither "0" nor empty, so it reads as checked, and toggling replaces it with "0".
    grid->SetCells(3, 3, "x");
    grid->SetShowControls(true);
    grid->SetRow(3);
    EXPECT_TRUE(check->Checked());
    Key(grid, Qt::Key_Space);
    EXPECT_EQ(grid->Cells(3, 3), QStringLiteral("0"));
    grid->SetCells(3, 2, "0");
    grid->SetRow(2);
    EXPECT_FALSE(check->Checked());
    // A click on the box over the cell toggles it; leaving writes it.
    QTest::mouseClick(check, Qt::LeftButton);
    grid->SetRow(1);
    EXPECT_EQ(grid->Cells(3, 2), QStringLiteral("1"));
}

TEST_F(CtrlGridTest, ButtonCellClicksOnlyWhenReleasedOverThePressedCell)
{
    auto *button = new QPushButton("...", &form);
    int nClicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&nClicks] { ++nClicks; });
    grid->Ctrls().Insert(0, 1, -1, button);
    // Press in row 1 and release in row 2: both cells carry the same button, so the grid has to
    // compare cells and not controls.
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, Center(1, 1));
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, Center(1, 2));
    EXPECT_EQ(nClicks, 0);
    Click(1, 2);
    EXPECT_EQ(nClicks, 1);
    EXPECT_FALSE(button->isVisible());
    Key(grid, Qt::Key_Space);
    EXPECT_EQ(nClicks, 2);
}

TEST_F(CtrlGridTest, WithoutEditingNoControlShowsAndNothingToggles)
{
    // A form switched to viewing switches the grid's cell editing off.
    SetComponentsEditable(&form, false);
    EXPECT_FALSE(grid->Options() & goEditing);
    grid->SetCol(3);
    grid->SetRow(1);
    EXPECT_EQ(grid->ControlShowing(), nullptr);
    Key(grid, Qt::Key_Space);
    Click(3, 1);
    EXPECT_EQ(grid->Cells(3, 1), QString());
    grid->SetCol(2);
    EXPECT_FALSE(combo->isVisible());
}

TEST_F(CtrlGridTest, AutoExtendAddsAndDropsTheLastRow)
{
    grid->SetRow(3);
    Key(grid, Qt::Key_Down);
    EXPECT_EQ(grid->RowCount(), 4);

    int nExtended = 0;
    bool bAnswer = true;
    grid->SetAutoExtend(true);
    grid->OnExtendRow = [&nExtended](TCtrlGrid *) { ++nExtended; };
    int nAskedRow = -1;
    grid->OnAutoLineDeleteQuery = [&bAnswer, &nAskedRow](TCtrlGrid *, int nRow, bool &bCan) {
        nAskedRow = nRow;
        bCan = bAnswer;
    };
    grid->SetCol(1);
    Key(grid, Qt::Key_Down);
    EXPECT_EQ(grid->RowCount(), 5);
    EXPECT_EQ(grid->Row(), 4);
    EXPECT_EQ(nExtended, 1);
    // A refused query keeps the row but not the cursor: the grid asks about row 4, stays at 5 rows
    // and still moves up to row 3.
    bAnswer = false;
    Key(grid, Qt::Key_Up);
    EXPECT_EQ(nAskedRow, 4);
    EXPECT_EQ(grid->RowCount(), 5);
    EXPECT_EQ(grid->Row(), 3);

    // Only while a non-fixed row would remain.
    grid->SetRowCount(2);
    bAnswer = true;
    // Row 0 is fixed, so row 1 is the last usable one and stays even with consent. With 3 rows,
    // row 2 may go, which leaves 2 rows and the cursor on row 1.
    Key(grid, Qt::Key_Up);
    EXPECT_EQ(grid->RowCount(), 2);
    grid->SetRowCount(3);
    grid->SetRow(2);
    Key(grid, Qt::Key_Up);
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(grid->Row(), 1);
}

TEST_F(CtrlGridTest, ValueOfARemovedRowIsNotWrittenBack)
{
    grid->SetCol(2);
    grid->SetRow(3);
    // The handler replaces the text about to be written, so a write to the removed row would show
    // up as "changed" once the row is back.
    grid->OnControlHide = [](TCtrlGrid *, int, int, QWidget *, QString &Text) { Text = "changed"; };
    grid->SetRowCount(3);
    grid->ControlHide();
    EXPECT_EQ(grid->RowCount(), 3);
    grid->SetRowCount(4);
    EXPECT_EQ(grid->Cells(2, 3), QString());
    grid->SetRow(1);
    grid->SetRow(2);
    EXPECT_EQ(grid->Cells(2, 1), QStringLiteral("changed"));
}

TEST(CheckBoxCellTest, CaptionAndCheckedFollowEachOther)
{
    TCheckBoxCell box;
    EXPECT_EQ(box.size(), QSize(16, 16));
    int nClicks = 0;
    box.OnClick = [&nClicks](TCheckBoxCell *) { ++nClicks; };
    box.SetCaption("x");
    EXPECT_TRUE(box.Checked());
    box.SetChecked(false);
    EXPECT_EQ(box.Caption(), QStringLiteral("0"));
    box.show();
    QTest::keyClick(&box, Qt::Key_Space);
    EXPECT_EQ(box.Caption(), QStringLiteral("1"));
    box.setEnabled(false);
    box.Click();
    EXPECT_TRUE(box.Checked());
    // Only the Space press counts: setting caption or state from code raises no click, and a
    // disabled box ignores Click.
    EXPECT_EQ(nClicks, 1);

    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    box.SetCheckColor(Qt::red);
    box.DrawCheck(painter, image.rect());
    painter.end();
    int nRed = 0;
    // White has full green and fails the second test, so only pixels near pure red are counted;
    // more than 5 means a mark was drawn.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            nRed += image.pixelColor(x, y).red() > 200 && image.pixelColor(x, y).green() < 100;
    EXPECT_GT(nRed, 5);
}
