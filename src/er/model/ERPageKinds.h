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
    void Load(const QStringList &ssSource, int nStartLineNo) override;
    void Save(QStringList &ssSource, TERSaveMode SaveMode) const override;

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
    void Load(const QStringList &ssSource, int nStartLineNo) override;
    void Save(QStringList &ssSource, TERSaveMode SaveMode) const override;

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
