#pragma once

#include <QThread>

#include <functional>
#include <memory>
#include <vector>

class TKqExConnection;

// Sends a trivial query on every open connection that has been idle longer
// than the option DBKeepAliveInterval, while DBKeepAliveSql is on, so that
// servers, firewalls and tunnels do not drop a user's idle sessions.
//
// The thread never reads the main window's list itself: once a cycle it asks
// the main thread for a copy (shared owners, so a connection closed meanwhile
// stays alive until the copy is let go), and hands the copy back to the main
// thread to be released there, so no connection is ever freed on this thread.
// A probe runs only under the connection's busy reservation, taken without
// waiting: a connection that any other run holds is skipped.
class TKeepAliveThread : public QThread
{
public:
    using TConnectionSnapshot = std::vector<std::shared_ptr<TKqExConnection>>;
    // The main window's open connections; runs on the main thread.
    using TSnapshotSource = std::function<TConnectionSnapshot()>;
    struct TSettings
    {
        bool bEnabled = false;
        // Idle time that earns a probe.
        int nIntervalSeconds = 20;
    };
    // Read afresh each cycle; by default from the global options.
    using TSettingsSource = std::function<TSettings()>;

    explicit TKeepAliveThread(TSnapshotSource Snapshot, TSettingsSource Settings = {});
    // Asks the thread to end and waits for it.
    ~TKeepAliveThread() override;

    // Asks the thread to end; it stops within about a second.
    void Terminate() { requestInterruption(); }

    // Milliseconds between two 32-bit tick counts, across a wrap.
    static quint32 ElapsedTicks(quint32 nNow, quint32 nLast) { return nNow - nLast; }
    // The product's cheapest statement for a connection.
    static QString KeepAliveSql(const TKqExConnection &Connection);
    // Probes one connection when it is connected, idle longer than the
    // threshold and free; true when a statement was sent. Errors are
    // swallowed.
    static bool Probe(TKqExConnection &Connection, quint32 nNow, quint32 nThresholdMs);

protected:
    void run() override;

private:
    // The main thread's copy, or none when the thread was told to end first.
    bool TakeSnapshot(TConnectionSnapshot &Snapshot);
    static void ReleaseOnMainThread(TConnectionSnapshot Snapshot);

    TSnapshotSource m_Snapshot;
    TSettingsSource m_Settings;
};
