// The data grid's editing, keys, mouse and multi-row selection.
#include "core/AppMessageBox.h"
#include "core/DataSet.h"
#include "core/Field.h"
#include "core/HandlerGuard.h"
#include "core/VelqError.h"
#include "sql/editor/WorkWait.h"
#include "ui/components/GridReadAhead.h"
#include "ui/components/KVDBGrid.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QTimer>

namespace {

// The grid's in-place editor: keeps the grid's zoomed font, takes the zoom
// keys first and is read-only where the cell cannot be written.
class TKVDBGridInplaceEdit final : public TInplaceEdit
{
public:
    explicit TKVDBGridInplaceEdit(TKVDBGrid *grid)
        : TInplaceEdit(grid)
        , m_pGrid(grid)
    {
    }

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        TInplaceEdit::focusInEvent(event);
        // Decided again on each focus, because the current cell may have changed since the editor
        // was last used.
        setReadOnly(m_pGrid->CurrentCellReadOnly());
    }
    void changeEvent(QEvent *event) override
    {
        TInplaceEdit::changeEvent(event);
        // setFont raises another FontChange before it returns, so without the flag this method
        // would call itself again.
        if (event->type() != QEvent::FontChange || m_bSettingZoomFont)
            return;
        m_bSettingZoomFont = true;
        setFont(m_pGrid->ZoomFont());
        m_bSettingZoomFont = false;
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // The zoom keys have to be taken here because a focused editor receives the key before the
        // grid does.
        if (m_pGrid->HandleZoomKey(event->key(), event->modifiers())) {
            event->accept();
            return;
        }
        TInplaceEdit::keyPressEvent(event);
    }

private:
    TKVDBGrid *m_pGrid;
    bool m_bSettingZoomFont = false;
};

bool IsEditing(const TDataSet &ds)
{
    return ds.State() == dsEdit || ds.State() == dsInsert;
}

// Controls off for a walk over the records; on again on every way out.
class TControlsGuard
{
public:
    explicit TControlsGuard(TDataSet &ds)
        : m_ds(ds)
    {
        m_ds.DisableControls();
    }
    ~TControlsGuard() { m_ds.EnableControls(); }
    TControlsGuard(const TControlsGuard &) = delete;
    TControlsGuard &operator=(const TControlsGuard &) = delete;

private:
    TDataSet &m_ds;
};

// The fields read the current record again on every way out of a peek.
class TPeekGuard
{
public:
    explicit TPeekGuard(TDataSet &ds)
        : m_ds(ds)
    {
    }
    ~TPeekGuard() { m_ds.SetPeekRecord(-1); }
    TPeekGuard(const TPeekGuard &) = delete;
    TPeekGuard &operator=(const TPeekGuard &) = delete;

private:
    TDataSet &m_ds;
};

} // namespace

TInplaceEdit *TKVDBGrid::CreateEditor()
{
    return new TKVDBGridInplaceEdit(this);
}

// ---- public operations ----

void TKVDBGrid::StartEdit()
{
    // The new set is built from FOptionsBackup, not from the options now in force, so any
    // difference between the two is dropped here as well.
    SetOptions(FOptionsBackup | goAlwaysShowEditor);
}

void TKVDBGrid::EndEdit()
{
    SetOptions(FOptionsBackup & ~TGridOptions(goAlwaysShowEditor));
    SetEditorMode(false);
}

void TKVDBGrid::PostEdit()
{
    if (!DataActive() || !FModified || !IsEditing(*FDataLink->DataSet()))
        return;
    // FModified is cleared after Post returns. If Post throws, the flag stays set and a later
    // PostEdit tries again.
    FDataLink->DataSet()->Post();
    FModified = false;
}

void TKVDBGrid::ClearSelection()
{
    if (!FMultiSelect)
        return;
    FSelectedRows.Clear();
    SetAnchor(-1);
    InvalidateGrid();
}

void TKVDBGrid::SetSelectedRows(const QList<QByteArray> &Bookmarks)
{
    // Replaces the selection whatever FMultiSelect says, unlike ClearSelection and SelectAll,
    // which do nothing without it.
    FSelectedRows.Clear();
    FSelectedRows.Reserve(int(Bookmarks.size()));
    for (const QByteArray &Bookmark : Bookmarks)
        FSelectedRows.Add(Bookmark);
    SetAnchor(-1);
    InvalidateGrid();
}

void TKVDBGrid::SelectAll()
{
    if (!FMultiSelect || !DataActive())
        return;
    FSelectedRows.Clear();
    // True means the row was an empty insert or an unchanged edit and has been cancelled. The
    // command ends there with nothing selected. If the post throws instead, the old selection is
    // already gone.
    if (PostOrCancelRow()) {
        InvalidateGrid();
        return;
    }
    TDataSet &ds = *FDataLink->DataSet();
    // Taken after the row has been posted, so that it marks the record to return to once the walk
    // is over.
    const TBookmark start = ds.GetBookmark();
    const bool bReadAll = ReadRemainingRecords();
    try {
        TControlsGuard controls(ds);
        TFlagGuard navigating(FNavigating);
        // Last still, for a failure of the reading to show here.
        if (bReadAll)
            ds.Last();
        // The records are read where they stand, without moving to each.
        const qsizetype nCount = ds.ViewCount();
        FSelectedRows.Reserve(int(nCount));
        // Declared after the controls guard and therefore destroyed before it: the fields are back
        // on the current record by the time the controls are enabled.
        const TPeekGuard peek(ds);
        for (qsizetype i = 0; i < nCount; ++i) {
            ds.SetPeekRecord(i);
            FSelectedRows.AddAbsent(ds.GetBookmark());
        }
    } catch (...) {
        // The guards inside the try block have already been undone here, so this move runs with
        // the controls on, just as the one on the normal path does.
        if (ds.BookmarkValid(start))
            ds.GotoBookmark(start);
        InvalidateGrid();
        throw;
    }
    if (ds.BookmarkValid(start))
        ds.GotoBookmark(start);
    InvalidateGrid();
}

// ---- cells ----

bool TKVDBGrid::IsCheckBoxCell(int ACol, int ARow) const
{
    if (!DataActive() || IsTitleCell(ACol, ARow) || IsIndicatorCell(ACol, ARow) || FBooleanStyle != bsCheckBox)
        return false;
    // A cell may have no field behind it, so the result is tested before its type is asked.
    TField *field = CellField(ACol, ARow);
    return field && IsBooleanField(field);
}

void TKVDBGrid::ToggleCheckBox(int ACol, int ARow)
{
    TField *field = CellField(ACol, ARow);
    if (FReadOnly || !DataActive() || !field || field->ReadOnly())
        return;
    TDataSet &ds = *FDataLink->DataSet();
    try {
        if (ds.State() == dsBrowse)
            ds.Edit();
        // The state is asked again rather than assumed, so a data set in some other state is left
        // untouched.
        if (IsEditing(ds)) {
            const bool bValue = booleanValue(field);
            if (field->DataType() == ftBoolean)
                field->SetAsBoolean(!bValue);
            else
                field->SetAsString(bValue ? QStringLiteral("0") : QStringLiteral("1"));
            FModified = true;
        }
    } catch (...) {
        // The cell is repainted on failure too, and the exception goes on to the GuardHandler
        // around the key or mouse handler that called this.
        InvalidateCell(ACol, ARow);
        throw;
    }
    InvalidateCell(ACol, ARow);
}

bool TKVDBGrid::CanEditShow()
{
    // A check box cell gets no in-place editor; Space or a click on the current cell changes it
    // through ToggleCheckBox.
    if (IsCheckBoxCell(Col(), Row()))
        return false;
    return TCustomGrid::CanEditShow();
}

bool TKVDBGrid::CanEditModify()
{
    TField *field = CellField(Col(), Row());
    if (FReadOnly || !DataActive() || !field || field->ReadOnly())
        return false;
    TDataSet &ds = *FDataLink->DataSet();
    // Asked from the typing of a key: a refused insert is shown there.
    if (FDataLink->ActiveRecord() >= FDataLink->RecordCount() && ds.CanModify() && ds.State() == dsBrowse
        && !GuardHandler([&ds] { ds.Insert(); }))
        return false;
    // Browse state is enough for a yes. This method does not itself call Edit for an existing
    // record.
    return ds.State() == dsBrowse || IsEditing(ds);
}

// ---- leaving a row and moving ----

bool TKVDBGrid::PostOrCancelRow()
{
    // Settles the current row before the caller moves. True means the row was cancelled, and the
    // callers then stop without moving. False means it was posted or was not being edited, so they
    // go on. A failing Post throws, which also prevents the move.
    TDataSet &ds = *FDataLink->DataSet();
    if (ds.State() == dsInsert) {
        bool bEmpty = true;
        // An insert counts as empty when every field reads as an empty string. One filled field,
        // even one filled by a default, is enough for it to be posted.
        for (int i = 0; i < ds.FieldCount() && bEmpty; ++i)
            bEmpty = ds.Fields(i)->AsString().isEmpty();
        if (bEmpty) {
            ds.Cancel();
            return true;
        }
    } else if (ds.State() == dsEdit) {
        bool bChanged = false;
        for (int i = 0; i < ds.FieldCount() && !bChanged; ++i) {
            const TField *field = ds.Fields(i);
            const TFieldType type = field->DataType();
            // Blob and byte fields are not compared value by value; for them FModified decides.
            // The loop ends at the first field that counts as changed.
            if (field->IsBlob() || type == ftBytes || type == ftVarBytes) {
                bChanged = FModified;
                continue;
            }
            try {
                bChanged = field->NewValue() != field->OldValue();
            } catch (const std::exception &) {
                // Old and new values that cannot be compared count as changed if the grid has
                // noted a modification, so the failure does not stop the caller.
                bChanged = FModified;
            }
        }
        if (!bChanged) {
            ds.Cancel();
            return true;
        }
    } else {
        return false;
    }
    ds.Post();
    return false;
}

void TKVDBGrid::NavigateKeepingEditor(const std::function<void()> &Move)
{
    const bool bEditor = InplaceEditorVisible();
    {
        // The flag covers hiding the editor and the move, and is released before the editor is
        // shown again. If Move throws, the editor stays hidden.
        TFlagGuard navigating(FNavigating);
        if (bEditor)
            HideEditor();
        Move();
    }
    if (bEditor)
        ShowEditor();
}

void TKVDBGrid::MoveRecordBy(int n)
{
    // Leaving an empty inserted row uses up the key: the row goes away and the position is not
    // moved by a further n.
    if (PostOrCancelRow())
        return;
    TDataSet *ds = FDataLink->DataSet();
    NavigateKeepingEditor([ds, n] { ds->MoveBy(n); });
}

void TKVDBGrid::MoveToEnd(bool bFirst)
{
    if (PostOrCancelRow())
        return;
    TDataSet *ds = FDataLink->DataSet();
    // The remaining records are read before the editor is hidden and before FNavigating is set.
    // Going to the first record needs no reading.
    const bool bReadAll = bFirst || ReadRemainingRecords();
    NavigateKeepingEditor([ds, bFirst, bReadAll] {
        if (bFirst)
            ds->First();
        else if (bReadAll)
            ds->Last();
        else
            // Stopped: the last record read; the rest stays to be read later.
            ds->MoveBy(int(ds->ViewCount() - 1 - ds->ViewIndex()));
    });
}

bool TKVDBGrid::ReadRemainingRecords()
{
    // Long enough to read many blocks per slice, short enough for Esc.
    constexpr int kSliceMs = 50;
    constexpr int kBusyRetryMs = 20;
    TDataSet &ds = *FDataLink->DataSet();
    // Returns true when nothing is left to read, and at once for a one-way data set. False means
    // that Escape was pressed or the data set was closed while records remained.
    bool bMore = !ds.FetchedAll() && !ds.UniDirectional();
    if (!bMore)
        return true;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restoreCursor = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    bool bStopped = false;
    // Each pass waits for one slice. The done callback stores whether rows remain and then wakes
    // the wait, so bMore is up to date when the condition is tested again.
    while (bMore && !bStopped && ds.Active()) {
        WaitForWorkWithEscape(
            [&](std::function<void()> Wake) {
                auto done = [&bMore, Wake](bool bRowsRemain) {
                    bMore = bRowsRemain;
                    Wake();
                };
                // The reader is created on first need, and just when no FReadAheadSlice function
                // has been set to take its place.
                if (!FReadAheadSlice && !FReadAhead)
                    FReadAhead = new TGridReadAhead(this);
                const bool bStarted = FReadAheadSlice ? FReadAheadSlice(ds, kSliceMs, done)
                                                      : FReadAhead->StartSlice(ds, kSliceMs, done);
                // A slice that did not start will not call done, so a timer has to end the wait.
                // bMore is still true and the loop tries again.
                if (!bStarted)
                    QTimer::singleShot(kBusyRetryMs, this, Wake);
            },
            [&bStopped] { bStopped = true; });
    }
    return !bMore;
}

void TKVDBGrid::MoveNextOrAppend()
{
    TDataSet &ds = *FDataLink->DataSet();
    const bool bEditor = InplaceEditorVisible();
    // On the last row, a new record whose fields are all null stays as it is. Without this test
    // PostOrCancelRow would cancel it as empty.
    if (ds.State() == dsInsert && FDataLink->ActiveRecord() == FDataLink->RecordCount() - 1) {
        bool bAllNull = true;
        for (int i = 0; i < ds.FieldCount() && bAllNull; ++i)
            bAllNull = ds.Fields(i)->IsNull();
        if (bAllNull)
            return;
        // The editor is hidden before the row is posted below. Its visibility was noted earlier in
        // bEditor, so it can come back at the end.
        TFlagGuard navigating(FNavigating);
        HideEditor();
    }
    if (PostOrCancelRow())
        return;
    {
        TFlagGuard navigating(FNavigating);
        if (bEditor)
            HideEditor();
        // A move of 0 records means the end was reached, and a new record is appended if the grid
        // and the data set allow changes.
        if (ds.MoveBy(1) == 0 && !FReadOnly && ds.CanModify())
            ds.Append();
    }
    if (bEditor)
        ShowEditor();
}

void TKVDBGrid::TabToNextCell(bool bForward)
{
    const bool bVertical = Mapping().Vertical();
    // The first cell after the indicator. With an indicator and five grid columns the range is 1
    // to 4, so Tab in column 4 goes to column 1 of the next record, and Shift+Tab in column 1 goes
    // to column 4 of the previous one.
    const int nFirst = ShowIndicator() ? 1 : 0;
    const int nLast = (bVertical ? RowCount() : ColCount()) - 1;
    const int nCurrent = bVertical ? Row() : Col();
    int nTarget = nCurrent + (bForward ? 1 : -1);
    if (bForward && nCurrent >= nLast) {
        MoveRecordBy(1);
        nTarget = nFirst;
    } else if (!bForward && nCurrent <= nFirst) {
        MoveRecordBy(-1);
        nTarget = nLast;
    }
    if (bVertical)
        SetRow(nTarget);
    else
        SetCol(nTarget);
}

// ---- selection by keys ----

void TKVDBGrid::SelectToAnchor(int Row)
{
    // Without an anchor the range runs from Row to Row, so one row is selected.
    SelectBufferRange(FHasAnchor ? FAnchorRowNo : Row, Row);
}

void TKVDBGrid::ExtendSelectionBy(int Step)
{
    const int nActive = FDataLink->ActiveRecord();
    if (!FHasAnchor)
        SetAnchor(nActive);
    // Stepping back towards the anchor shrinks the selection. With the anchor at 2, the active row
    // at 5 and a step of -1, row 5 is removed, the record moves to 4 and rows 2 to 4 are selected.
    if ((Step < 0 && FAnchorRowNo < nActive) || (Step > 0 && FAnchorRowNo > nActive))
        FSelectedRows.Remove(BufferRowBookmark(nActive));
    MoveRecordBy(Step);
    // The active row is asked again, because the move may have scrolled the buffer or stopped at
    // an end.
    SelectToAnchor(FDataLink->ActiveRecord());
    InvalidateGrid();
}

void TKVDBGrid::ExtendSelectionPage(int n)
{
    const TDataSet &ds = *FDataLink->DataSet();
    for (int i = 0; i < std::abs(n); ++i) {
        const int nRecNo = ds.RecNo();
        ExtendSelectionBy(n < 0 ? -1 : 1);
        // An unchanged record number means that the step went nowhere, so the rest of the page is
        // skipped.
        if (ds.RecNo() == nRecNo)
            break;
    }
}

void TKVDBGrid::ExtendSelectionToEnd(bool bUpward)
{
    const TDataSet &ds = *FDataLink->DataSet();
    // Goes one record at a time so that each record passed joins the selection. The loop ends when
    // a step leaves the record number unchanged.
    for (;;) {
        const int nRecNo = ds.RecNo();
        ExtendSelectionBy(bUpward ? -1 : 1);
        if (ds.RecNo() == nRecNo)
            break;
    }
}

void TKVDBGrid::DeleteRecords()
{
    TDataSet &ds = *FDataLink->DataSet();
    // Changes in progress are thrown away, not posted, before anything is deleted.
    if (IsEditing(ds)) {
        ds.Cancel();
        FModified = false;
    }
    if (ds.State() != dsBrowse)
        return;
    if (!FMultiSelect || FSelectedRows.IsEmpty()) {
        ds.Delete();
        return;
    }
    // The list is copied first, since the selection is emptied before the deleting starts and must
    // not keep bookmarks of deleted records.
    const QList<QByteArray> bookmarks = FSelectedRows.Items();
    FSelectedRows.Clear();
    SetAnchor(-1);
    DeleteBookmarks(bookmarks);
}

void TKVDBGrid::DeleteBookmarks(const QList<QByteArray> &Bookmarks)
{
    TDataSet &ds = *FDataLink->DataSet();
    int nFailed = 0;
    QString sFirstError;
    {
        TControlsGuard controls(ds);
        // One record that cannot be deleted does not stop the others: the failure is counted, the
        // first message is kept and the loop goes on.
        for (const QByteArray &bookmark : Bookmarks) {
            if (bookmark.isEmpty())
                continue;
            try {
                ds.GotoBookmark(bookmark);
                if (ds.State() == dsBrowse)
                    ds.Delete();
            } catch (const std::exception &e) {
                if (nFailed++ == 0) {
                    const auto *error = dynamic_cast<const EVelqError *>(&e);
                    sFirstError = error ? error->Message() : QString::fromUtf8(e.what());
                }
            }
        }
    }
    // The guard's block has ended, so the controls are on again before the repaint and while the
    // message box is open.
    InvalidateGrid();
    // The rows that stayed are told once, with the first reason.
    if (nFailed > 0)
        AppMessageBox(QStringLiteral("%1 行を削除できませんでした。").arg(nFailed) + u'\n' + sFirstError,
                      MB_OK | MB_ICONWARNING);
}

// ---- keys ----

void TKVDBGrid::KeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    // Tried before the test for active data, so zooming works in an empty grid too.
    if (HandleZoomKey(Key, Shift)) {
        Key = 0;
        return;
    }
    if (!DataActive()) {
        TCustomGrid::KeyDown(Key, Shift);
        return;
    }
    // A failure of a key's work (a post the server refuses) is shown; the
    // record stays as it was being edited.
    if (!GuardHandler([&] { KeyDownData(Key, Shift); }))
        Key = 0;
}

void TKVDBGrid::KeyDownData(int &Key, Qt::KeyboardModifiers Shift)
{
    // A handled key is set to 0 and the method returns. A case that ends in break passes the
    // original key on to TCustomGrid.
    const bool bCtrl = Shift & Qt::ControlModifier;
    const bool bShift = Shift & Qt::ShiftModifier;
    const bool bVertical = Mapping().Vertical();
    TDataSet &ds = *FDataLink->DataSet();
    // While the editor is open, these Ctrl keys go to the base grid instead of moving between
    // records or copying rows below.
    if (InplaceEditorVisible() && bCtrl) {
        switch (Key) {
        case Qt::Key_End:
        case Qt::Key_Home:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_A:
        case Qt::Key_C:
        case Qt::Key_V:
        case Qt::Key_X:
            TCustomGrid::KeyDown(Key, Shift);
            return;
        default:
            break;
        }
    }
    // The record-axis keys of either orientation.
    int nKey = Key;
    // In vertical layout the records run sideways: Left becomes Up and Right becomes Down. Up and
    // Down become 0, match no case and reach the base grid as the original Key.
    if (bVertical && (Key == Qt::Key_Left || Key == Qt::Key_Right))
        nKey = Key == Qt::Key_Left ? Qt::Key_Up : Qt::Key_Down;
    else if (bVertical && (Key == Qt::Key_Up || Key == Qt::Key_Down))
        nKey = 0;
    const int nPage = FDataLink->BufferCount();
    switch (nKey) {
    case Qt::Key_Tab:
        TabToNextCell(!bShift);
        Key = 0;
        return;
    case Qt::Key_Shift:
        // Pressing Shift anew drops the old anchor, so the next extension starts from the row that
        // is active then.
        SetAnchor(-1);
        break;
    case Qt::Key_Escape:
        if (IsEditing(ds)) {
            // Escape works in steps: with the editor open it undoes the text and closes the
            // editor, and a further press cancels an inserted record. A selection is cleared when
            // no edit is in progress.
            if (InplaceEditorVisible()) {
                {
                    TFlagGuard updating(FUpdating);
                    InplaceEditor()->UndoText();
                }
                SetEditorMode(false);
            } else if (ds.State() == dsInsert) {
                ds.Cancel();
                FModified = false;
            }
            Key = 0;
            return;
        }
        if (FMultiSelect && !FSelectedRows.IsEmpty()) {
            ClearSelection();
            Key = 0;
            return;
        }
        break;
    case Qt::Key_Space:
        if (FMultiSelect && bCtrl) {
            const int nActive = FDataLink->ActiveRecord();
            ToggleSelected(BufferRowBookmark(nActive));
            SetAnchor(nActive);
            InvalidateGrid();
            Key = 0;
            return;
        }
        if (IsCheckBoxCell(Col(), Row())) {
            ToggleCheckBox(Col(), Row());
            Key = 0;
            return;
        }
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        // A page is as many records as the buffer holds: with 20 of them, PageUp moves by -20 and
        // PageDown by 20.
        const int n = nKey == Qt::Key_PageUp ? -nPage : nPage;
        if (FMultiSelect && bShift)
            ExtendSelectionPage(n);
        else
            MoveRecordBy(n);
        Key = 0;
        return;
    }
    case Qt::Key_Home:
    case Qt::Key_End:
        // Extending to an end takes Ctrl+Shift in the normal layout but Shift alone in the
        // vertical one, where Ctrl+Shift falls through to the plain move below.
        if (FMultiSelect && bShift && (bVertical ? !bCtrl : bCtrl)) {
            ExtendSelectionToEnd(nKey == Qt::Key_Home);
            Key = 0;
            return;
        }
        if (bCtrl) {
            MoveToEnd(nKey == Qt::Key_Home);
            Key = 0;
            return;
        }
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (FMultiSelect && bShift)
            ExtendSelectionBy(nKey == Qt::Key_Up ? -1 : 1);
        else if (nKey == Qt::Key_Up)
            MoveRecordBy(-1);
        else
            MoveNextOrAppend();
        Key = 0;
        return;
    case Qt::Key_Insert:
        if (!FReadOnly) {
            {
                // The old editor is hidden before Insert changes the current record, then opened
                // again on the new one.
                TFlagGuard navigating(FNavigating);
                HideEditor();
            }
            ds.Insert();
            ShowEditor();
            Key = 0;
            return;
        }
        break;
    case Qt::Key_Delete:
        if (bCtrl && !FReadOnly) {
            if (AppMessageBox(QStringLiteral("選択データの削除を行いますか？"), MB_YESNO | MB_ICONQUESTION) != IDYES)
                return;
            DeleteRecords();
            Key = 0;
            return;
        }
        break;
    case Qt::Key_A:
        if (FMultiSelect && bCtrl) {
            SelectAll();
            Key = 0;
            return;
        }
        break;
    case Qt::Key_C:
    case Qt::Key_V:
    case Qt::Key_X:
        // Reached with the in-place editor closed, since an open one has already had these keys
        // above. Here they act on the grid's records.
        if (bCtrl) {
            if (nKey == Qt::Key_C)
                CopyToClipboard(true, QString());
            else if (nKey == Qt::Key_V)
                PasteFromClipboard();
            else
                CutToClipboard();
            Key = 0;
            return;
        }
        break;
    default:
        break;
    }
    TCustomGrid::KeyDown(Key, Shift);
}

void TKVDBGrid::KeyPress(QChar &Key)
{
    // A check box is toggled, never typed into.
    if (IsCheckBoxCell(Col(), Row())) {
        // The null character swallows the key, so the base grid has nothing to start an edit with.
        Key = QChar();
        return;
    }
    TCustomGrid::KeyPress(Key);
}

// ---- mouse ----

void TKVDBGrid::MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)
{
    GuardHandler([&] {
        const bool bActive = DataActive();
        // Noted before the base handler runs, because that may make the clicked row active. A
        // Shift+click needs the earlier row as its anchor.
        const int nOldRow = Button == Qt::LeftButton && (Shift & Qt::ShiftModifier) && FMultiSelect && bActive
            ? FDataLink->ActiveRecord()
            : -1;
        TCustomGrid::MouseDown(Button, Shift, X, Y);
        const TGridHit hit = HitTest(X, Y);
        if (hit.Kind != ghCell)
            return;
        const int c = hit.Col;
        const int r = hit.Row;
        const bool bTitle = IsTitleCell(c, r);
        const bool bIndicator = IsIndicatorCell(c, r);
        const bool bVertical = Mapping().Vertical();
        if (Button == Qt::LeftButton) {
            if (bTitle)
                DoTitleClick(c, r);
            else if (!bIndicator) {
                // A click toggles the box if its cell is the current one once the base handler is
                // done. If the focus could not move there, nothing changes.
                if (IsCheckBoxCell(c, r) && c == Col() && r == Row())
                    ToggleCheckBox(c, r);
                DoCellClick(c, r);
            }
        }
        // Title clicks have been reported by now, even without data. The selection work below
        // needs active data and a record cell.
        if (!bActive || bTitle)
            return;
        if (Button == Qt::RightButton) {
            if (bIndicator && bVertical)
                return;
            if (bIndicator)
                FocusCell(Col(), r, true);
            else
                FocusCell(c, r, true);
            const int nRow = CellBufferRow(c, r);
            // A right click on a selected row keeps the selection. Elsewhere it clears the
            // selection, and a click on the indicator then selects that row.
            if (FMultiSelect && nRow >= 0 && !IsBufferRowSelected(nRow)) {
                FSelectedRows.Clear();
                if (bIndicator)
                    FSelectedRows.Add(BufferRowBookmark(nRow));
                SetAnchor(nRow);
                InvalidateGrid();
            }
            return;
        }
        if (Button != Qt::LeftButton || !FMultiSelect || (bIndicator && bVertical))
            return;
        const int nRow = CellBufferRow(c, r);
        if (nRow < 0)
            return;
        // An indicator click keeps the current column and changes just the row. If the focus is
        // refused, the selection stays as it was.
        if (bIndicator && !FocusCell(Col(), r, true))
            return;
        if (Shift & Qt::ControlModifier) {
            ToggleSelected(BufferRowBookmark(nRow));
            SetAnchor(nRow);
        } else if (Shift & Qt::ShiftModifier) {
            // With row 2 active, Shift+click on row 6 sets the anchor to 2 and selects rows 2 to
            // 6.
            if (nOldRow >= 0)
                SetAnchor(nOldRow);
            SelectToAnchor(nRow);
        } else {
            // A plain click in a data cell leaves no row selected, but still sets the anchor for a
            // later Shift selection.
            FSelectedRows.Clear();
            if (bIndicator)
                FSelectedRows.Add(BufferRowBookmark(nRow));
            SetAnchor(nRow);
        }
        InvalidateGrid();
    });
}

void TKVDBGrid::DblClick(int X, int Y)
{
    const TGridHit hit = HitTest(X, Y);
    // Just a double click on a column's sizing edge is handled here, by fitting that column's
    // width.
    if (hit.Kind != ghColSizing) {
        TCustomGrid::DblClick(X, Y);
        return;
    }
    if (Mapping().Vertical())
        return;
    // Converts a grid column to an index into Columns(): with an offset of 1, grid column 3 is
    // index 2. The indicator itself gives -1 and is turned away below.
    const int nColumn = hit.Col - IndicatorOffset();
    if (nColumn < 0 || nColumn >= Columns()->Count())
        return;
    try {
        AdjustWidthColumn(nColumn, 2147483647, 3000);
    } catch (const std::exception &) {
        // A column whose field is gone keeps its width.
    }
}

// PostEdit does nothing unless a modified record is being edited. After a refused post the record
// is still marked as modified, so leaving the grid again repeats the attempt.
void TKVDBGrid::DoExit()
{
    // The focus leaves whatever the post says.
    GuardHandler([this] { PostEdit(); });
}
