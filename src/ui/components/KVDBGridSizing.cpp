// The data grid's column widths, zoom and column layout string.
#include "core/DataSet.h"
#include "core/DataSource.h"
#include "core/Field.h"
#include "core/TickCount.h"
#include "core/VelqError.h"
#include "ui/components/KVDBGridCore.h"
#include "ui/components/KVDBGridPaint.h"
#include "ui/components/KVDBGridZoom.h"

namespace {

// Controls off and the current record kept for a scan; both come back on
// every way out.
class TScanGuard
{
public:
    // If GetBookmark throws, the object is not yet constructed and its destructor will not run, so
    // the constructor itself turns the controls back on before passing the exception along.
    explicit TScanGuard(TDataSet &DataSet)
        : m_dataSet(DataSet)
    {
        m_dataSet.DisableControls();
        try {
            m_bookmark = m_dataSet.GetBookmark();
        } catch (...) {
            m_dataSet.EnableControls();
            throw;
        }
    }
    ~TScanGuard()
    {
        try {
            if (!m_bookmark.isEmpty() && m_dataSet.BookmarkValid(m_bookmark))
                m_dataSet.GotoBookmark(m_bookmark);
        } catch (const std::exception &) {
            // The record may be gone; the controls must come back regardless.
        }
        m_dataSet.EnableControls();
    }
    // A copy would call EnableControls a second time for a single DisableControls.
    TScanGuard(const TScanGuard &) = delete;
    TScanGuard &operator=(const TScanGuard &) = delete;

private:
    TDataSet &m_dataSet;
    TBookmark m_bookmark;
};

} // namespace

// A value whose text cannot be made measures as an empty text, so one bad record does not end the
// width scan.
QString TKVDBGridCore::MeasureText(TField *Field)
{
    try {
        return KVDBGridPaint::ViewText(*this, *Field);
    } catch (const std::exception &) {
        return {};
    }
}

// Widths needs one entry per field and comes in holding the label widths; the scan only raises
// them. It leaves the data set on another record, so both callers hold a TScanGuard around it.
void TKVDBGridCore::ScanWidths(TDataSet &DataSet, const QList<TField *> &Fields, QList<int> &Widths,
                               int nMaxRecord, int nTimeoutMs, quint64 Start)
{
    const int nSwatch = DefaultRowHeight();
    int j = 0;
    DataSet.First();
    while (!DataSet.Eof()) {
        for (qsizetype i = 0; i < Fields.size(); ++i) {
            if (!Fields[i])
                continue;
            const QString text = MeasureText(Fields[i]);
            int w = TextWidth(text);
            // The swatch needs room beside the text, one default row height wide.
            if (FShowWebColor && KVDBGridZoom::HasColorSwatch(text))
                w += nSwatch;
            Widths[i] = std::max(Widths[i], w);
        }
        // The limit is tested after the record has been measured, so the first record counts even
        // when nMaxRecord is 0.
        if (j >= nMaxRecord)
            break;
        // The clock is read at records 0, 25, 50 and so on, not at each one. Start comes from the
        // caller, so the time spent before the scan counts too, and a negative timeout acts as 0.
        if (j % 25 == 0 && GetTickCount64() - Start > static_cast<quint64>(std::max(nTimeoutMs, 0)))
            break;
        ++j;
        DataSet.Next();
    }
}

void TKVDBGridCore::AdjustWidth(int nMaxRecord, int nTimeoutMs)
{
    const quint64 start = GetTickCount64();
    TDataSet &ds = *DataSource()->DataSet();
    const int w0 = TextWidth(QStringLiteral("0"));
    const int cap = FAdjustMaxWidthChar * w0;
    QList<TField *> fields;
    QList<int> widths;
    {
        TScanGuard guard(ds);
        for (const auto &column : FColumns) {
            TField *field = ds.FindField(column->FieldName());
            fields.append(field);
            // A column without a field still gets an entry, so that fields, widths and FColumns
            // share one index. Its 0 tells the last loop to leave that column's width alone.
            widths.append(field ? TextWidth(field->DisplayLabel()) : 0);
        }
        ScanWidths(ds, fields, widths, nMaxRecord, nTimeoutMs, start);
    }
    // Widths are set only after the guard has put the record and the controls back. With w0 = 7
    // and a limit of 100 characters the cap is 700: a widest text of 120 gives 127, one of 695
    // gives 700 and not 702.
    for (qsizetype i = 0; i < widths.size(); ++i)
        if (widths[i] != 0)
            FColumns[static_cast<size_t>(i)]->SetWidth(std::min(widths[i] + w0, cap));
}

void TKVDBGridCore::AdjustWidthColumn(int nColumn, int nMaxRecord, int nTimeoutMs)
{
    const quint64 start = GetTickCount64();
    TDataSet &ds = *DataSource()->DataSet();
    TColumn *column = Columns()->Items(nColumn);
    if (!column)
        throw EVelqError(QStringLiteral("Column index out of range: %1").arg(nColumn));
    const int w0 = TextWidth(QStringLiteral("0"));
    const int cap = FAdjustMaxWidthChar * w0;
    QList<int> widths;
    {
        TScanGuard guard(ds);
        TField *field = ds.FieldByName(column->FieldName());
        widths.append(TextWidth(field->DisplayLabel()));
        ScanWidths(ds, { field }, widths, nMaxRecord, nTimeoutMs, start);
    }
    // The margin here is one and a half zeros, rounded down: with w0 = 7 a widest text of 100
    // gives 100 + 7 + 3 = 110, if the cap allows it.
    column->SetWidth(std::min(widths[0] + w0 + w0 / 2, cap));
}

// ---- zoom ----

void TKVDBGridCore::SetZoom(double Value)
{
    const double x = KVDBGridZoom::ClampZoom(Value);
    if (KVDBGridZoom::SameZoom(x, FZoom))
        return;
    // Must run while FZoom still has the old value, because the capture compares the present
    // widths with what the anchors give at FZoom. ApplyColumnAnchors then needs the new value.
    CaptureColumnAnchors();
    FZoom = x;
    UpdateZoomFonts();
    UpdateRowHeights();
    ApplyColumnAnchors();
    if (DataActive() && FLayoutLock == 0)
        UpdateRowCount();
    UpdateEllipsisButton();
    InvalidateGrid();
    if (OnZoomChange)
        OnZoomChange(this);
}

void TKVDBGridCore::ZoomIn()
{
    SetZoom(FZoom + KVDBGridZoom::kZoomStep);
}

void TKVDBGridCore::ZoomOut()
{
    SetZoom(FZoom - KVDBGridZoom::kZoomStep);
}

void TKVDBGridCore::ZoomReset()
{
    // Drops a partly turned wheel notch, so that it does not count towards the first step after
    // the reset.
    FZoomWheelDelta = 0;
    SetZoom(100);
}

void TKVDBGridCore::UpdateZoomFonts()
{
    const int ppi = PixelsPerInch();
    // Both fonts are scaled from the unzoomed ones, not from the last zoomed ones, so rounding
    // does not add up over many steps.
    FZoomFont = KVDBGridZoom::FontWithHeight(
        Font(), KVDBGridZoom::ZoomFontHeight(KVDBGridZoom::FontHeight(Font(), ppi), FZoom));
    FZoomTitleFont = KVDBGridZoom::FontWithHeight(
        FTitleFont, KVDBGridZoom::ZoomFontHeight(KVDBGridZoom::FontHeight(FTitleFont, ppi), FZoom));
    ZoomFontsChanged();
}

// True means the key was used up, even when SetZoom found nothing to change.
bool TKVDBGridCore::HandleZoomKey(int Key, Qt::KeyboardModifiers Modifiers)
{
    if (!FZoomShortcut)
        return false;
    switch (KVDBGridZoom::ZoomKeyAction(Key, Modifiers)) {
    case KVDBGridZoom::zkaIn:
        ZoomIn();
        return true;
    case KVDBGridZoom::zkaOut:
        ZoomOut();
        return true;
    case KVDBGridZoom::zkaReset:
        ZoomReset();
        return true;
    case KVDBGridZoom::zkaNone:
        break;
    }
    return false;
}

bool TKVDBGridCore::HandleZoomWheel(int Delta, Qt::KeyboardModifiers Modifiers)
{
    if (!FZoomShortcut || !(Modifiers & Qt::ControlModifier))
        return false;
    // Small deltas add up until they make a step of 120. Two events of 80 give no step, then one
    // step with 40 left over. The event counts as handled in both cases.
    FZoomWheelDelta += Delta;
    while (FZoomWheelDelta > 119) {
        FZoomWheelDelta -= 120;
        ZoomIn();
    }
    while (FZoomWheelDelta < -119) {
        FZoomWheelDelta += 120;
        ZoomOut();
    }
    return true;
}

int TKVDBGridCore::TakeWheelSteps(int &Accumulator, int Delta)
{
    return KVDBGridZoom::TakeWheelSteps(Accumulator, Delta);
}

// ---- anchors ----

int TKVDBGridCore::ScaledColumnWidth(const TColumn &Column) const
{
    // A width of 120 anchored at zoom 100 becomes 180 at zoom 150. AnchorZoom is the divisor, so
    // the capture and apply loops test that it is positive before calling.
    return std::max(KVDBGridZoom::RoundHalfEven(Column.AnchorWidth() * FZoom / Column.AnchorZoom()), 1);
}

void TKVDBGridCore::CaptureColumnAnchors()
{
    if (FMapping.Vertical())
        return;
    for (size_t i = 0; i < FColumns.size() && static_cast<int>(i) + IndicatorOffset() < ColCount(); ++i) {
        TColumn &column = *FColumns[i];
        const int current = ColWidths(static_cast<int>(i) + IndicatorOffset());
        // The anchor stays as long as it explains the present width, and is replaced only when the
        // width was changed some other way. Anchoring anew at each zoom would drift: 101 at zoom
        // 100 shows as 61 at zoom 60, and 61 taken back to 100 would give 102.
        if (column.AnchorZoom() <= 0 || column.AnchorWidth() <= 0 || current <= 0
            || current != ScaledColumnWidth(column))
            column.SetAnchor(current, FZoom);
    }
}

void TKVDBGridCore::ApplyColumnAnchors()
{
    if (FMapping.Vertical())
        return;
    for (size_t i = 0; i < FColumns.size() && static_cast<int>(i) + IndicatorOffset() < ColCount(); ++i) {
        const TColumn &column = *FColumns[i];
        if (column.AnchorZoom() > 0 && column.AnchorWidth() > 0)
            SetColWidths(static_cast<int>(i) + IndicatorOffset(), ScaledColumnWidth(column));
    }
}

// ---- layout string ----

QString TKVDBGridCore::ColumnLayoutString()
{
    if (FMapping.Vertical() || !DataActive() || FFieldOrder.isEmpty())
        return {};
    // Brings the anchors up to date with widths changed since the last zoom, as the string stores
    // anchors and not screen widths.
    CaptureColumnAnchors();
    QStringList items;
    for (qsizetype i = 0; i < FFieldOrder.size(); ++i) {
        const TField *field = VisibleField(FFieldOrder[i]);
        if (!field) {
            // An empty item keeps the later items at their positions.
            items.append(QString());
            continue;
        }
        const TColumn *column = Columns()->Items(static_cast<int>(i));
        if (column && column->AnchorZoom() > 0)
            items.append(KVDBGridZoom::FormatColumnLayoutItem(field->FieldName(), column->AnchorWidth(),
                                                              column->AnchorZoom()));
        else
            items.append(KVDBGridZoom::FormatColumnLayoutItem(
                field->FieldName(), ColWidths(IndicatorOffset() + static_cast<int>(i)), 0));
    }
    return items.join(u',');
}

void TKVDBGridCore::SetColumnLayoutString(const QString &Value)
{
    if (Value.isEmpty() || FMapping.Vertical() || !DataActive())
        return;
    const QList<KVDBGridZoom::TColumnLayoutItem> items
        = KVDBGridZoom::ParseColumnLayout(Value, DefaultColWidth(), FZoom);
    const int n = VisibleFieldCount();
    // The string is taken whole or not at all: a wrong item count or an unknown field name returns
    // before anything has changed.
    if (n == 0 || items.size() != n)
        return;
    QList<int> order;
    for (const auto &item : items) {
        int index = -1;
        for (int k = 0; k < n && index < 0; ++k)
            if (VisibleField(k)->FieldName() == item.Name)
                index = k;
        if (index < 0)
            return;
        // The order holds indexes for VisibleField: with fields A, B, C the string order C, A, B
        // gives 2, 0, 1.
        order.append(index);
    }
    // Held while FFieldOrder and FColumns are rebuilt, as the two do not match in between.
    TLockGuard lock(FLayoutLock);
    FFieldOrder = order;
    // This destroys the old TColumn objects, so pointers to them must not be kept across this
    // call.
    FColumns.clear();
    for (qsizetype i = 0; i < items.size(); ++i) {
        FColumns.push_back(std::make_unique<TColumn>(this, order[i]));
        TColumn &column = *FColumns.back();
        column.SetAnchor(items[i].Width, items[i].Zoom);
        const int col = IndicatorOffset() + static_cast<int>(i);
        // A width of 0 or less is passed on as it is, because ScaledColumnWidth would raise it to
        // 1.
        if (col < ColCount())
            SetColWidths(col, items[i].Width > 0 ? ScaledColumnWidth(column) : items[i].Width);
    }
}
