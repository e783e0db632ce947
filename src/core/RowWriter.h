#pragma once

#include "core/RecordLayout.h"

#include <QVariant>

class TDataSet;

enum TUpdateKind
{
    ukModify,
    ukInsert,
    ukDelete
};

// One row change handed to a row writer: the values before (modify, delete)
// and after (modify, insert). Values are those of TField::AsVariant.
class TRowChange
{
public:
    TRowChange(const TDataSet &dataSet, TUpdateKind kind, TRecordRef oldRecord, TRecordBuffer &newRecord);

    TUpdateKind Kind() const { return m_nKind; }
    const TDataSet &DataSet() const { return m_dataSet; }
    int FieldCount() const;
    QVariant OldValue(int field) const;
    QVariant NewValue(int field) const;
    // True when the new value differs from the old one (always true for an
    // insert field that holds a value).
    bool IsChanged(int field) const;
    // Lets the writer store what the database assigned (an identity value, a
    // default) in the row that the data set keeps; same conversions as
    // TField::SetAsVariant.
    void SetNewValue(int field, const QVariant &value);
    bool NewValuesReturned() const { return m_bReturned; }

private:
    const TDataSet &m_dataSet;
    TUpdateKind m_nKind;
    TRecordRef m_old;
    TRecordBuffer &m_new;
    bool m_bReturned = false;
};

// Writes the changes of a data set to where its rows came from. Providers
// fill it (statements built from the table's key); a data set without one
// keeps changes in memory only. Each call either writes the row or raises,
// and the data set changes nothing when it raises.
class IRowWriter
{
public:
    virtual ~IRowWriter() = default;
    virtual void WriteRow(TRowChange &change) = 0;
};
