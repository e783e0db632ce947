/*
 * Opens and closes an SSH tunnel from a local loopback port to a destination host, by the ssh
 * program, plink or the built-in client. Open chooses the way and, once it has succeeded, enters
 * the local port in a list shared by the bridges of this process; Close takes it out again.
 * Outside programs are started detached, watched through /proc and polled until their port
 * answers. A nonzero m_nProcessId marks such a program, and Close goes by it to end the right kind
 * of tunnel. Cancel sets a flag that the starts look at while they run.
 */
#include "db/connection/SSHBridge.h"

#include "core/AppMessageBox.h"
#include "core/Logger.h"
#include "core/ShellServices.h"
#include "db/connection/SshListen.h"
#include "settings/KqOption.h"
#include "settings/SettingsHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <set>

namespace {

// Guards g_UsedPorts, which bridges on different threads may read and change.
std::mutex g_UsedPortsMutex;
// Local ports of the tunnels now open, as decimal text. A port enters after its tunnel has opened
// and leaves in Close.
QStringList g_UsedPorts;

void AddUsedPort(std::int32_t nPort)
{
    const std::lock_guard lock(g_UsedPortsMutex);
    g_UsedPorts << QString::number(nPort);
}

void RemoveUsedPort(std::int32_t nPort)
{
    const std::lock_guard lock(g_UsedPortsMutex);
    g_UsedPorts.removeOne(QString::number(nPort));
}

bool IsUsedPort(std::int32_t nPort)
{
    const std::lock_guard lock(g_UsedPortsMutex);
    return g_UsedPorts.contains(QString::number(nPort));
}

void LogDebug(const QString &sText)
{
    if (GlobalLogger().IsStarted())
        GlobalLogger().WriteDebug(sText);
}

// False when there is no application object, so PauseServing then sleeps instead of running an
// event loop.
bool OnMainThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// The state letter and start time of a process from /proc; empty state when
// it no longer exists.
struct TProcStat
{
    char cState = 0;
    // Tells a process from a later one that was given the same pid.
    quint64 nStartTime = 0;
};

TProcStat ReadProcStat(qint64 nPid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(nPid));
    TProcStat stat;
    if (!file.open(QIODevice::ReadOnly))
        return stat;
    const QByteArray text = file.readAll();
    // The name in parentheses may hold blanks; the fields follow the last ")".
    const qsizetype nClose = text.lastIndexOf(')');
    if (nClose < 0)
        return stat;
    // Skipping the ")" and the blank after it puts the state letter at index 0 and the start time,
    // field 22 of the line, at index 19. For "7 (my ssh) S 1 ..." the first field is "S".
    const QList<QByteArray> fields = text.mid(nClose + 2).split(' ');
    if (fields.size() > 19) {
        stat.cState = fields.at(0).isEmpty() ? 0 : fields.at(0).at(0);
        stat.nStartTime = fields.at(19).toULongLong();
    }
    return stat;
}

// True only while the very process that was started still runs. A zombie (Z) or dead one (X)
// counts as ended, and another start time means that the pid has passed to a different process.
bool ProcessRunning(qint64 nPid, quint64 nStartTime)
{
    const TProcStat stat = ReadProcStat(nPid);
    return stat.cState != 0 && stat.cState != 'Z' && stat.cState != 'X' && stat.nStartTime == nStartTime;
}

// Waits about nMs, serving the main thread's events when called there.
void PauseServing(int nMs)
{
    if (!OnMainThread()) {
        QThread::msleep(static_cast<unsigned long>(nMs));
        return;
    }
    // The main thread keeps handling events during the wait, so other slots may run before this
    // returns.
    QEventLoop loop;
    QTimer::singleShot(nMs, &loop, &QEventLoop::quit);
    loop.exec();
}

const QString kTunnelFailed = QStringLiteral("SSHトンネルの作成に失敗しました。");

// Asks on the main thread, waiting for the answer; directly when there is
// no application or this is the main thread.
int AskOnMainThread(const QString &sText, int nFlags)
{
    // The answer stays No if the question never gets asked.
    int nAnswer = IDNO;
    QCoreApplication *pApp = QCoreApplication::instance();
    if (!pApp || OnMainThread()) {
        nAnswer = AppMessageBox(sText, nFlags);
    } else {
        // The lambda may write the local nAnswer because the blocking call returns only after it
        // has run. The main thread must be serving events meanwhile, or the caller keeps waiting.
        QMetaObject::invokeMethod(
            pApp, [&] { nAnswer = AppMessageBox(sText, nFlags); }, Qt::BlockingQueuedConnection);
    }
    return nAnswer;
}

bool IsDottedIPv4(const QString &sHost)
{
    static const QRegularExpression kIPv4(QStringLiteral("\\d+\\.\\d+\\.\\d+\\.\\d+"));
    return kIPv4.match(sHost).hasMatch();
}

TSshAddressFamily FamilyOf(TIPVersion Version)
{
    return Version == ipV4 ? safIPv4 : Version == ipV6 ? safIPv6 : safAny;
}

QString IPVersionText(TSshAddressFamily Family)
{
    return Family == safIPv4 ? QStringLiteral("v4") : Family == safIPv6 ? QStringLiteral("v6") : QStringLiteral("auto");
}

// Whether an address of the kernel's TCP tables (hex words in host order)
// is one a forward competes for: 127.0.0.1, ::1 or an any address.
bool LoopbackOrAny(const QByteArray &Hex)
{
    static const QByteArray kMapped = "0000000000000000FFFF0000";
    const QByteArray v4 = Hex.size() == 8 ? Hex : Hex.startsWith(kMapped) ? Hex.mid(kMapped.size()) : QByteArray();
    if (!v4.isEmpty())
        return v4 == "00000000" || v4 == "0100007F";
    return Hex == QByteArray(32, '0') || Hex == "00000000000000000000000001000000";
}

// The socket inodes of the TCP sockets listening on nPort of a loopback or
// the any address, from the kernel's tables of this network namespace.
std::set<QByteArray> ListeningSockets(std::int32_t nPort)
{
    std::set<QByteArray> inodes;
    for (const char *sTable : { "/proc/net/tcp", "/proc/net/tcp6" }) {
        QFile table(QString::fromLatin1(sTable));
        if (!table.open(QIODevice::ReadOnly))
            continue;
        // The kernel's tables tell no size: read to the end, not by atEnd.
        const QList<QByteArray> lines = table.readAll().split('\n');
        // The first line holds the column titles.
        for (const QByteArray &line : lines.mid(1)) {
            // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode
            const QList<QByteArray> fields = line.simplified().split(' ');
            // 0A is the kernel's code for a listening socket. The inode is the tenth field, so
            // shorter lines, such as the empty one at the end, are passed over.
            if (fields.size() < 10 || fields.at(3) != "0A")
                continue;
            bool bOk = false;
            const QByteArray local = fields.at(1);
            const qsizetype nColon = local.lastIndexOf(':');
            // Address and port are both hexadecimal: 0100007F:1F90 is port 8080 on 127.0.0.1.
            if (local.mid(nColon + 1).toInt(&bOk, 16) == nPort && bOk && LoopbackOrAny(local.left(nColon)))
                inodes.insert(fields.at(9));
        }
    }
    return inodes;
}

// Who listens on a local port an outside program was told to forward.
enum TPortOwner
{
    // Only the program, or nothing could be told.
    poProgram,
    // Another process holds the port, e.g. another tunnel that chose the
    // same port at the same moment.
    poOther
};

// The socket inodes among the open files of a process (nPid 0: this one).
std::set<QByteArray> SocketsOf(qint64 nPid)
{
    std::set<QByteArray> sockets;
    const QDir fds(nPid ? QStringLiteral("/proc/%1/fd").arg(nPid) : QStringLiteral("/proc/self/fd"));
    for (const QString &sFd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        char target[64];
        const QByteArray path = fds.filePath(sFd).toLocal8Bit();
        // readlink writes no closing zero, so the returned length bounds the text. A failed call,
        // for instance on a file closed meanwhile, gives an empty link that matches nothing.
        const ssize_t nLen = ::readlink(path.constData(), target, sizeof(target) - 1);
        const QByteArray link(target, nLen > 0 ? nLen : 0);
        // The name "socket:[12345]" has 14 characters; taking 14 - 9 = 5 from position 8 leaves
        // the inode 12345, in the form ListeningSockets returns.
        if (link.startsWith("socket:[") && link.endsWith(']'))
            sockets.insert(link.mid(8, link.size() - 9));
    }
    return sockets;
}

// Starts from the sockets listening on the port and strikes out those the program opened itself;
// what is left belongs to someone else. With 11 and 12 listening and only 11 held by the program,
// 12 remains and the answer is poOther. If no listener is found or the process has no fd
// directory, the program is taken as the owner.
TPortOwner LocalPortOwner(qint64 nPid, std::int32_t nPort)
{
    std::set<QByteArray> listening = ListeningSockets(nPort);
    if (listening.empty() || !QFileInfo::exists(QStringLiteral("/proc/%1/fd").arg(nPid)))
        return poProgram;
    // What the program holds only because it was started from here (before
    // it runs, or when it keeps inherited files) is not its forward.
    const std::set<QByteArray> inherited = SocketsOf(0);
    for (const QByteArray &inode : SocketsOf(nPid)) {
        if (!inherited.contains(inode))
            listening.erase(inode);
    }
    return listening.empty() ? poProgram : poOther;
}

// Raised by a start whose local port turned out to be another process's.
class ELocalPortTaken : public EVelqError
{
public:
    using EVelqError::EVelqError;
};

const QString kLocalPortBusy = QStringLiteral("SSHトンネル用のローカルポートが使用中でした。");
// Ports tried in turn when outside programs' starts keep losing theirs.
constexpr int kPortTries = 5;

} // namespace

// The form of the host name goes before the setting: a colon means IPv6, a dotted address IPv4.
// For other names an empty setting gives ipV4, but an unlisted one such as "auto" gives ipV4 for
// the SSH host and ipBoth when bSshHost is false.
TIPVersion SshHostIPVersion(const QString &sHost, const QString &sSetting, bool bSshHost)
{
    if (sHost.contains(QLatin1Char(':')))
        return ipV6;
    if (IsDottedIPv4(sHost))
        return ipV4;
    const auto same = [&sSetting](const char *s) {
        return sSetting.compare(QLatin1String(s), Qt::CaseInsensitive) == 0;
    };
    if (bSshHost)
        return same("v6") ? ipV6 : same("Both") ? ipBoth : ipV4;
    return sSetting.isEmpty() || same("v4") ? ipV4 : same("v6") ? ipV6 : ipBoth;
}

// The brackets keep the colons of the IPv6 address apart from a port written after it. With
// localhost, name resolution chooses the loopback.
QString TunnelServerName(TIPVersion Version)
{
    return Version == ipV6 ? QStringLiteral("[::1]")
        : Version == ipV4  ? QStringLiteral("127.0.0.1")
                           : QStringLiteral("localhost");
}

// Readable text for the log and the error message. Arguments are joined without quoting;
// StartAndWait hands the program the list itself, so blanks within an argument do no harm there.
QString TSshCommand::CommandLine() const
{
    QString sLine = QLatin1Char('"') + sProgram + QLatin1Char('"');
    for (const QString &sArgument : ssArguments)
        sLine += QLatin1Char(' ') + sArgument;
    return sLine;
}

TSSHBridge::TSSHBridge()
    : m_sshClient(std::make_unique<TSshInternalTunnel>())
    , m_sshStorage(std::make_unique<TScCiniStorage>())
{
    // Both settings modes keep host keys in the settings store, below the
    // settings root (which ends in "\") + "\ssh".
    m_sshStorage->SetKeyPath(SettingsHost().m_sSettingsRoot + QStringLiteral("\\ssh"));
}

TSSHBridge::~TSSHBridge()
{
    if (m_bActive)
        Close();
    // Covers a program started without m_bActive being set; after Close it finds no process and
    // returns at once.
    EndProcess();
}

// Returns a copy made under the lock, so the caller can read it while other bridges open and
// close.
QStringList TSSHBridge::UsedLocalPorts()
{
    const std::lock_guard lock(g_UsedPortsMutex);
    return g_UsedPorts;
}

// Uses ssh for smSshCommand and plink for smPutty, or for a PuTTY key when plink is found;
// anything else goes to the built-in client. Each way raises on failure, so the port is recorded
// and m_bActive set only for a tunnel that has opened.
std::int32_t TSSHBridge::Open(TSSHMode Mode, const QString &sSSHHostName, std::int32_t nSSHPort,
    const QString &sDestHostName, std::int32_t nDestPort, const QString &sUser, const QString &sPassword,
    const QString &sKeyFileName, TIPVersion SSHIPVersion, TIPVersion IPVersion)
{
    // A flag left from an earlier Cancel would end the new start at once.
    m_bCancel.store(false);
    QString sDest = sDestHostName;
    if (ShellServices().MainWindow().IsWine() && SSHIPVersion == ipV4 && sDest == QLatin1String("localhost"))
        sDest = QStringLiteral("127.0.0.1");

    bool bPuttyKey = false;
    QString sPlink;
    if (!sKeyFileName.isEmpty()) {
        QFile file(sKeyFileName);
        if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            const QString sFirst = QString::fromUtf8(file.readLine());
            // PuTTY's own key files begin with its name, compared here in upper case. A file that
            // cannot be opened leaves bPuttyKey false, so the mode alone decides.
            if (sFirst.left(5).toUpper() == QLatin1String("PUTTY")) {
                bPuttyKey = true;
                sPlink = FindPlinkProgram(GlobalOption().SshPlinkExe);
            }
        }
    }

    std::int32_t nLocalPort = 0;
    QString sModule;
    if (Mode == smSshCommand) {
        sModule = QStringLiteral("ssh.exe");
        nLocalPort = OpenBySSHCommand(sSSHHostName, nSSHPort, sDest, nDestPort, sUser, sKeyFileName);
    } else if (Mode == smPutty || (bPuttyKey && !sPlink.isEmpty())) {
        sModule = QStringLiteral("PLINK.exe (") + sPlink + QLatin1Char(')');
        // sPlink is filled only for a PuTTY key, so with smPutty and a password or another key the
        // program is looked up here.
        nLocalPort = OpenByPutty(sPlink.isEmpty() ? FindPlinkProgram(GlobalOption().SshPlinkExe) : sPlink, sSSHHostName,
            nSSHPort, sDest, nDestPort, sUser, sPassword, sKeyFileName);
    } else {
        sModule = QStringLiteral("Internal SSH Library (libssh)");
        nLocalPort = OpenByInternal(
            sSSHHostName, nSSHPort, sDest, nDestPort, sUser, sPassword, sKeyFileName, SSHIPVersion, IPVersion);
    }

    LogDebug(QStringLiteral("SSH Bridge properties"));
    LogDebug(QStringLiteral("  SSHHost         : %1:%2").arg(sSSHHostName).arg(nSSHPort));
    LogDebug(QStringLiteral("  DestinationHost : %1:%2").arg(sDest).arg(nDestPort));
    LogDebug(QStringLiteral("  ListendedPort   : %1").arg(nLocalPort));
    LogDebug(QStringLiteral("  Username        : ") + sUser);
    if (!sKeyFileName.isEmpty())
        LogDebug(QStringLiteral("  Keyfile         : ") + sKeyFileName);
    LogDebug(QStringLiteral("  SSHModule       : ") + sModule);

    m_bActive = true;
    AddUsedPort(nLocalPort);
    m_nLocalPort = nLocalPort;
    return nLocalPort;
}

// Calling this again only writes log lines, since the first call cleared both m_nProcessId and
// m_bActive.
void TSSHBridge::Close()
{
    LogDebug(QStringLiteral("SSHクローズ開始"));
    if (m_nProcessId != 0) {
        RemoveUsedPort(m_nLocalPort);
        EndProcess();
    } else if (m_bActive) {
        RemoveUsedPort(m_nLocalPort);
        m_sshClient->Close();
        LogDebug(QStringLiteral("SSHチャンネル接続解除"));
        LogDebug(QStringLiteral("SSHクライアント接続解除"));
    }
    LogDebug(QStringLiteral("SSHクローズ完了"));
    m_bActive = false;
}

// The flag ends the polling in StartAndWait and stops OpenByInternal before it connects; the
// client's own Cancel is for a built-in tunnel. The lock keeps both steps together as seen by the
// check in OpenByInternal.
void TSSHBridge::Cancel()
{
    const std::lock_guard lock(m_CancelMutex);
    m_bCancel.store(true);
    m_sshClient->Cancel();
}

// ---- outside programs

TSshCommand TSSHBridge::SshCommand(const QString &sProgram, std::int32_t nSSHPort, std::int32_t nLocalPort,
    const QString &sDestHostName, std::int32_t nDestPort, const QString &sUser, const QString &sSSHHostName,
    const QString &sKeyFileName, const QString &sKnownHostsFile)
{
    TSshCommand command;
    command.sProgram = sProgram;
    QStringList &args = command.ssArguments;
    // 22 is the default port of ssh, so it needs no argument.
    if (nSSHPort != 22)
        args << QStringLiteral("-p") << QString::number(nSSHPort);
    // Local port, destination and its port, for example 13306:db1:3306. The SSH server, not this
    // machine, resolves the destination name.
    args << QStringLiteral("-L") << QStringLiteral("%1:%2:%3").arg(nLocalPort).arg(sDestHostName).arg(nDestPort);
    // -N asks for no remote command. BatchMode stops ssh from prompting, as its input is the null
    // device and nobody could answer. ExitOnForwardFailure makes it end when it cannot bind the
    // port, which StartAndWait then notices.
    args << QStringLiteral("-N") << QStringLiteral("-o") << QStringLiteral("BatchMode=yes") << QStringLiteral("-o")
         << QStringLiteral("ExitOnForwardFailure=yes");
    if (!sKnownHostsFile.isEmpty())
        args << QStringLiteral("-o") << QStringLiteral("UserKnownHostsFile=") + sKnownHostsFile;
    if (!sKeyFileName.isEmpty())
        args << QStringLiteral("-i") << sKeyFileName;
    args << (sUser.isEmpty() ? sSSHHostName : sUser + QLatin1Char('@') + sSSHHostName);
    return command;
}

TSshCommand TSSHBridge::PlinkCommand(const QString &sProgram, std::int32_t nSSHPort, std::int32_t nLocalPort,
    const QString &sDestHostName, std::int32_t nDestPort, const QString &sUser, const QString &sSSHHostName,
    const QString &sKeyFileName, const QString &sPasswordFile, std::int32_t nPlinkWindow)
{
    TSshCommand command;
    command.sProgram = sProgram;
    QStringList &args = command.ssArguments;
    // -batch turns off plink's prompts, which could not be answered either. Unlike ssh above, the
    // port is passed even when it is 22.
    args << QStringLiteral("-batch") << QStringLiteral("-N") << QStringLiteral("-P") << QString::number(nSSHPort)
         << QStringLiteral("-L") << QStringLiteral("%1:%2:%3").arg(nLocalPort).arg(sDestHostName).arg(nDestPort)
         << sUser + QLatin1Char('@') + sSSHHostName;
    if (!sKeyFileName.isEmpty())
        args << QStringLiteral("-i") << sKeyFileName;
    if (!sPasswordFile.isEmpty())
        args << QStringLiteral("-pwfile") << sPasswordFile;
    if (nPlinkWindow < 0 || nPlinkWindow > 2)
        args << QStringLiteral("-batch");
    return command;
}

// An option with a slash is a path and has no fallback: the result is empty unless it names an
// executable file. A bare name is looked up in PATH, and when that fails or the option is empty,
// "plink" is tried.
QString TSSHBridge::FindPlinkProgram(const QString &sOption)
{
    if (sOption.contains(QLatin1Char('/')))
        return QFileInfo(sOption).isExecutable() && QFileInfo(sOption).isFile() ? sOption : QString();
    if (!sOption.isEmpty()) {
        const QString sFound = QStandardPaths::findExecutable(sOption);
        if (!sFound.isEmpty())
            return sFound;
    }
    return QStandardPaths::findExecutable(QStringLiteral("plink"));
}

std::int32_t TSSHBridge::OpenBySSHCommand(const QString &sSSHHostName, std::int32_t nSSHPort,
    const QString &sDestHostName, std::int32_t nDestPort, const QString &sUser, const QString &sKeyFileName)
{
    QString sProgram = QStandardPaths::findExecutable(QStringLiteral("ssh"));
    // The bare name still goes to StartAndWait, which reports a failed start together with the
    // command line.
    if (sProgram.isEmpty())
        sProgram = QStringLiteral("ssh");
    return StartOnFreePort([&](std::int32_t nLocalPort) {
        const TSshCommand command = SshCommand(sProgram, nSSHPort, nLocalPort, sDestHostName, nDestPort, sUser,
            sSSHHostName, sKeyFileName, QDir::homePath() + QStringLiteral("/.ssh/known_hosts"));
        StartAndWait(
            command, nLocalPort, QStringLiteral("ssh.exe の起動に失敗しました。\r\n\r\n") + command.CommandLine(), {});
    });
}

std::int32_t TSSHBridge::OpenByPutty(const QString &sPlinkProgram, const QString &sSSHHostName, std::int32_t nSSHPort,
    const QString &sDestHostName, std::int32_t nDestPort, const QString &sUser, const QString &sPassword,
    const QString &sKeyFileName)
{
    const QString sFailure = QStringLiteral("PLINK.exe "
                                            "の起動に失敗しました。エラーの理由が分からない場合、オプションダイアログの"
                                            "SSHタブからPlink.exeのウィンドウを表示にして試してみてください。");
    // plink reads the password from a file of the user's own, which goes
    // once the forward answers: it never stands on a command line.
    std::unique_ptr<QTemporaryDir> passwordDir;
    QString sPasswordFile;
    if (!sPassword.isEmpty()) {
        // The directory is removed with its file when this object goes, so an exception from a
        // start cleans up too.
        passwordDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/velq-plink-XXXXXX"));
        sPasswordFile = passwordDir->filePath(QStringLiteral("pw"));
        // Closed at the end of this block, so the password is fully written before plink starts.
        QFile file(sPasswordFile);
        // NewOnly refuses a file that already exists, and the permissions given here let only the
        // owner read or write it.
        if (!passwordDir->isValid()
            || !file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            || file.write(sPassword.toUtf8() + '\n') < 0)
            throw EVelqError(sFailure);
    }
    return StartOnFreePort([&](std::int32_t nLocalPort) {
        const TSshCommand command = PlinkCommand(sPlinkProgram.isEmpty() ? GlobalOption().SshPlinkExe : sPlinkProgram,
            nSSHPort, nLocalPort, sDestHostName, nDestPort, sUser, sSSHHostName, sKeyFileName, sPasswordFile,
            GlobalOption().SshPlinkWindow);
        // A lost port raises ELocalPortTaken before this callback runs, so the password file is
        // still there for the next try.
        StartAndWait(command, nLocalPort, sFailure, [&passwordDir] { passwordDir.reset(); });
    });
}

// Finds a free port and runs Start on it, going on behind that port when another process took it
// in between: if 5000 is lost, the next search begins at 5001. Only ELocalPortTaken leads to
// another try; other errors pass straight through.
std::int32_t TSSHBridge::StartOnFreePort(const std::function<void(std::int32_t nLocalPort)> &Start)
{
    std::int32_t nFirst = m_nFindLocalPortMin;
    for (int nTry = 1;; ++nTry) {
        const std::int32_t nLocalPort = FindFreeLocalPort(nFirst);
        try {
            Start(nLocalPort);
            return nLocalPort;
        } catch (const ELocalPortTaken &) {
            LogDebug(QStringLiteral("SSH local port %1 was taken by another process").arg(nLocalPort));
            // A range of one port leaves nothing else to try, and kPortTries bounds the restarts
            // in a wider one.
            if (m_nFindLocalPortMin == m_nFindLocalPortMax || nTry == kPortTries)
                throw EVelqError(NoFreeLocalPortMessage());
            nFirst = nLocalPort + 1;
        }
    }
}

// Starts the program and polls the port until something accepts a connection. Raises sFailure when
// the start fails, the program ends early, Cancel is called or the time runs out, and
// ELocalPortTaken when the port belongs to another process. Once started, the program is ended
// before either is raised.
void TSSHBridge::StartAndWait(const TSshCommand &Command, std::int32_t nLocalPort, const QString &sFailure,
    const std::function<void()> &OnPortAnswered)
{
    QProcess process;
    process.setProgram(Command.sProgram);
    process.setArguments(Command.ssArguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    qint64 nPid = 0;
    // Detached, so that any thread may end it at Close.
    if (!process.startDetached(&nPid) || nPid <= 0)
        throw EVelqError(sFailure);
    m_nProcessId = nPid;
    // Read right after the start, because later checks and signals rely on it to recognize this
    // process.
    m_nProcessStart = ReadProcStat(nPid).nStartTime;
    LogDebug(QStringLiteral("SSH command : ") + Command.CommandLine());

    // The steady clock is not moved by changes of the system time. One PortCheck can take up to
    // two seconds by itself, so the wait may run somewhat past the deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kPortWaitSeconds);
    while (!PortCheck(nLocalPort)) {
        if (!ProcessRunning(m_nProcessId, m_nProcessStart) || m_bCancel.load()
            || std::chrono::steady_clock::now() >= deadline) {
            EndProcess();
            throw EVelqError(sFailure);
        }
        PauseServing(100);
    }
    // What answers may be another process that took the port since it was
    // found free; the program then never gets it.
    if (LocalPortOwner(m_nProcessId, nLocalPort) == poOther) {
        EndProcess();
        throw ELocalPortTaken(sFailure);
    }
    if (OnPortAnswered)
        OnPortAnswered();
}

void TSSHBridge::EndProcess()
{
    if (m_nProcessId == 0)
        return;
    // Cleared first, so a second call has nothing left to end; m_nProcessStart stays for the
    // checks below.
    const qint64 nPid = std::exchange(m_nProcessId, 0);
    if (!ProcessRunning(nPid, m_nProcessStart))
        return;
    ::kill(static_cast<pid_t>(nPid), SIGTERM);
    // The program gets up to 40 times 50 ms, two seconds, to end by itself before SIGKILL. The
    // calling thread is blocked for that time and serves no events.
    for (int i = 0; i < 40 && ProcessRunning(nPid, m_nProcessStart); ++i)
        QThread::msleep(50);
    if (ProcessRunning(nPid, m_nProcessStart))
        ::kill(static_cast<pid_t>(nPid), SIGKILL);
}

// ---- built-in client

std::int32_t TSSHBridge::OpenByInternal(const QString &sSSHHostName, std::int32_t nSSHPort,
    const QString &sDestHostName, std::int32_t nDestPort, const QString &sUser, const QString &sPassword,
    const QString &sKeyFileName, TIPVersion SSHIPVersion, TIPVersion IPVersion)
{
    // Names the stage reached; the catch block puts it into the error message.
    QString sStep = QStringLiteral("initial setting");
    const QString sTempKey = QLatin1String(kTempKeyName);
    try {
        TSshTunnelSettings settings;
        if (!sKeyFileName.isEmpty()) {
            sStep = QStringLiteral("Key file import");
            // With a key file the password unlocks the key and is not set as a login password.
            // pKey points into m_ImportedKeys, so the entry must stay until the client's Open has
            // returned; it is erased on success and on failure alike.
            settings.pKey = &ImportKeyFile(sTempKey, sKeyFileName, sPassword);
        } else {
            settings.sPassword = sPassword;
        }

        sStep = QStringLiteral("Client connection");
        settings.sHost = sSSHHostName;
        settings.nPort = nSSHPort;
        settings.sUser = sUser;
        settings.HostFamily = FamilyOf(SSHIPVersion);
        settings.sDestHost = sDestHostName;
        settings.nDestPort = nDestPort;
        if (m_FindLocalPortMode == flpmApp) {
            // The tunnel binds the port itself and goes on to the next ones
            // of the range should another process take it meanwhile.
            settings.nLocalPort = static_cast<quint16>(FindFreeLocalPort());
            // Limited before the cast, which would otherwise wrap: 70000 becomes 65535 instead of
            // 4464.
            settings.nLastLocalPort = static_cast<quint16>(std::clamp(m_nFindLocalPortMax, 0, 65535));
            settings.SkipLocalPort = [](quint16 nPort) {
                return IsUsedPort(nPort);
            };
        }
        {
            // A Cancel that came before the client existed still counts.
            const std::lock_guard lock(m_CancelMutex);
            if (m_bCancel.load())
                throw EVelqError(QStringLiteral("canceled"));
        }
        quint16 nLocalPort = 0;
        try {
            // The client passes the server's key to this callback, which may put a question to the
            // user, so Open can last as long as the answer takes.
            nLocalPort = m_sshClient->Open(settings, [this](const QString &sHost, const TSshHostKey &Key) {
                return ScSSHClientServerKeyValidate(sHost, Key);
            });
        } catch (const ESshLocalPortTaken &) {
            throw EVelqError(NoFreeLocalPortMessage());
        }

        LogDebug(QStringLiteral("SSH Client properties"));
        for (const QString &sItem : m_sshClient->Properties()) {
            // Pads the name before " : " to 31 characters, so the values stand in one column.
            const qsizetype nSep = sItem.indexOf(QLatin1String(" : "));
            LogDebug(QStringLiteral("  ") + sItem.left(nSep).leftJustified(31) + sItem.mid(nSep));
        }
        LogDebug(QStringLiteral("  IPVersion     : ") + IPVersionText(settings.HostFamily));

        // The forward listens on both loopbacks; the channel's version says
        // which of them the driver is pointed at.
        const TSshAddressFamily channelFamily = sDestHostName.contains(QLatin1Char(':')) ? safIPv6
            : IsDottedIPv4(sDestHostName)                                                ? safIPv4
                                                                                         : FamilyOf(IPVersion);
        LogDebug(QStringLiteral("SSH Channel properties"));
        LogDebug(QStringLiteral("  DestHost      : ") + sDestHostName);
        LogDebug(QStringLiteral("  DestPort      : %1").arg(nDestPort));
        LogDebug(QStringLiteral("  ListenedPort  : %1").arg(nLocalPort));
        // This family is only logged here; the settings given to the client do not hold it.
        LogDebug(QStringLiteral("  IPVersion     : ") + IPVersionText(channelFamily));

        sStep = QStringLiteral("finalize");
        m_ImportedKeys.erase(sTempKey);
        return nLocalPort;
    } catch (const std::exception &e) {
        m_ImportedKeys.erase(sTempKey);
        // EVelqError carries its text as a QString; other exceptions offer only bytes, read as
        // UTF-8.
        const auto *pError = dynamic_cast<const EVelqError *>(&e);
        throw EVelqError(kTunnelFailed + QLatin1Char('(') + sStep + QStringLiteral(")\r\r")
            + (pError ? pError->Message() : QString::fromUtf8(e.what())));
    }
}

const TSshPrivateKey &TSSHBridge::ImportKeyFile(
    const QString &sKeyName, const QString &sFileName, const QString &sPassword)
{
    // Creates the entry, or reuses one of that name, before the import can raise; OpenByInternal
    // erases what a failed import leaves. The returned reference is good until the entry is
    // erased.
    TSshPrivateKey &key = m_ImportedKeys[sKeyName];
    key = TSshPrivateKey::Import(sFileName, sPassword);
    return key;
}

void TSSHBridge::DeleteKey(const QString &sKeyName)
{
    // An imported key goes before a stored one of the same name: the store is touched only when no
    // imported key was found.
    if (m_ImportedKeys.erase(sKeyName) > 0)
        return;
    m_sshStorage->DeleteItem(sikKey, sKeyName);
}

// Accepts a key equal to the stored one without asking. An unknown host brings a plain question, a
// changed key a warning with No as the default button; only Yes saves the new key and lets the
// connection go on.
bool TSSHBridge::ScSSHClientServerKeyValidate(const QString &sHost, const TSshHostKey &NewServerKey)
{
    const bool bStored = m_sshStorage->ItemExists(sikKey, sHost);
    if (bStored && m_sshStorage->LoadItem(sikKey, sHost) == NewServerKey.Blob)
        return true;
    if (bStored) {
        const int nAnswer = AskOnMainThread(
            QStringLiteral(
                "%1 "
                "のサーバーキーは以前受け入れたサーバーキーと異なります。\r\rサーバーが偽装されている可能性もあります。"
                "\r\r新しいサーバーキーを受け入れますか？\r\rfingerprint : %2")
                .arg(sHost, NewServerKey.sFingerprint),
            MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
        if (nAnswer != IDYES)
            return false;
        // The old key goes only after a Yes, so a refusal keeps it and the same new key brings the
        // warning again next time.
        m_sshStorage->DeleteItem(sikKey, sHost);
    } else {
        const int nAnswer = AskOnMainThread(QStringLiteral("%1 のホストキーを受け入れますか？\r\rfingerprint : %2")
                                                .arg(sHost, NewServerKey.sFingerprint),
            MB_YESNO);
        if (nAnswer != IDYES)
            return false;
    }
    m_sshStorage->SaveItem(sikKey, sHost, NewServerKey.Blob);
    return true;
}

// ---- ports

std::int32_t TSSHBridge::FindFreeLocalPort()
{
    return FindFreeLocalPort(m_nFindLocalPortMin);
}

// Tests ports from nFirst to the end of the range by listening on them. The test sockets close on
// return, so the port is free but not held, and the caller must cope with losing it. Raises when
// no port is left.
std::int32_t TSSHBridge::FindFreeLocalPort(std::int32_t nFirst)
{
    for (std::int32_t nPort = nFirst; nPort <= m_nFindLocalPortMax; ++nPort) {
        // Checked before the cast to 16 bits, which would turn 65616 into 80.
        if (nPort <= 0 || nPort > 65535 || IsUsedPort(nPort))
            continue;
        QTcpServer server4;
        QTcpServer server6;
        const auto nPort16 = static_cast<quint16>(nPort);
        // IPv4 must really listen, but on IPv6 only a port in use rules it out, so a machine
        // without ::1 can still open tunnels.
        if (ListenLoopback(server4, QHostAddress(QHostAddress::LocalHost), nPort16) == lrListening
            && ListenLoopback(server6, QHostAddress(QHostAddress::LocalHostIPv6), nPort16) != lrInUse)
            return nPort;
    }
    throw EVelqError(NoFreeLocalPortMessage());
}

QString TSSHBridge::NoFreeLocalPortMessage() const
{
    // Equal limits mean one fixed port, so the message says that it is busy instead of that no
    // free port was found.
    if (m_nFindLocalPortMin == m_nFindLocalPortMax)
        return kLocalPortBusy;
    return QStringLiteral("SSHトンネル用のローカル空きポートを見つけられませんでした。");
}

// Tells by a connection attempt of at most two seconds whether anything accepts on the port. It
// cannot tell who answers; StartAndWait asks LocalPortOwner for that.
bool TSSHBridge::PortCheck(std::int32_t nPort)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("localhost"), static_cast<quint16>(nPort));
    const bool bConnected = socket.waitForConnected(2000);
    socket.abort();
    return bConnected;
}
