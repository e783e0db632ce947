/*
 * Keeps idle database connections in use by running a trivial statement on them from a background
 * thread. Each cycle reads the settings, has the main thread produce the list of connections,
 * probes them one by one and hands the list back to the main thread to be released. Cycles are
 * about a second apart, and an interruption request is looked for at each wait and before each
 * connection, so the destructor can stop the thread.
 */
#include "shell/KeepAliveThread.h"

#include "core/TickCount.h"
#include "db/connection/KqBusyReservation.h"
#include "db/connection/KqExConnection.h"
#include "db/vendor/DBVendorOp_DB2.h"
#include "db/vendor/DBVendorOp_DB2_AS400.h"
#include "db/vendor/DBVendorOp_Oracle.h"
#include "settings/KqOption.h"

#include <QCoreApplication>

#include <condition_variable>
#include <mutex>

TKeepAliveThread::TKeepAliveThread(TSnapshotSource Snapshot, TSettingsSource Settings)
    : m_Snapshot(std::move(Snapshot))
    , m_Settings(std::move(Settings))
{
    if (!m_Settings)
        m_Settings = [] {
            const TKqOption &option = GlobalOption();
            return TSettings { option.DBKeepAliveSql, option.DBKeepAliveInterval };
        };
}

TKeepAliveThread::~TKeepAliveThread()
{
    // Has to finish before the members go, because run() still calls m_Snapshot and m_Settings.
    requestInterruption();
    wait();
}

QString TKeepAliveThread::KeepAliveSql(const TKqExConnection &Connection)
{
    const TDBVendorOp *pVendor = Connection.VendorOp();
    // Tested ahead of plain DB2, so a vendor object that matches both DB2 classes gets the DUAL
    // statement.
    if (dynamic_cast<const TDBVendorOp_Oracle *>(pVendor) || dynamic_cast<const TDBVendorOp_DB2_AS400 *>(pVendor))
        return QStringLiteral("select 1 from DUAL");
    if (dynamic_cast<const TDBVendorOp_DB2 *>(pVendor))
        return QStringLiteral("select 1 from SYSIBM.SYSDUMMY1");
    return QStringLiteral("select 1");
}

// False means the connection was skipped; true means the statement ran or something raised, so
// true does not prove the connection alive.
bool TKeepAliveThread::Probe(TKqExConnection &Connection, quint32 nNow, quint32 nThresholdMs)
{
    try {
        // The threshold itself does not count as idle: with 60000, an elapsed 60000 is skipped and
        // 60001 is probed.
        if (!Connection.Connected() || Connection.IsBusySql()
            || ElapsedTicks(nNow, Connection.LastExecuteTickCount()) <= nThresholdMs)
            return false;
        // The busy test and the statement are not one step: the reservation
        // makes them one, and a connection taken meanwhile is left alone.
        TKqBusyReservation reservation = Connection.TryReserveBusy();
        if (!reservation.IsHeld())
            return false;
        // Declared after the reservation, so it is destroyed first and the reservation outlasts
        // the run.
        const TKqRunScope scope(Connection.BusyState(), reservation.Token());
        Connection.ExecuteSQL(KeepAliveSql(Connection));
        return true;
    } catch (...) {
        // A dropped connection is reported by the main window's own check.
        return true;
    }
}

bool TKeepAliveThread::TakeSnapshot(TConnectionSnapshot &Snapshot)
{
    struct TCall
    {
        std::mutex Mutex;
        std::condition_variable Done;
        bool bDone = false;
        TConnectionSnapshot Result;
    };
    // Shared with the queued lambda, which may still run after an interrupted wait has returned
    // from this function.
    auto call = std::make_shared<TCall>();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [call, source = m_Snapshot] {
            TConnectionSnapshot result;
            try {
                result = source();
            } catch (...) {
                // A failing source yields an empty list, and bDone is still set below; otherwise
                // the waiting thread would go on until interrupted.
                result.clear();
            }
            const std::lock_guard lock(call->Mutex);
            call->Result = std::move(result);
            call->bDone = true;
            call->Done.notify_all();
        },
        Qt::QueuedConnection);
    // Waits in short steps, so a main thread that waits for this thread
    // without serving its queue is never dead-locked.
    std::unique_lock lock(call->Mutex);
    // The predicate also covers a result that arrived before the wait began. On interruption
    // Snapshot is left untouched.
    while (!call->Done.wait_for(lock, std::chrono::milliseconds(100), [&call] { return call->bDone; }))
        if (isInterruptionRequested())
            return false;
    Snapshot = std::move(call->Result);
    return true;
}

void TKeepAliveThread::ReleaseOnMainThread(TConnectionSnapshot Snapshot)
{
    if (Snapshot.empty())
        return;
    // The list is moved into the lambda and cleared there, so whatever letting go of a connection
    // sets off happens on the main thread. It is mutable because clear() changes the captured
    // list.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [snapshot = std::move(Snapshot)]() mutable { snapshot.clear(); },
        Qt::QueuedConnection);
}

void TKeepAliveThread::run()
{
    while (!isInterruptionRequested()) {
        try {
            const TSettings settings = m_Settings();
            TConnectionSnapshot snapshot;
            if (settings.bEnabled && TakeSnapshot(snapshot)) {
                // Clamped before the unsigned cast, which would turn a negative interval into a
                // huge one: -5 gives 0, 60 gives 60000.
                const quint32 nThreshold = quint32(qMax(0, settings.nIntervalSeconds)) * 1000u;
                for (const auto &connection : snapshot) {
                    if (isInterruptionRequested())
                        break;
                    // The tick count is read anew for each connection, as earlier probes may have
                    // taken time.
                    if (connection)
                        Probe(*connection, GetTickCount(), nThreshold);
                }
            }
            ReleaseOnMainThread(std::move(snapshot));
        } catch (...) {
            // A failing cycle ends quietly; the next one starts afresh.
        }
        // Ten short sleeps in place of one long one let a stop request end the pause within about
        // 100 ms.
        for (int i = 0; i < 10 && !isInterruptionRequested(); ++i)
            msleep(100);
    }
}
