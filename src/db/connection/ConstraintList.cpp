/*
 * Copies the five texts of a constraint into a new record, files it in the named list under the
 * constraint name and returns the same record, so the caller can go on filling it.
 */
#include "db/connection/ConstraintList.h"

std::shared_ptr<TConstraintInfo> TConstraintList::AddConstraintInfo(const QString &sConstraintName,
    const QString &sConstraintType, const QString &sConstraintSchemaName, const QString &sConstraintTableName,
    const QString &sConstraintContents)
{
    auto info = std::make_shared<TConstraintInfo>();
    info->ConstraintName = sConstraintName;
    info->ConstraintType = sConstraintType;
    info->ConstraintSchemaName = sConstraintSchemaName;
    info->ConstraintTableName = sConstraintTableName;
    info->ConstraintContents = sConstraintContents;
    m_ssList.AddObject(sConstraintName, info);
    return info;
}
