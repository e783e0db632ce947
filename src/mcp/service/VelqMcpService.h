#pragma once

#include "core/DateTimeUtils.h"
#include "core/VelqError.h"
#include "mcp/protocol/VelqMcpDiscovery.h"
#include "mcp/protocol/VelqMcpProtocol.h"
#include "mcp/service/VelqMcpResultSet.h"

#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>

class TVelqMcpPipeServer;
class TVelqMcpSqlExecution;

// The program cannot take the request now (deadline passed, another MCP
// request inside the main thread, closing, a dialog open, ...).
class EVelqMcpBusyError : public EVelqError
{
public:
    using EVelqError::EVelqError;
};

// The named connection definition is not connected.
class EVelqMcpConnectionError : public EVelqError
{
public:
    using EVelqError::EVelqError;
};

// No window, or none of the needed kind, is active.
class EVelqMcpWindowError : public EVelqError
{
public:
    using EVelqError::EVelqError;
};

// The named table was not found or gave no columns.
class EVelqMcpObjectNotFoundError : public EVelqError
{
public:
    using EVelqError::EVelqError;
};

using TVelqMcpCollectInfoProc = std::function<void(TVelqMcpInstance &Instance)>;
using TVelqMcpCollectConnectionsProc = std::function<void(QStringList &Names, QStringList &ConnectionStrings)>;
using TVelqMcpCollectSchemasProc = std::function<void(const QString &Connection, QStringList &List)>;
using TVelqMcpGetCurrentSchemaProc = std::function<QString(const QString &Connection)>;
using TVelqMcpCollectConnectionInfoProc = std::function<void(const QString &Connection, TVelqMcpConnectionInfo &Info)>;
using TVelqMcpOpenSqlEditorProc = std::function<QString(const QString &Connection, const QString &Sql)>;
using TVelqMcpGetValueProc = std::function<QString()>;
using TVelqMcpSetValueProc = std::function<void(const QString &Text)>;
using TVelqMcpCollectTablesProc =
    std::function<void(const QString &Connection, const QString &Schema, TVelqMcpTableInfoList &List)>;
using TVelqMcpCollectColumnsProc =
    std::function<void(const QString &Connection, const QString &Schema, const QString &Table, TVelqMcpColumnInfoList &List)>;
using TVelqMcpCollectIndexesProc =
    std::function<void(const QString &Connection, const QString &Schema, const QString &Table, TVelqMcpIndexInfoList &List)>;
using TVelqMcpCollectForeignKeysProc = std::function<void(const QString &Connection, const QString &Schema,
                                                          const QString &Table, TVelqMcpForeignKeyInfoList &List)>;
using TVelqMcpCollectExplainProc =
    std::function<void(const QString &Connection, const QString &Sql, TVelqMcpExplainNodeList &Nodes)>;
using TVelqMcpCollectSqlErrorProc = std::function<void(TVelqMcpSqlErrorInfo &Info)>;
using TVelqMcpStartSqlProc = std::function<void(TVelqMcpSqlExecution &Execution)>;

// The 21 ways the service reaches the main window's state. Every handler
// runs on the main thread, fills what it is given and refuses by raising.
struct TVelqMcpHandlers
{
    TVelqMcpCollectInfoProc OnCollectInfo;
    TVelqMcpCollectConnectionsProc OnCollectConnections;
    TVelqMcpCollectConnectionsProc OnCollectActiveConnections;
    TVelqMcpCollectSchemasProc OnCollectSchemas;
    TVelqMcpGetCurrentSchemaProc OnGetCurrentSchema;
    TVelqMcpCollectConnectionInfoProc OnCollectConnectionInfo;
    TVelqMcpOpenSqlEditorProc OnOpenSqlEditor;
    TVelqMcpGetValueProc OnGetCurrentConnection;
    TVelqMcpGetValueProc OnGetActiveWindowType;
    TVelqMcpGetValueProc OnGetActiveWindowText;
    TVelqMcpSetValueProc OnSetActiveWindowText;
    TVelqMcpGetValueProc OnGetErSource;
    TVelqMcpSetValueProc OnSetErSource;
    TVelqMcpSetValueProc OnPatchErSource;
    TVelqMcpCollectTablesProc OnCollectTables;
    TVelqMcpCollectColumnsProc OnCollectColumns;
    TVelqMcpCollectIndexesProc OnCollectIndexes;
    TVelqMcpCollectForeignKeysProc OnCollectForeignKeys;
    TVelqMcpCollectExplainProc OnCollectExplain;
    TVelqMcpCollectSqlErrorProc OnCollectSqlError;
    TVelqMcpStartSqlProc OnStartSql;
};

// The main program's MCP service: its discovery entry, its pipe server and
// the dispatcher that answers the bridge's requests. One per process; every
// public operation but DispatchRequest is called on the main thread.
class TVelqMcpService
{
public:
    static constexpr int kTouchWriteSeconds = 5;

    static TVelqMcpService &GetInstance();
    static void ReleaseInstance();

    TVelqMcpService();
    ~TVelqMcpService();
    TVelqMcpService(const TVelqMcpService &) = delete;
    TVelqMcpService &operator=(const TVelqMcpService &) = delete;

    // Replaces every handler at once; allowed while the service runs.
    void SetHandlers(const TVelqMcpHandlers &Handlers);
    TVelqMcpHandlers Handlers() const;

    // Raises EVelqMcpPipeError or EVelqMcpDiscoveryError; stays stopped then.
    void Start();
    void Stop();
    // The main window was activated: keeps the entry fresh. Never raises.
    void Touch();
    bool IsActive() const { return m_bActive; }
    const TVelqMcpInstance &Instance() const { return m_Instance; }

    // One request line in, one response line out. Runs on a connection
    // thread; failures of the request become error answers.
    QString DispatchRequest(const QByteArray &xbLine);
    // Runs proc on the main thread under the deadline and nesting checks and
    // returns when it has run; raises what proc or the checks raised.
    void ExecuteInMainThread(const std::function<void()> &proc);

    // The statement that "getExplain" may hand on (trailing semicolons
    // removed), or false with the refusal in sMessage.
    static bool CheckExplainStatement(const QString &sSql, QString &sStatement, QString &sMessage);

    // Test settings: the clock of the entry's times, the idle time of pipe
    // clients, the folder of the two documents and the expected peer uid.
    void SetClock(std::function<TDateTime()> fnNow) { m_fnNow = std::move(fnNow); }
    void SetIdleTimeout(int nMilliseconds) { m_nIdleTimeout = nMilliseconds; }
    void SetProgramFolder(const QString &sFolder) { m_sProgramFolder = sFolder; }
    void SetExpectedPeerUid(qint64 nUid) { m_nExpectedUid = nUid; }
    // A diagnostic trace of every request line as it arrives (set before
    // Start; called on connection threads).
    void SetRequestObserver(std::function<void(const QByteArray &)> fn) { m_fnRequestObserver = std::move(fn); }

    // The deadline of a request with the time-out nTimeout (milliseconds)
    // that arrived at nNow: half the time-out up to 2 s, else the time-out
    // less 1 s, so that the answer reaches the client before it gives up.
    static quint64 ComputeRequestDeadline(qint64 nTimeout, quint64 nNow);

    // The calling thread's request deadline in GetTickCount64 milliseconds;
    // 0 for none.
    static quint64 CurrentDeadline();

    // Starts the run through the start handler and waits for its end on the
    // calling connection thread until nDeadline (tick count); past it the
    // run is cancelled. Raises the run's failure, a refusal or the time-out
    // message that says what may have been left behind.
    void RunSql(const std::shared_ptr<TVelqMcpSqlExecution> &Execution, quint64 nDeadline, int nTimeoutSeconds);
    // Asks the main thread to cancel the run and waits up to 5 s for its end.
    void CancelSql(const std::shared_ptr<TVelqMcpSqlExecution> &Execution);
    static QString BuildTimeoutMessage(const TVelqMcpSqlExecution &Execution, int nTimeoutSeconds);
    // The integer nearest to nSum / nCount, halves to the even one.
    static qint64 RoundHalfEven(qint64 nSum, qint64 nCount);
    // 0 or less: 60; 600 or more: 600.
    static int ClampTimeoutSeconds(int nSeconds);
    // Row-by-row comparison of two digest runs.
    static TMcpJson CreateMcpCompareJson(const TVelqMcpSqlExecution &A, const TVelqMcpSqlExecution &B, bool bOrdered);
    TVelqMcpResultCache &ResultCache() { return m_ResultCache; }

private:
    struct TMainThreadCall;

    TDateTime NowTime() const;
    void UpdateInstanceInfo();
    void WriteDiscoveryEntry();
    TMcpJson CreateInstanceJson();
    // Runs proc on the main thread; bChecked adds the deadline and nesting
    // tests of ExecuteInMainThread.
    void CallInMainThread(const std::function<void()> &proc, bool bChecked);
    void ServeMainThreadCalls();
    void RunMainThreadCall(TMainThreadCall &Call);

    QString RunMethod(const QString &sMethod, int nId, const TMcpJson &Request);
    QString GetConnectionListResultText(int nId, bool bActive);
    QString GetSchemaListResultText(int nId, const TMcpJson &Request);
    QString GetCurrentSchemaResultText(int nId, const TMcpJson &Request);
    QString GetConnectionInfoResultText(int nId, const TMcpJson &Request);
    QString GetOpenSqlEditorResultText(int nId, const TMcpJson &Request);
    QString GetValueResultText(int nId, const TVelqMcpGetValueProc &Handler, const QString &sMember);
    QString GetSetValueResultText(int nId, const TMcpJson &Request, const TVelqMcpSetValueProc &Handler);
    QString GetTableListResultText(int nId, const TMcpJson &Request);
    QString GetColumnListResultText(int nId, const TMcpJson &Request);
    QString GetIndexListResultText(int nId, const TMcpJson &Request);
    QString GetForeignKeyListResultText(int nId, const TMcpJson &Request);
    QString GetExplainResultText(int nId, const TMcpJson &Request);
    QString GetSqlErrorResultText(int nId);
    QString GetFileResultText(int nId, const QString &sFileName, const QString &sMissingFormat);
    QString ExecuteSqlResult(int nId, const TMcpJson &Request);
    QString FetchRowsResult(int nId, const TMcpJson &Request);
    QString BenchmarkSqlResult(int nId, const TMcpJson &Request);
    QString CompareResultsResult(int nId, const TMcpJson &Request);

    TVelqMcpInstance m_Instance;
    std::unique_ptr<TVelqMcpPipeServer> m_PipeServer;
    mutable QMutex m_HandlersLock;
    TVelqMcpHandlers m_Handlers;
    TDateTime m_dtLastWritten = 0;
    TVelqMcpResultCache m_ResultCache;
    std::atomic<bool> m_bActive { false };
    bool m_bInMainThreadCall = false;

    std::unique_ptr<QObject> m_MainThreadContext; // receives the queued wake-ups
    QMutex m_CallsLock;
    std::deque<std::shared_ptr<TMainThreadCall>> m_Calls;

    std::function<TDateTime()> m_fnNow;
    int m_nIdleTimeout;
    QString m_sProgramFolder;
    qint64 m_nExpectedUid;
    std::function<void(const QByteArray &)> m_fnRequestObserver;
};
