/*
 * Serves a local socket with one thread that accepts clients and one further thread per client.
 * Start binds the socket and hands its descriptor to the listen thread, whose event loop checks
 * the peer's user id and passes the client to AddConnection. The connection thread then repeats a
 * cycle of reading a line, calling the handler and writing the answer. Stop works in the same
 * direction: accepting ends first, then the connections, under one deadline. The server's lock
 * guards the list of connections, while a connection's own lock guards its descriptor.
 */
#include "VelqMcpPipeServer.h"

#include "core/Logger.h"
#include "mcp/protocol/VelqMcpDiscovery.h"
#include "mcp/protocol/VelqMcpProtocol.h"
#include "mcp/protocol/VelqMcpSocketSupport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMutexLocker>
#include <QScopeGuard>

#include <cerrno>
#include <fcntl.h>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// How long Stop waits for the threads before it gives up on them.
constexpr int kStopTimeout = 10000;

[[noreturn]] void RaiseCreateError(const QString &sPipeName, int nCode)
{
    throw EVelqMcpPipeError(
        QStringLiteral("名前付きパイプ \"%1\" を作成できませんでした。(エラーコード: %2)").arg(sPipeName).arg(nCode));
}

} // namespace

// --- Listen thread -----------------------------------------------------------

namespace {

// Accepts on the adopted socket and checks each client's user id before a
// single byte is read.
class TVelqMcpLocalServer : public QLocalServer
{
public:
    explicit TVelqMcpLocalServer(TVelqMcpPipeServer &Server) : m_Server(Server) {}

protected:
    // Runs on the listen thread and owns the descriptor from here on: it is either closed or
    // handed to a connection thread. The base method is not called, so the client does not enter
    // QLocalServer's queue of pending connections.
    void incomingConnection(quintptr socketDescriptor) override
    {
        const auto fd = static_cast<qintptr>(socketDescriptor);
        const qint64 nUid = GetSocketPeerUid(fd);
        // An unreadable user id is -1, which differs from the default expectation, the server's
        // own getuid(), so such a client is refused as well.
        if (nUid != m_Server.ExpectedPeerUid()) {
            GlobalLogger().WriteError(QStringLiteral("MCP: refused a pipe client of user id %1").arg(nUid));
            ::close(static_cast<int>(fd));
            return;
        }
        try {
            m_Server.AddConnection(fd);
        } catch (const std::exception &e) {
            GlobalLogger().WriteError(QStringLiteral("MCP: cannot serve a pipe client: %1").arg(QString::fromUtf8(e.what())));
            ::close(static_cast<int>(fd));
        }
    }

private:
    TVelqMcpPipeServer &m_Server;
};

} // namespace

// Owns the listening descriptor until run takes it over; the destructor closes it just for a
// thread that did not get that far.
class TVelqMcpPipeListenThread : public QThread
{
public:
    TVelqMcpPipeListenThread(TVelqMcpPipeServer &Server, int hFirstPipe) : m_Server(Server), m_hFirstPipe(hFirstPipe) {}
    ~TVelqMcpPipeListenThread() override
    {
        if (m_hFirstPipe >= 0)
            ::close(m_hFirstPipe);
    }

protected:
    void run() override
    {
        // Created inside run so that the server belongs to this thread and its new connections are
        // reported by the event loop below.
        TVelqMcpLocalServer server(m_Server);
        const int fd = m_hFirstPipe;
        m_hFirstPipe = -1;
        if (!server.listen(fd)) {
            ::close(fd);
            GlobalLogger().WriteError(QStringLiteral("MCP: the pipe cannot be served: %1").arg(server.errorString()));
            return;
        }
        // Clients are accepted inside this loop, until Stop calls quit().
        exec();
        server.close();
    }

private:
    TVelqMcpPipeServer &m_Server;
    int m_hFirstPipe;
};

// --- Connection thread -------------------------------------------------------

TVelqMcpPipeConnectionThread::TVelqMcpPipeConnectionThread(qintptr hPipe, TVelqMcpRequestHandler Handler, int nIdleTimeout)
    : m_hPipe(hPipe), m_Handler(std::move(Handler)), m_nIdleTimeout(nIdleTimeout)
{
}

TVelqMcpPipeConnectionThread::~TVelqMcpPipeConnectionThread()
{
    // Disconnect comes first because wait() has no time limit: a thread idling in a read would
    // otherwise hold the destructor until its idle timeout. A handler still at work is waited for.
    Disconnect();
    wait();
    QMutexLocker lock(&m_Lock);
    if (m_hPipe >= 0) // never started
        ::close(static_cast<int>(m_hPipe));
    m_hPipe = -1;
}

void TVelqMcpPipeConnectionThread::Disconnect()
{
    // Set before the shutdown, so that a read woken by it finds the flag and the loop ends. The
    // shutdown acts on the socket itself, not just on this descriptor, and therefore reaches the
    // duplicate that run reads from; SHUT_RD leaves the sending side open.
    m_bTerminated = true;
    QMutexLocker lock(&m_Lock);
    if (m_hPipe >= 0)
        ::shutdown(static_cast<int>(m_hPipe), SHUT_RD);
}

void TVelqMcpPipeConnectionThread::run()
{
    // The socket works on a duplicate: it may close its descriptor whenever
    // it sees the end, while m_hPipe stays valid for Disconnect until the
    // thread has ended.
    QLocalSocket socket;
    {
        QMutexLocker lock(&m_Lock);
        const int fdSocket = ::fcntl(static_cast<int>(m_hPipe), F_DUPFD_CLOEXEC, 0);
        if (fdSocket < 0 || !socket.setSocketDescriptor(fdSocket)) {
            if (fdSocket >= 0)
                ::close(fdSocket);
            ::close(static_cast<int>(m_hPipe));
            m_hPipe = -1;
            return;
        }
    }
    const auto forget = qScopeGuard([this] {
        QMutexLocker lock(&m_Lock);
        ::close(static_cast<int>(m_hPipe));
        // With -1 in place, a later Disconnect or the destructor cannot touch a descriptor number
        // that the system has meanwhile given to something else.
        m_hPipe = -1;
    });
    try {
        TVelqMcpPipeStream stream(socket);
        QByteArray xbLine;
        while (!m_bTerminated) {
            // An idle timeout, a closed peer and an overlong line all end the connection here. The
            // flag is tested again because Disconnect may come during the read; a line that
            // arrived with it is dropped unanswered.
            if (!stream.ReadLineBytes(xbLine, static_cast<quint32>(m_nIdleTimeout)) || m_bTerminated)
                break;
            QString sResponse;
            try {
                sResponse = m_Handler(xbLine);
            } catch (const std::exception &e) {
                // The id is 0 because the raw line is not parsed here. The error goes out as a
                // normal answer and the connection stays open for the next request.
                sResponse = TVelqMcpMessage::GetErrorText(0, McpExceptionClassName(e) + QStringLiteral(": ")
                                                                 + McpExceptionMessage(e));
            }
            stream.WriteLine(sResponse);
        }
    } catch (const std::exception &e) {
        // A failed write ends the connection quietly.
        GlobalLogger().WriteDebug(QStringLiteral("MCP: pipe connection ended: %1").arg(QString::fromUtf8(e.what())));
    } catch (...) {
        // An exception that left run would terminate the whole program.
        GlobalLogger().WriteError(QStringLiteral("MCP: pipe connection ended by an unknown exception"));
    }
}

// --- Server ------------------------------------------------------------------

TVelqMcpPipeServer::TVelqMcpPipeServer(const QString &sPipeName, TVelqMcpRequestHandler Handler)
    : m_sPipeName(sPipeName), m_Handler(std::move(Handler)), m_nExpectedUid(static_cast<qint64>(::getuid()))
{
}

TVelqMcpPipeServer::~TVelqMcpPipeServer()
{
    Stop();
}

void TVelqMcpPipeServer::Start()
{
    if (m_bActive)
        return;
    const QByteArray path = QFile::encodeName(m_sPipeName);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    if (path.size() >= static_cast<qsizetype>(sizeof addr.sun_path))
        RaiseCreateError(m_sPipeName, ENAMETOOLONG);
    std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));

    int nErr = 0;
    const QString sFolder = QFileInfo(m_sPipeName).absolutePath();
    // EnsurePrivateFolder sets the folder to mode 0700 if it is not so already. A pipe name must
    // therefore not point into a folder that this user shares with others.
    const bool bFolderReady = sFolder == TVelqMcpDiscovery::GetPipeDir() ? TVelqMcpDiscovery::PreparePipeDir(&nErr)
                                                                          : EnsurePrivateFolder(sFolder, &nErr);
    if (!bFolderReady)
        RaiseCreateError(m_sPipeName, nErr);
    // One server per name: a socket that answers belongs to a running
    // instance; one that refuses was left by an ended one.
    switch (ProbeLocalSocket(m_sPipeName, &nErr)) {
    case mspAnswers:
        // RaiseCreateError does not return, so control cannot fall into the next case, which would
        // unlink the running server's socket.
        RaiseCreateError(m_sPipeName, EADDRINUSE);
    case mspRefused: {
        struct stat st {};
        // Connecting to an ordinary file is refused too. The type check keeps such a file from
        // being deleted; bind then fails on the existing name.
        if (::lstat(path.constData(), &st) == 0 && S_ISSOCK(st.st_mode))
            ::unlink(path.constData());
        break;
    }
    case mspMissing:
        break;
    case mspError:
        RaiseCreateError(m_sPipeName, nErr);
    }

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        RaiseCreateError(m_sPipeName, errno);
    // The mode is set between bind and listen: until listen is called connects are refused, so no
    // client gets in under the wider mode that bind may have given the file.
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0 || ::chmod(path.constData(), 0600) != 0
        || ::listen(fd, 64) != 0) {
        nErr = errno;
        ::close(fd);
        RaiseCreateError(m_sPipeName, nErr);
    }
    m_ListenThread = std::make_unique<TVelqMcpPipeListenThread>(*this, fd);
    m_ListenThread->start();
    m_bActive = true;
}

void TVelqMcpPipeServer::AddConnection(qintptr hPipe)
{
    QMutexLocker lock(&m_Lock);
    // Ended connections are removed when the next client arrives, so the list may hold finished
    // threads until then or until Stop.
    for (auto it = m_lstConnections.begin(); it != m_lstConnections.end();) {
        if ((*it)->isFinished())
            it = m_lstConnections.erase(it);
        else
            ++it;
    }
    // The idle timeout is taken over now; SetIdleTimeout does not change connections already made.
    m_lstConnections.push_back(std::make_unique<TVelqMcpPipeConnectionThread>(hPipe, m_Handler, m_nIdleTimeout));
    m_lstConnections.back()->start();
}

void TVelqMcpPipeServer::Stop()
{
    if (!m_bActive)
        return;
    m_bActive = false;
    // One deadline covers both waits: if the listen thread takes 4 of the 10 seconds, the
    // connections have 6 left.
    const QDeadlineTimer deadline(kStopTimeout);
    m_ListenThread->quit();
    if (!m_ListenThread->wait(deadline))
        GlobalLogger().WriteError(QStringLiteral("MCP: the listen thread did not end"));
    else
        m_ListenThread.reset();
    ::unlink(QFile::encodeName(m_sPipeName).constData());

    QMutexLocker lock(&m_Lock);
    // Disconnecting the whole list before waiting lets the threads wind down side by side. With
    // the listen thread ended, no new client can join behind this loop.
    for (auto it = m_lstConnections.rbegin(); it != m_lstConnections.rend(); ++it)
        (*it)->Disconnect();
    for (;;) {
        bool bAllEnded = true;
        for (const auto &thread : m_lstConnections)
            bAllEnded = bAllEnded && thread->isFinished();
        if (bAllEnded || deadline.hasExpired())
            break;
        // Runs with m_Lock held, so the callback must not call AddConnection, which would wait for
        // that lock forever.
        if (m_fnServeWhileWaiting)
            m_fnServeWhileWaiting();
        QThread::msleep(2);
    }
    std::vector<std::unique_ptr<TVelqMcpPipeConnectionThread>> threads;
    threads.swap(m_lstConnections);
    for (auto &thread : threads) {
        // The destructor of an unfinished thread would wait without limit and defeat the deadline,
        // so finished ones alone are destroyed here.
        if (thread->isFinished())
            thread.reset();
        else
            GlobalLogger().WriteError(QStringLiteral("MCP: a pipe connection did not end in time"));
    }
    // Threads that would not end are left running rather than blocking
    // the program; their objects are released on purpose.
    for (auto &thread : threads)
        if (thread)
            (void)thread.release();
}
