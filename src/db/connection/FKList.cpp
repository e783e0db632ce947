/*
 * Builds one foreign-key entry from the texts the caller supplies and adds it to the list under
 * the key's name.
 */
#include "db/connection/FKList.h"

void TFKList::AddFkInfo(const QString &sFkName, const QString &sPkSchemaName, const QString &sPkTableName,
    const QString &sPkColumnNames, const QString &sFkSchemaName, const QString &sFkTableName,
    const QString &sFkColumnNames, const QString &sDeleteRule, const QString &sUpdateRule)
{
    auto info = std::make_shared<TFKInfo>();
    info->FkName = sFkName;
    info->PkSchemaName = sPkSchemaName;
    info->PkTableName = sPkTableName;
    info->PkColumns = sPkColumnNames;
    info->FkSchemaName = sFkSchemaName;
    info->FkTableName = sFkTableName;
    info->FkColumns = sFkColumnNames;
    info->DeleteRule = sDeleteRule;
    info->UpdateRule = sUpdateRule;
    // The reference is moved into the call, so info must not be read after this line.
    m_ssList.AddObject(sFkName, std::move(info));
}
