/*
 * Keeps three parties registered with each other: the data set, this source and its links. A
 * change or loss of the data set ends in RelinkAll, which sends the links ActiveChanged.
 */
#include "core/DataSource.h"

#include "core/DataLink.h"

#include <algorithm>

TDataSource::TDataSource(TDataSet *dataSet)
{
    SetDataSet(dataSet);
}

TDataSource::~TDataSource()
{
    if (m_pDataSet)
        m_pDataSet->RemoveDataSource(this);
    // Walks a copy, so that RemoveLink may change m_links during the loop without invalidating its
    // iterators.
    for (TDataLink *link : std::vector<TDataLink *>(m_links))
        link->SetDataSource(nullptr);
}

void TDataSource::SetDataSet(TDataSet *dataSet)
{
    if (dataSet == m_pDataSet)
        return;
    if (m_pDataSet)
        m_pDataSet->RemoveDataSource(this);
    m_pDataSet = dataSet;
    if (m_pDataSet)
        m_pDataSet->AddDataSource(this);
    RelinkAll();
}

void TDataSource::AddLink(TDataLink *link)
{
    if (std::find(m_links.begin(), m_links.end(), link) == m_links.end())
        m_links.push_back(link);
}

void TDataSource::RemoveLink(TDataLink *link)
{
    m_links.erase(std::remove(m_links.begin(), m_links.end(), link), m_links.end());
}

void TDataSource::NotifyDataEvent(TDataEvent event, qintptr info)
{
    for (TDataLink *link : std::vector<TDataLink *>(m_links))
        link->DataEvent(event, info);
}

void TDataSource::DataSetDestroyed(TDataSet *dataSet)
{
    if (dataSet != m_pDataSet)
        return;
    // The pointer is cleared before the links are notified, so DataSet() already gives null when
    // they ask.
    m_pDataSet = nullptr;
    RelinkAll();
}

void TDataSource::RelinkAll()
{
    NotifyDataEvent(TDataEvent::ActiveChanged, 0);
}
