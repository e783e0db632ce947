#pragma once

#include "core/DateTimeUtils.h"
#include "ui/components/CustomGrid.h"
#include "ui/components/KVDBGridCore.h"
#include "ui/components/KVDBGridEditRules.h"

class QToolButton;
class TGridReadAhead;

// The data-aware grid: a TCustomGrid showing the data link's window of
// records in either orientation. The logic lives in TKVDBGridCore; this class
// is its grid surface, its painting and its ellipsis button.
class TKVDBGrid : public TCustomGrid, public TKVDBGridCore
{
    Q_OBJECT
public:
    using TDrawDataCellEvent = std::function<void(TKVDBGrid *, const QRect &, TField *, TGridDrawState)>;
    using TDrawColumnCellEvent
        = std::function<void(TKVDBGrid *, const QRect &, int DataCol, TColumn *, TGridDrawState)>;
    using TMouseWheelEvent = std::function<void(TKVDBGrid *, Qt::KeyboardModifiers, int WheelDelta,
                                                const QPoint &MousePos, bool &Handled)>;

    explicit TKVDBGrid(QWidget *parent = nullptr);
    ~TKVDBGrid() override;

    // ---- the grid surface ----
    int ColCount() const override { return TCustomGrid::ColCount(); }
    void SetColCount(int Value) override { TCustomGrid::SetColCount(Value); }
    int RowCount() const override { return TCustomGrid::RowCount(); }
    void SetRowCount(int Value) override { TCustomGrid::SetRowCount(Value); }
    void SetFixedCols(int Value) override { TCustomGrid::SetFixedCols(Value); }
    void SetFixedRows(int Value) override { TCustomGrid::SetFixedRows(Value); }
    int Col() const override { return TCustomGrid::Col(); }
    void SetCol(int Value) override { TCustomGrid::SetCol(Value); }
    int Row() const override { return TCustomGrid::Row(); }
    void SetRow(int Value) override { TCustomGrid::SetRow(Value); }
    int ColWidths(int ACol) const override { return TCustomGrid::ColWidths(ACol); }
    void SetColWidths(int ACol, int Value) override { TCustomGrid::SetColWidths(ACol, Value); }
    void SetRowHeights(int ARow, int Value) override { TCustomGrid::SetRowHeights(ARow, Value); }
    int DefaultColWidth() const override { return TCustomGrid::DefaultColWidth(); }
    void SetDefaultColWidth(int Value) override { TCustomGrid::SetDefaultColWidth(Value); }
    int DefaultRowHeight() const override { return TCustomGrid::DefaultRowHeight(); }
    void SetDefaultRowHeight(int Value) override { TCustomGrid::SetDefaultRowHeight(Value); }
    int ClientWidth() const override;
    int ClientHeight() const override;
    int PixelsPerInch() const override { return 96; }
    void InvalidateCell(int ACol, int ARow) override { TCustomGrid::InvalidateCell(ACol, ARow); }
    void InvalidateRow(int ARow) override { TCustomGrid::InvalidateRow(ARow); }
    void InvalidateCol(int ACol) override { TCustomGrid::InvalidateCol(ACol); }
    void InvalidateGrid() override { TCustomGrid::InvalidateGrid(); }
    int TextWidth(const QString &Text) override;
    int TextHeight(const QString &Text) override;
    bool InplaceEditorVisible() const override;
    void SetEditorMode(bool Value) override { TCustomGrid::SetEditorMode(Value); }
    void ReloadEditorText() override;
    void SetEditorReadOnly(bool Value) override;
    QString GetEditText(int ACol, int ARow) override;
    void SetEditText(int ACol, int ARow, const QString &Value) override;
    void UpdateEllipsisButton() override;
    void UpdateScrollBar() override;
    void ZoomFontsChanged() override;
    QFont Font() const override { return font(); }
    void SetFont(const QFont &Value) override { setFont(Value); }

    // The whole set as last written; the base grid gets it without the grid
    // lines, which the cell painter draws itself.
    TGridOptions Options() const { return FOptionsBackup; }
    void SetOptions(TGridOptions Value);
    // Paints one data cell of the record the fields read; only while painting.
    void DefaultDrawDataCell(const QRect &Rect, TField *Field, TGridDrawState State);

    QToolButton *EllipsisButton() const { return FEllipsisButton; }
    // Runs the inherited scaling, then measures the rows again.
    void ScaleForPPI();

    // ---- editing and selection ----
    // The editor stays open while moving between cells, or not.
    void StartEdit();
    void EndEdit();
    // Posts the record the grid wrote into.
    void PostEdit();
    void ClearSelection();
    // Selects every record of the result (reading all of it) and returns to
    // the record it started from. Esc while the rest is read selects the
    // records read so far.
    void SelectAll();
    // How SelectAll and Ctrl+End read the rest of a result still coming from
    // its server: a slice of about nMilliseconds read on a worker, Done(bMore)
    // called on this thread once its rows have joined; false when no slice
    // can start now (it is tried again shortly). A result's window reads on
    // its connection's worker; unset, the grid reads on a thread of its own.
    using TReadAheadSlice
        = std::function<bool(TDataSet &DataSet, int nMilliseconds, std::function<void(bool bMore)> Done)>;
    void SetReadAheadSlice(TReadAheadSlice Slice) { FReadAheadSlice = std::move(Slice); }
    // Replaces the selected rows by these bookmarks (a saved view state).
    void SetSelectedRows(const QList<QByteArray> &Bookmarks);
    bool CanEditShow() override;
    bool CanEditModify() override;
    void KeyDown(int &Key, Qt::KeyboardModifiers Shift) override;
    void KeyPress(QChar &Key) override;
    // The standard copy: tab text, the HTML table (CopyWithHTML) and, in
    // horizontal orientation, the private block, in one clipboard change.
    virtual void CopyToClipboard(bool bSelectedOnly, const QString &sTitle);
    void CopyToClipboardH(bool bSelectedOnly, const QString &sTitle);
    void CopyToClipboardV(bool bSelectedOnly, const QString &sTitle);
    // The text copies: each replaces the clipboard with its text alone and
    // does nothing when the copy does not apply (TKVDBGridCore::CopyText).
    // The plain names follow the orientation; H and V choose the layout.
    void CopyToClipBoard_MD(bool bSelectedOnly, bool bAlignColumns);
    void CopyToClipBoardH_MD(bool bSelectedOnly, bool bAlignColumns);
    void CopyToClipBoardV_MD(bool bSelectedOnly, bool bAlignColumns);
    void CopyToClipBoard_CSV(bool bSelectedOnly);
    void CopyToClipBoardH_CSV(bool bSelectedOnly);
    void CopyToClipBoardV_CSV(bool bSelectedOnly);
    void CopyToClipBoard_HTMLSource(bool bSelectedOnly);
    void CopyToClipBoardH_HTMLSource(bool bSelectedOnly);
    void CopyToClipBoardV_HTMLSource(bool bSelectedOnly);
    void CopyToClipBoard_Json(bool bSelectedOnly);
    // Raises when the data set name or a field name is no XML name.
    void CopyToClipBoard_DBUnit(const QString &sDataSetName, bool bSelectedOnly);
    // With a connection's quoting (SqlTextQuotingOf) values and names stay
    // data for that product; without it, standard SQL quoting.
    void CopyToClipBoard_InsertStatement(
        const QString &sTableName, bool bSelectedOnly, const TSqlTextQuoting &Quoting = {});
    // The private block when the clipboard has a sound one, else the text;
    // raises in vertical orientation.
    virtual void PasteFromClipboard();
    // Copies the selected rows (else the current one) and deletes them after
    // the confirmation; rows that cannot be deleted stay and are reported.
    virtual void CutToClipboard();
    // "Today" for the date shortcuts typed into cells.
    void SetTodayClock(std::function<TDateTime()> Clock) { FTodayClock = std::move(Clock); }
    // The record-axis bar as last set.
    const KVDBGridEdit::TRecordScrollBar &RecordScrollBarInfo() const { return FScrollBarInfo; }

    TDrawDataCellEvent OnDrawDataCell;
    TDrawColumnCellEvent OnDrawColumnCell;
    TMouseWheelEvent OnMouseWheel;

protected:
    void DrawCell(int ACol, int ARow, const QRect &ARect, TGridDrawState AState) override;
    bool SelectCell(int ACol, int ARow) override;
    TInplaceEdit *CreateEditor() override;
    void MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) override;
    void DblClick(int X, int Y) override;
    void DoExit() override;
    bool DoMouseWheel(Qt::KeyboardModifiers Shift, int WheelDelta, const QPoint &MousePos) override;
    bool DoMouseWheelDown(Qt::KeyboardModifiers Shift, const QPoint &MousePos) override;
    bool DoMouseWheelUp(Qt::KeyboardModifiers Shift, const QPoint &MousePos) override;
    void DoMouseHWheel(Qt::KeyboardModifiers Shift, int WheelDelta, const QPoint &MousePos) override;
    void OwnedScrollBarAction(int ScrollCode, int TrackPos) override;

    // The row-leave check: posts the record being edited, or cancels it when
    // nothing was entered; true when it cancelled. A failing post raises.
    bool PostOrCancelRow();
    bool IsCheckBoxCell(int ACol, int ARow) const;
    void ToggleCheckBox(int ACol, int ARow);
    void MoveRecordBy(int n);
    void MoveToEnd(bool bFirst);
    // Reads the rest of the result in slices while a local event loop waits
    // (input blocked, Esc stopping after the slice running); true when every
    // row has been read.
    bool ReadRemainingRecords();
    void TabToNextCell(bool bForward);
    void MoveNextOrAppend();
    void ExtendSelectionBy(int Step);
    void ExtendSelectionPage(int n);
    void ExtendSelectionToEnd(bool bUpward);
    void SelectToAnchor(int Row);
    // Ctrl+Delete after the confirmation: the selected rows, else the
    // current one.
    void DeleteRecords();
    // Deletes the records of the bookmarks; the rows that stay are reported
    // once, with the first reason.
    void DeleteBookmarks(const QList<QByteArray> &Bookmarks);
    // Puts a standard copy of the rows (null: every record) on the clipboard.
    void PutStandardCopy(const std::optional<QList<QByteArray>> &Rows, const QString &sTitle, bool bVertical);
    // Puts the text of one text copy on the clipboard, when it applies.
    void PutTextCopy(TGridTextFormat Format, const TGridTextCopyOptions &Options);
    void WheelScroll(int Delta);
    void ColumnMoved(int FromIndex, int ToIndex) override;
    void ColWidthsChanged() override;
    void RowHeightsChanged() override;
    void SizeChanged(int OldColCount, int OldRowCount) override;
    void TopLeftChanged() override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void EllipsisButtonClick();
    void KeyDownData(int &Key, Qt::KeyboardModifiers Shift);
    // Moves the data set with the grid's own flag set, taking a visible
    // editor along to the new record.
    void NavigateKeepingEditor(const std::function<void()> &Move);
    void RecordScroll(int ScrollCode, int TrackPos);
    void MoveRecordsByWheel(int Steps);

    QToolButton *FEllipsisButton;
    TGridOptions FOptionsBackup;
    std::function<TDateTime()> FTodayClock;
    KVDBGridEdit::TRecordScrollBar FScrollBarInfo;
    TReadAheadSlice FReadAheadSlice;
    TGridReadAhead *FReadAhead = nullptr;
    int FWheelDelta = 0;
    int FHWheelDelta = 0;
};
