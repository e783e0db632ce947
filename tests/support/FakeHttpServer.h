#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QList>
#include <QPair>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

class QTcpSocket;

namespace velqtest {

// One request as the fake server received it.
struct TFakeHttpRequest
{
    QByteArray Method;
    QByteArray Target; // the path, or the absolute URL a proxy receives
    QList<QPair<QByteArray, QByteArray>> Headers;
    QByteArray Body;

    // The first header of that name (case-insensitive), empty when none.
    QByteArray Header(const QByteArray &Name) const;
    bool HasHeader(const QByteArray &Name) const;
    QJsonDocument Json() const { return QJsonDocument::fromJson(Body); }
};

// What the fake server answers: a status line, headers and the body in
// pieces, each sent after its delay, framed by length, by chunks or by
// closing the connection.
struct TFakeHttpReply
{
    enum TFraming
    {
        frLength,
        frChunked,
        frClose
    };
    struct TPiece
    {
        QByteArray Data;
        int nDelayMs = 0;
    };

    int nStatus = 200;
    QByteArray StatusText = "OK";
    QList<QPair<QByteArray, QByteArray>> Headers;
    QList<TPiece> Pieces;
    TFraming Framing = frLength;
    bool bNoAnswer = false; // read the request, answer nothing, wait for the close
    bool bHoldOpen = false; // after the pieces, keep the connection until the client closes

    static TFakeHttpReply Body(const QByteArray &Body, int nStatus = 200, const QByteArray &StatusText = "OK");
    // The body of a file below tests/ (for example "ai/data/x.json").
    static TFakeHttpReply File(const QString &sRelative, int nStatus = 200, const QByteArray &StatusText = "OK");
    // Server-sent lines, one piece each, nDelayMs apart, chunked.
    static TFakeHttpReply Stream(const QList<QByteArray> &Lines, int nDelayMs = 0);
};

// A small HTTP/1.1 server on 127.0.0.1 on its own thread, one connection at a
// time: records every request and answers from a handler. With a
// certificate it speaks TLS (a self-signed one the client must refuse).
class FakeHttpServer
{
public:
    using THandler = std::function<TFakeHttpReply(const TFakeHttpRequest &Request)>;

    explicit FakeHttpServer(THandler Handler = {}, bool bTls = false);
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer &) = delete;
    FakeHttpServer &operator=(const FakeHttpServer &) = delete;

    void SetHandler(THandler Handler);
    quint16 Port() const { return m_nPort; }
    // "http://127.0.0.1:<port>" + sPath ("https" in TLS mode).
    QString Url(const QString &sPath = QString()) const;
    QList<TFakeHttpRequest> Requests() const;
    // Waits until a client closed a connection the server held open.
    bool WaitForClientClose(int nMs);
    bool ClientClosed() const { return m_bClientClosed.load(); }

private:
    void Run(std::promise<quint16> *pPort);
    void Serve(QTcpSocket &Socket);

    THandler m_Handler;
    bool m_bTls;
    QByteArray m_Certificate;
    QByteArray m_Key;
    quint16 m_nPort = 0;
    std::atomic<bool> m_bStop { false };
    std::atomic<bool> m_bClientClosed { false };
    mutable std::mutex m_Mutex;
    std::condition_variable m_Closed;
    QList<TFakeHttpRequest> m_Requests;
    std::thread m_Thread;
};

} // namespace velqtest
