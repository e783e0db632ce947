#include "db/connection/SSHBridge.h"
#include "settings/SettingsHost.h"
#include "support/PgBenchTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// 100 MB through an SSH tunnel from a local source, by the built-in client
// and by the OpenSSH client ("ssh -L") in the same run; the built-in one
// should reach at least 0.7 of the other's rate. The upload pair sends the
// same amount the other way, to a sink that answers with the count it got
// once the data has ended. The SSH server comes from VELQ_TEST_SSH
// (scripts/test-servers.sh); without it all are skipped.

namespace {

constexpr qint64 kBytes = 100LL * 1024 * 1024;

void SendBytes(int fd, const std::string &Chunk, qint64 nBytes)
{
    for (qint64 nSent = 0; nSent < nBytes;) {
        const ssize_t n = ::send(fd, Chunk.data(), std::min<qint64>(Chunk.size(), nBytes - nSent), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        nSent += n;
    }
}

qint64 ReadToEnd(int fd)
{
    std::vector<char> buffer(256 * 1024);
    qint64 nRead = 0;
    for (ssize_t n; (n = ::recv(fd, buffer.data(), buffer.size(), 0)) > 0;)
        nRead += n;
    return nRead;
}

enum TDirection
{
    dDownload,
    dUpload
};

// Serves every connection it accepts on 127.0.0.1: sends it kBytes and
// closes it (download), or reads it to its end and answers with the number
// of bytes read (upload).
class TBytePeer
{
public:
    explicit TBytePeer(TDirection Direction)
        : m_Direction(Direction)
    {
        m_nListen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t nLen = sizeof(address);
        ::bind(m_nListen, reinterpret_cast<sockaddr *>(&address), nLen);
        ::listen(m_nListen, 4);
        ::getsockname(m_nListen, reinterpret_cast<sockaddr *>(&address), &nLen);
        m_nPort = ntohs(address.sin_port);
        m_Thread = std::thread([this] { Serve(); });
    }
    ~TBytePeer()
    {
        m_bStop.store(true);
        ::shutdown(m_nListen, SHUT_RDWR);
        m_Thread.join();
        ::close(m_nListen);
    }
    TBytePeer(const TBytePeer &) = delete;
    TBytePeer &operator=(const TBytePeer &) = delete;

    int Port() const { return m_nPort; }

private:
    void Serve()
    {
        const std::string chunk(256 * 1024, 'v');
        while (!m_bStop.load()) {
            const int fd = ::accept(m_nListen, nullptr, nullptr);
            if (fd < 0)
                return;
            if (m_Direction == dDownload) {
                SendBytes(fd, chunk, kBytes);
            } else {
                const qint64 nRead = ReadToEnd(fd);
                ::send(fd, &nRead, sizeof(nRead), MSG_NOSIGNAL);
            }
            ::close(fd);
        }
    }

    const TDirection m_Direction;
    int m_nListen = -1;
    int m_nPort = 0;
    std::atomic<bool> m_bStop { false };
    std::thread m_Thread;
};

// Moves kBytes through the local end of the tunnel in the peer's direction;
// true when all of them arrived.
bool Transfer(int nPort, TDirection Direction)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<quint16>(nPort));
    bool bComplete = false;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0) {
        if (Direction == dDownload) {
            bComplete = ReadToEnd(fd) == kBytes;
        } else {
            SendBytes(fd, std::string(256 * 1024, 'u'), kBytes);
            ::shutdown(fd, SHUT_WR);
            qint64 nCounted = 0;
            bComplete = ::recv(fd, &nCounted, sizeof(nCounted), MSG_WAITALL) == sizeof(nCounted) && nCounted == kBytes;
        }
    }
    ::close(fd);
    return bComplete;
}

void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "velq_bench";
    static char *argv[] = { name, nullptr };
    if (!QCoreApplication::instance())
        static QCoreApplication app(argc, argv);
}

void RunTunnel(benchmark::State &State, TSSHMode Mode, TDirection Direction)
{
    const QMap<QString, QString> ssh = velqbench::ServerFactsOf("VELQ_TEST_SSH");
    if (ssh.isEmpty()) {
        State.SkipWithError("no test server: VELQ_TEST_SSH");
        return;
    }
    EnsureApplication();
    // A settings store and a home of the benchmark's own hold the server's
    // host key for both clients.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("HOME", home.path().toUtf8());
    SettingsHost().m_sSettingsRoot = RegistrySettingsRoot(QStringLiteral("Velq(x64)"), QString());
    QDir(home.path()).mkpath(QStringLiteral(".ssh"));
    QFile::copy(ssh.value(QStringLiteral("known_hosts")), home.filePath(QStringLiteral(".ssh/known_hosts")));
    QFile hostKey(ssh.value(QStringLiteral("host_key")));
    hostKey.open(QIODevice::ReadOnly);

    TBytePeer source(Direction);
    TSSHBridge bridge;
    bridge.Storage().SaveItem(
        sikKey, ssh.value(QStringLiteral("host")), QByteArray::fromBase64(hostKey.readAll().split(' ').value(1)));
    std::int32_t nLocalPort = 0;
    try {
        nLocalPort = bridge.Open(Mode, ssh.value(QStringLiteral("host")), ssh.value(QStringLiteral("port")).toInt(),
            QStringLiteral("127.0.0.1"), source.Port(), ssh.value(QStringLiteral("user")), QString(),
            ssh.value(QStringLiteral("key")), ipV4, ipV4);
    } catch (const std::exception &e) {
        State.SkipWithError(e.what());
        return;
    }
    for (auto _ : State) {
        if (!Transfer(nLocalPort, Direction)) {
            State.SkipWithError("the tunnel delivered less than was sent");
            break;
        }
    }
    State.SetBytesProcessed(State.iterations() * kBytes);
    bridge.Close();
}

void BM_InternalTunnel(benchmark::State &State)
{
    RunTunnel(State, smInternal, dDownload);
}

void BM_OpenSshTunnel(benchmark::State &State)
{
    RunTunnel(State, smSshCommand, dDownload);
}

void BM_InternalTunnelUpload(benchmark::State &State)
{
    RunTunnel(State, smInternal, dUpload);
}

void BM_OpenSshTunnelUpload(benchmark::State &State)
{
    RunTunnel(State, smSshCommand, dUpload);
}

BENCHMARK(BM_OpenSshTunnel)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_InternalTunnel)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_OpenSshTunnelUpload)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_InternalTunnelUpload)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
