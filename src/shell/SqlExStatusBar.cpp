#include "shell/SqlExStatusBar.h"

#include "ui/components/DarkPainters.h"

#include <QPainter>

TSqlExStatusBar::TSqlExStatusBar(QWidget *pParent)
    : QStatusBar(pParent)
    , m_ssTexts(4)
    , m_nWidths { 100, 150, 150, 150 }
{
    setObjectName(QStringLiteral("StatusBar"));
    setSizeGripEnabled(false);
    setMinimumHeight(fontMetrics().height() + 6);
}

void TSqlExStatusBar::SetPanelText(int nIdx, const QString &sText)
{
    m_ssTexts[nIdx] = sText;
}

void TSqlExStatusBar::SetPanelWidth(int nIdx, int nWidth)
{
    m_nWidths[nIdx] = nWidth;
}

QRect TSqlExStatusBar::PanelRect(int nIdx) const
{
    int nLeft = 0;
    for (int i = 0; i < nIdx; ++i)
        nLeft += m_nWidths[i] + 2;
    return QRect(nLeft, 1, m_nWidths[nIdx], height() - 2);
}

void TSqlExStatusBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (IsDarkMarked(this)) {
        QList<QRect> panels;
        for (int i = 0; i < PanelCount(); ++i)
            panels << PanelRect(i);
        DrawDarkStatusBar(painter, rect(), panels, [&](int i, const QRect &panel) {
            if (OnPanelTextColor)
                painter.setPen(OnPanelTextColor(i));
            painter.setClipRect(panel);
            painter.drawText(panel.adjusted(4, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, m_ssTexts[i]);
            painter.setClipping(false);
        });
        return;
    }
    for (int i = 0; i < PanelCount(); ++i) {
        const QRect rect = PanelRect(i);
        painter.fillRect(rect, OnPanelBackground ? OnPanelBackground(i) : palette().button().color());
        painter.setPen(OnPanelTextColor ? OnPanelTextColor(i) : palette().windowText().color());
        painter.setClipRect(rect);
        painter.drawText(rect.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, m_ssTexts[i]);
        painter.setClipping(false);
    }
}
