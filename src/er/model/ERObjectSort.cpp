/*
 * Reorders an object list in place, by a text key or by dependency. The key sorts differ only in
 * the lambda that reads an entity's key; relations build their own, and one stable sort serves
 * both. The dependency sort starts from the PName order and then puts child entities before their
 * parents.
 */
#include "core/Utils.h"
#include "er/model/EREntity.h"
#include "er/model/ERObject.h"
#include "er/model/ERRelation.h"

#include <algorithm>
#include <functional>

namespace {

using TEntityKey = std::function<QString(const TEREntity *)>;

// Objects of other kinds share one key, so the stable sort keeps their relative order. LoadOrder
// is padded to eight hex digits so that text order follows number order: 9 gives 00000009 and 16
// gives 00000010.
QString SortKey(const TERObject *Object, const TEntityKey &EntityKey)
{
    if (const auto *Entity = dynamic_cast<const TEREntity *>(Object))
        return EntityKey(Entity);
    // Relationships sort by child, constraint name and creation order.
    if (const auto *Relation = dynamic_cast<const TERRelation *>(Object))
        return Relation->EntityPName2() + QLatin1Char('.') + Relation->PName + QLatin1Char('.')
            + QStringLiteral("%1").arg(Relation->LoadOrder, 8, 16, QLatin1Char('0')).toUpper();
    return QString();
}

void SortByKey(TERObjectList &List, const TEntityKey &EntityKey)
{
    std::stable_sort(List.begin(), List.end(), [&](const TERObject *a, const TERObject *b) {
        return DictionaryCompareStr(SortKey(a, EntityKey), SortKey(b, EntityKey)) < 0;
    });
}

} // namespace

void TERObjectList::SortEntityPName()
{
    SortByKey(*this, [](const TEREntity *Entity) { return Entity->PName(); });
}

void TERObjectList::SortEntityLName()
{
    SortByKey(*this, [](const TEREntity *Entity) { return Entity->LName(); });
}

void TERObjectList::SortEntityTag()
{
    SortByKey(*this, [](const TEREntity *Entity) { return Entity->Tag; });
}

// Non-entities come first. With a relation from parent A to child B, the first pass skips A,
// places B and drops the relation; the second places A.
void TERObjectList::SortDependent()
{
    SortEntityPName();
    QList<TEREntity *> remaining;
    QList<const TERRelation *> relations;
    TERObjectList others;
    for (TERObject *Object : std::as_const(*this)) {
        if (auto *Entity = dynamic_cast<TEREntity *>(Object))
            remaining.append(Entity);
        else {
            others.append(Object);
            if (const auto *Relation = dynamic_cast<const TERRelation *>(Object))
                relations.append(Relation);
        }
    }
    *this = others;
    while (!remaining.isEmpty()) {
        bool bAppended = false;
        for (qsizetype i = 0; i < remaining.size();) {
            TEREntity *Entity = remaining.at(i);
            // A self relation would block its own entity for good, so it does not count.
            const bool bBlocked = std::any_of(relations.begin(), relations.end(), [Entity](const TERRelation *R) {
                return !R->IsSelfRelation() && ERSameText(R->EntityPName1(), Entity->PName());
            });
            if (bBlocked) {
                ++i;
                continue;
            }
            append(Entity);
            remaining.removeAt(i);
            relations.removeIf([Entity](const TERRelation *R) { return ERSameText(R->EntityPName2(), Entity->PName()); });
            bAppended = true;
        }
        // Nothing placed means a cycle or a child absent from the list; the rest follow in PName
        // order, otherwise the loop would not end.
        if (!bAppended) {
            for (TEREntity *Entity : std::as_const(remaining))
                append(Entity);
            break;
        }
    }
}
