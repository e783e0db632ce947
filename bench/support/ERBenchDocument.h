/*
 * Builds a synthetic ER document in memory, with the same content for a given entity count.
 * Entities go in first, then relations that refer to them by generated name, so the TABLE_ and
 * COLUMN_ patterns of both loops must stay in step.
 */
#pragma once

#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERPage.h"
#include "er/model/ERRelation.h"

#include <memory>

namespace velqbench {

inline constexpr int kAttributes = 20;

// N entities on one page, packed into the image, and 1.5 N relationships,
// a third of them identifying.
inline std::unique_ptr<TERDocument> MakeDocument(int nEntities)
{
    auto Doc = std::make_unique<TERDocument>();
    Doc->GetCurrentPageInfo()->ViewMode = vmAttrAndType;
    for (int e = 0; e < nEntities; ++e) {
        auto Entity = std::make_unique<TEREntity>(Doc.get(), QStringLiteral("TABLE_%1").arg(e), QStringLiteral("表%1").arg(e));
        for (int a = 0; a < kAttributes; ++a) {
            auto Attribute = std::make_unique<TERAttribute>();
            Attribute->PName = QStringLiteral("COLUMN_%1").arg(a);
            Attribute->LName = QStringLiteral("列%1").arg(a);
            Attribute->DataType = a % 2 ? QStringLiteral("VARCHAR(40)") : QStringLiteral("NUMBER(10,2)");
            Attribute->KeyIdx = a == 0 ? 0 : -1;
            Attribute->NotNull = a < 3;
            Entity->Attributes().AddAttribute(std::move(Attribute));
        }
        // A grid 50 entities wide with a step of 100; the integer division picks the row before
        // the cast. Entity 120 lands at (2000, 200).
        Entity->SetPosition(QStringLiteral("Main"), float(e % 50 * 100), float(e / 50 * 100));
        Doc->AddObj(std::move(Entity));
    }
    // Rounded down: 5 entities give 7 relations. With 0 entities the loop is skipped, so the
    // modulo by nEntities is not reached.
    const int nRelations = nEntities * 3 / 2;
    for (int r = 0; r < nRelations; ++r) {
        auto Relation = std::make_unique<TERRelation>(Doc.get());
        Relation->SetEntityPName1(QStringLiteral("TABLE_%1").arg(r % nEntities));
        // With 10 entities, relation 3 joins TABLE_3 to TABLE_2 (22 % 10). Both ends can coincide,
        // as for r = 4 with 5 entities.
        Relation->SetEntityPName2(QStringLiteral("TABLE_%1").arg((r * 7 + 1) % nEntities));
        Relation->Attributes1 = QStringLiteral("COLUMN_0");
        Relation->Attributes2 = QStringLiteral("COLUMN_3");
        Relation->Dependence = r % 3 == 0;
        Relation->SetPosition(QStringLiteral("Main"), static_cast<TERRelLineMode>(r % 11), 5000, 5000, 5000,
            QStringLiteral("R"), QStringLiteral("R"), r % 11 == lmFreeConnect ? QStringLiteral("100;100") : QString());
        Doc->AddObj(std::move(Relation));
    }
    return Doc;
}

} // namespace velqbench
