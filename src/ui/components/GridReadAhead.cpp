/*
 * Runs one timed fetch on a thread and reports back on the thread of this object. A non-null
 * m_DataSet marks a slice as running, from StartSlice until Finished.
 */
#include "ui/components/GridReadAhead.h"

#include "core/DataSet.h"

TGridReadAhead::TGridReadAhead(QObject *pParent)
    : QObject(pParent)
{
}

TGridReadAhead::~TGridReadAhead()
{
    if (m_Worker.joinable())
        m_Worker.join();
}

bool TGridReadAhead::StartSlice(TDataSet &DataSet, int nMilliseconds, TSliceDone Done)
{
    if (m_DataSet)
        return false;
    if (m_Worker.joinable())
        m_Worker.join();
    m_DataSet = &DataSet;
    m_Done = std::move(Done);
    m_Worker = std::thread([this, pDataSet = &DataSet, nMilliseconds] {
        bool bEnd = false;
        try {
            pDataSet->FetchAhead(nMilliseconds, 0, bEnd);
        } catch (...) {
            // A failed read comes with the data set's next fetch.
            bEnd = true;
        }
        // Queued, so that Finished runs outside the worker and can join it.
        QMetaObject::invokeMethod(
            this, [this, bEnd] { Finished(bEnd); }, Qt::QueuedConnection);
    });
    return true;
}

void TGridReadAhead::Finished(bool bEnd)
{
    m_Worker.join();
    // Both members are cleared before the callback, so Done may start the next slice.
    TDataSet *pDataSet = std::exchange(m_DataSet, nullptr);
    const TSliceDone done = std::exchange(m_Done, nullptr);
    pDataSet->JoinFetchedAhead();
    if (done)
        done(!bEnd);
}
