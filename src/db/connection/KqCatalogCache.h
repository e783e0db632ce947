#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

class TColumnList;
class TCommentDictionary;
class TConstraintList;
class TFKList;
class TIndexList;
class TTableList;
class TTriggerList;
struct TExtendPropertyDictionary;

// The catalog answers one connection keeps between two clears. Entries are
// shared: a list handed out from them stays valid after a clear.
//
// Table lists and completed table names are keyed without regard to case; all
// other keys compare exactly.
//
// The cache is locked: a code-assist request reads the catalog on a worker
// while the main thread may be served cached answers. The methods lock
// themselves; the public tables are read and written inside Locked.
class TKqCatalogCache
{
public:
    // Runs Work with the cache locked and gives its result.
    template<class TWork> auto Locked(TWork Work)
    {
        const std::lock_guard lock(m_Mutex);
        return Work(*this);
    }

    // Every table, view and system table of a schema; the empty schema name
    // stands for all schemas. Null when not cached.
    std::shared_ptr<TTableList> TableList(const QString &sSchema) const;
    void SetTableList(const QString &sSchema, std::shared_ptr<TTableList> List);

    // The completed full name of a typed table name.
    std::optional<QString> NormalizedTableName(const QString &sTypedName) const;
    void SetNormalizedTableName(const QString &sTypedName, const QString &sFullName);

    // Schema -> table comments.
    QHash<QString, std::shared_ptr<TCommentDictionary>> m_dicxTableComments;
    // Table name as passed -> primary-key columns as comma text.
    QHash<QString, QString> m_dicxPrimaryKeyCache;
    // Schemas whose column details were asked for in one go.
    QSet<QString> m_setSchemaCache;
    // Table name as passed -> indexes.
    QHash<QString, std::shared_ptr<TIndexList>> m_dicxIndexListDetailCache;
    // Parent name + "," + child name -> foreign keys; "," holds them all.
    QHash<QString, std::shared_ptr<TFKList>> m_dicxFkListDetailCache;
    // Qualified table name -> columns with comments.
    QHash<QString, std::shared_ptr<TColumnList>> m_dicxColumnListDetailCache;
    // Object type, U+0001, full name, U+0001, overload id -> source text.
    QHash<QString, QString> m_dicxSourceCache;
    // Schema -> table name -> constraints or triggers, of the schemas read in
    // one go.
    QHash<QString, std::shared_ptr<const QHash<QString, std::shared_ptr<TConstraintList>>>> m_dicxSchemaConstraintCache;
    QHash<QString, std::shared_ptr<const QHash<QString, std::shared_ptr<TTriggerList>>>> m_dicxSchemaTriggerCache;
    // Object type, U+0001, schema -> the property lines of the schema's
    // objects of that type, read in one go.
    QHash<QString, std::shared_ptr<const TExtendPropertyDictionary>> m_dicxSchemaPropertyCache;

    // Everything except the column details.
    void ClearTableLists();
    void ClearColumns()
    {
        const std::lock_guard lock(m_Mutex);
        m_dicxColumnListDetailCache.clear();
    }

private:
    mutable std::recursive_mutex m_Mutex;
    static QString FoldedKey(const QString &sKey) { return sKey.toCaseFolded(); }

    QHash<QString, std::shared_ptr<TTableList>> m_ssTableListCache;
    std::shared_ptr<TTableList> m_AllTableListCache;
    QHash<QString, QString> m_ssNormalizeTableNames;
};
