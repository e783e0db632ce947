#pragma once

#include "ui/components/CustomGrid.h"
#include "ui/components/KVDBGridPaint.h"

class QPainter;
class TField;
class TKVDBGrid;

// Paints the data grid's cells with QPainter, clipped to each cell, by the
// rules of KVDBGridPaint: fixed cells with their chevron, data cells with
// their backgrounds, texts, marks and check boxes, and the grid lines.
class TKVDBGridPainter
{
public:
    TKVDBGridPainter(TKVDBGrid &Grid, QPainter &Painter, TGridOptions Options)
        : m_grid(Grid)
        , m_painter(Painter)
        , m_options(Options)
    {
    }

    // One whole cell but the OnDrawCell event.
    void DrawCell(int ACol, int ARow, const QRect &Rect, TGridDrawState State);
    // One data cell for the record the fields read.
    void DefaultDrawDataCell(const QRect &Rect, TField *Field, TGridDrawState State);
    // Fills a data cell's background; the answer is the colour used.
    TColor DrawBack(TField *Field, const QRect &Rect, TGridDrawState State, const QString &sText);
    void DrawCheckBox(TField *Field, Qt::Alignment Alignment, const QRect &Rect);

private:
    enum TSegmentMode { smPlain, smNumber, smHexPairs };

    void DrawFixedCell(int ACol, int ARow, const QRect &Rect, TGridDrawState State, bool bActiveLine);
    void DrawCellText(const QString &Text, const QRect &Rect, bool bLeftAligned, TSegmentMode Mode, TColor AltColor);
    // Draws one run at x and returns its width.
    int DrawTextSegment(const QString &Text, int x, const QRect &Rect, TSegmentMode Mode, TColor AltColor);
    void DrawLineBreak(KVDBGridPaint::TLineBreak Break, int x, const QRect &Rect);
    void DrawWebColorSwatch(const QRect &Rect, const QString &Text);
    void DrawNote(const QRect &Rect, int x, const QString &Note, bool bGray);
    void DrawChangedMark(TField *Field, const QRect &Rect);
    void DrawGridLines(const QRect &Rect, bool bFixed);
    int TextX(const QRect &Rect) const { return Rect.left() + 2; }
    int TextBaseline(const QRect &Rect) const;

    TKVDBGrid &m_grid;
    QPainter &m_painter;
    TGridOptions m_options;
    // The marker emphasised in this cell; emptied after its first overprint.
    bool m_bMarkerPending = false;
    bool m_bSelected = false;
    TColor m_textOnLight = 0;
    TColor m_textOnDark = KVDBGridPaint::kWhite;
};
