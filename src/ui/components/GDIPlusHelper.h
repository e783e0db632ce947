#pragma once

#include "core/Colors.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;

// Anti-aliased text drawing and measuring over a painter, taking whole texts.
// The painter stays the caller's, bound for one drawing.
class TGPGraphics2
{
public:
    explicit TGPGraphics2(QPainter &painter);

    // Inside a layout rectangle with Qt alignment and wrapping flags.
    void DrawString(const QString &string_, const QFont &font, const QRectF &layoutRect, int stringFormat,
                    const QColor &brush);
    // With the text's top-left corner at the origin.
    void DrawString(const QString &string_, const QFont &font, const QPointF &origin, const QColor &brush);
    void DrawString(const QString &string_, const QFont &font, qreal X, qreal Y, const QColor &brush);
    // The bounding box of the whole text at (0, 0).
    qreal StringWidth(const QString &sText, const QFont &GPFont) const;
    qreal StringHeight(const QString &sText, const QFont &GPFont) const;

    QPainter &Painter() const { return m_Painter; }

private:
    QPainter &m_Painter;
};

// A colour (system colours resolved) as alpha << 24 | red << 16 | green << 8
// | blue.
quint32 ColorToGPColor(TColor Color, int nAlpha);
// The same as a QColor, for drawing.
QColor ColorToQColor(TColor Color, int nAlpha = 255);
