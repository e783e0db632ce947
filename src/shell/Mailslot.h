#pragma once

#include "core/VelqError.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QTimer;

// The single-instance message channel: the first instance of a workspace owns
// a named local socket, later starts send it their file names and end. A
// message is one connection's whole content, UTF-16 little-endian; in cooked
// mode it begins with a 32-character header (sender computer, sender id,
// sequence number) by which repeated deliveries are dropped.
class EMailslotError : public EVelqError
{
public:
    using EVelqError::EVelqError;
};

class EMailslotCreateError : public EMailslotError
{
public:
    EMailslotCreateError();
};

class EMailslotSendError : public EMailslotError
{
public:
    using EMailslotError::EMailslotError;
};

// The most bytes one message may hold.
inline constexpr int kMailslotMaxBytes = 65535;

// The channel name of a workspace: "_Velq_DOVRA", then "#" + workspace and,
// in portable mode, "#Portable" when a workspace is named.
QString MailslotName(const QString &sWorkspace, bool bPortable);

// The socket path of a channel name in this user's private runtime folder
// ($XDG_RUNTIME_DIR, else the temporary folder's "velq-<uid>"); a name that
// is too long for a socket path, or holds a slash, is replaced by
// "_Velq_DOVRA-" and 16 hexadecimal digits of its SHA-256. Empty when no
// private folder can be had.
QString MailslotSocketPath(const QString &sName);

// The cooked message: host padded or cut to 15 characters, a blank, the
// sender id and the sequence as 8 upper-case hexadecimal digits, the data.
QString CookedMailslotMessage(const QString &sHost, quint32 nSenderId, quint32 nSequence, const QString &sData);

class TMailslot : public QObject
{
    Q_OBJECT
public:
    explicit TMailslot(QObject *pParent = nullptr);
    ~TMailslot() override;

    bool Active() const { return m_bActive; }
    // Activating owns the channel or raises EMailslotCreateError when another
    // process has it; a socket left by an ended owner is taken over.
    void SetActive(bool bActive);
    const QString &Mailslot() const { return m_sMailslot; }
    void SetMailslot(const QString &sName);
    const QString &Remote() const { return m_sRemote; }
    void SetRemote(const QString &sRemote) { m_sRemote = sRemote; }
    const QString &RemoteMailslot() const { return m_sRemoteMailslot; }
    void SetRemoteMailslot(const QString &sName) { m_sRemoteMailslot = sName; }
    bool Cooked() const { return m_bCooked; }
    void SetCooked(bool bCooked) { m_bCooked = bCooked; }
    int CheckInterval() const { return m_nCheckInterval; }
    void SetCheckInterval(int nInterval);
    const QString &LastSender() const { return m_sLastSender; }
    // Called on the owner's thread when a message is ready.
    void SetOnMailCheck(std::function<void(TMailslot &)> fn) { m_OnMailCheck = std::move(fn); }

    // Sends one message to RemoteMailslot: EMailslotSendError when it cannot
    // be reached or written, or when the message is too long.
    void Send(const QString &sData);
    // True when a message passed the duplicate check and waits to be taken.
    bool MailCheck();
    QString ReceiveRaw();
    QString Receive();

    // Tests fix what the header says about the sender.
    void SetSenderForTest(const QString &sHost, quint32 nSenderId);

private:
    void Activate();
    void Deactivate();
    void NewConnection();
    void ConnectionEnded(QLocalSocket *pSocket);
    void CheckTimer();

    QString m_sMailslot;
    QString m_sRemote = QStringLiteral(".");
    QString m_sRemoteMailslot;
    QStringList m_DataQueue;
    bool m_bNextData = false;
    bool m_bActive = false;
    bool m_bCooked = false;
    QString m_sHeader;
    QHash<QString, quint32> m_RegistHeader;
    std::function<void(TMailslot &)> m_OnMailCheck;
    int m_nCheckInterval = 10;
    QString m_sLastSender;
    // Messages read from connections, not yet moved to the queue.
    QStringList m_ReceivedList;
    QLocalServer *m_Server = nullptr;
    QTimer *m_CheckTimer = nullptr;
    QHash<QLocalSocket *, QByteArray> m_Incoming;
};
