#pragma once

#include "er/model/ERTypes.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QGlyphRun>
#include <QString>

#include <memory>
#include <unordered_map>

class QImage;
class QPainter;

// A pen of the diagram: width in pixels (fractions allowed) and an optional
// dash pattern in pen widths (dash, gap, ...).
struct TERPen
{
    TColor Color = 0;
    float Width = 1;
    QList<qreal> Dash;
};

// A solid brush, or a horizontal linear gradient over GradientRect from
// Color on the left to Color2 on the right; Alpha is the opacity, 0 to 255.
struct TERBrush
{
    TColor Color = 0xFFFFFF;
    int Alpha = 255;
    bool bGradient = false;
    TColor Color2 = 0xFFFFFF;
    QRectF GradientRect;
};

// The style of a font beyond its family and size.
struct TERFontStyle
{
    bool bBold = false;
    bool bItalic = false;
    bool bUnderline = false;
};

// How text is laid out in a rectangle: horizontal and vertical alignment
// (near, centre, far), word wrapping unless bNoWrap, clipped to the
// rectangle unless bNoClip; bEllipsis ends a line that does not fit with an
// ellipsis.
struct TERStringFormat
{
    enum TAlignment : quint8
    {
        saNear,
        saCenter,
        saFar
    };
    TAlignment Alignment = saNear;
    TAlignment LineAlignment = saNear;
    bool bNoWrap = false;
    bool bNoClip = false;
    bool bEllipsis = false;
};

// The drawing surface the diagram objects paint on. Font sizes are points
// turned into pixels at the document's DPI (pixels = points x DPI / 72),
// whatever the resolution of the device underneath.
class TERGraphics
{
public:
    virtual ~TERGraphics() = default;

    virtual void SetFont(const QString &sFamily, double nPoints, int nDPI, TERFontStyle Style = {}) = 0;
    // How text is smoothed; kept for every font set afterwards.
    virtual void SetTextHint(TERAntiAliasType Hint) = 0;
    // The bounding box of the whole text in the current font: the widest
    // line, and the height of all its lines.
    virtual double StringWidth(const QString &sText) const = 0;
    virtual double StringHeight(const QString &sText) const = 0;
    // The text with the top-left of its first line box at the point.
    virtual void DrawString(const QString &sText, QPointF Point, TColor Color) = 0;
    // Into a layout rectangle.
    virtual void DrawString(const QString &sText, const QRectF &Rect, const TERStringFormat &Format, TColor Color) = 0;

    virtual void DrawLine(const TERPen &Pen, QPointF P1, QPointF P2) = 0;
    virtual void DrawRect(const TERPen &Pen, const QRectF &Rect) = 0;
    virtual void FillRect(const TERBrush &Brush, const QRectF &Rect) = 0;
    virtual void DrawEllipse(const TERPen &Pen, const QRectF &Rect) = 0;
    virtual void FillEllipse(const TERBrush &Brush, const QRectF &Rect) = 0;
    virtual void DrawPolygon(const TERPen &Pen, const QList<QPointF> &Points) = 0;
    virtual void FillPolygon(const TERBrush &Brush, const QList<QPointF> &Points) = 0;
    virtual void DrawPath(const TERPen &Pen, const QPainterPath &Path) = 0;
    virtual void FillPath(const TERBrush &Brush, const QPainterPath &Path) = 0;
    virtual void SetClip(const QRectF &Rect) = 0;
    virtual void ResetClip() = 0;
    // A small selection square centred on the point.
    virtual void DrawHandle(QPointF Point, TColor Color) = 0;
    // The picture scaled into the rectangle.
    virtual void DrawImage(const QImage &Image, const QRectF &Rect) = 0;
};

// Widths and shaped one-line texts per font (family, pixel size, text hint).
// A surface that is painted again and again (the editor's page) keeps one
// across its graphics objects, so a repaint shapes only texts it has not met.
class TERTextCache
{
private:
    friend class TERPainterGraphics;
    // A shaped one-line text: its glyphs, placed from the top-left of its
    // line box.
    struct TShapedLine
    {
        QList<QGlyphRun> Runs;
        double nAscent = 0;
    };
    // What is known of the texts of one font.
    struct TFontTexts
    {
        QHash<QString, double> Widths;
        QHash<QString, TShapedLine> Lines;
    };
    std::unordered_map<QString, TFontTexts> m_Fonts;
};

// The graphics over a painter its caller has begun (an image, a PDF writer,
// the editor's widget). The painter must outlive this object.
// A diagram sets the same few fonts and measures and draws the same texts
// over and over, and shaping text is the dearest part of a repaint: widths
// and laid-out one-line texts are kept per font (family, pixel size, text
// hint), and texts and lines wholly outside an image or widget are skipped.
// With no cache of its caller's it keeps its own.
class TERPainterGraphics : public TERGraphics
{
public:
    explicit TERPainterGraphics(QPainter &Painter, TERTextCache *pTextCache = nullptr);

    void SetFont(const QString &sFamily, double nPoints, int nDPI, TERFontStyle Style = {}) override;
    void SetTextHint(TERAntiAliasType Hint) override;
    double StringWidth(const QString &sText) const override;
    double StringHeight(const QString &sText) const override;
    void DrawString(const QString &sText, QPointF Point, TColor Color) override;
    void DrawString(const QString &sText, const QRectF &Rect, const TERStringFormat &Format, TColor Color) override;
    void DrawLine(const TERPen &Pen, QPointF P1, QPointF P2) override;
    void DrawRect(const TERPen &Pen, const QRectF &Rect) override;
    void FillRect(const TERBrush &Brush, const QRectF &Rect) override;
    void DrawEllipse(const TERPen &Pen, const QRectF &Rect) override;
    void FillEllipse(const TERBrush &Brush, const QRectF &Rect) override;
    void DrawPolygon(const TERPen &Pen, const QList<QPointF> &Points) override;
    void FillPolygon(const TERBrush &Brush, const QList<QPointF> &Points) override;
    void DrawPath(const TERPen &Pen, const QPainterPath &Path) override;
    void FillPath(const TERBrush &Brush, const QPainterPath &Path) override;
    void SetClip(const QRectF &Rect) override;
    void ResetClip() override;
    void DrawHandle(QPointF Point, TColor Color) override;
    void DrawImage(const QImage &Image, const QRectF &Rect) override;

private:
    using TTextCache = TERTextCache::TFontTexts;
    using TShapedLine = TERTextCache::TShapedLine;

    void UsePen(const TERPen &Pen);
    void UseBrush(const TERBrush &Brush);
    void ApplyFont();
    // True when the box (in the painter's coordinates) cannot touch a pixel
    // of the device.
    bool IsOutside(const QRectF &Box) const;

    QPainter &m_Painter;
    TERAntiAliasType m_TextHint = aaAntiAlias;
    QString m_sFamily;
    int m_nPixelSize = 0;
    TERFontStyle m_Style;
    // The font as last set on the painter, and its measures. The painter's
    // font belongs to this object while it lives.
    QFont m_Font;
    QFontMetricsF m_Metrics;
    TERTextCache m_OwnTextCache;
    TERTextCache &m_TextCaches;
    TTextCache *m_pTextCache = nullptr;
    // The device's pixels, empty when the device has no fixed size (a
    // picture grows with what is drawn on it).
    QRectF m_DeviceRect;
};

// Colours of the diagram: opaque RGB of a colour value, system colours
// resolved.
QColor ColorToGPColor(TColor Color);

// Adds an arc whose angles run clockwise from three o'clock, as the
// diagram's stored shapes give them.
void ERArcTo(QPainterPath &Path, const QRectF &Rect, double nStartAngle, double nSweepAngle);

// A rounded rectangle as one closed path: four quarter arcs of the corner
// box w x h, clockwise from the top-left.
QPainterPath RoundRectPath(const QRectF &Rect, double w, double h);
void DrawRoundRect(TERGraphics &Graphics, const TERPen &Pen, const QRectF &Rect, double w, double h);
void FillRoundRect(TERGraphics &Graphics, const TERBrush &Brush, const QRectF &Rect, double w, double h);

// The text wrapped into the part of Rect right of x and below y; nothing
// when no height is left there.
void DrawTextFrom(TERGraphics &Graphics, const QString &sText, double x, double y, TColor Color, const QRectF &Rect);
