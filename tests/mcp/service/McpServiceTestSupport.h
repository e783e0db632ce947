#pragma once

#include "mcp/protocol/VelqMcpProtocol.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QThread>

#include <atomic>
#include <optional>
#include <thread>

// Runs fn on a thread of its own, as a pipe client would run, while the
// calling (main) thread keeps serving its events until fn has returned: fn
// may need the main thread to finish, so giving up early would only hang in
// the join (the test's own time limit catches a request that never ends).
template<typename F>
auto OnClientThread(F fn)
{
    std::optional<decltype(fn())> result;
    std::atomic<bool> bDone { false };
    std::thread client([&] {
        result = fn();
        bDone = true;
    });
    while (!bDone) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    client.join();
    return *result;
}

// Sends the lines on one connection and returns one answer per line, or
// "<none>" where none came. The default limit is generous for loaded machines.
inline QStringList ExchangeLines(const QString &sPipe, const QList<QByteArray> &lines, quint32 nTimeout = 30000)
{
    QLocalSocket socket;
    socket.connectToServer(sPipe);
    if (!socket.waitForConnected(2000))
        return { QStringLiteral("<no connection>") };
    TVelqMcpPipeStream stream(socket);
    QStringList answers;
    for (const QByteArray &line : lines) {
        stream.WriteLineBytes(line);
        QString sAnswer;
        if (!stream.ReadLine(sAnswer, nTimeout)) {
            answers << QStringLiteral("<none>");
            break;
        }
        answers << sAnswer;
    }
    return answers;
}
