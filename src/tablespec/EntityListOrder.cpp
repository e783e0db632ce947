/*
 * Pairs each entity with a case-folded text key for the chosen mode, sorts the pairs and returns
 * the document's own entity pointers in that order.
 */
#include "tablespec/EntityListOrder.h"

#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERView.h"
#include "sql/SqlScanner.h"

#include <QString>

#include <algorithm>

std::vector<TEREntity *> ListEntity(const TERDocument &Document, TListEntityMode Mode)
{
    if (Mode != lemPhisical && Mode != lemLogical && Mode != lemTag)
        return {};
    std::vector<std::pair<QString, TEREntity *>> rows;
    for (TERObject *Object : Document.Objects()) {
        auto *entity = dynamic_cast<TEREntity *>(Object);
        if (!entity || dynamic_cast<TERSubtype *>(Object))
            continue;
        QString sKey = entity->PName();
        // The tab sorts below any printable character, so logical name "AB" comes before "ABC"
        // whatever physical names follow. Joined directly, the physical name could decide the
        // order too early.
        if (Mode == lemLogical)
            sKey = entity->LName() + u'\t' + sKey;
        else if (Mode == lemTag)
            sKey = entity->Tag + u'\t' + sKey;
        rows.emplace_back(AsciiUpperCase(sKey), entity);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<TEREntity *> result;
    result.reserve(rows.size());
    for (const auto &row : rows)
        result.push_back(row.second);
    return result;
}
