/*
 * Draws the cursor for a drag that copies and keeps it in a table keyed by index. ScreenCursor
 * finds it only between LoadDragCopyCursor and FreeDragCopyCursor; outside that span it answers
 * the arrow.
 */
#include "ui/components/DragCopyCursor.h"

#include <QBitmap>
#include <QHash>
#include <QPainter>
#include <QPolygon>

namespace {

QHash<int, QCursor> &CursorTable()
{
    static QHash<int, QCursor> table;
    return table;
}

} // namespace

QCursor ScreenCursor(int nIndex)
{
    return CursorTable().value(nIndex, QCursor(Qt::ArrowCursor));
}

QCursor CreateDragCopyCursor()
{
    // Two images of one bit: the shape (black where set) and the mask
    // (painted where set); white is shape clear, mask set.
    QBitmap shape(32, 32);
    QBitmap mask(32, 32);
    shape.fill(Qt::color0);
    mask.fill(Qt::color0);
    const QPolygon arrow({ { 0, 0 }, { 0, 15 }, { 4, 11 }, { 7, 18 }, { 9, 17 }, { 6, 10 }, { 11, 10 } });
    const QRect badge(12, 16, 10, 10);
    {
        QPainter m(&mask);
        m.setPen(Qt::color1);
        m.setBrush(Qt::color1);
        m.drawPolygon(arrow);
        m.drawRect(badge);
    }
    {
        // Only outlines go in here: the insides stay clear in the shape but set in the mask, so
        // they show white.
        QPainter s(&shape);
        s.setPen(Qt::color1);
        s.setBrush(Qt::NoBrush);
        s.drawPolygon(arrow);
        s.drawRect(badge);
        // The badge's centre is (16, 20), so the plus runs from y 18 to 23 and from x 14 to 19.
        s.drawLine(badge.center().x(), badge.top() + 2, badge.center().x(), badge.bottom() - 2);
        s.drawLine(badge.left() + 2, badge.center().y(), badge.right() - 2, badge.center().y());
    }
    return QCursor(shape, mask, 0, 0);
}

void LoadDragCopyCursor()
{
    CursorTable().insert(crDragCopy, CreateDragCopyCursor());
}

void FreeDragCopyCursor()
{
    CursorTable().remove(crDragCopy);
}
