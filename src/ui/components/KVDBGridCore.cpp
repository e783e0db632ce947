/*
 * Connects a data set to a grid whose records run down the rows or, in vertical orientation,
 * across the columns. Data link events arrive through TKVDBGridDataLink and are turned into new
 * line counts, a moved current cell and repaints. Cells find their field through the mapping and
 * then FFieldOrder, which MoveFieldOrder keeps in step with FColumns. The flags FLayoutLock,
 * FMoving and FUpdating stop the grid's own changes from running the same updates again. Two
 * functions at the end copy the program options into a grid.
 */
#include "ui/components/KVDBGridCore.h"

#include "core/DataSource.h"
#include "core/Encoding.h"
#include "core/Field.h"
#include "core/SystemLocale.h"
#include "settings/KqOption.h"

namespace {

// The system's legacy encoding, the default for binary values shown as text.
const TEncoding *SystemAnsiEncoding()
{
    // Created on first use and owned by the static, so the raw pointer handed out stays valid
    // while grids hold it. UTF-8 steps in when the system code page yields no encoding.
    static const std::unique_ptr<TEncoding> encoding = TEncoding::GetEncoding(GetACP());
    return encoding ? encoding.get() : TEncoding::UTF8();
}

} // namespace

// ---- data link ----

void TKVDBGridDataLink::ActiveChanged()
{
    FGrid->LinkActiveChanged();
}

void TKVDBGridDataLink::DataSetChanged()
{
    FGrid->LinkDataSetChanged();
}

void TKVDBGridDataLink::DataSetScrolled(int distance)
{
    FGrid->LinkDataSetScrolled(distance);
}

void TKVDBGridDataLink::RecordChanged(TField *field)
{
    FGrid->LinkRecordChanged(field);
}

void TKVDBGridDataLink::UpdateData()
{
    FGrid->LinkUpdateData();
}

void TKVDBGridDataLink::LayoutChanged()
{
    FGrid->LinkLayoutChanged();
}

void TKVDBGridDataLink::EditingChanged()
{
    FGrid->LinkEditingChanged();
}

// ---- columns ----

int TColumn::Position() const
{
    // The position is searched on each call because MoveFieldOrder shifts columns within the list,
    // so a stored index would go stale.
    for (int i = 0; i < FGrid->Columns()->Count(); ++i)
        if (FGrid->Columns()->Items(i) == this)
            return i;
    return -1;
}

int TColumn::Width() const
{
    const int p = Position();
    // In vertical orientation a grid column is a record, so a field has no width of its own there;
    // SetWidth ignores the call for the same reason.
    if (FGrid->Orientation() == goVertical || p < 0)
        return 0;
    return FGrid->ColWidths(p + FGrid->IndicatorOffset());
}

void TColumn::SetWidth(int Value)
{
    const int p = Position();
    if (FGrid->Orientation() == goVertical || p < 0)
        return;
    FGrid->SetColWidths(p + FGrid->IndicatorOffset(), Value);
}

TField *TColumn::Field() const
{
    // The field is looked up anew each time, so the column holds no pointer to a field that
    // closing the data set could leave behind. The result is null while no data is active.
    return FGrid->VisibleField(FFieldIndex);
}

QString TColumn::FieldName() const
{
    const TField *field = Field();
    return field ? field->FieldName() : QString();
}

bool TColumn::Visible() const
{
    const TField *field = Field();
    return field && field->Visible();
}

void TColumn::SetVisible(bool Value)
{
    TField *field = Field();
    if (!field || field->Visible() == Value)
        return;
    // The test above spares a layout pass when nothing changes; here the field must change first,
    // because UpdateLayout counts the visible fields.
    field->SetVisible(Value);
    FGrid->UpdateLayout();
}

void TColumn::SetButtonStyle(TColumnButtonMode Value)
{
    if (Value == FButtonStyle)
        return;
    FButtonStyle = Value;
    FGrid->UpdateEllipsisButton();
}

TColumn *TColumns::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        return nullptr;
    return FColumns[static_cast<size_t>(Index)].get();
}

// ---- construction ----

TKVDBGridCore::TKVDBGridCore()
    : FDataLink(std::make_unique<TKVDBGridDataLink>(this))
    , FColumnsWrapper(std::make_unique<TColumns>(FColumns))
    , FBinaryEncoding(SystemAnsiEncoding())
{
}

TKVDBGridCore::~TKVDBGridCore()
{
    // The link must not call back into a grid being destroyed.
    FDataLink.reset();
}

TDataSource *TKVDBGridCore::DataSource() const
{
    return FDataLink->DataSource();
}

void TKVDBGridCore::SetDataSource(TDataSource *Value)
{
    FDataLink->SetDataSource(Value);
}

bool TKVDBGridCore::DataActive() const
{
    return FDataLink && FDataLink->Active() && FDataLink->DataSet();
}

int TKVDBGridCore::VisibleFieldCount() const
{
    if (!DataActive())
        return 0;
    const TDataSet *ds = FDataLink->DataSet();
    int n = 0;
    for (int i = 0; i < ds->FieldCount(); ++i)
        if (ds->Fields(i)->Visible())
            ++n;
    return n;
}

TField *TKVDBGridCore::VisibleField(int n) const
{
    if (!DataActive() || n < 0)
        return nullptr;
    const TDataSet *ds = FDataLink->DataSet();
    for (int i = 0; i < ds->FieldCount(); ++i) {
        TField *field = ds->Fields(i);
        // The && decrements n for visible fields only. With A visible, B hidden and C visible, n =
        // 1 passes A (n becomes 0), skips B and returns C.
        if (field->Visible() && n-- == 0)
            return field;
    }
    return nullptr;
}

int TKVDBGridCore::DisplayToFieldIndex(int p) const
{
    // FFieldOrder maps a display position to an index among the visible fields: with the order 2,
    // 0, 1, position 0 shows field 2. A position outside the list is returned unchanged, and
    // VisibleField then gives null for one that has no field.
    if (!FFieldOrder.isEmpty() && p >= 0 && p < FFieldOrder.size())
        return FFieldOrder.at(p);
    return p;
}

// ---- mapping ----

void TKVDBGridCore::SetOrientation(TGridOrientation Value)
{
    if (Value == FMapping.Orientation)
        return;
    FMapping.Orientation = Value;
    UpdateLayout();
}

void TKVDBGridCore::SetShowHeader(bool Value)
{
    if (Value == FMapping.ShowHeader)
        return;
    FMapping.ShowHeader = Value;
    UpdateLayout();
}

void TKVDBGridCore::SetShowIndicator(bool Value)
{
    if (Value == FMapping.ShowIndicator)
        return;
    FMapping.ShowIndicator = Value;
    UpdateLayout();
}

TField *TKVDBGridCore::CellField(int ACol, int ARow) const
{
    if (!DataActive())
        return nullptr;
    // Three steps lead from cell to field: the mapping gives the display position, FFieldOrder the
    // index among visible fields, and VisibleField the field itself.
    return VisibleField(DisplayToFieldIndex(FMapping.DisplayPosition(ACol, ARow)));
}

int TKVDBGridCore::CellBufferRow(int ACol, int ARow) const
{
    if (IsTitleCell(ACol, ARow))
        return -1;
    const int r = FMapping.BufferLine(ACol, ARow);
    // The grid can have more lines than the buffer has records, as with an empty data set; such
    // lines give -1 rather than an index past the buffer.
    if (r >= 0 && DataActive() && r < FDataLink->RecordCount())
        return r;
    return -1;
}

bool TKVDBGridCore::IsActiveRecordCell(int ACol, int ARow) const
{
    // The active record counts from the top of the link's buffer, so the header offset turns it
    // into a grid line, a column when vertical and a row otherwise.
    return DataActive()
        && (FMapping.Vertical() ? ACol : ARow) == FDataLink->ActiveRecord() + FMapping.HeaderOffset();
}

bool TKVDBGridCore::CurrentCellReadOnly() const
{
    if (FReadOnly || !DataActive() || !FDataLink->DataSet()->CanModify())
        return true;
    const TField *field = CellField(Col(), Row());
    return field && field->ReadOnly();
}

QString TKVDBGridCore::CellText(int ACol, int ARow) const
{
    if (!DataActive())
        return {};
    const bool bTitle = IsTitleCell(ACol, ARow);
    const bool bIndicator = IsIndicatorCell(ACol, ARow);
    if (bTitle && bIndicator)
        return {};
    if (bTitle) {
        const TField *field = CellField(ACol, ARow);
        return field ? field->DisplayLabel() : QString();
    }
    if (bIndicator) {
        const int r = CellBufferRow(ACol, ARow);
        // Only the vertical indicator shows record numbers, and the active record's cell stays
        // without text.
        if (r < 0 || r == FDataLink->ActiveRecord() || !FMapping.Vertical())
            return {};
        return QString::number(BufferRowRecordNo(r));
    }
    return {};
}

int TKVDBGridCore::BufferRowRecordNo(int r) const
{
    // Without a usable RecNo the buffer position counts from 1. Otherwise the number is taken
    // relative to the active record: RecNo 12 at buffer row 3 makes buffer row 5 record 14.
    if (!DataActive() || FDataLink->DataSet()->RecNo() <= 0)
        return r + 1;
    return FDataLink->DataSet()->RecNo() + r - FDataLink->ActiveRecord();
}

TField *TKVDBGridCore::SelectedField() const
{
    // While DoColEnter runs its handler, the cell being entered counts as selected instead of the
    // one Col and Row name.
    if (FColEntering)
        return CellField(FEnteringCol, FEnteringRow);
    return CellField(Col(), Row());
}

void TKVDBGridCore::SetSelectedField(TField *Value)
{
    if (!Value || !DataActive())
        return;
    // This runs the display mapping backwards: it looks for the position p whose visible field is
    // Value. A hidden field is never found, and the current cell then stays where it is.
    for (int p = 0; p < FFieldOrder.size(); ++p) {
        if (VisibleField(FFieldOrder.at(p)) != Value)
            continue;
        if (FMapping.Vertical())
            SetRow(p + IndicatorOffset());
        else
            SetCol(p + IndicatorOffset());
        return;
    }
}

// ---- layout ----

void TKVDBGridCore::UpdateLayout()
{
    if (!DataActive() || FLayoutLock > 0)
        return;
    {
        // The lock ends with this block. While it is held, UpdateRowCount and the data set and
        // scroll notifications return early, so they do not act on half-set sizes. UpdateRowCount
        // below has to come after the block, or it would return without doing anything.
        TLockGuard lock(FLayoutLock);
        // At least one field line is kept, so the grid has a line besides the indicator even when
        // no field is visible.
        const int n = std::max(VisibleFieldCount(), 1);
        const int ppi = PixelsPerInch();
        // Fixed lines are dropped before the counts change and set again afterwards, so those of
        // the other orientation do not linger.
        SetFixedCols(0);
        SetFixedRows(0);
        if (FMapping.Vertical()) {
            SetRowCount(IndicatorOffset() + n);
            SetFixedCols(HeaderOffset());
            SetFixedRows(IndicatorOffset());
            // The default first: setting it drops every column's own width.
            try {
                SetDefaultColWidth(20 * TextWidth(QStringLiteral("A")));
            } catch (const std::exception &) {
            }
            if (ShowIndicator())
                SetRowHeights(0, DefaultRowHeight());
            if (ShowHeader()) {
                int nTitle = 120;
                try {
                    nTitle = 10 * TextWidth(QStringLiteral("W"));
                } catch (const std::exception &) {
                }
                SetColWidths(0, nTitle);
            }
        } else {
            SetColCount(IndicatorOffset() + n);
            SetFixedRows(HeaderOffset());
            SetFixedCols(IndicatorOffset());
            // The indicator is 12 pixels wide at 96 pixels per inch and scales from there, for
            // example 18 at 144.
            if (ShowIndicator())
                SetColWidths(0, ppi * 12 / 96);
            // Text measuring may throw; the widths not yet reached then stay as they are, and the
            // layout still completes.
            try {
                const int w0 = TextWidth(QStringLiteral("0"));
                const TDataSet *ds = FDataLink->DataSet();
                int k = 0;
                // i walks all fields while k counts the visible ones, so hidden fields take up no
                // grid column.
                for (int i = 0; i < ds->FieldCount() && IndicatorOffset() + k < ColCount(); ++i) {
                    const TField *field = ds->Fields(i);
                    if (!field->Visible())
                        continue;
                    // The wider of content and label wins, plus one digit of margin: 10 characters
                    // at 7 pixels against a label of 60 pixels gives 70 + 7 = 77.
                    const int nWidth = std::max(FieldWidthChars(*field) * w0, TextWidth(field->DisplayLabel())) + w0;
                    SetColWidths(IndicatorOffset() + k++, nWidth);
                }
            } catch (const std::exception &) {
            }
        }
    }
    UpdateRowCount();
    SyncCurrentRecord();
    UpdateEllipsisButton();
    UpdateScrollBar();
    InvalidateGrid();
}

void TKVDBGridCore::UpdateRowCount()
{
    if (FLayoutLock > 0)
        return;
    // Resizing the buffer can make the link notify the grid; the lock keeps such a call from
    // re-entering here.
    TLockGuard lock(FLayoutLock);
    const bool bEditing = FDataLink->Editing();
    const bool bVertical = FMapping.Vertical();
    const int nBuffer = bVertical ? GridBufferCount(ClientWidth(), DefaultColWidth(), HeaderOffset(), true)
                                  : GridBufferCount(ClientHeight(), DefaultRowHeight(), HeaderOffset(), false);
    // The buffer keeps its size while a record is being edited. The record count is read only
    // afterwards, because a resize can change it.
    if (!bEditing)
        FDataLink->SetBufferCount(nBuffer);
    const int nCount = FMapping.RecordAxisCount(FDataLink->RecordCount());
    if (bVertical)
        SetColCount(nCount);
    else
        SetRowCount(nCount);
}

void TKVDBGridCore::SyncCurrentRecord()
{
    // FMoving stops a second synchronisation while this one moves the current cell, and also while
    // other code that sets the flag does so.
    if (FMoving || !DataActive())
        return;
    {
        TFlagGuard moving(FMoving);
        const int a = FDataLink->ActiveRecord() + HeaderOffset();
        if (FMapping.Vertical()) {
            if (a >= HeaderOffset() && a < ColCount() && a != Col())
                SetCol(a);
        } else if (a >= HeaderOffset() && a < RowCount() && a != Row()) {
            SetRow(a);
        }
    }
    UpdateEllipsisButton();
    UpdateFocusCellText(Col(), Row());
}

void TKVDBGridCore::UpdateRowHeights()
{
    try {
        // The default row height follows the font, with 4 pixels to spare. If measuring fails it
        // falls back to 24 pixels at 96 per inch, scaled to the screen.
        SetDefaultRowHeight(TextHeight(QStringLiteral("Wg")) + 4);
        if (FMapping.Vertical() && ShowHeader())
            SetColWidths(0, 15 * TextWidth(QStringLiteral("W")));
    } catch (const std::exception &) {
        SetDefaultRowHeight(PixelsPerInch() * 24 / 96);
    }
    if (FMapping.Vertical() && ShowIndicator() && RowCount() > 0)
        SetRowHeights(0, DefaultRowHeight());
}

void TKVDBGridCore::RebuildColumns()
{
    // This destroys every TColumn, so pointers obtained from Columns() before the call must not be
    // used after it. The order starts over as 0, 1, 2 and so on, which discards earlier column
    // moves.
    FColumns.clear();
    FFieldOrder.clear();
    const int n = VisibleFieldCount();
    for (int i = 0; i < n; ++i) {
        FColumns.push_back(std::make_unique<TColumn>(this, i));
        FFieldOrder.append(i);
    }
}

void TKVDBGridCore::UpdateFocusCellText(int ACol, int ARow)
{
    if (!FShowFocusMarker)
        return;
    // The text is kept only for the focus marker, so with the marker off it is neither fetched nor
    // refreshed.
    FFocusCellText = GetEditText(ACol, ARow);
    InvalidateGrid();
}

void TKVDBGridCore::MoveFieldOrder(int FromIndex, int ToIndex)
{
    if (FMapping.Vertical())
        return;
    // The arguments are grid columns; taking off the indicator gives positions in FFieldOrder.
    // Moves onto the indicator or past the last field are ignored.
    const int a = FromIndex - IndicatorOffset();
    const int b = ToIndex - IndicatorOffset();
    if (FromIndex == ToIndex || a < 0 || b < 0 || a >= FFieldOrder.size() || b >= FFieldOrder.size())
        return;
    // Both lists must move alike, because click events look up FColumns by display position.
    // Moving 0 to 2 turns 0, 1, 2 into 1, 2, 0 in each; erasing first and then inserting at b
    // gives the same result as QList::move.
    FFieldOrder.move(a, b);
    if (a < static_cast<int>(FColumns.size()) && b < static_cast<int>(FColumns.size())) {
        std::unique_ptr<TColumn> column = std::move(FColumns[static_cast<size_t>(a)]);
        FColumns.erase(FColumns.begin() + a);
        FColumns.insert(FColumns.begin() + b, std::move(column));
    }
    InvalidateGrid();
}

// ---- selection ----

QByteArray TKVDBGridCore::BufferRowBookmark(int row) const
{
    if (!DataActive() || row < 0 || row >= FDataLink->RecordCount())
        return {};
    const int nOld = FDataLink->ActiveRecord();
    // The link can read only its active record, so that is pointed at the wanted row for a moment.
    // It has to be restored on both paths, including when GetBookmark throws, or the grid would go
    // on with the wrong record.
    FDataLink->SetActiveRecord(row);
    QByteArray bookmark;
    try {
        bookmark = FDataLink->DataSet()->GetBookmark();
    } catch (...) {
        FDataLink->SetActiveRecord(nOld);
        throw;
    }
    FDataLink->SetActiveRecord(nOld);
    return bookmark;
}

bool TKVDBGridCore::IsBufferRowSelected(int row) const
{
    // Leaving early matters here, as the bookmark below costs a switch of the active record for
    // each row asked about.
    if (!FMultiSelect || FSelectedRows.IsEmpty())
        return false;
    const QByteArray bookmark = BufferRowBookmark(row);
    return !bookmark.isEmpty() && IndexOfSelected(bookmark) >= 0;
}

void TKVDBGridCore::ToggleSelected(const QByteArray &Bookmark)
{
    if (FMultiSelect)
        FSelectedRows.Toggle(Bookmark);
}

void TKVDBGridCore::SetAnchor(int row)
{
    FAnchorRowNo = row;
    // A negative row removes the anchor.
    FHasAnchor = row >= 0;
}

void TKVDBGridCore::SelectBufferRange(int a, int b)
{
    if (!FMultiSelect)
        return;
    // Both ends are included and may come in either order: 5 and 2 add rows 2, 3, 4 and 5. Rows
    // already selected outside the range remain so.
    for (int r = std::min(a, b); r <= std::max(a, b); ++r)
        FSelectedRows.Add(BufferRowBookmark(r));
    InvalidateGrid();
}

// ---- field tests ----

bool TKVDBGridCore::IsKey(TField *Field) const
{
    if (!Field || !DataSource() || !DataSource()->DataSet())
        return false;
    return IsKeyField(FKeyFields, *Field);
}

bool TKVDBGridCore::IsRequired(TField *Field) const
{
    if (!Field)
        return false;
    // The field's own flag decides first and needs no data source; the grid's list of required
    // fields is consulted only while a data set is attached.
    if (Field->Required())
        return true;
    return DataSource() && DataSource()->DataSet() && IsRequiredField(FRequiredFields, *Field);
}

// ---- events ----

void TKVDBGridCore::DoCellClick(int ACol, int ARow)
{
    if (!OnCellClick || !DataActive())
        return;
    // The display position indexes the column list directly, as MoveFieldOrder reorders it too. A
    // cell outside the columns gives null and raises no event.
    if (TColumn *column = Columns()->Items(FMapping.DisplayPosition(ACol, ARow)))
        OnCellClick(column);
}

void TKVDBGridCore::DoTitleClick(int ACol, int ARow)
{
    if (!OnTitleClick)
        return;
    if (TColumn *column = Columns()->Items(FMapping.DisplayPosition(ACol, ARow)))
        OnTitleClick(column);
}

void TKVDBGridCore::DoColEnter(int ACol, int ARow)
{
    if (!OnColEnter)
        return;
    // The cell is stored before the flag goes up, since SelectedField reads these two values as
    // soon as FColEntering is set. The guard lowers the flag again even if the handler throws.
    FEnteringCol = ACol;
    FEnteringRow = ARow;
    TFlagGuard entering(FColEntering);
    OnColEnter(this);
}

// ---- properties ----

void TKVDBGridCore::SetTitleFont(const QFont &Value)
{
    FTitleFont = Value;
    // The zoomed fonts are refreshed before the repaint, so that it draws with the new title font.
    UpdateZoomFonts();
    InvalidateGrid();
}

void TKVDBGridCore::SetCheckBoxCenterAlign(bool Value)
{
    FCheckBoxCenterAlign = Value;
    InvalidateGrid();
}

void TKVDBGridCore::SetDrawGraphicContents(bool Value)
{
    FDrawGraphicContents = Value;
    InvalidateGrid();
}

void TKVDBGridCore::SetDrawMemoContents(bool Value)
{
    FDrawMemoContents = Value;
    InvalidateGrid();
}

void TKVDBGridCore::SetBooleanFields(const QStringList &Value)
{
    FBooleanFields = Value;
    InvalidateGrid();
}

void TKVDBGridCore::SetBackgroundColorIndex(TBackgroundColorIndex Value)
{
    if (Value == FBackgroundColorIndex)
        return;
    FBackgroundColorIndex = Value;
    InvalidateGrid();
}

void TKVDBGridCore::SetMarker(const QString &Value)
{
    FMarker.SetText(Value);
    InvalidateGrid();
}

void TKVDBGridCore::SetColorKey(TColor Value)
{
    if (Value == FColorKey)
        return;
    FColorKey = Value;
    InvalidateGrid();
}

void TKVDBGridCore::SetColorNotNull(TColor Value)
{
    if (Value == FColorNotNull)
        return;
    FColorNotNull = Value;
    InvalidateGrid();
}

void TKVDBGridCore::SetColorMarker(TColor Value)
{
    if (Value == FColorMarker)
        return;
    FColorMarker = Value;
    InvalidateGrid();
}

// ---- notifications ----

void TKVDBGridCore::InvalidateIndicatorLine(int Line)
{
    if (FMapping.Vertical())
        InvalidateCell(Line, 0);
    else
        InvalidateCell(0, Line);
}

void TKVDBGridCore::LinkActiveChanged()
{
    FModified = false;
    {
        // The editor is closed under FNavigating, before the columns and counts it belongs to are
        // replaced.
        TFlagGuard navigating(FNavigating);
        SetEditorMode(false);
    }
    // UpdateLayout does nothing without data, so the closed grid is shrunk here to one cell plus
    // the header or indicator line where shown. Selection and anchor go too, because their
    // bookmarks and rows belonged to the closed data set.
    if (!DataActive()) {
        FSelectedRows.Clear();
        FHasAnchor = false;
        FAnchorRowNo = -1;
        const bool bVertical = FMapping.Vertical();
        SetColCount((bVertical ? ShowHeader() : ShowIndicator()) ? 2 : 1);
        SetRowCount((bVertical ? ShowIndicator() : ShowHeader()) ? 2 : 1);
    }
    // The columns and field order come first because UpdateLayout places the current cell and
    // reads its field through them. The scroll bar call after it matters for a closed data set,
    // where UpdateLayout returns at once.
    RebuildColumns();
    UpdateLayout();
    UpdateScrollBar();
}

void TKVDBGridCore::LinkDataSetChanged()
{
    if (FUpdating || FLayoutLock != 0)
        return;
    // The counts precede the synchronisation, which refuses a record line beyond them.
    UpdateRowCount();
    SyncCurrentRecord();
    InvalidateGrid();
    UpdateScrollBar();
}

void TKVDBGridCore::LinkDataSetScrolled(int Distance)
{
    if (FLayoutLock != 0)
        return;
    UpdateRowCount();
    // A distance other than 0 means the buffer now holds other records, so every cell is stale.
    // With 0 only the active record moved, and repainting the indicator cells is enough.
    if (Distance != 0) {
        SyncCurrentRecord();
        InvalidateGrid();
    } else if (ShowIndicator()) {
        // The old line must be read before SyncCurrentRecord moves the current cell; the marker is
        // then erased there and drawn on the new line.
        const int nOld = CurrentRecordLine();
        SyncCurrentRecord();
        InvalidateIndicatorLine(nOld);
        const int nNew = FDataLink->ActiveRecord() + HeaderOffset();
        if (nNew != nOld)
            InvalidateIndicatorLine(nNew);
    } else {
        SyncCurrentRecord();
    }
    UpdateScrollBar();
}

void TKVDBGridCore::LinkRecordChanged(TField *Field)
{
    if (FUpdating)
        return;
    // A field means its value changed: the record's line is repainted and the grid marked as
    // modified. Null concerns the record as a whole, and only the indicator is redrawn.
    if (Field) {
        FModified = true;
        if (FMapping.Vertical())
            InvalidateCol(Col());
        else
            InvalidateRow(Row());
        // The open editor is reloaded only when it shows the changed field, so a change elsewhere
        // in the record leaves typed text alone.
        if (InplaceEditorVisible() && Field == CellField(Col(), Row()))
            ReloadEditorText();
    } else if (ShowIndicator()) {
        InvalidateIndicatorLine(CurrentRecordLine());
        InvalidateIndicatorLine(FDataLink->ActiveRecord() + HeaderOffset());
    }
}

void TKVDBGridCore::LinkUpdateData()
{
    FModified = false;
}

void TKVDBGridCore::LinkLayoutChanged()
{
    UpdateLayout();
    UpdateScrollBar();
}

void TKVDBGridCore::LinkEditingChanged()
{
    UpdateScrollBar();
    TDataSet *ds = FDataLink->DataSet();
    // Starting an insert drops the selection and its anchor, as the new record shifts the buffer
    // rows the anchor counts in.
    if (ds && ds->State() == dsInsert) {
        FSelectedRows.Clear();
        FHasAnchor = false;
        FAnchorRowNo = -1;
    }
    // An editor that is already open does not follow the data set by itself, so its read-only
    // state is worked out again.
    if (InplaceEditorVisible())
        SetEditorReadOnly(CurrentCellReadOnly());
}

// ---- form appearance ----

void ApplyDocumentGridOptions(TKVDBGridCore &Grid, const TKqOption &Option)
{
    // The font is changed on a copy and set in one go. An empty name or a size of 0 in the options
    // keeps what the grid already has.
    QFont font = Grid.Font();
    if (!Option.GenGridFontName.isEmpty())
        font.setFamily(Option.GenGridFontName);
    if (Option.GenGridFontSize > 0)
        font.setPointSize(Option.GenGridFontSize);
    Grid.SetFont(font);
    Grid.SetBooleanStyle(Option.DBBooleanStyle);
    // One option drives two switches: ctBoth turns on both labels and field names, and a value
    // other than the three tested turns both off.
    const TColumnTitleType titles = Option.ClipboardColumnTitleType;
    Grid.SetCopyLabel(titles == ctDisplayLabel || titles == ctBoth);
    Grid.SetCopyFieldName(titles == ctFieldName || titles == ctBoth);
    Grid.SetCopyHeaderColor(Option.ClipboardHeaderColor);
    Grid.SetCopyHeaderFontColor(Option.ClipboardHeaderFontColor);
    Grid.SetCopyNullFontColor(Option.ClipboardNullFontColor);
    Grid.SetCopyWithHTML(Option.ClipboardWithHtmlFormat);
    Grid.SetCopyHTMLFontName(Option.ClipboardHtmlFontName);
    Grid.SetCopyHTMLFontSize(Option.ClipboardHtmlFontSize);
    Grid.SetCopyOutputFrame(Option.ClipboardOutputFrame);
    Grid.SetCopyOutputNull(Option.ClipboardOutputNull);
    Grid.SetCopyTime0(Option.ClipboardCopyTime0);
    Grid.SetCopyAllString(Option.ClipBoardCopyAllString);
    Grid.SetNumericScale(Option.TableNumericScale);
    Grid.SetPasteEmptyCellToNull(Option.ClipboardPasteEmptyCellToNull);
}

void ApplyFormToKVDBGrid(TKVDBGridCore &Grid, const TKqOption &Option, int nScaledTitleFontSize)
{
    Grid.SetBackgroundColorIndex(Option.RSBackgroundColorIndex);
    Grid.SetMergeKeyDarkColorPct(Option.RSMergeKeyDarkColorPct);
    Grid.SetPasteSingleRowPost(Option.RSPasteSingleRowPost);
    Grid.SetUseCutConfirm(Option.RSUseCutConfirm);
    QFont title = Grid.TitleFont();
    title.setFamily(Option.GenGridFontName);
    // The title takes the size already scaled by the caller, whereas the cell font below uses the
    // option's own size; 0 or less leaves either size unchanged.
    if (nScaledTitleFontSize > 0)
        title.setPointSize(nScaledTitleFontSize);
    Grid.SetTitleFont(title);
    QFont font = Grid.Font();
    font.setFamily(Option.GenGridFontName);
    if (Option.GenGridFontSize > 0)
        font.setPointSize(Option.GenGridFontSize);
    Grid.SetFont(font);
}
