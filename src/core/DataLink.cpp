/*
 * Maps a window of m_nBufferCount rows onto the records of a data set, so that records can be
 * addressed by row. Events arrive in DataEvent, which realigns the window where records may have
 * moved and only then calls the matching hook, so the hook sees current row numbers. m_nFirst is
 * the record shown in row 0; a non-negative m_nPeekRow stands in for the current record's row.
 */
#include "core/DataLink.h"

#include "core/DataSource.h"

#include <algorithm>

TDataLink::~TDataLink()
{
    if (m_nPeekRow >= 0 && DataSet())
        DataSet()->SetPeekRecord(-1);
    if (m_pSource)
        m_pSource->RemoveLink(this);
}

void TDataLink::SetDataSource(TDataSource *source)
{
    if (source == m_pSource)
        return;
    if (m_pSource)
        m_pSource->RemoveLink(this);
    m_pSource = source;
    if (m_pSource)
        m_pSource->AddLink(this);
    // Sent for a null source too, since m_bActive and the window still describe the previous data
    // set.
    DataEvent(TDataEvent::ActiveChanged, 0);
}

TDataSet *TDataLink::DataSet() const
{
    return m_pSource ? m_pSource->DataSet() : nullptr;
}

bool TDataLink::Editing() const
{
    const TDataSet *ds = DataSet();
    return m_bActive && ds && (ds->State() == dsEdit || ds->State() == dsInsert);
}

void TDataLink::SetBufferCount(int count)
{
    m_nBufferCount = std::max(1, count);
    UpdateWindow();
}

int TDataLink::RecordCount() const
{
    if (!m_bActive)
        return 0;
    // With 12 records, 10 rows and a window starting at record 5, 7 rows are filled.
    const qsizetype count = DataSet()->ViewCount() - m_nFirst;
    return static_cast<int>(std::clamp<qsizetype>(count, 0, m_nBufferCount));
}

int TDataLink::ActiveRecord() const
{
    if (!m_bActive)
        return 0;
    if (m_nPeekRow >= 0)
        return m_nPeekRow;
    return static_cast<int>(std::max<qsizetype>(DataSet()->ViewIndex() - m_nFirst, 0));
}

void TDataLink::SetActiveRecord(int row)
{
    if (!m_bActive)
        return;
    // With the window at 20 and current record 23, row 5 peeks at record 25, while row 3 or a
    // negative row ends the peek.
    const qsizetype natural = DataSet()->ViewIndex() - m_nFirst;
    if (row == natural || row < 0) {
        m_nPeekRow = -1;
        DataSet()->SetPeekRecord(-1);
    } else {
        m_nPeekRow = row;
        DataSet()->SetPeekRecord(m_nFirst + row);
    }
}

// Returns how far the window start moved, positive towards later records: with 10 rows from record
// 0, current record 12 gives start 3 and a shift of 3.
int TDataLink::UpdateWindow()
{
    const qsizetype old = m_nFirst;
    TDataSet *ds = DataSet();
    if (!m_bActive || !ds) {
        m_nFirst = 0;
        return 0;
    }
    const qsizetype cur = ds->ViewIndex();
    if (cur < 0) {
        m_nFirst = 0;
    } else {
        if (cur < m_nFirst)
            m_nFirst = cur;
        else if (cur >= m_nFirst + m_nBufferCount)
            m_nFirst = cur - m_nBufferCount + 1;
        // Keep the window full near the end: fetch what it can show, and when
        // records are missing below it, let it start earlier.
        ds->EnsureViewCount(m_nFirst + m_nBufferCount);
        const qsizetype count = ds->ViewCount();
        // With 20 records, 10 rows and a start of 15, the start goes back to 10; with only 6
        // records it is held at 0.
        if (m_nFirst + m_nBufferCount > count)
            m_nFirst = std::max<qsizetype>(0, std::min(cur, count - m_nBufferCount));
    }
    return static_cast<int>(m_nFirst - old);
}

void TDataLink::DataEvent(TDataEvent event, qintptr info)
{
    switch (event) {
    case TDataEvent::ActiveChanged: {
        const TDataSet *ds = DataSet();
        // Set before UpdateWindow, which keeps the window at 0 while the link is inactive.
        m_bActive = ds && ds->Active();
        m_nFirst = 0;
        m_nPeekRow = -1;
        UpdateWindow();
        ActiveChanged();
        return;
    }
    case TDataEvent::DataSetChanged:
        UpdateWindow();
        DataSetChanged();
        return;
    case TDataEvent::DataSetScrolled:
        DataSetScrolled(UpdateWindow());
        return;
    case TDataEvent::RecordChanged:
        RecordChanged(reinterpret_cast<TField *>(info));
        return;
    case TDataEvent::UpdateData:
        UpdateData();
        return;
    case TDataEvent::LayoutChanged:
        UpdateWindow();
        LayoutChanged();
        return;
    case TDataEvent::EditingChanged:
        UpdateWindow();
        EditingChanged();
        return;
    }
}
