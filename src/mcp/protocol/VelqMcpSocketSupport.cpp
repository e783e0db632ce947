/*
 * Wraps the raw socket and file calls around a pipe connection: asking for a client's user id,
 * testing a socket path for a live server, and preparing a private folder. The functions share no
 * state. Failures come back as return values, the last two also passing an errno code through an
 * optional pointer.
 */
#include "VelqMcpSocketSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

qint64 GetSocketPeerUid(qintptr fd)
{
    ucred cred {};
    socklen_t nLen = sizeof cred;
    // Without the length check, a short reply could leave the initial uid 0, which is root,
    // looking like an answer.
    if (::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &nLen) != 0 || nLen != sizeof cred)
        return -1;
    return static_cast<qint64>(cred.uid);
}

TMcpSocketProbe ProbeLocalSocket(const QString &sPath, int *pnErrno)
{
    const QByteArray path = QFile::encodeName(sPath);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    // The >= keeps one byte for the closing NUL: an array of 108 bytes takes a path of at most
    // 107.
    if (path.size() >= static_cast<qsizetype>(sizeof addr.sun_path)) {
        if (pnErrno)
            *pnErrno = ENAMETOOLONG;
        return mspError;
    }
    std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        if (pnErrno)
            *pnErrno = errno;
        return mspError;
    }
    const int rc = ::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr);
    const int nErr = rc == 0 ? 0 : errno;
    ::close(fd);
    if (pnErrno)
        *pnErrno = nErr;
    if (rc == 0 || nErr == EAGAIN || nErr == EINPROGRESS)
        return mspAnswers;
    if (nErr == ECONNREFUSED)
        return mspRefused;
    if (nErr == ENOENT)
        return mspMissing;
    return mspError;
}

bool EnsurePrivateFolder(const QString &sDir, int *pnErrno)
{
    // cleanPath drops a trailing slash, with which lstat would follow a symbolic link instead of
    // reporting it.
    const QByteArray path = QFile::encodeName(QDir::cleanPath(sDir));
    auto fail = [pnErrno](int nErr) {
        if (pnErrno)
            *pnErrno = nErr;
        return false;
    };
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) {
        if (errno != ENOENT)
            return fail(errno);
        const QString sParent = QFileInfo(QString::fromLocal8Bit(path)).absolutePath();
        if (!QDir().mkpath(sParent))
            return fail(EACCES);
        // EEXIST means the path appeared since the first lstat; the second lstat and the checks
        // below then judge what is there.
        if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
            return fail(errno);
        if (::lstat(path.constData(), &st) != 0)
            return fail(errno);
    }
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode))
        return fail(ENOTDIR);
    if (st.st_uid != ::getuid())
        return fail(EPERM);
    if ((st.st_mode & 0777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        return fail(errno);
    return true;
}
