#include "ui/components/GDIPlusHelper.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

namespace {

// The RGB value of a colour; a system colour (top byte set, its index in the
// low byte) is read from the application palette.
TColor ResolvedColor(TColor Color)
{
    if (Color >= 0)
        return Color & 0xFFFFFF;
    struct TRole
    {
        int Index;
        QPalette::ColorGroup Group;
        QPalette::ColorRole Role;
    };
    static constexpr TRole roles[] = {
        { 5, QPalette::Active, QPalette::Base },          { 8, QPalette::Active, QPalette::Text },
        { 13, QPalette::Active, QPalette::Highlight },     { 14, QPalette::Active, QPalette::HighlightedText },
        { 15, QPalette::Active, QPalette::Button },        { 16, QPalette::Active, QPalette::Mid },
        { 17, QPalette::Disabled, QPalette::Text },        { 18, QPalette::Active, QPalette::ButtonText },
        { 20, QPalette::Active, QPalette::Light },
    };
    const QPalette palette = QGuiApplication::palette();
    QColor color = palette.color(QPalette::Active, QPalette::Window);
    for (const TRole &role : roles)
        if (role.Index == (Color & 0xFF))
            color = palette.color(role.Group, role.Role);
    return TColor(color.red() | color.green() << 8 | color.blue() << 16);
}

} // namespace

TGPGraphics2::TGPGraphics2(QPainter &painter)
    : m_Painter(painter)
{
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
    const QFontMetricsF metrics(font, m_Painter.device());
    const QRectF box(origin, QSizeF(metrics.horizontalAdvance(string_) + 1, metrics.height()));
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
    const quint32 rgb = quint32(ResolvedColor(Color));
    return quint32(nAlpha & 0xFF) << 24 | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}

QColor ColorToQColor(TColor Color, int nAlpha)
{
    return QColor::fromRgba(ColorToGPColor(Color, nAlpha));
}
