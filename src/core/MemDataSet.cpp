/*
 * Fills a memory data set from declared fields, or from the fields and rows of another data set.
 */
#include "core/MemDataSet.h"

#include <utility>

void TMemDataSet::AddFieldDef(const QString &name, TFieldType type, int size, bool required)
{
    TFieldDef def;
    def.sName = name;
    def.nDataType = type;
    def.nSize = size;
    def.bRequired = required;
    AddFieldDef(def);
}

void TMemDataSet::AddFieldDef(const TFieldDef &def)
{
    FieldDefs().push_back(def);
}

void TMemDataSet::EmptyDataSet()
{
    ClearRecords();
}

// Existing rows and field definitions are replaced. Controls of both data sets are disabled during
// the loop and enabled again on the error path too, so the calls stay paired.
void TMemDataSet::CopyFrom(TDataSet &source)
{
    Close();
    FieldDefs() = std::as_const(source).FieldDefs();
    Open();
    DisableControls();
    source.DisableControls();
    try {
        for (source.First(); !source.Eof(); source.Next())
            AppendCopy(source.CurrentRecordRef());
    } catch (...) {
        source.EnableControls();
        EnableControls();
        throw;
    }
    source.EnableControls();
    EnableControls();
    First();
}
