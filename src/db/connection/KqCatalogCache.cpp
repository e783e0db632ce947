/*
 * Stores, finds and drops a connection's cached catalog answers under the cache's mutex. Table
 * lists live in two places, a map by case-folded schema name and a separate slot for the list of
 * all schemas; reading and storing choose between them by the same empty-name test. Clearing drops
 * only the cache's own references.
 */
#include "db/connection/KqCatalogCache.h"

#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/ConstraintList.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/FKList.h"
#include "db/connection/IndexList.h"
#include "db/connection/TableList.h"
#include "db/connection/TriggerList.h"

std::shared_ptr<TTableList> TKqCatalogCache::TableList(const QString &sSchema) const
{
    const std::lock_guard lock(m_Mutex);
    if (sSchema.isEmpty())
        return m_AllTableListCache;
    // An unknown schema gives a default value, here a null pointer, which means not cached.
    return m_ssTableListCache.value(FoldedKey(sSchema));
}

void TKqCatalogCache::SetTableList(const QString &sSchema, std::shared_ptr<TTableList> List)
{
    const std::lock_guard lock(m_Mutex);
    if (sSchema.isEmpty())
        m_AllTableListCache = std::move(List);
    else
        m_ssTableListCache.insert(FoldedKey(sSchema), std::move(List));
}

std::optional<QString> TKqCatalogCache::NormalizedTableName(const QString &sTypedName) const
{
    const std::lock_guard lock(m_Mutex);
    const auto it = m_ssNormalizeTableNames.constFind(FoldedKey(sTypedName));
    if (it == m_ssNormalizeTableNames.constEnd())
        return std::nullopt;
    return *it;
}

void TKqCatalogCache::SetNormalizedTableName(const QString &sTypedName, const QString &sFullName)
{
    const std::lock_guard lock(m_Mutex);
    m_ssNormalizeTableNames.insert(FoldedKey(sTypedName), sFullName);
}

// One lock covers the whole clear, so another thread cannot find it half done. A new table of
// answers has to be added here too, or its old entries outlive a refresh.
void TKqCatalogCache::ClearTableLists()
{
    const std::lock_guard lock(m_Mutex);
    m_dicxTableComments.clear();
    m_ssTableListCache.clear();
    m_AllTableListCache.reset();
    m_ssNormalizeTableNames.clear();
    m_dicxPrimaryKeyCache.clear();
    m_setSchemaCache.clear();
    m_dicxIndexListDetailCache.clear();
    m_dicxFkListDetailCache.clear();
    m_dicxSourceCache.clear();
    m_dicxSchemaConstraintCache.clear();
    m_dicxSchemaTriggerCache.clear();
    m_dicxSchemaPropertyCache.clear();
}
