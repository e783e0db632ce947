#pragma once

#include <QString>
#include <QThread>

#include <functional>

class QObject;
class TDataSet;
class TKqExConnection;
class TKqStoredProc;
class TSqlStoredProcThread;

// The completion of a stored-procedure call, on the main thread: the opened
// procedure object itself for a call with a result (null otherwise and on
// failure), and the failure's message (empty on success).
using TStoredProcComplateEvent = std::function<void(
    QObject *Sender, TSqlStoredProcThread &SqlStoredProcThread, TDataSet *DataSet, const QString &sErrorMessage)>;

// Runs one prepared stored-procedure call through the connection's provider
// off the main thread, holding the connection's busy reservation for the
// whole call, so every other statement on it is refused meanwhile. The global
// running count and the callback are handled on the main thread, in that
// order, after the reservation is given back, so the callback finds the
// connection free. The creator sets the properties and starts the thread; it
// frees itself once its run has ended. Connection and procedure object are
// borrowed and must outlive the run.
class TSqlStoredProcThread : public QThread
{
public:
    TSqlStoredProcThread();

    TKqExConnection *Connection() const { return m_Connection; }
    void SetConnection(TKqExConnection *Connection) { m_Connection = Connection; }
    TKqStoredProc *StoredProcObject() const { return m_StoredProcObject; }
    void SetStoredProcObject(TKqStoredProc *StoredProc) { m_StoredProcObject = StoredProc; }
    bool IsQuery() const { return m_IsQuery; }
    void SetIsQuery(bool b) { m_IsQuery = b; }
    const TStoredProcComplateEvent &StoredProcComplateEvent() const { return m_StoredProcComplateEvent; }
    void SetStoredProcComplateEvent(TStoredProcComplateEvent Event) { m_StoredProcComplateEvent = std::move(Event); }

protected:
    void run() override;

private:
    // Runs fn on the main thread and waits for it.
    static void RunOnMainThread(const std::function<void()> &fn);

    TKqExConnection *m_Connection = nullptr;
    TKqStoredProc *m_StoredProcObject = nullptr;
    bool m_IsQuery = false;
    TStoredProcComplateEvent m_StoredProcComplateEvent;
};
