/*
 * Tests the bridge's pipe client inside the test process, against small Unix socket servers
 * instead of a running instance. OneShotServer listens on a path, takes one request on its own
 * thread and sends a prepared answer; CallError makes one call and turns the exception into its
 * message. Together they fix the request line, the text for each kind of bad answer, and the
 * refusal of a server run by another user. Separate checks cover the time-out calculation and the
 * counting of patch lines.
 */
#include "mcp/bridge/VelqMcpPipeClient.h"
#include "mcp/bridge/VelqMcpTools.h"
#include "mcp/protocol/VelqMcpDiscovery.h"
#include "support/McpTestEnv.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The address is zeroed first, so a path shorter than sun_path ends with a null byte after the
// copy. The socket already listens on return, so a client can connect before accept() is called.
int ListenAt(const QString &sPath)
{
    QDir().mkpath(QFileInfo(sPath).absolutePath());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(sPath);
    std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    EXPECT_EQ(::listen(fd, 4), 0);
    return fd;
}

// A server for one connection: records the request line and answers with
// sAnswer (nothing when it is null).
class OneShotServer
{
public:
    OneShotServer(const QString &sPath, const QByteArray &answer) : m_fd(ListenAt(sPath))
    {
        // Started in the body, when all members exist, because the thread uses m_Request and m_fd.
        // The answer is captured by value and does not depend on the caller's buffer.
        m_Thread = std::thread([this, answer] {
            const int client = ::accept(m_fd, nullptr, nullptr);
            char buf[4096];
            ssize_t n = 0;
            // A request may come in several pieces; the loop ends at its line feed, or when the
            // client closes or a read fails.
            while (!m_Request.endsWith('\n') && (n = ::read(client, buf, sizeof buf)) > 0)
                m_Request.append(buf, n);
            if (!answer.isNull())
                (void)!::send(client, answer.constData(), static_cast<size_t>(answer.size()), MSG_NOSIGNAL);
            // Keeps the connection open for up to 2 s, so a client that gets no answer runs into
            // its own shorter time-out instead of seeing the stream end.
            pollfd pfd { client, POLLIN, 0 };
            ::poll(&pfd, 1, 2000); // until the client hangs up
            ::close(client);
        });
    }
    ~OneShotServer()
    {
        Request();
        ::close(m_fd);
    }
    // Joins the thread before it reads m_Request, so no lock is needed; later calls skip the join.
    // A client must have connected, or the join waits on accept().
    QByteArray Request()
    {
        if (m_Thread.joinable())
            m_Thread.join();
        return m_Request;
    }

private:
    int m_fd;
    QByteArray m_Request;
    std::thread m_Thread;
};

// Other exception types pass through and fail the test. A call that succeeds gives "<no error>",
// which equals none of the expected messages.
QString CallError(const QString &sPipe, quint32 nTimeout = 2000)
{
    try {
        TVelqMcpPipeClient(sPipe).CreateCallResult(QStringLiteral("getInfo"), nTimeout);
    } catch (const EVelqMcpPipeError &e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

TEST(VelqMcpPipeClient, SqlCallTimeouts)
{
    // From 1 to 600 s the pipe waits 30 s longer than the SQL may run, so 600 gives 630000 ms.
    // Above that the value stays capped, and zero or less counts as 60 s, 90000 ms.
    const int cases[][2] = { { 0, 90000 }, { -5, 90000 }, { 1, 31000 }, { 600, 630000 }, { 601, 630000 } };
    for (const auto &c : cases)
        EXPECT_EQ(SqlCallTimeout(c[0]), static_cast<quint32>(c[1])) << c[0];
}

TEST(VelqMcpPipeClient, ReturnsTheResultAndReportsBadAnswers)
{
    TMcpTestEnv env;
    const QString sPipe = TVelqMcpDiscovery::GetPipeName(9);
    {
        OneShotServer server(sPipe, R"({"id":1,"result":{"a":"b"}})" "\n");
        TVelqMcpPipeClient client(sPipe);
        TMcpJson params = TMcpJson::Object();
        params.Insert(QStringLiteral("connection"), QStringLiteral("pg"));
        EXPECT_EQ(client.CreateCallResult(QStringLiteral("listSchemas"), params, 30000).ToJson(), QStringLiteral(R"({"a":"b"})"));
        EXPECT_EQ(server.Request(), QByteArray(R"({"id":1,"method":"listSchemas","timeout":30000,"params":{"connection":"pg"}})" "\n"));
    }
    const QString sPrefix = QStringLiteral("Kq:SQL Dv-4 のインスタンスがエラーを返しました。: ");
    const QString sInvalid = QStringLiteral("Kq:SQL Dv-4 のインスタンスから不正な応答を受け取りました。");
    const struct
    {
        QByteArray answer;
        QString sError;
    } cases[] = {
        { R"({"id":1,"error":{"message":"\u63a5\u7d9a"}})" "\n", sPrefix + QString::fromUtf8("接続") },
        { R"({"id":1,"error":{}})" "\n", sPrefix },
        { "[1]\n", sInvalid },
        { "not json\n", sInvalid },
        { R"({"id":1,"result":[]})" "\n", sInvalid },
        { QByteArray(), QStringLiteral("Kq:SQL Dv-4 のインスタンスから応答がありませんでした。(パイプ: %1)").arg(sPipe) },
    };
    for (const auto &c : cases) {
        // Closing a Unix socket leaves its file behind, and bind() fails on an existing path.
        QFile::remove(sPipe);
        OneShotServer server(sPipe, c.answer);
        EXPECT_EQ(CallError(sPipe, 200), c.sError) << c.answer.constData();
    }
    // With the file gone, connecting fails with ENOENT, the code expected in the message.
    QFile::remove(sPipe);
    EXPECT_EQ(CallError(sPipe),
              QStringLiteral("Kq:SQL Dv-4 のインスタンスに接続できませんでした。(パイプ: %1 / エラーコード: %2)").arg(sPipe).arg(ENOENT));
}

TEST(VelqMcpPipeClient, RefusesAServerOfAnotherUser)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to run a server as another user";
    TMcpTestEnv env;
    const QString sPipe = env.Path() + QStringLiteral("/other.sock");
    ::chmod(QFile::encodeName(env.Path()).constData(), 0777);
    // The child writes a byte here once it listens, so the parent does not connect too early.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The group goes first, since setgid() is no longer allowed after root is given up. The
        // child leaves through _exit(), which skips the test program's own exit handlers.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(sPipe);
        std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
        // Mode 0666 opens the socket to every user, so the EACCES expected below comes from the
        // client's check of the owner and not from the file mode.
        if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::chmod(path.constData(), 0666) != 0
            || ::listen(fd, 4) != 0)
            ::_exit(4);
        (void)!::write(ready[1], "r", 1);
        const int client = ::accept(fd, nullptr, nullptr);
        char c;
        ::_exit(::read(client, &c, 1) > 0 ? 1 : 0); // the client must send nothing
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(CallError(sPipe),
              QStringLiteral("Kq:SQL Dv-4 のインスタンスに接続できませんでした。(パイプ: %1 / エラーコード: %2)").arg(sPipe).arg(EACCES));
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Exit code 0 means the server read end of stream without a byte: the client hung up before it
    // sent the request.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(VelqMcpTools, CountsPatchHunksAndLines)
{
    // Line ends are mixed: CRLF, LF, and a lone CR after "-del" that must count, or the second @@
    // would be missed. The --- and +++ file headers are not changes, which leaves 2 hunks, 3 added
    // lines and 1 removed.
    const QString sPatch = QStringLiteral("--- a.kqer\r\n+++ b.kqer\r\n@@ -1,3 +1,4 @@\n ctx\n+add1\n-del\r@@\n+add2\n+add3\n");
    const auto counts = TVelqMcpInstanceTool::CountPatch(sPatch);
    EXPECT_EQ(counts.nHunks, 2);
    EXPECT_EQ(counts.nAdded, 3);
    EXPECT_EQ(counts.nRemoved, 1);
    const auto none = TVelqMcpInstanceTool::CountPatch(QString());
    EXPECT_EQ(none.nHunks + none.nAdded + none.nRemoved, 0);
}
