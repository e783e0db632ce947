/*
 * Adapts Qt's tab bar to a strip with an object per tab, optional fixed tab sizes and optional
 * painting by the owner. The object travels as the tab's data, so it moves and goes with its tab.
 * Size changes reach the layout through the size hints, and painting falls back to Qt's own unless
 * both OwnerDraw and OnDrawTab are set.
 */
#include "ui/components/TabControl.h"

#include "ui/components/DarkMode.h"
#include "ui/components/DarkPaintGeometry.h"
#include "ui/components/DarkPainters.h"
#include "ui/components/GDIPlusHelper.h"

#include <QPainter>

TTabControl::TTabControl(QWidget *pParent)
    : QTabBar(pParent)
{
    // Without this the tabs would stretch to fill the strip and a fixed width would not hold.
    setExpanding(false);
    setDrawBase(false);
    setUsesScrollButtons(false);
    setElideMode(Qt::ElideRight);
    setMouseTracking(true);
}

int TTabControl::AddTab(const QString &sText, QObject *pObject)
{
    InsertTab(count(), sText, pObject);
    return count() - 1;
}

void TTabControl::InsertTab(int nIndex, const QString &sText, QObject *pObject)
{
    // Taken before the insertion, which may shift it: with tab 2 selected, inserting at 1 selects
    // 3 and inserting at 4 keeps 2. At -1 the choice is left to Qt.
    const int nSelected = currentIndex();
    const int nAt = insertTab(nIndex, sText);
    setTabData(nAt, QVariant::fromValue(pObject));
    // A new tab does not take the selection, as in a plain list of tabs.
    if (nSelected >= 0)
        setCurrentIndex(nAt <= nSelected ? nSelected + 1 : nSelected);
}

void TTabControl::DeleteTab(int nIndex)
{
    if (nIndex >= 0 && nIndex < count())
        removeTab(nIndex);
}

QObject *TTabControl::TabObject(int nIndex) const
{
    // An index out of range has no data and gives null.
    return tabData(nIndex).value<QObject *>();
}

void TTabControl::SetTabIndex(int nIndex)
{
    setCurrentIndex(nIndex);
}

void TTabControl::SetTabWidth(int nWidth)
{
    m_nTabWidth = nWidth;
    updateGeometry();
    update();
}

void TTabControl::SetTabHeight(int nHeight)
{
    m_nTabHeight = nHeight;
    updateGeometry();
    update();
}

QSize TTabControl::tabSizeHint(int nIndex) const
{
    QSize size = QTabBar::tabSizeHint(nIndex);
    if (m_nTabWidth > 0)
        size.setWidth(m_nTabWidth);
    if (m_nTabHeight > 0)
        size.setHeight(m_nTabHeight);
    return size;
}

QSize TTabControl::minimumTabSizeHint(int nIndex) const
{
    // The same as the full hint, so tabs are not squeezed below the set width.
    return tabSizeHint(nIndex);
}

void TTabControl::paintEvent(QPaintEvent *pEvent)
{
    if (!OwnerDraw || !OnDrawTab) {
        QTabBar::paintEvent(pEvent);
        return;
    }
    QPainter painter(this);
    const bool bDark = IsDarkMarked(this);
    for (int i = 0; i < count(); ++i) {
        const bool bActive = i == currentIndex();
        QRect rect = tabRect(i);
        if (bDark) {
            // The dark face first; the owner draws on it with its fill colour.
            TColor fill = clNone;
            rect = DrawDarkTabShape(painter, this, rect, bActive, &fill);
            painter.setBrush(ColorToQColor(fill));
            painter.setPen(ColorToQColor(DarkTabTextColor(GetDarkModeColors(), bActive)));
        }
        // Saved for each tab, so what the owner changes on the painter does not carry over to the
        // next one.
        painter.save();
        OnDrawTab(painter, i, rect, bActive);
        painter.restore();
    }
}
