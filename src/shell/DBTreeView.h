#pragma once

#include <QStyledItemDelegate>
#include <QTreeView>

#include <functional>

class TDBTreeModel;
class TDBTreeNode;

// The view of the database tree: reports mouse presses, moves, Enter and
// paints to the main window, which owns the behaviour.
class TDBTreeView : public QTreeView
{
    Q_OBJECT
public:
    explicit TDBTreeView(QWidget *pParent = nullptr);

    TDBTreeModel *TreeModel() const;
    // The node under a point of the viewport, or none.
    TDBTreeNode *NodeAt(const QPoint &Pos) const;
    // The rectangle of the node's text in viewport pixels (empty when the
    // node is not laid out).
    QRect TextRect(const TDBTreeNode *pNode) const;
    // The node drawn at the top of the viewport.
    TDBTreeNode *TopNode() const;

    std::function<void(TDBTreeNode *)> OnMousePress;
    std::function<void(TDBTreeNode *)> OnMouseMove;
    std::function<void()> OnEnter;
    // F5: the selected node is to be read anew.
    std::function<void()> OnReload;
    // Before painting (bAfter false) and after it.
    std::function<void(bool bAfter)> OnPaint;

protected:
    void mousePressEvent(QMouseEvent *pEvent) override;
    void mouseMoveEvent(QMouseEvent *pEvent) override;
    void keyPressEvent(QKeyEvent *pEvent) override;
    void paintEvent(QPaintEvent *pEvent) override;
};

// Draws a node's comment after its text, the colour mark of its database
// at the left edge, and a schema's filter line as an edit box.
class TDBTreeDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The width of the filter box, in pixels.
    std::function<int()> FilterBoxWidth;
    // The comment's look.
    std::function<QFont(const QFont &Base, QColor &Color)> CommentFont;

    void paint(QPainter *pPainter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override;
    // Wide enough for the comment or the filter box, so the view scrolls
    // sideways rather than cutting them off.
    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override;
};
