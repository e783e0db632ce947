/*
 * Relays TCP connections between a loopback port and a target server on one background thread. Run
 * polls the listening socket, a wake pipe and both sockets of each pair, and forwards what it
 * reads or, for client bytes of a held pair, stores it in Waiting. Hold, Release and HeldBytes are
 * called from other threads and share the pair list with Run under m_Mutex. Only the relay thread
 * adds or removes pairs while it runs, which keeps its indices into the list valid across a poll.
 */
#include "support/TcpHoldRelay.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace velqtest {

namespace {

// Tries each address the name resolves to, IPv4 or IPv6, until one connects. Returns -1 when none
// does; otherwise the caller owns the descriptor.
int ConnectTo(const QString &sHost, int nPort)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *pList = nullptr;
    if (getaddrinfo(sHost.toUtf8().constData(), std::to_string(nPort).c_str(), &hints, &pList) != 0)
        return -1;
    int nFd = -1;
    for (addrinfo *p = pList; p && nFd < 0; p = p->ai_next) {
        nFd = socket(p->ai_family, p->ai_socktype, p->ai_protocol);
        if (nFd >= 0 && connect(nFd, p->ai_addr, p->ai_addrlen) != 0) {
            close(nFd);
            nFd = -1;
        }
    }
    freeaddrinfo(pList);
    return nFd;
}

// send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer into a
// false result instead of a SIGPIPE that would end the test process.
bool SendAll(int nFd, const char *pData, std::size_t nSize)
{
    while (nSize > 0) {
        const ssize_t n = send(nFd, pData, nSize, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        pData += n;
        nSize -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

TTcpHoldRelay::TTcpHoldRelay(const QString &sHost, int nPort)
    : m_sHost(sHost)
    , m_nTargetPort(nPort)
{
    m_nListen = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so the system picks a free one; getsockname then reads it back for Port().
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t nLength = sizeof(address);
    if (m_nListen < 0 || bind(m_nListen, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0
        || listen(m_nListen, 16) != 0 || getsockname(m_nListen, reinterpret_cast<sockaddr *>(&address), &nLength) != 0
        || pipe(m_nWake) != 0) {
        // The destructor does not run when a constructor throws, so the socket is closed here.
        if (m_nListen >= 0)
            close(m_nListen);
        throw std::runtime_error("the relay cannot listen");
    }
    m_nPort = ntohs(address.sin_port);
    // Started last, because Run uses the listening socket and the pipe at once.
    m_Thread = std::thread([this] { Run(); });
}

TTcpHoldRelay::~TTcpHoldRelay()
{
    {
        const std::lock_guard lock(m_Mutex);
        m_bStop = true;
    }
    // poll waits without a timeout, so the thread sees m_bStop only once the pipe wakes it. The
    // descriptors are closed after the join, when nothing polls them any more.
    Wake();
    m_Thread.join();
    CloseAll();
    close(m_nListen);
    close(m_nWake[0]);
    close(m_nWake[1]);
}

void TTcpHoldRelay::Hold()
{
    const std::lock_guard lock(m_Mutex);
    // Marks only the pairs already in the list; Accept adds later ones with bHeld false.
    for (TPair &pair : m_lstPairs)
        pair.bHeld = true;
}

void TTcpHoldRelay::Release()
{
    {
        const std::lock_guard lock(m_Mutex);
        for (TPair &pair : m_lstPairs) {
            pair.bHeld = false;
            // Sent under the lock, so Run cannot forward newer client bytes ahead of the waiting
            // ones.
            SendAll(pair.nServer, pair.Waiting.data(), pair.Waiting.size());
            pair.Waiting.clear();
        }
    }
    Wake();
}

std::size_t TTcpHoldRelay::HeldBytes() const
{
    const std::lock_guard lock(m_Mutex);
    std::size_t n = 0;
    for (const TPair &pair : m_lstPairs)
        n += pair.Waiting.size();
    return n;
}

void TTcpHoldRelay::Wake() const
{
    const char c = 0;
    (void)!write(m_nWake[1], &c, 1);
}

void TTcpHoldRelay::Accept()
{
    const int nClient = accept(m_nListen, nullptr, nullptr);
    if (nClient < 0)
        return;
    // Connects before taking the lock, so a slow server does not block Hold or Release.
    const int nServer = ConnectTo(m_sHost, m_nTargetPort);
    if (nServer < 0) {
        close(nClient);
        return;
    }
    const std::lock_guard lock(m_Mutex);
    m_lstPairs.push_back(TPair { nClient, nServer, false, {} });
}

void TTcpHoldRelay::CloseAll()
{
    for (const TPair &pair : m_lstPairs) {
        close(pair.nClient);
        close(pair.nServer);
    }
    m_lstPairs.clear();
}

void TTcpHoldRelay::Run()
{
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        // Slots 0 and 1 are fixed; pair k has its client at 2 + 2k and its server at 3 + 2k.
        std::vector<pollfd> fds { { m_nListen, POLLIN, 0 }, { m_nWake[0], POLLIN, 0 } };
        {
            const std::lock_guard lock(m_Mutex);
            if (m_bStop)
                return;
            for (const TPair &pair : m_lstPairs) {
                fds.push_back({ pair.nClient, POLLIN, 0 });
                fds.push_back({ pair.nServer, POLLIN, 0 });
            }
        }
        // Polls without the lock, so other threads can call Hold or Release meanwhile. An
        // interrupted poll starts over with a new list.
        if (poll(fds.data(), fds.size(), -1) < 0)
            continue;
        if (fds[1].revents & POLLIN)
            (void)!read(m_nWake[0], buffer.data(), buffer.size());
        // Must come before the lock below: Accept locks m_Mutex itself, and the mutex is not
        // recursive.
        if (fds[0].revents & POLLIN)
            Accept();
        const std::lock_guard lock(m_Mutex);
        // The pairs polled are the first ones of the list: Accept only
        // appends.
        std::vector<std::size_t> lstEnded;
        for (std::size_t i = 2; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            // Slot 5, for example, gives (5 - 2) / 2 = 1 and is odd: the server side of the second
            // pair.
            TPair &pair = m_lstPairs[(i - 2) / 2];
            const bool bFromClient = (i % 2) == 0;
            const int nFrom = bFromClient ? pair.nClient : pair.nServer;
            const ssize_t n = recv(nFrom, buffer.data(), buffer.size(), 0);
            if (n <= 0) {
                // Both sides of a pair can end in one round. Their slots are neighbours, so
                // comparing with the last entry is enough to list the pair once.
                if (lstEnded.empty() || lstEnded.back() != (i - 2) / 2)
                    lstEnded.push_back((i - 2) / 2);
                continue;
            }
            if (bFromClient && pair.bHeld)
                pair.Waiting.insert(pair.Waiting.end(), buffer.data(), buffer.data() + n);
            else
                SendAll(bFromClient ? pair.nServer : pair.nClient, buffer.data(), static_cast<std::size_t>(n));
        }
        // Erases from the highest index down, so the smaller indices still to come stay right.
        for (auto it = lstEnded.rbegin(); it != lstEnded.rend(); ++it) {
            close(m_lstPairs[*it].nClient);
            close(m_lstPairs[*it].nServer);
            m_lstPairs.erase(m_lstPairs.begin() + static_cast<std::ptrdiff_t>(*it));
        }
    }
}

} // namespace velqtest
