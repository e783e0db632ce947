/*
 * Presents one changed row to a row writer as variants, field by field, and takes back values the
 * writer returns. Old values are read through a record reference and new ones straight from the
 * caller's buffer, so a value stored by SetNewValue is what NewValue and IsChanged see from then
 * on.
 */
#include "core/RowWriter.h"

#include "core/DataSet.h"
#include "core/DateTimeMicro.h"
#include "core/Field.h"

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

namespace {

// A QTime or QDateTime holds milliseconds only: a time or time stamp with
// microseconds stays its day number, which every provider binds whole.
QVariant WrittenValue(const TField &Field, const TRecordRef &Record)
{
    if (Field.Kind() == TValueKind::DateTime && Field.DataType() != ftDate && Record.IsValid()
        && !Record.IsNull(Field.Index())) {
        const TDateTime value = Record.Double(Field.Index());
        if (IsValidDateTimeValue(value) && SubMilliSecond(value) != 0)
            return value;
    }
    return Field.VariantOf(Record);
}

} // namespace

QVariant TRowChange::OldValue(int field) const
{
    return WrittenValue(*m_dataSet.Fields(field), m_old);
}

QVariant TRowChange::NewValue(int field) const
{
    return m_nKind == ukDelete ? QVariant() : WrittenValue(*m_dataSet.Fields(field), TRecordRef(&m_new));
}

bool TRowChange::IsChanged(int field) const
{
    if (m_nKind == ukDelete)
        return false;
    if (m_nKind == ukInsert)
        return !m_new.IsNull(field);
    // Validity is compared as well as equality, so an invalid variant against a valid one counts
    // as a change whatever QVariant equality makes of the pair.
    const QVariant before = OldValue(field);
    const QVariant after = NewValue(field);
    return before.isValid() != after.isValid() || before != after;
}

void TRowChange::SetNewValue(int field, const QVariant &value)
{
    // The flag follows the store, so a conversion that throws leaves NewValuesReturned as it was.
    m_dataSet.Fields(field)->StoreVariant(m_new, value);
    m_bReturned = true;
}
