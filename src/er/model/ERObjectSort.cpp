#include "core/Utils.h"
#include "er/model/EREntity.h"
#include "er/model/ERObject.h"

#include <algorithm>
#include <functional>

namespace {

using TEntityKey = std::function<QString(const TEREntity *)>;

QString SortKey(const TERObject *Object, const TEntityKey &EntityKey)
{
    if (const auto *Entity = dynamic_cast<const TEREntity *>(Object))
        return EntityKey(Entity);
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
