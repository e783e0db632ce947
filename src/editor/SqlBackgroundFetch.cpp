#include "editor/SqlBackgroundFetch.h"

#include "core/DataSet.h"
#include "core/TickCount.h"
#include "db/connection/KqBusyReservation.h"
#include "db/connection/KqExConnection.h"

#include <QElapsedTimer>
#include <QScopeGuard>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

constexpr int kStartWaitMs = 500;

// Opened by the worker once it holds the cursor (or has given up).
class TStartLatch
{
public:
    void Open()
    {
        {
            const std::lock_guard lock(m_Mutex);
            m_bOpen = true;
        }
        m_Opened.notify_all();
    }
    void Wait(std::chrono::milliseconds Limit)
    {
        std::unique_lock lock(m_Mutex);
        m_Opened.wait_for(lock, Limit, [this] { return m_bOpen; });
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Opened;
    bool m_bOpen = false;
};

} // namespace

TSqlBackgroundFetch::TSqlBackgroundFetch(QObject *pParent)
    : QObject(pParent)
{
}

TSqlBackgroundFetch::~TSqlBackgroundFetch()
{
    Wait();
}

bool TSqlBackgroundFetch::StartSlice(TKqExConnection &Connection, TDataSet &DataSet, int nMilliseconds, int nMaxRows,
    TSliceDone OnDone, TSliceProgress OnProgress)
{
    if (m_bRunning)
        return false;
    if (m_Worker.joinable())
        m_Worker.join();
    auto pReservation = std::make_shared<TKqBusyReservation>(Connection.TryReserveBusy());
    if (!pReservation->IsHeld())
        return false;
    m_bRunning = true;
    m_bStop = false;
    m_bProgressQueued = false;
    m_DataSet = &DataSet;
    m_OnDone = std::move(OnDone);
    m_OnProgress = std::move(OnProgress);
    const bool bProgress = bool(m_OnProgress);
    const quint64 nSlice = ++m_nSlice;
    TKqExConnection *pConnection = &Connection;
    // The reservation is taken here but the cursor only on the worker: until
    // the worker holds it, the grid's own fetch would find the connection
    // taken, so this waits for that (briefly; a read elsewhere holding the
    // cursor must not freeze the window).
    const auto pStarted = std::make_shared<TStartLatch>();
    m_Worker = std::thread([this, pConnection, pDataSet = &DataSet, pReservation, nMilliseconds, nMaxRows, nSlice,
                               bProgress, pStarted] {
        const auto openLatch = qScopeGuard([&pStarted] { pStarted->Open(); });
        bool bEnd = false;
        QElapsedTimer sinceProgress;
        sinceProgress.start();
        // After each block: the rows so far join on the owner's thread while
        // this one reads on.
        const auto onBlock = [this, nSlice, bProgress, &sinceProgress](int) {
            if (m_bStop)
                return false;
            if (bProgress && sinceProgress.elapsed() >= kProgressMs && !m_bProgressQueued.exchange(true)) {
                sinceProgress.restart();
                QMetaObject::invokeMethod(this, [this, nSlice] { Progress(nSlice); }, Qt::QueuedConnection);
            }
            return true;
        };
        {
            const TKqRunScope scope(pConnection->BusyState(), pReservation->Token());
            // The reservation goes back while the cursor is still held, so
            // the grid's own fetch never finds the connection taken.
            try {
                pDataSet->FetchAhead(nMilliseconds, nMaxRows, bEnd, [pConnection, pReservation] {
                    // The keep-alive treats the connection as used.
                    pConnection->SetLastExecuteTickCount(GetTickCount());
                    pReservation->Release();
                }, onBlock, [&pStarted] { pStarted->Open(); });
            } catch (...) {
                // A failed read comes with the data set's next fetch.
                bEnd = true;
            }
        }
        QMetaObject::invokeMethod(this, [this, nSlice, bEnd] { Finished(nSlice, bEnd); }, Qt::QueuedConnection);
    });
    pStarted->Wait(std::chrono::milliseconds(kStartWaitMs));
    return true;
}

void TSqlBackgroundFetch::Wait()
{
    m_bStop = true;
    if (m_Worker.joinable())
        m_Worker.join();
    if (m_bRunning)
        ++m_nSlice;
    m_bRunning = false;
    m_DataSet = nullptr;
    m_OnDone = nullptr;
    m_OnProgress = nullptr;
}

void TSqlBackgroundFetch::Progress(quint64 nSlice)
{
    m_bProgressQueued = false;
    if (nSlice != m_nSlice || !m_bRunning || !m_DataSet)
        return;
    const int nJoined = m_DataSet->JoinFetchedAhead();
    if (m_OnProgress)
        m_OnProgress(nJoined);
}

void TSqlBackgroundFetch::Finished(quint64 nSlice, bool bEnd)
{
    if (nSlice != m_nSlice || !m_bRunning)
        return;
    if (m_Worker.joinable())
        m_Worker.join();
    m_bRunning = false;
    TDataSet *pDataSet = std::exchange(m_DataSet, nullptr);
    const TSliceDone onDone = std::exchange(m_OnDone, nullptr);
    m_OnProgress = nullptr;
    const int nJoined = pDataSet->JoinFetchedAhead();
    if (onDone)
        onDone(nJoined, !bEnd);
}
