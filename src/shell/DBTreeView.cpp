/*
 * Shows the database tree and passes user input on through optional callbacks, while the delegate
 * paints what a plain tree row lacks. The view turns points into nodes through the model and gives
 * null where no node lies. The delegate lets Qt draw the row first and then adds the filter box or
 * the comment, and last the colour mark. Its size hint has to follow the same widths as its
 * painting, because the column is sized from it.
 */
#include "shell/DBTreeView.h"

#include "shell/DBTreeModel.h"
#include "shell/SqlExItem.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include <cmath>

TDBTreeView::TDBTreeView(QWidget *pParent)
    : QTreeView(pParent)
{
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    // Without tracking, move events arrive only while a button is held, and OnMouseMove would miss
    // plain hovering.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    // Qt measures one row and uses its height for the rest, so rows must not differ in height.
    setUniformRowHeights(true);
    setTextElideMode(Qt::ElideNone);
    header()->setStretchLastSection(false);
    // The column grows to the widest size hint instead of fitting the viewport; this is what makes
    // long comments reachable by scrolling.
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

TDBTreeModel *TDBTreeView::TreeModel() const
{
    // Gives null when no model is set or when it is of another class, such as a proxy; the callers
    // here check for that.
    return qobject_cast<TDBTreeModel *>(model());
}

TDBTreeNode *TDBTreeView::NodeAt(const QPoint &Pos) const
{
    return TreeModel() ? TreeModel()->NodeOf(indexAt(Pos)) : nullptr;
}

QRect TDBTreeView::TextRect(const TDBTreeNode *pNode) const
{
    if (!TreeModel() || !pNode)
        return {};
    const QModelIndex index = TreeModel()->IndexOf(pNode);
    const QRect item = visualRect(index);
    if (item.isEmpty())
        return {};
    // An icon takes its width plus 4 pixels, and the text starts 3 further on. With a row at 40
    // and 16-pixel icons the text begins at 63; without an icon, at 43.
    const int nIcon = index.data(Qt::DecorationRole).isNull() ? 0 : iconSize().width() + 4;
    const int nLeft = item.left() + nIcon + 3;
    return QRect(nLeft, item.top(), fontMetrics().horizontalAdvance(pNode->Text()) + 4, item.height());
}

TDBTreeNode *TDBTreeView::TopNode() const
{
    return NodeAt(QPoint(1, 1));
}

void TDBTreeView::mousePressEvent(QMouseEvent *pEvent)
{
    // Qt handles the press first, so the callback finds the selection already updated. A press on
    // empty space reports null.
    QTreeView::mousePressEvent(pEvent);
    if (OnMousePress)
        OnMousePress(NodeAt(pEvent->position().toPoint()));
}

void TDBTreeView::mouseMoveEvent(QMouseEvent *pEvent)
{
    QTreeView::mouseMoveEvent(pEvent);
    if (OnMouseMove)
        OnMouseMove(NodeAt(pEvent->position().toPoint()));
}

void TDBTreeView::keyPressEvent(QKeyEvent *pEvent)
{
    // Covers both the main and the keypad Enter. Without a callback or a current node the key goes
    // on to Qt's own handling.
    if ((pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter) && OnEnter && currentIndex().isValid()) {
        OnEnter();
        return;
    }
    // F5 with a modifier held is left to the base class.
    if (pEvent->key() == Qt::Key_F5 && pEvent->modifiers() == Qt::NoModifier && OnReload) {
        OnReload();
        return;
    }
    QTreeView::keyPressEvent(pEvent);
}

void TDBTreeView::paintEvent(QPaintEvent *pEvent)
{
    if (OnPaint)
        OnPaint(false);
    QTreeView::paintEvent(pEvent);
    if (OnPaint)
        OnPaint(true);
}

void TDBTreeDelegate::paint(QPainter *pPainter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const
{
    const auto *pModel = qobject_cast<const TDBTreeModel *>(Index.model());
    TDBTreeNode *pNode = pModel ? pModel->NodeOf(Index) : nullptr;
    TSqlExItem *pItem = pNode ? pNode->Data() : nullptr;
    auto *pFilter = dynamic_cast<TSqlExItemFilter *>(pItem);

    QStyleOptionViewItem option(Option);
    initStyleOption(&option, Index);
    if (pFilter)
        option.text.clear();
    QStyledItemDelegate::paint(pPainter, option, Index);
    if (!pItem)
        return;

    const QWidget *pWidget = Option.widget;
    const QStyle *pStyle = pWidget ? pWidget->style() : QApplication::style();
    // The style knows where icon and indentation end, so the additions line up with the text
    // whatever style is active.
    const QRect text = pStyle->subElementRect(QStyle::SE_ItemViewItemText, &option, pWidget);
    if (text.width() <= 0 || text.height() <= 0)
        return;
    // The painter is shared by the rows; pen, font and clip changed below have to be restored at
    // the end.
    pPainter->save();
    const bool bSelected = Option.state & QStyle::State_Selected;
    if (pFilter) {
        // The fallback is 12 line heights, 192 pixels for a 16-pixel font. sizeHint uses the same
        // rule, and the two must stay equal.
        const int nWidth = FilterBoxWidth ? FilterBoxWidth() : 12 * Option.fontMetrics.height();
        const QRect box(text.left(), text.top(), nWidth, text.height());
        pPainter->fillRect(box, Option.palette.color(QPalette::Base));
        pPainter->setPen(QPen(bSelected ? Option.palette.color(QPalette::Text) : QColor(Qt::gray), 1));
        // A one-pixel outline is drawn one pixel past the right and bottom of its rectangle, so it
        // is shrunk to stay in the box.
        pPainter->drawRect(box.adjusted(0, 0, -1, -1));
        const QString sFilter = Index.data(TDBTreeModel::FilterTextRole).toString();
        pPainter->setPen(sFilter.isEmpty() ? QColor(Qt::gray) : Option.palette.color(QPalette::Text));
        pPainter->setClipRect(box);
        pPainter->drawText(box.adjusted(3, 2, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                           sFilter.isEmpty() ? QStringLiteral("フィルタ") : sFilter);
        // Records where the box was last painted, in the painter's coordinates; it is out of date
        // once the row moves and until it is painted again.
        pFilter->Rect = box;
    } else {
        const QString sComment = pItem->GetComment();
        if (!sComment.isEmpty()) {
            QColor color = Option.palette.color(QPalette::Text);
            // CommentFont may also change the colour, which it receives by reference, so it has to
            // run before the pen is set.
            const QFont font = CommentFont ? CommentFont(Option.font, color) : Option.font;
            pPainter->setFont(font);
            pPainter->setPen(color);
            // The comment starts 8 pixels after the row text, measured in the row's font and not
            // in the comment's.
            const int nTextRight = text.left() + Option.fontMetrics.horizontalAdvance(option.text);
            pPainter->drawText(QRect(nTextRight + 8, text.top() + 1, 2000, text.height()),
                               Qt::AlignLeft | Qt::AlignVCenter, sComment);
        }
    }
    const QColor mark = Index.data(TDBTreeModel::ColorRole).value<QColor>();
    if (mark.isValid()) {
        const qreal dpi = pWidget && pWidget->screen() ? pWidget->screen()->logicalDotsPerInch() : 96.0;
        // Scales 5 pixels at 96 dpi: 192 dpi gives 10. The bar starts at 1 and is one less wide,
        // so it covers 4 or 9 pixels, and at least 1.
        const int nRight = std::max(2, int(std::lround(dpi * 5 / 96)));
        // The filter box's clip would otherwise hide the mark, which lies at the left edge outside
        // the box.
        pPainter->setClipping(false);
        pPainter->fillRect(QRect(1, Option.rect.top(), nRight - 1, Option.rect.height()), mark);
    }
    pPainter->restore();
}

QSize TDBTreeDelegate::sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const
{
    QSize size = QStyledItemDelegate::sizeHint(Option, Index);
    if (Index.data(TDBTreeModel::FilterLineRole).toBool()) {
        size.rwidth() += FilterBoxWidth ? FilterBoxWidth() : 12 * Option.fontMetrics.height();
        return size;
    }
    const QString sComment = Index.data(TDBTreeModel::CommentRole).toString();
    if (!sComment.isEmpty()) {
        // Needed only because the callback wants a colour to write to; measuring ignores it.
        QColor color;
        const QFont font = CommentFont ? CommentFont(Option.font, color) : Option.font;
        // Adds the 8-pixel gap that paint leaves before the comment and 4 pixels of room after it.
        size.rwidth() += 8 + QFontMetrics(font).horizontalAdvance(sComment) + 4;
    }
    return size;
}
