// The data grid's record-axis scroll bar and its two mouse wheels: the
// record axis moves the data set, never the grid's own lines.
#include "core/DataSet.h"
#include "core/HandlerGuard.h"
#include "ui/components/KVDBGrid.h"
#include "ui/components/KVDBGridZoom.h"

void TKVDBGrid::UpdateScrollBar()
{
    // The bar of the record axis belongs to the grid, the other to the base.
    const bool bVertical = Mapping().Vertical();
    // The record axis runs down the rows in a horizontal layout, so the grid then owns the
    // vertical bar. Ownership is switched only when it does not match, and even without active
    // data.
    if (IsScrollBarOwned(Qt::Vertical) == bVertical || IsScrollBarOwned(Qt::Horizontal) != bVertical) {
        OwnScrollBar(Qt::Vertical, !bVertical);
        OwnScrollBar(Qt::Horizontal, bVertical);
    }
    if (!DataActive())
        return;
    const TDataSet &ds = *FDataLink->DataSet();
    FScrollBarInfo = KVDBGridEdit::RecordScrollBar(ds.RecordCount(), ds.RecNo(), FDataLink->BufferCount(),
                                                   FDataLink->ActiveRecord(), FDataLink->RecordCount());
    // The bar's maximum is the last start position: a Maximum of 100 with a page of 10 gives 91.
    SetOwnedScrollBar(0, std::max(FScrollBarInfo.Maximum - FScrollBarInfo.Page + 1, 0), FScrollBarInfo.Page,
                      FScrollBarInfo.Position);
}

void TKVDBGrid::OwnedScrollBarAction(int ScrollCode, int TrackPos)
{
    if (!DataActive())
        return;
    GuardHandler([&] { RecordScroll(ScrollCode, TrackPos); });
}

// Settles the edited row first and gives up when PostOrCancelRow returns true. Codes 0 to 3 step
// by line or page, 4 and 5 follow the thumb, 6 and 7 go to the ends, and others just refresh the
// bar.
void TKVDBGrid::RecordScroll(int ScrollCode, int TrackPos)
{
    if (PostOrCancelRow())
        return;
    TDataSet &ds = *FDataLink->DataSet();
    // A buffer of 20 records pages by 19; the lower bound keeps a one-record buffer moving.
    const int nPage = std::max(FDataLink->BufferCount() - 1, 1);
    {
        TFlagGuard navigating(FNavigating);
        switch (ScrollCode) {
        case 0:
            ds.MoveBy(-1);
            break;
        case 1:
            ds.MoveBy(1);
            break;
        case 2:
            ds.MoveBy(-nPage);
            break;
        case 3:
            ds.MoveBy(nPage);
            break;
        case 4:
        case 5: {
            // Thumb positions start at 0 and record numbers at 1: from record 10, position 49
            // moves by 40 to record 50. Without a record number the position is taken relative to
            // the active buffer row.
            const int nDelta
                = ds.RecNo() <= 0 ? TrackPos - FDataLink->ActiveRecord() : TrackPos - ds.RecNo() + 1;
            if (nDelta != 0)
                ds.MoveBy(nDelta);
            break;
        }
        case 6:
            ds.First();
            break;
        case 7:
            ds.Last();
            break;
        default:
            break;
        }
    }
    UpdateScrollBar();
}

// The host's handler comes first, then zooming, then scrolling, and each runs only if the wheel is
// still unhandled. The answer is true in all cases, even for a zero delta.
bool TKVDBGrid::DoMouseWheel(Qt::KeyboardModifiers Shift, int WheelDelta, const QPoint &MousePos)
{
    if (WheelDelta == 0)
        return true;
    GuardHandler([&] {
        bool bHandled = false;
        if (OnMouseWheel)
            OnMouseWheel(this, Shift, WheelDelta, MousePos, bHandled);
        if (!bHandled && HandleZoomWheel(WheelDelta, Shift))
            bHandled = true;
        if (!bHandled)
            WheelScroll(WheelDelta);
    });
    return true;
}

// The base grid never moves its current cell by the wheel.
bool TKVDBGrid::DoMouseWheelDown(Qt::KeyboardModifiers, const QPoint &)
{
    return true;
}

bool TKVDBGrid::DoMouseWheelUp(Qt::KeyboardModifiers, const QPoint &)
{
    return true;
}

// Callers check DataActive() first, as the data set is used without a test. The row is settled and
// a visible editor hidden before the record under it changes.
void TKVDBGrid::MoveRecordsByWheel(int Steps)
{
    if (PostOrCancelRow())
        return;
    TFlagGuard navigating(FNavigating);
    if (InplaceEditorVisible())
        HideEditor();
    FDataLink->DataSet()->MoveBy(Steps);
}

void TKVDBGrid::WheelScroll(int Delta)
{
    // TakeWheelSteps works on the FWheelDelta carried between calls and may yield no step yet.
    // Direction comes from the sign of Delta, so only the size is kept.
    const int nSteps = std::abs(KVDBGridZoom::TakeWheelSteps(FWheelDelta, Delta));
    if (nSteps == 0)
        return;
    if (Mapping().Vertical()) {
        // Rows are fields in this layout, so the wheel scrolls lines without needing data. With
        // TopRow 5, 3 steps and 7 rows, the result stops at 6; upwards it stops at the fixed rows.
        SetTopRow(Delta <= 0 ? std::min(TopRow() + nSteps, RowCount() - 1) : std::max(TopRow() - nSteps, FixedRows()));
        return;
    }
    if (DataActive())
        MoveRecordsByWheel(Delta <= 0 ? nSteps : -nSteps);
}

void TKVDBGrid::DoMouseHWheel(Qt::KeyboardModifiers, int WheelDelta, const QPoint &)
{
    // Qt counts a tilt to the left as positive; the grid counts a tilt to
    // the right, towards later records and columns, as positive.
    const int nDelta = -WheelDelta;
    if (nDelta == 0)
        return;
    GuardHandler([&] {
        // The tilt wheel has its own remainder, FHWheelDelta, so the two wheels do not add into
        // each other.
        const int nSteps = std::abs(KVDBGridZoom::TakeWheelSteps(FHWheelDelta, nDelta));
        if (nSteps == 0)
            return;
        // The roles are swapped against WheelScroll: here the vertical layout moves records, while
        // the horizontal one shifts columns between the fixed ones and the last.
        if (Mapping().Vertical()) {
            if (DataActive())
                MoveRecordsByWheel(nDelta < 0 ? -nSteps : nSteps);
        } else if (nDelta < 0) {
            SetLeftCol(std::max(LeftCol() - nSteps, FixedCols()));
        } else {
            SetLeftCol(std::min(LeftCol() + nSteps, ColCount() - 1));
        }
    });
}
