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
#include <thread>

// 100 MB through an SSH tunnel to a local source, by the built-in client and
// by the OpenSSH client ("ssh -L") in the same run; the built-in one should
// reach at least 0.7 of the other's rate. The SSH server comes from
// VELQ_TEST_SSH (scripts/test-servers.sh); without it both are skipped.

namespace {

constexpr qint64 kBytes = 100LL * 1024 * 1024;

// Sends kBytes to every connection it accepts on 127.0.0.1, then closes it.
class TByteSource
{
public:
    TByteSource()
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
    ~TByteSource()
    {
        m_bStop.store(true);
        ::shutdown(m_nListen, SHUT_RDWR);
        m_Thread.join();
        ::close(m_nListen);
    }
    TByteSource(const TByteSource &) = delete;
    TByteSource &operator=(const TByteSource &) = delete;

    int Port() const { return m_nPort; }

private:
    void Serve()
    {
        const std::string chunk(256 * 1024, 'v');
        while (!m_bStop.load()) {
            const int fd = ::accept(m_nListen, nullptr, nullptr);
            if (fd < 0)
                return;
            for (qint64 nSent = 0; nSent < kBytes;) {
                const ssize_t n
                    = ::send(fd, chunk.data(), std::min<qint64>(chunk.size(), kBytes - nSent), MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                nSent += n;
            }
            ::close(fd);
        }
    }

    int m_nListen = -1;
    int m_nPort = 0;
    std::atomic<bool> m_bStop { false };
    std::thread m_Thread;
};

// Reads what the local end of the tunnel delivers until it closes.
qint64 ReadAll(int nPort)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<quint16>(nPort));
    qint64 nRead = 0;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0) {
        std::vector<char> buffer(256 * 1024);
        for (ssize_t n; (n = ::recv(fd, buffer.data(), buffer.size(), 0)) > 0;)
            nRead += n;
    }
    ::close(fd);
    return nRead;
}

void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "velq_bench";
    static char *argv[] = { name, nullptr };
    if (!QCoreApplication::instance())
        static QCoreApplication app(argc, argv);
}

void RunTunnel(benchmark::State &State, TSSHMode Mode)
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

    TByteSource source;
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
        if (ReadAll(nLocalPort) != kBytes) {
            State.SkipWithError("the tunnel delivered less than was sent");
            break;
        }
    }
    State.SetBytesProcessed(State.iterations() * kBytes);
    bridge.Close();
}

void BM_InternalTunnel(benchmark::State &State)
{
    RunTunnel(State, smInternal);
}

void BM_OpenSshTunnel(benchmark::State &State)
{
    RunTunnel(State, smSshCommand);
}

BENCHMARK(BM_OpenSshTunnel)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_InternalTunnel)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
