#pragma once

#include "db/connection/NamedList.h"

// One foreign key. Column names are comma text in key order: the n-th
// referencing column matches the n-th referenced one.
class TFKInfo : public TCatalogItem
{
public:
    QString FkName;
    // The referenced table and its key columns.
    QString PkSchemaName;
    QString PkTableName;
    QString PkColumns;
    // The referencing table and its columns.
    QString FkSchemaName;
    QString FkTableName;
    QString FkColumns;
    QString DeleteRule;
    QString UpdateRule;
};

// Foreign keys, keyed by name.
class TFKList : public TCatalogList<TFKInfo>
{
public:
    TNamedList &FkList() { return m_ssList; }
    const TNamedList &FkList() const { return m_ssList; }

    // The entry at a 0-based position; EListError outside the list.
    std::shared_ptr<TFKInfo> GetFkInfo(qsizetype nIdx) const { return Item(nIdx); }
    void AddFkInfo(const QString &sFkName, const QString &sPkSchemaName, const QString &sPkTableName,
        const QString &sPkColumnNames, const QString &sFkSchemaName, const QString &sFkTableName,
        const QString &sFkColumnNames, const QString &sDeleteRule, const QString &sUpdateRule);
};
