/*
 * Checks what the SSH tunnel needs: the ssh and plink command lines, the IP version and local
 * server name, host key fingerprints, the search for a local port and the key storage. The port
 * tests listen on real loopback sockets and can replace the listen step through a global hook,
 * which their fixture clears after each test. The storage tests run once in registry mode and once
 * in portable mode, each time over a temporary directory. They change the environment and the
 * global settings host before the bridge is created, so that order has to stay.
 */
#include "db/connection/SSHBridge.h"
#include "db/connection/SshListen.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"
#include "support/QtPrinters.h"

#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kProgram = QStringLiteral("/usr/bin/ssh");

TEST(SSHBridgeCommandTest, SshCommandLineFollowsPortUserAndKey)
{
    struct TCase
    {
        int nPort;
        QString sUser;
        QString sKey;
        QString sExpected;
    };
    const QString sOptions
        = QStringLiteral(" -N -o BatchMode=yes -o ExitOnForwardFailure=yes -o UserKnownHostsFile=/h/kh");
    // Port 22 is left out of the command line, while 2222 gives -p 2222. An empty user drops the
    // part up to the @ sign, and a key path adds -i just before the destination.
    const TCase cases[] = {
        { 22, QStringLiteral("u"), QString(),
            QStringLiteral("\"/usr/bin/ssh\" -L 50000:db:5432") + sOptions + QStringLiteral(" u@gw") },
        { 2222, QString(), QString(),
            QStringLiteral("\"/usr/bin/ssh\" -p 2222 -L 50000:db:5432") + sOptions + QStringLiteral(" gw") },
        { 22, QStringLiteral("u"), QStringLiteral("/k/id"),
            QStringLiteral("\"/usr/bin/ssh\" -L 50000:db:5432") + sOptions + QStringLiteral(" -i /k/id u@gw") },
    };
    for (const TCase &c : cases) {
        const TSshCommand command = TSSHBridge::SshCommand(kProgram, c.nPort, 50000, QStringLiteral("db"), 5432,
            c.sUser, QStringLiteral("gw"), c.sKey, QStringLiteral("/h/kh"));
        EXPECT_EQ(command.CommandLine(), c.sExpected);
        // CommandLine puts quotes around the program, whereas sProgram holds the bare path.
        EXPECT_EQ(command.sProgram, kProgram);
    }
}

TEST(SSHBridgeCommandTest, PlinkCommandLineAlwaysWritesUserAndTakesAPasswordFile)
{
    // Unlike the ssh form, this one writes -P even for port 22, and an empty user still leaves the
    // @ sign, giving @gw.
    const TSshCommand plain = TSSHBridge::PlinkCommand(QStringLiteral("/usr/bin/plink"), 22, 50000,
        QStringLiteral("db"), 5432, QString(), QStringLiteral("gw"), QString(), QString(), 0);
    EXPECT_EQ(plain.CommandLine(), QStringLiteral("\"/usr/bin/plink\" -batch -N -P 22 -L 50000:db:5432 @gw"));

    // The key and the password file follow the destination here, while ssh takes -i before it. The
    // window value 2 adds no argument, just like 0 above.
    const TSshCommand full
        = TSSHBridge::PlinkCommand(QStringLiteral("/usr/bin/plink"), 2222, 50001, QStringLiteral("db"), 5432,
            QStringLiteral("u"), QStringLiteral("gw"), QStringLiteral("/k/id.ppk"), QStringLiteral("/tmp/x/pw"), 2);
    EXPECT_EQ(full.CommandLine(),
        QStringLiteral("\"/usr/bin/plink\" -batch -N -P 2222 -L 50001:db:5432 u@gw -i /k/id.ppk -pwfile /tmp/x/pw"));

    // A window setting outside 0..2 asks for batch mode once more.
    const TSshCommand odd = TSSHBridge::PlinkCommand(QStringLiteral("plink"), 22, 50000, QStringLiteral("db"), 5432,
        QStringLiteral("u"), QStringLiteral("gw"), QString(), QString(), 7);
    // One -batch is the fixed first argument. The second comes from the value 7 and is appended
    // after everything else.
    EXPECT_EQ(odd.ssArguments.count(QStringLiteral("-batch")), 2);
    EXPECT_TRUE(odd.CommandLine().endsWith(QStringLiteral(" -batch")));
}

TEST(SSHBridgeCommandTest, IPVersionsAndTheRewrittenServerName)
{
    struct TCase
    {
        QString sHost;
        QString sSetting;
        bool bSshHost;
        TIPVersion Expected;
    };
    // A literal address decides by itself, so fe80::1 is IPv6 even with the setting v4. For a host
    // name the setting counts, whatever its case, and an empty one means IPv4. An unknown setting
    // such as x depends on the role: the SSH host falls back to IPv4, the other host to both
    // versions.
    const TCase cases[] = {
        { QStringLiteral("fe80::1"), QStringLiteral("v4"), true, ipV6 },
        { QStringLiteral("10.0.0.1"), QStringLiteral("v6"), true, ipV4 },
        { QStringLiteral("gw"), QStringLiteral("V6"), true, ipV6 },
        { QStringLiteral("gw"), QStringLiteral("both"), true, ipBoth },
        { QStringLiteral("gw"), QString(), true, ipV4 },
        { QStringLiteral("gw"), QStringLiteral("x"), true, ipV4 },
        { QStringLiteral("10.0.0.1"), QStringLiteral("v6"), false, ipV4 },
        { QStringLiteral("::1"), QString(), false, ipV6 },
        { QStringLiteral("db"), QString(), false, ipV4 },
        { QStringLiteral("db"), QStringLiteral("V4"), false, ipV4 },
        { QStringLiteral("db"), QStringLiteral("v6"), false, ipV6 },
        { QStringLiteral("db"), QStringLiteral("Both"), false, ipBoth },
        { QStringLiteral("db"), QStringLiteral("x"), false, ipBoth },
    };
    for (const TCase &c : cases)
        EXPECT_EQ(SshHostIPVersion(c.sHost, c.sSetting, c.bSshHost), c.Expected)
            << qPrintable(c.sHost) << " " << qPrintable(c.sSetting);
    // The IPv6 address is in brackets because a port written after it would otherwise run into its
    // own colons. For both versions a name is used, since one address belongs to one family.
    EXPECT_EQ(TunnelServerName(ipV6), QStringLiteral("[::1]"));
    EXPECT_EQ(TunnelServerName(ipV4), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(TunnelServerName(ipBoth), QStringLiteral("localhost"));
}

TEST(SSHBridgeCommandTest, FingerprintNamesKindAndSizeBeforeTheHashPairs)
{
    // An "ssh-rsa" blob: type, exponent 65537 and a 1024-bit modulus.
    auto wire = [](const QByteArray &s) {
        // A field is a four-byte big-endian length followed by its bytes. Only the two low length
        // bytes are filled in, so a field has to stay below 65536 bytes; the longest one here has
        // 129.
        QByteArray out(4, '\0');
        out[2] = static_cast<char>((s.size() >> 8) & 0xff);
        out[3] = static_cast<char>(s.size() & 0xff);
        return out + s;
    };
    // The modulus starts with a zero byte because 0xc3 has its top bit set and the number would
    // otherwise read as negative. That byte must not count towards the size: 128 bytes give 1024
    // bits, not 1032.
    const QByteArray blob
        = wire("ssh-rsa") + wire(QByteArray::fromHex("010001")) + wire(QByteArray(1, '\0') + QByteArray(128, '\xc3'));
    const QString sText = SshFingerprintText(blob);
    EXPECT_TRUE(sText.startsWith(QStringLiteral("rsa 1024 "))) << qPrintable(sText);
    // The prefix "rsa 1024 " is 9 characters long. The rest has to split into 32 hex pairs, one
    // for each byte of a 32-byte hash.
    const QStringList pairs = sText.mid(9).split(QLatin1Char(':'));
    ASSERT_EQ(pairs.size(), 32);
    for (const QString &sPair : pairs)
        EXPECT_TRUE(sPair.size() == 2 && sPair == sPair.toLower()) << qPrintable(sText);
    // An ed25519 blob gives a text without any blank, so the kind and size prefix seen for RSA is
    // absent.
    EXPECT_FALSE(SshFingerprintText(wire("ssh-ed25519") + wire(QByteArray(32, 'k'))).contains(QLatin1Char(' ')));
}

// The hook is global, so TearDown removes it even when a test ends early at a failed ASSERT.
// Otherwise the next test would still get the played answer.
class SSHBridgePortTest : public ::testing::Test
{
protected:
    void TearDown() override { SetLoopbackListenHook(nullptr); }

    // Listening on ::1 answers Result; 127.0.0.1 listens for real.
    static void PlayIPv6Loopback(TListenResult Result)
    {
        // Result is captured by value because the hook is called after this function has returned.
        // Other addresses really listen, so a port held by a test still answers lrInUse.
        SetLoopbackListenHook([Result](QTcpServer &Server, const QHostAddress &Address, quint16 nPort) {
            if (Address == QHostAddress(QHostAddress::LocalHostIPv6))
                return Result;
            return Server.listen(Address, nPort) ? lrListening : lrInUse;
        });
    }

    // A port that is free now, from the system.
    static quint16 FreePort()
    {
        // Port 0 lets the system choose. The server closes when it goes out of scope, which is
        // what frees the port for the caller; nothing reserves it afterwards.
        QTcpServer server;
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        return server.serverPort();
    }
};

TEST_F(SSHBridgePortTest, OneBusyPortAndAFullRangeHaveTheirOwnMessages)
{
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    const int nBusy = holder.serverPort();
    TSSHBridge bridge;
    bridge.SetFindLocalPortMode(flpmApp);
    // Equal bounds make a range of one port, and a failure then reports that this port is in use.
    bridge.SetFindLocalPortMin(nBusy);
    bridge.SetFindLocalPortMax(nBusy);
    try {
        bridge.FindFreeLocalPort();
        FAIL() << "a busy port was taken";
    } catch (const EVelqError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("SSHトンネル用のローカルポートが使用中でした。"));
    }
    // Busy on ::1 only counts as busy too.
    PlayIPv6Loopback(lrInUse);
    const int nFree = FreePort();
    bridge.SetFindLocalPortMin(nFree);
    bridge.SetFindLocalPortMax(nFree + 1);
    try {
        bridge.FindFreeLocalPort();
        FAIL() << "a port busy on ::1 was taken";
    } catch (const EVelqError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("SSHトンネル用のローカル空きポートを見つけられませんでした。"));
    }
}

TEST_F(SSHBridgePortTest, ARangeSkipsBusyPortsAndAMissingIPv6LoopbackIsNoObstacle)
{
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    const int nBusy = holder.serverPort();
    TSSHBridge bridge;
    bridge.SetFindLocalPortMin(nBusy);
    // The range starts at the held port, so the search has to step over at least one. The cap
    // keeps the upper bound a valid port: from 65530 it is 65535, not 65550.
    bridge.SetFindLocalPortMax(std::min(nBusy + 20, 65535));
    const int nFound = bridge.FindFreeLocalPort();
    EXPECT_GT(nFound, nBusy);

    // A host without an IPv6 loopback still has free ports.
    PlayIPv6Loopback(lrUnavailable);
    // Narrowing the range to the port just found also shows that the first search did not keep it
    // occupied.
    bridge.SetFindLocalPortMin(nFound);
    bridge.SetFindLocalPortMax(nFound);
    EXPECT_EQ(bridge.FindFreeLocalPort(), nFound);
}

TEST_F(SSHBridgePortTest, PortCheckAnswersOnlyForAListeningPort)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::Any, 0));
    EXPECT_TRUE(TSSHBridge::PortCheck(server.serverPort()));
    // Read before close, because a server that is not listening reports port 0.
    const quint16 nPort = server.serverPort();
    server.close();
    EXPECT_FALSE(TSSHBridge::PortCheck(nPort));
}

// The key storage over a per-user store of its own, in registry and in
// portable mode.
class SSHKeyStorageTest : public ::testing::TestWithParam<bool>
{
protected:
    // The environment variable is set before the settings root is chosen, so that the store lands
    // in the temporary directory and not in the user's own configuration. A true parameter selects
    // portable mode, whose program directory is set before the mode starts.
    void SetUp() override
    {
        ASSERT_TRUE(m_Dir.isValid());
        m_OldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_Dir.path().toUtf8());
        if (GetParam()) {
            SettingsHost().m_sProgramDir = m_Dir.path();
            SettingsHost().m_sSettingsRoot = QStringLiteral("Velq\\");
            StartPortableMode(QString());
        } else {
            SettingsHost().m_sSettingsRoot = RegistrySettingsRoot(QStringLiteral("Velq(x64)"), QString());
        }
    }
    void TearDown() override
    {
        if (GetParam()) {
            EndPortableMode();
            SettingsHost().m_sProgramDir.clear();
        }
        qputenv("XDG_CONFIG_HOME", m_OldConfig);
    }

    // Deleted with its contents when the fixture is destroyed, which happens after TearDown, so
    // portable mode ends while the directory still exists.
    QTemporaryDir m_Dir;
    QByteArray m_OldConfig;
};

TEST_P(SSHKeyStorageTest, ItemsLiveBelowTheSettingsRootAndRenamesAreChecked)
{
    TSSHBridge bridge;
    TScCiniStorage &storage = bridge.Storage();
    // In portable mode the root already ends in a backslash, so this path has two in a row. The
    // check on the stored size below uses a single one and must reach the same place.
    EXPECT_EQ(storage.KeyPath(), SettingsHost().m_sSettingsRoot + QStringLiteral("\\ssh"));
    storage.SaveItem(sikKey, QStringLiteral("gw1"), QByteArray("blob-1"));
    storage.SaveItem(sikKey, QStringLiteral("gw2"), QByteArray("blob-2"));
    storage.SaveItem(sikUser, QStringLiteral("alice"), QByteArray("u"));
    EXPECT_EQ(CreateSettings(SettingsHost().m_sSettingsRoot + QStringLiteral("ssh\\Keys"))
                  ->GetDataSize(QStringLiteral("gw1")),
        6);

    QStringList names;
    storage.GetNames(sikKey, names);
    names.sort();
    EXPECT_EQ(names, (QStringList { "gw1", "gw2" }));
    // The list still holds gw1 and gw2 here, so this also shows that GetNames replaces the old
    // content instead of appending to it.
    storage.GetNames(sikUser, names);
    EXPECT_EQ(names, QStringList { "alice" });
    storage.GetNames(sikCertificate, names);
    EXPECT_TRUE(names.isEmpty());
    EXPECT_EQ(storage.LoadItem(sikKey, QStringLiteral("gw2")), QByteArray("blob-2"));

    // Turns a rename into a text that can be compared: the message when it fails, an empty string
    // when it succeeds. An exception of another type is not caught and fails the test.
    const auto renameError = [&](const QString &sFrom, const QString &sTo) {
        try {
            storage.RenameItem(sikKey, sFrom, sTo);
        } catch (const EScStorageError &e) {
            return e.Message();
        }
        return QString();
    };
    EXPECT_EQ(renameError(QString(), QStringLiteral("x")), QStringLiteral("Name cannot be empty"));
    EXPECT_EQ(renameError(QStringLiteral("gw1"), QString()), QStringLiteral("Name cannot be empty"));
    EXPECT_EQ(renameError(QStringLiteral("nope"), QStringLiteral("x")), QStringLiteral("Object not found"));
    // The refused rename must leave gw1 in place, since the next step renames it to gw3 and
    // expects blob-1 there.
    EXPECT_EQ(renameError(QStringLiteral("gw1"), QStringLiteral("gw2")),
        QStringLiteral("An object named gw2 already exists"));
    EXPECT_EQ(renameError(QStringLiteral("gw1"), QStringLiteral("gw3")), QString());
    EXPECT_EQ(storage.LoadItem(sikKey, QStringLiteral("gw3")), QByteArray("blob-1"));

    bridge.DeleteKey(QStringLiteral("gw3"));
    EXPECT_FALSE(storage.ItemExists(sikKey, QStringLiteral("gw3")));
    try {
        bridge.DeleteKey(QStringLiteral("gw3"));
        FAIL() << "deleting an unknown key succeeded";
    } catch (const EScStorageError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Object not found"));
    }

    // Read-only mode makes SaveItem throw but leaves LoadItem working.
    storage.SetReadOnly(true);
    EXPECT_THROW(storage.SaveItem(sikKey, QStringLiteral("gw9"), QByteArray("b")), EScStorageError);
    EXPECT_EQ(storage.LoadItem(sikKey, QStringLiteral("gw2")), QByteArray("blob-2"));
    storage.SetReadOnly(false);
    storage.DeleteStorage();
    // Listing names after the storage is gone gives an empty list, not an error.
    storage.GetNames(sikKey, names);
    EXPECT_TRUE(names.isEmpty());
}

// The lambda makes the suffix of the test name. GoogleTest requires these suffixes to be unique
// and accepts no blanks or punctuation in them.
INSTANTIATE_TEST_SUITE_P(Modes, SSHKeyStorageTest, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool> &Info) { return Info.param ? "Portable" : "Registry"; });

} // namespace
