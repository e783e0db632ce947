#include "db/connection/SshInternalTunnel.h"

#include "core/VelqError.h"
#include "db/connection/SshListen.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <libssh/libssh.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// A local socket whose peer reads slower than the server sends stops being
// fed past this much unsent data, so memory stays bounded.
constexpr qint64 kMaxPendingToSocket = 4 * 1024 * 1024;
constexpr int kReadChunk = 256 * 1024;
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

    void Finish(const QString &sErr, quint16 nLocalPort)
    {
        const std::lock_guard lock(Mutex);
        sError = sErr;
        nPort = nLocalPort;
        bDone = true;
        Done.notify_all();
    }
};

// Lives on the tunnel's thread and owns everything libssh and Qt sockets there.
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
        try {
            Connect(Settings, HostKeyCheck);
            m_State->Finish(QString(), Listen(Settings.nLocalPort));
        } catch (const std::exception &e) {
            Stop();
            const auto *pError = dynamic_cast<const EVelqError *>(&e);
            m_State->Finish(pError ? pError->Message() : QString::fromUtf8(e.what()), 0);
        }
    }

    void Stop()
    {
        m_KeepAlive.stop();
        for (QTcpServer *pServer : { &m_Listen4, &m_Listen6 })
            pServer->close();
        while (!m_Forwards.empty())
            CloseForward(m_Forwards.front().pSocket);
        m_pNotifier.reset();
        if (m_Session) {
            {
                const std::lock_guard lock(m_State->Mutex);
                m_State->nFd = -1;
            }
            if (ssh_is_connected(m_Session))
                ssh_disconnect(m_Session);
            ssh_free(m_Session);
            m_Session = nullptr;
        }
        CloseOwnFd();
    }

private:
    struct TForward
    {
        QTcpSocket *pSocket = nullptr;
        ssh_channel Channel = nullptr;
        // The server's side has ended; the local side is being closed once
        // what it was sent is out.
        bool bServerEnded = false;
    };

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

    quint16 Listen(quint16 nPort)
    {
        // With no port given the system chooses one on 127.0.0.1 and ::1
        // takes the same; a few tries cover a port that is free on one
        // loopback only.
        for (int nTry = 0; nTry < 20; ++nTry) {
            if (ListenLoopback(m_Listen4, QHostAddress(QHostAddress::LocalHost), nPort) != lrListening) {
                if (nPort != 0)
                    throw EVelqError(QStringLiteral("Cannot listen on 127.0.0.1 port %1: %2")
                                         .arg(nPort)
                                         .arg(m_Listen4.errorString()));
                continue;
            }
            const quint16 nBound = m_Listen4.serverPort();
            if (ListenLoopback(m_Listen6, QHostAddress(QHostAddress::LocalHostIPv6), nBound) == lrInUse) {
                m_Listen4.close();
                if (nPort != 0)
                    throw EVelqError(
                        QStringLiteral("Cannot listen on ::1 port %1: %2").arg(nPort).arg(m_Listen6.errorString()));
                continue;
            }
            for (QTcpServer *pServer : { &m_Listen4, &m_Listen6 })
                connect(pServer, &QTcpServer::newConnection, this, [this, pServer] { Accept(*pServer); });
            m_pNotifier = std::make_unique<QSocketNotifier>(ssh_get_fd(m_Session), QSocketNotifier::Read);
            connect(m_pNotifier.get(), &QSocketNotifier::activated, this, &TWorker::Pump);
            m_KeepAlive.setInterval(kKeepAliveMs);
            connect(&m_KeepAlive, &QTimer::timeout, this, [this] {
                if (m_Session)
                    ssh_send_ignore(m_Session, "");
            });
            m_KeepAlive.start();
            return nBound;
        }
        throw EVelqError(QStringLiteral("No local port could be listened on"));
    }

    void Accept(QTcpServer &Server)
    {
        while (QTcpSocket *pSocket = Server.nextPendingConnection()) {
            pSocket->setParent(this);
            ssh_channel channel = m_Session && ssh_is_connected(m_Session) ? ssh_channel_new(m_Session) : nullptr;
            if (!channel
                || ssh_channel_open_forward(
                       channel, m_DestHost.constData(), m_nDestPort, "127.0.0.1", pSocket->peerPort())
                    != SSH_OK) {
                if (channel)
                    ssh_channel_free(channel);
                pSocket->abort();
                pSocket->deleteLater();
                continue;
            }
            pSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            m_Forwards.push_back({ pSocket, channel });
            m_State->nForwards.store(static_cast<int>(m_Forwards.size()));
            connect(pSocket, &QTcpSocket::readyRead, this, [this, pSocket] { SendToServer(pSocket); });
            connect(pSocket, &QTcpSocket::bytesWritten, this, &TWorker::Pump);
            connect(pSocket, &QTcpSocket::disconnected, this, [this, pSocket] { CloseForward(pSocket); });
            SendToServer(pSocket);
        }
    }

    TForward *FindForward(QTcpSocket *pSocket)
    {
        for (TForward &forward : m_Forwards) {
            if (forward.pSocket == pSocket)
                return &forward;
        }
        return nullptr;
    }

    void SendToServer(QTcpSocket *pSocket)
    {
        TForward *pForward = FindForward(pSocket);
        if (!pForward)
            return;
        const QByteArray data = pSocket->readAll();
        if (!data.isEmpty()
            && ssh_channel_write(pForward->Channel, data.constData(), static_cast<uint32_t>(data.size()))
                == SSH_ERROR) {
            CloseForward(pSocket);
            return;
        }
        // Writing handles incoming packets too; what they carried is
        // buffered by libssh and no longer signalled by the socket.
        Pump();
    }

    // Moves what the server sent to the local sockets until nothing more
    // is waiting.
    void Pump()
    {
        if (m_bPumping || !m_Session)
            return;
        m_bPumping = true;
        std::vector<QTcpSocket *> closed;
        bool bProgress = true;
        while (bProgress) {
            bProgress = false;
            for (TForward &forward : m_Forwards) {
                if (forward.bServerEnded)
                    continue;
                if (forward.pSocket->bytesToWrite() > kMaxPendingToSocket) {
                    ssh_channel_poll(forward.Channel, 0);
                    continue;
                }
                const int n = ssh_channel_read_nonblocking(forward.Channel, m_Buffer.data(), kReadChunk, 0);
                if (n > 0) {
                    forward.pSocket->write(m_Buffer.constData(), n);
                    bProgress = true;
                } else if (n < 0 || ssh_channel_is_eof(forward.Channel)) {
                    forward.bServerEnded = true;
                    closed.push_back(forward.pSocket);
                }
            }
        }
        m_bPumping = false;
        for (QTcpSocket *pSocket : closed) {
            // The server side ended: the local side ends once what it was sent is out.
            if (pSocket->state() == QAbstractSocket::ConnectedState)
                pSocket->disconnectFromHost();
            else
                CloseForward(pSocket);
        }
        if (!ssh_is_connected(m_Session)) {
            while (!m_Forwards.empty())
                CloseForward(m_Forwards.front().pSocket);
            m_pNotifier.reset();
        }
    }

    void CloseForward(QTcpSocket *pSocket)
    {
        const auto it = std::find_if(
            m_Forwards.begin(), m_Forwards.end(), [pSocket](const TForward &f) { return f.pSocket == pSocket; });
        if (it == m_Forwards.end())
            return;
        const ssh_channel channel = it->Channel;
        m_Forwards.erase(it);
        m_State->nForwards.store(static_cast<int>(m_Forwards.size()));
        pSocket->disconnect(this);
        pSocket->abort();
        pSocket->deleteLater();
        if (ssh_channel_is_open(channel)) {
            ssh_channel_send_eof(channel);
            ssh_channel_close(channel);
        }
        ssh_channel_free(channel);
    }

    std::shared_ptr<TState> m_State;
    ssh_session m_Session = nullptr;
    int m_nOwnFd = -1;
    QByteArray m_DestHost;
    int m_nDestPort = 0;
    QTcpServer m_Listen4 { this };
    QTcpServer m_Listen6 { this };
    std::unique_ptr<QSocketNotifier> m_pNotifier;
    QTimer m_KeepAlive { this };
    std::vector<TForward> m_Forwards;
    QByteArray m_Buffer = QByteArray(kReadChunk, '\0');
    bool m_bPumping = false;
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
        throw EVelqError(bCancelled ? QStringLiteral("canceled") : sError);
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
