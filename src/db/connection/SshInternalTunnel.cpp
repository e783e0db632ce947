#include "db/connection/SshInternalTunnel.h"

#include "core/VelqError.h"
#include "db/connection/SshListen.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QTcpServer>
#include <QThread>

#include <fcntl.h>
#include <libssh/callbacks.h>
#include <libssh/libssh.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace {

// A local socket whose peer reads slower than the server sends stops being
// fed past this much unsent data, so memory stays bounded.
constexpr std::size_t kMaxPendingToSocket = 4 * 1024 * 1024;
constexpr int kReadChunk = 256 * 1024;
// Rounds of reading the SSH socket (a few KiB each, libssh's size) before
// the local sockets get their turn again.
constexpr int kPacketRounds = 64;
constexpr int kKeepAliveMs = 20 * 1000;
constexpr const char *kCiphers = "aes128-gcm@openssh.com,aes256-gcm@openssh.com,chacha20-poly1305@openssh.com,"
                                 "aes128-ctr,aes192-ctr,aes256-ctr";

QString SshError(ssh_session Session, const char *sFallback)
{
    const char *sMessage = Session ? ssh_get_error(Session) : nullptr;
    return QString::fromUtf8(sMessage && *sMessage ? sMessage : sFallback);
}

QString OrNone(const char *s)
{
    return s ? QString::fromUtf8(s) : QString();
}

// Reads one SSH wire string (length + bytes) from Blob at nPos.
QByteArray WireString(const QByteArray &Blob, qsizetype &nPos)
{
    if (nPos + 4 > Blob.size())
        return {};
    const auto *p = reinterpret_cast<const unsigned char *>(Blob.constData() + nPos);
    const quint32 nLen = (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
    nPos += 4;
    if (nLen > quint32(Blob.size() - nPos))
        return {};
    const QByteArray s = Blob.mid(nPos, nLen);
    nPos += nLen;
    return s;
}

// The bit count of an SSH multiple-precision integer.
int MpintBits(QByteArray n)
{
    while (!n.isEmpty() && n.at(0) == '\0')
        n.remove(0, 1);
    if (n.isEmpty())
        return 0;
    int nBits = static_cast<int>(n.size() - 1) * 8;
    for (auto c = static_cast<unsigned char>(n.at(0)); c; c >>= 1)
        ++nBits;
    return nBits;
}

} // namespace

// ---- TSshPrivateKey

TSshPrivateKey::TSshPrivateKey(ssh_key_struct *pKey)
    : m_pKey(pKey)
{
}

TSshPrivateKey::~TSshPrivateKey()
{
    if (m_pKey)
        ssh_key_free(m_pKey);
}

TSshPrivateKey::TSshPrivateKey(TSshPrivateKey &&Other) noexcept
    : m_pKey(std::exchange(Other.m_pKey, nullptr))
{
}

TSshPrivateKey &TSshPrivateKey::operator=(TSshPrivateKey &&Other) noexcept
{
    if (this != &Other) {
        if (m_pKey)
            ssh_key_free(m_pKey);
        m_pKey = std::exchange(Other.m_pKey, nullptr);
    }
    return *this;
}

TSshPrivateKey TSshPrivateKey::Import(const QString &sFileName, const QString &sPassphrase)
{
    QFile file(sFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open the key file %1: %2").arg(sFileName, file.errorString()));
    QByteArray text = file.readAll();
    QByteArray passphrase = sPassphrase.toUtf8();
    ssh_key key = nullptr;
    const int nResult = ssh_pki_import_privkey_base64(
        text.constData(), passphrase.isEmpty() ? nullptr : passphrase.constData(), nullptr, nullptr, &key);
    // The key text and pass phrase leave no copy behind in our memory.
    text.fill('\0');
    passphrase.fill('\0');
    if (nResult != SSH_OK || !key)
        throw EVelqError(QStringLiteral("The private key could not be read from %1 (wrong pass phrase or "
                                        "unsupported format)")
                             .arg(sFileName));
    return TSshPrivateKey(key);
}

// ---- fingerprint

QString SshFingerprintText(const QByteArray &Blob)
{
    qsizetype nPos = 0;
    const QByteArray sType = WireString(Blob, nPos);
    QString sPrefix;
    if (sType == "ssh-rsa") {
        WireString(Blob, nPos); // public exponent
        sPrefix = QStringLiteral("rsa %1 ").arg(MpintBits(WireString(Blob, nPos)));
    } else if (sType == "ssh-dss") {
        sPrefix = QStringLiteral("dsa %1 ").arg(MpintBits(WireString(Blob, nPos)));
    }
    const QByteArray hash = QCryptographicHash::hash(Blob, QCryptographicHash::Sha256);
    return sPrefix + QString::fromLatin1(hash.toHex(':'));
}

// ---- shared state between the caller and the tunnel's thread

struct TSshInternalTunnel::TState
{
    TState()
        : nWakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
    {
    }
    ~TState()
    {
        if (nWakeFd >= 0)
            ::close(nWakeFd);
    }
    TState(const TState &) = delete;
    TState &operator=(const TState &) = delete;

    std::mutex Mutex;
    std::condition_variable Done;
    bool bDone = false;
    QString sError;
    quint16 nPort = 0;
    QStringList ssProperties;
    // The connecting socket, shut down by Cancel so that a blocking libssh
    // round returns; -1 once libssh may have closed it.
    int nFd = -1;
    // Open is waiting: only then does Cancel act.
    bool bOpening = false;
    std::atomic<bool> bCancel { false };
    std::atomic<int> nForwards { 0 };
    // Every local port given was taken.
    std::atomic<bool> bPortTaken { false };
    // Ends the forwarding loop; set with a write to the wake-up descriptor,
    // which the loop watches beside its sockets.
    std::atomic<bool> bStop { false };
    const int nWakeFd;

    void Finish(const QString &sErr, quint16 nLocalPort)
    {
        const std::lock_guard lock(Mutex);
        sError = sErr;
        nPort = nLocalPort;
        bDone = true;
        Done.notify_all();
    }

    void Stop()
    {
        bStop.store(true);
        const std::uint64_t nOne = 1;
        if (nWakeFd >= 0 && ::write(nWakeFd, &nOne, sizeof(nOne)) < 0 && errno != EAGAIN)
            qWarning("The SSH tunnel's loop could not be woken: %s", std::strerror(errno));
    }
};

namespace {

// One forwarded connection: the accepted local socket and its channel.
// What the server sends is gathered from the decrypted packets of one round
// and sent to the local socket in one call.
struct TSshForward
{
    int fd = -1;
    ssh_channel Channel = nullptr;
    ssh_channel_callbacks_struct Callbacks {};
    // Server data the local socket has not taken yet, from nToLocalPos on.
    std::vector<char> ToLocal;
    std::size_t nToLocalPos = 0;
    // Local data the channel's window had no room for.
    std::vector<char> ToServer;
    // libssh keeps server data back because ToLocal is full; its window
    // stays closed meanwhile, so the server pauses.
    bool bHeld = false;
    // The local side has sent all it will send.
    bool bLocalEof = false;
    bool bEofSent = false;
    // The local socket failed or went away.
    bool bBroken = false;

    ~TSshForward()
    {
        if (Channel) {
            // Data still on its way for a freed channel must not reach us.
            ssh_remove_channel_callbacks(Channel, &Callbacks);
            if (ssh_channel_is_open(Channel)) {
                if (!bEofSent)
                    ssh_channel_send_eof(Channel);
                ssh_channel_close(Channel);
            }
            ssh_channel_free(Channel);
        }
        if (fd >= 0)
            ::close(fd);
    }

    std::size_t PendingToLocal() const { return ToLocal.size() - nToLocalPos; }

    void Keep(const char *pData, std::size_t nLen)
    {
        if (nToLocalPos > 0 && nToLocalPos >= ToLocal.size() / 2) {
            ToLocal.erase(ToLocal.begin(), ToLocal.begin() + static_cast<std::ptrdiff_t>(nToLocalPos));
            nToLocalPos = 0;
        }
        ToLocal.insert(ToLocal.end(), pData, pData + nLen);
    }

    // Sends what is kept for the local socket until it takes no more.
    void FlushToLocal()
    {
        while (PendingToLocal() > 0 && !bBroken) {
            const ssize_t nSent = ::send(fd, ToLocal.data() + nToLocalPos, PendingToLocal(), MSG_NOSIGNAL);
            if (nSent < 0) {
                if (!WouldBlock())
                    bBroken = true;
                return;
            }
            nToLocalPos += static_cast<std::size_t>(nSent);
        }
        ToLocal.clear();
        nToLocalPos = 0;
    }

    // Passes local data to the channel as far as its window allows.
    void SendToServer(const char *pData, std::size_t nLen)
    {
        const std::size_t nRoom = std::min<std::size_t>(nLen, ssh_channel_window_size(Channel));
        const int nWritten = nRoom > 0 ? ssh_channel_write(Channel, pData, static_cast<std::uint32_t>(nRoom)) : 0;
        if (nWritten == SSH_ERROR) {
            bBroken = true;
            return;
        }
        ToServer.insert(ToServer.end(), pData + nWritten, pData + nLen);
    }

    void RetryToServer()
    {
        if (ToServer.empty() || bBroken)
            return;
        std::vector<char> waiting;
        waiting.swap(ToServer);
        SendToServer(waiting.data(), waiting.size());
    }

    bool ServerEnded() const { return ssh_channel_is_eof(Channel) || ssh_channel_is_closed(Channel); }

    static bool WouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }

    // libssh hands each data packet here as it is decrypted.
    static int OnChannelData(ssh_session, ssh_channel, void *pData, uint32_t nLen, int, void *pUser)
    {
        auto &forward = *static_cast<TSshForward *>(pUser);
        if (forward.bBroken)
            return static_cast<int>(nLen); // nobody left to read it
        if (forward.PendingToLocal() >= kMaxPendingToSocket) {
            forward.bHeld = true;
            return 0;
        }
        forward.Keep(static_cast<const char *>(pData), nLen);
        return static_cast<int>(nLen);
    }
};

} // namespace

// Lives on the tunnel's thread and owns everything libssh and Qt sockets
// there. After the connect it runs its own poll loop over the SSH socket,
// the listeners and the forwarded sockets until Stop is asked for.
class TSshInternalTunnel::TWorker : public QObject
{
public:
    explicit TWorker(std::shared_ptr<TState> State)
        : m_State(std::move(State))
    {
    }
    ~TWorker() override { Stop(); }

    void Start(const TSshTunnelSettings &Settings, const THostKeyCheck &HostKeyCheck)
    {
        quint16 nPort = 0;
        try {
            Connect(Settings, HostKeyCheck);
            nPort = Listen(Settings);
        } catch (const std::exception &e) {
            Stop();
            const auto *pError = dynamic_cast<const EVelqError *>(&e);
            m_State->Finish(pError ? pError->Message() : QString::fromUtf8(e.what()), 0);
            return;
        }
        m_State->Finish(QString(), nPort);
        Run();
    }

    void Stop()
    {
        for (QTcpServer *pServer : { &m_Listen4, &m_Listen6 })
            pServer->close();
        m_Forwards.clear();
        m_State->nForwards.store(0);
        if (m_Event) {
            if (m_Session)
                ssh_event_remove_session(m_Event, m_Session);
            ssh_event_free(m_Event);
            m_Event = nullptr;
        }
        if (m_Session) {
            {
                const std::lock_guard lock(m_State->Mutex);
                m_State->nFd = -1;
            }
            // The goodbye is sent in full (within the session's time limit).
            ssh_set_blocking(m_Session, 1);
            if (ssh_is_connected(m_Session))
                ssh_disconnect(m_Session);
            ssh_free(m_Session);
            m_Session = nullptr;
        }
        CloseOwnFd();
    }

private:
    void CloseOwnFd()
    {
        const std::lock_guard lock(m_State->Mutex);
        if (m_nOwnFd >= 0) {
            ::close(m_nOwnFd);
            m_nOwnFd = -1;
            m_State->nFd = -1;
        }
    }

    // A TCP connection to the SSH server, given up after the time limit or
    // at Cancel (which shuts the socket down).
    int ConnectTcp(const TSshTunnelSettings &Settings)
    {
        addrinfo hints {};
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_family = Settings.HostFamily == safIPv4 ? AF_INET
            : Settings.HostFamily == safIPv6             ? AF_INET6
                                                         : AF_UNSPEC;
        addrinfo *pList = nullptr;
        const QByteArray host = Settings.sHost.toUtf8();
        const QByteArray port = QByteArray::number(Settings.nPort);
        const int nGai = getaddrinfo(host.constData(), port.constData(), &hints, &pList);
        if (nGai != 0)
            throw EVelqError(QStringLiteral("Cannot resolve %1: %2")
                                 .arg(Settings.sHost, QString::fromLocal8Bit(gai_strerror(nGai))));
        QString sLastError = QStringLiteral("no address");
        for (addrinfo *p = pList; p; p = p->ai_next) {
            const int fd = ::socket(p->ai_family, p->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, p->ai_protocol);
            if (fd < 0)
                continue;
            {
                const std::lock_guard lock(m_State->Mutex);
                m_nOwnFd = fd;
                m_State->nFd = fd;
            }
            if (m_State->bCancel.load()) {
                CloseOwnFd();
                break;
            }
            int nError = ::connect(fd, p->ai_addr, p->ai_addrlen) == 0 ? 0 : errno;
            if (nError == EINPROGRESS) {
                nError = ETIMEDOUT;
                pollfd pfd { fd, POLLOUT, 0 };
                for (int nWaited = 0; nWaited < Settings.nTimeoutSeconds * 1000 && !m_State->bCancel.load();
                     nWaited += 100) {
                    if (::poll(&pfd, 1, 100) > 0) {
                        socklen_t nLen = sizeof(nError);
                        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &nError, &nLen);
                        break;
                    }
                }
            }
            if (nError == 0 && !m_State->bCancel.load()) {
                freeaddrinfo(pList);
                // libssh waits with poll itself; it wants a blocking socket.
                const int nFlag = 1;
                ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
                ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &nFlag, sizeof(nFlag));
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &nFlag, sizeof(nFlag));
                return fd;
            }
            sLastError = QString::fromLocal8Bit(std::strerror(nError));
            CloseOwnFd();
        }
        freeaddrinfo(pList);
        if (m_State->bCancel.load())
            throw EVelqError(QStringLiteral("canceled"));
        throw EVelqError(
            QStringLiteral("Cannot connect to %1 port %2: %3").arg(Settings.sHost).arg(Settings.nPort).arg(sLastError));
    }

    void Connect(const TSshTunnelSettings &Settings, const THostKeyCheck &HostKeyCheck)
    {
        const int fd = ConnectTcp(Settings);
        m_Session = ssh_new();
        if (!m_Session)
            throw EVelqError(QStringLiteral("libssh could not create a session"));
        {
            // libssh owns the socket from here on and closes it when freed.
            const std::lock_guard lock(m_State->Mutex);
            m_nOwnFd = -1;
        }
        socket_t nSocket = fd;
        const QByteArray host = Settings.sHost.toUtf8();
        const unsigned int nPort = static_cast<unsigned int>(Settings.nPort);
        const long nTimeout = Settings.nTimeoutSeconds;
        const int bNo = 0;
        ssh_options_set(m_Session, SSH_OPTIONS_FD, &nSocket);
        ssh_options_set(m_Session, SSH_OPTIONS_HOST, host.constData());
        ssh_options_set(m_Session, SSH_OPTIONS_PORT, &nPort);
        ssh_options_set(m_Session, SSH_OPTIONS_TIMEOUT, &nTimeout);
        // The built-in client follows the connection definition only, not
        // the user's OpenSSH configuration.
        ssh_options_set(m_Session, SSH_OPTIONS_PROCESS_CONFIG, &bNo);
        // The AES-GCM ciphers first: processors with AES instructions run them
        // several times faster than the other ciphers, which stay allowed.
        for (const ssh_options_e nOption : { SSH_OPTIONS_CIPHERS_C_S, SSH_OPTIONS_CIPHERS_S_C })
            ssh_options_set(m_Session, nOption, kCiphers);
        if (!Settings.sUser.isEmpty()) {
            const QByteArray user = Settings.sUser.toUtf8();
            ssh_options_set(m_Session, SSH_OPTIONS_USER, user.constData());
        }
        if (ssh_connect(m_Session) != SSH_OK)
            throw EVelqError(CancelledOr(SshError(m_Session, "SSH connection failed")));

        ssh_key serverKey = nullptr;
        if (ssh_get_server_publickey(m_Session, &serverKey) != SSH_OK || !serverKey)
            throw EVelqError(SshError(m_Session, "The server sent no host key"));
        char *pBase64 = nullptr;
        const int nExport = ssh_pki_export_pubkey_base64(serverKey, &pBase64);
        ssh_key_free(serverKey);
        if (nExport != SSH_OK || !pBase64)
            throw EVelqError(QStringLiteral("The server's host key could not be read"));
        TSshHostKey hostKey;
        qsizetype nTypePos = 0;
        hostKey.Blob = QByteArray::fromBase64(QByteArray(pBase64));
        ssh_string_free_char(pBase64);
        hostKey.sFingerprint = SshFingerprintText(hostKey.Blob);
        if (!HostKeyCheck(Settings.sHost, hostKey))
            throw EVelqError(QStringLiteral("The host key of %1 was not accepted").arg(Settings.sHost));

        int nAuth = SSH_AUTH_ERROR;
        if (Settings.pKey && *Settings.pKey) {
            nAuth = ssh_userauth_publickey(m_Session, nullptr, Settings.pKey->Get());
        } else {
            QByteArray password = Settings.sPassword.toUtf8();
            nAuth = ssh_userauth_password(m_Session, nullptr, password.constData());
            password.fill('\0');
        }
        if (nAuth != SSH_AUTH_SUCCESS)
            throw EVelqError(CancelledOr(SshError(m_Session, "Authentication failed")));

        QStringList ssProperties = {
            QStringLiteral("HostName : ") + Settings.sHost,
            QStringLiteral("Port : ") + QString::number(Settings.nPort),
            QStringLiteral("ClientInfo.Version : ") + OrNone(ssh_get_clientbanner(m_Session)),
            QStringLiteral("ServerInfo.Version : ") + OrNone(ssh_get_serverbanner(m_Session)),
            QStringLiteral("ClientInfo.User : ") + Settings.sUser,
            QStringLiteral("ClientInfo.KeyExchangeAlgorithm : ") + OrNone(ssh_get_kex_algo(m_Session)),
            QStringLiteral("ClientInfo.HostKeyAlgorithm : ") + QString::fromLatin1(WireString(hostKey.Blob, nTypePos)),
            QStringLiteral("ClientInfo.CipherClient : ") + OrNone(ssh_get_cipher_out(m_Session)),
            QStringLiteral("ClientInfo.CipherServer : ") + OrNone(ssh_get_cipher_in(m_Session)),
            QStringLiteral("ClientInfo.HMACClient : ") + OrNone(ssh_get_hmac_out(m_Session)),
            QStringLiteral("ClientInfo.HMACServer : ") + OrNone(ssh_get_hmac_in(m_Session)),
        };
        {
            const std::lock_guard lock(m_State->Mutex);
            m_State->ssProperties = std::move(ssProperties);
        }
        m_DestHost = Settings.sDestHost.toUtf8();
        m_nDestPort = Settings.nDestPort;
    }

    QString CancelledOr(const QString &sMessage) const
    {
        return m_State->bCancel.load() ? QStringLiteral("canceled") : sMessage;
    }

    // Listens on 127.0.0.1 and ::1 at one port and holds it: the system's
    // choice (a few tries cover a port free on one loopback only), or the
    // first of the given ports that is free on both.
    quint16 Listen(const TSshTunnelSettings &Settings)
    {
        const bool bSystemChooses = Settings.nLocalPort == 0;
        const int nTries = bSystemChooses ? 20 : std::max<int>(Settings.nLastLocalPort - Settings.nLocalPort, 0) + 1;
        for (int nTry = 0; nTry < nTries; ++nTry) {
            const auto nPort = static_cast<quint16>(bSystemChooses ? 0 : Settings.nLocalPort + nTry);
            if (nPort != 0 && Settings.SkipLocalPort && Settings.SkipLocalPort(nPort))
                continue;
            const TListenResult result = ListenLoopback(m_Listen4, QHostAddress(QHostAddress::LocalHost), nPort);
            if (result != lrListening) {
                if (result != lrInUse && !bSystemChooses)
                    throw EVelqError(QStringLiteral("Cannot listen on 127.0.0.1 port %1: %2")
                                         .arg(nPort)
                                         .arg(m_Listen4.errorString()));
                continue;
            }
            const quint16 nBound = m_Listen4.serverPort();
            if (ListenLoopback(m_Listen6, QHostAddress(QHostAddress::LocalHostIPv6), nBound) == lrInUse) {
                m_Listen4.close();
                continue;
            }
            // The loop accepts on the listeners' sockets itself.
            for (QTcpServer *pServer : { &m_Listen4, &m_Listen6 }) {
                if (pServer->isListening()) {
                    pServer->pauseAccepting();
                    const int fd = static_cast<int>(pServer->socketDescriptor());
                    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
                }
            }
            return nBound;
        }
        if (bSystemChooses)
            throw EVelqError(QStringLiteral("No local port could be listened on"));
        m_State->bPortTaken.store(true);
        throw EVelqError(QStringLiteral("Local ports %1 to %2 are taken")
                             .arg(Settings.nLocalPort)
                             .arg(std::max(Settings.nLocalPort, Settings.nLastLocalPort)));
    }

    // Serves the forwards until Stop: one poll over every socket, then the
    // SSH packets that arrived, the local sockets that can be read or
    // written, and new connections.
    void Run()
    {
        ssh_set_blocking(m_Session, 0);
        m_Event = ssh_event_new();
        if (!m_Event || ssh_event_add_session(m_Event, m_Session) != SSH_OK) {
            qWarning("The SSH tunnel could not watch its connection");
            return;
        }
        auto nextKeepAlive = std::chrono::steady_clock::now() + std::chrono::milliseconds(kKeepAliveMs);
        std::vector<pollfd> fds;
        while (!m_State->bStop.load()) {
            fds.clear();
            fds.push_back({ m_State->nWakeFd, POLLIN, 0 });
            const bool bLinked = Linked();
            if (bLinked) {
                const short nEvents = (ssh_get_poll_flags(m_Session) & SSH_WRITE_PENDING) ? POLLIN | POLLOUT : POLLIN;
                fds.push_back({ ssh_get_fd(m_Session), nEvents, 0 });
            }
            const std::size_t nFirstListen = fds.size();
            for (QTcpServer *pServer : { &m_Listen4, &m_Listen6 }) {
                if (pServer->isListening())
                    fds.push_back({ static_cast<int>(pServer->socketDescriptor()), POLLIN, 0 });
            }
            const std::size_t nFirstForward = fds.size();
            for (const auto &pForward : m_Forwards)
                fds.push_back({ pForward->fd, ForwardEvents(*pForward), 0 });

            const auto nWait = std::chrono::duration_cast<std::chrono::milliseconds>(
                nextKeepAlive - std::chrono::steady_clock::now());
            if (::poll(fds.data(), fds.size(), static_cast<int>(std::max<qint64>(0, nWait.count()))) < 0) {
                if (errno != EINTR)
                    qWarning("The SSH tunnel's poll failed: %s", std::strerror(errno));
                continue;
            }
            if (fds[0].revents) {
                std::uint64_t nCount = 0;
                while (::read(m_State->nWakeFd, &nCount, sizeof(nCount)) > 0) { }
            }
            if (bLinked && fds[1].revents)
                ReceivePackets();
            for (std::size_t i = nFirstForward; i < fds.size(); ++i)
                ServeLocal(*m_Forwards[i - nFirstForward], fds[i].revents);
            for (const auto &pForward : m_Forwards) {
                pForward->FlushToLocal();
                pForward->RetryToServer();
            }
            EndFinishedForwards();
            for (std::size_t i = nFirstListen; i < nFirstForward; ++i) {
                if (fds[i].revents)
                    Accept(fds[i].fd);
            }
            if (std::chrono::steady_clock::now() >= nextKeepAlive) {
                if (Linked())
                    ssh_send_ignore(m_Session, "");
                nextKeepAlive = std::chrono::steady_clock::now() + std::chrono::milliseconds(kKeepAliveMs);
            }
        }
    }

    static short ForwardEvents(const TSshForward &Forward)
    {
        short nEvents = 0;
        if (!Forward.bLocalEof && Forward.ToServer.empty() && ssh_channel_window_size(Forward.Channel) > 0)
            nEvents |= POLLIN;
        // Held data follows once the socket can take more, even when what
        // was kept has all gone out meanwhile.
        if (Forward.PendingToLocal() > 0 || Forward.bHeld)
            nEvents |= POLLOUT;
        return nEvents;
    }

    // Handles what the server sent: libssh reads its socket a few KiB at a
    // time, so it is asked again while data keeps coming, within a bound
    // that lets the local sockets have their turn.
    void ReceivePackets()
    {
        for (int nRound = 0; nRound < kPacketRounds; ++nRound) {
            const int nResult = ssh_event_dopoll(m_Event, 0);
            if (nResult == SSH_AGAIN)
                break;
            if (nResult == SSH_ERROR) {
                if (errno != EINTR)
                    m_bLinkLost = true;
                break;
            }
        }
    }

    bool Linked() const { return !m_bLinkLost && ssh_is_connected(m_Session) && ssh_get_fd(m_Session) >= 0; }

    void ServeLocal(TSshForward &Forward, short nRevents)
    {
        if (nRevents & POLLOUT) {
            Forward.FlushToLocal();
            TakeHeld(Forward);
        }
        if (nRevents & POLLIN) {
            const std::size_t nRoom = std::min<std::size_t>(ssh_channel_window_size(Forward.Channel), m_Buffer.size());
            const ssize_t n = nRoom > 0 ? ::recv(Forward.fd, m_Buffer.data(), nRoom, 0) : -1;
            if (n > 0)
                Forward.SendToServer(m_Buffer.data(), static_cast<std::size_t>(n));
            else if (n == 0)
                Forward.bLocalEof = true;
            else if (nRoom > 0 && !TSshForward::WouldBlock())
                Forward.bBroken = true;
        } else if (nRevents & (POLLERR | POLLHUP | POLLNVAL)) {
            // Reset by the peer: nothing more can be sent there.
            Forward.bBroken = true;
        }
    }

    // Once the local socket has taken enough, what libssh held back for it
    // follows.
    void TakeHeld(TSshForward &Forward)
    {
        if (!Forward.bHeld || Forward.PendingToLocal() >= kMaxPendingToSocket)
            return;
        Forward.bHeld = false;
        while (!Forward.bBroken) {
            if (Forward.PendingToLocal() >= kMaxPendingToSocket) {
                Forward.bHeld = true;
                return;
            }
            const int n = ssh_channel_read_nonblocking(Forward.Channel, m_Buffer.data(), kReadChunk, 0);
            if (n <= 0)
                return;
            Forward.Keep(m_Buffer.data(), static_cast<std::size_t>(n));
        }
    }

    // Closes the forwards whose work is done: the local socket failed, or the
    // server's side ended and the local socket has everything. A local side
    // that ended sends the server an end of data and keeps receiving.
    void EndFinishedForwards()
    {
        const bool bLinked = Linked();
        const auto nBefore = m_Forwards.size();
        std::erase_if(m_Forwards, [bLinked](const std::unique_ptr<TSshForward> &pForward) {
            TSshForward &forward = *pForward;
            if (forward.bLocalEof && forward.ToServer.empty() && !forward.bEofSent && !forward.ServerEnded()) {
                ssh_channel_send_eof(forward.Channel);
                forward.bEofSent = true;
            }
            if (forward.bBroken || !bLinked)
                return true;
            const bool bDelivered = forward.PendingToLocal() == 0 && !forward.bHeld;
            if (forward.ServerEnded() && bDelivered) {
                // The local side learns of the end only now, after its data.
                ::shutdown(forward.fd, SHUT_WR);
                return true;
            }
            return false;
        });
        if (m_Forwards.size() != nBefore)
            m_State->nForwards.store(static_cast<int>(m_Forwards.size()));
    }

    void Accept(int nListenFd)
    {
        for (;;) {
            sockaddr_storage peer {};
            socklen_t nLen = sizeof(peer);
            const int fd
                = ::accept4(nListenFd, reinterpret_cast<sockaddr *>(&peer), &nLen, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0)
                return;
            auto pForward = std::make_unique<TSshForward>();
            pForward->fd = fd;
            const int nFlag = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &nFlag, sizeof(nFlag));
            const int nPeerPort
                = ntohs(peer.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6 &>(peer).sin6_port
                                                   : reinterpret_cast<const sockaddr_in &>(peer).sin_port);
            if (!Linked() || !(pForward->Channel = ssh_channel_new(m_Session)))
                continue;
            // Data the destination sends at once may come with the open's
            // answer: the callback is there before it.
            ssh_callbacks_init(&pForward->Callbacks);
            pForward->Callbacks.userdata = pForward.get();
            pForward->Callbacks.channel_data_function = &TSshForward::OnChannelData;
            ssh_set_channel_callbacks(pForward->Channel, &pForward->Callbacks);
            // The channel opens in one blocking round; packets for the other
            // channels are handled meanwhile.
            ssh_set_blocking(m_Session, 1);
            const int nOpen = ssh_channel_open_forward(
                pForward->Channel, m_DestHost.constData(), m_nDestPort, "127.0.0.1", nPeerPort);
            ssh_set_blocking(m_Session, 0);
            if (nOpen != SSH_OK)
                continue;
            m_Forwards.push_back(std::move(pForward));
            m_State->nForwards.store(static_cast<int>(m_Forwards.size()));
        }
    }

    std::shared_ptr<TState> m_State;
    ssh_session m_Session = nullptr;
    ssh_event m_Event = nullptr;
    bool m_bLinkLost = false;
    int m_nOwnFd = -1;
    QByteArray m_DestHost;
    int m_nDestPort = 0;
    QTcpServer m_Listen4 { this };
    QTcpServer m_Listen6 { this };
    std::vector<std::unique_ptr<TSshForward>> m_Forwards;
    std::vector<char> m_Buffer = std::vector<char>(kReadChunk);
};

// ---- TSshInternalTunnel

TSshInternalTunnel::TSshInternalTunnel()
    : m_State(std::make_shared<TState>())
{
}

TSshInternalTunnel::~TSshInternalTunnel()
{
    Close();
}

quint16 TSshInternalTunnel::Open(const TSshTunnelSettings &Settings, THostKeyCheck HostKeyCheck)
{
    Close();
    {
        const std::lock_guard lock(m_State->Mutex);
        m_State->bDone = false;
        m_State->sError.clear();
        m_State->nPort = 0;
        m_State->ssProperties.clear();
        m_State->nFd = -1;
        m_State->bOpening = true;
    }
    m_State->bCancel.store(false);
    m_State->bStop.store(false);
    m_State->bPortTaken.store(false);
    m_State->nForwards.store(0);
    m_Thread = std::make_unique<QThread>();
    m_Thread->setObjectName(QStringLiteral("SSH tunnel"));
    m_pWorker = new TWorker(m_State);
    m_pWorker->moveToThread(m_Thread.get());
    QObject::connect(m_Thread.get(), &QThread::finished, m_pWorker, &QObject::deleteLater);
    m_Thread->start();
    QMetaObject::invokeMethod(m_pWorker, [pWorker = m_pWorker, Settings, HostKeyCheck = std::move(HostKeyCheck)] {
        pWorker->Start(Settings, HostKeyCheck);
    });

    // On the main thread its events are served meanwhile: the host-key
    // question is shown there.
    const bool bMainThread
        = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    std::unique_lock lock(m_State->Mutex);
    while (!m_State->bDone && !m_State->bCancel.load()) {
        if (bMainThread) {
            lock.unlock();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            lock.lock();
        }
        m_State->Done.wait_for(lock, std::chrono::milliseconds(bMainThread ? 10 : 100));
    }
    m_State->bOpening = false;
    const bool bCancelled = !m_State->bDone;
    const QString sError = m_State->sError;
    const quint16 nPort = m_State->nPort;
    lock.unlock();
    if (bCancelled || !sError.isEmpty()) {
        Close();
        if (bCancelled)
            throw EVelqError(QStringLiteral("canceled"));
        if (m_State->bPortTaken.load())
            throw ESshLocalPortTaken(sError);
        throw EVelqError(sError);
    }
    return nPort;
}

void TSshInternalTunnel::Cancel()
{
    const std::lock_guard lock(m_State->Mutex);
    if (!m_State->bOpening)
        return;
    m_State->bCancel.store(true);
    if (m_State->nFd >= 0)
        ::shutdown(m_State->nFd, SHUT_RDWR);
    m_State->Done.notify_all();
}

void TSshInternalTunnel::Close()
{
    if (!m_Thread)
        return;
    m_State->Stop();
    // The worker stops on its own thread; after a Cancel a connect still
    // running there returns at once, its socket being shut down.
    QMetaObject::invokeMethod(
        m_pWorker, [pWorker = m_pWorker] { pWorker->Stop(); }, Qt::BlockingQueuedConnection);
    m_Thread->quit();
    m_Thread->wait();
    m_Thread.reset();
    m_pWorker = nullptr;
}

QStringList TSshInternalTunnel::Properties() const
{
    const std::lock_guard lock(m_State->Mutex);
    return m_State->ssProperties;
}

int TSshInternalTunnel::ForwardCount() const
{
    return m_State->nForwards.load();
}
