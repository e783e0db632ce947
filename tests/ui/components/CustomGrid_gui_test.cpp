/*
 * Sends mouse, key and wheel events to a string grid and checks what it shows, selects, moves and
 * copies. A subclass makes a few protected members public and logs the hooks the grid calls, so a
 * test can compare both the calls and the resulting state. The fixture gives every cell its own
 * column and row as text, which tells after a move where a cell came from. Geometry ties the tests
 * together: CellRect supplies the points to click, and Frame and ShownCells compare what is
 * painted with what CellRect reports as visible.
 */
#include "ui/components/InplaceEdit.h"
#include "ui/components/StringGrid.h"

#include <QImage>
#include <QScrollBar>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A string grid that records the hooks the tests look at.
class TProbeGrid : public TStringGrid
{
public:
    using TStringGrid::FocusCell;
    using TStringGrid::OwnScrollBar;
    using TStringGrid::SetOwnedScrollBar;

    int nColWidthsChanged = 0;
    int nRowHeightsChanged = 0;
    QList<QPair<int, int>> lstColMoves;
    QList<QPair<int, int>> lstRowMoves;
    QList<QString> lstEditTexts;
    QList<TGridHitKind> lstDblClicks;
    QList<QPair<int, int>> lstScrollCodes;
    // While this is set DrawCell only counts and paints nothing; Frame needs it set to return any
    // cells.
    bool bCountDraws = false;
    QSet<QPair<int, int>> setDrawn;
    int nDraws = 0;

    void SetEditText(int ACol, int ARow, const QString &Value) override
    {
        lstEditTexts << Value;
        TStringGrid::SetEditText(ACol, ARow, Value);
    }

protected:
    void ColWidthsChanged() override { ++nColWidthsChanged; }
    void RowHeightsChanged() override { ++nRowHeightsChanged; }
    void ColumnMoved(int From, int To) override
    {
        lstColMoves << qMakePair(From, To);
        TStringGrid::ColumnMoved(From, To);
    }
    void RowMoved(int From, int To) override
    {
        lstRowMoves << qMakePair(From, To);
        TStringGrid::RowMoved(From, To);
    }
    void DblClick(int X, int Y) override { lstDblClicks << HitTest(X, Y).Kind; }
    void OwnedScrollBarAction(int Code, int TrackPos) override { lstScrollCodes << qMakePair(Code, TrackPos); }
    void DrawCell(int ACol, int ARow, const QRect &ARect, TGridDrawState AState) override
    {
        if (bCountDraws) {
            ++nDraws;
            setDrawn.insert(qMakePair(ACol, ARow));
            return;
        }
        TStringGrid::DrawCell(ACol, ARow, ARect, AState);
    }
};

class CustomGridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        grid.SetColCount(10);
        grid.SetRowCount(100);
        for (int r = 0; r < 100; ++r)
            for (int c = 0; c < 10; ++c)
                grid.SetCells(c, r, QStringLiteral("%1:%2").arg(c).arg(r));
        grid.resize(400, 300);
        grid.show();
        QCoreApplication::processEvents();
    }

    // Only for a cell on screen: a scrolled-away one has an empty rectangle and no usable centre.
    QPoint Center(int c, int r) const { return grid.CellRect(c, r).center(); }
    QWidget *View() const { return grid.viewport(); }

    // Presses at one point, moves through the next and releases at the last.
    void Drag(QPoint from, QPoint to)
    {
        QTest::mousePress(View(), Qt::LeftButton, {}, from);
        // The move is built by hand so that it carries the left button as held, which makes it a
        // drag; sendEvent delivers it at once, between press and release.
        QMouseEvent move(QEvent::MouseMove, to, View()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(View(), &move);
        QTest::mouseRelease(View(), Qt::LeftButton, {}, to);
    }

    // The cells one frame draws.
    QSet<QPair<int, int>> Frame()
    {
        grid.setDrawn.clear();
        grid.nDraws = 0;
        QImage image(View()->size(), QImage::Format_ARGB32);
        View()->render(&image);
        return grid.setDrawn;
    }

    // Every cell CellRect says is shown, fixed ones included.
    QSet<QPair<int, int>> ShownCells() const
    {
        QSet<QPair<int, int>> shown;
        auto lines = [](int fixed, int first, int count) {
            QList<int> list;
            for (int i = 0; i < fixed; ++i)
                list << i;
            // Looks at 200 lines at most from the first scrolled one, so a million rows do not
            // make the loop long; 300 pixels hold about 12 lines of 25.
            for (int i = first; i < std::min(count, first + 200); ++i)
                list << i;
            return list;
        };
        for (int r : lines(grid.FixedRows(), grid.TopRow(), grid.RowCount()))
            for (int c : lines(grid.FixedCols(), grid.LeftCol(), grid.ColCount()))
                if (!grid.CellRect(c, r).isEmpty())
                    shown.insert(qMakePair(c, r));
        return shown;
    }

    TProbeGrid grid;
};

} // namespace

TEST_F(CustomGridTest, CellRectAndMouseCoordAgreeOnEveryVisibleCellWhenScrolled)
{
    grid.SetTopRow(40);
    grid.SetLeftCol(3);
    ASSERT_EQ(grid.TopRow(), 40);
    ASSERT_EQ(grid.LeftCol(), 3);
    const auto shown = ShownCells();
    // An empty set would let the loop below pass without checking anything.
    ASSERT_GT(shown.size(), 20);
    for (const auto &[c, r] : shown) {
        const QRect rect = grid.CellRect(c, r);
        EXPECT_EQ(grid.MouseCoord(rect.center().x(), rect.center().y()), (TGridCoord { c, r })) << c << "," << r;
        // The corner catches an error of one pixel that the centre would hide.
        EXPECT_EQ(grid.MouseCoord(rect.left(), rect.top()), (TGridCoord { c, r })) << c << "," << r;
    }
    // Scrolled-away lines have no rectangle; the fixed ones stay at the origin.
    EXPECT_TRUE(grid.CellRect(2, 39).isEmpty());
    EXPECT_TRUE(grid.CellRect(1, 50).isEmpty());
    EXPECT_EQ(grid.CellRect(0, 0).topLeft(), QPoint(0, 0));
    // First scrolled cell: one fixed column of 64 and one fixed row of 24 pixels, each followed by
    // a grid line of 1.
    EXPECT_EQ(grid.CellRect(3, 40).topLeft(), QPoint(65, 25));
    EXPECT_EQ(grid.MouseCoord(-1, 5), TGridCoord {});
}

TEST_F(CustomGridTest, ClicksSelectOnlyNonFixedCellsThroughSelectCell)
{
    grid.SetTopRow(10);
    QTest::mouseClick(View(), Qt::LeftButton, {}, Center(3, 12));
    EXPECT_EQ(grid.Col(), 3);
    EXPECT_EQ(grid.Row(), 12);
    for (auto [c, r] : { std::pair { 0, 14 }, std::pair { 4, 0 }, std::pair { 0, 0 } }) {
        QTest::mouseClick(View(), Qt::LeftButton, {}, Center(c, r));
        EXPECT_EQ(grid.Col(), 3);
        EXPECT_EQ(grid.Row(), 12);
    }
    int nAsked = 0;
    grid.OnSelectCell = [&](TCustomGrid *, int, int, bool &CanSelect) {
        ++nAsked;
        CanSelect = false;
    };
    QTest::mouseClick(View(), Qt::LeftButton, {}, Center(5, 14));
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(nAsked, 2);
    EXPECT_EQ(grid.Col(), 3);
    EXPECT_EQ(grid.Row(), 12);
}

TEST_F(CustomGridTest, KeysMoveTheCurrentCellAndScroll)
{
    grid.setFocus();
    // goTabs lets Tab walk the cells; it wraps at the row's end, so from (9, 2) it goes to (1, 3)
    // and Backtab returns.
    grid.SetOptions(grid.Options() | goTabs);
    struct Step
    {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        TGridCoord expected;
    } steps[] = {
        { Qt::Key_Down, {}, { 1, 2 } },
        { Qt::Key_Right, {}, { 2, 2 } },
        { Qt::Key_End, {}, { 9, 2 } },
        { Qt::Key_Tab, {}, { 1, 3 } },
        { Qt::Key_Backtab, Qt::ShiftModifier, { 9, 2 } },
        { Qt::Key_Home, {}, { 1, 2 } },
        { Qt::Key_End, Qt::ControlModifier, { 9, 99 } },
        { Qt::Key_Up, {}, { 9, 98 } },
        { Qt::Key_Home, Qt::ControlModifier, { 1, 1 } },
    };
    // Each step starts where the one before ended, beginning at (1, 1), so steps cannot be
    // reordered or left out on their own.
    for (const Step &step : steps) {
        QTest::keyClick(&grid, step.key, step.mods);
        EXPECT_EQ((TGridCoord { grid.Col(), grid.Row() }), step.expected) << step.key;
    }
    const int nPage = grid.VisibleRowCount();
    QTest::keyClick(&grid, Qt::Key_PageDown);
    EXPECT_EQ(grid.Row(), 1 + nPage);
    EXPECT_FALSE(grid.CellRect(grid.Col(), grid.Row()).isEmpty());
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid.Row(), 99);
    EXPECT_EQ(grid.CellRect(9, 99).bottom() < View()->height(), true);
}

TEST_F(CustomGridTest, BorderDragsSizeLinesAndFixedCellDragsMoveThem)
{
    grid.SetOptions(grid.Options() | goColSizing | goRowSizing | goColMoving | goRowMoving);
    const QRect col2 = grid.CellRect(2, 0);
    // The press lands on the grid line one pixel past the column and the release 40 pixels
    // further, so the width goes from 64 to 104. The row below grows by 10 in the same way, from
    // 24 to 34.
    Drag(QPoint(col2.right() + 1, col2.center().y()), QPoint(col2.right() + 41, col2.center().y()));
    EXPECT_EQ(grid.ColWidths(2), 104);
    EXPECT_EQ(grid.nColWidthsChanged, 1);

    const QRect row3 = grid.CellRect(0, 3);
    Drag(QPoint(row3.center().x(), row3.bottom() + 1), QPoint(row3.center().x(), row3.bottom() + 11));
    EXPECT_EQ(grid.RowHeights(3), 34);
    EXPECT_EQ(grid.nRowHeightsChanged, 1);

    QTest::mouseDClick(View(), Qt::LeftButton, {}, QPoint(grid.CellRect(1, 0).right() + 1, 5));
    QTest::mouseDClick(View(), Qt::LeftButton, {}, Center(4, 4));
    EXPECT_EQ(grid.lstDblClicks, (QList<TGridHitKind> { ghColSizing, ghCell }));

    // Dragging header 2 onto header 4 takes the column out and puts it in at index 4, so 3 and 4
    // slip left and the width of 104 travels along.
    Drag(Center(2, 0), Center(4, 0));
    EXPECT_EQ(grid.lstColMoves, (QList<QPair<int, int>> { { 2, 4 } }));
    EXPECT_EQ(grid.Rows(5).mid(1, 4), (QStringList { "1:5", "3:5", "4:5", "2:5" }));
    EXPECT_EQ(grid.ColWidths(4), 104);

    // Upwards the rows between slip down: row 5 lands at 2, and the row sized to 34 moves from 3
    // to 4.
    Drag(Center(0, 5), Center(0, 2));
    EXPECT_EQ(grid.lstRowMoves, (QList<QPair<int, int>> { { 5, 2 } }));
    EXPECT_EQ(grid.Cols(1).mid(1, 5), (QStringList { "1:1", "1:5", "1:2", "1:3", "1:4" }));
    EXPECT_EQ(grid.RowHeights(4), 34);
}

TEST_F(CustomGridTest, InplaceEditorOpensByTypingWritesOnEnterAndUndoesOnEsc)
{
    grid.SetOptions(grid.Options() | goEditing);
    grid.setFocus();
    grid.FocusCell(2, 3, true);
    QTest::keyClicks(&grid, QStringLiteral("a"));
    ASSERT_TRUE(grid.EditorMode());
    ASSERT_TRUE(grid.InplaceEditor()->isVisible());
    EXPECT_EQ(grid.InplaceEditor()->text(), "a");
    EXPECT_EQ(grid.InplaceEditor()->geometry(), grid.CellRect(2, 3));
    QTest::keyClicks(grid.InplaceEditor(), QStringLiteral("bc"));
    QTest::keyClick(grid.InplaceEditor(), Qt::Key_Return);
    EXPECT_FALSE(grid.EditorMode());
    EXPECT_EQ(grid.Cells(2, 3), "abc");
    EXPECT_EQ(grid.lstEditTexts.last(), "abc");

    grid.FocusCell(4, 4, true);
    QTest::keyClick(&grid, Qt::Key_F2);
    ASSERT_TRUE(grid.InplaceEditor()->isVisible());
    EXPECT_EQ(grid.InplaceEditor()->text(), "4:4");
    // F2 keeps the text but typing replaces it, and the cell already reads "xyz" while the editor
    // is open. Esc therefore has to put back the cell as well as the editor.
    QTest::keyClicks(grid.InplaceEditor(), QStringLiteral("xyz"));
    EXPECT_EQ(grid.Cells(4, 4), "xyz");
    QTest::keyClick(grid.InplaceEditor(), Qt::Key_Escape);
    EXPECT_EQ(grid.InplaceEditor()->text(), "4:4");
    EXPECT_EQ(grid.Cells(4, 4), "4:4");
    EXPECT_FALSE(grid.EditorMode());

    // Kept open, the editor follows the current cell and reloads.
    grid.SetOptions(grid.Options() | goAlwaysShowEditor);
    // The key goes to the editor, which must let the grid have it for the row to change.
    QTest::keyClick(grid.InplaceEditor(), Qt::Key_Down);
    EXPECT_EQ(grid.Row(), 5);
    EXPECT_TRUE(grid.InplaceEditor()->isVisible());
    EXPECT_EQ(grid.InplaceEditor()->text(), "4:5");
}

TEST_F(CustomGridTest, PaintsOnlyTheVisibleCellsOfAMillionRows)
{
    grid.SetColCount(50);
    grid.SetRowCount(1000000);
    grid.bCountDraws = true;
    // First scrollable row, the middle, and a top row past the end, which is pulled back until the
    // last page is full.
    for (int top : { 1, 500000, 1000000 }) {
        grid.SetTopRow(top);
        const auto drawn = Frame();
        EXPECT_EQ(drawn, ShownCells()) << top;
        // Equal counts mean no cell was painted twice in the frame.
        EXPECT_EQ(grid.nDraws, drawn.size());
    }
    EXPECT_EQ(grid.TopRow(), 1000000 - grid.VisibleRowCount());
}

TEST_F(CustomGridTest, AnOwnedScrollBarIsLeftToTheSubclass)
{
    grid.OwnScrollBar(Qt::Vertical);
    // Range 0 to 1009, page 11, position 499. The step and page targets are all reckoned from 499,
    // such as 488 and 510 for a page each way, because the grid reports the action and leaves the
    // position to its subclass, which here only logs.
    grid.SetOwnedScrollBar(0, 1009, 11, 499);
    QScrollBar *bar = grid.verticalScrollBar();
    const QAbstractSlider::SliderAction actions[] = {
        QAbstractSlider::SliderSingleStepSub, QAbstractSlider::SliderSingleStepAdd,
        QAbstractSlider::SliderPageStepSub,   QAbstractSlider::SliderPageStepAdd,
        QAbstractSlider::SliderToMinimum,     QAbstractSlider::SliderToMaximum,
    };
    for (auto action : actions)
        bar->triggerAction(action);
    bar->setSliderPosition(700);
    EXPECT_EQ(grid.lstScrollCodes,
              (QList<QPair<int, int>> { { 0, 498 }, { 1, 500 }, { 2, 488 }, { 3, 510 }, { 6, 0 }, { 7, 1009 }, { 5, 700 } }));
    EXPECT_EQ(bar->value(), 499);
    // The grid's own scrolling and sizing leave the bar alone.
    grid.SetTopRow(30);
    grid.resize(300, 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.TopRow(), 30);
    EXPECT_EQ(bar->value(), 499);
    EXPECT_EQ(bar->maximum(), 1009);
    EXPECT_EQ(bar->pageStep(), 11);
}

TEST_F(CustomGridTest, WheelMovesTheCurrentRow)
{
    grid.FocusCell(2, 5, true);
    // Qt counts 120 for one wheel notch, so -240 is two rows down, from 5 to 7, and 120 one row
    // up.
    QWheelEvent down(QPointF(50, 50), grid.mapToGlobal(QPointF(50, 50)), {}, QPoint(0, -240), Qt::NoButton, {},
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(View(), &down);
    EXPECT_EQ(grid.Row(), 7);
    QWheelEvent up(QPointF(50, 50), grid.mapToGlobal(QPointF(50, 50)), {}, QPoint(0, 120), Qt::NoButton, {},
                   Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(View(), &up);
    EXPECT_EQ(grid.Row(), 6);
}

TEST_F(CustomGridTest, BadIndexesRaiseAndChangeNothing)
{
    grid.FocusCell(2, 3, true);
    // A call that returns is reported as a failure; one that throws must name the bad index in its
    // message. Another exception type is not caught here and fails the test.
    auto expectError = [](auto call, const char *name) {
        try {
            call();
            ADD_FAILURE() << "no error for " << name;
        } catch (const EGridIndexError &e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(name))) << e.what();
        }
    };
    // Column 0 exists but is fixed, so it cannot become the current one.
    expectError([&] { grid.SetCol(0); }, "Col 0");
    expectError([&] { grid.SetRow(100); }, "Row 100");
    expectError([&] { grid.Cells(10, 0); }, "Cells[10, 0]");
    expectError([&] { grid.SetCells(0, -1, "x"); }, "Cells[0, -1]");
    expectError([&] { grid.SetColWidths(10, 5); }, "ColWidths[10]");
    EXPECT_EQ(grid.Col(), 2);
    EXPECT_EQ(grid.Row(), 3);

    TStringGrid small;
    // Counts are clamped instead of raising: a negative count becomes 0, and the fixed lines never
    // exceed the count, so 7 fixed rows of 3 become 3.
    small.SetRowCount(-5);
    EXPECT_EQ(small.RowCount(), 0);
    EXPECT_EQ(small.FixedRows(), 0);
    small.SetRowCount(3);
    small.SetFixedRows(7);
    EXPECT_EQ(small.FixedRows(), 3);
    small.SetColCount(2);
    EXPECT_EQ(small.FixedCols(), 1);
    small.SetColCount(0);
    EXPECT_EQ(small.FixedCols(), 0);
}

// The string grid hands its selected block to the selection copy: TAB
// between cells, CR LF between rows.
TEST_F(CustomGridTest, TheSelectedBlockCopiesAsTabText)
{
    grid.SetOptions(grid.Options() | goRangeSelect);
    // Both corners are included, so columns 2 to 3 and rows 3 to 4 give four cells; no line end
    // follows the last row.
    grid.SetSelection(TGridRect { 2, 3, 3, 4 });
    EXPECT_EQ(grid.SelectedCells(), QRect(QPoint(2, 3), QPoint(3, 4)));
    EXPECT_EQ(StringGridSelectionText(grid), QStringLiteral("2:3\t3:3\r\n2:4\t3:4"));
}
