/*
 * Passes text messages between processes of one user over a Unix local socket. The listening side
 * gathers bytes per connection in m_Incoming, and ConnectionEnded decodes a finished message onto
 * m_ReceivedList. A timer runs MailCheck, which moves that list to m_DataQueue, drops repeats in
 * cooked mode and marks the front message ready for Receive or ReceiveRaw. Send works without
 * activation and gets its path from the same function as the listener, so both meet. Both sides
 * must be set to the same cooked mode.
 */
#include "shell/Mailslot.h"

#include "core/Logger.h"
#include "core/Utils.h"
#include "mcp/protocol/VelqMcpSocketSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>

#include <atomic>

#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int kHeaderLength = 24;
constexpr int kCookedHeaderLength = 32;
// A sender that stalls mid-message is cut off after this long.
constexpr int kConnectionTimeoutMs = 10000;
constexpr int kConnectTimeoutMs = 2000;

// One sequence counter per process, as every sender of it shares one series.
std::atomic<quint32> g_nSequence { 1 };

// Only the id goes through toUpper; the host keeps its case. Host "PC1" with id 0x2A gives "PC1",
// 12 blanks of padding, the dividing blank and "0000002A": 24 characters, which MailCheck uses as
// the sender's key.
QString HeaderOf(const QString &sHost, quint32 nSenderId)
{
    return sHost.left(15).leftJustified(15, u' ') + u' ' + QStringLiteral("%1").arg(nSenderId, 8, 16, QLatin1Char('0')).toUpper();
}

QByteArray Utf16LeBytes(const QString &sText)
{
    QByteArray bytes;
    bytes.reserve(sText.size() * 2);
    for (const QChar ch : sText) {
        bytes.append(char(ch.unicode() & 0xFF));
        bytes.append(char(ch.unicode() >> 8));
    }
    return bytes;
}

// Expects an even byte count, which ConnectionEnded checks. Where char is signed, a byte from 0x80
// up would without the uchar casts spread its sign into the upper bits.
QString FromUtf16LeBytes(const QByteArray &bytes)
{
    QString sText(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < sText.size(); ++i)
        sText[i] = QChar(char16_t(uchar(bytes[2 * i]) | (uchar(bytes[2 * i + 1]) << 8)));
    return sText;
}

// The user id in the fallback name keeps users apart. An empty result passes through
// MailslotSocketPath and ends as an exception in Activate or Send.
QString RuntimeFolder()
{
    QString sDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (sDir.isEmpty() || !QDir(sDir).exists())
        sDir = QDir::tempPath() + QStringLiteral("/velq-") + QString::number(getuid());
    int nErrno = 0;
    if (!EnsurePrivateFolder(sDir, &nErrno)) {
        GlobalLogger().WriteError(
            QStringLiteral("No private folder for the single-instance socket (%1): %2").arg(nErrno).arg(sDir));
        return QString();
    }
    return sDir;
}

} // namespace

EMailslotCreateError::EMailslotCreateError()
    : EMailslotError(QStringLiteral("Mailslot Create Error."))
{
}

QString MailslotName(const QString &sWorkspace, bool bPortable)
{
    QString sName = QStringLiteral("_Velq_DOVRA");
    if (!sWorkspace.isEmpty()) {
        sName += u'#' + sWorkspace;
        if (bPortable)
            sName += QStringLiteral("#Portable");
    }
    return sName;
}

QString MailslotSocketPath(const QString &sName)
{
    const QString sDir = RuntimeFolder();
    if (sDir.isEmpty())
        return QString();
    // One byte is kept for the closing zero. The limit counts UTF-8 bytes, so Japanese characters
    // use it up three at a time.
    constexpr qsizetype kMaxPath = sizeof(sockaddr_un::sun_path) - 1;
    QString sPath = sDir + u'/' + sName;
    if (sName.contains(u'/') || sName == QStringLiteral(".") || sName == QStringLiteral("..")
        || sPath.toUtf8().size() > kMaxPath) {
        const QByteArray digest = QCryptographicHash::hash(sName.toUtf8(), QCryptographicHash::Sha256);
        sPath = sDir + QStringLiteral("/_Velq_DOVRA-") + QString::fromLatin1(digest.left(8).toHex().toUpper());
    }
    return sPath.toUtf8().size() > kMaxPath ? QString() : sPath;
}

QString CookedMailslotMessage(const QString &sHost, quint32 nSenderId, quint32 nSequence, const QString &sData)
{
    return HeaderOf(sHost, nSenderId) + QStringLiteral("%1").arg(nSequence, 8, 16, QLatin1Char('0')).toUpper() + sData;
}

TMailslot::TMailslot(QObject *pParent)
    : QObject(pParent)
    , m_CheckTimer(new QTimer(this))
{
    // A random sender id: thread ids and sequences repeat across processes,
    // and a later sender must not have its messages taken for repeats.
    m_sHeader = HeaderOf(GetOSComputerName(), QRandomGenerator::system()->generate());
    connect(m_CheckTimer, &QTimer::timeout, this, [this] { CheckTimer(); });
}

TMailslot::~TMailslot()
{
    Deactivate();
}

void TMailslot::SetSenderForTest(const QString &sHost, quint32 nSenderId)
{
    m_sHeader = HeaderOf(sHost, nSenderId);
}

void TMailslot::SetCheckInterval(int nInterval)
{
    if (nInterval < 0)
        return;
    m_nCheckInterval = nInterval;
    m_CheckTimer->setInterval(nInterval);
}

void TMailslot::SetActive(bool bActive)
{
    if (bActive == m_bActive)
        return;
    if (bActive)
        Activate();
    else
        Deactivate();
}

// An active channel loses the messages not yet taken. If the new socket cannot be opened, the
// exception passes on and the object stays inactive under the new name.
void TMailslot::SetMailslot(const QString &sName)
{
    if (sName == m_sMailslot)
        return;
    const bool bWasActive = m_bActive;
    Deactivate();
    m_sMailslot = sName;
    if (bWasActive)
        Activate();
}

void TMailslot::Activate()
{
    const QString sPath = MailslotSocketPath(m_sMailslot);
    if (sPath.isEmpty())
        throw EMailslotCreateError();
    // Two starts at the same moment: one probes and listens at a time.
    QLockFile lock(sPath + QStringLiteral(".lock"));
    lock.setStaleLockTime(kConnectionTimeoutMs);
    if (!lock.tryLock(kConnectionTimeoutMs))
        throw EMailslotCreateError();
    // The lock must be held from the probe until listen is done: otherwise two starts could both
    // find a refused socket, and the second would remove the one the first had just opened.
    switch (ProbeLocalSocket(sPath)) {
    case mspAnswers:
    case mspError:
        throw EMailslotCreateError();
    case mspRefused:
        // Left by an owner that ended without closing it.
        QLocalServer::removeServer(sPath);
        break;
    case mspMissing:
        break;
    }
    auto server = std::make_unique<QLocalServer>(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(sPath)) {
        GlobalLogger().WriteError(QStringLiteral("The single-instance socket could not listen: ") + server->errorString());
        throw EMailslotCreateError();
    }
    QFile::setPermissions(sPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    m_Server = server.release();
    connect(m_Server, &QLocalServer::newConnection, this, [this] { NewConnection(); });
    m_CheckTimer->start(m_nCheckInterval);
    m_bActive = true;
}

// May be called when already inactive. m_RegistHeader is not cleared, so repeats are still
// recognised after a new activation.
void TMailslot::Deactivate()
{
    m_bActive = false;
    m_CheckTimer->stop();
    for (auto it = m_Incoming.begin(); it != m_Incoming.end(); ++it) {
        // Disconnecting first keeps abort from reaching ConnectionEnded, which would erase from
        // m_Incoming in the middle of this loop.
        it.key()->disconnect(this);
        it.key()->abort();
        it.key()->deleteLater();
    }
    m_Incoming.clear();
    if (m_Server) {
        m_Server->close();
        delete m_Server;
        m_Server = nullptr;
    }
    m_ReceivedList.clear();
    m_DataQueue.clear();
    m_bNextData = false;
}

void TMailslot::NewConnection()
{
    while (QLocalSocket *pSocket = m_Server->nextPendingConnection()) {
        if (GetSocketPeerUid(pSocket->socketDescriptor()) != qint64(getuid())) {
            GlobalLogger().WriteError(QStringLiteral("Single-instance message from another user dropped"));
            pSocket->abort();
            pSocket->deleteLater();
            continue;
        }
        m_Incoming.insert(pSocket, QByteArray());
        connect(pSocket, &QLocalSocket::readyRead, this, [this, pSocket] {
            auto it = m_Incoming.find(pSocket);
            if (it == m_Incoming.end())
                return;
            it->append(pSocket->readAll());
            if (it->size() > kMailslotMaxBytes) {
                GlobalLogger().WriteError(QStringLiteral("Single-instance message over 65,535 bytes dropped"));
                // Erased before the abort, so that ConnectionEnded finds no entry and does not
                // queue the cut message.
                m_Incoming.erase(it);
                pSocket->abort();
                pSocket->deleteLater();
            }
        });
        connect(pSocket, &QLocalSocket::disconnected, this, [this, pSocket] { ConnectionEnded(pSocket); });
        QTimer::singleShot(kConnectionTimeoutMs, pSocket, [pSocket] { pSocket->abort(); });
        // A quick sender may be gone before the signal was connected. The signal will not come
        // again, so the message is collected here.
        if (pSocket->state() != QLocalSocket::ConnectedState)
            ConnectionEnded(pSocket);
    }
}

// The entry in m_Incoming marks a socket as not yet handled: a second call finds none and returns,
// so no message is queued twice.
void TMailslot::ConnectionEnded(QLocalSocket *pSocket)
{
    auto it = m_Incoming.find(pSocket);
    if (it == m_Incoming.end())
        return;
    QByteArray bytes = std::move(*it);
    m_Incoming.erase(it);
    bytes.append(pSocket->readAll());
    pSocket->deleteLater();
    if (bytes.isEmpty())
        return;
    if (bytes.size() > kMailslotMaxBytes || bytes.size() % 2 != 0) {
        GlobalLogger().WriteError(QStringLiteral("Single-instance message of %1 bytes dropped").arg(bytes.size()));
        return;
    }
    m_ReceivedList.append(FromUtf16LeBytes(bytes));
}

// The handler must take the message: until it does, m_bNextData stays set and each tick calls it
// again for the same one. A tick makes one call at most, so several waiting messages need several
// ticks unless the handler loops.
void TMailslot::CheckTimer()
{
    if (MailCheck() && m_OnMailCheck)
        m_OnMailCheck(*this);
}

void TMailslot::Send(const QString &sData)
{
    const QString sPath = m_sRemote == QStringLiteral(".") ? MailslotSocketPath(m_sRemoteMailslot) : QString();
    if (sPath.isEmpty())
        throw EMailslotSendError(QStringLiteral("Mailslot Send Error. (Open Error)"));
    const quint32 nSequence = g_nSequence.load();
    const QString sMessage = m_bCooked
        ? m_sHeader + QStringLiteral("%1").arg(nSequence, 8, 16, QLatin1Char('0')).toUpper() + sData
        : sData;
    const QByteArray bytes = Utf16LeBytes(sMessage);
    // Two bytes per character under a limit of 65535 leave room for 32767 characters, of which the
    // cooked header uses 32.
    if (bytes.size() > kMailslotMaxBytes)
        throw EMailslotSendError(QStringLiteral("Mailslot Send Error. (Write Error)"));
    QLocalSocket socket;
    socket.connectToServer(sPath, QIODevice::WriteOnly);
    if (!socket.waitForConnected(kConnectTimeoutMs))
        throw EMailslotSendError(QStringLiteral("Mailslot Send Error. (Open Error)"));
    bool bWritten = false;
    for (int nTry = 0; nTry < 9 && !bWritten; ++nTry) {
        if (nTry > 0)
            QThread::msleep(1);
        bWritten = socket.write(bytes) == bytes.size() && socket.waitForBytesWritten(kConnectTimeoutMs);
    }
    if (!bWritten)
        throw EMailslotSendError(QStringLiteral("Mailslot Send Error. (Write Error)"));
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kConnectTimeoutMs);
    ++g_nSequence;
}

bool TMailslot::MailCheck()
{
    if (!m_bActive)
        return false;
    // Without this, a second call would compare the ready message with its own registered sequence
    // and drop it as a repeat.
    if (m_bNextData)
        return true;
    for (;;) {
        if (m_DataQueue.isEmpty()) {
            m_DataQueue = std::move(m_ReceivedList);
            m_ReceivedList.clear();
        }
        if (m_DataQueue.isEmpty())
            return false;
        if (m_bCooked) {
            const QString &sMessage = m_DataQueue.front();
            const QString sKey = sMessage.left(kHeaderLength);
            bool bOk = false;
            const quint32 nSequence = sMessage.mid(kHeaderLength, 8).toUInt(&bOk, 16);
            // An unknown sender starts at 0, so its sequence 1 passes. After 5, a 5 or 4 gives 0
            // or -1 and is dropped, while 6 or 9 passes, as gaps are allowed. From an unknown
            // sender, text without a valid number counts as 0 and is dropped.
            const quint32 nLast = m_RegistHeader.value(sKey, 0);
            // Wrapping difference: 1 follows 0xFFFFFFFF.
            if (qint32((bOk ? nSequence : 0) - nLast) < 1) {
                m_DataQueue.removeFirst();
                continue;
            }
            m_RegistHeader.insert(sKey, nSequence);
        }
        m_bNextData = true;
        return true;
    }
}

// Gives an empty string when nothing waits, and then leaves m_sLastSender as it was. Clearing
// m_bNextData lets the next MailCheck judge the following message.
QString TMailslot::ReceiveRaw()
{
    QString sMessage;
    if (MailCheck()) {
        sMessage = m_DataQueue.takeFirst();
        m_sLastSender = m_bCooked ? sMessage.left(15).trimmed() : QString();
    }
    m_bNextData = false;
    return sMessage;
}

QString TMailslot::Receive()
{
    const QString sMessage = ReceiveRaw();
    if (!m_bCooked)
        return sMessage;
    // Index 15 holds the blank, code 32, so the data starts right after 24 characters of header
    // and 8 of sequence. A shorter text has no such character and gives an empty result.
    if (sMessage.size() < 16)
        return QString();
    // Character 16 gives the header's length by its code.
    return sMessage.mid(sMessage[15].unicode(), 65536);
}
