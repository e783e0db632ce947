#pragma once

#include "core/Colors.h"
#include "er/generate/EREstimateRelation.h"
#include "er/generate/KintoneClient.h"
#include "er/generate/KintoneJson.h"

#include <QHash>
#include <QString>

#include <vector>

class TERDocument;
class TEREntity;

struct TKintoneReverseOptions
{
    TColor ReferenceTableRelationColor = clBlack;
    TColor LookupRelationColor = 0x6BA135;
    TColor SubtableColor = 0xFF4100;
    // The first required field that allows no duplicates is the key.
    bool bNotNullAndUniqueFieldToKey = false;
    bool bEstimateRelation = false;
};

// A chosen app with the "properties" object of its form fields.
struct TKintoneAppFields
{
    TKintoneApp App;
    TKintoneJson Properties;
};

// Turns apps of the web database into a diagram: each app an entity, each
// form field an attribute, each subtable a dependent entity, and reference
// tables and lookups between the chosen apps relationships. A member the
// conversion needs and the answer lacks raises EKintoneError.
class TKintoneReverse
{
public:
    TKintoneReverseOptions Options;
    void SetRandomSource(TERRandomSource Random) { m_Random = std::move(Random); }

    // Into a prepared document (its first page sized): project name and
    // comment, the entities in the order given, laid out on the current
    // page, estimated relationships, foreign-key marks.
    void Build(const QString &sSubDomain, const std::vector<TKintoneAppFields> &Apps, TERDocument &Document) const;

    // One field object into the entity: attributes, unique constraints,
    // subtable entities and the relationships to mapped apps (app id to
    // entity name).
    void AddFieldsToEntity(TERDocument &Document, const TKintoneJson &Fields, TEREntity &Entity,
        const QHash<QString, QString> &AppMap) const;

    // A field's default value as the attribute shows it.
    static QString DefaultValueText(const TKintoneJson &Value);

private:
    TERRandomSource m_Random = DefaultERRandomSource();
};
