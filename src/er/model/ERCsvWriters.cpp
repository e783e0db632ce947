// Entity-definition CSV files: tables, columns, indexes, foreign keys and
// domains, with column names after the SQL information schema.
#include "core/EncodingList.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERRelation.h"
#include "er/model/ERView.h"

namespace {

// Free text from the model goes through here on its way into a row; numbers and fixed words are
// written bare.
QString Csv(const QString &sText)
{
    return TERDocument::QuoteCsvField(sText);
}

// Schema and name of a physical name, as two CSV fields.
QString SchemaAndName(const QString &sPName)
{
    // The result holds two fields with their comma, so a row that uses it lists fewer items than
    // its header has columns.
    QString sSchema;
    QString sName;
    TERDocument::SplitSchemaAndName(sPName, sSchema, sName);
    return Csv(sSchema) + QLatin1Char(',') + Csv(sName);
}

// The cardinality text of one end of a relationship.
QString CardinalityText(TERRelationType Type, const QString &sCardinality)
{
    switch (Type) {
    case rtNoDraw: return QString();
    case rtZeroOne: return QStringLiteral("0-1");
    case rtOne: return QStringLiteral("1");
    case rtZeroUpper: return QStringLiteral("0-*");
    case rtOneUpper: return QStringLiteral("1-*");
    // The cardinality is free text and could bring a comma of its own, so this case is quoted
    // where the fixed texts are not. A cardinality of 3 reads FIXED(3).
    case rtFixedN: return Csv(QStringLiteral("FIXED(") + sCardinality + QLatin1Char(')'));
    }
    // A value outside the cases gives an empty field, which keeps the later columns in place.
    return QString();
}

void WriteCsv(const QString &sFileName, const QStringList &lines, const TEncoding *Encoding)
{
    // A null Encoding selects the default one.
    SaveStringsWithEncoding(sFileName, lines, Encoding ? Encoding : GetDefaultEncoding());
}

} // namespace

// Follows the order of the names given and repeats an entity that is named twice. Names without an
// entity and entities marked NoDDL are left out silently. The pointers still belong to the
// document.
QList<const TEREntity *> TERDocument::ChosenEntities(const QStringList &ssEntityList) const
{
    QList<const TEREntity *> entities;
    for (const QString &sName : ssEntityList) {
        const TEREntity *Entity = SearchEntity(sName);
        if (Entity && !Entity->NoDDL)
            entities.append(Entity);
    }
    return entities;
}

void TERDocument::OutputEntityListCSV(const QStringList &ssEntityList, const QString &sFileName, const TEncoding *Encoding) const
{
    QStringList lines = {QStringLiteral("TABLE_CATALOG,TABLE_SCHEMA,TABLE_NAME,LOGICAL_NAME,TABLE_TYPE,DESCRIPTION,TAG")};
    for (const TEREntity *Entity : ChosenEntities(ssEntityList)) {
        // A view is an entity as well, so its runtime type is what tells it from a table.
        const bool bView = dynamic_cast<const TERView *>(Entity) != nullptr;
        lines << QStringList{Csv(m_sProjectName), SchemaAndName(Entity->PName()), Csv(Entity->LName()),
            bView ? QStringLiteral("VIEW") : QStringLiteral("BASE TABLE"), Csv(Entity->Comment), Csv(Entity->Tag)}
                     .join(QLatin1Char(','));
    }
    WriteCsv(sFileName, lines, Encoding);
}

void TERDocument::OutputEntityAttributeCSV(const QStringList &ssEntityList, const QString &sFileName,
    const TEncoding *Encoding, bool bOutputCommonColumn) const
{
    QStringList lines = {QStringLiteral("TABLE_CATALOG,TABLE_SCHEMA,TABLE_NAME,COLUMN_NAME,LOGICAL_NAME,ORDINAL_POSITION,"
                                        "COLUMN_DEFAULT,IS_NULLABLE,DATA_TYPE,KEY_POSITION,DESCRIPTION")};
    for (const TEREntity *Entity : ChosenEntities(ssEntityList)) {
        const TERAttributeList &Attributes = bOutputCommonColumn ? Entity->DDLAttributeList() : Entity->Attributes();
        // Restarts at 1 for each entity and counts the rows written, so a column's position
        // depends on whether the common columns are included.
        int nPosition = 0;
        for (const TERAttribute *Attribute : Attributes) {
            // IS_NULLABLE is the reverse of NotNull. KeyIdx counts from 0 but the file from 1: a
            // KeyIdx of 0 is written as 1, and -1 leaves the field empty.
            lines << QStringList{Csv(m_sProjectName), SchemaAndName(Entity->PName()), Csv(Attribute->PName),
                Csv(Attribute->LName), QString::number(++nPosition), Csv(Attribute->DefaultValue),
                Attribute->NotNull ? QStringLiteral("NO") : QStringLiteral("YES"), Csv(Attribute->DataType),
                Attribute->KeyIdx == -1 ? QString() : QString::number(Attribute->KeyIdx + 1), Csv(Attribute->Comment)}
                         .join(QLatin1Char(','));
        }
    }
    WriteCsv(sFileName, lines, Encoding);
}

void TERDocument::OutputEntityIndexCSV(const QStringList &ssEntityList, const QString &sFileName, const TEncoding *Encoding) const
{
    QStringList lines = {
        QStringLiteral("TABLE_CATALOG,TABLE_SCHEMA,TABLE_NAME,INDEX_NAME,COLUMNS,IS_PRIMARY_KEY,UNIQUE,CREATE_OPTION")};
    for (const TEREntity *Entity : ChosenEntities(ssEntityList)) {
        for (int i = 0; i < Entity->IndexCount(); ++i) {
            const TERIndex *Index = Entity->GetIndex(i);
            // A unique constraint gets a word of its own, so a reader can tell it from a unique
            // index.
            const QString sUnique = Index->Type == 1 ? QStringLiteral("YES")
                : Index->Type == 2                   ? QStringLiteral("Constraint")
                                                     : QStringLiteral("NO");
            // The empty item holds the place of IS_PRIMARY_KEY; without it, UNIQUE and
            // CREATE_OPTION would slide one column to the left. Attributes is itself a comma list,
            // such as "A,B DESC", and needs the quoting to stay one field.
            lines << QStringList{Csv(m_sProjectName), SchemaAndName(Entity->PName()), Csv(Index->Name),
                Csv(Index->Attributes), QString(), sUnique, Csv(Index->Option)}
                         .join(QLatin1Char(','));
        }
    }
    WriteCsv(sFileName, lines, Encoding);
}

void TERDocument::OutputEntityRelationCSV(const QStringList &ssEntityList, const QString &sFileName, const TEncoding *Encoding) const
{
    QStringList lines = {QStringLiteral("CONSTRAINT_CATALOG,CONSTRAINT_SCHEMA,CONSTRAINT_NAME,TABLE_SCHEMA,TABLE_NAME,"
                                        "COLUMNS,CARDINARITY,REFERENCED_TABLE_SCHEMA,REFERENCED_TABLE_NAME,"
                                        "REFERENCED_COLUMNS,REFERENCED_CARDINARITY,CAPTION,UPDATE_RULE,DELETE_RULE")};
    // Walks the document's own list instead of the chosen entities, so a relationship is written
    // once even when both its ends are chosen, and NoDDL plays no part.
    for (const TERObject *Object : m_List) {
        const auto *Relation = dynamic_cast<const TERRelation *>(Object);
        // One chosen end is enough. The cast gives null for other kinds of object and for emptied
        // slots, so both are passed over.
        if (!Relation || (IndexOfText(ssEntityList, Relation->EntityPName1(), false) < 0
                             && IndexOfText(ssEntityList, Relation->EntityPName2(), false) < 0))
            continue;
        // Side 2 is the table that holds the constraint and side 1 the one it refers to, hence 2
        // before 1, in step with the header.
        lines << QStringList{Csv(m_sProjectName), SchemaAndName(Relation->PName), SchemaAndName(Relation->EntityPName2()),
            Csv(Relation->Attributes2), CardinalityText(Relation->RelationType2, Relation->Cardinarity2),
            SchemaAndName(Relation->EntityPName1()), Csv(Relation->Attributes1),
            CardinalityText(Relation->RelationType1, Relation->Cardinarity1), Csv(Relation->RelationCaption),
            Csv(Relation->FkOnUpdateOption), Csv(Relation->FkOnDeleteOption)}
                     .join(QLatin1Char(','));
    }
    WriteCsv(sFileName, lines, Encoding);
}

// Domains belong to the document as a whole, so the entity list is ignored and all of them are
// written in list order. The schema field stays empty.
void TERDocument::OutputEntityDomainCSV(const QStringList &, const QString &sFileName, const TEncoding *Encoding) const
{
    QStringList lines = {QStringLiteral("DOMAIN_CATALOG,DOMAIN_SCHEMA,DOMAIN_NAME,COLUMN_NAME,DATA_TYPE,DESCRIPTION")};
    for (const std::unique_ptr<TERDomain> &Domain : m_ssDomainList) {
        lines << QStringList{Csv(m_sProjectName), QString(), Csv(Domain->Name), Csv(Domain->ColumnName),
            Csv(Domain->DataType), Csv(Domain->Comment)}
                     .join(QLatin1Char(','));
    }
    WriteCsv(sFileName, lines, Encoding);
}
