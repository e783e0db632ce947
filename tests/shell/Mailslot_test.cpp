/*
 * Checks a message channel between program instances that is named like a Windows mailslot but
 * lives on Unix domain sockets. One TMailslot owns a name through SetActive and collects messages
 * while Qt events are processed; others send to that name without owning it. The tests cover the
 * message header, filtering by sequence number, refused and taken-over ownership, and messages
 * from other users. Cases that need separate processes start this same test program again,
 * filtered to MailslotChild, which owns the channel or sends depending on who came first.
 */
#include "shell/Mailslot.h"

#include "support/QtPrinters.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Names the channel for the child process. When it is absent, as in an ordinary run, the child
// test skips itself.
const char *const kChildEnv = "VELQ_MAILSLOT_CHILD";

// Owner and sender of one channel in this process.
class Mailslot : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The counter gives each test in this process a channel of its own, so a socket file or
        // late message from one test cannot disturb the next. The sender is never activated, since
        // sending needs no ownership.
        static int nRound = 0;
        m_sName = QStringLiteral("_Velq_DOVRA#Test%1").arg(++nRound);
        Owner.SetCooked(true);
        Owner.SetMailslot(m_sName);
        Owner.SetActive(true);
        Sender.SetRemoteMailslot(m_sName);
    }

    // Sends, then takes what arrives until nExpected messages are in and a
    // moment passed for any extra one.
    QStringList SendAll(const QStringList &ssMessages, int nExpected)
    {
        for (const QString &s : ssMessages)
            Sender.Send(s);
        // Messages are collected here across several rounds, since one pass of the event loop may
        // bring in only some of them.
        QStringList ssTaken;
        QDeadlineTimer deadline(5000);
        // Begins to run only when nExpected messages are in, and then leaves 300 ms for an
        // unwanted extra one to show up. With nExpected 0 it starts in the first round, so
        // SendAll({}, 0) simply listens for that long. The 5 second deadline ends the wait when
        // messages are missing.
        std::optional<QDeadlineTimer> settle;
        while (!deadline.hasExpired() && !(settle && settle->hasExpired())) {
            // Owner lives in this thread, so its socket work needs the event loop to run before
            // MailCheck can find anything.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            while (Owner.MailCheck())
                ssTaken << Owner.Receive();
            if (!settle && ssTaken.size() >= nExpected)
                settle.emplace(300);
        }
        return ssTaken;
    }

    QString m_sName;
    TMailslot Owner;
    TMailslot Sender;
};

TEST(MailslotFormat, HeaderNamesAndSocketPaths)
{
    // The header has 32 characters: the computer name in 15 places and a blank, then sender id and
    // sequence as eight hex digits each. DEVBOX is padded with blanks and a 20-letter name is cut
    // after its 15th letter, so the numbers start at the same place either way.
    EXPECT_EQ(CookedMailslotMessage(QStringLiteral("DEVBOX"), 0x1A2B, 1, QStringLiteral("/OpenFile a")),
        QStringLiteral("DEVBOX          00001A2B00000001/OpenFile a"));
    EXPECT_EQ(CookedMailslotMessage(QStringLiteral("ABCDEFGHIJKLMNOPQRST"), 0xFFFFFFFF, 0x10, QString()),
        QStringLiteral("ABCDEFGHIJKLMNO FFFFFFFF00000010"));

    // The portable flag changes the name only when a workspace is given; the default channel is
    // shared by both.
    EXPECT_EQ(MailslotName(QString(), false), QStringLiteral("_Velq_DOVRA"));
    EXPECT_EQ(MailslotName(QString(), true), QStringLiteral("_Velq_DOVRA"));
    EXPECT_EQ(MailslotName(QStringLiteral("Dev"), false), QStringLiteral("_Velq_DOVRA#Dev"));
    EXPECT_EQ(MailslotName(QStringLiteral("Dev"), true), QStringLiteral("_Velq_DOVRA#Dev#Portable"));

    const QString sShort = MailslotSocketPath(QStringLiteral("_Velq_DOVRA#Dev"));
    EXPECT_TRUE(sShort.endsWith(QStringLiteral("/_Velq_DOVRA#Dev"))) << sShort.toStdString();
    // Neither name can be used as a file name directly: the first is longer than a socket address
    // can hold, the second contains a slash. Both get the fixed prefix and 16 hex digits in place
    // of the name, in the same folder as the short one.
    for (const QString &sName : { QStringLiteral("_Velq_DOVRA#") + QString(200, u'w'), QStringLiteral("_Velq_DOVRA#a/b") }) {
        const QString sPath = MailslotSocketPath(sName);
        EXPECT_TRUE(QFileInfo(sPath).fileName().contains(QRegularExpression(QStringLiteral("^_Velq_DOVRA-[0-9A-F]{16}$"))))
            << sPath.toStdString();
        EXPECT_EQ(QFileInfo(sPath).path(), QFileInfo(sShort).path());
    }
}

TEST_F(Mailslot, CookedMessagesArriveOnceInOrder)
{
    ASSERT_TRUE(Owner.Active());
    // The mask covers all four permission groups Qt reports, so equality also proves that group
    // and others have no rights. Qt reports the owner's bits a second time as those of the current
    // user.
    EXPECT_EQ(QFile::permissions(MailslotSocketPath(m_sName)) & 0x7777,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);

    // A cooked sender: the header is cut off again on receipt.
    Sender.SetCooked(true);
    // Fixes the computer name and sender id that would otherwise depend on the machine running the
    // test.
    Sender.SetSenderForTest(QStringLiteral("DEVBOX"), 0x1A2B);
    EXPECT_EQ(SendAll({ QStringLiteral("/OpenFile a.sql"), QStringLiteral("/OpenFile b.sql") }, 2),
        (QStringList { QStringLiteral("/OpenFile a.sql"), QStringLiteral("/OpenFile b.sql") }));
    EXPECT_EQ(Owner.LastSender(), QStringLiteral("DEVBOX"));

    // Raw headers through a plain sender, to place sequences at will.
    Sender.SetCooked(false);
    auto m = [](quint32 nId, quint32 nSequence, const char *pData) {
        return CookedMailslotMessage(QStringLiteral("HOST"), nId, nSequence, QString::fromLatin1(pData));
    };
    // Sequences count per sender id. For id 7 the second 5 is a repeat and 3 is older, so both are
    // dropped, while id 8 starts afresh with 1. Id 9 climbs by less than half the 32-bit range
    // each time, and from 0xFFFFFFFF to 1 is a step of 2, so the wrap is accepted. 0x80000002 lies
    // 0x80000001 ahead of 1, more than half a turn, and counts as older. The last text is too
    // short for a header.
    EXPECT_EQ(SendAll({ m(7, 5, "first"), m(7, 5, "repeat"), m(7, 3, "older"), m(8, 1, "other sender"),
                  m(9, 0x60000000, "a"), m(9, 0xC0000000, "b"), m(9, 0xFFFFFFFF, "top"), m(9, 1, "wrapped"),
                  m(9, 0x80000002, "half a turn back"), QStringLiteral("short") },
                  6),
        (QStringList { QStringLiteral("first"), QStringLiteral("other sender"), QStringLiteral("a"), QStringLiteral("b"),
            QStringLiteral("top"), QStringLiteral("wrapped") }));
    // With nothing waiting Receive gives an empty string and does not throw.
    EXPECT_EQ(Owner.Receive(), QString());
}

TEST_F(Mailslot, OwnershipTakeOverAndSendErrors)
{
    // A second owner of the same name is refused while the first lives.
    TMailslot second;
    second.SetMailslot(m_sName);
    EXPECT_THROW(second.SetActive(true), EMailslotCreateError);
    EXPECT_FALSE(second.Active());

    struct TCase
    {
        const char *pName;
        QString sRemote;
        QString sRemoteMailslot;
        QString sData;
        QString sMessage;
    };
    // Another computer and a name without a listener give the same open error, since neither can
    // be reached. The long text exceeds the limit by its byte size, as each character takes two
    // bytes, and fails at the write instead.
    const QString sOpen = QStringLiteral("Mailslot Send Error. (Open Error)");
    for (const TCase &c : { TCase { "other computer", QStringLiteral("HOST"), m_sName, QStringLiteral("x"), sOpen },
             TCase { "nobody listening", QStringLiteral("."), m_sName + QStringLiteral("#none"), QStringLiteral("x"), sOpen },
             TCase { "too long", QStringLiteral("."), m_sName, QString(kMailslotMaxBytes / 2 + 1, u'x'),
                 QStringLiteral("Mailslot Send Error. (Write Error)") } }) {
        SCOPED_TRACE(c.pName);
        Sender.SetRemote(c.sRemote);
        Sender.SetRemoteMailslot(c.sRemoteMailslot);
        try {
            Sender.Send(c.sData);
            ADD_FAILURE() << "sent";
        } catch (const EMailslotSendError &e) {
            EXPECT_EQ(e.Message(), c.sMessage);
        }
    }
    Sender.SetRemote(QStringLiteral("."));
    Sender.SetRemoteMailslot(m_sName);
    // None of the refused sends may have left anything with the owner, not even a part of the long
    // text.
    EXPECT_TRUE(SendAll({}, 0).isEmpty());

    // When the owner ends, the next activation takes over, also from a
    // socket file that an ended process left behind.
    Owner.SetActive(false);
    second.SetActive(true);
    EXPECT_TRUE(second.Active());
    second.SetActive(false);
    // A plain socket is bound to the path and closed again. Closing does not remove the file, so
    // the path exists with nobody behind it, just as after a killed process.
    const QByteArray path = QFile::encodeName(MailslotSocketPath(m_sName));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, path.constData(), sizeof(address.sun_path));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(QString::fromLocal8Bit(path)));
    second.SetActive(true);
    EXPECT_TRUE(second.Active());
}

TEST_F(Mailslot, AnotherUsersMessageIsDropped)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "switching users needs root";
    // Worked out before the fork, so that the child needs nothing but system calls and leaves Qt
    // alone.
    const QByteArray path = QFile::encodeName(MailslotSocketPath(m_sName));
    // The runtime folder is private: the other user may pass through it.
    ::chmod(QFile::encodeName(QFileInfo(QString::fromLocal8Bit(path)).path()).constData(), 0711);
    ::chmod(path.constData(), 0666);
    const pid_t pid = ::fork();
    // The child leaves through _exit on every path. A normal return would carry on with the
    // remaining tests in a second process. The exit codes 2, 3 and 4 tell which step failed:
    // changing the user, connecting or writing.
    if (pid == 0) {
        if (::setuid(65534) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, path.constData(), sizeof(address.sun_path));
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0)
            ::_exit(3);
        const char16_t message[] = u"/OpenFile /etc/passwd";
        // The two bytes left out are the terminating zero character, which is not part of the
        // message.
        const bool bWritten = ::write(fd, message, sizeof(message) - 2) == ssize_t(sizeof(message) - 2);
        ::close(fd);
        ::_exit(bWritten ? 0 : 4);
    }
    int nStatus = 0;
    ::waitpid(pid, &nStatus, 0);
    // The child must have delivered its message. Had it failed to connect, an empty mailbox would
    // prove nothing.
    ASSERT_TRUE(WIFEXITED(nStatus));
    ASSERT_EQ(WEXITSTATUS(nStatus), 0);
    // The message has no header, so a cooked owner would drop it for that reason alone. With plain
    // messages accepted, the sender's user is the only ground left for dropping it.
    Owner.SetCooked(false);
    EXPECT_TRUE(SendAll({}, 0).isEmpty());
    ::chmod(QFile::encodeName(QFileInfo(QString::fromLocal8Bit(path)).path()).constData(), 0700);
}

// Run by the tests below in a process of its own: owns the channel and
// prints the first message, or sends one.
TEST(MailslotChild, OwnOrSend)
{
    const QString sName = qEnvironmentVariable(kChildEnv);
    if (sName.isEmpty())
        GTEST_SKIP() << "run as a child only";
    TMailslot slot;
    slot.SetCooked(true);
    slot.SetMailslot(sName);
    slot.SetRemoteMailslot(sName);
    try {
        // Losing the race is a normal outcome here, so the exception is swallowed and Active
        // decides which role this process plays.
        slot.SetActive(true);
    } catch (const EMailslotCreateError &) {
    }
    if (!slot.Active()) {
        // The process id lets the parent check that the message came from the other child.
        slot.Send(QStringLiteral("from %1").arg(QCoreApplication::applicationPid()));
        printf("SENT\n");
        return;
    }
    printf("OWNER\n");
    // Standard output is buffered when it goes to a pipe. Without the flush the parent would see
    // OWNER only at the end of the process, and a killed child would never show it.
    fflush(stdout);
    QDeadlineTimer deadline(qEnvironmentVariableIntValue("VELQ_MAILSLOT_WAIT_MS"));
    while (!deadline.hasExpired() && !slot.MailCheck())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (slot.MailCheck())
        printf("GOT %s\n", qPrintable(slot.Receive()));
}

class MailslotProcesses : public ::testing::Test
{
protected:
    std::unique_ptr<QProcess> Child(const QString &sName, int nWaitMs)
    {
        auto process = std::make_unique<QProcess>();
        // The variables are added to a copy of the environment, so the child keeps settings such
        // as the runtime folder and both sides work out the same socket path.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildEnv), sName);
        env.insert(QStringLiteral("VELQ_MAILSLOT_WAIT_MS"), QString::number(nWaitMs));
        process->setProcessEnvironment(env);
        process->start(QCoreApplication::applicationFilePath(), { QStringLiteral("--gtest_filter=MailslotChild.*") });
        return process;
    }
};

TEST_F(MailslotProcesses, OneOfTwoSimultaneousStartsOwnsAndGetsTheOthersMessage)
{
    for (int nRound = 0; nRound < 20; ++nRound) {
        SCOPED_TRACE(nRound);
        const QString sName = QStringLiteral("_Velq_DOVRA#Race%1").arg(nRound);
        auto a = Child(sName, 5000);
        auto b = Child(sName, 5000);
        ASSERT_TRUE(a->waitForStarted() && b->waitForStarted());
        // Read while the children are still known as running, because QProcess gives 0 once the
        // end of the process has been noticed.
        const qint64 nPidA = a->processId();
        const qint64 nPidB = b->processId();
        ASSERT_TRUE(a->waitForFinished(20000));
        ASSERT_TRUE(b->waitForFinished(20000));
        const QString sA = QString::fromLocal8Bit(a->readAllStandardOutput());
        const QString sB = QString::fromLocal8Bit(b->readAllStandardOutput());
        const bool bAOwns = sA.contains(QStringLiteral("OWNER\n"));
        // Unequal means exactly one of the two owns the channel; two owners fail here as well as
        // none.
        EXPECT_NE(bAOwns, sB.contains(QStringLiteral("OWNER\n"))) << sA.toStdString() << sB.toStdString();
        const QString &sOwner = bAOwns ? sA : sB;
        EXPECT_TRUE((bAOwns ? sB : sA).contains(QStringLiteral("SENT\n")));
        EXPECT_TRUE(sOwner.contains(QStringLiteral("GOT from %1\n").arg(bAOwns ? nPidB : nPidA)))
            << sOwner.toStdString();
    }
}

TEST_F(MailslotProcesses, AKilledOwnersChannelIsTakenOver)
{
    const QString sName = QStringLiteral("_Velq_DOVRA#Killed");
    auto owner = Child(sName, 30000);
    QByteArray output;
    // Output may arrive in pieces, so it is gathered until the line is complete. The child is
    // given 30 seconds to wait, which keeps it alive and owning when the signal comes.
    while (!output.contains("OWNER\n") && owner->waitForReadyRead(10000))
        output += owner->readAllStandardOutput();
    ASSERT_TRUE(output.contains("OWNER\n")) << output.toStdString();
    ::kill(pid_t(owner->processId()), SIGKILL);
    // SIGKILL leaves the child no chance to clean up, so its socket file may remain. The wait
    // makes sure the process is really gone before the name is claimed.
    ASSERT_TRUE(owner->waitForFinished(10000));
    TMailslot next;
    next.SetMailslot(sName);
    // Throws if the name still counts as owned, which fails the test before the next check.
    next.SetActive(true);
    EXPECT_TRUE(next.Active());
}

} // namespace
