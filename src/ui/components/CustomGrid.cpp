/*
 * Implements a scrolling cell grid whose two axes share one set of routines, with text drawing and
 * cell storage left to handlers and overrides. Keyboard, mouse and wheel input is turned into
 * moves of the current cell through FocusCell, which asks SelectCell for permission, closes or
 * moves the in-place editor, scrolls and repaints. Changes to counts, sizes or options end in
 * ClampCurrent, which brings the current cell, anchor, scroll position, scroll bars and editor
 * back into line. The editor belongs to the cell kept in m_EditCell, so its text has to be stored
 * before that cell is cleared or renumbered. A mouse drag runs as a state in m_GridState, set on
 * press, followed on move and finished on release.
 */
#include "ui/components/CustomGrid.h"

#include "ui/components/InplaceEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QWheelEvent>

#include <algorithm>
#include <vector>

namespace {

// How near a border the mouse must be to size a line.
constexpr int SizingMargin = 3;
// Qt gives wheel angles in eighths of a degree, and a usual mouse notch turns 15 degrees, which
// makes 120.
constexpr int WheelStep = 120;

// Turns wheel deltas into whole steps and keeps the remainder for the next call, so fine-grained
// devices add up. Three deltas of 50 give 0, 0 and then 1 step, with 30 left over. Division
// truncates toward zero, so -150 likewise gives -1 and leaves -30.
int TakeSteps(int &Accumulator, int Delta)
{
    // Turning back drops the unfinished part. With 100 left over, a delta of -120 then gives a
    // step at once instead of only cancelling to -20.
    if ((Accumulator > 0 && Delta < 0) || (Accumulator < 0 && Delta > 0))
        Accumulator = 0;
    Accumulator += Delta;
    const int nSteps = Accumulator / WheelStep;
    Accumulator %= WheelStep;
    return nSteps;
}

} // namespace

TCustomGrid::TCustomGrid(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves arrive only while a button is down, and the sizing cursor could not
    // appear when the mouse merely hovers over a border.
    viewport()->setMouseTracking(true);
    // Promises Qt that every exposed pixel is painted here, which paintEvent keeps by filling the
    // exposed area first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    for (auto orientation : { Qt::Vertical, Qt::Horizontal }) {
        QScrollBar *bar = orientation == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
        connect(bar, &QAbstractSlider::actionTriggered, this, [this, orientation](int action) {
            if (IsScrollBarOwned(orientation))
                OnScrollBarAction(action);
        });
        // A release is no slider action, so it is reported separately as code 4. The slider then
        // goes back to the position the subclass last set.
        connect(bar, &QAbstractSlider::sliderReleased, this, [this, orientation, bar] {
            if (IsScrollBarOwned(orientation)) {
                OwnedScrollBarAction(4, bar->sliderPosition());
                bar->setSliderPosition(m_nOwnedPos);
            }
        });
    }
    UpdateScrollBars();
}

TCustomGrid::~TCustomGrid() = default;

// ---- sizes and counts ----

TGridAxisView TCustomGrid::ColView() const
{
    // The gap is reserved on the whole axis when either the fixed or the scrolled lines are
    // wanted, so fixed and scrolled cells share one layout even if only one kind of line is drawn.
    // The view is built anew on each call and so follows the present viewport width.
    const int lw = m_Options & (goFixedVertLine | goVertLine) ? m_nGridLineWidth : 0;
    return { m_Cols, lw, viewport()->width() };
}

TGridAxisView TCustomGrid::RowView() const
{
    const int lw = m_Options & (goFixedHorzLine | goHorzLine) ? m_nGridLineWidth : 0;
    return { m_Rows, lw, viewport()->height() };
}

// What only names the caller in the exception text. Fixed cells pass this test; callers that need
// a scrollable cell must check the fixed counts themselves.
void TCustomGrid::CheckCell(int ACol, int ARow, const char *What) const
{
    if (ACol < 0 || ACol >= m_Cols.Count || ARow < 0 || ARow >= m_Rows.Count)
        throw EGridIndexError(
            QStringLiteral("Grid index out of range: %1[%2, %3]").arg(QLatin1String(What)).arg(ACol).arg(ARow));
}

void TCustomGrid::SetCount(TGridAxis &Axis, int Value)
{
    Value = std::max(0, Value);
    if (Value == Axis.Count)
        return;
    // Both old counts are taken before the change, because SizeChanged is called last and gets
    // them while the members already hold the new ones.
    const int nOldCols = m_Cols.Count;
    const int nOldRows = m_Rows.Count;
    Axis.Count = Value;
    // Fixed never exceeds Count: with 2 fixed lines, a count of 1 leaves 1 fixed line.
    Axis.Fixed = std::min(Axis.Fixed, Value);
    Axis.DropSizesPastCount();
    ClampCurrent();
    SizeChanged(nOldCols, nOldRows);
}

void TCustomGrid::SetColCount(int Value)
{
    SetCount(m_Cols, Value);
}

void TCustomGrid::SetRowCount(int Value)
{
    SetCount(m_Rows, Value);
}

void TCustomGrid::SetFixed(TGridAxis &Axis, int Value)
{
    // All lines may be fixed, which leaves no scrollable line for the current cell; ClampCurrent
    // and FocusCell allow for that.
    Value = std::clamp(Value, 0, Axis.Count);
    if (Value == Axis.Fixed)
        return;
    Axis.Fixed = Value;
    ClampCurrent();
}

void TCustomGrid::SetFixedCols(int Value)
{
    SetFixed(m_Cols, Value);
}

void TCustomGrid::SetFixedRows(int Value)
{
    SetFixed(m_Rows, Value);
}

void TCustomGrid::SizeChanged(int, int) { }

// Keeps the current cell, the anchor and the scroll position inside the
// scrollable lines after a count or a size changed.
void TCustomGrid::ClampCurrent()
{
    // The outer max wins when there is no scrollable line. With Count 1 and Fixed 1 the result is
    // 1, which is not a line at all, so code that uses the current cell has to test the upper
    // bound as well.
    auto clampLine = [](int v, const TGridAxis &axis) { return std::max(axis.Fixed, std::min(v, axis.Count - 1)); };
    m_Current = { clampLine(m_Current.X, m_Cols), clampLine(m_Current.Y, m_Rows) };
    m_Anchor = { clampLine(m_Anchor.X, m_Cols), clampLine(m_Anchor.Y, m_Rows) };
    // The inner max keeps the upper bound from falling below Fixed, since std::clamp is undefined
    // for reversed bounds.
    m_Rows.First = std::clamp(m_Rows.First, m_Rows.Fixed, std::max(m_Rows.Fixed, RowView().MaxFirst()));
    m_Cols.First = std::clamp(m_Cols.First, m_Cols.Fixed, std::max(m_Cols.Fixed, ColView().MaxFirst()));
    UpdateScrollBars();
    UpdateEdit();
    viewport()->update();
}

// Setting a default size drops every line's own size.
void TCustomGrid::SetDefaultSize(TGridAxis &Axis, int Value)
{
    Axis.Default = std::max(0, Value);
    Axis.Sizes.clear();
    // The axis is told apart by address, so callers must pass m_Cols or m_Rows themselves and not
    // a copy.
    if (&Axis == &m_Cols)
        ColWidthsChanged();
    else
        RowHeightsChanged();
    ClampCurrent();
}

void TCustomGrid::SetDefaultColWidth(int Value)
{
    SetDefaultSize(m_Cols, Value);
}

void TCustomGrid::SetDefaultRowHeight(int Value)
{
    SetDefaultSize(m_Rows, Value);
}

int TCustomGrid::ColWidths(int ACol) const
{
    CheckCell(ACol, 0, "ColWidths");
    return m_Cols.Size(ACol);
}

int TCustomGrid::RowHeights(int ARow) const
{
    CheckCell(0, ARow, "RowHeights");
    return m_Rows.Size(ARow);
}

void TCustomGrid::SetLineSize(TGridAxis &Axis, int Index, int Value, const char *What)
{
    if (Index < 0 || Index >= Axis.Count)
        throw EGridIndexError(QStringLiteral("Grid index out of range: %1[%2]").arg(QLatin1String(What)).arg(Index));
    // A false result ends the call here, without a notification, a scroll bar update or a repaint.
    if (!Axis.SetSize(Index, Value))
        return;
    if (&Axis == &m_Cols)
        ColWidthsChanged();
    else
        RowHeightsChanged();
    ClampCurrent();
}

void TCustomGrid::SetColWidths(int ACol, int Value)
{
    SetLineSize(m_Cols, ACol, Value, "ColWidths");
}

void TCustomGrid::SetRowHeights(int ARow, int Value)
{
    SetLineSize(m_Rows, ARow, Value, "RowHeights");
}

void TCustomGrid::SetGridLineWidth(int Value)
{
    m_nGridLineWidth = std::max(0, Value);
    // The line width is part of every line's extent, so the furthest scroll position may change
    // with it.
    ClampCurrent();
}

// ---- scrolling ----

void TCustomGrid::SetFirst(TGridAxis &Axis, int Value)
{
    const int nMax = (&Axis == &m_Cols ? ColView() : RowView()).MaxFirst();
    Value = std::clamp(Value, Axis.Fixed, std::max(Axis.Fixed, nMax));
    // Returning early means TopLeftChanged is called only for a real change. It comes last, when
    // the scroll bars and the editor already match the new position.
    if (Value == Axis.First)
        return;
    Axis.First = Value;
    UpdateScrollBars();
    UpdateEdit();
    viewport()->update();
    TopLeftChanged();
}

void TCustomGrid::SetTopRow(int Value)
{
    SetFirst(m_Rows, Value);
}

void TCustomGrid::SetLeftCol(int Value)
{
    SetFirst(m_Cols, Value);
}

int TCustomGrid::VisibleRowCount() const
{
    return RowView().VisibleCount();
}

int TCustomGrid::VisibleColCount() const
{
    return ColView().VisibleCount();
}

void TCustomGrid::SetScrollBars(TScrollStyle Value)
{
    m_ScrollBars = Value;
    UpdateScrollBars();
}

// Copies the scroll state into the bars that the grid runs itself. Bar values are line indexes,
// not pixels: with 1 fixed row and a last useful top row of 40, the range is 1 to 40.
void TCustomGrid::UpdateScrollBars()
{
    // Setting a range or value calls back into scrollContentsBy, which would otherwise scroll the
    // grid from a half-updated pair of bars.
    m_bSyncingBars = true;
    const bool bVert = m_ScrollBars == ssVertical || m_ScrollBars == ssBoth;
    const bool bHorz = m_ScrollBars == ssHorizontal || m_ScrollBars == ssBoth;
    // An owned bar stays on because its range comes from the subclass and says nothing about
    // whether the grid's lines fit.
    setVerticalScrollBarPolicy(bVert ? (m_bOwnsVert ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded)
                                     : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(bHorz ? (m_bOwnsHorz ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded)
                                       : Qt::ScrollBarAlwaysOff);
    auto sync = [](QScrollBar *bar, const TGridAxis &axis, const TGridAxisView &view) {
        bar->setRange(axis.Fixed, std::max(axis.Fixed, view.MaxFirst()));
        bar->setPageStep(std::max(1, view.VisibleCount()));
        bar->setValue(axis.First);
    };
    if (!m_bOwnsVert)
        sync(verticalScrollBar(), m_Rows, RowView());
    if (!m_bOwnsHorz)
        sync(horizontalScrollBar(), m_Cols, ColView());
    m_bSyncingBars = false;
}

void TCustomGrid::scrollContentsBy(int, int)
{
    // Only changes that come from the user or from outside code pass this point. The deltas are
    // ignored because the bars' absolute values name the first lines directly.
    if (m_bSyncingBars)
        return;
    if (!m_bOwnsVert)
        SetTopRow(verticalScrollBar()->value());
    if (!m_bOwnsHorz)
        SetLeftCol(horizontalScrollBar()->value());
}

void TCustomGrid::OwnScrollBar(Qt::Orientation Orientation, bool Own)
{
    (Orientation == Qt::Vertical ? m_bOwnsVert : m_bOwnsHorz) = Own;
    // A bar handed back to the grid gets its range and value from the lines again here; one just
    // taken over keeps its old range until SetOwnedScrollBar is called.
    UpdateScrollBars();
}

bool TCustomGrid::IsScrollBarOwned(Qt::Orientation Orientation) const
{
    return Orientation == Qt::Vertical ? m_bOwnsVert : m_bOwnsHorz;
}

void TCustomGrid::SetOwnedScrollBar(int Minimum, int Maximum, int PageStep, int Position)
{
    // The vertical bar wins if both are owned, and with neither owned the call does nothing.
    QScrollBar *bar = m_bOwnsVert ? verticalScrollBar() : m_bOwnsHorz ? horizontalScrollBar() : nullptr;
    if (!bar)
        return;
    m_bSyncingBars = true;
    bar->setRange(Minimum, std::max(Minimum, Maximum));
    bar->setPageStep(std::max(1, PageStep));
    bar->setValue(Position);
    // Read back rather than copied from Position, because the bar limits the value to its range:
    // with a maximum of 10, a Position of 15 is remembered as 10.
    m_nOwnedPos = bar->value();
    m_bSyncingBars = false;
}

// Called for user actions on an owned bar. Codes 0 and 1 are single steps back and forward, 2 and
// 3 page steps, 4 the slider's release, 5 a slider move, 6 and 7 the two ends.
void TCustomGrid::OwnedScrollBarAction(int, int) { }

void TCustomGrid::OnScrollBarAction(int Action)
{
    QScrollBar *bar = m_bOwnsVert ? verticalScrollBar() : horizontalScrollBar();
    int nCode = -1;
    switch (Action) {
    case QAbstractSlider::SliderSingleStepSub:
        nCode = 0;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        nCode = 1;
        break;
    case QAbstractSlider::SliderPageStepSub:
        nCode = 2;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        nCode = 3;
        break;
    case QAbstractSlider::SliderMove:
        nCode = 5;
        break;
    case QAbstractSlider::SliderToMinimum:
        nCode = 6;
        break;
    case QAbstractSlider::SliderToMaximum:
        nCode = 7;
        break;
    default:
        break;
    }
    // When actionTriggered is emitted, sliderPosition already holds where the action wants to go
    // while value is still the old one, so the subclass is told the requested position.
    const int nTrack = bar->sliderPosition();
    if (nCode >= 0)
        OwnedScrollBarAction(nCode, nTrack);
    // The bar shows only what the subclass set; the slider applies this
    // position once the action's signal returns.
    bar->setSliderPosition(m_nOwnedPos);
}

// ---- geometry ----

QRect TCustomGrid::CellRect(int ACol, int ARow) const
{
    const int x = ColView().Start(ACol);
    const int y = RowView().Start(ARow);
    // A line without a place in the viewport has a negative start, and the cell then has an empty
    // rect. Callers use that as the test for a cell that is not showing.
    if (x < 0 || y < 0)
        return {};
    return QRect(x, y, m_Cols.Size(ACol), m_Rows.Size(ARow)).intersected(viewport()->rect());
}

TGridCoord TCustomGrid::MouseCoord(int X, int Y) const
{
    const int c = ColView().Find(X);
    const int r = RowView().Find(Y);
    // A miss on one axis makes the whole coordinate a miss, so HitTest needs to look only at X
    // afterwards.
    if (c < 0 || r < 0)
        return {};
    return { c, r };
}

// Borders are tried before cells, because a point within 3 pixels of a border usually lies inside
// a cell too. For a sizing hit, the index on the sized axis is the line whose border was found,
// which may differ from the cell under the mouse.
TGridHit TCustomGrid::HitTest(int X, int Y) const
{
    const TGridCoord cell = MouseCoord(X, Y);
    const TGridAxisView cols = ColView();
    const TGridAxisView rows = RowView();
    // Columns are sized from the fixed rows, rows from the fixed columns.
    if ((m_Options & goColSizing) && Y >= 0 && Y < rows.FixedExtent()) {
        if (const int c = cols.BorderNear(X, SizingMargin); c >= 0)
            return { ghColSizing, c, cell.Y };
    }
    if ((m_Options & goRowSizing) && X >= 0 && X < cols.FixedExtent()) {
        if (const int r = rows.BorderNear(Y, SizingMargin); r >= 0)
            return { ghRowSizing, cell.X, r };
    }
    if (cell.X < 0)
        return {};
    return { ghCell, cell.X, cell.Y };
}

void TCustomGrid::InvalidateCell(int ACol, int ARow)
{
    const QRect rect = CellRect(ACol, ARow);
    // Widened by the line width so that the grid lines to the right of and below the cell are
    // repainted with it.
    if (!rect.isEmpty())
        viewport()->update(rect.adjusted(0, 0, m_nGridLineWidth, m_nGridLineWidth));
}

void TCustomGrid::InvalidateRow(int ARow)
{
    const int y = RowView().Start(ARow);
    if (y >= 0)
        viewport()->update(QRect(0, y, viewport()->width(), m_Rows.Size(ARow) + m_nGridLineWidth));
}

void TCustomGrid::InvalidateCol(int ACol)
{
    const int x = ColView().Start(ACol);
    if (x >= 0)
        viewport()->update(QRect(x, 0, m_Cols.Size(ACol) + m_nGridLineWidth, viewport()->height()));
}

void TCustomGrid::InvalidateGrid()
{
    viewport()->update();
}

// ---- current cell and selection ----

TGridRect TCustomGrid::Selection() const
{
    // The anchor may lie on any side of the current cell, so the corners are sorted. Anchor (4, 5)
    // and current (2, 7) give columns 2 to 4 and rows 5 to 7.
    TGridRect rect { std::min(m_Anchor.X, m_Current.X), std::min(m_Anchor.Y, m_Current.Y),
                     std::max(m_Anchor.X, m_Current.X), std::max(m_Anchor.Y, m_Current.Y) };
    if (m_Options & goRowSelect) {
        rect.Left = m_Cols.Fixed;
        rect.Right = m_Cols.Count - 1;
    }
    return rect;
}

void TCustomGrid::SetSelection(const TGridRect &Value)
{
    CheckCell(Value.Left, Value.Top, "Selection");
    CheckCell(Value.Right, Value.Bottom, "Selection");
    if (Value.Left < m_Cols.Fixed || Value.Top < m_Rows.Fixed)
        throw EGridIndexError(QStringLiteral("Grid index out of range: Selection[%1, %2]").arg(Value.Left).arg(Value.Top));
    // The bottom right corner becomes the current cell, and an open editor moves there. SelectCell
    // is not asked, so OnSelectCell cannot refuse this change.
    m_Anchor = { Value.Left, Value.Top };
    m_Current = { Value.Right, Value.Bottom };
    ScrollToCurrent();
    UpdateEdit();
    viewport()->update();
}

// Throws for a column outside the scrollable range, where FocusCell would just return false. A
// refusal by SelectCell stays silent and leaves the column as it was. A successful move also
// collapses the selection to the new cell.
void TCustomGrid::SetCol(int Value)
{
    if (Value < m_Cols.Fixed || Value >= m_Cols.Count)
        throw EGridIndexError(QStringLiteral("Grid index out of range: Col %1").arg(Value));
    FocusCell(Value, m_Current.Y, true);
}

void TCustomGrid::SetRow(int Value)
{
    if (Value < m_Rows.Fixed || Value >= m_Rows.Count)
        throw EGridIndexError(QStringLiteral("Grid index out of range: Row %1").arg(Value));
    FocusCell(m_Current.X, Value, true);
}

// Asked before the current cell changes, so an override or handler still sees the old one. Without
// a handler every cell is allowed.
bool TCustomGrid::SelectCell(int ACol, int ARow)
{
    bool bCanSelect = true;
    if (OnSelectCell)
        OnSelectCell(this, ACol, ARow, bCanSelect);
    return bCanSelect;
}

// Returns false, with nothing changed by the grid itself, for a fixed or missing cell or when
// SelectCell refuses. MoveAnchor false keeps the anchor, which extends a range selection, but only
// while goRangeSelect is on.
bool TCustomGrid::FocusCell(int ACol, int ARow, bool MoveAnchor)
{
    if (ACol < m_Cols.Fixed || ACol >= m_Cols.Count || ARow < m_Rows.Fixed || ARow >= m_Rows.Count)
        return false;
    if (!SelectCell(ACol, ARow))
        return false;
    const bool bMoved = m_Current != TGridCoord { ACol, ARow };
    // Closing the editor stores its text in the cell being left. With goAlwaysShowEditor it stays
    // open and is reloaded for the new cell below.
    if (bMoved && !(m_Options & goAlwaysShowEditor))
        HideEditor();
    m_Current = { ACol, ARow };
    if (MoveAnchor || !(m_Options & goRangeSelect))
        m_Anchor = m_Current;
    ScrollToCurrent();
    if (m_Options & goAlwaysShowEditor)
        ShowEditor();
    else
        UpdateEdit();
    viewport()->update();
    return true;
}

void TCustomGrid::ScrollToCurrent()
{
    SetTopRow(RowView().FirstShowing(m_Current.Y));
    // With whole rows selected the column means little, so the user's horizontal scroll position
    // is left alone.
    if (!(m_Options & goRowSelect))
        SetLeftCol(ColView().FirstShowing(m_Current.X));
}

void TCustomGrid::SetOptions(TGridOptions Value)
{
    if (Value == m_Options)
        return;
    m_Options = Value;
    // Without range selection, anchor and current cell must coincide, or Selection would go on
    // returning the old range.
    if (!(m_Options & goRangeSelect))
        m_Anchor = m_Current;
    if ((m_Options & goAlwaysShowEditor) && (m_Options & goEditing))
        ShowEditor();
    else if (!(m_Options & goEditing))
        HideEditor();
    // The line options decide whether gaps are laid out between cells, so a changed option can
    // alter the extents and the scroll limits.
    ClampCurrent();
}

void TCustomGrid::SetFixedColor(const QColor &Value)
{
    // An invalid colour selects the palette's button colour when painting.
    m_FixedColor = Value;
    viewport()->update();
}

void TCustomGrid::SetColor(const QColor &Value)
{
    m_Color = Value;
    viewport()->update();
}

// ---- moving lines ----

void TCustomGrid::MoveLine(TGridAxis &Axis, int FromIndex, int ToIndex)
{
    // This one comparison picks the names, members and hook for the whole move.
    const bool bCols = &Axis == &m_Cols;
    const char *what = bCols ? "MoveColumn" : "MoveRow";
    if (FromIndex < 0 || FromIndex >= Axis.Count || ToIndex < 0 || ToIndex >= Axis.Count)
        throw EGridIndexError(QStringLiteral("Grid index out of range: %1(%2, %3)")
                                  .arg(QLatin1String(what))
                                  .arg(FromIndex)
                                  .arg(ToIndex));
    if (FromIndex == ToIndex)
        return;
    // Must come before the renumbering: the editor's text is stored by index, and after the move
    // that index could belong to another line.
    HideEditor();
    Axis.MoveLine(FromIndex, ToIndex);
    int &current = bCols ? m_Current.X : m_Current.Y;
    int &anchor = bCols ? m_Anchor.X : m_Anchor.Y;
    // Current cell and anchor are renumbered along with the lines, so the selection follows its
    // contents instead of staying at a position.
    current = TGridAxis::MovedIndex(current, FromIndex, ToIndex);
    anchor = TGridAxis::MovedIndex(anchor, FromIndex, ToIndex);
    // The hook runs after the axis and the indexes have changed but before ClampCurrent, so a
    // subclass can move its cell data before the editor and the scroll bars are brought up to
    // date.
    if (bCols)
        ColumnMoved(FromIndex, ToIndex);
    else
        RowMoved(FromIndex, ToIndex);
    ClampCurrent();
}

void TCustomGrid::MoveColumn(int FromIndex, int ToIndex)
{
    MoveLine(m_Cols, FromIndex, ToIndex);
}

void TCustomGrid::MoveRow(int FromIndex, int ToIndex)
{
    MoveLine(m_Rows, FromIndex, ToIndex);
}

// Empty here, as the base class keeps no cell contents that would have to move with a line.
void TCustomGrid::ColumnMoved(int, int) { }
void TCustomGrid::RowMoved(int, int) { }

// ---- painting ----

void TCustomGrid::DrawCell(int ACol, int ARow, const QRect &ARect, TGridDrawState AState)
{
    // The background is already filled and the painter's pen, font and clip are set when this is
    // called; with no handler the cell stays blank.
    if (OnDrawCell)
        OnDrawCell(this, ACol, ARow, ARect, AState);
}

void TCustomGrid::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QRect area = event->rect();
    const QPalette &pal = palette();
    const QColor base = m_Color.isValid() ? m_Color : pal.color(QPalette::Base);
    const QColor fixed = m_FixedColor.isValid() ? m_FixedColor : pal.color(QPalette::Button);
    // The fill also covers the space beyond the last line, which no cell paints.
    painter.fillRect(area, base);

    // Only the lines in the viewport are laid out: fixed ones, then the
    // scrolled ones from TopRow / LeftCol until the viewport is full.
    const TGridAxisView colView = ColView();
    const TGridAxisView rowView = RowView();
    const int clw = colView.LineWidth;
    const int rlw = rowView.LineWidth;
    const std::vector<TGridLine> cols = colView.Lines();
    const std::vector<TGridLine> rows = rowView.Lines();
    // The line drawing further down calls back() on both lists, which needs at least one entry in
    // each.
    if (cols.empty() || rows.empty())
        return;

    const TGridRect sel = Selection();
    // A focused editor counts as grid focus, so the selection does not change its look when
    // editing starts.
    const bool bFocused = hasFocus() || (m_pInplaceEdit && m_pInplaceEdit->hasFocus());
    const bool bEditing = m_pInplaceEdit && m_pInplaceEdit->isVisible();
    // Lends the painter to DrawCell and its handlers. The pointer is valid only during this loop
    // and is cleared after it, as the painter is local.
    m_pCanvas = &painter;
    for (const TGridLine &row : rows) {
        for (const TGridLine &col : cols) {
            const QRect rect(col.Start, row.Start, col.Size, row.Size);
            if (rect.isEmpty() || !rect.intersects(area))
                continue;
            TGridDrawState state;
            const bool bCurrent = col.Index == m_Current.X && row.Index == m_Current.Y;
            // Fixed comes first, so a title cell is never marked as selected.
            if (col.Index < m_Cols.Fixed || row.Index < m_Rows.Fixed)
                state |= gdFixed;
            else if (sel.Contains(col.Index, row.Index))
                state |= gdSelected;
            if (bCurrent && bFocused)
                state |= gdFocused;
            // While the grid has focus, the current cell is left unhighlighted to stand out from
            // the rest of the range, unless an option asks otherwise. A selected block of 2 by 2
            // cells then shows three highlighted ones; once the focus is gone, all four are.
            const bool bHighlight = (state & gdSelected)
                && (!bCurrent || (m_Options & (goDrawFocusSelected | goRowSelect)) || !bFocused);
            // Paired with the restore below, this keeps whatever a handler does to the pen, font
            // or clip from reaching the next cell.
            painter.save();
            painter.setClipRect(rect);
            painter.setFont(font());
            if (state & gdFixed) {
                painter.fillRect(rect, fixed);
                painter.setPen(pal.color(QPalette::ButtonText));
            } else if (bHighlight) {
                painter.fillRect(rect, pal.color(QPalette::Highlight));
                painter.setPen(pal.color(QPalette::HighlightedText));
            } else {
                painter.setPen(pal.color(QPalette::Text));
            }
            DrawCell(col.Index, row.Index, rect, state);
            // Drawn after DrawCell so that the cell's contents do not cover the frame. An open
            // editor or a whole selected row shows the focus well enough without it.
            if ((state & gdFocused) && !bEditing && !(m_Options & goRowSelect)) {
                QStyleOptionFocusRect option;
                option.initFrom(this);
                option.rect = rect.adjusted(0, 0, -1, -1);
                option.backgroundColor = bHighlight ? pal.color(QPalette::Highlight) : base;
                style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
            }
            painter.restore();
        }
    }
    m_pCanvas = nullptr;

    // Grid lines fill the gaps the line width leaves after each line.
    const int right = cols.back().Start + cols.back().Size + clw;
    // Lines end with the cells rather than at the viewport's edge: a last row starting at 200 with
    // a height of 20 and a line width of 1 gives 221.
    const int bottom = rows.back().Start + rows.back().Size + rlw;
    const int fixedW = colView.FixedExtent();
    const int fixedH = rowView.FixedExtent();
    const QColor fixedLine = pal.color(QPalette::Dark);
    const QColor line = pal.color(QPalette::Midlight).darker(110);
    // The line after a fixed column has the fixed colour over its full height. After a scrolled
    // column it is split at fixedH: the part beside the titles uses the fixed colour and the rest
    // the lighter one, each under its own option.
    if (clw > 0) {
        for (const TGridLine &col : cols) {
            const QRect full(col.Start + col.Size, 0, clw, bottom);
            if (col.Index < m_Cols.Fixed) {
                if (m_Options & goFixedVertLine)
                    painter.fillRect(full, fixedLine);
                continue;
            }
            if (m_Options & goFixedVertLine)
                painter.fillRect(QRect(full.left(), 0, clw, fixedH), fixedLine);
            if (m_Options & goVertLine)
                painter.fillRect(QRect(full.left(), fixedH, clw, bottom - fixedH), line);
        }
    }
    if (rlw > 0) {
        for (const TGridLine &row : rows) {
            const QRect full(0, row.Start + row.Size, right, rlw);
            if (row.Index < m_Rows.Fixed) {
                if (m_Options & goFixedHorzLine)
                    painter.fillRect(full, fixedLine);
                continue;
            }
            if (m_Options & goFixedHorzLine)
                painter.fillRect(QRect(0, full.top(), fixedW, rlw), fixedLine);
            if (m_Options & goHorzLine)
                painter.fillRect(QRect(fixedW, full.top(), right - fixedW, rlw), line);
        }
    }
    // A column being sized or moved shows where it will end.
    if (m_GridState == gsColMoving || m_GridState == gsRowMoving) {
        painter.setPen(QPen(pal.color(QPalette::Highlight), 2));
        const QRect target = CellRect(m_GridState == gsColMoving ? m_nMoveTo : 0,
                                      m_GridState == gsRowMoving ? m_nMoveTo : 0);
        if (!target.isEmpty()) {
            if (m_GridState == gsColMoving)
                painter.drawLine(target.left(), 0, target.left(), bottom);
            else
                painter.drawLine(0, target.top(), right, target.top());
        }
    }
}

void TCustomGrid::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A larger viewport lowers the furthest useful scroll position, so the first lines may have to
    // move back to fill it.
    ClampCurrent();
}

// ---- in-place editor ----

TInplaceEdit *TCustomGrid::CreateEditor()
{
    return new TInplaceEdit(this); // owned by the viewport
}

bool TCustomGrid::CanEditShow()
{
    // The upper bounds matter because ClampCurrent leaves the current index equal to Count when an
    // axis has no scrollable line.
    return (m_Options & goEditing) && !(m_Options & goRowSelect) && m_Current.X >= m_Cols.Fixed
        && m_Current.X < m_Cols.Count && m_Current.Y >= m_Rows.Fixed && m_Current.Y < m_Rows.Count;
}

// Asked in ShowEditorChar before a typed character goes in; an override that returns false lets
// the editor open without that character.
bool TCustomGrid::CanEditModify()
{
    return true;
}

// Empty because the base class stores no text; SetEditText below likewise drops what it is given.
// A subclass with contents overrides both.
QString TCustomGrid::GetEditText(int, int)
{
    return {};
}

void TCustomGrid::SetEditText(int, int, const QString &) { }

void TCustomGrid::SetEditorMode(bool Value)
{
    if (Value)
        ShowEditor();
    else
        HideEditor();
}

void TCustomGrid::ShowEditor()
{
    if (!CanEditShow())
        return;
    // Set before UpdateEdit, which does nothing outside editor mode.
    m_bEditorMode = true;
    // The editor is created on first use and then kept, only hidden and shown again.
    if (!m_pInplaceEdit) {
        m_pInplaceEdit = CreateEditor();
        m_pInplaceEdit->setFont(font());
    }
    UpdateEdit();
}

void TCustomGrid::HideEditor()
{
    // Cleared even when the editor is not visible, so that scrolling its cell back into view does
    // not bring it up again.
    m_bEditorMode = false;
    if (!m_pInplaceEdit || !m_pInplaceEdit->isVisible())
        return;
    // Has to run while m_EditCell still names the cell; after the reset below there would be
    // nowhere to store the text.
    UpdateText();
    // Asked before hiding, because Qt takes the focus from a hidden widget. The grid then claims
    // it, so that keys keep working here instead of going to another widget.
    const bool bHadFocus = m_pInplaceEdit->hasFocus();
    // The reset makes the next UpdateEdit load the text again, even if the same cell is edited.
    m_EditCell = {};
    m_pInplaceEdit->hide();
    if (bHadFocus)
        setFocus();
    viewport()->update();
}

// Lays the editor over the current cell, reloading it when the cell changed.
void TCustomGrid::UpdateEdit()
{
    if (!m_pInplaceEdit || !m_bEditorMode)
        return;
    const QRect rect = CellRect(m_Current.X, m_Current.Y);
    if (m_EditCell != m_Current) {
        m_EditCell = m_Current;
        m_pInplaceEdit->UpdateContents();
    }
    // The cell is scrolled out of view. Editor mode stays on, so the editor returns with the cell.
    if (rect.isEmpty()) {
        m_pInplaceEdit->hide();
        return;
    }
    m_pInplaceEdit->setGeometry(rect);
    if (!m_pInplaceEdit->isVisible()) {
        // The editor gets the focus only from the grid, so its return after scrolling or resizing
        // does not pull the focus from another widget.
        const bool bFocus = hasFocus();
        m_pInplaceEdit->show();
        if (bFocus)
            m_pInplaceEdit->setFocus();
    }
}

void TCustomGrid::UpdateText()
{
    // The counts may have shrunk since the editor was loaded, so the cell is checked again before
    // anything is stored.
    if (m_pInplaceEdit && m_EditCell.X >= 0 && m_EditCell.X < m_Cols.Count && m_EditCell.Y >= 0
        && m_EditCell.Y < m_Rows.Count)
        SetEditText(m_EditCell.X, m_EditCell.Y, m_pInplaceEdit->text());
}

void TCustomGrid::ShowEditorChar(QChar Ch)
{
    ShowEditor();
    // ShowEditor may have refused, or the cell may have no visible area; the character is dropped
    // in both cases.
    if (m_pInplaceEdit && m_pInplaceEdit->isVisible() && CanEditModify()) {
        m_pInplaceEdit->setFocus();
        m_pInplaceEdit->insert(QString(Ch));
    }
}

// ---- keyboard ----

void TCustomGrid::MoveCurrentBy(int dCol, int dRow, Qt::KeyboardModifiers Shift)
{
    // Oversized steps are welcome, as the result is clamped: with 10 columns, 1 of them fixed, a
    // step of -10 from column 4 gives -6 and ends at 1. With no scrollable column the result
    // equals Count, which FocusCell rejects.
    const int c = std::clamp(m_Current.X + dCol, m_Cols.Fixed, std::max(m_Cols.Fixed, m_Cols.Count - 1));
    const int r = std::clamp(m_Current.Y + dRow, m_Rows.Fixed, std::max(m_Rows.Fixed, m_Rows.Count - 1));
    FocusCell(c, r, !((Shift & Qt::ShiftModifier) && (m_Options & goRangeSelect)));
}

void TCustomGrid::TabToNext(bool Forward)
{
    int c = m_Current.X + (Forward ? 1 : -1);
    int r = m_Current.Y;
    // Wraps between rows. With 5 columns, 1 of them fixed, going forward from column 4 in row 2
    // leads to column 1 in row 3. Beyond the first or last scrollable row nothing moves.
    if (c >= m_Cols.Count) {
        c = m_Cols.Fixed;
        ++r;
    } else if (c < m_Cols.Fixed) {
        c = m_Cols.Count - 1;
        --r;
    }
    if (r >= m_Rows.Fixed && r < m_Rows.Count)
        FocusCell(c, r, true);
}

// A handled key is set to 0 at the end, which tells keyPressEvent that it was used. The early
// returns leave Key as it is, so the event can go on to the parent.
void TCustomGrid::KeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    const bool bCtrl = Shift & Qt::ControlModifier;
    const bool bRowSelect = m_Options & goRowSelect;
    // At least 1, so that the page keys still move when not even one row fits completely.
    const int nPage = std::max(1, VisibleRowCount());
    switch (Key) {
    case Qt::Key_Up:
        MoveCurrentBy(0, -1, Shift);
        break;
    case Qt::Key_Down:
        MoveCurrentBy(0, 1, Shift);
        break;
    case Qt::Key_Left:
        // The selection spans the row already, so the arrows scroll sideways instead.
        if (bRowSelect)
            SetLeftCol(m_Cols.First - 1);
        else
            MoveCurrentBy(-1, 0, Shift);
        break;
    case Qt::Key_Right:
        if (bRowSelect)
            SetLeftCol(m_Cols.First + 1);
        else
            MoveCurrentBy(1, 0, Shift);
        break;
    case Qt::Key_PageUp:
        // Scrolling first by the same amount keeps the current cell at its height in the viewport:
        // with top row 21, current row 25 and pages of 10, the result is 11 and 15. Near the ends
        // both are clamped separately.
        SetTopRow(m_Rows.First - nPage);
        MoveCurrentBy(0, -nPage, Shift);
        break;
    case Qt::Key_PageDown:
        SetTopRow(m_Rows.First + nPage);
        MoveCurrentBy(0, nPage, Shift);
        break;
    case Qt::Key_Home:
        // A step of the full count reaches the first scrollable line from anywhere.
        if (bCtrl || bRowSelect)
            MoveCurrentBy(-m_Cols.Count, -m_Rows.Count, Shift);
        else
            MoveCurrentBy(-m_Cols.Count, 0, Shift);
        break;
    case Qt::Key_End:
        if (bCtrl || bRowSelect)
            MoveCurrentBy(m_Cols.Count, m_Rows.Count, Shift);
        else
            MoveCurrentBy(m_Cols.Count, 0, Shift);
        break;
    case Qt::Key_Tab:
        if (!(m_Options & goTabs) || bCtrl)
            return;
        TabToNext(!(Shift & Qt::ShiftModifier));
        break;
    case Qt::Key_F2:
        ShowEditor();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!(m_Options & goEditing))
            return;
        // Enter switches between editing and browsing. With goAlwaysShowEditor the editor cannot
        // close, so its text is only stored.
        if (m_pInplaceEdit && m_pInplaceEdit->isVisible()) {
            if (m_Options & goAlwaysShowEditor)
                UpdateText();
            else
                HideEditor();
        } else {
            ShowEditor();
        }
        break;
    case Qt::Key_Escape:
        if (!m_pInplaceEdit || !m_pInplaceEdit->isVisible())
            return;
        // The text is restored before HideEditor, which writes whatever the editor holds into the
        // cell.
        m_pInplaceEdit->UndoText();
        if (!(m_Options & goAlwaysShowEditor))
            HideEditor();
        break;
    default:
        return;
    }
    Key = 0;
}

void TCustomGrid::KeyUp(int &, Qt::KeyboardModifiers) { }

void TCustomGrid::DoKeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    // The handler sees the key first and can set it to 0 to keep the grid from acting on it.
    if (OnKeyDown)
        OnKeyDown(this, Key, Shift);
    if (Key != 0)
        KeyDown(Key, Shift);
}

void TCustomGrid::KeyPress(QChar &Key)
{
    if (!(m_Options & goEditing) || Key.isNull() || !Key.isPrint())
        return;
    // A visible editor takes its own typing, so the character is left unused here.
    if (m_pInplaceEdit && m_pInplaceEdit->isVisible())
        return;
    if (!CanEditShow())
        return;
    ShowEditorChar(Key);
    // A null character marks the key as used, as 0 does in KeyDown.
    Key = QChar();
}

void TCustomGrid::keyPressEvent(QKeyEvent *event)
{
    // Qt reports Shift+Tab as a key of its own. It is turned back into Tab with Shift, so handlers
    // and KeyDown deal with one key only.
    int nKey = event->key() == Qt::Key_Backtab ? int(Qt::Key_Tab) : event->key();
    Qt::KeyboardModifiers shift = event->modifiers();
    if (event->key() == Qt::Key_Backtab)
        shift |= Qt::ShiftModifier;
    DoKeyDown(nKey, shift);
    if (nKey == 0)
        return;
    const QString text = event->text();
    // Ctrl and Alt combinations are commands, not typing, and must not open the editor.
    if (!text.isEmpty() && text.at(0).isPrint() && !(shift & (Qt::ControlModifier | Qt::AltModifier))) {
        QChar ch = text.at(0);
        KeyPress(ch);
        if (ch.isNull())
            return;
    }
    event->ignore();
}

void TCustomGrid::keyReleaseEvent(QKeyEvent *event)
{
    int nKey = event->key();
    KeyUp(nKey, event->modifiers());
    if (nKey != 0)
        event->ignore();
}

bool TCustomGrid::focusNextPrevChild(bool next)
{
    // Qt tries to move the focus on Tab before it delivers the key press. Returning false lets Tab
    // reach keyPressEvent and move between cells.
    if (m_Options & goTabs)
        return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

// ---- mouse ----

void TCustomGrid::MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)
{
    if (Button != Qt::LeftButton)
        return;
    const TGridHit hit = HitTest(X, Y);
    // Checked before moving and selecting, so a press near a title's border sizes the line even
    // where lines can be dragged.
    if (hit.Kind == ghColSizing || hit.Kind == ghRowSizing) {
        const bool bCol = hit.Kind == ghColSizing;
        HideEditor();
        m_GridState = bCol ? gsColSizing : gsRowSizing;
        m_nSizingIndex = bCol ? hit.Col : hit.Row;
        // The line's start stays put during the drag, so the new size is simply the mouse position
        // minus this origin.
        m_nSizingOrigin = bCol ? ColView().Start(hit.Col) : RowView().Start(hit.Row);
        m_nSizingStartSize = bCol ? ColWidths(hit.Col) : RowHeights(hit.Row);
        return;
    }
    if (hit.Kind != ghCell)
        return;
    const int c = hit.Col;
    const int r = hit.Row;
    // Columns are dragged by their titles in the fixed rows, and rows below by the fixed columns.
    // The corner where both are fixed starts neither.
    if (r < m_Rows.Fixed && c >= m_Cols.Fixed && (m_Options & goColMoving)) {
        HideEditor();
        m_GridState = gsColMoving;
        m_nMoveFrom = m_nMoveTo = c;
        return;
    }
    if (c < m_Cols.Fixed && r >= m_Rows.Fixed && (m_Options & goRowMoving)) {
        HideEditor();
        m_GridState = gsRowMoving;
        m_nMoveFrom = m_nMoveTo = r;
        return;
    }
    if (c < m_Cols.Fixed || r < m_Rows.Fixed)
        return;
    // Dragging selects only if the pressed cell was accepted; a refused cell leaves the state
    // normal.
    if (FocusCell(c, r, !((Shift & Qt::ShiftModifier) && (m_Options & goRangeSelect))))
        m_GridState = gsSelecting;
}

void TCustomGrid::MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int) { }

void TCustomGrid::DblClick(int X, int Y)
{
    const TGridHit hit = HitTest(X, Y);
    // The first press has already made the cell current if it was allowed to, so a refused cell
    // does not open the editor.
    if (hit.Kind == ghCell && hit.Col == m_Current.X && hit.Row == m_Current.Y)
        ShowEditor();
}

void TCustomGrid::mousePressEvent(QMouseEvent *event)
{
    // An editor with the focus keeps it here; FocusCell closes the editor later if the press goes
    // to another cell.
    if (!hasFocus() && !(m_pInplaceEdit && m_pInplaceEdit->hasFocus()))
        setFocus(Qt::MouseFocusReason);
    const QPoint pos = event->position().toPoint();
    MouseDown(event->button(), event->modifiers(), pos.x(), pos.y());
    if (OnMouseDown)
        OnMouseDown(this, event->button(), event->modifiers(), pos.x(), pos.y());
}

void TCustomGrid::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    switch (m_GridState) {
    case gsColSizing: {
        // Set directly on the axis, so the subclass is not notified for each pixel;
        // mouseReleaseEvent does that once. An origin of 120 and a mouse at 200 give a size of 80.
        m_Cols.SetSize(m_nSizingIndex, pos.x() - m_nSizingOrigin);
        viewport()->update();
        break;
    }
    case gsRowSizing: {
        m_Rows.SetSize(m_nSizingIndex, pos.y() - m_nSizingOrigin);
        viewport()->update();
        break;
    }
    case gsColMoving:
    case gsRowMoving: {
        const TGridCoord cell = MouseCoord(pos.x(), pos.y());
        const int nTo = m_GridState == gsColMoving ? cell.X : cell.Y;
        const int nFixed = m_GridState == gsColMoving ? m_Cols.Fixed : m_Rows.Fixed;
        // Over a fixed line or outside the lines, the last good target stays in force.
        if (nTo >= nFixed && nTo != m_nMoveTo) {
            m_nMoveTo = nTo;
            viewport()->update();
        }
        break;
    }
    case gsSelecting: {
        const TGridCoord cell = MouseCoord(pos.x(), pos.y());
        // Comparing with the current cell avoids asking SelectCell again for every small move
        // inside it. The anchor stays at the pressed cell.
        if ((event->buttons() & Qt::LeftButton) && (m_Options & goRangeSelect) && cell.X >= m_Cols.Fixed
            && cell.Y >= m_Rows.Fixed && cell != m_Current)
            FocusCell(cell.X, cell.Y, false);
        break;
    }
    case gsNormal: {
        const TGridHit hit = HitTest(pos.x(), pos.y());
        viewport()->setCursor(hit.Kind == ghColSizing ? Qt::SplitHCursor
                                  : hit.Kind == ghRowSizing ? Qt::SplitVCursor
                                                            : Qt::ArrowCursor);
        break;
    }
    }
}

void TCustomGrid::mouseReleaseEvent(QMouseEvent *event)
{
    const TGridState state = m_GridState;
    // Reset before the hooks and repaints below, so that code they call finds no drag in progress.
    m_GridState = gsNormal;
    if (state == gsColSizing && ColWidths(m_nSizingIndex) != m_nSizingStartSize) {
        ColWidthsChanged();
        ClampCurrent();
    } else if (state == gsRowSizing && RowHeights(m_nSizingIndex) != m_nSizingStartSize) {
        RowHeightsChanged();
        ClampCurrent();
    } else if (state == gsColMoving && m_nMoveTo != m_nMoveFrom) {
        MoveColumn(m_nMoveFrom, m_nMoveTo);
    } else if (state == gsRowMoving && m_nMoveTo != m_nMoveFrom) {
        MoveRow(m_nMoveFrom, m_nMoveTo);
    }
    // Repaints even when the line was dropped where it began, to remove the drop marker.
    if (state == gsColMoving || state == gsRowMoving)
        viewport()->update();
    const QPoint pos = event->position().toPoint();
    MouseUp(event->button(), event->modifiers(), pos.x(), pos.y());
}

void TCustomGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // Qt sends this event in place of the second press, so MouseDown does not run again for it.
    DblClick(pos.x(), pos.y());
    if (OnDblClick)
        OnDblClick(this, pos.x(), pos.y());
}

void TCustomGrid::wheelEvent(QWheelEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (const int dy = event->angleDelta().y())
        DoMouseWheel(event->modifiers(), dy, pos);
    if (const int dx = event->angleDelta().x())
        DoMouseHWheel(event->modifiers(), dx, pos);
    // Accepted even when the grid can go no further, so a surrounding scroll area does not start
    // moving at the last row.
    event->accept();
}

// The wheel moves the current cell, one row per step, and the view follows. A delta of 240 with
// nothing left over calls DoMouseWheelUp twice; negative deltas go down.
bool TCustomGrid::DoMouseWheel(Qt::KeyboardModifiers Shift, int WheelDelta, const QPoint &MousePos)
{
    const int nSteps = TakeSteps(m_nWheelDelta, WheelDelta);
    for (int i = 0; i < std::abs(nSteps); ++i) {
        if (nSteps < 0)
            DoMouseWheelDown(Shift, MousePos);
        else
            DoMouseWheelUp(Shift, MousePos);
    }
    return true;
}

bool TCustomGrid::DoMouseWheelDown(Qt::KeyboardModifiers, const QPoint &)
{
    if (m_Current.Y < m_Rows.Count - 1)
        FocusCell(m_Current.X, m_Current.Y + 1, true);
    return true;
}

bool TCustomGrid::DoMouseWheelUp(Qt::KeyboardModifiers, const QPoint &)
{
    if (m_Current.Y > m_Rows.Fixed)
        FocusCell(m_Current.X, m_Current.Y - 1, true);
    return true;
}

void TCustomGrid::DoMouseHWheel(Qt::KeyboardModifiers, int WheelDelta, const QPoint &)
{
    const int nSteps = TakeSteps(m_nHWheelDelta, WheelDelta);
    // Unlike the vertical wheel, this scrolls the view and leaves the current cell alone. Positive
    // steps go left: one step from column 5 gives 4.
    if (nSteps != 0)
        SetLeftCol(m_Cols.First - nSteps);
}

// ---- focus ----

void TCustomGrid::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Focus that comes back to the grid during editing is passed on, so typing goes on in the
    // editor.
    if (m_pInplaceEdit && m_pInplaceEdit->isVisible())
        m_pInplaceEdit->setFocus();
    viewport()->update();
}

void TCustomGrid::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
    CheckExit();
}

// The grid and its editor count as one control: only a focus that goes
// elsewhere is an exit.
void TCustomGrid::CheckExit()
{
    QWidget *focus = QApplication::focusWidget();
    // No focus widget at all, as when the application loses activation, is not an exit either.
    if (!focus || focus == this || focus == viewport() || (m_pInplaceEdit && focus == m_pInplaceEdit))
        return;
    DoExit();
}

// Empty here; a subclass overrides it to act when the focus goes to another widget.
void TCustomGrid::DoExit() { }
