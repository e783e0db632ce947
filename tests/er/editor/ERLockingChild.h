#pragma once

#include <QFile>
#include <QString>

#include <fcntl.h>

#include <sys/wait.h>
#include <unistd.h>

// A child process that holds the file's lock, as another instance of the
// program would, until it is told to end.
class TLockingChild
{
public:
    explicit TLockingChild(const QString &sPath)
    {
        int ready[2];
        int done[2];
        if (::pipe(ready) != 0 || ::pipe(done) != 0)
            return;
        const QByteArray Path = QFile::encodeName(sPath);
        m_nPid = ::fork();
        if (m_nPid == 0) {
            // Only system calls after a fork of a threaded program.
            ::close(ready[0]);
            ::close(done[1]);
            struct flock Lock {};
            Lock.l_type = F_WRLCK;
            Lock.l_whence = SEEK_SET;
            const int nFd = ::open(Path.constData(), O_RDWR);
            const char c = nFd >= 0 && ::fcntl(nFd, F_OFD_SETLK, &Lock) == 0 ? 'L' : 'R';
            [[maybe_unused]] auto n = ::write(ready[1], &c, 1);
            char x;
            n = ::read(done[0], &x, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(done[0]);
        m_nDone = done[1];
        char c = 0;
        [[maybe_unused]] auto n = ::read(ready[0], &c, 1);
        ::close(ready[0]);
        m_bLocked = c == 'L';
    }
    ~TLockingChild() { End(); }
    void End()
    {
        if (m_nPid <= 0)
            return;
        ::close(m_nDone);
        ::waitpid(m_nPid, nullptr, 0);
        m_nPid = -1;
    }
    bool Locked() const { return m_bLocked; }

private:
    pid_t m_nPid = -1;
    int m_nDone = -1;
    bool m_bLocked = false;
};

