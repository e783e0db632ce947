#pragma once

#include "core/Colors.h"

#include <QListWidget>
#include <QTabBar>

#include <functional>

// The page tabs of a diagram window: a bar in the page's colour on top of
// each tab of a page that is not white, the selected tab's name in bold.
class TERPageTabBar : public QTabBar
{
    Q_OBJECT
public:
    explicit TERPageTabBar(QWidget *pParent = nullptr);

    // The colour of the page of a tab.
    std::function<TColor(int nIndex)> PageColor;
    // The tab width the strip lays its tabs out with.
    void SetTabWidth(int nWidth);

protected:
    void paintEvent(QPaintEvent *pEvent) override;
};

// The drop-down list of the pages under the page-list button: one item per
// tab, filled in its page's colour, the current tab's in bold. Moving the
// mouse over an item shows its page, a click goes to it, and leaving the
// list shows the current tab's page again.
class TERPageTabList : public QListWidget
{
    Q_OBJECT
public:
    explicit TERPageTabList(QWidget *pParent = nullptr);

    std::function<TColor(int nIndex)> PageColor;
    // A page shown while the mouse is over its item, or the current tab's
    // page again (-1).
    std::function<void(int nIndex)> OnPreview;
    // The page of the item clicked becomes current.
    std::function<void(int nIndex)> OnChoose;

    // Fills the list with the tab texts, selects the current tab, places
    // the list under the button at the right edge of its parent and shows it
    // with the focus.
    void Open(const QStringList &ssTabs, int nCurrent, const QWidget &Button);
    // Hides the list, showing the current tab's page again when a preview
    // is on.
    void Close();
    int CurrentTab() const { return m_nCurrent; }

protected:
    void mouseMoveEvent(QMouseEvent *pEvent) override;
    void mouseReleaseEvent(QMouseEvent *pEvent) override;
    void leaveEvent(QEvent *pEvent) override;
    void focusOutEvent(QFocusEvent *pEvent) override;
    void keyPressEvent(QKeyEvent *pEvent) override;

private:
    void Preview(int nIndex);
    // False when the page could not be shown (logged).
    bool ShowPage(int nIndex);

    int m_nCurrent = -1;
    int m_nPreviewed = -1;
};
