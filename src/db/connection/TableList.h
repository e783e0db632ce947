#pragma once

#include "db/connection/NamedList.h"

#include <optional>

// One table, view or synonym of a catalog.
class TTableInfo : public TCatalogItem
{
public:
    QString SchemaName;
    QString TableName;

    bool IsView() const { return m_bView; }
    void SetIsView(bool b) { m_bView = b; }
    bool IsSynonym() const { return m_bSynonym; }
    void SetIsSynonym(bool b) { m_bSynonym = b; }
    bool IsSystem() const { return m_bSystem; }
    void SetIsSystem(bool b) { m_bSystem = b; }
    bool IsMaterializedView() const { return m_bMaterializedView; }
    void SetIsMaterializedView(bool b) { m_bMaterializedView = b; }
    // The database reports the object as valid.
    bool IsValid() const { return m_bValid; }
    void SetIsValid(bool b) { m_bValid = b; }

    // Full name of the partitioned table this one is a partition of; "" for
    // any other table.
    const QString &PartitionParentName() const { return m_sPartitionParentName; }
    void SetPartitionParentName(const QString &s) { m_sPartitionParentName = s; }
    // Full names of the partitions of a partitioned table; null until
    // AssiginPartitionChildList gives the entry a list.
    QStringList *PartitionChildList() { return m_PartitionChildList ? &*m_PartitionChildList : nullptr; }
    const QStringList *PartitionChildList() const { return m_PartitionChildList ? &*m_PartitionChildList : nullptr; }
    // Replaces any partition list with a new empty one.
    void AssiginPartitionChildList() { m_PartitionChildList.emplace(); }

    // "SYNONYM", "MATERIALIZED VIEW", "VIEW" or "TABLE", tested in this order.
    QString ObjectType() const;
    bool IsPartitionParent() const { return m_PartitionChildList && !m_PartitionChildList->isEmpty(); }

private:
    bool m_bView = false;
    bool m_bSynonym = false;
    bool m_bSystem = false;
    bool m_bMaterializedView = false;
    bool m_bValid = false;
    QString m_sPartitionParentName;
    std::optional<QStringList> m_PartitionChildList;
};

// Tables of a catalog, keyed by their full name as the connection quotes it.
class TTableList : public TCatalogList<TTableInfo>
{
public:
    TNamedList &TableList() { return m_ssList; }
    const TNamedList &TableList() const { return m_ssList; }

    // The entry at a 0-based position; EListError outside the list.
    std::shared_ptr<TTableInfo> GetTableInfo(qsizetype nIdx) const { return Item(nIdx); }
    // The entry keyed sFullTableName without regard to case; else the first
    // whose key matches once both are normalised (ASCII letters upper-cased,
    // quote characters dropped); else null.
    std::shared_ptr<TTableInfo> GetTableInfo(const QString &sFullTableName) const;

    std::shared_ptr<TTableInfo> AddTableInfo(const QString &sFullTableName, const QString &sSchemaName,
        const QString &sTableName, bool bView, bool bMaterializedView, bool bSynonym, bool bSystem, bool bValid);
    // Adds an entry of another list: both lists then share it, so a filtered
    // copy of a cached list stays valid after the cache is cleared.
    void AddTableInfo(const QString &sFullTableName, std::shared_ptr<TTableInfo> TableInfo);

    // The first entry whose schema and table names equal the given ones, ASCII
    // letters compared without regard to case; -1 when none.
    qsizetype IndexOf(const QString &sSchemaName, const QString &sTableName) const;
    // Orders the entries by schema, then name (see SortByQualifiedName).
    void Sort() { SortByQualifiedName(m_ssList); }
};
