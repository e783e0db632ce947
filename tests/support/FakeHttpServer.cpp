/*
 * Runs a scripted HTTP server on a thread of its own. The constructor returns once Run has
 * reported its port; Run then takes one connection at a time, adds TLS if asked and passes the
 * socket to Serve, which reads a request, logs it, calls the handler and writes the reply. m_Mutex
 * guards the handler, the request log and the wait on m_Closed. The thread has no event loop, so
 * it polls sockets in short waits and checks m_bStop between them.
 */
#include "support/FakeHttpServer.h"

#include "support/TestData.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>

#include <memory>

namespace velqtest {

namespace {

// Hands out raw descriptors so a connection can become TLS before use.
class TDescriptorServer : public QTcpServer
{
public:
    QList<qintptr> m_Pending;

protected:
    // Skipping addPendingConnection leaves the base class's own queue empty; Run makes the socket
    // itself, as a QSslSocket.
    void incomingConnection(qintptr nDescriptor) override { m_Pending.append(nDescriptor); }
};

// A fresh self-signed certificate for 127.0.0.1, trusted by nobody.
void MakeCertificate(QByteArray &Certificate, QByteArray &Key)
{
    // The directory vanishes on return, so both files are read into memory first.
    QTemporaryDir dir;
    const QString sCert = dir.filePath(QStringLiteral("cert.pem"));
    const QString sKey = dir.filePath(QStringLiteral("key.pem"));
    // -nodes leaves the key without a passphrase, so Run can build its QSslKey from the PEM bytes
    // alone.
    QProcess::execute(QStringLiteral("openssl"),
                      { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                        QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                        QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                        QStringLiteral("-keyout"), sKey, QStringLiteral("-out"), sCert });
    QFile cert(sCert);
    QFile key(sKey);
    if (cert.open(QIODevice::ReadOnly))
        Certificate = cert.readAll();
    if (key.open(QIODevice::ReadOnly))
        Key = key.readAll();
}

// Collects bytes until the headers and Content-Length bytes of body are in; false when the client
// leaves first or the server stops.
bool ReadRequest(QTcpSocket &Socket, const std::atomic<bool> &bStop, TFakeHttpRequest &Request)
{
    QByteArray data;
    qsizetype nHeaderEnd = -1;
    qsizetype nLength = 0;
    while (!bStop.load()) {
        // Bytes already buffered are checked first, because waitForReadyRead waits for new ones.
        if (Socket.bytesAvailable() == 0 && !Socket.waitForReadyRead(50)) {
            // A timeout and a close both end the wait with false; the state tells them apart.
            if (Socket.state() != QAbstractSocket::ConnectedState)
                return false;
            continue;
        }
        data += Socket.readAll();
        if (nHeaderEnd < 0) {
            nHeaderEnd = data.indexOf("\r\n\r\n");
            if (nHeaderEnd < 0)
                continue;
            // Splitting at the line feed leaves a carriage return that trimmed() removes; value()
            // gives an empty array for a missing part.
            const QList<QByteArray> lines = data.left(nHeaderEnd).split('\n');
            const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
            Request.Method = start.value(0);
            Request.Target = start.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype nColon = lines[i].indexOf(':');
                if (nColon > 0)
                    Request.Headers.append({ lines[i].left(nColon).trimmed(), lines[i].mid(nColon + 1).trimmed() });
            }
            nLength = Request.Header("Content-Length").toLongLong();
        }
        // With the blank line found at 40 and a length of 10, 54 bytes are needed and the body
        // starts at 44.
        if (data.size() >= nHeaderEnd + 4 + nLength) {
            Request.Body = data.mid(nHeaderEnd + 4, nLength);
            return true;
        }
    }
    return false;
}

} // namespace

QByteArray TFakeHttpRequest::Header(const QByteArray &Name) const
{
    for (const auto &header : Headers)
        if (header.first.compare(Name, Qt::CaseInsensitive) == 0)
            return header.second;
    return QByteArray();
}

// Tells a header sent with an empty value from a missing one, which Header answers alike.
bool TFakeHttpRequest::HasHeader(const QByteArray &Name) const
{
    for (const auto &header : Headers)
        if (header.first.compare(Name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

TFakeHttpReply TFakeHttpReply::Body(const QByteArray &Body, int nStatus, const QByteArray &StatusText)
{
    TFakeHttpReply reply;
    reply.nStatus = nStatus;
    reply.StatusText = StatusText;
    reply.Pieces.append({ Body, 0 });
    return reply;
}

TFakeHttpReply TFakeHttpReply::File(const QString &sRelative, int nStatus, const QByteArray &StatusText)
{
    QFile file(TestDataPath(sRelative));
    // An unreadable file becomes a 500 reply naming the path, whatever nStatus was passed, so the
    // cause shows up in the client's response.
    if (!file.open(QIODevice::ReadOnly))
        return Body("missing test file: " + sRelative.toUtf8(), 500, "Internal Server Error");
    return Body(file.readAll(), nStatus, StatusText);
}

TFakeHttpReply TFakeHttpReply::Stream(const QList<QByteArray> &Lines, int nDelayMs)
{
    TFakeHttpReply reply;
    reply.Framing = frChunked;
    reply.Headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/event-stream")));
    // The blank line ends each server-sent event. The delay comes before every piece, so three
    // lines at 100 ms finish after about 300 ms.
    for (const QByteArray &line : Lines)
        reply.Pieces.append({ line + "\n\n", nDelayMs });
    return reply;
}

FakeHttpServer::FakeHttpServer(THandler Handler, bool bTls) : m_Handler(std::move(Handler)), m_bTls(bTls)
{
    // The certificate must exist before the thread starts, as Run reads it without a lock.
    if (m_bTls)
        MakeCertificate(m_Certificate, m_Key);
    std::promise<quint16> port;
    std::future<quint16> ready = port.get_future();
    m_Thread = std::thread([this, &port]() { Run(&port); });
    // Blocks until Run has set the port, which also keeps the local promise alive while Run uses
    // it.
    m_nPort = ready.get();
}

FakeHttpServer::~FakeHttpServer()
{
    // The join waits for a running handler to return, so the thread is gone before the members it
    // uses.
    m_bStop.store(true);
    m_Thread.join();
}

void FakeHttpServer::SetHandler(THandler Handler)
{
    std::lock_guard lock(m_Mutex);
    m_Handler = std::move(Handler);
}

QString FakeHttpServer::Url(const QString &sPath) const
{
    // sPath goes in last, so a "%20" in it is not taken for a place marker.
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(m_bTls ? QStringLiteral("https") : QStringLiteral("http")).arg(m_nPort).arg(sPath);
}

QList<TFakeHttpRequest> FakeHttpServer::Requests() const
{
    std::lock_guard lock(m_Mutex);
    return m_Requests;
}

bool FakeHttpServer::WaitForClientClose(int nMs)
{
    std::unique_lock lock(m_Mutex);
    // The flag is never reset: after one close, later calls return true at once.
    return m_Closed.wait_for(lock, std::chrono::milliseconds(nMs), [this]() { return m_bClientClosed.load(); });
}

void FakeHttpServer::Run(std::promise<quint16> *pPort)
{
    TDescriptorServer server;
    // Port 0 lets the system pick a free port, known only after listen.
    server.listen(QHostAddress::LocalHost, 0);
    pPort->set_value(server.serverPort());
    while (!m_bStop.load()) {
        if (server.m_Pending.isEmpty() && !server.waitForNewConnection(50))
            continue;
        if (server.m_Pending.isEmpty())
            continue;
        const qintptr nDescriptor = server.m_Pending.takeFirst();
        QSslSocket socket;
        if (!socket.setSocketDescriptor(nDescriptor))
            continue;
        if (m_bTls) {
            socket.setLocalCertificate(QSslCertificate(m_Certificate));
            socket.setPrivateKey(QSslKey(m_Key, QSsl::Rsa));
            socket.startServerEncryption();
            // A failed handshake ends here, before Serve, and leaves no entry in Requests.
            if (!socket.waitForEncrypted(3000))
                continue;
        }
        Serve(socket);
    }
}

void FakeHttpServer::Serve(QTcpSocket &Socket)
{
    TFakeHttpRequest request;
    if (!ReadRequest(Socket, m_bStop, request))
        return;
    THandler handler;
    {
        // The handler is copied so that it runs unlocked and may itself call SetHandler or
        // Requests.
        std::lock_guard lock(m_Mutex);
        m_Requests.append(request);
        handler = m_Handler;
    }
    const TFakeHttpReply reply = handler ? handler(request) : TFakeHttpReply::Body("{}");
    const auto waitForClose = [&](int nMs) {
        // Waiting for input doubles as the delay and notices the client's close.
        if (Socket.state() == QAbstractSocket::ConnectedState)
            Socket.waitForReadyRead(nMs);
        // Extra input is thrown away; its arrival can cut the delay short.
        Socket.readAll();
        if (Socket.state() != QAbstractSocket::ConnectedState) {
            // Setting the flag under the lock keeps a waiter from missing the notification between
            // its check and its sleep.
            std::lock_guard lock(m_Mutex);
            m_bClientClosed.store(true);
            m_Closed.notify_all();
            return true;
        }
        return false;
    };
    if (!reply.bNoAnswer) {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.nStatus) + ' ' + reply.StatusText + "\r\n";
        for (const auto &header : reply.Headers)
            head += header.first + ": " + header.second + "\r\n";
        if (reply.Framing == TFakeHttpReply::frLength) {
            // The length covers all pieces up front, delayed ones too: 3 and 5 bytes announce 8.
            qsizetype n = 0;
            for (const auto &piece : reply.Pieces)
                n += piece.Data.size();
            head += "Content-Length: " + QByteArray::number(n) + "\r\n";
        } else if (reply.Framing == TFakeHttpReply::frChunked) {
            head += "Transfer-Encoding: chunked\r\n";
        }
        head += "Connection: close\r\n\r\n";
        Socket.write(head);
        Socket.waitForBytesWritten(1000);
        for (const auto &piece : reply.Pieces) {
            if (piece.nDelayMs > 0 && waitForClose(piece.nDelayMs))
                return;
            if (reply.Framing == TFakeHttpReply::frChunked && piece.Data.isEmpty())
                continue; // an empty chunk would end the body
            // Chunk sizes are hexadecimal: 26 bytes go out as "1a", the data, then a line end.
            Socket.write(reply.Framing == TFakeHttpReply::frChunked
                             ? QByteArray::number(piece.Data.size(), 16) + "\r\n" + piece.Data + "\r\n"
                             : piece.Data);
            Socket.flush();
            Socket.waitForBytesWritten(1000);
        }
        if (!reply.bHoldOpen) {
            // The zero chunk ends the body; a held-open reply omits it, so the client sees an
            // unfinished stream.
            if (reply.Framing == TFakeHttpReply::frChunked)
                Socket.write("0\r\n\r\n");
            Socket.flush();
            Socket.waitForBytesWritten(1000);
            Socket.disconnectFromHost();
            if (Socket.state() != QAbstractSocket::UnconnectedState)
                Socket.waitForDisconnected(1000);
            return;
        }
    }
    // Reached for bNoAnswer and bHoldOpen; no other connection is served until the client closes
    // or the server stops.
    while (!m_bStop.load() && !waitForClose(50)) {
    }
}

} // namespace velqtest
