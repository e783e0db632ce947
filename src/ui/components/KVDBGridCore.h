#pragma once

#include "core/DataLink.h"
#include "core/FieldText.h"
#include "settings/OptionTypes.h"
#include "ui/components/KVDBGridCopy.h"
#include "ui/components/KVDBGridRules.h"
#include "ui/components/KVDBGridTextCopy.h"

#include <QFont>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TDataSource;
class TEncoding;
class TKVDBGridCore;
class TKqOption;

// Forwards the data set's notifications to its grid.
class TKVDBGridDataLink : public TDataLink
{
public:
    explicit TKVDBGridDataLink(TKVDBGridCore *grid)
        : FGrid(grid)
    {
    }

protected:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void DataSetScrolled(int distance) override;
    void RecordChanged(TField *field) override;
    void UpdateData() override;
    void LayoutChanged() override;
    void EditingChanged() override;

private:
    TKVDBGridCore *FGrid;
};

// One display position of the grid in horizontal orientation, bound to one
// visible field.
class TColumn
{
public:
    TColumn(TKVDBGridCore *grid, int fieldIndex)
        : FGrid(grid)
        , FFieldIndex(fieldIndex)
    {
    }

    int Width() const;
    void SetWidth(int Value);
    TField *Field() const;
    QString FieldName() const;
    bool Visible() const;
    void SetVisible(bool Value);
    TColumnButtonMode ButtonStyle() const { return FButtonStyle; }
    void SetButtonStyle(TColumnButtonMode Value);
    int FieldIndex() const { return FFieldIndex; }
    // The zoom anchor of the column's width.
    int AnchorWidth() const { return FAnchorWidth; }
    double AnchorZoom() const { return FAnchorZoom; }
    void SetAnchor(int Width, double Zoom)
    {
        FAnchorWidth = Width;
        FAnchorZoom = Zoom;
    }

private:
    int Position() const;

    TKVDBGridCore *FGrid;
    int FFieldIndex;
    TColumnButtonMode FButtonStyle = cbmAuto;
    int FAnchorWidth = 0;
    double FAnchorZoom = 0;
};

// Read-only view of the grid's columns.
class TColumns
{
public:
    explicit TColumns(const std::vector<std::unique_ptr<TColumn>> &columns)
        : FColumns(columns)
    {
    }
    // nullptr outside 0 .. Count - 1.
    TColumn *Items(int Index) const;
    int Count() const { return static_cast<int>(FColumns.size()); }

private:
    const std::vector<std::unique_ptr<TColumn>> &FColumns;
};

// The data grid's logic without widgets: the data link and its
// notifications, the orientation mapping, fields and columns, layout and
// row counts, the selection data and the grid's properties. The widget grid
// derives from it and supplies the grid surface below (lines, sizes, the
// current cell, repainting, measuring and the in-place editor).
class TKVDBGridCore
{
public:
    using TViewTextEvent = std::function<void(TKVDBGridCore *, TField *, QString &sViewText, TViewTextEventMode)>;
    using TColorChoiceEvent
        = std::function<void(TKVDBGridCore *, TDataSet *, TField *, TViewTextEventMode, TColor &Color)>;
    using TNotifyEvent = std::function<void(TKVDBGridCore *)>;
    using TPDBGridClickEvent = std::function<void(TColumn *)>;

    TKVDBGridCore();
    virtual ~TKVDBGridCore();
    TKVDBGridCore(const TKVDBGridCore &) = delete;
    TKVDBGridCore &operator=(const TKVDBGridCore &) = delete;

    // ---- the grid surface ----
    virtual int ColCount() const = 0;
    virtual void SetColCount(int Value) = 0;
    virtual int RowCount() const = 0;
    virtual void SetRowCount(int Value) = 0;
    virtual void SetFixedCols(int Value) = 0;
    virtual void SetFixedRows(int Value) = 0;
    virtual int Col() const = 0;
    virtual void SetCol(int Value) = 0;
    virtual int Row() const = 0;
    virtual void SetRow(int Value) = 0;
    virtual int ColWidths(int ACol) const = 0;
    virtual void SetColWidths(int ACol, int Value) = 0;
    virtual void SetRowHeights(int ARow, int Value) = 0;
    virtual int DefaultColWidth() const = 0;
    virtual void SetDefaultColWidth(int Value) = 0;
    virtual int DefaultRowHeight() const = 0;
    virtual void SetDefaultRowHeight(int Value) = 0;
    virtual int ClientWidth() const = 0;
    virtual int ClientHeight() const = 0;
    virtual int PixelsPerInch() const = 0;
    virtual void InvalidateCell(int ACol, int ARow) = 0;
    virtual void InvalidateRow(int ARow) = 0;
    virtual void InvalidateCol(int ACol) = 0;
    virtual void InvalidateGrid() = 0;
    // Widths and heights in the zoomed font (the title font for titles);
    // raise when there is nothing to measure with yet.
    virtual int TextWidth(const QString &Text) = 0;
    virtual int TextHeight(const QString &Text) = 0;
    virtual bool InplaceEditorVisible() const = 0;
    virtual void SetEditorMode(bool Value) = 0;
    virtual void ReloadEditorText() = 0;
    virtual void SetEditorReadOnly(bool Value) = 0;
    virtual QString GetEditText(int ACol, int ARow) = 0;
    virtual void UpdateEllipsisButton() = 0;
    // The record-axis scroll bar.
    virtual void UpdateScrollBar() { }
    // After the zoom fonts were rebuilt (the in-place editor follows them).
    virtual void ZoomFontsChanged() { }

    // ---- data ----
    TDataSource *DataSource() const;
    void SetDataSource(TDataSource *Value);
    TKVDBGridDataLink *DataLink() const { return FDataLink.get(); }
    TColumns *Columns() const { return FColumnsWrapper.get(); }
    int VisibleFieldCount() const;
    TField *VisibleField(int n) const;
    int DisplayToFieldIndex(int p) const;
    const QList<int> &FieldOrder() const { return FFieldOrder; }

    // ---- mapping ----
    const TKVDBGridMapping &Mapping() const { return FMapping; }
    TGridOrientation Orientation() const { return FMapping.Orientation; }
    void SetOrientation(TGridOrientation Value);
    bool ShowHeader() const { return FMapping.ShowHeader; }
    void SetShowHeader(bool Value);
    bool ShowIndicator() const { return FMapping.ShowIndicator; }
    void SetShowIndicator(bool Value);
    int IndicatorOffset() const { return FMapping.IndicatorOffset(); }
    int HeaderOffset() const { return FMapping.HeaderOffset(); }
    TField *CellField(int ACol, int ARow) const;
    int CellBufferRow(int ACol, int ARow) const;
    bool IsTitleCell(int ACol, int ARow) const { return FMapping.IsTitleCell(ACol, ARow); }
    bool IsIndicatorCell(int ACol, int ARow) const { return FMapping.IsIndicatorCell(ACol, ARow); }
    bool IsActiveRecordCell(int ACol, int ARow) const;
    // The in-place editor's rule: the current cell cannot be written.
    bool CurrentCellReadOnly() const;
    QString CellText(int ACol, int ARow) const;
    int BufferRowRecordNo(int r) const;
    TField *SelectedField() const;
    void SetSelectedField(TField *Value);

    // ---- layout ----
    void UpdateLayout();
    void UpdateRowCount();
    void SyncCurrentRecord();
    void UpdateRowHeights();
    void RebuildColumns();
    void UpdateFocusCellText(int ACol, int ARow);
    // After the grid moved a column from one grid column to another.
    void MoveFieldOrder(int FromIndex, int ToIndex);

    // ---- selection ----
    QList<QByteArray> SelectedRows() const { return FSelectedRows.Items(); }
    int SelectedCount() const { return FSelectedRows.Count(); }
    QByteArray BufferRowBookmark(int row) const;
    int IndexOfSelected(const QByteArray &Bookmark) const { return FSelectedRows.IndexOf(Bookmark); }
    bool IsBufferRowSelected(int row) const;

    // ---- copy and paste ----
    // The standard copy's texts of the records in pRows (bookmarks in list
    // order), or of every record when pRows is null; nothing when the data
    // link is inactive. The data set comes back to its record, its controls
    // enabled, also on an error.
    std::optional<TGridCopyTexts> CopyTextsH(const QList<QByteArray> *pRows, const QString &sTitle);
    std::optional<TGridCopyTexts> CopyTextsV(const QList<QByteArray> *pRows, const QString &sTitle);
    // The rows of a standard copy: the selection's bookmarks, or every record.
    std::optional<QList<QByteArray>> CopyRows(bool bSelectedOnly) const
    {
        return bSelectedOnly ? std::optional(FSelectedRows.Items()) : std::nullopt;
    }
    // One data cell of the HTML copy; Field may be null (no colour choice).
    QString HtmlTdTag(TDataSet *DataSet, TField *Field, TFieldType DataType, bool bIsNull, const QVariant &Value,
                      const QString &sText) const;
    // The style of the HTML header cells after the fixed part, the header cell
    // and the table's opening line.
    QString CopyHeaderStyle() const;
    QString HtmlHeaderCell(const QString &sText) const;
    QString HtmlTableLine() const;
    // CopyFieldName, but with CopyLabel only when a label differs from its
    // field's name.
    bool CopyFieldNameEffective(const QList<TField *> &Fields) const;
    // Visits the records of the text copies under the layout lock with the
    // data set's controls disabled: the selection's non-empty bookmarks in
    // list order (none without MultiSelect), or every record. Back to the
    // starting record, controls enabled, also on an error.
    void ForEachTextCopyRecord(bool bSelectedOnly, const std::function<void()> &Row);
    // Appends each line of tab-separated cells as a new record (nVelqFormatVersion
    // 1: the private block's escaped cells, -1: plain text). A cell the field
    // cannot take raises: posted records stay, the current one stays appended.
    void PasteFromString(const QString &sData, int nVelqFormatVersion);
    // Disables the data set's controls and visits each record of pRows (list
    // order) or every record; back to the starting record, controls enabled,
    // also on an error.
    void ForEachCopyRow(const QList<QByteArray> *pRows, const std::function<void()> &Row);

    // ---- text copies ----
    // The value conversion of the copies: the grid's binary, scale,
    // zero-date and Boolean settings.
    TGridValueFormat CopyValueFormat() const;
    // The text of one text copy as UTF-8 in blocks to be joined in order
    // (see TGridTextWriter::WriteUtf8Blocks), or nothing when it does not
    // apply: data link inactive, no visible field, or, for the horizontal
    // Markdown, UseClipBoardOperation off. The horizontal Markdown reads the
    // selection in list order (else every record) and the visible fields in
    // field order, its cells through OnViewTextEvent; the others read the
    // records of ForEachTextCopyRecord and the columns in display order. The
    // data set returns to its record and the layout lock to its level, also
    // when reading raises.
    std::optional<QByteArrayList> CopyText(TGridTextFormat Format, const TGridTextCopyOptions &Options);
    // The SQL literal of F's value in the current record as the INSERT copy
    // writes it without a connection's quoting.
    QString SQLValueStr(TField *F) const;

    // ---- field tests ----
    bool IsKey(TField *Field) const;
    bool IsRequired(TField *Field) const;
    bool IsBooleanField(TField *Field) const { return ::IsBooleanField(FBooleanFields, Field); }
    bool booleanValue(TField *Field) const { return BooleanValue(*Field); }

    // ---- events the mouse handling raises ----
    void DoCellClick(int ACol, int ARow);
    void DoTitleClick(int ACol, int ARow);
    void DoColEnter(int ACol, int ARow);

    // ---- properties ----
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool Value) { FMultiSelect = Value; }
    const QFont &TitleFont() const { return FTitleFont; }
    void SetTitleFont(const QFont &Value);
    virtual QFont Font() const = 0;
    virtual void SetFont(const QFont &Value) = 0;
    bool CheckBoxCenterAlign() const { return FCheckBoxCenterAlign; }
    void SetCheckBoxCenterAlign(bool Value);
    TBooleanStyle BooleanStyle() const { return FBooleanStyle; }
    void SetBooleanStyle(TBooleanStyle Value) { FBooleanStyle = Value; }
    bool DrawGraphicContents() const { return FDrawGraphicContents; }
    void SetDrawGraphicContents(bool Value);
    bool DrawMemoContents() const { return FDrawMemoContents; }
    void SetDrawMemoContents(bool Value);
    bool UseClipBoardOperation() const { return FUseClipBoardOperation; }
    void SetUseClipBoardOperation(bool Value) { FUseClipBoardOperation = Value; }
    const QString &KeyFields() const { return FKeyFields; }
    void SetKeyFields(const QString &Value) { FKeyFields = Value; }
    const QString &RequiredFields() const { return FRequiredFields; }
    void SetRequiredFields(const QString &Value) { FRequiredFields = Value; }
    const QStringList &BooleanFields() const { return FBooleanFields; }
    void SetBooleanFields(const QStringList &Value);
    QStringList &DefaultExpressions() { return FDefaultExpressions; }
    bool UsingZeroDate() const { return FUsingZeroDate; }
    void SetUsingZeroDate(bool Value) { FUsingZeroDate = Value; }
    TBackgroundColorIndex BackgroundColorIndex() const { return FBackgroundColorIndex; }
    void SetBackgroundColorIndex(TBackgroundColorIndex Value);
    int MergeKeyDarkColorPct() const { return FMergeKeyDarkColorPct; }
    void SetMergeKeyDarkColorPct(int Value) { FMergeKeyDarkColorPct = Value; }
    bool CopyChangeBackgroundColor() const { return FCopyChangeBackgroundColor; }
    void SetCopyChangeBackgroundColor(bool Value) { FCopyChangeBackgroundColor = Value; }
    const QString &Marker() const { return FMarker.Text(); }
    void SetMarker(const QString &Value);
    const TGridMarker &MarkerRule() const { return FMarker; }
    TColor ColorKey() const { return FColorKey; }
    void SetColorKey(TColor Value);
    TColor ColorNotNull() const { return FColorNotNull; }
    void SetColorNotNull(TColor Value);
    TColor ColorMarker() const { return FColorMarker; }
    void SetColorMarker(TColor Value);
    bool PasteAutoIncValueSet() const { return FPasteAutoIncValueSet; }
    void SetPasteAutoIncValueSet(bool Value) { FPasteAutoIncValueSet = Value; }
    bool PasteEmptyCellToNull() const { return FPasteEmptyCellToNull; }
    void SetPasteEmptyCellToNull(bool Value) { FPasteEmptyCellToNull = Value; }
    bool PasteSingleRowPost() const { return FPasteSingleRowPost; }
    void SetPasteSingleRowPost(bool Value) { FPasteSingleRowPost = Value; }
    bool CopyWithHTML() const { return FCopyWithHTML; }
    void SetCopyWithHTML(bool Value) { FCopyWithHTML = Value; }
    bool CopyLabel() const { return FCopyLabel; }
    void SetCopyLabel(bool Value) { FCopyLabel = Value; }
    bool CopyOutputFrame() const { return FCopyOutputFrame; }
    void SetCopyOutputFrame(bool Value) { FCopyOutputFrame = Value; }
    bool CopyOutputNull() const { return FCopyOutputNull; }
    void SetCopyOutputNull(bool Value) { FCopyOutputNull = Value; }
    bool CopyFieldName() const { return FCopyFieldName; }
    void SetCopyFieldName(bool Value) { FCopyFieldName = Value; }
    bool CopyTime0() const { return FCopyTime0; }
    void SetCopyTime0(bool Value) { FCopyTime0 = Value; }
    bool CopyAllString() const { return FCopyAllString; }
    void SetCopyAllString(bool Value) { FCopyAllString = Value; }
    bool CopyPreQuote() const { return FCopyPreQuote; }
    void SetCopyPreQuote(bool Value) { FCopyPreQuote = Value; }
    const QString &CopyHTMLFontName() const { return FCopyHTMLFontName; }
    void SetCopyHTMLFontName(const QString &Value) { FCopyHTMLFontName = Value; }
    const QString &CopyHTMLFontSize() const { return FCopyHTMLFontSize; }
    void SetCopyHTMLFontSize(const QString &Value) { FCopyHTMLFontSize = Value; }
    TColor CopyHeaderColor() const { return FCopyHeaderColor; }
    void SetCopyHeaderColor(TColor Value) { FCopyHeaderColor = Value; }
    TColor CopyHeaderFontColor() const { return FCopyHeaderFontColor; }
    void SetCopyHeaderFontColor(TColor Value) { FCopyHeaderFontColor = Value; }
    TColor CopyNullFontColor() const { return FCopyNullFontColor; }
    void SetCopyNullFontColor(TColor Value) { FCopyNullFontColor = Value; }
    TBinaryExpressionMode BinaryExpressionMode() const { return FBinaryExpressionMode; }
    void SetBinaryExpressionMode(TBinaryExpressionMode Value) { FBinaryExpressionMode = Value; }
    const TEncoding *BinaryEncoding() const { return FBinaryEncoding; }
    void SetBinaryEncoding(const TEncoding *Value) { FBinaryEncoding = Value; }
    bool NumericScale() const { return FNumericScale; }
    void SetNumericScale(bool Value) { FNumericScale = Value; }
    bool UseCutConfirm() const { return FUseCutConfirm; }
    void SetUseCutConfirm(bool Value) { FUseCutConfirm = Value; }
    int AdjustMaxWidthChar() const { return FAdjustMaxWidthChar; }
    void SetAdjustMaxWidthChar(int Value) { FAdjustMaxWidthChar = Value; }
    bool ShowWebColor() const { return FShowWebColor; }
    void SetShowWebColor(bool Value) { FShowWebColor = Value; }
    bool ShowFocusMarker() const { return FShowFocusMarker; }
    void SetShowFocusMarker(bool Value) { FShowFocusMarker = Value; }
    bool ZoomShortcut() const { return FZoomShortcut; }
    void SetZoomShortcut(bool Value) { FZoomShortcut = Value; }
    double Zoom() const { return FZoom; }
    void SetZoom(double Value);
    void ZoomIn();
    void ZoomOut();
    void ZoomReset();
    // The zoomed copies of Font and TitleFont the grid measures and draws with.
    const QFont &ZoomFont() const { return FZoomFont; }
    const QFont &ZoomTitleFont() const { return FZoomTitleFont; }
    void UpdateZoomFonts();
    // True when the key changed the zoom (and is consumed).
    bool HandleZoomKey(int Key, Qt::KeyboardModifiers Modifiers);
    // Ctrl with the wheel; true when the turn belongs to the zoom.
    bool HandleZoomWheel(int Delta, Qt::KeyboardModifiers Modifiers);
    static int TakeWheelSteps(int &Accumulator, int Delta);

    // ---- widths ----
    // Widths from the titles and the value texts of up to nMaxRecord + 1
    // records, read for at most about nTimeoutMs; needs an open data set.
    void AdjustWidth(int nMaxRecord, int nTimeoutMs);
    // The same for the column at one display position; raises when its field
    // is gone.
    void AdjustWidthColumn(int nColumn, int nMaxRecord, int nTimeoutMs);
    int ScaledColumnWidth(const TColumn &Column) const;
    void CaptureColumnAnchors();
    void ApplyColumnAnchors();
    // Order, widths and zoom anchors of the columns as one line; "" in
    // vertical orientation or without data. Writing a text that does not
    // fit the fields changes nothing.
    QString ColumnLayoutString();
    void SetColumnLayoutString(const QString &Value);
    const QString &FocusCellText() const { return FFocusCellText; }

    TViewTextEvent OnViewTextEvent;
    TColorChoiceEvent OnBkColorChoice;
    TNotifyEvent OnEditButtonClick;
    TNotifyEvent OnColEnter;
    TNotifyEvent OnColExit;
    TNotifyEvent OnZoomChange;
    TPDBGridClickEvent OnCellClick;
    TPDBGridClickEvent OnTitleClick;

    // ---- the data link's notifications ----
    void LinkActiveChanged();
    void LinkDataSetChanged();
    void LinkDataSetScrolled(int Distance);
    void LinkRecordChanged(TField *Field);
    void LinkUpdateData();
    void LinkLayoutChanged();
    void LinkEditingChanged();

protected:
    // Sets a flag for one operation and clears it on every way out.
    class TFlagGuard
    {
    public:
        explicit TFlagGuard(bool &flag)
            : m_flag(flag)
        {
            m_flag = true;
        }
        ~TFlagGuard() { m_flag = false; }
        TFlagGuard(const TFlagGuard &) = delete;
        TFlagGuard &operator=(const TFlagGuard &) = delete;

    private:
        bool &m_flag;
    };
    class TLockGuard
    {
    public:
        explicit TLockGuard(int &lock)
            : m_lock(lock)
        {
            ++m_lock;
        }
        ~TLockGuard() { --m_lock; }
        TLockGuard(const TLockGuard &) = delete;
        TLockGuard &operator=(const TLockGuard &) = delete;

    private:
        int &m_lock;
    };

    bool DataActive() const;
    // Selection changes of the mouse and keys.
    void ToggleSelected(const QByteArray &Bookmark);
    void SetAnchor(int row);
    // Adds every buffer row from a to b, both included.
    void SelectBufferRange(int a, int b);
    void InvalidateIndicatorLine(int Line);
    // The text of a value as measured for the widths; "" when it cannot be
    // produced.
    QString MeasureText(TField *Field);
    // Widens each column with a field to its widest value text in the scan.
    void ScanWidths(TDataSet &DataSet, const QList<TField *> &Fields, QList<int> &Widths, int nMaxRecord,
                    int nTimeoutMs, quint64 Start);
    // The record-axis line of the current record.
    int CurrentRecordLine() const { return FMapping.Vertical() ? Col() : Row(); }

    std::unique_ptr<TKVDBGridDataLink> FDataLink;
    std::vector<std::unique_ptr<TColumn>> FColumns;
    QList<int> FFieldOrder;
    std::unique_ptr<TColumns> FColumnsWrapper;
    TKVDBGridMapping FMapping;
    TSelectedRows FSelectedRows;
    int FAnchorRowNo = -1;
    bool FHasAnchor = false;

    bool FUpdating = false;
    bool FMoving = false;
    bool FColEntering = false;
    int FEnteringCol = 0;
    int FEnteringRow = 0;
    bool FNavigating = false;
    bool FModified = false;
    int FLayoutLock = 0;
    double FZoom = 100;
    QFont FTitleFont;
    QFont FZoomFont;
    QFont FZoomTitleFont;
    int FZoomWheelDelta = 0;
    TGridMarker FMarker;
    QString FFocusCellText;

    bool FReadOnly = false;
    bool FMultiSelect = false;
    bool FCheckBoxCenterAlign = true;
    TBooleanStyle FBooleanStyle = bsCheckBox;
    bool FDrawGraphicContents = true;
    bool FDrawMemoContents = true;
    bool FUseClipBoardOperation = true;
    QString FKeyFields;
    QString FRequiredFields;
    QStringList FBooleanFields;
    QStringList FDefaultExpressions;
    bool FUsingZeroDate = false;
    TBackgroundColorIndex FBackgroundColorIndex = bciBlue;
    int FMergeKeyDarkColorPct = 0;
    bool FCopyChangeBackgroundColor = false;
    TColor FColorKey = 0x00AACCFF;
    TColor FColorNotNull = 0x00DDFFFF;
    TColor FColorMarker = 0x0066FFFF;
    bool FPasteAutoIncValueSet = false;
    bool FPasteEmptyCellToNull = false;
    bool FPasteSingleRowPost = true;
    bool FCopyWithHTML = true;
    bool FCopyLabel = true;
    bool FCopyOutputFrame = true;
    bool FCopyOutputNull = true;
    bool FCopyFieldName = false;
    bool FCopyTime0 = false;
    bool FCopyAllString = false;
    bool FCopyPreQuote = false;
    QString FCopyHTMLFontName;
    QString FCopyHTMLFontSize;
    TColor FCopyHeaderColor = 0x00ADE787;
    TColor FCopyHeaderFontColor = clNone;
    TColor FCopyNullFontColor = 0x00C0C0C0;
    TBinaryExpressionMode FBinaryExpressionMode = bemHex;
    const TEncoding *FBinaryEncoding = nullptr;
    bool FNumericScale = true;
    bool FUseCutConfirm = true;
    int FAdjustMaxWidthChar = 100;
    bool FShowWebColor = true;
    bool FShowFocusMarker = false;
    bool FZoomShortcut = false;
};

// The grid's share of the form appearance: the RS options and the grid
// font; the title size comes scaled by the caller, the data font's size as
// stored.
void ApplyFormToKVDBGrid(TKVDBGridCore &Grid, const TKqOption &Option, int nScaledTitleFontSize);
// A document grid's font (the option's family and size over the grid's own),
// Boolean style, copy options (Clipboard*), numeric scale (TableNumericScale)
// and paste of empty cells, as the table and procedure windows take them at
// each activation.
void ApplyDocumentGridOptions(TKVDBGridCore &Grid, const TKqOption &Option);
