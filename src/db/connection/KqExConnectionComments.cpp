// Logical names and comments of tables and columns: cut out of the database
// comments by the program-wide rule, or read from an attached ER document.

#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/DBCommentMode.h"
#include "db/connection/KqCallLog.h"
#include "db/connection/KqCatalogCache.h"
#include "db/connection/KqExConnection.h"

#include <functional>

namespace {

using TEntityText = std::function<QString(const IEREntity &)>;

// Name -> text of every entity of the document in the schema (all entities
// for an empty schema). An entity named without a schema belongs to
// sDefaultSchema and is listed under its full name there.
std::unique_ptr<TCommentDictionary> EntityDictionary(TKqExConnection &Connection, const IERDocument &Document,
    const QString &sSchema, const QString &sDefaultSchema, bool bIgnoreCase, const TEntityText &Text)
{
    auto dictionary = std::make_unique<TCommentDictionary>();
    // Lookup rules differ by caller: the raw comment list passes false and stays case-sensitive,
    // while the logical name and comment lists pass true.
    dictionary->SetIgnoreCase(bIgnoreCase);
    for (qsizetype i = 0; i < Document.ObjectCount(); ++i) {
        const IEREntity *entity = Document.EntityAt(i);
        if (!entity)
            continue;
        // The schema is whatever stands before the first dot. With sDefaultSchema "dbo", the
        // entity "sales.Orders" keeps its name and counts as schema "sales", while "Orders" counts
        // as "dbo" and is listed under what SafedFullObjectName makes of the two parts. With an
        // empty default schema "Orders" keeps its bare name and an empty schema, so a non-empty
        // sSchema filters it out.
        QString sName = entity->PName();
        QString sEntitySchema = sDefaultSchema;
        if (const qsizetype nDot = sName.indexOf(u'.'); nDot >= 0)
            sEntitySchema = sName.left(nDot);
        else if (!sDefaultSchema.isEmpty())
            sName = Connection.SafedFullObjectName(sDefaultSchema, sName);
        if (!sSchema.isEmpty() && sEntitySchema.compare(sSchema, Qt::CaseInsensitive) != 0)
            continue;
        dictionary->Put(sName, Text(*entity));
    }
    return dictionary;
}

// Column name -> a value of every column's database comment.
std::unique_ptr<TCommentDictionary> ColumnCommentDictionary(
    const TColumnList &Columns, const std::function<QString(const QString &)> &Value)
{
    auto dictionary = std::make_unique<TCommentDictionary>();
    for (qsizetype i = 0; i < Columns.Count(); ++i) {
        const std::shared_ptr<TColumnInfo> column = Columns.GetColumnInfo(i);
        dictionary->Put(column->Name(), Value(column->DBComment()));
    }
    return dictionary;
}

// Stands in for the cutting functions in modes where the whole database comment is the wanted
// text.
QString Unchanged(const QString &s)
{
    return s;
}

} // namespace

// Compares full names in two strengths: an exact match ends the search at once, a match that
// differs only in case is merely remembered. With the target "dbo.Orders", an earlier "dbo.ORDERS"
// therefore loses to a later "dbo.Orders"; if there is no exact match, the last remembered one is
// returned. The result is null without a document or a match, and callers then fall back to the
// database.
const IEREntity *TKqExConnection::FindEREntity(const QString &sTableName)
{
    if (!m_ERDocument)
        return nullptr;
    QString sSchema;
    QString sName;
    SepalateFullObjectName(sTableName, sSchema, sName);
    if (sSchema.isEmpty())
        sSchema = GetCurrentSchema();
    const QString sTarget = sSchema.isEmpty() ? sName : sSchema + u'.' + sName;
    const IEREntity *found = nullptr;
    for (qsizetype i = 0; i < m_ERDocument->ObjectCount(); ++i) {
        const IEREntity *entity = m_ERDocument->EntityAt(i);
        if (!entity)
            continue;
        QString sPName = entity->PName();
        // An entity without a schema takes the schema of the table being looked for, so "Orders"
        // answers for "dbo.Orders" as well as for "sales.Orders".
        if (!sPName.contains(u'.') && !sSchema.isEmpty())
            sPName = sSchema + u'.' + sPName;
        if (sPName == sTarget)
            return entity;
        if (sPName.compare(sTarget, Qt::CaseInsensitive) == 0)
            found = entity;
    }
    return found;
}

// Gives the uncut text per table, which the logical name and comment lists below then cut up. With
// a document the text is put together from logical name, joiner and comment, so it has the same
// shape as a database comment and the cache is not touched.
std::unique_ptr<TCommentDictionary> TKqExConnection::CreateTableRawCommentList(const QString &sSchema)
{
    const TKqBusyGuard guard(m_BusyState);
    if (m_ERDocument) {
        const QString sJoiner = DBCommentJoiner();
        return EntityDictionary(*this, *m_ERDocument, sSchema, GetCurrentSchema(), false,
            [&sJoiner](const IEREntity &Entity) { return Entity.LName() + sJoiner + Entity.Comment(); });
    }
    std::shared_ptr<TCommentDictionary> cached
        = m_Cache->Locked([&](TKqCatalogCache &c) { return c.m_dicxTableComments.value(sSchema); });
    // The vendor's query runs between two short cache locks, not inside one, so other users of the
    // cache are not held up by it. Entries are kept per schema name as passed in; the empty schema
    // has an entry of its own.
    if (!cached) {
        cached = Vendor().CreateTableCommentList(*this, sSchema);
        m_Cache->Locked([&](TKqCatalogCache &c) { c.m_dicxTableComments.insert(sSchema, cached); });
    }
    // Callers get a copy because they change it: CreateTableLNameList removes and rewrites
    // entries, which would otherwise spoil the cached comments for everyone after it.
    return std::make_unique<TCommentDictionary>(*cached);
}

std::unique_ptr<TCommentDictionary> TKqExConnection::CreateTableLNameList(
    const QString &sSchema, TDBCommentMode cmCommentMode)
{
    // The document answers without the database, so also while it is busy.
    if (m_ERDocument) {
        // A given schema also serves as the default one, so entities without a schema are listed
        // in whichever schema is asked for. Only an empty sSchema brings in the current schema.
        return EntityDictionary(*this, *m_ERDocument, sSchema, sSchema.isEmpty() ? GetCurrentSchema() : sSchema, true,
            [](const IEREntity &Entity) { return Entity.LName(); });
    }
    // The guard is taken again on the same m_BusyState inside CreateTableRawCommentList, so it has
    // to allow nesting.
    const TKqBusyGuard guard(m_BusyState);
    switch (cmCommentMode) {
    // In this mode the whole database comment is the logical name, so nothing is cut.
    case cmLName:
        return CreateTableRawCommentList(sSchema);
    case cmLNameAndComment: {
        std::unique_ptr<TCommentDictionary> list = CreateTableRawCommentList(sSchema);
        for (const QString &sKey : list->Keys()) {
            const QString sLName = DBCommentLName(list->Get(sKey));
            // A table whose comment holds no logical name is taken out, so a key in the result
            // means there is a name to show.
            if (sLName.isEmpty())
                list->Remove(sKey);
            else
                list->Put(sKey, sLName);
        }
        return list;
    }
    default:
        return std::make_unique<TCommentDictionary>();
    }
}

std::unique_ptr<TCommentDictionary> TKqExConnection::CreateTableCommentList(
    const QString &sSchema, TDBCommentMode cmCommentMode)
{
    const TKqCallLog log(*this, "CreateTableCommentList");
    if (m_ERDocument) {
        return EntityDictionary(*this, *m_ERDocument, sSchema, sSchema.isEmpty() ? GetCurrentSchema() : sSchema, true,
            [](const IEREntity &Entity) { return Entity.Comment(); });
    }
    const TKqBusyGuard guard(m_BusyState);
    // Modes other than the two below leave this list empty.
    auto list = std::make_unique<TCommentDictionary>();
    if (cmCommentMode == cmComment) {
        list = CreateTableRawCommentList(sSchema);
    } else if (cmCommentMode == cmLNameAndComment) {
        // Filled into a new list, so tables with an empty remark are simply absent. The cmComment
        // branch above hands on the raw list without such a filter.
        const std::unique_ptr<TCommentDictionary> raw = CreateTableRawCommentList(sSchema);
        for (const QString &sKey : raw->Keys()) {
            const QString sComment = DBCommentRemark(raw->Get(sKey));
            if (!sComment.isEmpty())
                list->Put(sKey, sComment);
        }
    }
    log.End();
    return list;
}

std::unique_ptr<TCommentDictionary> TKqExConnection::CreateTableColumnLName(
    const QString &sTableName, TDBCommentMode cmCommentMode)
{
    const TKqBusyGuard guard(m_BusyState);
    // An entity answers whatever cmCommentMode says. If a document is attached but lacks the
    // table, the database comments are used as if there were no document.
    if (const IEREntity *entity = FindEREntity(sTableName)) {
        auto list = std::make_unique<TCommentDictionary>();
        list->SetIgnoreCase(true);
        for (const TERAttributeNames &attribute : entity->DDLAttributeNames())
            list->Put(attribute.PName, attribute.LName);
        return list;
    }
    switch (cmCommentMode) {
    case cmLName:
        return ColumnCommentDictionary(*CreateTableColumnDetailList(sTableName), Unchanged);
    case cmLNameAndComment:
        return ColumnCommentDictionary(*CreateTableColumnDetailList(sTableName), DBCommentLName);
    default:
        return std::make_unique<TCommentDictionary>();
    }
}

// bRaw overrides cmCommentMode on both paths: from an entity it gives logical name, joiner and
// comment, from the database the vendor's own list instead of one built from the column details.
std::unique_ptr<TCommentDictionary> TKqExConnection::CreateTableColumnComment(
    const QString &sTableName, TDBCommentMode cmCommentMode, bool bRaw)
{
    const TKqBusyGuard guard(m_BusyState);
    const TKqCallLog log(*this, "CreateTableColumnComment");
    if (const IEREntity *entity = FindEREntity(sTableName)) {
        auto list = std::make_unique<TCommentDictionary>();
        list->SetIgnoreCase(true);
        if (cmCommentMode == cmNone && !bRaw)
            return list;
        const QString sJoiner = DBCommentJoiner();
        for (const TERAttributeNames &attribute : entity->DDLAttributeNames()) {
            // Stays empty in the modes not named below; the column is still listed, with an empty
            // text.
            QString sValue;
            if (bRaw || cmCommentMode == cmComment)
                sValue = attribute.LName + sJoiner + attribute.Comment;
            else if (cmCommentMode == cmLNameAndComment)
                sValue = attribute.Comment;
            list->Put(attribute.PName, sValue);
        }
        return list;
    }
    std::unique_ptr<TCommentDictionary> list;
    if (bRaw)
        list = Vendor().CreateTableColumnComment(*this, sTableName);
    else if (cmCommentMode == cmComment)
        list = ColumnCommentDictionary(*CreateTableColumnDetailList(sTableName), Unchanged);
    else if (cmCommentMode == cmLNameAndComment)
        list = ColumnCommentDictionary(*CreateTableColumnDetailList(sTableName), DBCommentRemark);
    else
        list = std::make_unique<TCommentDictionary>();
    log.End();
    return list;
}

// Builds the list of the whole schema to pick one entry, so a caller with many tables does better
// to keep the list from CreateTableLNameList. The name is looked up as it was passed in and must
// be spelled like the list's keys.
QString TKqExConnection::GetTableLName(const QString &sFullTableName)
{
    QString sSchema;
    QString sName;
    SepalateFullObjectName(sFullTableName, sSchema, sName);
    return CreateTableLNameList(sSchema, cmLNameAndComment)->Get(sFullTableName);
}
