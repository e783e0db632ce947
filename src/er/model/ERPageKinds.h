#pragma once

#include "er/model/ERObject.h"

#include <QStringList>

// Dash styles of lines and shape outlines.
enum TERLineType : quint8
{
    ltSolid,
    ltNone,
    ltDash,
    ltDashDot,
    ltDashDotDot
};

// The dash pattern of a line type in pen widths; empty for a solid line.
QList<qreal> ERDashPattern(TERLineType LineType);

// Terminators at the ends of a line.
enum TERLineTermType : quint8
{
    lttNone,
    lttRound,
    lttFillRound,
    lttAllow,
    lttFillAllow,
    lttDiamond,
    lttFillDiamond
};

// The figures of a shape.
enum TERShapeType : quint8
{
    stRectangle,
    stRoundRect,
    stEllipse,
    stRound,
    stCross,
    stStickMan,
    stAllowUpper,
    stAllowLower,
    stAllowLeft,
    stAllowRight,
    stDatabase,
    stMail,
    stWindow
};

// Where a shape's text stands.
enum TERTextAlign : quint8
{
    taLeftTop,
    taCenterTop,
    taRightTop,
    taLeftCenter,
    taCenterCenter,
    taRightCenter,
    taLeftBottom,
    taCenterBottom,
    taRightBottom
};

// A note box on one page. Comment is kept in its one-line form ("\n" a line
// break, "\\" a backslash).
class TERComment : public TERPageObject
{
public:
    explicit TERComment(TERDocument *Document);
    // The pixel box, and the text broken into display lines at the first
    // character that overflows the box.
    void Fit() override;
    void Draw(bool bIsFocus, bool bColor, bool bDraftMode) override;
    void Load(const QStringList &ssSource, int nStartLineNo) override;
    void Save(QStringList &ssSource, TERSaveMode SaveMode) const override;
    const QStringList &PStrings() const { return m_ssPStrings; }

    QString Comment;
    QString FontName = QStringLiteral("Tahoma");
    double FontSize = 9.0;
    bool FontBold = false;
    bool FontItalic = false;
    bool FontUnderline = false;
    TColor FontColor = 0;
    TColor LineColor = 0;
    TColor BkColor = 0xFFFFFF;

protected:
    // The display lines of the text, rebuilt by layout.
    QStringList m_ssPStrings;
};

// A straight segment on one page: its box is the start point (Left, Top)
// and the vector to the end point (Width, Height), either may be negative.
class TERLine : public TERPageObject
{
public:
    explicit TERLine(TERDocument *Document);
    void Draw(bool bIsFocus, bool bColor, bool bDraftMode) override;
    // The tests of the box that the segment spans, whichever way it runs.
    bool IsOnXY(float nX, float nY) const override;
    bool IsOnRange(float nX1, float nY1, float nX2, float nY2) const override;
    // 8 the end point, 1 the start point, 0 the segment, -1 nothing.
    int GetDragHandle(float nX, float nY) const override;
    // Handle 0 moves the segment, 1 the start point, 8 the end point; a
    // snapped drag puts the moved point on the grid.
    void Move(float nLastX, float nLastY, float nX, float nY, int &nHandle, bool bSnap) override;
    void Load(const QStringList &ssSource, int nStartLineNo) override;
    void Save(QStringList &ssSource, TERSaveMode SaveMode) const override;
    // Terminator size in pixels.
    double TermPixels() const;

    TColor LineColor = 0;
    int LineWidth = 1;
    TERLineType LineType = ltSolid;
    TERLineTermType StartLineTermType = lttNone;
    TERLineTermType EndLineTermType = lttNone;
    // Terminator size factor, 1 to 5.
    int TermSize = 3;
};

// A drawn figure on one page, with an optional text and picture.
class TERShape : public TERPageObject
{
public:
    explicit TERShape(TERDocument *Document);
    // The pixel box; a picture shape takes the height of its picture shown
    // at the box width.
    void Fit() override;
    void Draw(bool bIsFocus, bool bColor, bool bDraftMode) override;
    void Load(const QStringList &ssSource, int nStartLineNo) override;
    void Save(QStringList &ssSource, TERSaveMode SaveMode) const override;

    TERShapeType ShapeType = stRectangle;
    TColor LineColor = 0;
    int LineWidth = 1;
    TERLineType LineType = ltSolid;
    TColor BrushColor = 0xFFFFFF;
    // Fill opacity 0 .. 255.
    int BrushAlpha = 255;
    // Corner ellipse of a rounded rectangle, logical units.
    int RoundRectR = 30;
    QString Text;
    QString FontName = QStringLiteral("Tahoma");
    double FontSize = 9.0;
    bool FontBold = false;
    bool FontItalic = false;
    bool FontUnderline = false;
    TColor FontColor = 0;
    TERTextAlign TextAlign = taCenterCenter;
    QString ImageFileName;
};
