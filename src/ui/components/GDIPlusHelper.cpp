/*
 * Draws and measures text on a borrowed painter and converts TColor values for it. The point and
 * coordinate overloads of DrawString both end in the rectangle one, which restores the font and
 * pen it changes.
 */
#include "ui/components/GDIPlusHelper.h"

#include <QFontMetricsF>
#include <QPainter>

TGPGraphics2::TGPGraphics2(QPainter &painter)
    : m_Painter(painter)
{
    // Set outside any save and restore here, so the hint stays on the caller's painter afterwards.
    m_Painter.setRenderHint(QPainter::TextAntialiasing);
}

void TGPGraphics2::DrawString(const QString &string_, const QFont &font, const QRectF &layoutRect, int stringFormat,
                              const QColor &brush)
{
    m_Painter.save();
    m_Painter.setFont(font);
    m_Painter.setPen(brush);
    m_Painter.drawText(layoutRect, stringFormat, string_);
    m_Painter.restore();
}

void TGPGraphics2::DrawString(const QString &string_, const QFont &font, const QPointF &origin, const QColor &brush)
{
    // Measuring against the painter's device makes the metrics follow its resolution, which may
    // differ from the screen's.
    const QFontMetricsF metrics(font, m_Painter.device());
    const QRectF box(origin, QSizeF(metrics.horizontalAdvance(string_) + 1, metrics.height()));
    // TextDontClip lets glyphs that reach beyond the measured box show whole.
    DrawString(string_, font, box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, brush);
}

void TGPGraphics2::DrawString(const QString &string_, const QFont &font, qreal X, qreal Y, const QColor &brush)
{
    DrawString(string_, font, QPointF(X, Y), brush);
}

qreal TGPGraphics2::StringWidth(const QString &sText, const QFont &GPFont) const
{
    return QFontMetricsF(GPFont, m_Painter.device()).boundingRect(QRectF(), Qt::TextSingleLine, sText).width();
}

qreal TGPGraphics2::StringHeight(const QString &sText, const QFont &GPFont) const
{
    return QFontMetricsF(GPFont, m_Painter.device()).boundingRect(QRectF(), Qt::TextSingleLine, sText).height();
}

quint32 ColorToGPColor(TColor Color, int nAlpha)
{
    const TColor rgb = ColorToRGB(Color);
    // Only the low 8 bits of the alpha count: 255 is opaque, while 256 wraps to 0.
    return quint32(nAlpha & 0xFF) << 24 | quint32(GetRValue(rgb)) << 16 | quint32(GetGValue(rgb)) << 8
        | quint32(GetBValue(rgb));
}

QColor ColorToQColor(TColor Color, int nAlpha)
{
    return QColor::fromRgba(ColorToGPColor(Color, nAlpha));
}
