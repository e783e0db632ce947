#pragma once

#include <QTabBar>

#include <functional>

// A strip of tabs, each with a text and an object of the owner's (the main
// window keeps the child window there). Tabs may have a fixed width and
// height and may be drawn by the owner. Selecting by TabIndex fires no
// OnChange; the owner's changes come through ChangeTab of the tab strip.
class TTabControl : public QTabBar
{
    Q_OBJECT
public:
    explicit TTabControl(QWidget *pParent = nullptr);

    int TabCount() const { return count(); }
    int AddTab(const QString &sText, QObject *pObject = nullptr);
    void InsertTab(int nIndex, const QString &sText, QObject *pObject = nullptr);
    void DeleteTab(int nIndex);
    QString TabText(int nIndex) const { return tabText(nIndex); }
    QObject *TabObject(int nIndex) const;

    int TabIndex() const { return currentIndex(); }
    void SetTabIndex(int nIndex);

    // 0: as wide (high) as the text needs.
    int TabWidth() const { return m_nTabWidth; }
    void SetTabWidth(int nWidth);
    int TabHeight() const { return m_nTabHeight; }
    void SetTabHeight(int nHeight);

    // The tab at a client position; -1 for none.
    int IndexOfTabAt(int x, int y) const { return tabAt(QPoint(x, y)); }
    // A tab's client rectangle.
    QRect TabRect(int nIndex) const { return tabRect(nIndex); }

    // With OwnerDraw the owner paints each tab.
    bool OwnerDraw = false;
    std::function<void(QPainter &painter, int nIndex, const QRect &rect, bool bActive)> OnDrawTab;
    std::function<void()> OnChange;

protected:
    QSize tabSizeHint(int nIndex) const override;
    QSize minimumTabSizeHint(int nIndex) const override;
    void paintEvent(QPaintEvent *pEvent) override;

private:
    int m_nTabWidth = 0;
    int m_nTabHeight = 0;
};
