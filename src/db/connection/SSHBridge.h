#pragma once

#include "db/connection/ScCiniStorage.h"
#include "db/connection/SshInternalTunnel.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

// How a tunnel is built: the built-in libssh client, the OpenSSH client or
// PuTTY's plink.
enum TSSHMode
{
    smInternal,
    smSshCommand,
    smPutty
};

enum TIPVersion
{
    ipV4,
    ipV6,
    ipBoth
};

// flpmBind: the built-in client lets the system choose the local port;
// flpmApp: the bridge searches the configured range itself.
enum TFindLocalPortMode
{
    flpmBind,
    flpmApp
};

// The IP version of a host of a tunnelled definition: IPv6 for an address
// holding ":", IPv4 for a dotted IPv4 address, else by the definition's
// setting. For the SSH server (bSshHost) "v6", "v4" and "Both" in any case
// and IPv4 for anything else; for the database host an empty setting or
// "v4" is IPv4, "v6" IPv6 and anything else both.
TIPVersion SshHostIPVersion(const QString &sHost, const QString &sSetting, bool bSshHost);
// The server name a tunnelled definition is rewritten to: "[::1]",
// "127.0.0.1" or "localhost".
QString TunnelServerName(TIPVersion Version);

// An outside program with its arguments, and the command line that logs and
// messages show for it.
struct TSshCommand
{
    QString sProgram;
    QStringList ssArguments;

    // The program in double quotes, then each argument after a blank.
    QString CommandLine() const;
};

// One SSH tunnel of a connection: a local TCP port on the loopback addresses
// that forwards to the database host and port as the SSH server sees them.
// Open and Close run on the thread that connects or disconnects; Cancel may
// come from any thread and ends a running Open's waits.
class TSSHBridge
{
public:
    // The name a client key imported for one connect is known by while the
    // connect runs; it is never written to the key storage.
    static constexpr const char *kTempKeyName = "__$$%%gccd";
    // Longest wait for an outside program's forward to answer.
    static constexpr int kPortWaitSeconds = 30;

    TSSHBridge();
    ~TSSHBridge();
    TSSHBridge(const TSSHBridge &) = delete;
    TSSHBridge &operator=(const TSSHBridge &) = delete;

    bool Active() const { return m_bActive; }
    TFindLocalPortMode FindLocalPortMode() const { return m_FindLocalPortMode; }
    void SetFindLocalPortMode(TFindLocalPortMode Mode) { m_FindLocalPortMode = Mode; }
    std::int32_t FindLocalPortMin() const { return m_nFindLocalPortMin; }
    void SetFindLocalPortMin(std::int32_t nPort) { m_nFindLocalPortMin = nPort; }
    std::int32_t FindLocalPortMax() const { return m_nFindLocalPortMax; }
    void SetFindLocalPortMax(std::int32_t nPort) { m_nFindLocalPortMax = nPort; }
    std::int32_t LocalPort() const { return m_nLocalPort; }

    // Opens the tunnel and returns its local port. sPassword is the SSH
    // password, or the key file's pass phrase when a key file is given.
    std::int32_t Open(TSSHMode Mode, const QString &sSSHHostName, std::int32_t nSSHPort, const QString &sDestHostName,
        std::int32_t nDestPort, const QString &sUser, const QString &sPassword, const QString &sKeyFileName,
        TIPVersion SSHIPVersion, TIPVersion IPVersion);
    void Close();
    void Cancel();

    // The first usable port of the configured range; raises when none is.
    std::int32_t FindFreeLocalPort();
    // True when a TCP connection to "localhost" on the port is accepted
    // within a short time limit.
    static bool PortCheck(std::int32_t nPort);

    // Imports a private key file into memory under sKeyName (never into the
    // storage) and returns it.
    const TSshPrivateKey &ImportKeyFile(const QString &sKeyName, const QString &sFileName, const QString &sPassword);
    // Removes the named key: an imported client key, or a stored host key;
    // raises "Object not found" when there is neither.
    void DeleteKey(const QString &sKeyName);
    TScCiniStorage &Storage() { return *m_sshStorage; }

    // The host-key check of the built-in client: a key that is not the one
    // stored for the host is shown with its fingerprint and stored when the
    // user accepts it. Called on the tunnel's thread.
    bool ScSSHClientServerKeyValidate(const QString &sHost, const TSshHostKey &NewServerKey);

    // The running outside program's process id (0: none).
    qint64 ProcessId() const { return m_nProcessId; }
    // The built-in client's forwarded connections right now.
    int ForwardCount() const { return m_sshClient ? m_sshClient->ForwardCount() : 0; }

    // Ports held by open tunnels of every bridge, as decimal texts.
    static QStringList UsedLocalPorts();

    // The command lines of the outside programs. The OpenSSH client runs in
    // batch mode, keeps its own known-hosts list and stays in the
    // foreground until Close; plink reads a password from a file.
    static TSshCommand SshCommand(const QString &sProgram, std::int32_t nSSHPort, std::int32_t nLocalPort,
        const QString &sDestHostName, std::int32_t nDestPort, const QString &sUser, const QString &sSSHHostName,
        const QString &sKeyFileName, const QString &sKnownHostsFile);
    static TSshCommand PlinkCommand(const QString &sProgram, std::int32_t nSSHPort, std::int32_t nLocalPort,
        const QString &sDestHostName, std::int32_t nDestPort, const QString &sUser, const QString &sSSHHostName,
        const QString &sKeyFileName, const QString &sPasswordFile, std::int32_t nPlinkWindow);
    // The plink program the option names: a name without folder is sought
    // on the search path, also as "plink"; empty when not found.
    static QString FindPlinkProgram(const QString &sOption);

private:
    std::int32_t OpenBySSHCommand(const QString &sSSHHostName, std::int32_t nSSHPort, const QString &sDestHostName,
        std::int32_t nDestPort, const QString &sUser, const QString &sKeyFileName);
    std::int32_t OpenByPutty(const QString &sPlinkProgram, const QString &sSSHHostName, std::int32_t nSSHPort,
        const QString &sDestHostName, std::int32_t nDestPort, const QString &sUser, const QString &sPassword,
        const QString &sKeyFileName);
    std::int32_t OpenByInternal(const QString &sSSHHostName, std::int32_t nSSHPort, const QString &sDestHostName,
        std::int32_t nDestPort, const QString &sUser, const QString &sPassword, const QString &sKeyFileName,
        TIPVersion SSHIPVersion, TIPVersion IPVersion);
    // Runs Start with the first free port of the range, and with the next
    // ones while another process turns out to have taken the port meanwhile
    // (a few times; a fixed port is busy at once). Returns the port.
    std::int32_t StartOnFreePort(const std::function<void(std::int32_t nLocalPort)> &Start);
    std::int32_t FindFreeLocalPort(std::int32_t nFirst);
    // "Busy" for a fixed port, "none free" for a range.
    QString NoFreeLocalPortMessage() const;
    // Starts the outside program and waits until its forward answers;
    // raises sFailure when it cannot start, ends first, times out or the
    // wait is cancelled, and a port taken by another process, leaving no
    // process behind.
    void StartAndWait(const TSshCommand &Command, std::int32_t nLocalPort, const QString &sFailure,
        const std::function<void()> &OnPortAnswered);
    void EndProcess();

    std::unique_ptr<TSshInternalTunnel> m_sshClient;
    std::unique_ptr<TScCiniStorage> m_sshStorage;
    bool m_bActive = false;
    qint64 m_nProcessId = 0;
    // The process's start time, so that a reused process id is never ended.
    quint64 m_nProcessStart = 0;
    TFindLocalPortMode m_FindLocalPortMode = flpmBind;
    std::int32_t m_nFindLocalPortMin = 49152;
    std::int32_t m_nFindLocalPortMax = 65535;
    std::int32_t m_nLocalPort = 0;
    std::atomic<bool> m_bCancel { false };
    std::mutex m_CancelMutex;
    // Client keys imported for the running connect, in memory only.
    std::map<QString, TSshPrivateKey> m_ImportedKeys;
};
