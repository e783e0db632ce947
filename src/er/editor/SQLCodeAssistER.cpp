/*
 * Answers the code-assist engine's questions about tables and columns from an ER diagram. Requests
 * about one table go through FindEntity, those that list names go through ForEachEntity, and both
 * cope with an absent document, so the results are then empty or the name comes back as given.
 * Lists and dictionaries are built anew for each request and handed to the caller. Full names are
 * split into schema and object in one place, SepalateFullObjectName.
 */
#include "er/editor/SQLCodeAssistER.h"

#include "db/connection/TableList.h"
#include "er/model/ERDocument.h"
#include "er/model/ERView.h"

TEREntity *TSQLCodeAssistER::FindEntity(const QString &sFullTableName) const
{
    return m_Document ? m_Document->SearchEntity(sFullTableName) : nullptr;
}

// The document holds other kinds of objects too; the cast filters them out, and views pass because
// they derive from TEREntity.
template<typename F> void TSQLCodeAssistER::ForEachEntity(F Visit) const
{
    if (!m_Document)
        return;
    for (TERObject *Object : m_Document->Objects())
        if (const auto *Entity = dynamic_cast<const TEREntity *>(Object))
            Visit(*Entity);
}

std::unique_ptr<QStringList> TSQLCodeAssistER::CreateParameterList()
{
    return std::make_unique<QStringList>();
}

// An unknown table gives an empty list, never null. The columns come from DDLAttributeList, while
// the key and logical-name requests walk the entity's own attributes, so a column listed here may
// have no logical name there.
std::unique_ptr<TColumnList> TSQLCodeAssistER::CreateTableColumnList(const QString &sFullTableName)
{
    auto List = std::make_unique<TColumnList>();
    if (const TEREntity *Entity = FindEntity(sFullTableName)) {
        const TERAttributeList &Attributes = Entity->DDLAttributeList();
        for (int i = 0; i < Attributes.Count(); ++i) {
            const TERAttribute &Attribute = *Attributes.GetAttribute(i);
            List->AddColumnInfo(Attribute.PName, Attribute.DataType, ftUnknown, QStringLiteral("0"), -1, -1,
                Attribute.NotNull, Attribute.DefaultValue, false, QString(), QString());
        }
    }
    return List;
}

std::unique_ptr<TColumnList> TSQLCodeAssistER::CreateTableColumnDetailList(const QString &sFullTableName)
{
    return CreateTableColumnList(sFullTableName);
}

// KeyIdx only decides whether an attribute belongs to the key, not its place: attributes A, B and
// C with KeyIdx 1, -1 and 0 give "A,C". An unknown table and one without a key both give an empty
// string.
QString TSQLCodeAssistER::GetTablePrimaryKey(const QString &sFullTableName)
{
    const TEREntity *Entity = FindEntity(sFullTableName);
    if (!Entity)
        return QString();
    QStringList ssKeys;
    for (int i = 0; i < Entity->AttributeCount(); ++i)
        if (const TERAttribute *Attribute = Entity->GetAttribute(i); Attribute->KeyIdx != -1)
            ssKeys.append(Attribute->PName);
    return ssKeys.join(u',');
}

std::unique_ptr<TCommentDictionary> TSQLCodeAssistER::CreateTableColumnLName(const QString &sFullTableName)
{
    auto Names = std::make_unique<TCommentDictionary>();
    if (const TEREntity *Entity = FindEntity(sFullTableName))
        for (int i = 0; i < Entity->AttributeCount(); ++i) {
            const TERAttribute &Attribute = *Entity->GetAttribute(i);
            Names->Put(Attribute.PName, Attribute.LName);
        }
    return Names;
}

QString TSQLCodeAssistER::NormalizeTableName(const QString &sFullTableName)
{
    const TEREntity *Entity = FindEntity(sFullTableName);
    return Entity ? Entity->PName() : sFullTableName;
}

std::unique_ptr<TAssistNameList> TSQLCodeAssistER::CreateSchemaList()
{
    auto Schemas = std::make_unique<TAssistNameList>();
    ForEachEntity([this, &Schemas](const TEREntity &Entity) {
        QString sSchema, sTable;
        SepalateFullObjectName(Entity.PName(), sSchema, sTable);
        // A name without a schema part adds nothing, so a diagram of plain table names yields an
        // empty list.
        if (!sSchema.isEmpty())
            Schemas->Add(sSchema);
    });
    return Schemas;
}

// The caller must pass an empty list to start a request; one that already has entries is taken as
// filled and left alone.
void TSQLCodeAssistER::EnumTable(const QString &, TAssistNameList &ssTableList, TCommentDictionary &dicTableCommentList)
{
    // Every schema's enumeration lists the whole diagram: once is enough
    // for one request.
    if (ssTableList.Count() > 0)
        return;
    ForEachEntity([this, &ssTableList, &dicTableCommentList](const TEREntity &Entity) {
        const QString &sPName = Entity.PName();
        // Of two names that differ in case only the list keeps the first,
        // as the lookups find the front-most entity; the comment follows.
        if (!dicTableCommentList.ContainsKey(sPName))
            dicTableCommentList.Put(sPName, Entity.LName());
        auto Info = std::make_shared<TTableInfo>();
        SepalateFullObjectName(sPName, Info->SchemaName, Info->TableName);
        // A view is told from a table by its dynamic type alone.
        Info->SetIsView(dynamic_cast<const TERView *>(&Entity) != nullptr);
        Info->SetIsSynonym(false);
        Info->SetIsSystem(false);
        Info->SetIsValid(true);
        ssTableList.Add(sPName, std::move(Info));
    });
}

std::unique_ptr<TPublicSynonymList> TSQLCodeAssistER::CreatePublicSynonymList()
{
    return std::make_unique<TPublicSynonymList>();
}

// Takes the quote characters from the two overrides, so that splitting agrees with the quoting
// this class reports.
void TSQLCodeAssistER::SepalateFullObjectName(
    const QString &sFullObjectName, QString &sSchemaName, QString &sObjectName)
{
    TDBVendorOp::SepalateFullObjectName_(sFullObjectName, sSchemaName, sObjectName, QuoteCharStart(), QuoteCharEnd());
}
