// The catalog calls of the connection and the caches behind them.

#include "core/Logger.h"
#include "core/Utils.h"
#include "core/VelqError.h"
#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/ConstraintList.h"
#include "db/connection/DBObjectList.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/FKList.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqCallLog.h"
#include "db/connection/KqCatalogCache.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/ProcList.h"
#include "db/connection/SPParamList.h"
#include "db/connection/TableList.h"
#include "db/connection/TriggerList.h"

namespace {

// A name that already carries quotes is taken as complete.
bool StartsQuoted(const QString &sName)
{
    // at(0) needs at least one character, so callers test for an empty name first, as
    // CreateTableColumnDetailList does.
    const QChar c = sName.at(0);
    return c == u'"' || c == u'[' || c == u'`';
}

// Each TColumnInfo is copied by value into a new object. The primary keys and the comment flag
// belong to the list itself, so they have to be carried over separately.
std::unique_ptr<TColumnList> CopyColumnList(const TColumnList &Source)
{
    auto list = std::make_unique<TColumnList>();
    for (qsizetype i = 0; i < Source.Count(); ++i)
        list->ColumnList().AddObject(
            Source.ColumnList().Strings(i), std::make_shared<TColumnInfo>(*Source.GetColumnInfo(i)));
    list->SetPrimaryKeys(Source.PrimaryKeys());
    list->SetWithComment(Source.WithComment());
    return list;
}

// The indexes are rebuilt one by one through AddIndexInfo, with a fresh column list for each, so
// marking or moving an index in the copy leaves the source as it was.
std::unique_ptr<TIndexList> CopyIndexList(const TIndexList &Source)
{
    auto list = std::make_unique<TIndexList>();
    for (qsizetype i = 0; i < Source.Count(); ++i) {
        const std::shared_ptr<TIndexInfo> index = Source.GetIndexInfo(i);
        TNamedList columns;
        for (qsizetype j = 0; j < index->ColumnList().Count(); ++j) {
            // A column may carry no properties object. The null is kept in the copy rather than
            // dereferenced.
            const auto properties = index->ColumnList().ItemAs<TIndexColumnProperties>(j);
            columns.AddObject(index->ColumnList().Strings(j),
                properties ? std::make_shared<TIndexColumnProperties>(*properties) : nullptr);
        }
        // The option is not among the arguments of AddIndexInfo, so it is set on the entry just
        // added.
        list->AddIndexInfo(
                index->IndexName(), columns, index->IsPrimaryKey(), index->IsUnique(), index->IsUniqueConstraint())
            ->SetOption(index->Option());
    }
    return list;
}

// A deep copy of a catalog list, so a caller's changes never reach a cache.
template<class TInfo, class TList>
std::unique_ptr<TList> CopyCatalogList(const TList &, const TNamedList &Names, TNamedList &(TList::*Target)())
{
    // The unnamed first parameter only lets the compiler deduce TList; the entries come from
    // Names. Each entry must carry a TInfo, because the pointer is dereferenced without a test.
    auto list = std::make_unique<TList>();
    for (qsizetype i = 0; i < Names.Count(); ++i)
        ((*list).*Target)().AddObject(Names.Strings(i), std::make_shared<TInfo>(*Names.template ItemAs<TInfo>(i)));
    return list;
}

// A schema-wide read that fails leaves its kind to the per-table reads; a
// cancel still ends the caller's work.
template<class TRead>
auto SchemaRead(TKqExConnection &Connection, const char *sWhat, TRead Read) -> std::optional<decltype(Read())>
{
    // EVelqAbort is caught ahead of std::exception so that it passes through unlogged. With the
    // two handlers swapped, an abort could be swallowed as an ordinary failed read.
    try {
        return Read();
    } catch (const EVelqAbort &) {
        throw;
    } catch (const std::exception &e) {
        // A cancelled statement can also arrive as a database exception, which is told from other
        // errors only by its message text. Both the type and the text have to match before it is
        // rethrown.
        if (dynamic_cast<const TKqDBException *>(&e) && ExceptionMessage(e) == KqConnectionText::SqlCancelled())
            throw;
        Connection.Logger().WriteDebug(QLatin1String(sWhat) + QLatin1String(" : ") + ExceptionMessage(e));
    }
    // Reached only after a failure was logged. The empty optional tells the caller to store
    // nothing, so a later call may try the read again.
    return std::nullopt;
}

// The table's entry of a schema read in one go: null when the schema was not
// read so, an empty list when the table has none.
template<class TList>
std::shared_ptr<TList> SchemaEntry(TKqCatalogCache &Cache,
    QHash<QString, std::shared_ptr<const QHash<QString, std::shared_ptr<TList>>>> TKqCatalogCache::*pMember,
    const QString &sSchema, const QString &sTable)
{
    // Two kinds of absence are kept apart. If the schema has no entry, the result is null and the
    // caller reads the single table; if the schema is there but the table is not, a new empty list
    // says that there is nothing to read. The list found is the cached object itself, so callers
    // copy it before giving it away.
    return Cache.Locked([&](TKqCatalogCache &c) -> std::shared_ptr<TList> {
        const auto schema = (c.*pMember).value(sSchema);
        if (!schema)
            return nullptr;
        const std::shared_ptr<TList> list = schema->value(sTable);
        return list ? list : std::make_shared<TList>();
    });
}

bool SameText(const QString &s1, const QString &s2)
{
    return s1.compare(s2, Qt::CaseInsensitive) == 0;
}

} // namespace

// An exception while asking counts as not supported, so callers skip the optional read and need no
// handler of their own.
bool TKqExConnection::IsSupport(TDBOpFunctionId FunctionId)
{
    try {
        return Vendor().IsSupport(*this, FunctionId);
    } catch (const std::exception &) {
        return false;
    }
}

QStringList TKqExConnection::CreateSchemaList()
{
    // These methods call one another while their guard is held, for example NormalizeTableName,
    // then CreateSchemaList, then GetCurrentSchema. The guard therefore has to bear nesting.
    const TKqBusyGuard guard(m_BusyState);
    const TKqCallLog log(*this, "CreateSchemaList");
    // Once the connection is known to have no schemas, the answer is empty without asking the
    // database again.
    if (m_smSchemaMode == smNonSchema)
        return {};
    QStringList list = Vendor().CreateSchemaList(*this);
    // The mode is settled from the unfiltered list, and before GetCurrentSchema is called below.
    // That method calls back into this one while the mode is unknown, so a later assignment would
    // make the two call each other.
    if (m_smSchemaMode == smUnknown)
        m_smSchemaMode = list.isEmpty() ? smNonSchema : smUseSchema;
    if (m_smSchemaMode == smUseSchema && !m_bEnumAllSchema) {
        const QString sCurrent = GetCurrentSchema();
        // The list shrinks to the current schema only if that schema is in it. Otherwise the whole
        // list is returned, so a caller is not left with a schema the database did not report.
        if (!sCurrent.isEmpty() && IndexOfText(list, sCurrent, false) >= 0)
            list = QStringList { sCurrent };
    }
    log.End();
    return list;
}

std::unique_ptr<TTableList> TKqExConnection::CreateTableList(const QString &sSchema, bool bEnumSysTable, bool bEnumView)
{
    const TKqBusyGuard guard(m_BusyState);
    const QString sSchemaText = QLatin1String(" (Schema=") + sSchema + u')';
    const TKqCallLog log(*this, "CreateTableList", sSchemaText);
    // The cache holds one complete list per schema, with system tables and views included. The two
    // flags are applied afterwards on each call, so calls with different flags share a single
    // read.
    std::shared_ptr<TTableList> cached = m_Cache->TableList(sSchema);
    if (!cached) {
        cached = Vendor().CreateTableList(*this, sSchema, true, true);
        // Sorted once here, the filtered copies below keep the order.
        cached->Sort();
        m_Cache->SetTableList(sSchema, cached);
    }
    // Only the list is new. The table infos are handed on without a copy being made here, unlike
    // those of the column and index lists, so treat them as shared with the cache.
    auto list = std::make_unique<TTableList>();
    for (qsizetype i = 0; i < cached->Count(); ++i) {
        const std::shared_ptr<TTableInfo> info = cached->GetTableInfo(i);
        if (info->IsSystem() && !bEnumSysTable)
            continue;
        // Materialized views follow the same flag as plain views.
        if ((info->IsView() || info->IsMaterializedView()) && !bEnumView)
            continue;
        list->AddTableInfo(cached->TableList().Strings(i), info);
    }
    log.End(sSchemaText);
    return list;
}

std::unique_ptr<TColumnList> TKqExConnection::CreateTableColumnList(const QString &sTableName)
{
    const TKqBusyGuard guard(m_BusyState);
    const TKqCallLog log(*this, "CreateTableColumnList");
    // This list is neither looked up in the cache nor stored there; each call goes to the vendor
    // layer. The cached variant is CreateTableColumnDetailList.
    std::unique_ptr<TColumnList> list = Vendor().CreateTableColumnList(*this, sTableName);
    log.End();
    return list;
}

std::unique_ptr<TColumnList> TKqExConnection::CreateTableColumnDetailList(const QString &sTableName)
{
    const TKqBusyGuard guard(m_BusyState);
    const TKqCallLog log(*this, "CreateTableColumnDetailList");
    QString sKey = sTableName;
    // A bare name gets the current schema, so that both spellings share one cache entry: with the
    // current schema SALES, ORDERS becomes SALES.ORDERS. A name that starts with a quote or
    // contains a dot is used as it stands. The test for an empty name has to come before
    // StartsQuoted.
    if (!sKey.isEmpty() && m_smSchemaMode == smUseSchema && !StartsQuoted(sKey) && !sKey.contains(u'.')) {
        const QString sSchema = GetCurrentSchema();
        if (!sSchema.isEmpty())
            sKey = sSchema + u'.' + sKey;
    }
    // value() gives a null pointer for an unknown key, which is the sign to read. Only the lookup
    // runs inside Locked; the database read below happens outside it.
    std::shared_ptr<TColumnList> cached
        = m_Cache->Locked([&](TKqCatalogCache &c) { return c.m_dicxColumnListDetailCache.value(sKey); });
    if (!cached) {
        cached = Vendor().CreateTableColumnDetailList(*this, sKey);
        // If the column read did not bring the comments along, they are fetched in a second read
        // and matched by column name. A column without a comment text keeps what it has.
        if (!cached->WithComment()) {
            const std::unique_ptr<TCommentDictionary> comments = Vendor().CreateTableColumnComment(*this, sKey);
            for (qsizetype i = 0; i < cached->Count(); ++i) {
                const std::shared_ptr<TColumnInfo> column = cached->GetColumnInfo(i);
                const QString sComment = comments->Get(column->Name());
                if (!sComment.isEmpty())
                    column->SetDBComment(sComment);
            }
            // Set even if no comment was found, since the flag records that comments were looked
            // up, not that some exist.
            cached->SetWithComment(true);
        }
        // Stored only after the comments are merged in, so another reader of the cache does not
        // meet a list that is still being filled.
        m_Cache->Locked([&](TKqCatalogCache &c) { c.m_dicxColumnListDetailCache.insert(sKey, cached); });
    }
    // The caller gets a deep copy on a miss as well as on a hit, because the list just read is now
    // owned jointly with the cache.
    std::unique_ptr<TColumnList> list = CopyColumnList(*cached);
    log.End();
    return list;
}

void TKqExConnection::CacheSchemaColumnList(const QString &sSchemaName)
{
    // Each schema name is handled once, until its mark is removed from the set.
    if (m_Cache->Locked([&](TKqCatalogCache &c) { return c.m_setSchemaCache.contains(sSchemaName); }))
        return;
    const TKqBusyGuard guard(m_BusyState);
    if (IsSupport(dbfSchemaColumnListDictionary)) {
        const TColumnListDictionary dictionary
            = Vendor().CreateSchemaColumnListDictionary(*this, sSchemaName, true, true);
        // Keys and indexes of the same tables in one more read each, so a
        // schema of many tables costs as many statements as one of few.
        std::optional<TIndexListDictionary> indexes;
        // The optional stays empty if the schema-wide index read is not supported. Keys and
        // indexes are then left to GetTablePrimaryKey and CreateIndexList, table by table.
        if (IsSupport(dbfSchemaIndexListDictionary))
            indexes = Vendor().CreateSchemaIndexListDictionary(*this, sSchemaName);
        // All tables go in under a single Locked call, so other users of the cache see either none
        // or all of this schema's entries from this read.
        m_Cache->Locked([&](TKqCatalogCache &c) {
            for (auto it = dictionary.constBegin(); it != dictionary.constEnd(); ++it) {
                c.m_dicxColumnListDetailCache.insert(it.key(), it.value());
                if (!indexes)
                    continue;
                // The key text comes from the column list already read, so GetTablePrimaryKey
                // finds it without a statement of its own.
                c.m_dicxPrimaryKeyCache.insert(it.key(), it.value()->PrimaryKeys());
                std::shared_ptr<TIndexList> tableIndexes = indexes->value(it.key());
                // A table missing from the index read gets an empty list rather than no entry.
                // CreateIndexList takes a null as not yet read and would otherwise query each
                // table that has no index.
                c.m_dicxIndexListDetailCache.insert(
                    it.key(), tableIndexes ? std::move(tableIndexes) : std::make_shared<TIndexList>());
            }
        });
    }
    // The mark is also set when the schema-wide read is unsupported, which saves asking again. If
    // a read above throws, this line is not reached and the next call starts over.
    m_Cache->Locked([&](TKqCatalogCache &c) { c.m_setSchemaCache.insert(sSchemaName); });
}

void TKqExConnection::CacheSchemaTableDetails(
    const QString &sSchemaName, bool bConstraints, bool bTriggers, bool bProperties)
{
    // A name without schema stands for the current one, which the per-table
    // reads settle themselves.
    if (sSchemaName.isEmpty())
        return;
    const TKqBusyGuard guard(m_BusyState);
    // Tests for the key, not for content, so a schema that was read and has no constraints or
    // triggers still counts as done. The pointer to member lets one lambda serve all three caches.
    const auto cached = [&](const auto TKqCatalogCache::*pMember, const QString &sKey) {
        return m_Cache->Locked([&](TKqCatalogCache &c) { return (c.*pMember).contains(sKey); });
    };
    if (bConstraints && !cached(&TKqCatalogCache::m_dicxSchemaConstraintCache, sSchemaName)
        && IsSupport(dbfSchemaConstraintListDictionary)) {
        // On failure SchemaRead returns nothing and no entry is made. CreateConstraintList then
        // finds no schema entry and reads the single table instead.
        if (auto read = SchemaRead(*this, "CacheSchemaTableDetails constraints",
                [&] { return Vendor().CreateSchemaConstraintListDictionary(*this, sSchemaName); })) {
            // The dictionary is moved into a shared const object, so a reader can take the pointer
            // under the lock and go on using it afterwards, even if the cache drops its entry.
            auto shared = std::make_shared<const TConstraintListDictionary>(std::move(*read));
            m_Cache->Locked([&](TKqCatalogCache &c) { c.m_dicxSchemaConstraintCache.insert(sSchemaName, shared); });
        }
    }
    if (bTriggers && !cached(&TKqCatalogCache::m_dicxSchemaTriggerCache, sSchemaName)
        && IsSupport(dbfSchemaTriggerListDictionary)) {
        if (auto read = SchemaRead(*this, "CacheSchemaTableDetails triggers",
                [&] { return Vendor().CreateSchemaTriggerListDictionary(*this, sSchemaName); })) {
            auto shared = std::make_shared<const TTriggerListDictionary>(std::move(*read));
            m_Cache->Locked([&](TKqCatalogCache &c) { c.m_dicxSchemaTriggerCache.insert(sSchemaName, shared); });
        }
    }
    if (!bProperties || !IsSupport(dbfSchemaExtendPropertyDictionary))
        return;
    // Tables and views are read and cached separately, so one may succeed where the other fails.
    // The key must be built exactly as in CreateExtendProperty: object type, the separator
    // character 1, then the schema.
    for (const QString &sType : { QStringLiteral("TABLE"), QStringLiteral("VIEW") }) {
        const QString sKey = sType + QChar(1) + sSchemaName;
        if (cached(&TKqCatalogCache::m_dicxSchemaPropertyCache, sKey))
            continue;
        if (auto read = SchemaRead(*this, "CacheSchemaTableDetails properties",
                [&] { return Vendor().CreateSchemaExtendPropertyDictionary(*this, sSchemaName, sType); })) {
            auto shared = std::make_shared<const TExtendPropertyDictionary>(std::move(*read));
            m_Cache->Locked([&](TKqCatalogCache &c) { c.m_dicxSchemaPropertyCache.insert(sKey, shared); });
        }
    }
}

QString TKqExConnection::GetTablePrimaryKey(const QString &sTableName)
{
    // The optional separates a table known to have no primary key, cached as an empty string, from
    // one not asked about yet. With a plain value() both would look alike, and tables without a
    // key would be queried each time.
    if (const std::optional<QString> sCached = m_Cache->Locked([&](TKqCatalogCache &c) -> std::optional<QString> {
            const auto it = c.m_dicxPrimaryKeyCache.constFind(sTableName);
            return it == c.m_dicxPrimaryKeyCache.constEnd() ? std::nullopt : std::optional<QString>(*it);
        }))
        return *sCached;
    const TKqBusyGuard guard(m_BusyState);
    const QString sPrimaryKey = Vendor().GetTablePrimaryKey(*this, sTableName);
    m_Cache->Locked([&](TKqCatalogCache &c) { c.m_dicxPrimaryKeyCache.insert(sTableName, sPrimaryKey); });
    return sPrimaryKey;
}

std::unique_ptr<TIndexList> TKqExConnection::CreateIndexList(const QString &sTableName)
{
    const TKqBusyGuard guard(m_BusyState);
    std::shared_ptr<TIndexList> cached
        = m_Cache->Locked([&](TKqCatalogCache &c) { return c.m_dicxIndexListDetailCache.value(sTableName); });
    if (!cached) {
        cached = Vendor().CreateIndexList(*this, sTableName);
        m_Cache->Locked([&](TKqCatalogCache &c) { c.m_dicxIndexListDetailCache.insert(sTableName, cached); });
    }
    // The copy is taken before any marking or moving, so the cached list keeps the order and flags
    // it was read with.
    std::unique_ptr<TIndexList> list = CopyIndexList(*cached);
    bool bMarked = false;
    for (qsizetype i = 0; i < list->Count() && !bMarked; ++i)
        bMarked = list->GetIndexInfo(i)->IsPrimaryKey();
    // A product that does not mark its primary-key index: the index on
    // exactly the key's columns is taken for it.
    const QString sPrimaryKey = bMarked ? QString() : GetTablePrimaryKey(sTableName);
    for (qsizetype i = 0; i < list->Count(); ++i) {
        const std::shared_ptr<TIndexInfo> index = list->GetIndexInfo(i);
        // This compares text, so the same columns in another order do not match. An empty key is
        // ruled out first, or an index with an empty column text would be taken for the key.
        if (!bMarked && !sPrimaryKey.isEmpty() && index->ColumnNameList() == sPrimaryKey)
            index->SetIsPrimaryKey(true);
        if (index->IsPrimaryKey()) {
            // The primary-key index goes to the front and the others keep their order: IX1, IX2,
            // PK becomes PK, IX1, IX2.
            if (i != 0)
                list->IndexList().Move(i, 0);
            // Stops at the first hit, so if two indexes cover the key's columns, only the first is
            // marked.
            break;
        }
    }
    return list;
}

QString TKqExConnection::GetSource(
    const QString &sFullObjectName, const QString &sObjectType, const QString &sOverloadId)
{
    const TKqBusyGuard guard(m_BusyState);
    const TKqCallLog log(*this, "GetSource", QLatin1String(" (") + sObjectType + u':' + sFullObjectName + u')');
    // The separator keeps the parts from running together; without it, AB followed by C and A
    // followed by BC would give the same key. The overload id is part of the key because overloads
    // share a name.
    const QString sKey = sObjectType + QChar(1) + sFullObjectName + QChar(1) + sOverloadId;
    // An optional is used so that a source that came back empty is still a hit and is not
    // requested again.
    const std::optional<QString> sCached = m_Cache->Locked([&](TKqCatalogCache &c) -> std::optional<QString> {
        const auto it = c.m_dicxSourceCache.constFind(sKey);
        return it == c.m_dicxSourceCache.constEnd() ? std::nullopt : std::optional<QString>(*it);
    });
    QString sSource;
    if (sCached) {
        sSource = *sCached;
    } else {
        sSource = Vendor().GetSource(*this, sFullObjectName, sObjectType, sOverloadId);
        m_Cache->Locked([&](TKqCatalogCache &c) { c.m_dicxSourceCache.insert(sKey, sSource); });
    }
    log.End();
    return sSource;
}

std::unique_ptr<TProcList> TKqExConnection::CreateProcedureList(const QString &sSchema)
{
    const TKqBusyGuard guard(m_BusyState);
    // Procedure lists and their parameters are not cached here; each call reads anew.
    return Vendor().CreateProcedureList(*this, sSchema);
}

std::unique_ptr<TSPParamList> TKqExConnection::CreateProcedureParameterList(
    const QString &sProcedureName, const QString &sOverloadId)
{
    const TKqBusyGuard guard(m_BusyState);
    return Vendor().CreateProcedureParameterList(*this, sProcedureName, sOverloadId);
}

std::unique_ptr<TSPParamListOverloads> TKqExConnection::CreateProcedureParameterListAll(const QString &sProcedureName)
{
    const TKqBusyGuard guard(m_BusyState);
    return Vendor().CreateProcedureParameterListAll(*this, sProcedureName);
}

std::unique_ptr<TFKList> TKqExConnection::CreateFkList(const QString &sPkFullTableName, const QString &sFkFullTableName)
{
    const TKqBusyGuard guard(m_BusyState);
    // The empty name stands for any table on that side. For the parent S.A alone the key is
    // "S.A,", and with both names empty it is just ",", the key of the complete list.
    const QString sKey = sPkFullTableName + u',' + sFkFullTableName;
    std::shared_ptr<TFKList> chosen
        = m_Cache->Locked([&](TKqCatalogCache &c) { return c.m_dicxFkListDetailCache.value(sKey); });
    if (!chosen) {
        const QString sAllKey = QStringLiteral(",");
        std::shared_ptr<TFKList> all
            = m_Cache->Locked([&](TKqCatalogCache &c) { return c.m_dicxFkListDetailCache.value(sAllKey); });
        if (!all) {
            // All foreign keys are read in one go and kept. Requests for particular tables are
            // then answered by filtering that list, without further statements.
            all = Vendor().CreateFkList(*this, QString(), QString());
            m_Cache->Locked([&](TKqCatalogCache &c) { c.m_dicxFkListDetailCache.insert(sAllKey, all); });
        }
        chosen = all;
        // A request for everything is already answered by the complete list, which is stored under
        // this same key.
        if (sKey != sAllKey) {
            QString sPkSchema;
            QString sPkTable;
            QString sFkSchema;
            QString sFkTable;
            SepalateFullObjectName(sPkFullTableName, sPkSchema, sPkTable);
            SepalateFullObjectName(sFkFullTableName, sFkSchema, sFkTable);
            chosen = std::make_shared<TFKList>();
            for (qsizetype i = 0; i < all->Count(); ++i) {
                const std::shared_ptr<TFKInfo> fk = all->GetFkInfo(i);
                // A side is filtered only if its name was given; then schema and table must both
                // match, ignoring case. With both sides given, an entry has to pass both tests.
                if (!sPkFullTableName.isEmpty()
                    && (!SameText(fk->PkSchemaName, sPkSchema) || !SameText(fk->PkTableName, sPkTable)))
                    continue;
                if (!sFkFullTableName.isEmpty()
                    && (!SameText(fk->FkSchemaName, sFkSchema) || !SameText(fk->FkTableName, sFkTable)))
                    continue;
                // The filtered list shares its infos with the complete one. That holds only
                // because callers receive the deep copy made at the end.
                chosen->FkList().AddObject(all->FkList().Strings(i), fk);
            }
            // An empty result is stored too, so a table without foreign keys is not filtered for
            // again.
            m_Cache->Locked([&](TKqCatalogCache &c) { c.m_dicxFkListDetailCache.insert(sKey, chosen); });
        }
    }
    return CopyCatalogList<TFKInfo>(*chosen, chosen->FkList(), &TFKList::FkList);
}

std::unique_ptr<TConstraintList> TKqExConnection::CreateConstraintList(const QString &sFullTableName)
{
    const TKqBusyGuard guard(m_BusyState);
    QString sSchema;
    QString sTable;
    SepalateFullObjectName(sFullTableName, sSchema, sTable);
    // Only CacheSchemaTableDetails fills this cache here. Without its entry for the schema, the
    // single table is read, and that result is not stored.
    if (const auto cached = SchemaEntry(*m_Cache, &TKqCatalogCache::m_dicxSchemaConstraintCache, sSchema, sTable))
        return CopyCatalogList<TConstraintInfo>(*cached, cached->ConstraintList(), &TConstraintList::ConstraintList);
    return Vendor().CreateConstraintList(*this, sFullTableName);
}

std::unique_ptr<TTriggerList> TKqExConnection::CreateTriggerList(const QString &sFullTableName)
{
    const TKqBusyGuard guard(m_BusyState);
    QString sSchema;
    QString sTable;
    SepalateFullObjectName(sFullTableName, sSchema, sTable);
    // An empty list is a valid answer: the schema was read and this table has no triggers, so the
    // vendor read is skipped.
    if (const auto cached = SchemaEntry(*m_Cache, &TKqCatalogCache::m_dicxSchemaTriggerCache, sSchema, sTable))
        return CopyCatalogList<TTriggerInfo>(*cached, cached->TriggerList(), &TTriggerList::TriggerList);
    return Vendor().CreateTriggerList(*this, sFullTableName);
}

QStringList TKqExConnection::CreateExtendProperty(const QString &sTableName, const QString &sObjectType)
{
    const TKqBusyGuard guard(m_BusyState);
    QString sSchema;
    QString sName;
    SepalateFullObjectName(sTableName, sSchema, sName);
    const std::shared_ptr<const TExtendPropertyDictionary> cached = m_Cache->Locked(
        [&](TKqCatalogCache &c) { return c.m_dicxSchemaPropertyCache.value(sObjectType + QChar(1) + sSchema); });
    // No entry means that this object type was not read for the schema, so the properties of the
    // one object are fetched directly.
    if (!cached)
        return Vendor().CreateExtendPropertyList(*this, sTableName, sObjectType);
    if (const auto it = cached->dicLines.constFind(sName); it != cached->dicLines.constEnd())
        return *it;
    // The object has no lines in the schema read, so it gets every label with an empty value:
    // labels Owner and Space give "Owner=" and "Space=".
    QStringList ssLines;
    for (const QString &sLabel : cached->ssLabels)
        ssLines << sLabel + u'=';
    return ssLines;
}

std::unique_ptr<TDBObjectList> TKqExConnection::CreateAdminObjectList()
{
    const TKqBusyGuard guard(m_BusyState);
    return Vendor().CreateAdminObjectList(*this);
}

std::unique_ptr<TDBObjectList> TKqExConnection::CreateObjectList(const QString &sSchema)
{
    const TKqBusyGuard guard(m_BusyState);
    return Vendor().CreateObjectList(*this, sSchema);
}

QString TKqExConnection::GetTableType(const QString &sFullTableName)
{
    const TKqBusyGuard guard(m_BusyState);
    QString sSchema;
    QString sTable;
    SepalateFullObjectName(sFullTableName, sSchema, sTable);
    // The name is put together again from its parts, so that it has the form used for the lookup
    // in the table list.
    const QString sName = SafedFullObjectName(sSchema, sTable);
    const std::unique_ptr<TTableList> tables = Vendor().CreateTableList(*this, sSchema, true, true);
    const qsizetype nIdx = tables->TableList().IndexOf(sName);
    // An unknown name gives an empty string, which callers must tell apart from the three types.
    if (nIdx < 0)
        return QString();
    const std::shared_ptr<TTableInfo> info = tables->GetTableInfo(nIdx);
    // Synonyms are tested before views, so an entry flagged as both is reported as a synonym.
    // Whatever is neither ends up as TABLE.
    if (info->IsSynonym())
        return QStringLiteral("SYNONYM");
    if (info->IsView())
        return QStringLiteral("VIEW");
    return QStringLiteral("TABLE");
}

QString TKqExConnection::NormalizeTableName(const QString &sIncompleteTableName)
{
    if (const std::optional<QString> sCached = m_Cache->NormalizedTableName(sIncompleteTableName))
        return *sCached;
    const TKqBusyGuard guard(m_BusyState);
    QString sSchemaPart;
    QString sNamePart;
    SepalateFullObjectName(sIncompleteTableName, sSchemaPart, sNamePart);

    QStringList schemas;
    try {
        schemas = CreateSchemaList();
    } catch (const std::exception &e) {
        LogDebug(QLatin1String(" : NormalizeTableName : ") + ExceptionMessage(e));
        // A failed schema read is not fatal. The connection is treated as having no schemas from
        // here on, and the search continues with what it has.
        m_smSchemaMode = smNonSchema;
    }

    QString sPreferred;
    if (!sSchemaPart.isEmpty()) {
        // An exact match wins over the looser lookup, which matters if two schemas differ only in
        // case. If neither finds the schema, sPreferred stays empty and the full list remains, of
        // which only the omittable schemas are searched below.
        if (schemas.contains(sSchemaPart)) {
            sPreferred = sSchemaPart;
            schemas = QStringList { sPreferred };
        } else if (const int nIdx = IndexOfText(schemas, sSchemaPart, false); nIdx >= 0) {
            sPreferred = schemas.at(nIdx);
            schemas = QStringList { sPreferred };
        }
    } else {
        try {
            sPreferred = GetCurrentSchema();
        } catch (const std::exception &e) {
            LogDebug(QLatin1String(" : NormalizeTableName : ") + ExceptionMessage(e));
        }
        // The current schema is moved to the front: A, B, C with C current becomes C, A, B.
        // Without schemas the list becomes one empty name, so the loop below still runs once.
        schemas.removeIf([&sPreferred](const QString &s) { return SameText(s, sPreferred); });
        schemas.prepend(sPreferred);
    }

    // The first pass settles which schemas are searched; the second, which
    // ignores case, goes through the same ones.
    QStringList searched;
    // An exact match in any searched schema beats a match by case alone in the preferred one,
    // because the whole list is gone through before case is ignored.
    for (const Qt::CaseSensitivity cs : { Qt::CaseSensitive, Qt::CaseInsensitive }) {
        if (cs == Qt::CaseInsensitive)
            schemas = searched;
        for (const QString &sSchema : std::as_const(schemas)) {
            if (cs == Qt::CaseSensitive) {
                // Apart from the preferred schema, only those whose name may be left out are
                // searched, so a table elsewhere is not picked for an unqualified name.
                if (sSchema != sPreferred && !IsOmittableSchema(sSchema))
                    continue;
                searched << sSchema;
            }
            // CreateTableList answers from its cache after the first read, so the second pass
            // normally adds no statements.
            const std::unique_ptr<TTableList> tables = CreateTableList(sSchema, true, true);
            for (qsizetype i = 0; i < tables->Count(); ++i) {
                QString sEntrySchema;
                QString sEntryTable;
                SepalateFullObjectName(tables->TableList().Strings(i), sEntrySchema, sEntryTable);
                if (sEntryTable.compare(sNamePart, cs) != 0)
                    continue;
                const QString sFullName = SafedFullObjectName(sSchema, sEntryTable);
                // Only names that were found are remembered. The upper-case fallback at the end is
                // not, so a table created later can still be found.
                m_Cache->SetNormalizedTableName(sIncompleteTableName, sFullName);
                return sFullName;
            }
        }
    }
    return sIncompleteTableName.toUpper();
}

QString TKqExConnection::GetCurrentSchema()
{
    // The remembered schema holds as long as no further statement was counted, since any statement
    // might change it. Stored at count 7, it is used while the count is 7 and read again at 8.
    if (m_nExecSqlCount.load() == m_nCurrentSchema_ExecSqlCount)
        return m_sCurrentSchema;
    const TKqBusyGuard guard(m_BusyState);
    const auto remember = [this](const QString &sSchema) {
        m_sCurrentSchema = sSchema;
        // The count is taken after the schema was read, as the argument is evaluated before this
        // runs. Statements counted during that read therefore do not make the new value stale at
        // once.
        m_nCurrentSchema_ExecSqlCount = m_nExecSqlCount.load();
        return sSchema;
    };
    if (m_smSchemaMode == smUnknown) {
        try {
            CreateSchemaList();
        } catch (const std::exception &e) {
            LogDebug(QLatin1String(" : GetCurrentSchema : ") + ExceptionMessage(e));
            CheckDatabaseConnections();
            QString sSchema;
            try {
                sSchema = Vendor().GetCurrentSchema(*this);
            } catch (...) {
                // The count is recorded on failure too, so the failing read is not repeated until
                // another statement is counted. Calls until then return the schema remembered
                // last.
                m_nCurrentSchema_ExecSqlCount = m_nExecSqlCount.load();
                throw;
            }
            // With the schema list unavailable, the current schema decides the mode: an empty name
            // means the connection works without schemas.
            if (sSchema.isEmpty()) {
                m_smSchemaMode = smNonSchema;
                return QString();
            }
            m_smSchemaMode = smUseSchema;
            return remember(sSchema);
        }
        // The schema list may have read the current schema on its way.
        if (m_nExecSqlCount.load() == m_nCurrentSchema_ExecSqlCount)
            return m_sCurrentSchema;
    }
    // Without schemas an empty name is remembered as well, so the check at the top also short-cuts
    // that case.
    return remember(m_smSchemaMode == smUseSchema ? Vendor().GetCurrentSchema(*this) : QString());
}

void TKqExConnection::SetCurrentSchema(const QString &sSchemaName)
{
    const TKqBusyGuard guard(m_BusyState);
    Vendor().SetCurrentSchema(*this, sSchemaName);
    // Raising the count makes GetCurrentSchema read the new schema. The caches are dropped as
    // well, because a bare table name may now mean another table. If the vendor call throws, none
    // of this happens.
    ++m_nExecSqlCount;
    ClearTableListCache();
    ClearTableColumnCache();
}

QStringList TKqExConnection::CreateOmittedSchemaList()
{
    const TKqBusyGuard guard(m_BusyState);
    return Vendor().CreateOmittedSchemaList(*this);
}

bool TKqExConnection::IsOmittableSchema(const QString &sSchema)
{
    const TKqBusyGuard guard(m_BusyState);
    return Vendor().IsOmittableSchema(*this, sSchema);
}

bool TKqExConnection::GetExplain(const QString &sSql, TExplainTree &ExplainTree, TExplainInfo &ExplainInfo)
{
    const TKqBusyGuard guard(m_BusyState);
    return Vendor().GetExplain(*this, sSql, ExplainTree, ExplainInfo);
}

void TKqExConnection::ClearTableListCache()
{
    m_Cache->ClearTableLists();
    // The version goes up with each clearing of the table lists; clearing the columns alone leaves
    // it unchanged.
    ++m_nCacheVersion;
}

void TKqExConnection::ClearTableColumnCache()
{
    m_Cache->ClearColumns();
}

void TKqExConnection::ClearCatalogCaches()
{
    // Goes through the two methods rather than the cache directly, so the version is raised here
    // too, once per call.
    ClearTableListCache();
    ClearTableColumnCache();
}

void TKqExConnection::SetTableComment(const QString &sFullTableName, const QString &sComment)
{
    const TKqBusyGuard guard(m_BusyState);
    Vendor().SetTableComment(*this, sFullTableName, sComment);
}

void TKqExConnection::SetTableColumnComment(
    const QString &sFullTableName, const QString &sColumnName, const QString &sComment)
{
    const TKqBusyGuard guard(m_BusyState);
    Vendor().SetTableColumnComment(*this, sFullTableName, sColumnName, sComment);
}

std::optional<QStringList> TKqExConnection::CreateChildPartitionList(const QString &sFullTableName)
{
    const TKqBusyGuard guard(m_BusyState);
    // The optional is passed on as it is: an empty optional and an empty list remain different
    // answers. Nothing is cached here.
    return Vendor().CreateChildPartitionList(*this, sFullTableName);
}
