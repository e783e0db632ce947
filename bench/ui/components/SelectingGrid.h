#pragma once

#include "core/DataSet.h"
#include "ui/components/KVDBGrid.h"

// A data grid that can select every record at once, as the benchmarks of a
// full selection need.
class TSelectingGrid : public TKVDBGrid
{
public:
    void SelectEverything(TDataSet &ds)
    {
        SetMultiSelect(true);
        ds.DisableControls();
        for (ds.First(); !ds.Eof(); ds.Next())
            FSelectedRows.AddAbsent(ds.GetBookmark());
        ds.First();
        ds.EnableControls();
    }
};
