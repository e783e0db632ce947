#pragma once

#include <csignal>
#include <sys/resource.h>

// While it lives, a write that makes a file of this process larger than the
// limit fails with EFBIG instead of raising SIGXFSZ: a disk filling up
// half-way through a save.
class TFileSizeLimit
{
public:
    explicit TFileSizeLimit(rlim_t nBytes)
    {
        m_OldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_Old);
        rlimit limit = m_Old;
        limit.rlim_cur = nBytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_Old);
        std::signal(SIGXFSZ, m_OldHandler);
    }
    TFileSizeLimit(const TFileSizeLimit &) = delete;
    TFileSizeLimit &operator=(const TFileSizeLimit &) = delete;

private:
    rlimit m_Old {};
    void (*m_OldHandler)(int) = nullptr;
};
