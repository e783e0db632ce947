#pragma once

#include <QDateTime>
#include <QList>
#include <QPoint>
#include <QString>

class TERDocument;
class TEREntity;
class TERPosition;

// The orders of the entity list, as its drop-down offers them.
enum TEREntityListOrder
{
    eloPName,
    eloLName,
    eloTag
};

// The columns of the entity list's grid.
enum TEREntityListColumn
{
    elcFixed,
    elcLName,
    elcPName,
    elcTag
};

// What the entity list does apart from its window: which entities it shows
// in which order, how a cell typed by the user is taken into an entity, and
// where the diagram scrolls to show one.
class TEREntityList
{
public:
    // Entities and views (subtypes never) whose logical name, else physical
    // name, holds the filter, a-z folded to upper case only; the tag is not
    // searched. Sorted by the order's key in character code order with a-z
    // folded, ties in document order.
    static QList<TEREntity *> ListEntity(const TERDocument &Document, const QString &sFilter, TEREntityListOrder Order);
    // The sort key: the physical name; the logical or tag, a tab and the
    // physical name.
    static QString SortKey(const TEREntity &Entity, TEREntityListOrder Order);

    // Takes a cell's text into the entity; a text differing only in the case
    // of a-z is no change. A physical name that another entity, view or
    // subtype holds, or an empty one, is refused: sText gets the entity's
    // name back. A change stamps ModifiedDateTime with Now in local
    // "yyyyMMddHHmmss". True when the entity changed.
    static bool ApplyCell(TEREntity &Entity, TEREntityListColumn Column, QString &sText, const QDateTime &Now);
    // The entity's text shown in a column.
    static QString CellText(const TEREntity &Entity, TEREntityListColumn Column);

    // The horizontal and vertical scroll positions that put the drawn box's
    // top-left corner plus the page margin of 100 pixels in the middle of a
    // visible area of the given size.
    static QPoint CenteringScroll(const TERPosition &PPosition, int nViewWidth, int nViewHeight);
};
