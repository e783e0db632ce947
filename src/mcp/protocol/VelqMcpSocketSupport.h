#pragma once

#include <QString>

#include <sys/types.h>

// Small POSIX helpers of the MCP link's local sockets.

// The user id of the process at the other end of a connected local socket,
// or -1 when it cannot be read.
qint64 GetSocketPeerUid(qintptr fd);

// Outcome of one connect to a socket path that is closed again at once.
enum TMcpSocketProbe
{
    mspAnswers,  // connected, or the listen queue is full: a server is there
    mspRefused,  // a socket file without a server
    mspMissing,  // no socket file
    mspError     // any other failure (errno kept in *pnErrno)
};
TMcpSocketProbe ProbeLocalSocket(const QString &sPath, int *pnErrno = nullptr);

// Makes sure sDir is a folder of this user with mode 0700 and no symbolic
// link, creating it (and missing parents) when needed. False with errno-style
// code when the path is not safe to use.
bool EnsurePrivateFolder(const QString &sDir, int *pnErrno = nullptr);
