/*
 * Packs the names, type and comment of one database object into a new record and moves it into the
 * list under the full name.
 */
#include "db/connection/DBObjectList.h"

void TDBObjectList::AddObjectInfo(const QString &sFullObjectName, const QString &sSchemaName,
    const QString &sObjectName, const QString &ObjectType, const QString &sComment)
{
    auto info = std::make_shared<TDBObjectInfo>();
    info->SchemaName = sSchemaName;
    info->ObjectName = sObjectName;
    info->ObjectTypeName = ObjectType;
    info->Comment = sComment;
    m_ssList.AddObject(sFullObjectName, std::move(info));
}
