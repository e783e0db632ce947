#pragma once

#include "core/VelqError.h"
#include "ui/components/GridAxis.h"
#include "ui/components/InplaceEdit.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QFlags>
#include <QPointer>
#include <QRect>

#include <functional>

class QPainter;
class QScrollBar;

// A cell address or line outside the grid.
class EGridIndexError : public EVelqError
{
public:
    using EVelqError::EVelqError;
};

enum TGridOption : unsigned {
    goFixedVertLine = 1u << 0,
    goFixedHorzLine = 1u << 1,
    goVertLine = 1u << 2,
    goHorzLine = 1u << 3,
    goRangeSelect = 1u << 4,
    goDrawFocusSelected = 1u << 5,
    goRowSizing = 1u << 6,
    goColSizing = 1u << 7,
    goRowMoving = 1u << 8,
    goColMoving = 1u << 9,
    goEditing = 1u << 10,
    goTabs = 1u << 11,
    goRowSelect = 1u << 12,
    goAlwaysShowEditor = 1u << 13,
    goThumbTracking = 1u << 14,
};
Q_DECLARE_FLAGS(TGridOptions, TGridOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TGridOptions)

enum TGridDrawStateFlag : unsigned {
    gdSelected = 1u << 0,
    gdFocused = 1u << 1,
    gdFixed = 1u << 2,
};
Q_DECLARE_FLAGS(TGridDrawState, TGridDrawStateFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TGridDrawState)

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

struct TGridCoord
{
    int X = -1;
    int Y = -1;
    bool operator==(const TGridCoord &) const = default;
};

// Inclusive cell range, as the selection is kept.
struct TGridRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool Contains(int ACol, int ARow) const { return ACol >= Left && ACol <= Right && ARow >= Top && ARow <= Bottom; }
    bool operator==(const TGridRect &) const = default;
};

// What lies under a point: a cell, or a border that sizes a column or a row.
enum TGridHitKind { ghNone, ghCell, ghColSizing, ghRowSizing };
struct TGridHit
{
    TGridHitKind Kind = ghNone;
    int Col = -1; // the cell, or the column whose right border is hit
    int Row = -1; // the cell, or the row whose bottom border is hit
};

// Our own cell grid: fixed lines at the top and left stay put, the other lines
// scroll by whole lines. Only non-default line sizes are stored and only the
// visible cells are laid out and painted, so nothing costs more with RowCount.
// Coordinates are the viewport's logical pixels.
class TCustomGrid : public QAbstractScrollArea
{
    Q_OBJECT
public:
    using TDrawCellEvent = std::function<void(TCustomGrid *, int ACol, int ARow, const QRect &, TGridDrawState)>;
    using TSelectCellEvent = std::function<void(TCustomGrid *, int ACol, int ARow, bool &CanSelect)>;

    explicit TCustomGrid(QWidget *parent = nullptr);
    ~TCustomGrid() override;

    int ColCount() const { return m_Cols.Count; }
    void SetColCount(int Value);
    int RowCount() const { return m_Rows.Count; }
    void SetRowCount(int Value);
    int FixedCols() const { return m_Cols.Fixed; }
    void SetFixedCols(int Value);
    int FixedRows() const { return m_Rows.Fixed; }
    void SetFixedRows(int Value);

    int DefaultColWidth() const { return m_Cols.Default; }
    void SetDefaultColWidth(int Value);
    int DefaultRowHeight() const { return m_Rows.Default; }
    void SetDefaultRowHeight(int Value);
    int ColWidths(int ACol) const;
    void SetColWidths(int ACol, int Value);
    int RowHeights(int ARow) const;
    void SetRowHeights(int ARow, int Value);
    int GridLineWidth() const { return m_nGridLineWidth; }
    void SetGridLineWidth(int Value);

    int Col() const { return m_Current.X; }
    void SetCol(int Value);
    int Row() const { return m_Current.Y; }
    void SetRow(int Value);
    int TopRow() const { return m_Rows.First; }
    void SetTopRow(int Value);
    int LeftCol() const { return m_Cols.First; }
    void SetLeftCol(int Value);
    // Scrollable lines that fit wholly in the viewport from TopRow / LeftCol.
    int VisibleRowCount() const;
    int VisibleColCount() const;
    TGridRect Selection() const;
    void SetSelection(const TGridRect &Value);

    TGridOptions Options() const { return m_Options; }
    void SetOptions(TGridOptions Value);
    QColor FixedColor() const { return m_FixedColor; }
    void SetFixedColor(const QColor &Value);
    QColor Color() const { return m_Color; }
    void SetColor(const QColor &Value);
    TScrollStyle ScrollBars() const { return m_ScrollBars; }
    void SetScrollBars(TScrollStyle Value);

    // The cell's rectangle in the viewport; empty when the cell is not shown.
    QRect CellRect(int ACol, int ARow) const;
    TGridCoord MouseCoord(int X, int Y) const;
    TGridHit HitTest(int X, int Y) const;
    void InvalidateCell(int ACol, int ARow);
    void InvalidateRow(int ARow);
    void InvalidateCol(int ACol);
    void InvalidateGrid();

    bool EditorMode() const { return m_bEditorMode; }
    void SetEditorMode(bool Value);
    TInplaceEdit *InplaceEditor() const { return m_pInplaceEdit; }
    void ShowEditor();
    void HideEditor();

    // The painter of the frame being drawn; only valid inside DrawCell.
    QPainter *Canvas() const { return m_pCanvas; }

    TDrawCellEvent OnDrawCell;
    TSelectCellEvent OnSelectCell;
    // The owner's handlers of the grid's keys and clicks. OnKeyDown runs
    // before the grid's own handling of a key, also of one its cell editor
    // passes on; setting Key to 0 consumes it. OnMouseDown and OnDblClick run
    // after the grid's own handling.
    using TKeyEvent = std::function<void(TCustomGrid *, int &Key, Qt::KeyboardModifiers Shift)>;
    using TMouseEvent = std::function<void(TCustomGrid *, Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y)>;
    using TDblClickEvent = std::function<void(TCustomGrid *, int X, int Y)>;
    TKeyEvent OnKeyDown;
    TMouseEvent OnMouseDown;
    TDblClickEvent OnDblClick;
    // A key as the grid receives it: OnKeyDown, then KeyDown unless consumed.
    void DoKeyDown(int &Key, Qt::KeyboardModifiers Shift);

    // The hooks below are the ones subclasses override; they are public so the
    // in-place editor and tests can drive them as the grid's own events do.
    virtual bool CanEditShow();
    virtual bool CanEditModify();
    virtual QString GetEditText(int ACol, int ARow);
    virtual void SetEditText(int ACol, int ARow, const QString &Value);
    // Key is a Qt key code; setting it to 0 consumes the key.
    virtual void KeyDown(int &Key, Qt::KeyboardModifiers Shift);
    virtual void KeyUp(int &Key, Qt::KeyboardModifiers Shift);
    // A typed character; setting it to null consumes it.
    virtual void KeyPress(QChar &Key);

protected:
    virtual void DrawCell(int ACol, int ARow, const QRect &ARect, TGridDrawState AState);
    virtual bool SelectCell(int ACol, int ARow);
    virtual TInplaceEdit *CreateEditor();
    virtual void MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    virtual void MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    virtual void DblClick(int X, int Y);
    virtual void DoExit();
    // The wheel in steps of 120 units; the answer tells whether it was handled.
    virtual bool DoMouseWheel(Qt::KeyboardModifiers Shift, int WheelDelta, const QPoint &MousePos);
    virtual bool DoMouseWheelDown(Qt::KeyboardModifiers Shift, const QPoint &MousePos);
    virtual bool DoMouseWheelUp(Qt::KeyboardModifiers Shift, const QPoint &MousePos);
    virtual void DoMouseHWheel(Qt::KeyboardModifiers Shift, int WheelDelta, const QPoint &MousePos);
    virtual void TopLeftChanged() { }
    virtual void ColWidthsChanged() { }
    virtual void RowHeightsChanged() { }
    virtual void SizeChanged(int OldColCount, int OldRowCount);
    virtual void ColumnMoved(int FromIndex, int ToIndex);
    virtual void RowMoved(int FromIndex, int ToIndex);

    // Moves a line, its size and the current cell with it, then calls the
    // hook; the subclass moves its data there.
    void MoveColumn(int FromIndex, int ToIndex);
    void MoveRow(int FromIndex, int ToIndex);
    // Makes the cell current through SelectCell; false when refused.
    bool FocusCell(int ACol, int ARow, bool MoveAnchor);

    // A subclass may take one scroll bar for an axis of its own: the base then
    // never sets or moves it, and reports the bar's actions as scroll codes
    // 0 line back, 1 line on, 2 page back, 3 page on, 4 thumb released,
    // 5 thumb track, 6 first, 7 last (TrackPos is the slider's position).
    void OwnScrollBar(Qt::Orientation Orientation, bool Own = true);
    bool IsScrollBarOwned(Qt::Orientation Orientation) const;
    void SetOwnedScrollBar(int Minimum, int Maximum, int PageStep, int Position);
    virtual void OwnedScrollBarAction(int ScrollCode, int TrackPos);

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    friend class TInplaceEdit;

    enum TGridState { gsNormal, gsSelecting, gsColSizing, gsRowSizing, gsColMoving, gsRowMoving };

    TGridAxisView ColView() const;
    TGridAxisView RowView() const;
    void CheckCell(int ACol, int ARow, const char *What) const;
    void SetCount(TGridAxis &Axis, int Value);
    void SetFixed(TGridAxis &Axis, int Value);
    void SetDefaultSize(TGridAxis &Axis, int Value);
    void SetLineSize(TGridAxis &Axis, int Index, int Value, const char *What);
    void SetFirst(TGridAxis &Axis, int Value);
    void MoveLine(TGridAxis &Axis, int FromIndex, int ToIndex);
    void ClampCurrent();
    void ScrollToCurrent();
    void UpdateScrollBars();
    void UpdateEdit();
    void UpdateText();
    void ShowEditorChar(QChar Ch);
    void MoveCurrentBy(int dCol, int dRow, Qt::KeyboardModifiers Shift);
    void TabToNext(bool Forward);
    void OnScrollBarAction(int Action);
    void CheckExit();

    TGridAxis m_Cols { 5, 1, 1, 64, {} };
    TGridAxis m_Rows { 5, 1, 1, 24, {} };
    int m_nGridLineWidth = 1;
    TGridCoord m_Current { 1, 1 };
    TGridCoord m_Anchor { 1, 1 };
    TGridOptions m_Options = TGridOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect);
    QColor m_FixedColor;
    QColor m_Color;
    TScrollStyle m_ScrollBars = ssBoth;

    bool m_bEditorMode = false;
    QPointer<TInplaceEdit> m_pInplaceEdit;
    QPainter *m_pCanvas = nullptr;

    TGridState m_GridState = gsNormal;
    int m_nSizingIndex = -1;
    int m_nSizingOrigin = 0; // the line's start at the press
    int m_nMoveFrom = -1;
    int m_nMoveTo = -1;
    int m_nWheelDelta = 0;
    int m_nHWheelDelta = 0;
    TGridCoord m_EditCell;
    int m_nSizingStartSize = 0;
    bool m_bSyncingBars = false;

    bool m_bOwnsVert = false;
    bool m_bOwnsHorz = false;
    int m_nOwnedPos = 0;
};
