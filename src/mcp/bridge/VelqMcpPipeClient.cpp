/*
 * Carries one request to a running instance over a Unix domain socket and hands back the result
 * object of its answer. The variants for a connection, schema or table only build the parameters
 * and end in the same CreateCallResult. That method connects, checks the user behind the socket,
 * writes one line, waits for one line and sorts the answer into result or error. Every failure it
 * detects leaves as EVelqMcpPipeError, so a returned value is an object.
 */
#include "VelqMcpPipeClient.h"

#include "mcp/protocol/VelqMcpSocketSupport.h"

#include <QFile>
#include <QLocalSocket>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QString kInvalidAnswer = QStringLiteral("Kq:SQL Dv-4 のインスタンスから不正な応答を受け取りました。");

[[noreturn]] void RaiseCannotConnect(const QString &sPipeName, int nCode)
{
    throw EVelqMcpPipeError(
        QStringLiteral("Kq:SQL Dv-4 のインスタンスに接続できませんでした。(パイプ: %1 / エラーコード: %2)").arg(sPipeName).arg(nCode));
}

// A connected descriptor to the server of sPath, or -1 with *pnErrno.
// The server must run as this user.
int ConnectToServer(const QString &sPath, int *pnErrno)
{
    const QByteArray path = QFile::encodeName(sPath);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    // The path needs room for its closing zero, which the zeroed addr supplies. With the 108 bytes
    // of sun_path on Linux, 107 is the longest path accepted.
    if (path.size() >= static_cast<qsizetype>(sizeof addr.sun_path)) {
        *pnErrno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
    // SOCK_CLOEXEC keeps the descriptor out of programs this process may start.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *pnErrno = errno;
        return -1;
    }
    // A full listen queue makes connect wait; the send time-out bounds it.
    timeval tv { TVelqMcpPipeClient::kConnectTimeout / 1000, (TVelqMcpPipeClient::kConnectTimeout % 1000) * 1000 };
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    // With kConnectTimeout at 2000 the limit set above is 2 s and 0 microseconds; a connect that
    // outlasts it fails here.
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) {
        *pnErrno = errno;
        ::close(fd);
        return -1;
    }
    // A zero time turns the send time-out off again, so the connect limit does not also apply to
    // writing the request.
    const timeval none {};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none);
    // Done before any byte is sent, so a server of another user never sees the request; the caller
    // gets EACCES.
    if (GetSocketPeerUid(fd) != static_cast<qint64>(::getuid())) {
        *pnErrno = EACCES;
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// The pieces join without a jump: 1 gives 31000, 600 gives 600 * 1000 + 30000 = 630000, and 601
// gives the same 630000. The cap also keeps large values from overflowing the multiplication.
quint32 SqlCallTimeout(int nTimeoutSeconds)
{
    if (nTimeoutSeconds <= 0)
        return 90000;
    if (nTimeoutSeconds <= 600)
        return static_cast<quint32>(nTimeoutSeconds) * 1000 + 30000;
    return 630000;
}

TMcpJson TVelqMcpPipeClient::CreateCallResult(const QString &sMethod, const TMcpJson &JsonParams, quint32 nTimeout)
{
    const int nId = m_nNextId++;
    int nErr = 0;
    const int fd = ConnectToServer(m_sPipeName, &nErr);
    if (fd < 0)
        RaiseCannotConnect(m_sPipeName, nErr);
    QByteArray xbLine;
    {
        // This block ends the connection before the answer is parsed. The stream is declared after
        // the socket it refers to, so it is destroyed first.
        QLocalSocket socket;
        // On success the socket owns the descriptor and closes it; only on failure does it have to
        // be closed here.
        if (!socket.setSocketDescriptor(fd)) {
            ::close(fd);
            RaiseCannotConnect(m_sPipeName, EBADF);
        }
        TVelqMcpPipeStream stream(socket);
        stream.WriteLineBytes(TVelqMcpMessage::CreateRequestJson(nId, sMethod, JsonParams, nTimeout).ToJsonBytes());
        // False means no line was obtained; nTimeout bounds the wait for it and is also named in
        // the request.
        if (!stream.ReadLineBytes(xbLine, nTimeout))
            throw EVelqMcpPipeError(QStringLiteral("Kq:SQL Dv-4 のインスタンスから応答がありませんでした。(パイプ: %1)").arg(m_sPipeName));
    }
    TMcpJson response;
    if (!TMcpJson::TryParse(xbLine, response) || !response.IsObject())
        throw EVelqMcpPipeError(kInvalidAnswer);
    // Looked at before the result, so a reported error wins. An error member that is not an
    // object, such as null, counts as none.
    const TMcpJson &error = response[QStringLiteral("error")];
    if (error.IsObject())
        throw EVelqMcpPipeError(QStringLiteral("Kq:SQL Dv-4 のインスタンスがエラーを返しました。: %1")
                                    .arg(error[QStringLiteral("message")].ToString()));
    const TMcpJson &result = response[QStringLiteral("result")];
    if (!result.IsObject())
        throw EVelqMcpPipeError(kInvalidAnswer);
    // Returned by value, since result refers into the local response.
    return result;
}

TMcpJson TVelqMcpPipeClient::CreateCallResult(const QString &sMethod, quint32 nTimeout)
{
    return CreateCallResult(sMethod, TMcpJson(), nTimeout);
}

TMcpJson TVelqMcpPipeClient::CreateCallResultForConnection(const QString &sMethod, const QString &sConnection, quint32 nTimeout)
{
    TMcpJson params = TMcpJson::Object();
    params.Insert(QStringLiteral("connection"), sConnection);
    return CreateCallResult(sMethod, params, nTimeout);
}

TMcpJson TVelqMcpPipeClient::CreateCallResultForSchema(const QString &sMethod, const QString &sConnection,
                                                       const QString &sSchema, quint32 nTimeout)
{
    TMcpJson params = TMcpJson::Object();
    params.Insert(QStringLiteral("connection"), sConnection);
    params.Insert(QStringLiteral("schema"), sSchema);
    return CreateCallResult(sMethod, params, nTimeout);
}

TMcpJson TVelqMcpPipeClient::CreateCallResultForTable(const QString &sMethod, const QString &sConnection,
                                                      const QString &sSchema, const QString &sTable, quint32 nTimeout)
{
    TMcpJson params = TMcpJson::Object();
    params.Insert(QStringLiteral("connection"), sConnection);
    params.Insert(QStringLiteral("schema"), sSchema);
    params.Insert(QStringLiteral("table"), sTable);
    return CreateCallResult(sMethod, params, nTimeout);
}
