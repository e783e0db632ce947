#pragma once

#include "db/connection/NamedList.h"

// One constraint of a table.
class TConstraintInfo : public TCatalogItem
{
public:
    QString ConstraintName;
    // Type text of the filler.
    QString ConstraintType;
    QString ConstraintSchemaName;
    QString ConstraintTableName;
    // The condition or column text.
    QString ConstraintContents;
};

// Constraints, keyed by name.
class TConstraintList : public TCatalogList<TConstraintInfo>
{
public:
    TNamedList &ConstraintList() { return m_ssList; }
    const TNamedList &ConstraintList() const { return m_ssList; }

    // The entry at a 0-based position; EListError outside the list.
    std::shared_ptr<TConstraintInfo> GetConstraintInfo(qsizetype nIdx) const { return Item(nIdx); }
    std::shared_ptr<TConstraintInfo> AddConstraintInfo(const QString &sConstraintName, const QString &sConstraintType,
        const QString &sConstraintSchemaName, const QString &sConstraintTableName, const QString &sConstraintContents);
};
