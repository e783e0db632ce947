#pragma once

#include "db/connection/NamedList.h"

// One database object of any kind, for object and administration trees.
class TDBObjectInfo : public TCatalogItem
{
public:
    QString SchemaName;
    QString ObjectName;
    QString ObjectTypeName;
    QString Comment;
};

// Database objects, keyed by their full name.
class TDBObjectList : public TCatalogList<TDBObjectInfo>
{
public:
    TNamedList &ObjectList() { return m_ssList; }
    const TNamedList &ObjectList() const { return m_ssList; }

    // The entry at a 0-based position; EListError outside the list.
    std::shared_ptr<TDBObjectInfo> GetObjectInfo(qsizetype nIdx) const { return Item(nIdx); }
    void AddObjectInfo(const QString &sFullObjectName, const QString &sSchemaName, const QString &sObjectName,
        const QString &ObjectType, const QString &sComment);
};
