/*
 * Paints coloured page tabs and runs a drop-down list that previews the page under the mouse. Both
 * take their colours from a PageColor callback, and the list reports through OnPreview and
 * OnChoose. Open fills and places the list; it ends either with a choice, which hides it and calls
 * OnChoose, or with Close, which takes a running preview back by previewing -1. m_nPreviewed holds
 * the previewed row, or -1 for none.
 */
#include "er/editor/ERPageTabs.h"

#include "core/Logger.h"
#include "db/connection/KqDBException.h"
#include "ui/components/GDIPlusHelper.h"
#include "ui/components/KVDBGridPaint.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPainter>

namespace {

constexpr TColor kWhite = 0xFFFFFF;

} // namespace

TERPageTabBar::TERPageTabBar(QWidget *pParent)
    : QTabBar(pParent)
{
    SetTabWidth(100);
}

void TERPageTabBar::SetTabWidth(int nWidth)
{
    setStyleSheet(QStringLiteral("QTabBar::tab { width: %1px; } QTabBar::tab:selected { font-weight: bold; }")
                      .arg(nWidth));
}

void TERPageTabBar::paintEvent(QPaintEvent *pEvent)
{
    QTabBar::paintEvent(pEvent);
    if (!PageColor)
        return;
    QPainter Painter(this);
    const int nPpi = logicalDpiX();
    for (int i = 0; i < count(); ++i) {
        const TColor Color = PageColor(i);
        if (Color == kWhite || Color == clNone)
            continue;
        const QRect Tab = tabRect(i);
        // At 96 DPI the stripe is 2 pixels high and stands 2 pixels in from each side; max keeps
        // it at least one pixel high below 48 DPI.
        Painter.fillRect(QRect(Tab.left() + nPpi / 48, Tab.top() + 1, Tab.width() - nPpi / 24, std::max(1, nPpi / 48)),
            ColorToQColor(Color));
    }
}

TERPageTabList::TERPageTabList(QWidget *pParent)
    : QListWidget(pParent)
{
    setObjectName(QStringLiteral("lstTabList"));
    // Without tracking, moves arrive only while a button is held, and hovering would preview
    // nothing.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet(QStringLiteral("QListWidget::item { padding: 2px 4px 2px 8px; }"));
    // The page under it shows through.
    auto *pOpacity = new QGraphicsOpacityEffect(this);
    pOpacity->setOpacity(200.0 / 255.0);
    setGraphicsEffect(pOpacity);
    hide();
}

void TERPageTabList::Open(const QStringList &ssTabs, int nCurrent, const QWidget &Button)
{
    clear();
    m_nCurrent = nCurrent;
    m_nPreviewed = -1;
    for (int i = 0; i < ssTabs.size(); ++i) {
        auto *pItem = new QListWidgetItem(ssTabs.at(i), this);
        const TColor Color = PageColor ? PageColor(i) : clNone;
        if (Color != clNone) {
            pItem->setBackground(ColorToQColor(Color));
            pItem->setForeground(KVDBGridPaint::GrayValue(Color) > 128 ? Qt::black : Qt::white);
        }
        if (i == nCurrent) {
            QFont Bold = font();
            Bold.setBold(true);
            pItem->setFont(Bold);
        }
    }
    setCurrentRow(nCurrent);
    QWidget *pHolder = parentWidget();
    // The geometry is relative to the parent, so the button's lower edge is mapped into it. The
    // list hangs from there at the parent's right edge, its height limited to the room left below.
    const int nTop = Button.mapTo(pHolder, QPoint(0, Button.height())).y();
    const int nRow = ssTabs.isEmpty() ? fontMetrics().height() : sizeHintForRow(0);
    const int nFrame = 2 * frameWidth();
    const int nHeight = std::min(pHolder->height() - nTop, int(ssTabs.size()) * nRow + nRow / 4 + nFrame);
    const int nWidth = std::max(sizeHintForColumn(0) + nFrame + 16, 4 * Button.width());
    setGeometry(pHolder->width() - nWidth, nTop, nWidth, std::max(nRow, nHeight));
    raise();
    show();
    // Needed for the keys to arrive and for a later loss of focus to close the list.
    setFocus(Qt::PopupFocusReason);
}

void TERPageTabList::Close()
{
    if (!isVisible())
        return;
    hide();
    if (m_nPreviewed >= 0) {
        m_nPreviewed = -1;
        ShowPage(-1);
    }
}

// Answers true when no callback is set, so that Preview keeps the list open; false is kept for a
// preview that threw.
bool TERPageTabList::ShowPage(int nIndex)
{
    if (!OnPreview)
        return true;
    try {
        OnPreview(nIndex);
        return true;
    } catch (const std::exception &e) {
        // The preview is a courtesy: a page that cannot be shown only ends it.
        GlobalLogger().WriteError(QStringLiteral("Page preview: ") + ExceptionMessage(e));
        return false;
    }
}

void TERPageTabList::Preview(int nIndex)
{
    // Moves within one row end here, so a page is not shown again for each mouse event.
    if (nIndex == m_nPreviewed)
        return;
    m_nPreviewed = nIndex;
    setCurrentRow(nIndex);
    if (!ShowPage(nIndex)) {
        m_nPreviewed = -1;
        hide();
    }
}

void TERPageTabList::mouseMoveEvent(QMouseEvent *pEvent)
{
    QListWidget::mouseMoveEvent(pEvent);
    const QListWidgetItem *pItem = itemAt(pEvent->position().toPoint());
    // Over the empty part of the list the preview goes back to the page that was current on
    // opening.
    Preview(pItem ? row(pItem) : m_nCurrent);
}

void TERPageTabList::mouseReleaseEvent(QMouseEvent *pEvent)
{
    QListWidget::mouseReleaseEvent(pEvent);
    const QListWidgetItem *pItem = itemAt(pEvent->position().toPoint());
    if (!pItem || pEvent->button() != Qt::LeftButton)
        return;
    // Reset before hiding: hiding can take the focus away and so lead to Close, which would
    // otherwise send a preview of -1 ahead of the choice.
    m_nPreviewed = -1;
    hide();
    if (OnChoose)
        OnChoose(row(pItem));
}

void TERPageTabList::leaveEvent(QEvent *pEvent)
{
    QListWidget::leaveEvent(pEvent);
    Close();
}

void TERPageTabList::focusOutEvent(QFocusEvent *pEvent)
{
    QListWidget::focusOutEvent(pEvent);
    Close();
}

void TERPageTabList::keyPressEvent(QKeyEvent *pEvent)
{
    if (pEvent->key() == Qt::Key_Escape) {
        Close();
        return;
    }
    // The arrow keys move the current row through the base class without a preview; Enter then
    // chooses that row.
    if ((pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter) && currentRow() >= 0) {
        const int nRow = currentRow();
        m_nPreviewed = -1;
        hide();
        if (OnChoose)
            OnChoose(nRow);
        return;
    }
    QListWidget::keyPressEvent(pEvent);
}
