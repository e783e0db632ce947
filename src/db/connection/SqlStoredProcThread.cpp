/*
 * Carries one stored-procedure call through a worker thread in three steps: count it on the main
 * thread, execute it here, then go back to the main thread to uncount and report. The outcome
 * crosses between the steps in locals captured by reference, which works because each hop blocks
 * until its function has returned.
 */
#include "db/connection/SqlStoredProcThread.h"

#include "core/Logger.h"
#include "core/TickCount.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"

#include <QCoreApplication>

TSqlStoredProcThread::TSqlStoredProcThread()
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

void TSqlStoredProcThread::RunOnMainThread(const std::function<void()> &fn)
{
    QCoreApplication *app = QCoreApplication::instance();
    // A blocking queued call to the thread already running would deadlock, so fn is called
    // directly there, and also when no application object exists.
    if (!app || app->thread() == QThread::currentThread())
        fn();
    else
        QMetaObject::invokeMethod(app, fn, Qt::BlockingQueuedConnection);
}

void TSqlStoredProcThread::run()
{
    TKqExConnection &connection = *m_Connection;
    bool bCounted = false;
    RunOnMainThread([&] { bCounted = connection.CountRun(); });

    TDataSet *dataSet = nullptr;
    QString sError;
    bool bFailed = false;
    bool bReport = true;
    try {
        // Both locals end with the try block, on an exception too, so the connection is released
        // before the completion step below.
        const TKqBusyReservation reservation = connection.ReserveBusy();
        const TKqRunScope scope(connection.BusyState(), reservation.Token());
        connection.m_nAsyncSqlStartTime.store(GetTickCount());
        TKqConnectionProvider *provider = connection.ConnectionProvider();
        if (!provider || !m_StoredProcObject)
            throw EVelqError(QStringLiteral("Not connected"));
        dataSet = provider->ExecStoredProc(*m_StoredProcObject, m_IsQuery);
        if (!m_IsQuery)
            dataSet = nullptr;
    } catch (const std::exception &e) {
        bFailed = true;
        sError = ExceptionMessage(e);
    } catch (...) {
        // An exception not derived from std::exception skips the callback; only the count is
        // undone.
        bFailed = true;
        bReport = false;
    }

    RunOnMainThread([&] {
        connection.UncountRun(bCounted);
        if (!m_StoredProcComplateEvent || !bReport)
            return;
        try {
            m_StoredProcComplateEvent(this, *this, bFailed ? nullptr : dataSet, sError);
        } catch (const std::exception &e) {
            // Nothing above this thread could take it.
            connection.Logger().WriteError(connection.DatabaseName() + QLatin1String(" : ") + ExceptionMessage(e));
        }
    });
}
