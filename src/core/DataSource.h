#pragma once

#include "core/DataSet.h"

#include <vector>

class TDataLink;

// Joins data links (a grid, a record view) to one data set and passes the data
// set's notifications on to them in the order they were linked. Freeing the
// data set or the source leaves every link inactive, never dangling.
class TDataSource
{
public:
    explicit TDataSource(TDataSet *dataSet = nullptr);
    ~TDataSource();
    TDataSource(const TDataSource &) = delete;
    TDataSource &operator=(const TDataSource &) = delete;

    TDataSet *DataSet() const { return m_pDataSet; }
    void SetDataSet(TDataSet *dataSet);

    // For TDataLink and TDataSet.
    void AddLink(TDataLink *link);
    void RemoveLink(TDataLink *link);
    void NotifyDataEvent(TDataEvent event, qintptr info);
    void DataSetDestroyed(TDataSet *dataSet);

private:
    void RelinkAll();

    TDataSet *m_pDataSet = nullptr;
    std::vector<TDataLink *> m_links;
};
