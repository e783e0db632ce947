/*
 * Turns drawing calls into a list of records that a test can search afterwards. Drawing overrides
 * reduce their arguments to one TCall through Add, pens and brushes by way of AddPen and AddBrush,
 * and the list keeps the order of the calls. SetFont adds no record: it sets the font state that
 * the text measures use and that NoteFont copies into the text call just added. Of and Text read
 * the list back as copies.
 */
#pragma once

#include "er/model/ERGraphics.h"

#include <QList>
#include <QString>

// A drawing surface that keeps every call with its geometry and colours.
// Text measures are fixed: a character is half the font's pixel size wide,
// a line one pixel size high.
class TERRecordingGraphics : public TERGraphics
{
public:
    // One flat record serves all operations, so sOp decides which fields mean something. A "Line",
    // for example, fills P1, P2 and the pen fields and leaves Rect null.
    struct TCall
    {
        QString sOp;
        QString sText;
        QRectF Rect;
        QPointF P1;
        QPointF P2;
        TColor Color = 0;
        float nPenWidth = 0;
        QList<qreal> Dash;
        bool bGradient = false;
        TColor Color2 = 0;
        // Set for brush calls only; other calls keep 255.
        int nAlpha = 255;
        // The font of a text call.
        QString sFamily;
        TERFontStyle Style;
        double nFontPixels = 0;
    };

    QList<TCall> Calls;
    // Zero until the first SetFont, so text measured before that has no width and no height.
    double nPixelSize = 0;
    QString sFamily;
    TERFontStyle FontStyle;

    void Add(const QString &sOp, const QString &sText = {}, const QRectF &Rect = {}, QPointF P1 = {}, QPointF P2 = {},
        TColor Color = 0, float nPenWidth = 0, const QList<qreal> &Dash = {}, bool bGradient = false, TColor Color2 = 0)
    {
        TCall call;
        call.sOp = sOp;
        call.sText = sText;
        call.Rect = Rect;
        call.P1 = P1;
        call.P2 = P2;
        call.Color = Color;
        call.nPenWidth = nPenWidth;
        call.Dash = Dash;
        call.bGradient = bGradient;
        call.Color2 = Color2;
        Calls.append(call);
    }

    void SetFont(const QString &sName, double nPoints, int nDPI, TERFontStyle Style = {}) override
    {
        sFamily = sName;
        // A point is 1/72 inch: 9 points at 96 DPI give 9 * 96 / 72 = 12 pixels, and "abcd" then
        // measures 4 * 12 / 2 = 24 wide and 12 high.
        nPixelSize = nPoints * nDPI / 72.0;
        FontStyle = Style;
    }
    void SetTextHint(TERAntiAliasType) override {}
    double StringWidth(const QString &sText) const override { return sText.size() * nPixelSize / 2; }
    double StringHeight(const QString &) const override { return nPixelSize; }
    void DrawString(const QString &sText, QPointF Point, TColor Color) override
    {
        Add(QStringLiteral("Text"), sText, {}, Point, {}, Color);
        NoteFont();
    }
    void DrawString(const QString &sText, const QRectF &Rect, const TERStringFormat &Format, TColor Color) override
    {
        // The top left corner goes into P1 as well, so a test can read a text's position from P1
        // whichever overload drew it.
        Add(QStringLiteral("Text"), sText, Rect, Rect.topLeft(), {}, Color);
        NoteFont();
        LastFormat = Format;
    }
    void DrawLine(const TERPen &Pen, QPointF P1, QPointF P2) override
    {
        Add(QStringLiteral("Line"), {}, {}, P1, P2, Pen.Color, Pen.Width, Pen.Dash);
    }
    void DrawRect(const TERPen &Pen, const QRectF &Rect) override { AddPen(QStringLiteral("Rect"), Pen, Rect); }
    void FillRect(const TERBrush &Brush, const QRectF &Rect) override { AddBrush(QStringLiteral("FillRect"), Brush, Rect); }
    void DrawEllipse(const TERPen &Pen, const QRectF &Rect) override { AddPen(QStringLiteral("Ellipse"), Pen, Rect); }
    void FillEllipse(const TERBrush &Brush, const QRectF &Rect) override
    {
        AddBrush(QStringLiteral("FillEllipse"), Brush, Rect);
    }
    void DrawPolygon(const TERPen &Pen, const QList<QPointF> &Points) override
    {
        // Only the bounding box of the points is kept: a triangle (0,0), (10,0), (5,8) is recorded
        // as a 10 x 8 rectangle at the origin. Shapes with the same box look alike in the list.
        AddPen(QStringLiteral("Polygon"), Pen, QPolygonF(Points).boundingRect());
    }
    void FillPolygon(const TERBrush &Brush, const QList<QPointF> &Points) override
    {
        AddBrush(QStringLiteral("FillPolygon"), Brush, QPolygonF(Points).boundingRect());
    }
    void DrawPath(const TERPen &Pen, const QPainterPath &Path) override
    {
        AddPen(QStringLiteral("Path"), Pen, Path.boundingRect());
    }
    void FillPath(const TERBrush &Brush, const QPainterPath &Path) override
    {
        AddBrush(QStringLiteral("FillPath"), Brush, Path.boundingRect());
    }
    void SetClip(const QRectF &Rect) override { Add(QStringLiteral("Clip"), {}, Rect); }
    // Recorded as a call of its own, so the calls drawn under a clip are those between "Clip" and
    // "ResetClip" in Calls.
    void ResetClip() override { Add(QStringLiteral("ResetClip")); }
    void DrawHandle(QPointF Point, TColor Color) override
    {
        Add(QStringLiteral("Handle"), {}, {}, Point, {}, Color);
    }
    void DrawImage(const QImage &, const QRectF &Rect) override { Add(QStringLiteral("Image"), {}, Rect); }

    // The format of the last text drawn into a rectangle.
    TERStringFormat LastFormat;

    // Compares the whole name, so "Rect" does not bring in "FillRect".
    QList<TCall> Of(const QString &sOp) const
    {
        QList<TCall> result;
        for (const TCall &Call : Calls) {
            if (Call.sOp == sOp)
                result.append(Call);
        }
        return result;
    }
    // The first text call of exactly that text; an empty call when none.
    TCall Text(const QString &sText) const
    {
        for (const TCall &Call : Calls) {
            if (Call.sOp == QStringLiteral("Text") && Call.sText == sText)
                return Call;
        }
        // Its sOp is empty, which tells a miss from a recorded text.
        return {};
    }

private:
    void AddPen(const QString &sOp, const TERPen &Pen, const QRectF &Rect)
    {
        Add(sOp, {}, Rect, {}, {}, Pen.Color, Pen.Width, Pen.Dash);
    }
    void AddBrush(const QString &sOp, const TERBrush &Brush, const QRectF &Rect)
    {
        Add(sOp, {}, Rect, {}, {}, Brush.Color, 0, {}, Brush.bGradient, Brush.Color2);
        // Add takes no alpha, so it is written into the entry just appended; nothing may be added
        // in between.
        Calls.last().nAlpha = Brush.Alpha;
    }
    // Has to follow the Add of a text call directly: it stamps the last entry, and last() needs a
    // list that is not empty.
    void NoteFont()
    {
        Calls.last().sFamily = sFamily;
        Calls.last().Style = FontStyle;
        Calls.last().nFontPixels = nPixelSize;
    }
};
