/*
 * Turns catalog text into a trigger timing, stores triggers under their full names and renders
 * events and timing as text. TTriggerTiming links the steps: text that isn't recognised becomes
 * ttUnknown, which later renders as an empty string. ttCompound never comes from TriggerTimingOf,
 * so a caller has to pass it to AddTrigger itself.
 */
#include "db/connection/TriggerList.h"

TTriggerTiming TriggerTimingOf(const QString &sOrientation, const QString &sTiming)
{
    if (sTiming == QLatin1String("INSTEAD OF"))
        return ttInsteadOf;
    // Both flags stay false for any other timing text, so ROW with a lower-case "before" ends in
    // ttUnknown.
    const bool bBefore = sTiming == QLatin1String("BEFORE");
    const bool bAfter = sTiming == QLatin1String("AFTER");
    if (sOrientation == QLatin1String("ROW"))
        return bBefore ? ttBeforeRow : bAfter ? ttAfterRow : ttUnknown;
    if (sOrientation == QLatin1String("STATEMENT"))
        return bBefore ? ttBeforeStatement : bAfter ? ttAfterStatement : ttUnknown;
    return ttUnknown;
}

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

QString TriggerEventText(const TTriggerInfo &Trigger)
{
    // Collecting the parts first puts separators only between events that are present: insert plus
    // update with the columns A,B gives "Insert,Update(A,B)", and no event at all gives an empty
    // string.
    QStringList events;
    if (Trigger.UseInsert)
        events << QStringLiteral("Insert");
    if (Trigger.UseUpdate)
        events << QStringLiteral("Update")
                + (Trigger.ColumnNames.isEmpty() ? QString() : u'(' + Trigger.ColumnNames + u')');
    if (Trigger.UseDelete)
        events << QStringLiteral("Delete");
    return events.join(u',');
}

QString TriggerTimingText(TTriggerTiming Timing)
{
    // Without a default label, a compiler that checks enum switches can report a timing added to
    // the enum but not handled here.
    switch (Timing) {
    case ttBeforeStatement:
        return QStringLiteral("Before statement");
    case ttBeforeRow:
        return QStringLiteral("Before row");
    case ttAfterRow:
        return QStringLiteral("After row");
    case ttAfterStatement:
        return QStringLiteral("After statement");
    case ttInsteadOf:
        return QStringLiteral("Instead of");
    case ttCompound:
        return QStringLiteral("Compound");
    case ttUnknown:
        break;
    }
    return QString();
}
