/*
 * Builds and searches the table entries of a catalog list. Adding puts a shared entry under its
 * full name; lookups go by that key or by the schema and table names held in the entry itself. A
 * key that misses directly gets a second, linear pass over normalised names.
 */
#include "db/connection/TableList.h"

#include "sql/SqlScanner.h"

QString TTableInfo::ObjectType() const
{
    // The flags are independent, so the order decides: an entry flagged both as view and as
    // materialized view is reported as the latter.
    if (m_bSynonym)
        return QStringLiteral("SYNONYM");
    if (m_bMaterializedView)
        return QStringLiteral("MATERIALIZED VIEW");
    if (m_bView)
        return QStringLiteral("VIEW");
    return QStringLiteral("TABLE");
}

std::shared_ptr<TTableInfo> TTableList::GetTableInfo(const QString &sFullTableName) const
{
    qsizetype nIdx = m_ssList.IndexOf(sFullTableName);
    if (nIdx < 0) {
        // The wanted name is normalised once, each key as it is compared; nIdx < 0 in the loop
        // condition ends the search at the first match.
        const QString sWanted = NormalizeObjectNameKey(sFullTableName);
        for (qsizetype i = 0; i < Count() && nIdx < 0; ++i)
            if (NormalizeObjectNameKey(m_ssList.Strings(i)) == sWanted)
                nIdx = i;
    }
    return nIdx < 0 ? nullptr : GetTableInfo(nIdx);
}

std::shared_ptr<TTableInfo> TTableList::AddTableInfo(const QString &sFullTableName, const QString &sSchemaName,
    const QString &sTableName, bool bView, bool bMaterializedView, bool bSynonym, bool bSystem, bool bValid)
{
    auto info = std::make_shared<TTableInfo>();
    info->SchemaName = sSchemaName;
    info->TableName = sTableName;
    info->SetIsView(bView);
    info->SetIsMaterializedView(bMaterializedView);
    info->SetIsSynonym(bSynonym);
    info->SetIsSystem(bSystem);
    info->SetIsValid(bValid);
    m_ssList.AddObject(sFullTableName, info);
    return info;
}

void TTableList::AddTableInfo(const QString &sFullTableName, std::shared_ptr<TTableInfo> TableInfo)
{
    m_ssList.AddObject(sFullTableName, std::move(TableInfo));
}

qsizetype TTableList::IndexOf(const QString &sSchemaName, const QString &sTableName) const
{
    for (qsizetype i = 0; i < Count(); ++i) {
        const auto info = GetTableInfo(i);
        if (info && SameTextAscii(info->SchemaName, sSchemaName) && SameTextAscii(info->TableName, sTableName))
            return i;
    }
    return -1;
}
