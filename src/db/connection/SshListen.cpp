/*
 * Listens on a loopback address, or lets an installed hook do it. The hook is copied under the
 * mutex and called after unlocking, so a hook may itself call SetLoopbackListenHook without
 * deadlocking.
 */
#include "db/connection/SshListen.h"

#include <QTcpServer>

#include <mutex>

namespace {

std::mutex g_HookMutex;
TLoopbackListenHook g_Hook;

} // namespace

TListenResult ListenLoopback(QTcpServer &Server, const QHostAddress &Address, quint16 nPort)
{
    TLoopbackListenHook hook;
    {
        const std::lock_guard lock(g_HookMutex);
        hook = g_Hook;
    }
    if (hook)
        return hook(Server, Address, nPort);
    if (Server.listen(Address, nPort))
        return lrListening;
    return Server.serverError() == QAbstractSocket::AddressInUseError ? lrInUse : lrUnavailable;
}

void SetLoopbackListenHook(TLoopbackListenHook Hook)
{
    const std::lock_guard lock(g_HookMutex);
    g_Hook = std::move(Hook);
}
