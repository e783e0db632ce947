/*
 * Opens SSH tunnels to a test server in the internal, OpenSSH and plink modes and checks what
 * passes through them and what stays behind. Some tests connect a PostgreSQL provider through a
 * definition with SSH items; others drive TSSHBridge directly and push bytes between plain
 * loopback sockets. Host-key questions go to a fake shell, which answers from a list set
 * beforehand and records each message box. The tests share process-wide state, namely the
 * environment, the settings root, the list of used local ports and the listen hook, so each has to
 * leave these as it found them.
 */
#include "NativeTestSupport.h"
#include "core/MessageBoxFlags.h"
#include "db/connection/SSHBridge.h"
#include "db/connection/SshListen.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"
#include "support/FakeConnectionProvider.h"
#include "support/FakeShellServices.h"
#include "support/LogCapture.h"
#include "support/QtPrinters.h"
#include "support/TestServers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTcpServer>
#include <QThread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace {

// Tunnels through the throwaway SSH server to the throwaway PostgreSQL,
// with a settings store, a home folder (OpenSSH's and PuTTY's host-key
// lists) and message boxes of the test's own.
class SSHTunnelTest : public NativeProviderTest
{
protected:
    void SetUp() override
    {
        NativeProviderTest::SetUp();
        ASSERT_TRUE(m_Home.isValid());
        // The old values are kept before either variable changes, so that TearDown can put them
        // back for later tests in this process.
        for (const char *sName : { "XDG_CONFIG_HOME", "HOME" })
            m_OldEnv.emplace_back(sName, qgetenv(sName));
        qputenv("XDG_CONFIG_HOME", m_Home.filePath(QStringLiteral("config")).toUtf8());
        qputenv("HOME", m_Home.path().toUtf8());
        SettingsHost().m_sSettingsRoot = RegistrySettingsRoot(QStringLiteral("Velq(x64)"), QString());
        // One test changes the plink path in the global options, so the value is kept here and
        // restored in TearDown.
        m_sPlinkExe = GlobalOption().SshPlinkExe;
    }

    void TearDown() override
    {
        // The base class cleans up first, while the environment still points at the test's own
        // home.
        NativeProviderTest::TearDown();
        for (const auto &[sName, Value] : m_OldEnv)
            qputenv(sName, Value);
        GlobalOption().SshPlinkExe = m_sPlinkExe;
    }

    // The PostgreSQL definition reached through the SSH server, with the
    // extra SSH items given.
    static QString Definition(const velqtest::TServerInfo &Pg, const velqtest::TServerInfo &Ssh, const QString &sSsh)
    {
        return velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), Pg)
            + QStringLiteral(";__SSHHostName=%1;__SSHPort=%2;__SSHUserName=%3;")
                  .arg(Ssh.Host())
                  .arg(Ssh.Port())
                  .arg(Ssh.User())
            + sSsh;
    }

    // Seeds the server's host key in the stores the OpenSSH client and
    // plink read in the test's home.
    void SeedKnownHosts(const velqtest::TServerInfo &Ssh)
    {
        for (const auto &[sSub, sFile] :
            { std::pair { ".ssh", "known_hosts" }, std::pair { ".putty", "sshhostkeys" } }) {
            ASSERT_TRUE(QDir(m_Home.path()).mkpath(QLatin1String(sSub)));
            const QString sSource
                = Ssh.Value(QLatin1String(sFile) == QLatin1String("known_hosts") ? QStringLiteral("known_hosts")
                                                                                 : QStringLiteral("putty_host_keys"));
            ASSERT_TRUE(
                QFile::copy(sSource, m_Home.filePath(QLatin1String(sSub) + QLatin1Char('/') + QLatin1String(sFile))));
        }
    }

    // A fixed local port the system has just found free: the outside
    // programs' tunnels of tests running at once in other processes then
    // never race for the first port of the default range.
    static QString OwnLocalPort()
    {
        QTcpServer probe;
        EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        return QStringLiteral(";__SSHLocalportMode=Manual;__SSHLocalport=%1").arg(probe.serverPort());
    }

    // Connects first, so a tunnel or login failure leaves here as an exception. A result of 1
    // shows that a query made the whole way through the tunnel and back.
    static QString SelectOne(TKqExConnection &Connection)
    {
        Connection.Connect();
        return Column(Connection, QStringLiteral("select 1")).join(QLatin1Char(','));
    }

    // An empty result means the connection succeeded, so callers compare the text and need no
    // separate flag.
    static QString ConnectError(TKqExConnection &Connection)
    {
        try {
            Connection.Connect();
        } catch (const std::exception &e) {
            return ExceptionMessage(e);
        }
        return QString();
    }

    // Host key blob of the server as its public-key file holds it.
    static QByteArray HostKeyBlob(const velqtest::TServerInfo &Ssh)
    {
        QFile file(Ssh.Value(QStringLiteral("host_key")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        // A public-key line reads type, base64 data and comment, so the second word holds the key.
        // A missing word gives an empty array, which then fails the comparison.
        return QByteArray::fromBase64(file.readAll().split(' ').value(1));
    }

    // An internal-mode tunnel to nDestPort on the loopback; the host key is
    // accepted when asked.
    std::int32_t OpenInternal(TSSHBridge &Bridge, const velqtest::TServerInfo &Ssh, int nDestPort)
    {
        m_Shell.Answers = { IDYES };
        return Bridge.Open(smInternal, Ssh.Host(), Ssh.Port(), QStringLiteral("127.0.0.1"), nDestPort, Ssh.User(),
            QString(), Ssh.Value(QStringLiteral("key")), ipV4, ipV4);
    }

    QTemporaryDir m_Home;
    std::vector<std::pair<const char *, QByteArray>> m_OldEnv;
    QString m_sPlinkExe;
    // Stands in for the user: Answers holds the replies to come and MessageBoxCalls what was
    // asked.
    TFakeShellServices m_Shell;
};

TEST_F(SSHTunnelTest, InternalClientAsksForANewHostKeyThenConnectsWithPlainAndPassPhraseKeys)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    VELQ_TEST_SERVER(ssh, velqtest::kSsh);
    TLogCapture log;

    // One answer is enough, as the second connection below is expected to ask nothing.
    m_Shell.Answers = { IDYES };
    TKqExConnection &plain
        = NewConnection(Definition(pg, ssh, QStringLiteral("__SSHKeyFile=") + ssh.Value(QStringLiteral("key"))));
    EXPECT_EQ(SelectOne(plain), QStringLiteral("1"));
    // Fatal, because the lines below read the first recorded call.
    ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 1u);
    const QString sPrompt = m_Shell.MessageBoxCalls.at(0).sText;
    const QString sHead = QStringLiteral("127.0.0.1 のホストキーを受け入れますか？\r\rfingerprint : ");
    ASSERT_TRUE(sPrompt.startsWith(sHead)) << qPrintable(sPrompt);
    // Key type, bit count, then 1 + 31 = 32 hex pairs, the length of a SHA-256 digest.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^rsa 3072 [0-9a-f]{2}(:[0-9a-f]{2}){31}$"))
                    .match(sPrompt.mid(sHead.size()))
                    .hasMatch())
        << qPrintable(sPrompt);
    // Only the button type is compared; the mask removes icon and default-button bits.
    EXPECT_EQ(m_Shell.MessageBoxCalls.at(0).nFlags & MB_TYPEMASK, MB_YESNO);

    // The key is kept below the settings root and the driver went to the
    // local end of the tunnel.
    TSSHBridge *pBridge = plain.SSHBridge();
    ASSERT_NE(pBridge, nullptr);
    EXPECT_EQ(pBridge->Storage().LoadItem(sikKey, QStringLiteral("127.0.0.1")), HostKeyBlob(ssh));
    // The local port is listed as used while the tunnel is open, which keeps other tunnels of this
    // process off it.
    EXPECT_TRUE(TSSHBridge::UsedLocalPorts().contains(QString::number(pBridge->LocalPort())));
    EXPECT_EQ(plain.ConnectionProvider()->GetDatabaseProperty(QStringLiteral("Server")).toString(),
        QStringLiteral("127.0.0.1"));
    EXPECT_EQ(plain.ConnectionProvider()->GetDatabaseProperty(QStringLiteral("Port")).toString(),
        QString::number(pBridge->LocalPort()));

    // A known key asks nothing; a key with a pass phrase works the same.
    TKqExConnection &withPhrase = NewConnection(Definition(pg, ssh,
        QStringLiteral("__SSHKeyFile=%1;__SSHPassword=%2")
            .arg(ssh.Value(QStringLiteral("pass_key")), ssh.Value(QStringLiteral("passphrase")))));
    EXPECT_EQ(SelectOne(withPhrase), QStringLiteral("1"));
    // Still one call in total, so the stored key was found and matched without a question.
    EXPECT_EQ(m_Shell.MessageBoxCalls.size(), 1u);

    const QStringList lines = log.Lines(QStringLiteral("D"));
    // Finding this line shows that the log did record the tunnel, which gives the check for the
    // pass phrase below its meaning.
    EXPECT_TRUE(lines.contains(QStringLiteral("  SSHModule       : Internal SSH Library (libssh)")));
    EXPECT_FALSE(log.All().contains(ssh.Value(QStringLiteral("passphrase"))));
}

TEST_F(SSHTunnelTest, AChangedHostKeyWarnsAndIsKeptOrReplacedAsAnswered)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    VELQ_TEST_SERVER(ssh, velqtest::kSsh);
    const QString sDefinition = Definition(pg, ssh, QStringLiteral("__SSHKeyFile=") + ssh.Value(QStringLiteral("key")));
    {
        // A bridge of its own, gone at the end of the block, is enough to plant the old key: the
        // connections below read the same storage under the same host name.
        TSSHBridge bridge;
        bridge.Storage().SaveItem(sikKey, QStringLiteral("127.0.0.1"), QByteArray("an older key"));
    }

    m_Shell.Answers = { IDNO };
    TKqExConnection &refused = NewConnection(sDefinition);
    const QString sError = ConnectError(refused);
    EXPECT_TRUE(sError.startsWith(QStringLiteral("SSHトンネルの作成に失敗しました。(Client connection)\r\r")))
        << qPrintable(sError);
    ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 1u);
    EXPECT_TRUE(m_Shell.MessageBoxCalls.at(0).sText.startsWith(QStringLiteral(
        "127.0.0.1 "
        "のサーバーキーは以前受け入れたサーバーキーと異なります。\r\rサーバーが偽装されている可能性もあります。"
        "\r\r新しいサーバーキーを受け入れますか？\r\rfingerprint : rsa 3072 ")));
    // The second button is the default, so pressing Enter on the warning refuses the changed key.
    EXPECT_EQ(m_Shell.MessageBoxCalls.at(0).nFlags & (MB_TYPEMASK | MB_ICONMASK | MB_DEFMASK),
        MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
    // A refusal must leave the old key in place; otherwise the next attempt would accept the new
    // one without asking.
    EXPECT_EQ(refused.SSHBridge()->Storage().LoadItem(sikKey, QStringLiteral("127.0.0.1")), QByteArray("an older key"));
    // The failed attempt must also give its local port back.
    EXPECT_TRUE(TSSHBridge::UsedLocalPorts().isEmpty());

    // The same definition again, now accepted: the new key replaces the old one in the storage.
    m_Shell.Answers = { IDYES };
    TKqExConnection &accepted = NewConnection(sDefinition);
    EXPECT_EQ(SelectOne(accepted), QStringLiteral("1"));
    EXPECT_EQ(accepted.SSHBridge()->Storage().LoadItem(sikKey, QStringLiteral("127.0.0.1")), HostKeyBlob(ssh));
}

TEST_F(SSHTunnelTest, BadLoginsAndKeysFailInTheirStepAndLeaveNothingOpen)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    VELQ_TEST_SERVER(ssh, velqtest::kSsh);
    // Capturing starts before the first attempt, so the password would show up wherever it was
    // logged.
    TLogCapture log;
    m_Shell.Answers = { IDYES };
    const QString sSecret = QStringLiteral("not-the-password-7");
    TKqExConnection &wrong = NewConnection(Definition(pg, ssh, QStringLiteral("__SSHPassword=") + sSecret));
    const QString sWrong = ConnectError(wrong);
    const QString sPrefix = QStringLiteral("SSHトンネルの作成に失敗しました。(Client connection)\r\r");
    // The text after the prefix comes from further down and may vary, so only its presence is
    // checked.
    EXPECT_TRUE(sWrong.startsWith(sPrefix) && sWrong.size() > sPrefix.size()) << qPrintable(sWrong);

    TKqExConnection &badKey = NewConnection(Definition(pg, ssh, QStringLiteral("__SSHKeyFile=/nonexistent/key")));
    const QString sBadKey = ConnectError(badKey);
    // The step named in parentheses differs from the one above: an unreadable key file fails
    // before the login is tried.
    EXPECT_TRUE(sBadKey.startsWith(QStringLiteral("SSHトンネルの作成に失敗しました。(Key file import)\r\r")))
        << qPrintable(sBadKey);
    EXPECT_FALSE(badKey.SSHBridge()->Active());
    EXPECT_TRUE(TSSHBridge::UsedLocalPorts().isEmpty());
    log.Lines(QStringLiteral("D"));
    EXPECT_FALSE(log.All().contains(sSecret));
}

// Bytes in a pattern that shows any lost or out of order.
QByteArray PatternBytes(qsizetype nSize)
{
    QByteArray bytes(nSize, '\0');
    for (qsizetype i = 0; i < nSize; ++i)
        bytes[i] = static_cast<char>(i * 7 % 251);
    return bytes;
}

// A loopback socket bound to a port the system chooses, or connected to nPort
// (with a receive buffer of that size when given).
int LoopbackSocket(int nPort, bool bListen, int &nBoundPort, int nReceiveBuffer = 0)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The buffer size has to be set before connecting, since the TCP window is negotiated from it.
    if (nReceiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &nReceiveBuffer, sizeof(nReceiveBuffer));
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<quint16>(nPort));
    socklen_t nLen = sizeof(address);
    if (bListen) {
        ::bind(fd, reinterpret_cast<sockaddr *>(&address), nLen);
        ::listen(fd, 1);
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &nLen);
        // With port 0 the system picks one, so the real number is known only after reading the
        // address back.
        nBoundPort = ntohs(address.sin_port);
    } else if (::connect(fd, reinterpret_cast<sockaddr *>(&address), nLen) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST_F(SSHTunnelTest, EverythingTheDestinationSendsArrivesBeforeItsEnd)
{
    VELQ_TEST_SERVER(ssh, velqtest::kSsh);
    // More than the tunnel keeps for a reader that does not read yet, so it
    // has to hold the server back.
    const QByteArray payload = PatternBytes(9 * 1024 * 1024 + 17);
    int nSourcePort = 0;
    const int nListen = LoopbackSocket(0, true, nSourcePort);
    // Accept blocks until the tunnel connects, so the source needs its own thread. The payload is
    // captured by reference and must outlive the join.
    std::thread source([nListen, &payload] {
        const int fd = ::accept(nListen, nullptr, nullptr);
        for (qsizetype nSent = 0; fd >= 0 && nSent < payload.size();) {
            // send may take only part of the data, hence the running offset. MSG_NOSIGNAL turns a
            // broken connection into an error return instead of a signal that would end the test
            // process.
            const ssize_t n = ::send(fd, payload.constData() + nSent, payload.size() - nSent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            nSent += n;
        }
        ::close(fd);
    });
    TSSHBridge bridge;
    const std::int32_t nPort = OpenInternal(bridge, ssh, nSourcePort);
    int nUnused = 0;
    // The small receive buffer keeps the system from soaking up much of the payload in place of
    // the tunnel.
    const int fd = LoopbackSocket(nPort, false, nUnused, 64 * 1024);
    ASSERT_GE(fd, 0);
    // Nothing is read for a second, so the data backs up and the source may have finished long
    // before the first read.
    QThread::sleep(1);
    QByteArray received;
    char buffer[65536];
    // Reading ends at 0, the end of the stream. Were that end passed on ahead of buffered data,
    // the size below would fall short.
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof(buffer), 0)) > 0;)
        received.append(buffer, n);
    ::close(fd);
    source.join();
    ::close(nListen);
    EXPECT_EQ(received.size(), payload.size());
    // Compared as a plain condition, so a mismatch does not print nine megabytes twice.
    EXPECT_TRUE(received == payload);
    bridge.Close();
    EXPECT_FALSE(bridge.Active());
}

TEST_F(SSHTunnelTest, WhatTheLocalSideSendsArrivesInOrderAndItsEndStillGetsTheReply)
{
    VELQ_TEST_SERVER(ssh, velqtest::kSsh);
    // More than the server's channel window.
    const QByteArray payload = PatternBytes(5 * 1024 * 1024 + 3);
    const QByteArray trailer = "end of echo";
    int nEchoPort = 0;
    const int nListen = LoopbackSocket(0, true, nEchoPort);
    // Sends back what it reads; after the end of the data, the trailer.
    std::thread echo([nListen, &trailer] {
        const int fd = ::accept(nListen, nullptr, nullptr);
        const auto sendAll = [fd](const char *p, ssize_t n) {
            // Advances by what each send took until nothing is left or the connection breaks.
            for (ssize_t nSent; n > 0 && (nSent = ::send(fd, p, n, MSG_NOSIGNAL)) > 0; p += nSent, n -= nSent) { }
        };
        char buffer[65536];
        for (ssize_t n; fd >= 0 && (n = ::recv(fd, buffer, sizeof(buffer), 0)) > 0;)
            sendAll(buffer, n);
        // Sent only after recv has reported the end of the data. Its arrival proves that the
        // half-close crossed the tunnel while the way back stayed open.
        sendAll(trailer.constData(), trailer.size());
        ::close(fd);
    });
    TSSHBridge bridge;
    const std::int32_t nPort = OpenInternal(bridge, ssh, nEchoPort);
    int nUnused = 0;
    const int fd = LoopbackSocket(nPort, false, nUnused);
    ASSERT_GE(fd, 0);
    // Writing and reading must run at the same time: the echo comes back while data still goes
    // out, and with nobody reading, the full buffers would stop both sides.
    std::thread writer([fd, &payload] {
        for (qsizetype nSent = 0; nSent < payload.size();) {
            const ssize_t n = ::send(fd, payload.constData() + nSent, payload.size() - nSent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            nSent += n;
        }
        ::shutdown(fd, SHUT_WR);
    });
    QByteArray received;
    char buffer[65536];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof(buffer), 0)) > 0;)
        received.append(buffer, n);
    // The descriptor is shared with the writer, so it is closed only after that thread has ended.
    writer.join();
    ::close(fd);
    echo.join();
    ::close(nListen);
    // 5242883 bytes of payload and 11 of trailer.
    EXPECT_EQ(received.size(), payload.size() + trailer.size());
    EXPECT_TRUE(received == payload + trailer);
    // The forward ends once the destination has closed too.
    EXPECT_TRUE(WaitUntil([&bridge] { return bridge.ForwardCount() == 0; }));
    bridge.Close();
}

TEST_F(SSHTunnelTest, AManualLocalPortIsUsedExactlyAndCloseFreesJustIt)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    VELQ_TEST_SERVER(ssh, velqtest::kSsh);
    m_Shell.Answers = { IDYES };
    const QString sKey = QStringLiteral("__SSHKeyFile=") + ssh.Value(QStringLiteral("key"));
    {
        // Binding the port briefly tells whether the fixed number can be used at all. The block
        // closes the probe again before the tunnel needs the port.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 15432))
            GTEST_SKIP() << "port 15432 is taken on this machine";
    }
    TKqExConnection &manual
        = NewConnection(Definition(pg, ssh, sKey + QStringLiteral(";__SSHLocalportMode=Manual;__SSHLocalport=15432")));
    EXPECT_EQ(SelectOne(manual), QStringLiteral("1"));
    EXPECT_EQ(manual.SSHBridge()->LocalPort(), 15432);

    // The same fixed port again is busy.
    TKqExConnection &second
        = NewConnection(Definition(pg, ssh, sKey + QStringLiteral(";__SSHLocalportMode=manual;__SSHLocalport=15432")));
    // A manual port is taken literally: when it is busy the connection fails instead of moving on
    // to another one.
    EXPECT_TRUE(ConnectError(second).endsWith(QStringLiteral("SSHトンネル用のローカルポートが使用中でした。")));

    // A range starting at an open tunnel's port takes the next one; the
    // metadata provider goes through the same tunnel.
    TKqExConnection &ranged
        = NewConnection(Definition(pg, ssh, sKey + QStringLiteral(";UseUnicode=True;UseUnicodeMetaData=False")));
    ranged.Connect();
    // Different Unicode settings for data and metadata give a second provider, and with it a
    // second forward through the one tunnel.
    EXPECT_NE(ranged.ConnectionProviderMeta(), ranged.ConnectionProvider());
    // The manual tunnel and the ranged one; the refused second connection has left no entry.
    EXPECT_EQ(TSSHBridge::UsedLocalPorts().size(), 2);
    EXPECT_EQ(ranged.SSHBridge()->ForwardCount(), 2);
    TSSHBridge bridge;
    bridge.SetFindLocalPortMode(flpmApp);
    bridge.SetFindLocalPortMin(15432);
    bridge.SetFindLocalPortMax(15440);
    // The range begins at the port of the open manual tunnel, so the search has to step past it.
    EXPECT_GT(bridge.FindFreeLocalPort(), 15432);

    const QString sRangedPort = QString::number(ranged.SSHBridge()->LocalPort());
    manual.Disconnect();
    // The database connection is dropped before the tunnel that carries it.
    manual.SSHBridge()->Close();
    EXPECT_EQ(TSSHBridge::UsedLocalPorts(), QStringList { sRangedPort });
    QTcpServer again;
    // Listening on the port again shows that the socket was really released, not just taken off
    // the list.
    EXPECT_TRUE(again.listen(QHostAddress::LocalHost, 15432));
}

TEST_F(SSHTunnelTest, APortAnotherProcessTookAfterTheSearchIsPassedOverOrReportedBusyInEveryMode)
{
    VELQ_TEST_SERVER(ssh, velqtest::kSsh);
    // The outside clients have no way to ask here, so the host key must be known to them
    // beforehand.
    SeedKnownHosts(ssh);
    // The destination, and another process's forward on 127.0.0.1 that the
    // port search saw free (two tunnels chose the same port at the same
    // moment), greet every connection in their own words.
    int nDestPort = 0;
    int nTaken = 0;
    const int nDest = LoopbackSocket(0, true, nDestPort);
    const int nOther = LoopbackSocket(0, true, nTaken);
    std::vector<std::thread> greeters;
    for (const auto &[nListen, sGreeting] : { std::pair { nDest, "tunnel" }, std::pair { nOther, "others" } }) {
        ::listen(nListen, 16);
        // Each thread serves its listener until accept fails, which the clean-up brings about.
        // Both greetings are 6 bytes long, so the reader can tell by content alone which side it
        // reached.
        greeters.emplace_back([nListen, sGreeting] {
            for (int fd; (fd = ::accept(nListen, nullptr, nullptr)) >= 0; ::close(fd))
                ::send(fd, sGreeting, 6, MSG_NOSIGNAL);
        });
    }
    // Only the search (on this thread) sees the taken port as free.
    SetLoopbackListenHook([nTaken](QTcpServer &Server, const QHostAddress &Address, quint16 nPort) {
        if (nPort == nTaken && QThread::currentThread() == QCoreApplication::instance()->thread())
            return lrListening;
        if (Server.listen(Address, nPort))
            return lrListening;
        return Server.serverError() == QAbstractSocket::AddressInUseError ? lrInUse : lrUnavailable;
    });
    // Runs on an early return from a failed assertion too, where destroying a running thread would
    // end the process. Shutting the sockets down wakes the blocked accepts, the joins follow, and
    // only then are the descriptors closed.
    const auto cleanUp = qScopeGuard([&] {
        SetLoopbackListenHook(nullptr);
        for (const int fd : { nDest, nOther })
            ::shutdown(fd, SHUT_RDWR);
        for (std::thread &greeter : greeters)
            greeter.join();
        ::close(nDest);
        ::close(nOther);
    });

    // Each mode runs twice: with 50 ports to move on to, and with a range holding just the taken
    // port.
    const struct
    {
        TSSHMode Mode;
        const char *sKey;
        int nRangeEnd; // past the taken port
    } cases[] = {
        { smSshCommand, "key", 50 },
        { smSshCommand, "key", 0 },
        { smPutty, "ppk", 50 },
        { smPutty, "ppk", 0 },
        { smInternal, "key", 50 },
        { smInternal, "key", 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.Mode << ", range end +" << c.nRangeEnd);
        // A new bridge for each case, so no process, port or range carries over.
        TSSHBridge bridge;
        m_Shell.Answers = { IDYES };
        bridge.SetFindLocalPortMode(flpmApp);
        bridge.SetFindLocalPortMin(nTaken);
        bridge.SetFindLocalPortMax(nTaken + c.nRangeEnd);
        QString sError;
        std::int32_t nPort = 0;
        try {
            nPort = bridge.Open(c.Mode, ssh.Host(), ssh.Port(), QStringLiteral("127.0.0.1"), nDestPort, ssh.User(),
                QString(), ssh.Value(QLatin1String(c.sKey)), ipV4, ipV4);
        } catch (const std::exception &e) {
            sError = ExceptionMessage(e);
        }
        // With nowhere to go the open must report the port as busy and leave neither a process nor
        // a used port behind.
        if (c.nRangeEnd == 0) {
            EXPECT_TRUE(sError.endsWith(QStringLiteral("SSHトンネル用のローカルポートが使用中でした。")))
                << qPrintable(sError);
            EXPECT_EQ(bridge.ProcessId(), 0);
            EXPECT_TRUE(TSSHBridge::UsedLocalPorts().isEmpty());
            continue;
        }
        ASSERT_TRUE(sError.isEmpty()) << qPrintable(sError);
        EXPECT_GT(nPort, nTaken);
        int nUnused = 0;
        const int fd = LoopbackSocket(nPort, false, nUnused);
        char greeting[16] = {};
        // MSG_WAITALL waits for 16 bytes or the end of the stream. The greeter closes after 6, so
        // the count is exact, and the zeroed buffer supplies the terminator.
        EXPECT_EQ(::recv(fd, greeting, sizeof(greeting), MSG_WAITALL), 6);
        EXPECT_STREQ(greeting, "tunnel");
        ::close(fd);
        bridge.Close();
    }
}

TEST_F(SSHTunnelTest, OpenSshClientRunsInBatchModeWithItsOwnKnownHosts)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    VELQ_TEST_SERVER(ssh, velqtest::kSsh);
    const QString sDefinition = Definition(pg, ssh,
        QStringLiteral("__SSHMode=ssh_command;__SSHKeyFile=") + ssh.Value(QStringLiteral("key")) + OwnLocalPort());

    // Not yet known: batch mode refuses the host and the start fails.
    TKqExConnection &unknown = NewConnection(sDefinition);
    // Batch mode cannot ask about the host, so the still missing known_hosts entry turns into an
    // error. Its text quotes the command line, which lets the options be checked.
    const QString sError = ConnectError(unknown);
    EXPECT_TRUE(sError.startsWith(QStringLiteral("ssh.exe の起動に失敗しました。\r\n\r\n\""))) << qPrintable(sError);
    EXPECT_TRUE(sError.contains(QStringLiteral(" -o BatchMode=yes -o ExitOnForwardFailure=yes ")));
    EXPECT_TRUE(sError.endsWith(QStringLiteral(" %1@127.0.0.1").arg(ssh.User())));
    EXPECT_EQ(unknown.SSHBridge()->ProcessId(), 0);
    EXPECT_TRUE(TSSHBridge::UsedLocalPorts().isEmpty());

    // The same definition now works; only the known host key has changed.
    SeedKnownHosts(ssh);
    TKqExConnection &known = NewConnection(sDefinition);
    EXPECT_EQ(SelectOne(known), QStringLiteral("1"));
    const qint64 nPid = known.SSHBridge()->ProcessId();
    ASSERT_NE(nPid, 0);
    // A /proc entry shows that the reported id belongs to an existing process.
    EXPECT_TRUE(QFile::exists(QStringLiteral("/proc/%1").arg(nPid)));
    EXPECT_TRUE(m_Shell.MessageBoxCalls.empty());
    known.Disconnect();
    known.SSHBridge()->Close();
    EXPECT_EQ(known.SSHBridge()->ProcessId(), 0);
}

TEST_F(SSHTunnelTest, PlinkRunsWithAPuttyKeyAndNeverSeesThePasswordOnItsCommandLine)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    VELQ_TEST_SERVER(ssh, velqtest::kSsh);
    SeedKnownHosts(ssh);
    TLogCapture log;
    const QString sSecret = QStringLiteral("plink-secret-4");
    // The key logs in; the password goes to a file plink may read.
    TKqExConnection &putty = NewConnection(Definition(pg, ssh,
        QStringLiteral("__SSHMode=putty;__SSHKeyFile=%1;__SSHPassword=%2")
                .arg(ssh.Value(QStringLiteral("ppk")), sSecret)
            + OwnLocalPort()));
    EXPECT_EQ(SelectOne(putty), QStringLiteral("1"));
    const qint64 nPid = putty.SSHBridge()->ProcessId();
    ASSERT_NE(nPid, 0);
    // The kernel shows a process's arguments here, separated by zero bytes. QByteArray searches
    // past those, so the whole command line is covered.
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(nPid));
    ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
    const QByteArray args = cmdline.readAll();
    EXPECT_TRUE(args.contains("-pwfile"));
    EXPECT_FALSE(args.contains(sSecret.toUtf8()));

    // A PuTTY key in internal mode switches to plink, found on the path.
    GlobalOption().SshPlinkExe = QStringLiteral("PLINK.EXE");
    TKqExConnection &switched = NewConnection(
        Definition(pg, ssh, QStringLiteral("__SSHKeyFile=") + ssh.Value(QStringLiteral("ppk")) + OwnLocalPort()));
    EXPECT_EQ(SelectOne(switched), QStringLiteral("1"));
    // The definition names no mode, so a process id is the sign that plink took over from the
    // internal client.
    EXPECT_NE(switched.SSHBridge()->ProcessId(), 0);
    EXPECT_TRUE(m_Shell.MessageBoxCalls.empty());

    // A wrong password: plink's own message and no process left.
    TKqExConnection &wrong = NewConnection(
        Definition(pg, ssh, QStringLiteral("__SSHMode=putty;__SSHPassword=") + sSecret + OwnLocalPort()));
    EXPECT_TRUE(ConnectError(wrong).startsWith(QStringLiteral("PLINK.exe の起動に失敗しました。")));
    EXPECT_EQ(wrong.SSHBridge()->ProcessId(), 0);
    log.Lines(QStringLiteral("D"));
    // Covers the three connections above, since the capture started before the first.
    EXPECT_FALSE(log.All().contains(sSecret));
    EXPECT_TRUE(log.All().contains(QStringLiteral("  SSHModule       : PLINK.exe (")));
}

} // namespace
