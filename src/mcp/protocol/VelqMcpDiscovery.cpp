/*
 * Publishes running instances as one JSON file per process id in a per-user discovery folder, and
 * reads them back. WriteEntry serialises an instance through CreateJson and renames the finished
 * file into place. CreateInstanceList takes the opposite path: it opens each file, fills an
 * instance through LoadFromJson, probes its socket, and keeps those that answer, newest activation
 * first. Entry file names and socket names both derive from the process id, so writer and reader
 * need no other agreement. PreparePipeDir makes the socket folder, which is separate from the
 * discovery folder.
 */
#include "VelqMcpDiscovery.h"

#include "VelqMcpSocketSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Entry files are a few hundred bytes; anything far larger is not ours.
constexpr qint64 kMaxEntrySize = 1024 * 1024;

QString EnvPath(const char *szName)
{
    // An unset variable and one set to nothing both come back empty, which is what the callers
    // test before falling back to their default folder.
    return QFile::decodeName(qgetenv(szName));
}

} // namespace

QString McpDateTimeToIso8601(TDateTime dtLocal)
{
    // The offset is the one in force at this date, not today's, so summer and winter times each
    // carry their own.
    const QDateTime dt = DateTimeToQDateTime(dtLocal, Qt::LocalTime);
    QString s = dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    const int nOffset = dt.offsetFromUtc();
    if (nOffset == 0)
        return s + QLatin1Char('Z');
    // Seconds become minutes and the sign is added separately, so negative offsets split
    // correctly: -12600 gives 210 minutes, which is written as "-03:30".
    const int nAbs = std::abs(nOffset) / 60;
    return s + (nOffset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        + QStringLiteral("%1:%2").arg(nAbs / 60, 2, 10, QLatin1Char('0')).arg(nAbs % 60, 2, 10, QLatin1Char('0'));
}

TDateTime McpIso8601ToDateTime(const QString &sText)
{
    // Qt alone takes forms such as "2025/01/02" as well.
    static const QRegularExpression kIso(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(:\d{2}(\.\d{1,9})?)?(Z|[+-]\d{2}(:?\d{2})?)?$)"));
    // The pattern runs first and Qt parses only what passes it; a text of the right shape with an
    // impossible date, such as month 13, still fails in the isValid check below. A text without an
    // offset is taken as local time.
    const QDateTime dt = kIso.match(sText).hasMatch() ? QDateTime::fromString(sText, Qt::ISODateWithMs) : QDateTime();
    if (!dt.isValid())
        throw EConvertError(QStringLiteral("'%1' is not a valid ISO 8601 date and time").arg(sText));
    return QDateTimeToDateTime(dt.toLocalTime());
}

// --- Instance ----------------------------------------------------------------

QString TVelqMcpInstance::WorkspaceId() const
{
    return m_sWorkspace.isEmpty() ? QStringLiteral("default") : m_sWorkspace;
}

QString TVelqMcpInstance::InstanceId() const
{
    return WorkspaceId() + QLatin1Char(':') + QString::number(m_nPid);
}

QString TVelqMcpInstance::DisplayName() const
{
    if (!m_sCaption.isEmpty())
        return m_sCaption;
    return m_sAppShortName + QStringLiteral(" (PID ") + QString::number(m_nPid) + QLatin1Char(')');
}

TMcpJson TVelqMcpInstance::CreateJson() const
{
    TMcpJson json = TMcpJson::Object();
    json.Insert(QStringLiteral("pid"), m_nPid);
    json.Insert(QStringLiteral("pipeName"), m_sPipeName);
    json.Insert(QStringLiteral("workspace"), m_sWorkspace);
    json.Insert(QStringLiteral("appShortName"), m_sAppShortName);
    json.Insert(QStringLiteral("caption"), m_sCaption);
    json.Insert(QStringLiteral("version"), m_sVersion);
    json.Insert(QStringLiteral("portable"), m_bPortable);
    json.Insert(QStringLiteral("startedAt"), McpDateTimeToIso8601(m_dtStarted));
    json.Insert(QStringLiteral("lastActivatedAt"), McpDateTimeToIso8601(m_dtLastActivated));
    json.Insert(QStringLiteral("connections"), TMcpJson(m_ssConnections));
    return json;
}

void TVelqMcpInstance::LoadFromJson(const TMcpJson &Json)
{
    // A missing, fractional or out-of-range pid reads as 0, so the cast cannot cut a larger number
    // down to some other process's id.
    m_nPid = static_cast<quint32>(Json[QStringLiteral("pid")].ToInteger(0, 0, 0xFFFFFFFFLL));
    m_sPipeName = Json[QStringLiteral("pipeName")].ToString();
    m_sWorkspace = Json[QStringLiteral("workspace")].ToString();
    m_sAppShortName = Json[QStringLiteral("appShortName")].ToString();
    m_sCaption = Json[QStringLiteral("caption")].ToString();
    m_sVersion = Json[QStringLiteral("version")].ToString();
    m_bPortable = Json[QStringLiteral("portable")].ToBool();
    const QString sStarted = Json[QStringLiteral("startedAt")].ToString();
    m_dtStarted = sStarted.isEmpty() ? 0 : McpIso8601ToDateTime(sStarted);
    const QString sActivated = Json[QStringLiteral("lastActivatedAt")].ToString();
    // An entry without an activation time counts as activated when it started, so it still sorts
    // sensibly in SortByLastActivated. The start time has to be read first.
    m_dtLastActivated = sActivated.isEmpty() ? m_dtStarted : McpIso8601ToDateTime(sActivated);
    m_ssConnections.clear();
    for (const TMcpJson &item : Json[QStringLiteral("connections")].Items())
        if (item.IsString())
            m_ssConnections.append(item.ToString());
    // The fallback name is built from m_nPid, so this must stay after the pid has been read.
    if (m_sPipeName.isEmpty())
        m_sPipeName = TVelqMcpDiscovery::GetPipeName(m_nPid);
}

QString TVelqMcpInstance::GetSummaryText() const
{
    const QString sConnections = m_ssConnections.isEmpty() ? QStringLiteral("(接続済みの接続はありません)")
                                                           : m_ssConnections.join(QStringLiteral(", "));
    const QString sActivated =
        DateTimeToQDateTime(m_dtLastActivated, Qt::LocalTime).toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    // One arg call with all eight texts fills the markers in a single pass. Chained calls would
    // also replace a "%1" that happens to stand in a caption or connection name.
    return QStringLiteral("id=%1  workspace=%2  pid=%3  \"%4\"  %5%6  connections: %7  lastActivated: %8")
        .arg(InstanceId(), WorkspaceId(), QString::number(m_nPid), DisplayName(), m_sAppShortName,
             m_bPortable ? QStringLiteral(" [ポータブル]") : QString(), sConnections, sActivated);
}

// --- Instance list -----------------------------------------------------------

TVelqMcpInstance *TVelqMcpInstanceList::Add(std::unique_ptr<TVelqMcpInstance> Instance)
{
    // The list owns the instance. The returned pointer stays good when the list grows or is
    // sorted, because only the owning pointers move, not the objects.
    m_Items.push_back(std::move(Instance));
    return m_Items.back().get();
}

TVelqMcpInstance *TVelqMcpInstanceList::FindByInstanceId(const QString &sInstanceId) const
{
    for (const auto &inst : m_Items)
        if (inst->InstanceId().compare(sInstanceId, Qt::CaseInsensitive) == 0)
            return inst.get();
    return nullptr;
}

TVelqMcpInstance *TVelqMcpInstanceList::FindByPid(quint32 nPid) const
{
    for (const auto &inst : m_Items)
        if (inst->Pid() == nPid)
            return inst.get();
    return nullptr;
}

static bool MatchesWorkspace(const TVelqMcpInstance &inst, const QString &sWorkspace)
{
    // The default workspace has an empty name but the id "default", so both an empty text and
    // "default" find it, in any letter case.
    return inst.WorkspaceId().compare(sWorkspace, Qt::CaseInsensitive) == 0
        || inst.Workspace().compare(sWorkspace, Qt::CaseInsensitive) == 0;
}

TVelqMcpInstance *TVelqMcpInstanceList::FindByWorkspace(const QString &sWorkspace, bool &bAmbiguous) const
{
    bAmbiguous = false;
    TVelqMcpInstance *found = nullptr;
    for (const auto &inst : m_Items) {
        if (!MatchesWorkspace(*inst, sWorkspace))
            continue;
        // A second match ends the search with null, so a caller never gets an arbitrary one of
        // several instances; bAmbiguous tells this case from no match at all.
        if (found) {
            bAmbiguous = true;
            return nullptr;
        }
        found = inst.get();
    }
    return found;
}

void TVelqMcpInstanceList::SortByLastActivated()
{
    // Instances with equal times keep their previous order, so repeated listings do not shuffle
    // them.
    std::stable_sort(m_Items.begin(), m_Items.end(),
                     [](const auto &a, const auto &b) { return a->LastActivated() > b->LastActivated(); });
}

QString TVelqMcpInstanceList::GetSummaryText(const QString &sSelectedId) const
{
    QString s;
    int n = 0;
    for (const auto &inst : m_Items) {
        // The number goes in first because it cannot contain a marker; the summary is free text
        // and is therefore filled in last.
        s += QStringLiteral("[%1] %2").arg(++n).arg(inst->GetSummaryText());
        if (!sSelectedId.isEmpty() && inst->InstanceId().compare(sSelectedId, Qt::CaseInsensitive) == 0)
            s += QStringLiteral(" <= 選択中");
        s += QStringLiteral("\r\n");
    }
    return s;
}

// --- Discovery ---------------------------------------------------------------

QString TVelqMcpDiscovery::GetDiscoveryDir()
{
    QString sBase = EnvPath("XDG_DATA_HOME");
    if (sBase.isEmpty())
        sBase = QDir::homePath() + QStringLiteral("/.local/share");
    // cleanPath drops a trailing slash of the variable, so "/data/" and "/data" give the same
    // folder.
    return QDir::cleanPath(sBase) + QStringLiteral("/dovrakel/Velq_MCP/");
}

QString TVelqMcpDiscovery::GetEntryFileName(quint32 nPid)
{
    return GetDiscoveryDir() + QString::number(nPid) + QStringLiteral(".json");
}

// The user's runtime folder, or a folder of the user's own in the shared
// temp folder.
static QString PipeRootDir(bool *pbShared = nullptr)
{
    QString sRun = EnvPath("XDG_RUNTIME_DIR");
    // Tells PreparePipeDir that the root lies in the temp folder and has to be secured as well,
    // not just the folder below it.
    if (pbShared)
        *pbShared = sRun.isEmpty();
    if (sRun.isEmpty())
        sRun = QDir::tempPath() + QStringLiteral("/dovrakel-") + QString::number(::getuid());
    return QDir::cleanPath(sRun);
}

QString TVelqMcpDiscovery::GetPipeDir()
{
    return PipeRootDir() + QStringLiteral("/dovrakel");
}

bool TVelqMcpDiscovery::PreparePipeDir(int *pnErrno)
{
    bool bShared = false;
    const QString sRoot = PipeRootDir(&bShared);
    // In the shared temp folder anyone may have made the name first.
    if (bShared && !EnsurePrivateFolder(sRoot, pnErrno))
        return false;
    // With XDG_RUNTIME_DIR set, this is the only folder created or checked; the root itself is
    // left alone.
    return EnsurePrivateFolder(GetPipeDir(), pnErrno);
}

QString TVelqMcpDiscovery::GetPipeName(quint32 nPid)
{
    return GetPipeDir() + QStringLiteral("/Velq.MCP.") + QString::number(nPid);
}

bool TVelqMcpDiscovery::IsInstanceAlive(const TVelqMcpInstance &Instance)
{
    const QString sPipe = Instance.PipeName().isEmpty() ? GetPipeName(Instance.Pid()) : Instance.PipeName();
    // Any probe result other than an answer counts as not alive, even while the process is still
    // running.
    return ProbeLocalSocket(sPipe) == mspAnswers;
}

bool TVelqMcpDiscovery::IsProcessRunning(quint32 nPid)
{
    // kill treats 0 and negative ids as process groups. A value above the pid_t range would turn
    // negative in the cast, so both are turned away here.
    if (nPid == 0 || nPid > static_cast<quint32>(std::numeric_limits<pid_t>::max()))
        return false;
    // Signal 0 delivers nothing and only checks that the process exists.
    if (::kill(static_cast<pid_t>(nPid), 0) == 0)
        return true;
    return errno != ESRCH; // EPERM: a process of another user
}

// The entry of one file, or null when it is no readable entry of ours.
static std::unique_ptr<TVelqMcpInstance> LoadEntryFile(const QString &sPath)
{
    const QByteArray path = QFile::encodeName(sPath);
    // O_NOFOLLOW refuses a symbolic link in place of the entry, and O_NONBLOCK keeps the open from
    // hanging on a FIFO before its type is checked below.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    QFile file;
    // On success the QFile owns the descriptor and closes it on each later return; on failure it
    // is still ours to close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    struct stat st {};
    // The checks use the open descriptor, not the path, so they apply to the very file that is
    // read even if the name is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid() || st.st_size > kMaxEntrySize)
        return nullptr;
    QByteArray data = file.read(kMaxEntrySize + 1);
    // WriteEntry puts this UTF-8 byte order mark in front, and it is no part of the JSON text.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    TMcpJson json;
    if (!TMcpJson::TryParse(data, json) || !json.IsObject())
        return nullptr;
    auto inst = std::make_unique<TVelqMcpInstance>();
    try {
        inst->LoadFromJson(json);
    } catch (const EVelqError &) {
        return nullptr;
    }
    return inst;
}

std::unique_ptr<TVelqMcpInstanceList> TVelqMcpDiscovery::CreateInstanceList(const QString &sWorkspaceFilter)
{
    auto list = std::make_unique<TVelqMcpInstanceList>();
    const QDir dir(GetDiscoveryDir());
    if (!dir.exists())
        return list;
    const QStringList files = dir.entryList({ QStringLiteral("*.json") }, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &sName : files) {
        const QString sPath = dir.filePath(sName);
        std::unique_ptr<TVelqMcpInstance> inst = LoadEntryFile(sPath);
        if (!inst)
            continue;
        // Liveness comes before the filter, so stale entries of other workspaces are cleaned up
        // too. An instance that does not answer but whose process still runs is left out of the
        // list while its file stays.
        if (IsInstanceAlive(*inst)) {
            if (sWorkspaceFilter.isEmpty() || MatchesWorkspace(*inst, sWorkspaceFilter))
                list->Add(std::move(inst));
        } else if (!IsProcessRunning(inst->Pid())) {
            QFile::remove(sPath); // a stale entry of an ended program; a failure is left for the next listing
        }
    }
    list->SortByLastActivated();
    return list;
}

void TVelqMcpDiscovery::WriteEntry(TVelqMcpInstance &Instance)
{
    const QString sDir = GetDiscoveryDir();
    if (!EnsurePrivateFolder(sDir))
        throw EVelqMcpDiscoveryError(QStringLiteral("ディスカバリフォルダ \"%1\" を作成できませんでした。").arg(sDir));
    // Must come before CreateJson so that the entry holds the name. The caller's instance is
    // changed and keeps it.
    if (Instance.PipeName().isEmpty())
        Instance.SetPipeName(GetPipeName(Instance.Pid()));
    const QString sEntry = GetEntryFileName(Instance.Pid());
    const QByteArray entry = QFile::encodeName(sEntry);
    // The temporary file sits in the same folder, as rename needs one file system, and its
    // ".json.tmp" ending keeps it out of the "*.json" listing.
    const QByteArray temp = entry + ".tmp";
    const QByteArray data = QByteArray("\xEF\xBB\xBF") + Instance.CreateJson().ToJsonBytes();

    ::unlink(temp.constData());
    bool bOk = false;
    // O_EXCL demands a new file, so a leftover of the same name has to be unlinked first.
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        const char *p = data.constData();
        qsizetype nLeft = data.size();
        bOk = true;
        while (nLeft > 0) {
            // write may take only part of the data, so the loop moves on by what was accepted and
            // repeats an interrupted call.
            const ssize_t n = ::write(fd, p, static_cast<size_t>(nLeft));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                bOk = false;
                break;
            }
            p += n;
            nLeft -= n;
        }
        // close stands first in the condition so that it also runs after a failed write; its own
        // failure counts as a failed write too.
        bOk = ::close(fd) == 0 && bOk;
        // The rename swaps the whole entry at once: a reader sees the old content or the new, not
        // a half-written file.
        bOk = bOk && ::rename(temp.constData(), entry.constData()) == 0;
    }
    if (!bOk) {
        ::unlink(temp.constData());
        throw EVelqMcpDiscoveryError(QStringLiteral("ディスカバリファイル \"%1\" を書き出せませんでした。").arg(sEntry));
    }
}

void TVelqMcpDiscovery::DeleteEntry(quint32 nPid)
{
    const QString sEntry = GetEntryFileName(nPid);
    QFile file(sEntry);
    // An entry that is already gone is no error, so deleting twice is harmless.
    if (file.exists() && !file.remove())
        throw EFileError(QStringLiteral("Cannot delete the file \"%1\": %2").arg(sEntry, file.errorString()));
}
