#include "db/connection/TriggerList.h"

void TTriggerList::AddTrigger(const QString &sFullTriggerName, const QString &sSchemaName, const QString &sTriggerName,
    const QString &sTargetSchemaName, const QString &sTargetTableName, const QString &sTargetType,
    const QString &sColumnNames, bool bUseInsert, bool bUseUpdate, bool bUseDelete, TTriggerTiming Timing,
    bool bEnabled, bool bEnabledSupport, const QString &sWhenExpression, bool bWithEncription)
{
    auto info = std::make_shared<TTriggerInfo>();
    info->SchemaName = sSchemaName;
    info->TriggerName = sTriggerName;
    info->TargetSchemaName = sTargetSchemaName;
    info->TargetTableName = sTargetTableName;
    info->TargetType = sTargetType;
    info->ColumnNames = sColumnNames;
    info->UseInsert = bUseInsert;
    info->UseUpdate = bUseUpdate;
    info->UseDelete = bUseDelete;
    info->Timing = Timing;
    info->Enabled = bEnabled;
    info->EnabledSupport = bEnabledSupport;
    info->WhenExpression = sWhenExpression;
    info->WithEncryption = bWithEncription;
    m_ssList.AddObject(sFullTriggerName, std::move(info));
}
