/*
 * Gives dialog tests a quick way to put an entity with named columns into a document.
 */
#pragma once

#include "er/model/ERAttribute.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"

#include <QString>

#include <initializer_list>
#include <memory>
#include <utility>

// An entity on the document's current page with attributes given as
// (physical, logical) name pairs.
inline TEREntity *AddNamedEntity(
    TERDocument &Doc, const QString &sPName, std::initializer_list<std::pair<QString, QString>> columns)
{
    // The document owns the entity; the returned pointer is only borrowed. The logical name is the
    // physical one plus a suffix, so "T" becomes "T論理".
    auto *Entity = Doc.Add(std::make_unique<TEREntity>(&Doc, sPName, sPName + QStringLiteral("論理")));
    Entity->SetPosition(Doc.CurrentPage(), 200, 200);
    for (const auto &[sColumnPName, sColumnLName] : columns) {
        auto Attribute = std::make_unique<TERAttribute>();
        Attribute->PName = sColumnPName;
        Attribute->LName = sColumnLName;
        Entity->Attributes().AddAttribute(std::move(Attribute));
    }
    return Entity;
}
