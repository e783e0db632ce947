/*
 * Exercises how running instances announce themselves through JSON entry files and local sockets,
 * and how a reader finds them again. The tests write entries in a TMcpTestEnv, put listening
 * sockets at the matching pipe names, then list, search and probe. An entry is listed when its
 * socket answers; without one, the process id decides whether the file is deleted or just passed
 * over. The remaining tests cover failed writes, reading during rewrites and the checks on the
 * socket folder.
 */
#include "mcp/protocol/VelqMcpDiscovery.h"
#include "mcp/protocol/VelqMcpSocketSupport.h"
#include "support/McpTestEnv.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// Switches the zone of the whole process for one scope, so that local times in the expected texts
// do not depend on the machine. The earlier value must be captured before the constructor body
// overwrites TZ, which the member initialisers ensure.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char *szZone) : m_bHad(qEnvironmentVariableIsSet("TZ")), m_Old(qgetenv("TZ"))
    {
        ::setenv("TZ", szZone, 1);
        ::tzset();
    }
    ~ScopedTimeZone()
    {
        // An unset TZ and an empty one mean different things to the C library, hence the separate
        // flag rather than a test for an empty value.
        if (m_bHad)
            ::setenv("TZ", m_Old.constData(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    bool m_bHad;
    QByteArray m_Old;
};

// A socket that listens without ever accepting: enough for the liveness test.
class FakeListener
{
public:
    // The kernel completes connections into the backlog of 16 without an accept, so a probe sees
    // an answering peer although nobody serves it.
    explicit FakeListener(const QString &sPath)
    {
        QDir().mkpath(QFileInfo(sPath).absolutePath());
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zero-filling leaves a terminating null after the copied path.
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(sPath);
        std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        EXPECT_EQ(::listen(m_fd, 16), 0);
    }
    // Closing does not unlink the socket file. The path stays behind with nobody listening, which
    // is the state the refused probe needs.
    ~FakeListener() { ::close(m_fd); }

private:
    int m_fd = -1;
};

// Uses one time for both start and activation; tests that depend on list order vary just this
// argument.
TVelqMcpInstance MakeInstance(quint32 nPid, const QString &sWorkspace, TDateTime dtActivated)
{
    TVelqMcpInstance inst;
    inst.SetPid(nPid);
    inst.SetWorkspace(sWorkspace);
    inst.SetAppShortName(QStringLiteral("Velq"));
    inst.SetStarted(dtActivated);
    inst.SetLastActivated(dtActivated);
    return inst;
}

// Gives empty bytes when the file cannot be opened, so a missing file fails the comparison or the
// parse in the caller.
QByteArray ReadFile(const QString &sPath)
{
    QFile f(sPath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString &sPath, const QByteArray &data)
{
    QFile f(sPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

} // namespace

TEST(VelqMcpDiscovery, EntryIsExactAndReadsBack)
{
    TMcpTestEnv env;
    TVelqMcpInstance inst = MakeInstance(4312, QString(), EncodeDateTime(2025, 1, 2, 3, 4, 5, 6));
    inst.SetCaption(QStringLiteral("Velq - [Query-1]"));
    inst.SetVersion(QStringLiteral("1.0"));
    // The order given here is kept in the entry and in the summary; it is not sorted to "my",
    // "pg".
    inst.Connections() = QStringList { QStringLiteral("pg"), QStringLiteral("my") };
    {
        // Tokyo has no daylight saving, so the local 03:04:05.006 is written with +09:00.
        ScopedTimeZone tz("Asia/Tokyo");
        TVelqMcpDiscovery::WriteEntry(inst);
        const QString sPipe = TVelqMcpDiscovery::GetPipeName(4312);
        EXPECT_EQ(sPipe, env.RuntimeDir() + QStringLiteral("/dovrakel/Velq.MCP.4312"));
        EXPECT_EQ(inst.PipeName(), sPipe);
        const QString sEntry = TVelqMcpDiscovery::GetEntryFileName(4312);
        EXPECT_EQ(sEntry, env.DataHome() + QStringLiteral("/dovrakel/Velq_MCP/4312.json"));
        // The file starts with the UTF-8 byte order mark. It is a separate ordinary literal
        // because a raw string would not interpret the \x escapes.
        EXPECT_EQ(ReadFile(sEntry),
                  "\xEF\xBB\xBF" R"({"pid":4312,"pipeName":")" + sPipe.toUtf8()
                      + R"(","workspace":"","appShortName":"Velq","caption":"Velq - [Query-1]","version":"1.0","portable":false,)"
                        R"("startedAt":"2025-01-02T03:04:05.006+09:00","lastActivatedAt":"2025-01-02T03:04:05.006+09:00","connections":["pg","my"]})");
        // The entry is readable and writable by its owner alone; a group or other bit would
        // survive the mask and fail the comparison.
        EXPECT_EQ(QFile::permissions(sEntry) & 0x7777, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
        // An empty workspace is shown as "default", both alone and in the id, and the milliseconds
        // are dropped.
        EXPECT_EQ(inst.GetSummaryText(),
                  QStringLiteral("id=default:4312  workspace=default  pid=4312  \"Velq - [Query-1]\"  Velq  connections: pg, my  lastActivated: 2025/01/02 03:04:05"));

        TVelqMcpInstance back;
        // Skips the three bytes of the byte order mark, which are not part of the JSON text.
        QByteArray data = ReadFile(sEntry).mid(3);
        back.LoadFromJson(TMcpJson::Parse(data));
        EXPECT_EQ(back.CreateJson(), inst.CreateJson());
    }
    {
        ScopedTimeZone tz("UTC");
        EXPECT_EQ(McpDateTimeToIso8601(EncodeDateTime(2025, 1, 2, 3, 4, 5, 6)), QStringLiteral("2025-01-02T03:04:05.006Z"));
        // The offset is applied on reading: 12:04:05 at +09:00 is 03:04:05 in UTC, the local zone
        // of this block.
        EXPECT_EQ(McpIso8601ToDateTime(QStringLiteral("2025-01-02T12:04:05.006+09:00")), EncodeDateTime(2025, 1, 2, 3, 4, 5, 6));
        EXPECT_THROW(McpIso8601ToDateTime(QStringLiteral("2025/01/02")), EConvertError);
    }

    TVelqMcpInstance other;
    // Members left out of an entry get fallbacks: the pipe name is derived from the pid, and the
    // activation time becomes 0.
    other.LoadFromJson(TMcpJson::Parse(R"({"pid":7,"caption":""})"));
    EXPECT_EQ(other.DisplayName(), QStringLiteral(" (PID 7)"));
    EXPECT_EQ(other.PipeName(), TVelqMcpDiscovery::GetPipeName(7));
    EXPECT_EQ(other.LastActivated(), 0.0);
    other.SetAppShortName(QStringLiteral("Velq"));
    other.SetPortable(true);
    // With an empty caption the quoted part falls back to the display name, and an empty
    // connection list is replaced by a placeholder text.
    EXPECT_TRUE(other.GetSummaryText().contains(QStringLiteral("\"Velq (PID 7)\"  Velq [ポータブル]  connections: (接続済みの接続はありません)  ")));
}

TEST(VelqMcpDiscovery, ReaderNeverSeesAPartialEntry)
{
    TMcpTestEnv env;
    TVelqMcpInstance inst = MakeInstance(99, QString(), Now());
    TVelqMcpDiscovery::WriteEntry(inst);
    std::atomic<bool> bDone { false };
    std::atomic<int> nBad { 0 };
    // Reads in a tight loop while the main thread rewrites the same entry 1000 times. The first
    // write happens before the thread starts, so a missing file is never a legitimate result here.
    std::thread reader([&] {
        const QString sEntry = TVelqMcpDiscovery::GetEntryFileName(99);
        while (!bDone) {
            TMcpJson json;
            // An absent or empty file parses as a failure too, so this also counts moments in
            // which the entry vanished, not just truncated ones.
            if (!TMcpJson::TryParse(ReadFile(sEntry).mid(3), json) || !json.IsObject())
                ++nBad;
        }
    });
    for (int i = 0; i < 1000; ++i) {
        // The length runs from 0 to 49, so successive entries differ in size and a leftover tail
        // or a short write would break the JSON.
        inst.SetCaption(QString(i % 50, QLatin1Char('c')));
        TVelqMcpDiscovery::WriteEntry(inst);
    }
    bDone = true;
    reader.join();
    EXPECT_EQ(nBad, 0);
}

TEST(VelqMcpDiscovery, ListingKeepsLiveEntriesDeletesStaleOnesAndSkipsTheRest)
{
    TMcpTestEnv env;
    const TDateTime t0 = EncodeDateTime(2025, 1, 1, 0, 0, 0, 0);
    // The activation times are out of step with the pids: 200 is newest, then 300, 100 and finally
    // 400 with no time at all. The list order below can therefore come only from the times.
    TVelqMcpInstance a = MakeInstance(100, QStringLiteral("work"), t0 + 1);
    TVelqMcpInstance b = MakeInstance(200, QStringLiteral("work"), t0 + 3);
    TVelqMcpInstance c = MakeInstance(300, QString(), t0 + 2);
    TVelqMcpInstance d = MakeInstance(400, QStringLiteral("Default"), 0);
    for (TVelqMcpInstance *inst : { &a, &b, &c, &d })
        TVelqMcpDiscovery::WriteEntry(*inst);
    // The listeners must stay alive until the lists have been created, as each listing probes the
    // sockets.
    FakeListener la(a.PipeName()), lb(b.PipeName()), lc(c.PipeName()), ld(d.PipeName());

    // A dead process without a socket, and a running one (pid 1) without.
    TVelqMcpInstance dead = MakeInstance(0x7FFFFFF0, QString(), t0);
    // This entry separates two cases: no socket but a living process means the file is kept and
    // merely not listed.
    TVelqMcpInstance init = MakeInstance(1, QString(), t0);
    TVelqMcpDiscovery::WriteEntry(dead);
    TVelqMcpDiscovery::WriteEntry(init);

    // Files that are no entries: skipped, never deleted.
    const QString sDir = TVelqMcpDiscovery::GetDiscoveryDir();
    const QStringList junk { QStringLiteral("array.json"), QStringLiteral("bad.json"), QStringLiteral("date.json"), QStringLiteral("note.txt") };
    WriteFile(sDir + junk[0], "[]");
    WriteFile(sDir + junk[1], "{\"pid\":");
    WriteFile(sDir + junk[2], R"({"pid":1,"startedAt":"yesterday"})");
    WriteFile(sDir + junk[3], R"({"pid":1})");
    // A copy of a live entry that belongs to another user.
    if (::getuid() == 0) {
        // Giving a file away needs root, so this case is set up just then. It repeats pid 300, so
        // reading it would raise the count to five.
        QFile::copy(TVelqMcpDiscovery::GetEntryFileName(300), sDir + QStringLiteral("foreign.json"));
        ASSERT_EQ(::chown(QFile::encodeName(sDir + QStringLiteral("foreign.json")).constData(), 65534, 65534), 0);
    }
    // A link to a live entry must not be read.
    ASSERT_TRUE(QFile::link(TVelqMcpDiscovery::GetEntryFileName(300), sDir + QStringLiteral("link.json")));

    auto list = TVelqMcpDiscovery::CreateInstanceList(QString());
    // Four of the files qualify: neither the two entries without sockets, the junk, the foreign
    // copy nor the link adds to the count.
    ASSERT_EQ(list->Count(), 4);
    EXPECT_EQ((*list)[0]->Pid(), 200u);
    EXPECT_EQ((*list)[1]->Pid(), 300u);
    EXPECT_EQ((*list)[2]->Pid(), 100u);
    EXPECT_EQ((*list)[3]->Pid(), 400u);
    EXPECT_FALSE(QFile::exists(TVelqMcpDiscovery::GetEntryFileName(0x7FFFFFF0)));
    EXPECT_TRUE(QFile::exists(TVelqMcpDiscovery::GetEntryFileName(1)));
    for (const QString &s : junk)
        EXPECT_TRUE(QFile::exists(sDir + s)) << s.toStdString();

    bool bAmbiguous = false;
    // Workspace names match without regard to case, so 100 and 200 both fit. The search then
    // returns null and sets the flag instead of picking one.
    EXPECT_EQ(list->FindByWorkspace(QStringLiteral("WORK"), bAmbiguous), nullptr);
    EXPECT_TRUE(bAmbiguous);
    // The pid in the id settles what the workspace name alone could not.
    EXPECT_EQ(list->FindByInstanceId(QStringLiteral("Work:100"))->Pid(), 100u);
    EXPECT_EQ(list->FindByInstanceId(QStringLiteral("work:200"))->Pid(), 200u);
    EXPECT_EQ(list->FindByPid(300)->InstanceId(), QStringLiteral("default:300"));
    // An empty name finds just the instance without a workspace, while the word "default" also
    // matches the one literally named Default.
    EXPECT_EQ(list->FindByWorkspace(QString(), bAmbiguous)->Pid(), 300u);
    EXPECT_EQ(list->FindByWorkspace(QStringLiteral("default"), bAmbiguous), nullptr);
    EXPECT_TRUE(bAmbiguous); // the default workspace and the one named Default

    auto defaults = TVelqMcpDiscovery::CreateInstanceList(QStringLiteral("DEFAULT"));
    ASSERT_EQ(defaults->Count(), 2);
    EXPECT_EQ((*defaults)[0]->Pid(), 300u);
    EXPECT_EQ((*defaults)[1]->Pid(), 400u);

    const QString sSummary = defaults->GetSummaryText(QStringLiteral("DEFAULT:300"));
    const QStringList lines = sSummary.split(QStringLiteral("\r\n"));
    // Each entry's line ends in CR LF, so two entries split into three parts, the last one empty.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("[1] id=default:300  ")));
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" <= 選択中")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("[2] id=Default:400  ")));
    EXPECT_FALSE(lines[1].contains(QStringLiteral("選択中")));
    EXPECT_TRUE(lines[2].isEmpty());
    EXPECT_EQ(TVelqMcpInstanceList().GetSummaryText(QString()), QString());
}

TEST(VelqMcpDiscovery, MissingFolderAndFailedWrites)
{
    TMcpTestEnv env;
    EXPECT_EQ(TVelqMcpDiscovery::CreateInstanceList(QString())->Count(), 0);

    // A plain file where the folder belongs.
    QDir().mkpath(env.DataHome() + QStringLiteral("/dovrakel"));
    // Creating the folder now fails because its name is already taken by a file.
    WriteFile(env.DataHome() + QStringLiteral("/dovrakel/Velq_MCP"), "x");
    TVelqMcpInstance inst = MakeInstance(5, QString(), Now());
    try {
        TVelqMcpDiscovery::WriteEntry(inst);
        FAIL();
    } catch (const EVelqMcpDiscoveryError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("ディスカバリフォルダ \"%1\" を作成できませんでした。").arg(TVelqMcpDiscovery::GetDiscoveryDir()));
    }
    QFile::remove(env.DataHome() + QStringLiteral("/dovrakel/Velq_MCP"));

    // The entry's place taken by a folder: the rename fails.
    TVelqMcpDiscovery::WriteEntry(inst);
    const QString sEntry = TVelqMcpDiscovery::GetEntryFileName(5);
    const QByteArray old = ReadFile(sEntry);
    QFile::remove(sEntry);
    // The inner folder shows afterwards that the failed write left the existing content alone.
    QDir().mkpath(sEntry + QStringLiteral("/keep"));
    try {
        TVelqMcpDiscovery::WriteEntry(inst);
        FAIL();
    } catch (const EVelqMcpDiscoveryError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("ディスカバリファイル \"%1\" を書き出せませんでした。").arg(sEntry));
    }
    // A failed rename must also clean up the temporary file that was written next to the entry.
    EXPECT_FALSE(QFile::exists(sEntry + QStringLiteral(".tmp")));
    EXPECT_TRUE(QFileInfo(sEntry + QStringLiteral("/keep")).isDir());
    EXPECT_FALSE(old.isEmpty());

    TVelqMcpDiscovery::DeleteEntry(6); // none there: nothing happens
    // A missing entry is ignored, but pid 5's path is now a non-empty folder, and failing to
    // delete that is reported.
    EXPECT_THROW(TVelqMcpDiscovery::DeleteEntry(5), EFileError);
}

TEST(VelqMcpDiscovery, ProcessAndSocketProbes)
{
    TMcpTestEnv env;
    EXPECT_TRUE(TVelqMcpDiscovery::IsProcessRunning(static_cast<quint32>(::getpid())));
    EXPECT_TRUE(TVelqMcpDiscovery::IsProcessRunning(1));
    // This number is far above the highest pid Linux assigns, so no process can have it.
    EXPECT_FALSE(TVelqMcpDiscovery::IsProcessRunning(0x7FFFFFF0));
    const QString sPath = TVelqMcpDiscovery::GetPipeName(42);
    EXPECT_EQ(ProbeLocalSocket(sPath), mspMissing);
    {
        FakeListener listener(sPath);
        EXPECT_EQ(ProbeLocalSocket(sPath), mspAnswers);
    }
    // The listener is gone but its socket file remains, so the result is refused rather than
    // missing.
    EXPECT_EQ(ProbeLocalSocket(sPath), mspRefused);
}

TEST(VelqMcpDiscovery, PipeFolderInTheSharedTempFolderMustBeOurs)
{
    TMcpTestEnv env;
    const bool bHadTmp = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray oldTmp = qgetenv("TMPDIR");
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", QFile::encodeName(env.Path()).constData(), 1);
    // Without XDG_RUNTIME_DIR the pipes move below the temp folder, in a root that carries the
    // user id to keep users apart.
    const QString sRoot = env.Path() + QStringLiteral("/dovrakel-") + QString::number(::getuid());
    EXPECT_EQ(TVelqMcpDiscovery::GetPipeName(5), sRoot + QStringLiteral("/dovrakel/Velq.MCP.5"));

    // Someone else's name in its place: a link is refused.
    QDir().mkpath(env.Path() + QStringLiteral("/elsewhere"));
    ASSERT_TRUE(QFile::link(env.Path() + QStringLiteral("/elsewhere"), sRoot));
    int nErr = 0;
    EXPECT_FALSE(TVelqMcpDiscovery::PreparePipeDir(&nErr));
    // The link points to a real folder, so ENOTDIR shows that the link itself was examined and not
    // followed.
    EXPECT_EQ(nErr, ENOTDIR);
    // Removes the link, not its target, so that a real folder can be created under this name.
    QFile::remove(sRoot);

    ASSERT_TRUE(TVelqMcpDiscovery::PreparePipeDir());
    // The mask covers the group and other bits, which must be clear on the root as well as on the
    // pipe folder inside it.
    for (const QString &sDir : { sRoot, TVelqMcpDiscovery::GetPipeDir() })
        EXPECT_EQ(QFile::permissions(sDir) & 0x0077, 0) << sDir.toStdString();
    if (bHadTmp)
        ::setenv("TMPDIR", oldTmp.constData(), 1);
    else
        ::unsetenv("TMPDIR");
}
