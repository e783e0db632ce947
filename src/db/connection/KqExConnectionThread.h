#pragma once

#include "db/connection/KqBusyReservation.h"
#include "db/connection/KqExConnection.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class TKqExConnection;
class TKqExParameters;

enum TThreadRunMode
{
    trmQuery,
    trmExecute,
    trmDisconnect,
};

// The job of one asynchronous run.
struct TKqExConnection::TAsyncJob
{
    quint64 nId = 0;
    QString SQL;
    TKqExParameters *Params = nullptr;
    TThreadRunMode RunMode = trmQuery;
    // Open scrollable; also asks for all rows to be fetched on the worker.
    bool IsBidiMode = false;
    // The row limit taken at the call (0: none).
    std::int32_t MaxRecords = 0;
    bool CachedUpdates = false;
    TKqStatementFrame Frame;
    // The reservation taken for the job when it was armed; empty when the
    // connection was busy then (the worker waits a little for it).
    TKqBusyReservation Reservation;
    // The run the job was armed in (a reservation made ahead, such as the MCP
    // runner's); the job runs in it instead of taking one.
    quint64 nInheritedRun = 0;
};

// The worker of a connection: runs one job after another while completion
// callbacks hand it the next one, delivering every result on the main
// thread. The connection owns its workers.
class TKqExQueryThread : public QThread
{
public:
    explicit TKqExQueryThread(TKqExConnection &Connection);
    ~TKqExQueryThread() override;

    TKqExConnection &Connection() const { return m_Connection; }
    // The failure that ended the worker outside a run, if any.
    QString Error() const;
    // True while the worker waits for a completion callback to return.
    bool RunningSqlTerminate() const { return m_bRunningSqlTerminate.load(); }

protected:
    void run() override;

private:
    friend class TKqExConnection;

    void SetJob(TKqExConnection::TAsyncJob Job);
    bool TakeJob(TKqExConnection::TAsyncJob &Job);
    // Stops the worker for good: no further job, no further callback.
    void Abandon();
    void RunStatement(TKqExConnection::TAsyncJob &Job);
    // Runs fn on the main thread and waits for it; false when the worker was
    // abandoned first (fn then never runs).
    bool RunOnMainThread(const std::function<void()> &fn);

    TKqExConnection &m_Connection;
    std::atomic<bool> m_bRunningSqlTerminate { false };
    mutable std::mutex m_Mutex;
    bool m_bHasJob = false;
    TKqExConnection::TAsyncJob m_Job;
    bool m_bAbandoned = false;
    // A caller waits for this worker and frees it itself.
    std::atomic<bool> m_bAwaited { false };
    QString m_sError;
    struct TMainCall;
    std::shared_ptr<TMainCall> m_PendingCall;
};

// Connects a connection off the main thread, so the opener can keep the
// window responsive, time out or let the user cancel.
class TKqExConnectThread : public QThread
{
public:
    // Connection is borrowed while the opener waits.
    explicit TKqExConnectThread(TKqExConnection &Connection);
    ~TKqExConnectThread() override;

    QString Error() const;
    bool CancelRequest() const;
    // Gives the connect up: the thread now owns both itself and the
    // connection, frees the connection once its Connect returns (reporting
    // the cancel in Error) and then itself. Returns at once. The thread must
    // have been started.
    static void Abandon(std::unique_ptr<TKqExConnectThread> Thread, std::unique_ptr<TKqExConnection> Connection);

protected:
    void run() override;

private:
    TKqExConnection *m_Connection;
    mutable std::mutex m_Mutex;
    QString m_sError;
    bool m_bCancelRequest = false;
    bool m_bDone = false;
    std::unique_ptr<TKqExConnection> m_OwnedConnection;
};
