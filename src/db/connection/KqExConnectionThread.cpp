/*
 * Runs statements and connects away from the main thread. A query worker takes one job at a time,
 * runs it under a busy reservation, gives its own reservation back, and then delivers the result
 * through a call queued to the main thread. That callback may arm the next job, which the worker
 * loop then finds. One mutex guards the waiting job, the abandon flag and the call in progress.
 * The connect thread works apart from this: it makes one connect attempt and can take over the
 * connection when its opener gives up.
 */
#include "db/connection/KqExConnectionThread.h"

#include "core/DataSet.h"
#include "core/Logger.h"
#include "core/VelqError.h"
#include "db/connection/KqDBException.h"
#include "settings/KqOption.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cmath>

namespace {

// How long a job armed while another run held the connection waits for it
// (a cancelled statement still returning, a keep-alive probe).
constexpr int kReservationWaitMs = 3000;

// Rounds to the nearest millisecond instead of truncating: 1,500,000 ns gives 2, 400,000 ns gives
// 0.
quint32 ElapsedMs(const QElapsedTimer &Timer)
{
    return static_cast<quint32>(std::llround(static_cast<double>(Timer.nsecsElapsed()) / 1e6));
}

} // namespace

// State of one main-thread call, held by shared_ptr in both the worker and the queued lambda,
// because either can finish with it last.
struct TKqExQueryThread::TMainCall
{
    std::mutex Mutex;
    std::condition_variable Done;
    bool bDone = false;
    bool bAbandoned = false;
};

TKqExQueryThread::TKqExQueryThread(TKqExConnection &Connection)
    : m_Connection(Connection)
{
}

TKqExQueryThread::~TKqExQueryThread()
{
    // Must precede wait(): a worker blocked on a main-thread call would otherwise never end if the
    // main thread is the one waiting here.
    Abandon();
    wait();
}

QString TKqExQueryThread::Error() const
{
    const std::lock_guard lock(m_Mutex);
    return m_sError;
}

void TKqExQueryThread::SetJob(TKqExConnection::TAsyncJob Job)
{
    const std::lock_guard lock(m_Mutex);
    // A job replaced before it ran is still reported to the connection as dropped; disconnect jobs
    // are left out of that accounting.
    if (m_bHasJob && m_Job.RunMode != trmDisconnect)
        m_Connection.AsyncJobDropped();
    m_Job = std::move(Job);
    m_bHasJob = true;
}

bool TKqExQueryThread::TakeJob(TKqExConnection::TAsyncJob &Job)
{
    const std::lock_guard lock(m_Mutex);
    // Once abandoned, this ends the loop in run() even if a job was armed afterwards.
    if (!m_bHasJob || m_bAbandoned)
        return false;
    Job = std::move(m_Job);
    m_Job = {};
    m_bHasJob = false;
    return true;
}

void TKqExQueryThread::Abandon()
{
    std::shared_ptr<TMainCall> call;
    {
        const std::lock_guard lock(m_Mutex);
        if (m_bAbandoned)
            return;
        m_bAbandoned = true;
        if (m_bHasJob) {
            m_bHasJob = false;
            if (m_Job.RunMode != trmDisconnect)
                m_Connection.AsyncJobDropped();
            m_Job = {};
        }
        // Copied under the lock but signalled after it is released, so m_Mutex and the call's own
        // mutex are never held together.
        call = m_PendingCall;
    }
    requestInterruption();
    if (call) {
        {
            const std::lock_guard lock(call->Mutex);
            call->bAbandoned = true;
        }
        call->Done.notify_all();
    }
}

bool TKqExQueryThread::RunOnMainThread(const std::function<void()> &fn)
{
    QCoreApplication *app = QCoreApplication::instance();
    // Queuing to the main thread and then waiting on that same thread would deadlock, so fn runs
    // directly there.
    if (!app || app->thread() == QThread::currentThread()) {
        fn();
        return true;
    }
    auto call = std::make_shared<TMainCall>();
    {
        const std::lock_guard lock(m_Mutex);
        // Checking the flag and publishing the call under one lock leaves no gap: Abandon either
        // came first and is seen here, or finds m_PendingCall and wakes it.
        if (m_bAbandoned)
            return false;
        m_PendingCall = call;
    }
    QMetaObject::invokeMethod(
        app,
        [call, fn] {
            {
                // The lock ends before fn runs, so an Abandon made from inside fn can still take
                // this mutex.
                const std::lock_guard lock(call->Mutex);
                if (call->bAbandoned)
                    return;
            }
            // An abandoned worker gives up waiting; the connection, which
            // abandons it on the main thread, never frees it before this runs.
            fn();
            {
                const std::lock_guard lock(call->Mutex);
                call->bDone = true;
            }
            call->Done.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(call->Mutex);
    // The predicate also covers a call that finished or was abandoned before the wait began.
    call->Done.wait(lock, [&call] { return call->bDone || call->bAbandoned; });
    const bool bDone = call->bDone;
    lock.unlock();
    const std::lock_guard workerLock(m_Mutex);
    m_PendingCall.reset();
    return bDone;
}

void TKqExQueryThread::run()
{
    m_bRunningSqlTerminate.store(false);
    try {
        TKqExConnection::TAsyncJob job;
        // A completion callback returns before RunStatement does, so a job it armed is already
        // there; with none waiting the thread ends.
        while (TakeJob(job)) {
            if (job.RunMode == trmDisconnect) {
                const TKqRunScope scope(m_Connection.BusyState(), job.Reservation.Token());
                try {
                    m_Connection.DisconnectNow();
                } catch (const std::exception &e) {
                    // The caller only waits for the disconnect to end.
                    m_Connection.Log().WriteError(
                        m_Connection.DatabaseName() + QLatin1String(" : Disconnect : ") + ExceptionMessage(e));
                }
                break;
            }
            RunStatement(job);
        }
    } catch (const std::exception &e) {
        const std::lock_guard lock(m_Mutex);
        m_sError = ExceptionMessage(e);
    }
    // Reached after an empty queue, a disconnect or a caught failure alike.
    m_Connection.WorkerEnded(this);
}

void TKqExQueryThread::RunStatement(TKqExConnection::TAsyncJob &Job)
{
    TKqBusyState &busy = m_Connection.BusyState();
    TKqBusyReservation owned = std::move(Job.Reservation);
    quint64 nRun = 0;
    // An inherited run that is still held comes first, then the job's own reservation, then a
    // limited wait for a new one. Only what is in owned gets released below; an inherited run
    // stays with its holder.
    if (Job.nInheritedRun != 0 && busy.IsHeldBy(Job.nInheritedRun))
        nRun = Job.nInheritedRun;
    else if (owned.IsHeld())
        nRun = owned.Token();
    else {
        owned = TKqBusyReservation(busy, busy.Acquire(false, kReservationWaitMs));
        nRun = owned.Token();
    }

    QElapsedTimer timer;
    timer.start();
    std::int32_t nAffected = 0;
    std::unique_ptr<TDataSet> dataSet;
    QString sError;
    bool bFailed = false;
    quint32 nMilliSecond = 0;
    const bool bQuery = Job.RunMode == trmQuery;
    const bool bFetchHere = bQuery && Job.IsBidiMode && !GlobalOption().SqlBackgroundFetch;

    // Token 0 means the wait gave no reservation. The statement is skipped and the busy text
    // travels to the receiver like any other error.
    if (nRun == 0) {
        bFailed = true;
        sError = KqConnectionText::BusySql();
        m_Connection.AsyncJobDropped();
    } else {
        const bool bStart = m_Connection.BeginAsyncRun(nRun);
        // Restarted so that time spent in BeginAsyncRun is not counted as statement time.
        timer.restart();
        try {
            const TKqRunScope scope(busy, nRun);
            if (!bStart) {
                // Cancelled before it started: nothing runs and nothing is told.
            } else if (bQuery) {
                m_Connection.RunFramed(Job.Frame, [&] {
                    dataSet = m_Connection.CreateResultSet_(
                        Job.SQL, Job.Params, Job.MaxRecords > 0, Job.IsBidiMode, Job.CachedUpdates, Job.MaxRecords);
                });
                // A cancel that arrives while the query opens discards the result before any rows
                // are fetched.
                if (isInterruptionRequested() || m_Connection.CancelRequest()) {
                    dataSet.reset();
                } else {
                    nMilliSecond = ElapsedMs(timer);
                    if (bFetchHere)
                        m_Connection.FetchAll(*dataSet);
                }
            } else {
                m_Connection.RunFramed(Job.Frame, [&] { nAffected = m_Connection.ExecuteSQL(Job.SQL, Job.Params); });
            }
        } catch (const std::exception &e) {
            bFailed = true;
            sError = ExceptionMessage(e);
        }
        m_Connection.EndAsyncRun();
    }
    // The connection is free again before the receiver hears of the result,
    // so it can send the next statement at once.
    owned.Release();

    RunOnMainThread([&] {
        // Looked up by job id at delivery time; an empty callback means nobody expects this
        // result, so it is freed and the follow-up left for a cancelled job runs instead.
        TKqSqlTerminateEvent callback = m_Connection.TakeTerminateFor(Job.nId);
        if (!callback) {
            dataSet.reset();
            const std::function<void()> after = m_Connection.TakeAfterCancelledJob(Job.nId);
            if (after && !m_Connection.Disposing()) {
                try {
                    after();
                } catch (const std::exception &e) {
                    m_Connection.Log().WriteError(
                        m_Connection.DatabaseName() + QLatin1String(" : ") + ExceptionMessage(e));
                }
            }
            return;
        }
        quint32 nMs = ElapsedMs(timer);
        quint32 nMsFetchAll = nMs;
        // If opening took 120 ms and fetching here ended at 200 ms, the receiver gets 120 and at
        // least 200, since the second reading is taken on the main thread. Failed queries and
        // executes report the full elapsed time twice.
        if (bQuery && !bFailed) {
            nMs = nMilliSecond;
            nMsFetchAll = bFetchHere ? ElapsedMs(timer) : nMilliSecond;
        }
        m_bRunningSqlTerminate.store(true);
        try {
            callback(m_Connection, nAffected, sError, std::move(dataSet), nMs, nMsFetchAll);
        } catch (const std::exception &e) {
            // The worker must go on to the next job whatever the receiver did.
            m_Connection.Log().WriteError(m_Connection.DatabaseName() + QLatin1String(" : ") + ExceptionMessage(e));
        }
        m_bRunningSqlTerminate.store(false);
    });
}

// ---- Connect thread

TKqExConnectThread::TKqExConnectThread(TKqExConnection &Connection)
    : m_Connection(&Connection)
{
}

TKqExConnectThread::~TKqExConnectThread()
{
    // A QThread must not be destroyed while it is still running.
    wait();
}

QString TKqExConnectThread::Error() const
{
    const std::lock_guard lock(m_Mutex);
    return m_sError;
}

bool TKqExConnectThread::CancelRequest() const
{
    const std::lock_guard lock(m_Mutex);
    return m_bCancelRequest;
}

void TKqExConnectThread::Abandon(
    std::unique_ptr<TKqExConnectThread> Thread, std::unique_ptr<TKqExConnection> Connection)
{
    TKqExConnectThread *thread = Thread.get();
    {
        // Under this lock run() has either not yet set m_bDone, and will pick up the connection
        // handed over here, or is past its last use of it.
        const std::lock_guard lock(thread->m_Mutex);
        thread->m_bCancelRequest = true;
        if (!thread->m_bDone) {
            thread->m_OwnedConnection = std::move(Connection);
            QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
            Thread.release();
            return;
        }
    }
    // Already connected (or failed): free both here.
    Connection.reset();
    Thread.reset();
}

void TKqExConnectThread::run()
{
    QString sError;
    if (!m_Connection->Connected()) {
        try {
            m_Connection->Connect();
        } catch (const std::exception &e) {
            sError = ExceptionMessage(e);
        }
    }
    std::unique_ptr<TKqExConnection> owned;
    {
        const std::lock_guard lock(m_Mutex);
        m_bDone = true;
        // A cancel overrides the outcome, even a successful connect or another error text.
        if (m_bCancelRequest) {
            owned = std::move(m_OwnedConnection);
            sError = KqConnectionText::ConnectCancelled();
        }
        m_sError = sError;
    }
    // Freed outside the lock, so closing the connection does not block Error() or CancelRequest().
    owned.reset();
}
