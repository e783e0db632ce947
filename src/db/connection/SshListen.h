#pragma once

#include <QHostAddress>

#include <functional>

class QTcpServer;

// How listening on a loopback address went. Only a port that is taken counts
// as busy: a host without an IPv6 loopback answers lrUnavailable for ::1.
enum TListenResult
{
    lrListening,
    lrInUse,
    lrUnavailable
};

// Starts Server listening on Address and nPort (0: the system chooses).
TListenResult ListenLoopback(QTcpServer &Server, const QHostAddress &Address, quint16 nPort);

// Tests replace the listen step (nullptr: the real one again), e.g. to play
// a host without IPv6 loopback.
using TLoopbackListenHook = std::function<TListenResult(QTcpServer &, const QHostAddress &, quint16)>;
void SetLoopbackListenHook(TLoopbackListenHook Hook);
