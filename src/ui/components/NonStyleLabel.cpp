/*
 * A widget that paints its caption itself. Setters that can alter the text's size go through
 * Changed, while colour and alignment only repaint. paintEvent takes the possibly shortened text
 * from DisplayText and the layout flags from TextFlags, and sizeHint measures with the same flags
 * so that measuring and drawing agree.
 */
#include "ui/components/NonStyleLabel.h"

#include "ui/components/DarkMode.h"
#include "ui/components/NonStyleText.h"

#include <QFontMetrics>
#include <QPainter>

TNonStyleLabel::TNonStyleLabel(QWidget *parent)
    : QWidget(parent)
{
}

TNonStyleLabel::TNonStyleLabel(const QString &sCaption, QWidget *parent)
    : QWidget(parent)
    , m_sCaption(sCaption)
{
}

void TNonStyleLabel::Changed()
{
    // The layout must ask for the size hints again; a repaint alone would keep the old geometry.
    updateGeometry();
    update();
}

void TNonStyleLabel::SetCaption(const QString &Value)
{
    m_sCaption = Value;
    Changed();
}

void TNonStyleLabel::SetFontColor(const QColor &Value)
{
    m_clFontColor = Value;
    update();
}

void TNonStyleLabel::SetShowAccelChar(bool Value)
{
    m_bShowAccelChar = Value;
    Changed();
}

void TNonStyleLabel::SetEllipsisPosition(TEllipsisPosition Value)
{
    m_EllipsisPosition = Value;
    Changed();
}

void TNonStyleLabel::SetWordWrap(bool Value)
{
    m_bWordWrap = Value;
    Changed();
}

void TNonStyleLabel::SetAutoSize(bool Value)
{
    m_bAutoSize = Value;
    Changed();
}

void TNonStyleLabel::SetAlignment(Qt::Alignment Value)
{
    m_Alignment = Value;
    update();
}

int TNonStyleLabel::TextFlags() const
{
    int flags = int(m_Alignment);
    flags |= m_bWordWrap ? Qt::TextWordWrap : Qt::TextSingleLine;
    flags |= m_bShowAccelChar ? Qt::TextShowMnemonic : 0;
    // Tabs are expanded only when the text is drawn unshortened; auto-size overrides any ellipsis
    // here as it does in DisplayText.
    if (m_EllipsisPosition == epNone || m_bAutoSize)
        flags |= Qt::TextExpandTabs;
    return flags;
}

QString TNonStyleLabel::DisplayText(int nWidth, int nHeight) const
{
    QString text = m_sCaption;
    if (m_bShowAccelChar == false)
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    if (text.isEmpty() || m_EllipsisPosition == epNone || m_bAutoSize)
        return text;
    const QFontMetrics metrics(font());
    if (m_bWordWrap && (m_EllipsisPosition == epEndEllipsis || m_EllipsisPosition == epWordEllipsis)) {
        // Leaves room for the dots on the last line; at least 1 keeps the rectangle valid in a
        // very narrow label.
        const int nNarrowed = std::max(1, nWidth - metrics.horizontalAdvance(QStringLiteral("...")));
        const int flags = TextFlags();
        return NonStyleWordEllipsis(
            text,
            [&](const QString &candidate) {
                return metrics.boundingRect(QRect(0, 0, nNarrowed, 0), flags, candidate).height();
            },
            nHeight, metrics.height());
    }
    // A path loses its middle, so its start and file name stay visible; the other kinds lose their
    // end.
    const Qt::TextElideMode mode = m_EllipsisPosition == epPathEllipsis ? Qt::ElideMiddle : Qt::ElideRight;
    return metrics.elidedText(text, mode, nWidth, m_bShowAccelChar ? Qt::TextShowMnemonic : 0);
}

QSize TNonStyleLabel::sizeHint() const
{
    const QString text = NonStyleMeasureText(m_sCaption, m_bShowAccelChar, true);
    const QFontMetrics metrics(font());
    // Wrapped text is measured at the label's present width; without one, or unwrapped, the large
    // width stands for no limit.
    const int nWidth = m_bWordWrap && width() > 0 ? width() : 10000;
    return metrics.boundingRect(QRect(0, 0, nWidth, 0), TextFlags(), text).size();
}

QSize TNonStyleLabel::minimumSizeHint() const
{
    // Without auto-size a layout may shrink the label to nothing.
    return m_bAutoSize ? sizeHint() : QSize(0, 0);
}

void TNonStyleLabel::paintEvent(QPaintEvent *)
{
    const QString text = DisplayText(width(), height());
    if (text.isEmpty())
        return;
    QPainter painter(this);
    painter.setFont(font());
    const int flags = TextFlags();
    if (!isEnabled() && IsSystemStyleActive()) {
        // The light copy, one pixel right and down, must come first so that the dark text lies
        // over it.
        painter.setPen(palette().color(QPalette::Light));
        painter.drawText(rect().translated(1, 1), flags, text);
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawText(rect(), flags, text);
        return;
    }
    // The Active group is named explicitly, so the colour stays the same in an inactive window or
    // a disabled label.
    painter.setPen(m_clFontColor.isValid() ? m_clFontColor : palette().color(QPalette::Active, QPalette::WindowText));
    painter.drawText(rect(), flags, text);
}
