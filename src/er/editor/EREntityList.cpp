/*
 * Works out what the entity list shows and takes typed cells back into the entities, without
 * touching a widget. ListEntity filters the document's objects and orders them by SortKey; the
 * pointers it returns are the document's own objects, not copies. ApplyCell compares the text with
 * CellText before it changes anything, so leaving a cell as it was does not renew the entity's
 * time stamp.
 */
#include "er/editor/EREntityList.h"

#include "er/editor/ERViewMath.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERView.h"
#include "sql/SqlScanner.h"

#include <algorithm>

QList<TEREntity *> TEREntityList::ListEntity(
    const TERDocument &Document, const QString &sFilter, TEREntityListOrder Order)
{
    const QString sWanted = AsciiUpperCase(sFilter);
    struct TRow
    {
        QString sKey;
        TEREntity *Entity;
    };
    QList<TRow> rows;
    for (TERObject *Object : Document.Objects()) {
        auto *Entity = dynamic_cast<TEREntity *>(Object);
        if (!Entity || dynamic_cast<TERSubtype *>(Object))
            continue;
        // An entity drops out only when both names miss the filter; an empty filter drops none.
        if (!sWanted.isEmpty() && !AsciiUpperCase(Entity->LName()).contains(sWanted)
            && !AsciiUpperCase(Entity->PName()).contains(sWanted))
            continue;
        // Folded once per entity here, so that the comparisons of the sort need not do it again.
        rows.append({ AsciiUpperCase(SortKey(*Entity, Order)), Entity });
    }
    std::stable_sort(rows.begin(), rows.end(), [](const TRow &a, const TRow &b) { return a.sKey < b.sKey; });
    QList<TEREntity *> result;
    result.reserve(rows.size());
    for (const TRow &Row : rows)
        result.append(Row.Entity);
    return result;
}

QString TEREntityList::SortKey(const TEREntity &Entity, TEREntityListOrder Order)
{
    switch (Order) {
    case eloLName:
        // The tab sorts below the printable characters, so a name comes before its own extensions:
        // "AB" before "ABC", whatever physical names follow.
        return Entity.LName() + u'\t' + Entity.PName();
    case eloTag:
        return Entity.Tag + u'\t' + Entity.PName();
    case eloPName:
        break;
    }
    return Entity.PName();
}

QString TEREntityList::CellText(const TEREntity &Entity, TEREntityListColumn Column)
{
    switch (Column) {
    case elcLName:
        return Entity.LName();
    case elcPName:
        return Entity.PName();
    case elcTag:
        return Entity.Tag;
    case elcFixed:
        break;
    }
    return QString();
}

bool TEREntityList::ApplyCell(TEREntity &Entity, TEREntityListColumn Column, QString &sText, const QDateTime &Now)
{
    if (Column == elcFixed || SameTextAscii(sText, CellText(Entity, Column)))
        return false;
    switch (Column) {
    case elcLName:
        Entity.SetLName(sText);
        break;
    case elcPName:
        // An empty name would leave the entity unnamed for its relationships
        // and the DDL; another entity's name would make two of one.
        if (sText.isEmpty() || (Entity.Document() && Entity.Document()->SearchEntity(sText))) {
            sText = Entity.PName();
            return false;
        }
        Entity.SetPName(sText);
        break;
    case elcTag:
        Entity.Tag = sText;
        break;
    case elcFixed:
        return false;
    }
    Entity.ModifiedDateTime = Now.toLocalTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    return true;
}

QPoint TEREntityList::CenteringScroll(const TERPosition &PPosition, int nViewWidth, int nViewHeight)
{
    // A box at Left 500 in a view 800 wide gives 500 + 100 - 400 = 200. Near the page's edge the
    // result is negative; it is not limited here.
    return QPoint(TERViewMath::Round(PPosition.Left + TERViewMath::kMargin) - nViewWidth / 2,
        TERViewMath::Round(PPosition.Top + TERViewMath::kMargin) - nViewHeight / 2);
}
