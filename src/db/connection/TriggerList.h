#pragma once

#include "db/connection/NamedList.h"

enum TTriggerTiming
{
    ttUnknown,
    ttBeforeStatement,
    ttBeforeRow,
    ttAfterRow,
    ttAfterStatement,
    ttInsteadOf,
    ttCompound
};

// The timing of the catalog view information_schema.TRIGGERS, from its
// ACTION_ORIENTATION and ACTION_TIMING (compared exactly): INSTEAD OF with
// any orientation, BEFORE or AFTER with ROW or STATEMENT; ttUnknown else.
TTriggerTiming TriggerTimingOf(const QString &sOrientation, const QString &sTiming);

// One trigger and the table or view it belongs to.
class TTriggerInfo : public TCatalogItem
{
public:
    QString SchemaName;
    QString TriggerName;
    QString TargetSchemaName;
    QString TargetTableName;
    // The target's kind as text.
    QString TargetType;
    // The columns of an update trigger's column list.
    QString ColumnNames;
    bool UseInsert = false;
    bool UseUpdate = false;
    bool UseDelete = false;
    TTriggerTiming Timing = ttUnknown;
    bool Enabled = false;
    // The database reports an enabled state at all.
    bool EnabledSupport = false;
    QString WhenExpression;
    bool WithEncryption = false;
};

// Triggers, keyed by their full name.
class TTriggerList : public TCatalogList<TTriggerInfo>
{
public:
    TNamedList &TriggerList() { return m_ssList; }
    const TNamedList &TriggerList() const { return m_ssList; }

    // The entry at a 0-based position; EListError outside the list,
    // EInvalidCast when the entry there is no trigger.
    std::shared_ptr<TTriggerInfo> GetTriggerInfo(qsizetype nIdx) const { return Item(nIdx); }
    void AddTrigger(const QString &sFullTriggerName, const QString &sSchemaName, const QString &sTriggerName,
        const QString &sTargetSchemaName, const QString &sTargetTableName, const QString &sTargetType,
        const QString &sColumnNames, bool bUseInsert, bool bUseUpdate, bool bUseDelete, TTriggerTiming Timing,
        bool bEnabled, bool bEnabledSupport, const QString &sWhenExpression, bool bWithEncription);
};

// "Insert", "Update(columns)" and "Delete" as present, joined by ",".
QString TriggerEventText(const TTriggerInfo &Trigger);
// "Before statement", "Before row", "After row", "After statement",
// "Instead of", "Compound"; empty for ttUnknown.
QString TriggerTimingText(TTriggerTiming Timing);
