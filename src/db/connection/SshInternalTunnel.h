#pragma once

#include "core/VelqError.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

struct ssh_key_struct;

// Which address family a connection may use.
enum TSshAddressFamily
{
    safIPv4,
    safIPv6,
    safAny
};

// A libssh private key held in memory only; freed with the holder.
class TSshPrivateKey
{
public:
    TSshPrivateKey() = default;
    explicit TSshPrivateKey(ssh_key_struct *pKey);
    ~TSshPrivateKey();
    TSshPrivateKey(TSshPrivateKey &&Other) noexcept;
    TSshPrivateKey &operator=(TSshPrivateKey &&Other) noexcept;
    TSshPrivateKey(const TSshPrivateKey &) = delete;
    TSshPrivateKey &operator=(const TSshPrivateKey &) = delete;

    ssh_key_struct *Get() const { return m_pKey; }
    explicit operator bool() const { return m_pKey != nullptr; }

    // Reads an OpenSSH or PEM private key file with its pass phrase; raises
    // with libssh's message or the file error.
    static TSshPrivateKey Import(const QString &sFileName, const QString &sPassphrase);

private:
    ssh_key_struct *m_pKey = nullptr;
};

// A server's host key as the tunnel saw it: its OpenSSH public-key blob and
// the fingerprint text shown to the user.
struct TSshHostKey
{
    QByteArray Blob;
    QString sFingerprint;
};

// "rsa 3072 " (or "dsa <bits> ", nothing for other kinds) + the SHA-256 of
// the blob as lower-case hex pairs joined by ":".
QString SshFingerprintText(const QByteArray &Blob);

// Raised by Open when every local port it was given is taken.
class ESshLocalPortTaken : public EVelqError
{
public:
    using EVelqError::EVelqError;
};

// What the tunnel connects to and how.
struct TSshTunnelSettings
{
    QString sHost;
    int nPort = 22;
    QString sUser;
    // The login password when no key is given.
    QString sPassword;
    // Borrowed; used instead of the password when set.
    const TSshPrivateKey *pKey = nullptr;
    TSshAddressFamily HostFamily = safIPv4;
    QString sDestHost;
    int nDestPort = 0;
    // 0: the system chooses.
    quint16 nLocalPort = 0;
    // With nLocalPort given, the ports after it up to this one are tried in
    // turn while the earlier ones are taken (0: nLocalPort only), passing
    // over those SkipLocalPort names.
    quint16 nLastLocalPort = 0;
    std::function<bool(quint16 nPort)> SkipLocalPort;
    // Longest wait for the TCP connect and for each SSH round.
    int nTimeoutSeconds = 30;
};

// An SSH connection with a local forward, run by libssh on a thread of its
// own: the tunnel listens on 127.0.0.1 and ::1 and opens a direct-tcpip
// channel to the destination for every accepted connection. Open waits for
// the connect (serving the main thread's events when called there, so a
// host-key question can be shown) and Cancel, from any thread, ends that
// wait at once.
class TSshInternalTunnel
{
public:
    // Asked on the tunnel's thread with the host name and the key whenever
    // the key is not the stored one; true accepts it.
    using THostKeyCheck = std::function<bool(const QString &sHost, const TSshHostKey &Key)>;
    TSshInternalTunnel();
    ~TSshInternalTunnel();
    TSshInternalTunnel(const TSshInternalTunnel &) = delete;
    TSshInternalTunnel &operator=(const TSshInternalTunnel &) = delete;

    // Connects, checks the host key, logs in and starts listening; returns
    // the local port. Raises with the message of what failed.
    quint16 Open(const TSshTunnelSettings &Settings, THostKeyCheck HostKeyCheck);
    void Cancel();
    // Ends every forward and the connection; the port is free afterwards.
    void Close();

    // Negotiated algorithms etc. for the log, as "name : value" pairs.
    QStringList Properties() const;
    // Connections forwarded right now.
    int ForwardCount() const;

private:
    class TWorker;
    struct TState;
    // Shared with the worker, which may finish after a cancelled Open.
    const std::shared_ptr<TState> m_State;
    std::unique_ptr<class QThread> m_Thread;
    TWorker *m_pWorker = nullptr;
};
