/*
 * Connects the grid surface to the data set behind the data link: cell text is read from and
 * written to fields, and selecting a cell moves the data set to that cell's record. The flags
 * FUpdating, FMoving and FNavigating mark changes the grid makes itself, so that calls coming back
 * from them are not taken for user input. Layout changes end in refreshing the row count, the
 * scroll bar or the ellipsis button, which follows the current cell.
 */
#include "ui/components/KVDBGrid.h"

#include "core/DataSet.h"
#include "core/Field.h"
#include "ui/components/KVDBGridPainter.h"

#include <QEvent>
#include <QFontMetrics>
#include <QToolButton>

TKVDBGrid::TKVDBGrid(QWidget *parent)
    : TCustomGrid(parent)
    , FEllipsisButton(new QToolButton(viewport()))
{
    FEllipsisButton->setText(QStringLiteral("..."));
    FEllipsisButton->hide();
    connect(FEllipsisButton, &QToolButton::clicked, this, &TKVDBGrid::EllipsisButtonClick);
    FTitleFont = font();
    // Goes through this class's SetOptions, so the line flags are kept for the painter.
    SetOptions(TGridOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRowSizing | goColSizing
                            | goEditing | goTabs | goThumbTracking));
    SetScrollBars(ssBoth);
    TCustomGrid::SetColCount(2);
    TCustomGrid::SetRowCount(3);
    TCustomGrid::SetFixedRows(1);
    TCustomGrid::SetFixedCols(0);
    TCustomGrid::SetDefaultColWidth(80);
    TCustomGrid::SetDefaultRowHeight(20);
    resize(400, 160);
    UpdateZoomFonts();
    UpdateRowHeights();
}

TKVDBGrid::~TKVDBGrid()
{
    // The link goes first, so no notification reaches a half-destroyed grid.
    FDataLink.reset();
}

int TKVDBGrid::ClientWidth() const
{
    return viewport()->width();
}

int TKVDBGrid::ClientHeight() const
{
    return viewport()->height();
}

int TKVDBGrid::TextWidth(const QString &Text)
{
    return QFontMetrics(ZoomFont()).horizontalAdvance(Text);
}

int TKVDBGrid::TextHeight(const QString &Text)
{
    return QFontMetrics(ZoomFont()).boundingRect(Text).height();
}

bool TKVDBGrid::InplaceEditorVisible() const
{
    return InplaceEditor() && InplaceEditor()->isVisible();
}

void TKVDBGrid::ReloadEditorText()
{
    if (InplaceEditor())
        InplaceEditor()->UpdateContents();
}

void TKVDBGrid::SetEditorReadOnly(bool Value)
{
    if (InplaceEditor())
        InplaceEditor()->setReadOnly(Value);
}

QString TKVDBGrid::GetEditText(int ACol, int ARow)
{
    TField *field = CellField(ACol, ARow);
    if (!field)
        return {};
    QString text = FieldValueToText(*field, vtemAll, FBinaryExpressionMode, FBinaryEncoding, FNumericScale,
                                    FUsingZeroDate, FBooleanStyle);
    const TFieldType type = field->DataType();
    // The handler may replace the text of time values, so the editor starts with the same text
    // that SetEditText later compares against.
    if (OnViewTextEvent && (type == ftTime || type == ftDateTime || type == ftTimeStamp))
        OnViewTextEvent(this, field, text, vtemShort);
    return text;
}

void TKVDBGrid::SetEditText(int ACol, int ARow, const QString &Value)
{
    TField *field = CellField(ACol, ARow);
    // While the grid follows a move of the data set, the editor's text
    // belongs to the record left behind (it was written as it was typed).
    if (FUpdating || FNavigating || FMoving || FReadOnly || !field || field->ReadOnly())
        return;
    // Without this, text equal to what the cell already shows would put the data set into edit
    // state.
    if (Value == GetEditText(ACol, ARow))
        return;
    QString sValue = Value;
    const TFieldType type = field->DataType();
    // An empty text skips the date rules and reaches the field as it is.
    if ((type == ftDate || type == ftDateTime || type == ftTimeStamp) && !sValue.isEmpty())
        sValue = KVDBGridEdit::DateEditValue(sValue, FUsingZeroDate, FTodayClock ? FTodayClock() : Today());
    if (IsBooleanField(field) && FBooleanStyle == bsTF)
        sValue = KVDBGridEdit::BooleanTFEditValue(sValue);
    // Notifications raised by Edit or the assignment may lead back here; the flag makes such a
    // nested call return at the top.
    TFlagGuard updating(FUpdating);
    TDataSet *ds = FDataLink->DataSet();
    try {
        // Only a browsing data set is switched to editing; if it then is in neither edit nor
        // insert state, the value is not written.
        if (ds->State() == dsBrowse)
            ds->Edit();
        if (ds->State() == dsEdit || ds->State() == dsInsert) {
            field->SetAsString(sValue);
            FModified = true;
        }
    } catch (const std::exception &) {
        // A value the field refuses is dropped; the field keeps its value.
    }
}

void TKVDBGrid::SetOptions(TGridOptions Value)
{
    FOptionsBackup = Value;
    TCustomGrid::SetOptions(Value & ~TGridOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine));
    InvalidateGrid();
}

void TKVDBGrid::DrawCell(int ACol, int ARow, const QRect &ARect, TGridDrawState AState)
{
    // The painter gets the full option set, because the base grid's own options lack the line
    // flags.
    TKVDBGridPainter painter(*this, *Canvas(), FOptionsBackup);
    painter.DrawCell(ACol, ARow, ARect, AState);
    TCustomGrid::DrawCell(ACol, ARow, ARect, AState);
}

void TKVDBGrid::DefaultDrawDataCell(const QRect &Rect, TField *Field, TGridDrawState State)
{
    // There is a canvas only during painting, so a call at another time does nothing.
    if (!Canvas())
        return;
    TKVDBGridPainter painter(*this, *Canvas(), FOptionsBackup);
    painter.DefaultDrawDataCell(Rect, Field, State);
}

bool TKVDBGrid::SelectCell(int ACol, int ARow)
{
    // The data set is already being moved or the layout rebuilt, so the cell is accepted without
    // moving the record again.
    if (FMoving || FLayoutLock > 0)
        return true;
    if (IsTitleCell(ACol, ARow))
        return false;
    if (!DataActive())
        return true;
    TDataSet *ds = FDataLink->DataSet();
    const int r = CellBufferRow(ACol, ARow);
    // The cell has no record. It may be selected only when the active record lies outside the
    // window as well: 0 of 0 in an empty result passes, 2 of 5 does not.
    if (r < 0)
        return FDataLink->ActiveRecord() >= FDataLink->RecordCount();
    if (r != FDataLink->ActiveRecord()) {
        if (ds->State() == dsEdit || ds->State() == dsInsert) {
            // A record that cannot be posted keeps its editing state and the
            // current cell stays where it is.
            try {
                // True means the pending record was cancelled, not posted; the cell chosen before
                // that is then refused.
                if (PostOrCancelRow())
                    return false;
            } catch (const std::exception &) {
                return false;
            }
        }
        // MoveBy makes the grid follow the data set and may select cells itself; the flag lets
        // those calls pass at the top and keeps SetEditText from writing into the new record.
        TFlagGuard moving(FMoving);
        // The move is relative to the active record: from window row 2 to row 5 it is 3.
        ds->MoveBy(r - FDataLink->ActiveRecord());
    }
    // In vertical orientation the fields run down the rows, so there a change of row is what
    // leaves a field. Row and Col still give the old cell here.
    const bool bVertical = Mapping().Vertical();
    if ((bVertical ? ARow != Row() : ACol != Col())) {
        if (OnColExit)
            OnColExit(this);
        DoColEnter(ACol, ARow);
    }
    // Queued because the button is placed from Col and Row, which change only after this method
    // has accepted the cell.
    QMetaObject::invokeMethod(this, &TKVDBGrid::UpdateEllipsisButton, Qt::QueuedConnection);
    // A check box cell is toggled, not typed into, so the text editor is closed.
    if (IsCheckBoxCell(ACol, ARow))
        SetEditorMode(false);
    UpdateFocusCellText(ACol, ARow);
    return true;
}

void TKVDBGrid::ColumnMoved(int FromIndex, int ToIndex)
{
    MoveFieldOrder(FromIndex, ToIndex);
}

void TKVDBGrid::ColWidthsChanged()
{
    UpdateEllipsisButton();
    InvalidateGrid();
}

void TKVDBGrid::RowHeightsChanged()
{
    UpdateEllipsisButton();
    InvalidateGrid();
}

void TKVDBGrid::SizeChanged(int, int)
{
    // While the layout is locked the counts are still being changed, so the row count is left
    // alone.
    if (DataActive() && FLayoutLock == 0)
        UpdateRowCount();
}

void TKVDBGrid::TopLeftChanged()
{
    UpdateEllipsisButton();
    UpdateScrollBar();
}

void TKVDBGrid::resizeEvent(QResizeEvent *event)
{
    TCustomGrid::resizeEvent(event);
    if (DataActive() && FLayoutLock == 0) {
        UpdateRowCount();
        UpdateScrollBar();
    }
}

bool TKVDBGrid::event(QEvent *event)
{
    const bool bResult = TCustomGrid::event(event);
    // The zoom fonts are renewed before the row heights, so the rows are measured with the new
    // font.
    if (event->type() == QEvent::FontChange) {
        UpdateZoomFonts();
        UpdateRowHeights();
    }
    else if (event->type() == QEvent::ScreenChangeInternal)
        ScaleForPPI();
    return bResult;
}

void TKVDBGrid::ZoomFontsChanged()
{
    if (InplaceEditor())
        InplaceEditor()->setFont(ZoomFont());
}

void TKVDBGrid::ScaleForPPI()
{
    UpdateRowHeights();
}

void TKVDBGrid::UpdateEllipsisButton()
{
    bool bShow = false;
    const int c = Col();
    const int r = Row();
    if (DataActive() && !IsTitleCell(c, r) && !IsIndicatorCell(c, r)) {
        const TColumn *column = Columns()->Items(Mapping().DisplayPosition(c, r));
        const QRect rect = CellRect(c, r);
        // The button shows while any part of the cell is inside the client area; a cell scrolled
        // out completely hides it.
        if (column && column->ButtonStyle() == cbmEllipsis && !rect.isEmpty() && rect.right() > 0
            && rect.left() < ClientWidth() && rect.bottom() > 0 && rect.top() < ClientHeight()) {
            const int nSize = DefaultRowHeight();
            // The button sits just outside the cell: with a right edge at 179 and a default row
            // height of 20 it covers x 180 to 199.
            FEllipsisButton->setGeometry(rect.right() + 1, rect.top(), nSize, nSize);
            FEllipsisButton->raise();
            bShow = true;
        }
    }
    FEllipsisButton->setVisible(bShow);
}

void TKVDBGrid::EllipsisButtonClick()
{
    if (OnEditButtonClick)
        OnEditButtonClick(this);
    // The focus returns to the grid after the handler has run, so that the keys work on the cells
    // again.
    setFocus();
}
