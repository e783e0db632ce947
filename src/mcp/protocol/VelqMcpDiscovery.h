#pragma once

#include "McpJson.h"
#include "core/DateTimeUtils.h"
#include "core/VelqError.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// A discovery folder or entry file that cannot be written.
class EVelqMcpDiscoveryError : public EVelqError
{
public:
    using EVelqError::EVelqError;
};

// One running main program whose MCP service is on: the content of its
// discovery entry and of its "getInfo" answer.
class TVelqMcpInstance
{
public:
    quint32 Pid() const { return m_nPid; }
    void SetPid(quint32 nPid) { m_nPid = nPid; }
    const QString &PipeName() const { return m_sPipeName; }
    void SetPipeName(const QString &s) { m_sPipeName = s; }
    const QString &Workspace() const { return m_sWorkspace; }
    void SetWorkspace(const QString &s) { m_sWorkspace = s; }
    const QString &AppShortName() const { return m_sAppShortName; }
    void SetAppShortName(const QString &s) { m_sAppShortName = s; }
    const QString &Caption() const { return m_sCaption; }
    void SetCaption(const QString &s) { m_sCaption = s; }
    const QString &Version() const { return m_sVersion; }
    void SetVersion(const QString &s) { m_sVersion = s; }
    bool Portable() const { return m_bPortable; }
    void SetPortable(bool b) { m_bPortable = b; }
    TDateTime Started() const { return m_dtStarted; }
    void SetStarted(TDateTime dt) { m_dtStarted = dt; }
    TDateTime LastActivated() const { return m_dtLastActivated; }
    void SetLastActivated(TDateTime dt) { m_dtLastActivated = dt; }
    const QStringList &Connections() const { return m_ssConnections; }
    QStringList &Connections() { return m_ssConnections; }

    // m_sWorkspace, or "default" for the default workspace.
    QString WorkspaceId() const;
    // WorkspaceId ":" pid, e.g. default:4312.
    QString InstanceId() const;
    // The caption, else the short name and the process id.
    QString DisplayName() const;

    void Assign(const TVelqMcpInstance &Instance) { *this = Instance; }
    TMcpJson CreateJson() const;
    // Missing or null members read as 0, empty or false; a date text that is
    // not ISO 8601 raises EConvertError.
    void LoadFromJson(const TMcpJson &Json);
    QString GetSummaryText() const;

private:
    quint32 m_nPid = 0;
    QString m_sPipeName;
    QString m_sWorkspace;
    QString m_sAppShortName;
    QString m_sCaption;
    QString m_sVersion;
    bool m_bPortable = false;
    TDateTime m_dtStarted = 0;
    TDateTime m_dtLastActivated = 0;
    QStringList m_ssConnections;
};

class TVelqMcpInstanceList
{
public:
    TVelqMcpInstance *Add(std::unique_ptr<TVelqMcpInstance> Instance);
    qsizetype Count() const { return static_cast<qsizetype>(m_Items.size()); }
    TVelqMcpInstance *operator[](qsizetype i) const { return m_Items[static_cast<size_t>(i)].get(); }

    TVelqMcpInstance *FindByInstanceId(const QString &sInstanceId) const;
    TVelqMcpInstance *FindByPid(quint32 nPid) const;
    // Null with bAmbiguous set when more than one instance serves the
    // workspace.
    TVelqMcpInstance *FindByWorkspace(const QString &sWorkspace, bool &bAmbiguous) const;
    void SortByLastActivated();
    // One numbered line per instance, CR LF after each.
    QString GetSummaryText(const QString &sSelectedId) const;

private:
    std::vector<std::unique_ptr<TVelqMcpInstance>> m_Items;
};

// The discovery folder and the pipe names of running instances.
class TVelqMcpDiscovery
{
public:
    // "$XDG_DATA_HOME/dovrakel/Velq_MCP/" (with the trailing slash).
    static QString GetDiscoveryDir();
    static QString GetEntryFileName(quint32 nPid);
    // The folder of the pipe sockets: "$XDG_RUNTIME_DIR/dovrakel", else
    // "<temp>/dovrakel-<uid>/dovrakel".
    static QString GetPipeDir();
    static QString GetPipeName(quint32 nPid);
    // Creates the folder of GetPipeName private to this user (0700, no
    // link, owned), the shared temp folder's "dovrakel-<uid>" included.
    // False with an errno-style code when that cannot be ensured.
    static bool PreparePipeDir(int *pnErrno = nullptr);

    // Whether a server answers on the instance's socket.
    static bool IsInstanceAlive(const TVelqMcpInstance &Instance);
    static bool IsProcessRunning(quint32 nPid);

    // The live instances of the folder, newest activation first; entries of
    // ended processes are deleted, everything unreadable is skipped.
    static std::unique_ptr<TVelqMcpInstanceList> CreateInstanceList(const QString &sWorkspaceFilter);
    // Replaces the entry atomically; raises EVelqMcpDiscoveryError.
    static void WriteEntry(TVelqMcpInstance &Instance);
    // Raises EFileError when an existing entry cannot be deleted.
    static void DeleteEntry(quint32 nPid);
};

// "yyyy-mm-ddThh:nn:ss.zzz" with the local offset ("+09:00", or "Z").
QString McpDateTimeToIso8601(TDateTime dtLocal);
// Local time of such a text; raises EConvertError for a bad one.
TDateTime McpIso8601ToDateTime(const QString &sText);
