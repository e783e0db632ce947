#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// Turns one request line into one response line. Called on connection
// threads, several at a time; may raise.
using TVelqMcpRequestHandler = std::function<QString(const QByteArray &)>;

class TVelqMcpPipeServer;

// Serves one client: reads request lines, hands each to the handler and
// writes its answer, until the client goes, stays idle too long or the
// server disconnects it.
class TVelqMcpPipeConnectionThread : public QThread
{
public:
    TVelqMcpPipeConnectionThread(qintptr hPipe, TVelqMcpRequestHandler Handler, int nIdleTimeout);
    ~TVelqMcpPipeConnectionThread() override;

    // Ends the connection: a waiting read returns at once, an answer being
    // built is still written.
    void Disconnect();

protected:
    void run() override;

private:
    QMutex m_Lock; // guards m_hPipe against the descriptor's close
    qintptr m_hPipe;
    TVelqMcpRequestHandler m_Handler;
    int m_nIdleTimeout;
    std::atomic<bool> m_bTerminated { false };
};

class TVelqMcpPipeListenThread;

// The local socket of one running instance, its listen thread and the
// threads of its clients. Knows nothing of the protocol's methods.
class TVelqMcpPipeServer
{
public:
    static constexpr int kDefaultIdleTimeout = 10000;

    TVelqMcpPipeServer(const QString &sPipeName, TVelqMcpRequestHandler Handler);
    ~TVelqMcpPipeServer();
    TVelqMcpPipeServer(const TVelqMcpPipeServer &) = delete;
    TVelqMcpPipeServer &operator=(const TVelqMcpPipeServer &) = delete;

    // Creates the socket (mode 0600 in a private folder) and starts
    // listening. Raises EVelqMcpPipeError when another server answers on the
    // name or the socket cannot be made; a dead socket file is replaced.
    void Start();
    // Ends the listen thread and every connection; returns when all threads
    // have ended. fnServeWhileWaiting runs while it waits, so that threads
    // waiting for the calling thread can finish.
    void Stop();
    bool IsActive() const { return m_bActive; }

    void SetIdleTimeout(int nMilliseconds) { m_nIdleTimeout = nMilliseconds; }
    // Clients of another user id are closed unanswered (tests may name the
    // expected id).
    void SetExpectedPeerUid(qint64 nUid) { m_nExpectedUid = nUid; }
    void SetServeWhileWaiting(std::function<void()> fn) { m_fnServeWhileWaiting = std::move(fn); }

    // Called by the listen thread for a client that passed the peer check.
    void AddConnection(qintptr hPipe);
    qint64 ExpectedPeerUid() const { return m_nExpectedUid; }

private:
    QString m_sPipeName;
    TVelqMcpRequestHandler m_Handler;
    std::unique_ptr<TVelqMcpPipeListenThread> m_ListenThread;
    std::vector<std::unique_ptr<TVelqMcpPipeConnectionThread>> m_lstConnections;
    QMutex m_Lock; // guards m_lstConnections
    bool m_bActive = false;
    int m_nIdleTimeout = kDefaultIdleTimeout;
    qint64 m_nExpectedUid;
    std::function<void()> m_fnServeWhileWaiting;
};
