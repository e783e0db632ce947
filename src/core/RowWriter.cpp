#include "core/RowWriter.h"

#include "core/DataSet.h"

TRowChange::TRowChange(const TDataSet &dataSet, TUpdateKind kind, TRecordRef oldRecord, TRecordBuffer &newRecord)
    : m_dataSet(dataSet)
    , m_nKind(kind)
    , m_old(oldRecord)
    , m_new(newRecord)
{
}

int TRowChange::FieldCount() const
{
    return m_dataSet.FieldCount();
}

QVariant TRowChange::OldValue(int field) const
{
    return m_dataSet.Fields(field)->VariantOf(m_old);
}

QVariant TRowChange::NewValue(int field) const
{
    return m_nKind == ukDelete ? QVariant() : m_dataSet.Fields(field)->VariantOf(TRecordRef(&m_new));
}

bool TRowChange::IsChanged(int field) const
{
    if (m_nKind == ukDelete)
        return false;
    if (m_nKind == ukInsert)
        return !m_new.IsNull(field);
    const QVariant before = OldValue(field);
    const QVariant after = NewValue(field);
    return before.isValid() != after.isValid() || before != after;
}

void TRowChange::SetNewValue(int field, const QVariant &value)
{
    m_dataSet.Fields(field)->StoreVariant(m_new, value);
    m_bReturned = true;
}
