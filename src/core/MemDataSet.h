#pragma once

#include "core/DataSet.h"

// A data set whose rows live only in memory: declared fields, rows appended
// by the program. Tests use it, and so do client-side results (a copy of
// another data set's rows that outlives it).
class TMemDataSet : public TDataSet
{
public:
    TMemDataSet() = default;

    // Declares one more field; only while closed.
    void AddFieldDef(const QString &name, TFieldType type, int size = 0, bool required = false);
    void AddFieldDef(const TFieldDef &def);
    // Opens with the declared fields and no rows.
    void CreateDataSet() { Open(); }
    // Removes every row at once (no row writer, no cached change).
    void EmptyDataSet();
    // Takes the fields and every row of another data set, from its first
    // record; the source is left on its last record.
    void CopyFrom(TDataSet &source);
};
