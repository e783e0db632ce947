#pragma once

#include <QString>

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace velqtest {

// A local TCP relay to a server that can hold back what the clients of the
// connections already open send, while new connections pass at once. It
// lets a test put a statement on its way and have it arrive later than a
// request made after it (a cancel on a connection of its own, say).
class TTcpHoldRelay
{
public:
    TTcpHoldRelay(const QString &sHost, int nPort);
    ~TTcpHoldRelay();
    TTcpHoldRelay(const TTcpHoldRelay &) = delete;
    TTcpHoldRelay &operator=(const TTcpHoldRelay &) = delete;

    // The local port to connect to instead of the server's.
    int Port() const { return m_nPort; }
    // From now on the client bytes of the connections open now wait.
    void Hold();
    // Sends what waits and lets everything pass again.
    void Release();
    // Client bytes waiting in all.
    std::size_t HeldBytes() const;

private:
    struct TPair
    {
        int nClient = -1;
        int nServer = -1;
        bool bHeld = false;
        std::vector<char> Waiting;
    };

    void Run();
    void Accept();
    void Wake() const;
    void CloseAll();

    QString m_sHost;
    int m_nTargetPort;
    int m_nListen = -1;
    int m_nPort = 0;
    int m_nWake[2] = { -1, -1 };
    mutable std::mutex m_Mutex;
    std::vector<TPair> m_lstPairs;
    bool m_bStop = false;
    std::thread m_Thread;
};

} // namespace velqtest
