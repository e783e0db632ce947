/*
 * Exercises the pipe server over real local sockets, from the client's side. The fixture builds a
 * server with an echoing handler but does not start it, so each test can set timeouts or the
 * expected user first. Most exchanges go through ExchangeLines, while raw POSIX sockets and a
 * forked child produce the cases Qt's client cannot: a dead socket file and a peer with another
 * user id. Several tests end with one more exchange to show that the server still works after
 * refusing or dropping a client.
 */
#include "McpServiceTestSupport.h"
#include "mcp/protocol/VelqMcpDiscovery.h"
#include "mcp/service/VelqMcpPipeServer.h"
#include "mcp/service/VelqMcpService.h"
#include "support/McpTestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The environment is declared first so that it is in place when the pipe name is computed, and the
// server last so that it is destroyed before both.
class PipeServerTest : public ::testing::Test
{
protected:
    TMcpTestEnv m_Env;
    QString m_sPipe = TVelqMcpDiscovery::GetPipeName(77);
    // Echoes each line, except for two words that throw: one an error of the program's own, the
    // other a plain standard exception, so both kinds of handler failure can be provoked from the
    // client.
    TVelqMcpPipeServer m_Server { m_sPipe, [](const QByteArray &line) -> QString {
                                     if (line == "boom")
                                         throw EVelqMcpBusyError(QStringLiteral("busy"));
                                     if (line == "bad_alloc")
                                         throw std::bad_alloc();
                                     return QString::fromUtf8(line);
                                 } };
};

// Connects as another user would: a forked child that drops to nobody,
// sends one line and reports whether the server closed without answering.
int ConnectAsNobody(const QString &sPipe)
{
    // Encoded before the fork: the server's threads do not exist in the child, and a lock one of
    // them held would stay locked, so the child keeps to plain system calls.
    const QByteArray path = QFile::encodeName(sPipe);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The group goes first, because after setuid the process no longer has the right to change
        // it. The exit codes tell the outcomes apart: 3 could not change user, 4 could not
        // connect, 5 nothing happened in time, 1 got an answer, 0 was closed without one.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // Zero filled, so the path copied below without its terminator still ends in a zero byte.
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
        if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
            ::_exit(4);
        // The server may already have closed: no signal, the read tells.
        (void)!::send(fd, "ping\n", 5, MSG_NOSIGNAL);
        pollfd pfd { fd, POLLIN, 0 };
        // Generous: on a loaded machine the listen thread may be slow to
        // accept; only the answer matters.
        if (::poll(&pfd, 1, 60000) != 1)
            ::_exit(5);
        // Zero means the server closed, and a negative result a reset connection, which can happen
        // when it closes with our line unread. Both count as refused.
        char c;
        ::_exit(::read(fd, &c, 1) <= 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code and gives -1, which matches none of the codes
    // above.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST_F(PipeServerTest, AnswersInOrderAndTurnsHandlerFailuresIntoErrors)
{
    m_Server.Start();
    m_Server.Start(); // active: nothing happens
    EXPECT_TRUE(m_Server.IsActive());
    // Qt keeps the group bits in 0x0070 and those of others in 0x0007.
    EXPECT_EQ(QFile::permissions(m_sPipe) & 0x0077, 0); // owner only
    // All four lines share one connection, so the answer to "two" proves that neither failure
    // closed it.
    const QStringList answers = ExchangeLines(m_sPipe, { "one", "boom", "bad_alloc", "two" });
    ASSERT_EQ(answers.size(), 4);
    EXPECT_EQ(answers[0], QStringLiteral("one"));
    EXPECT_EQ(answers[1], QStringLiteral(R"({"id":0,"error":{"message":"EVelqMcpBusyError: busy"}})"));
    EXPECT_EQ(answers[2], QStringLiteral(R"({"id":0,"error":{"message":"std::bad_alloc: std::bad_alloc"}})"));
    EXPECT_EQ(answers[3], QStringLiteral("two"));
    m_Server.Stop();
    // A second Stop must be harmless, just like the second Start above.
    m_Server.Stop();
    EXPECT_FALSE(QFile::exists(m_sPipe));
}

TEST_F(PipeServerTest, OneServerPerNameAndDeadSocketsReplaced)
{
    m_Server.Start();
    TVelqMcpPipeServer second(m_sPipe, [](const QByteArray &l) { return QString::fromUtf8(l); });
    try {
        second.Start();
        // Reached only if the second Start did not throw.
        FAIL();
    } catch (const EVelqMcpPipeError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("名前付きパイプ \"%1\" を作成できませんでした。(エラーコード: %2)").arg(m_sPipe).arg(EADDRINUSE));
    }
    EXPECT_FALSE(second.IsActive());
    // The failed start must not have removed or taken over the socket file of the running server.
    EXPECT_EQ(ExchangeLines(m_sPipe, { "still" }), QStringList { QStringLiteral("still") });
    m_Server.Stop();

    // A socket file left by an ended server.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(m_sPipe);
    std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
    // Binding creates the socket file, and closing the descriptor does not delete it. Nobody
    // listens on it any more, which is what a crashed server leaves behind and what Start must
    // replace.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ::close(fd);
    second.Start();
    EXPECT_EQ(ExchangeLines(m_sPipe, { "new" }), QStringList { QStringLiteral("new") });
}

TEST_F(PipeServerTest, DropsIdleAndOverlongClientsAndStopsQuickly)
{
    m_Server.SetIdleTimeout(300);
    m_Server.Start();
    QLocalSocket idle;
    idle.connectToServer(m_sPipe);
    ASSERT_TRUE(idle.waitForConnected(2000));
    QElapsedTimer timer;
    timer.start();
    // No event loop runs here, so the wait call is what lets the socket notice that the server
    // hung up.
    while (idle.state() == QLocalSocket::ConnectedState && timer.elapsed() < 3000)
        idle.waitForReadyRead(100);
    EXPECT_NE(idle.state(), QLocalSocket::ConnectedState);
    // A little under the 300 ms timeout, to allow for timer differences while still catching a
    // server that drops clients at once.
    EXPECT_GE(timer.elapsed(), 250);

    // A line past 64 MiB ends that connection only.
    QLocalSocket big;
    big.connectToServer(m_sPipe);
    ASSERT_TRUE(big.waitForConnected(2000));
    // 80 MiB without a line end, so the server passes its limit while still looking for the end of
    // the line.
    big.write(QByteArray(80 * 1024 * 1024, 'x'));
    timer.restart();
    while (big.bytesToWrite() > 0 && big.state() == QLocalSocket::ConnectedState && timer.elapsed() < 30000)
        big.waitForBytesWritten(1000);
    // Everything may have been written before the drop was noticed, so give the disconnect a
    // moment to arrive.
    if (big.state() == QLocalSocket::ConnectedState)
        big.waitForDisconnected(5000);
    const bool bClosed = big.state() != QLocalSocket::ConnectedState;
    EXPECT_TRUE(bClosed);
    EXPECT_EQ(ExchangeLines(m_sPipe, { "after" }), QStringList { QStringLiteral("after") });

    // Long enough that the two clients below cannot be dropped for idleness, which leaves Stop as
    // the only thing that can end them.
    m_Server.SetIdleTimeout(60000);
    QLocalSocket a, b;
    for (QLocalSocket *s : { &a, &b }) {
        s->connectToServer(m_sPipe);
        ASSERT_TRUE(s->waitForConnected(2000));
    }
    // Gives the server time to accept both connections, so that Stop really has clients to end.
    QThread::msleep(50);
    timer.restart();
    m_Server.Stop();
    // Stopping ends the idle clients at once rather than waiting out their
    // minute (or giving up on them).
    EXPECT_LT(timer.elapsed(), 500);
}

TEST_F(PipeServerTest, RefusesPeersOfAnotherUser)
{
    // Only root can switch to another user. Otherwise the test turns the check round and makes the
    // server expect a different user than the one running it.
    if (::getuid() == 0) {
        m_Server.Start();
        // Let the other user reach the socket: only the uid check stands.
        QFile::setPermissions(m_Env.Path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                | QFileDevice::ExeOther);
        QFile::setPermissions(m_Env.RuntimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                      | QFileDevice::ExeOther);
        QFile::setPermissions(TVelqMcpDiscovery::GetPipeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                   | QFileDevice::ExeOwner | QFileDevice::ExeOther);
        QFile::setPermissions(m_sPipe, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther
                                           | QFileDevice::WriteOther);
        // A 4 here would mean that file permissions kept the child out and the uid check was not
        // reached.
        EXPECT_EQ(ConnectAsNobody(m_sPipe), 0);
    } else {
        m_Server.SetExpectedPeerUid(static_cast<qint64>(::getuid()) + 1);
        m_Server.Start();
        EXPECT_EQ(ExchangeLines(m_sPipe, { "x" }, 2000), QStringList { QStringLiteral("<none>") });
        m_Server.Stop();
        m_Server.SetExpectedPeerUid(static_cast<qint64>(::getuid()));
        m_Server.Start();
    }
    // In both branches the server's own user must still be served after the refusal.
    EXPECT_EQ(ExchangeLines(m_sPipe, { "next" }), QStringList { QStringLiteral("next") });
}
