/*
 * Answers the JSON request lines that agents send over a local pipe, one answer text for each
 * line. DispatchRequest parses a line, sets the thread's deadline and lets RunMethod pick a
 * builder from a table; most builders fetch their data through a handler that the program
 * registered. Handlers run in the main thread: CallInMainThread queues a call,
 * ServeMainThreadCalls drains the queue, and the asking thread waits for the end or gives up while
 * the call is still queued. SQL methods only start a statement there and then wait for it in their
 * own thread, under a second deadline of their own. Query results go into m_ResultCache for later
 * paging. Start and Stop tie the pipe server, the active flag and the discovery entry together in
 * a fixed order.
 */
#include "VelqMcpService.h"

#include "VelqMcpPipeServer.h"
#include "VelqMcpSqlExecution.h"
#include "core/Logger.h"
#include "core/MainThreadWait.h"
#include "core/TickCount.h"
#include "sql/SqlScanner.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QThread>

#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <unistd.h>

namespace {

// Tick count until which the request handled by this thread must have begun in the main thread; 0
// means no limit. DispatchRequest sets it, CallInMainThread copies it into the call.
thread_local quint64 tl_nRequestDeadline = 0;

std::unique_ptr<TVelqMcpService> g_pService;

// Answer texts shared by several methods; the first one is given where the matching handler is not
// set.
const QString kNoHandler = QStringLiteral("この機能はこのインスタンスでは利用できません。");
const QString kMissingConnection = QStringLiteral("接続定義名 (connection) を指定してください。");
const QString kMissingTable = QStringLiteral("テーブル名 (table_name) を指定してください。");
const QString kMissingSql = QStringLiteral("SQL (sql) を指定してください。");

void LogSwallowed(const QString &sWhere, const std::exception &e)
{
    GlobalLogger().WriteError(QStringLiteral("MCP: %1: %2: %3").arg(sWhere, McpExceptionClassName(e), QString::fromUtf8(e.what())));
}

// Counts every code unit up to U+0020 as blank, so tab, CR and LF belong to it, while the
// ideographic space U+3000 (12288) does not.
bool IsBlank(QChar c)
{
    return c.unicode() <= 32;
}

} // namespace

// One procedure handed from a request thread to the main thread. Queue and caller share ownership,
// so the record stays valid when the caller gives up and leaves before the main thread gets to it.
struct TVelqMcpService::TMainThreadCall
{
    // A call goes from csQueued either to csRunning and csDone or to csAbandoned. Both ways out of
    // csQueued are taken under Lock, so either the main thread takes the call or the caller
    // withdraws it, never both.
    enum TState
    {
        csQueued,
        csRunning,
        csDone,
        csAbandoned
    };

    // Usually captures locals of the waiting caller by reference, so it may run only while that
    // caller still waits.
    std::function<void()> Proc;
    // True adds the deadline and nesting tests just before Proc runs.
    bool bChecked = false;
    // Copied from the caller, since the thread-local value of the main thread is a different one.
    quint64 nDeadline = 0;
    TState State = csQueued;
    // Written before State becomes csDone and read after the caller has seen csDone, so Lock
    // orders the two accesses.
    std::exception_ptr Error;
    std::mutex Lock;
    std::condition_variable Changed;
};

// --- Life --------------------------------------------------------------------

TVelqMcpService &TVelqMcpService::GetInstance()
{
    if (!g_pService)
        g_pService = std::make_unique<TVelqMcpService>();
    return *g_pService;
}

void TVelqMcpService::ReleaseInstance()
{
    // Moved to a local first, so the global pointer is already empty while the destructor stops
    // the server.
    std::unique_ptr<TVelqMcpService> service = std::move(g_pService);
    service.reset();
}

// m_MainThreadContext belongs to the thread that runs this constructor, and CallInMainThread takes
// that thread for the main one. The service must therefore be created in the main thread.
TVelqMcpService::TVelqMcpService()
    : m_MainThreadContext(std::make_unique<QObject>()),
      m_fnNow([] { return Now(); }),
      m_nIdleTimeout(TVelqMcpPipeServer::kDefaultIdleTimeout),
      m_sProgramFolder(QCoreApplication::applicationDirPath()),
      m_nExpectedUid(static_cast<qint64>(::getuid()))
{
    m_Instance.SetPid(static_cast<quint32>(::getpid()));
    // Derived from the process id, which has to be set before this line.
    m_Instance.SetPipeName(TVelqMcpDiscovery::GetPipeName(m_Instance.Pid()));
    m_Instance.SetStarted(NowTime());
    m_Instance.SetLastActivated(m_Instance.Started());
}

TVelqMcpService::~TVelqMcpService()
{
    // Does nothing when the service was never started or has been stopped already.
    Stop();
}

void TVelqMcpService::SetHandlers(const TVelqMcpHandlers &Handlers)
{
    QMutexLocker lock(&m_HandlersLock);
    m_Handlers = Handlers;
}

// Returns a copy, so a handler runs without the lock held and a SetHandlers in the meantime cannot
// take away the function being called.
TVelqMcpHandlers TVelqMcpService::Handlers() const
{
    QMutexLocker lock(&m_HandlersLock);
    return m_Handlers;
}

TDateTime TVelqMcpService::NowTime() const
{
    return m_fnNow();
}

// Lets the handler fill m_Instance in the main thread. The call is unchecked, so it also runs
// inside another call; a std::exception from the handler is logged, and the instance keeps what it
// held by then.
void TVelqMcpService::UpdateInstanceInfo()
{
    const TVelqMcpCollectInfoProc handler = Handlers().OnCollectInfo;
    if (!handler)
        return;
    CallInMainThread(
        [&] {
            try {
                handler(m_Instance);
            } catch (const std::exception &e) {
                LogSwallowed(QStringLiteral("collecting the instance information"), e);
            }
        },
        false);
}

void TVelqMcpService::WriteDiscoveryEntry()
{
    TVelqMcpDiscovery::WriteEntry(m_Instance);
    // Set only after the write: if WriteEntry throws, the old time stays and the next Touch tries
    // again.
    m_dtLastWritten = NowTime();
}

// Refreshes m_Instance and turns it into JSON within one main-thread call, so the request thread
// does not read the instance here while the main thread may be changing it. Without a handler the
// answer holds the values known so far.
TMcpJson TVelqMcpService::CreateInstanceJson()
{
    TMcpJson json;
    const TVelqMcpCollectInfoProc handler = Handlers().OnCollectInfo;
    CallInMainThread(
        [&] {
            if (handler) {
                try {
                    handler(m_Instance);
                } catch (const std::exception &e) {
                    LogSwallowed(QStringLiteral("collecting the instance information"), e);
                }
            }
            json = m_Instance.CreateJson();
        },
        false);
    return json;
}

// Belongs in the main thread: from another thread UpdateInstanceInfo would queue its call while
// m_bActive is still false, and the wait could give up at once with a busy error.
void TVelqMcpService::Start()
{
    if (m_bActive)
        return;
    UpdateInstanceInfo();
    m_PipeServer = std::make_unique<TVelqMcpPipeServer>(m_Instance.PipeName(),
                                                        [this](const QByteArray &xbLine) { return DispatchRequest(xbLine); });
    m_PipeServer->SetIdleTimeout(m_nIdleTimeout);
    m_PipeServer->SetExpectedPeerUid(m_nExpectedUid);
    // Lets the pipe server run queued calls while it waits itself; a request thread that needs the
    // main thread could otherwise not go on during that time.
    m_PipeServer->SetServeWhileWaiting([this] { ServeMainThreadCalls(); });
    // ServeMainThreadCalls leaves its calls in the queue during a foreign wait of the main thread.
    // Their events are used up by then, so a new one has to be posted when the wait ends. It is
    // queued so that the calls run from the event loop and not inside the ending wait.
    SetMainThreadWaitsEndedHook([this] {
        QMetaObject::invokeMethod(m_MainThreadContext.get(), [this] { ServeMainThreadCalls(); }, Qt::QueuedConnection);
    });
    // Active before the first client can be served: waits for the main
    // thread give up once the flag is cleared.
    m_bActive = true;
    // A failure in either step undoes everything set above. When only the discovery entry fails,
    // the server is already running and is destroyed here, so a later Start begins afresh.
    try {
        m_PipeServer->Start();
        WriteDiscoveryEntry();
    } catch (...) {
        m_bActive = false;
        SetMainThreadWaitsEndedHook(nullptr);
        m_PipeServer.reset();
        throw;
    }
}

void TVelqMcpService::Stop()
{
    if (!m_bActive)
        return;
    // Cleared before anything else: queued calls see it within about 20 ms and RunSql within about
    // 100 ms, so request threads leave their waits before the server is stopped.
    m_bActive = false;
    SetMainThreadWaitsEndedHook(nullptr);
    // The entry goes first, so clients no longer find an instance that is about to close. A
    // failure is only logged, because the server must be stopped in any case.
    try {
        TVelqMcpDiscovery::DeleteEntry(m_Instance.Pid());
    } catch (const std::exception &e) {
        LogSwallowed(QStringLiteral("deleting the discovery entry"), e);
    }
    if (m_PipeServer) {
        m_PipeServer->Stop();
        m_PipeServer.reset();
    }
}

// Notes the activation time at once but rewrites the discovery entry only when the last write is
// at least kTouchWriteSeconds old, which keeps frequent activations from causing a file write
// each.
void TVelqMcpService::Touch()
{
    if (!m_bActive)
        return;
    const TDateTime dtNow = NowTime();
    m_Instance.SetLastActivated(dtNow);
    // The difference is a fraction of a day, so it is rounded to milliseconds before the division:
    // 59999.9999 ms becomes 60000 and gives 60 seconds, where plain truncation would give 59.
    const qint64 nSeconds = std::llround((dtNow - m_dtLastWritten) * kMSecsPerDay) / 1000;
    if (nSeconds < kTouchWriteSeconds)
        return;
    try {
        UpdateInstanceInfo();
        // Taken again, as collecting the information may have needed some time.
        m_Instance.SetLastActivated(NowTime());
        WriteDiscoveryEntry();
    } catch (const std::exception &e) {
        LogSwallowed(QStringLiteral("refreshing the discovery entry"), e);
    }
}

// --- Main-thread calls -------------------------------------------------------

quint64 TVelqMcpService::CurrentDeadline()
{
    return tl_nRequestDeadline;
}

// The checked form, for work on behalf of a request: it is refused when the deadline has passed or
// another checked call is still in progress.
void TVelqMcpService::ExecuteInMainThread(const std::function<void()> &proc)
{
    CallInMainThread(proc, true);
}

// Runs one call in the main thread and hands its outcome to the waiting thread. It throws nothing
// from Proc itself; the error travels in Call.Error.
void TVelqMcpService::RunMainThreadCall(TMainThreadCall &Call)
{
    {
        std::lock_guard lock(Call.Lock);
        // Drops a call whose caller has given up. Its Proc refers to locals of a function that has
        // already returned, so it must not run any more.
        if (Call.State != TMainThreadCall::csQueued)
            return;
        // The lock ends with this block and is not held while Proc runs, so the waiting thread can
        // go on looking at State.
        Call.State = TMainThreadCall::csRunning;
    }
    try {
        if (Call.bChecked) {
            // Tested only before the start; once Proc has begun, it runs to its end however long
            // that takes.
            if (Call.nDeadline != 0 && GetTickCount64() > Call.nDeadline)
                throw EVelqMcpBusyError(QStringLiteral(
                    "Kq:SQL Dv-4 が他の処理の途中だったため、要求の期限までに処理を始められませんでした。\r\n要求は実行していません。"));
            // A handler may wait in a way that serves this queue again. A second request would
            // then run in the middle of the first one, so it is refused instead.
            if (m_bInMainThreadCall)
                throw EVelqMcpBusyError(
                    QStringLiteral("Kq:SQL Dv-4 は別の MCP 要求を処理中です。\r\n処理が終わってから、もう一度実行してください。"));
            m_bInMainThreadCall = true;
            // Clears the flag after an exception too; left set, it would make every later checked
            // call fail as nested.
            const auto clear = qScopeGuard([this] { m_bInMainThreadCall = false; });
            Call.Proc();
        } else {
            Call.Proc();
        }
    } catch (...) {
        // Catches every type, since an exception must not escape into the event loop and the
        // waiting thread has to see it.
        Call.Error = std::current_exception();
    }
    std::lock_guard lock(Call.Lock);
    // Set under Lock together with the notification, so the waiter cannot miss it. The waiter may
    // return at once; the caller's shared pointer keeps Call alive until this function has ended.
    Call.State = TMainThreadCall::csDone;
    Call.Changed.notify_all();
}

void TVelqMcpService::ServeMainThreadCalls()
{
    // A wait of the main thread that no MCP call began holds the calls until
    // it ends, as a main thread blocked in it would; one inside a call's own
    // wait is run and refused as nested.
    if (MainThreadWaitDepth() > 0 && !m_bInMainThreadCall)
        return;
    // One event may serve several calls; the events posted for the others then find an empty queue
    // and return.
    for (;;) {
        std::shared_ptr<TMainThreadCall> call;
        {
            // Held only while a call is taken out. Proc may lead back into this function, and
            // other threads may add calls while it runs.
            QMutexLocker lock(&m_CallsLock);
            if (m_Calls.empty())
                return;
            call = std::move(m_Calls.front());
            m_Calls.pop_front();
        }
        RunMainThreadCall(*call);
    }
}

// Runs proc in the main thread and returns only when it has ended, or throws EVelqMcpBusyError
// when it was withdrawn before it began. An exception of proc is thrown again in the calling
// thread.
void TVelqMcpService::CallInMainThread(const std::function<void()> &proc, bool bChecked)
{
    auto call = std::make_shared<TMainThreadCall>();
    call->Proc = proc;
    call->bChecked = bChecked;
    call->nDeadline = tl_nRequestDeadline;
    // In the main thread the call runs directly, as waiting for the queue would block the only
    // thread that empties it. The checks of bChecked still apply.
    if (QThread::currentThread() == m_MainThreadContext->thread()) {
        RunMainThreadCall(*call);
    } else {
        {
            QMutexLocker lock(&m_CallsLock);
            // Added before the event is posted, so the event is sure to find the call.
            m_Calls.push_back(call);
        }
        QMetaObject::invokeMethod(m_MainThreadContext.get(), [this] { ServeMainThreadCalls(); }, Qt::QueuedConnection);
        std::unique_lock lock(call->Lock);
        while (call->State != TMainThreadCall::csDone) {
            if (call->State == TMainThreadCall::csQueued) {
                // Not taken yet: give up once it can no longer be taken in
                // time; a call that runs is awaited to its end.
                if (call->nDeadline != 0 && GetTickCount64() > call->nDeadline) {
                    // Set under the call's lock, so RunMainThreadCall can no longer take it. The
                    // record stays in the queue until it is drained, and is skipped there.
                    call->State = TMainThreadCall::csAbandoned;
                    throw EVelqMcpBusyError(QStringLiteral(
                        "Kq:SQL Dv-4 が他の処理の途中だったため、要求の期限までに処理を始められませんでした。\r\n要求は実行していません。"));
                }
                if (!m_bActive) {
                    call->State = TMainThreadCall::csAbandoned;
                    throw EVelqMcpBusyError(QStringLiteral("Kq:SQL Dv-4 は終了処理中です。"));
                }
            }
            // Wakes every 20 ms because neither the passing of the deadline nor the clearing of
            // m_bActive notifies Changed.
            call->Changed.wait_for(lock, std::chrono::milliseconds(20));
        }
    }
    if (call->Error)
        std::rethrow_exception(call->Error);
}

// --- Dispatcher --------------------------------------------------------------

quint64 TVelqMcpService::ComputeRequestDeadline(qint64 nTimeout, quint64 nNow)
{
    // No timeout from the client means no deadline, which the value 0 stands for throughout.
    if (nTimeout <= 0)
        return 0;
    // Part of the client's time is held back, so that a busy answer can still arrive before the
    // client stops waiting. At tick 100000 a timeout of 1500 gives 100750, one of 30000 gives
    // 129000; at 2000 both formulas hold back 1000.
    if (nTimeout <= 2000)
        return nNow + static_cast<quint64>(nTimeout / 2);
    return nNow + static_cast<quint64>(nTimeout - 1000);
}

// Turns one request line into one answer line. A line that is not JSON is answered with id 0, as
// no id can be read from it. An EVelqError from a method becomes an error answer with the
// request's id; other exceptions go on to the caller.
QString TVelqMcpService::DispatchRequest(const QByteArray &xbLine)
{
    if (m_fnRequestObserver)
        m_fnRequestObserver(xbLine);
    TMcpJson request;
    if (!TMcpJson::TryParse(xbLine, request))
        return TVelqMcpMessage::GetErrorText(0, QStringLiteral("要求を解釈できませんでした。"));
    if (!request.IsObject())
        throw EMcpJsonError(QStringLiteral("要求が JSON オブジェクトではありません。"));
    // The int limits keep the cast from changing the number.
    const int nId = static_cast<int>(
        request[QStringLiteral("id")].ToInteger(0, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    const QString sMethod = request[QStringLiteral("method")].ToString();
    // Half the qint64 range is still far beyond any real timeout, and adding the tick count to it
    // in ComputeRequestDeadline cannot overflow.
    const qint64 nTimeout = request[QStringLiteral("timeout")].ToInteger(0, std::numeric_limits<qint64>::min(),
                                                                         std::numeric_limits<qint64>::max() / 2);
    tl_nRequestDeadline = ComputeRequestDeadline(nTimeout, GetTickCount64());
    // The thread may serve further requests, and the deadline of this one must not reach them,
    // also when a method throws.
    const auto clear = qScopeGuard([] { tl_nRequestDeadline = 0; });
    try {
        return RunMethod(sMethod, nId, request);
    } catch (const EVelqError &e) {
        return TVelqMcpMessage::GetErrorText(nId, e.Message());
    }
}

// Looks the method up by its exact, case-sensitive name and runs its builder. To add a method, add
// a table entry whose builder returns the whole answer text.
QString TVelqMcpService::RunMethod(const QString &sMethod, int nId, const TMcpJson &Request)
{
    using TBuilder = std::function<QString(TVelqMcpService &, int, const TMcpJson &)>;
    // The std::function takes lambdas and member functions alike; for a member function the
    // service passed first becomes the object it is called on.
    struct TMethod
    {
        const char *szName;
        TBuilder Build;
    };
    // Makes a builder for a handler that returns one text. It keeps a pointer to the handler's
    // member, not the handler, so the one set at the time of the request is used.
    auto value = [](TVelqMcpGetValueProc TVelqMcpHandlers::*pHandler, const char *szMember) {
        return [pHandler, szMember](TVelqMcpService &s, int nId, const TMcpJson &) {
            return s.GetValueResultText(nId, s.Handlers().*pHandler, QString::fromLatin1(szMember));
        };
    };
    auto setValue = [](TVelqMcpSetValueProc TVelqMcpHandlers::*pHandler) {
        return [pHandler](TVelqMcpService &s, int nId, const TMcpJson &r) {
            return s.GetSetValueResultText(nId, r, s.Handlers().*pHandler);
        };
    };
    // Built once for the whole process. The entries capture no service but get it as an argument,
    // so the table also serves an instance created after ReleaseInstance.
    static const TMethod kMethods[] = {
        { "ping", [](TVelqMcpService &, int nId, const TMcpJson &) {
             TMcpJson result = TMcpJson::Object();
             result.Insert(QStringLiteral("pong"), true);
             return TVelqMcpMessage::GetResultText(nId, result);
         } },
        { "getInfo", [](TVelqMcpService &s, int nId, const TMcpJson &) {
             return TVelqMcpMessage::GetResultText(nId, s.CreateInstanceJson());
         } },
        { "listConnections", [](TVelqMcpService &s, int nId, const TMcpJson &) { return s.GetConnectionListResultText(nId, false); } },
        { "listActiveConnections", [](TVelqMcpService &s, int nId, const TMcpJson &) { return s.GetConnectionListResultText(nId, true); } },
        { "listSchemas", &TVelqMcpService::GetSchemaListResultText },
        { "getCurrentSchema", &TVelqMcpService::GetCurrentSchemaResultText },
        { "getConnectionInfo", &TVelqMcpService::GetConnectionInfoResultText },
        { "openSqlEditor", &TVelqMcpService::GetOpenSqlEditorResultText },
        { "getCurrentConnection", value(&TVelqMcpHandlers::OnGetCurrentConnection, "currentConnection") },
        { "getActiveWindowType", value(&TVelqMcpHandlers::OnGetActiveWindowType, "activeWindowType") },
        { "getActiveWindowText", value(&TVelqMcpHandlers::OnGetActiveWindowText, "activeWindowText") },
        { "setActiveWindowText", setValue(&TVelqMcpHandlers::OnSetActiveWindowText) },
        { "getErSource", value(&TVelqMcpHandlers::OnGetErSource, "erSource") },
        { "setErSource", setValue(&TVelqMcpHandlers::OnSetErSource) },
        { "patchErSource", setValue(&TVelqMcpHandlers::OnPatchErSource) },
        { "getErSpecification", [](TVelqMcpService &s, int nId, const TMcpJson &) {
             return s.GetFileResultText(nId, QStringLiteral("kqer_specification.enu.md"),
                                        QStringLiteral("ER図ファイルのフォーマット定義ファイルが見つかりません。(%1)"));
         } },
        { "getManual", [](TVelqMcpService &s, int nId, const TMcpJson &) {
             return s.GetFileResultText(nId, QStringLiteral("velq_manual_for_ai.md"),
                                        QStringLiteral("AIエージェント向け操作マニュアルのファイルが見つかりません。(%1)"));
         } },
        { "listTables", &TVelqMcpService::GetTableListResultText },
        { "listTableColumns", &TVelqMcpService::GetColumnListResultText },
        { "listIndexes", &TVelqMcpService::GetIndexListResultText },
        { "listForeignKeys", &TVelqMcpService::GetForeignKeyListResultText },
        { "getExplain", &TVelqMcpService::GetExplainResultText },
        { "getSqlError", [](TVelqMcpService &s, int nId, const TMcpJson &) { return s.GetSqlErrorResultText(nId); } },
        { "executeSql", &TVelqMcpService::ExecuteSqlResult },
        { "fetchRows", &TVelqMcpService::FetchRowsResult },
        { "benchmarkSql", &TVelqMcpService::BenchmarkSqlResult },
        { "compareResults", &TVelqMcpService::CompareResultsResult },
    };
    for (const TMethod &m : kMethods)
        if (sMethod == QLatin1String(m.szName))
            return m.Build(*this, nId, Request);
    return TVelqMcpMessage::GetErrorText(nId, QStringLiteral("メソッド \"%1\" は定義されていません。").arg(sMethod));
}

// --- Result builders ---------------------------------------------------------

namespace {

QString Param(const TMcpJson &Request, const char *szName)
{
    return TVelqMcpMessage::GetParamString(Request, QString::fromLatin1(szName));
}

// The message of the first missing one of the named parameters, else empty.
QString MissingParam(const TMcpJson &Request, bool bTable)
{
    // The connection is tested first, so a request lacking both parameters gets the connection's
    // message.
    if (Param(Request, "connection").isEmpty())
        return kMissingConnection;
    if (bTable && Param(Request, "table").isEmpty())
        return kMissingTable;
    return QString();
}

} // namespace

// Here a missing handler is no error: the answer is an empty list.
QString TVelqMcpService::GetConnectionListResultText(int nId, bool bActive)
{
    const TVelqMcpCollectConnectionsProc handler =
        bActive ? Handlers().OnCollectActiveConnections : Handlers().OnCollectConnections;
    QStringList ssNames;
    QStringList ssConnectionStrings;
    if (handler)
        ExecuteInMainThread([&] { handler(ssNames, ssConnectionStrings); });
    return TVelqMcpMessage::GetResultText(nId, TVelqMcpMessage::CreateConnectionArrayJson(ssNames, ssConnectionStrings));
}

// The pattern for the methods below: parameters are checked first, then the handler, both in the
// request's thread. Only the handler itself costs main-thread time, and it fills locals that stay
// valid because ExecuteInMainThread waits.
QString TVelqMcpService::GetSchemaListResultText(int nId, const TMcpJson &Request)
{
    if (const QString s = MissingParam(Request, false); !s.isEmpty())
        return TVelqMcpMessage::GetErrorText(nId, s);
    const TVelqMcpCollectSchemasProc handler = Handlers().OnCollectSchemas;
    if (!handler)
        return TVelqMcpMessage::GetErrorText(nId, kNoHandler);
    QStringList ssList;
    ExecuteInMainThread([&] { handler(Param(Request, "connection"), ssList); });
    return TVelqMcpMessage::GetResultText(nId, TVelqMcpMessage::CreateStringArrayJson(ssList));
}

QString TVelqMcpService::GetCurrentSchemaResultText(int nId, const TMcpJson &Request)
{
    if (const QString s = MissingParam(Request, false); !s.isEmpty())
        return TVelqMcpMessage::GetErrorText(nId, s);
    const TVelqMcpGetCurrentSchemaProc handler = Handlers().OnGetCurrentSchema;
    if (!handler)
        return TVelqMcpMessage::GetErrorText(nId, kNoHandler);
    QString sSchema;
    ExecuteInMainThread([&] { sSchema = handler(Param(Request, "connection")); });
    return TVelqMcpMessage::GetResultText(nId, TVelqMcpMessage::CreateStringJson(QStringLiteral("currentSchema"), sSchema));
}

QString TVelqMcpService::GetConnectionInfoResultText(int nId, const TMcpJson &Request)
{
    if (const QString s = MissingParam(Request, false); !s.isEmpty())
        return TVelqMcpMessage::GetErrorText(nId, s);
    const TVelqMcpCollectConnectionInfoProc handler = Handlers().OnCollectConnectionInfo;
    if (!handler)
        return TVelqMcpMessage::GetErrorText(nId, kNoHandler);
    TVelqMcpConnectionInfo info;
    // Filled in beforehand, so the answer carries the name even when the handler sets only the
    // other members.
    info.Name = Param(Request, "connection");
    ExecuteInMainThread([&] { handler(Param(Request, "connection"), info); });
    return TVelqMcpMessage::GetResultText(nId, TVelqMcpMessage::CreateConnectionInfoJson(info));
}

// Neither parameter is required; a missing one reaches the handler as Param returns it.
QString TVelqMcpService::GetOpenSqlEditorResultText(int nId, const TMcpJson &Request)
{
    const TVelqMcpOpenSqlEditorProc handler = Handlers().OnOpenSqlEditor;
    if (!handler)
        return TVelqMcpMessage::GetErrorText(nId, kNoHandler);
    QString sCaption;
    ExecuteInMainThread([&] { sCaption = handler(Param(Request, "connection"), Param(Request, "sql")); });
    return TVelqMcpMessage::GetResultText(nId, TVelqMcpMessage::CreateStringJson(QStringLiteral("caption"), sCaption));
}

// Shared by the methods that read one text; sMember is the name under which the value appears in
// the answer.
QString TVelqMcpService::GetValueResultText(int nId, const TVelqMcpGetValueProc &Handler, const QString &sMember)
{
    if (!Handler)
        return TVelqMcpMessage::GetErrorText(nId, kNoHandler);
    QString sValue;
    ExecuteInMainThread([&] { sValue = Handler(); });
    return TVelqMcpMessage::GetResultText(nId, TVelqMcpMessage::CreateStringJson(sMember, sValue));
}

QString TVelqMcpService::GetSetValueResultText(int nId, const TMcpJson &Request, const TVelqMcpSetValueProc &Handler)
{
    if (!Handler)
        return TVelqMcpMessage::GetErrorText(nId, kNoHandler);
    // The text is passed on without a test, so an empty one is a valid value. If the handler
    // throws, the "ok" below is not reached and the client gets an error.
    ExecuteInMainThread([&] { Handler(Param(Request, "text")); });
    TMcpJson result = TMcpJson::Object();
    result.Insert(QStringLiteral("ok"), true);
    return TVelqMcpMessage::GetResultText(nId, result);
}

QString TVelqMcpService::GetTableListResultText(int nId, const TMcpJson &Request)
{
    if (const QString s = MissingParam(Request, false); !s.isEmpty())
        return TVelqMcpMessage::GetErrorText(nId, s);
    const TVelqMcpCollectTablesProc handler = Handlers().OnCollectTables;
    if (!handler)
        return TVelqMcpMessage::GetErrorText(nId, kNoHandler);
    TVelqMcpTableInfoList list;
    // Only the connection is required; the schema may be empty, and the handler decides what that
    // means.
    ExecuteInMainThread([&] { handler(Param(Request, "connection"), Param(Request, "schema"), list); });
    return TVelqMcpMessage::GetResultText(nId, TVelqMcpMessage::CreateTableArrayJson(list));
}

// The three per-table lists share their shape: check, call, build.
template<typename TList, typename TProc, typename TBuild>
static QString TableObjectsResultText(TVelqMcpService &Service, int nId, const TMcpJson &Request, const TProc &Handler,
                                      TBuild Build)
{
    // Unlike the other lists, these need a table name as well.
    if (const QString s = MissingParam(Request, true); !s.isEmpty())
        return TVelqMcpMessage::GetErrorText(nId, s);
    if (!Handler)
        return TVelqMcpMessage::GetErrorText(nId, kNoHandler);
    TList list;
    Service.ExecuteInMainThread(
        [&] { Handler(Param(Request, "connection"), Param(Request, "schema"), Param(Request, "table"), list); });
    return TVelqMcpMessage::GetResultText(nId, Build(list));
}

QString TVelqMcpService::GetColumnListResultText(int nId, const TMcpJson &Request)
{
    // The copy returned by Handlers() lives until the whole return expression has been evaluated,
    // so the handler passed by reference stays valid during the main-thread call.
    return TableObjectsResultText<TVelqMcpColumnInfoList>(*this, nId, Request, Handlers().OnCollectColumns,
                                                          &TVelqMcpMessage::CreateColumnArrayJson);
}

QString TVelqMcpService::GetIndexListResultText(int nId, const TMcpJson &Request)
{
    return TableObjectsResultText<TVelqMcpIndexInfoList>(*this, nId, Request, Handlers().OnCollectIndexes,
                                                         &TVelqMcpMessage::CreateIndexArrayJson);
}

QString TVelqMcpService::GetForeignKeyListResultText(int nId, const TMcpJson &Request)
{
    return TableObjectsResultText<TVelqMcpForeignKeyInfoList>(*this, nId, Request, Handlers().OnCollectForeignKeys,
                                                              &TVelqMcpMessage::CreateForeignKeyArrayJson);
}

QString TVelqMcpService::GetExplainResultText(int nId, const TMcpJson &Request)
{
    if (const QString s = MissingParam(Request, false); !s.isEmpty())
        return TVelqMcpMessage::GetErrorText(nId, s);
    const QString sSql = Param(Request, "sql");
    if (sSql.trimmed().isEmpty())
        return TVelqMcpMessage::GetErrorText(nId, kMissingSql);
    QString sStatement;
    QString sMessage;
    // From here on sStatement is used, which has lost its trailing semicolons and blanks. The test
    // runs before the main thread is involved, so a refused statement costs it nothing.
    if (!CheckExplainStatement(sSql, sStatement, sMessage))
        return TVelqMcpMessage::GetErrorText(nId, sMessage);
    const TVelqMcpCollectExplainProc handler = Handlers().OnCollectExplain;
    if (!handler)
        return TVelqMcpMessage::GetErrorText(nId, kNoHandler);
    TVelqMcpExplainNodeList nodes;
    ExecuteInMainThread([&] { handler(Param(Request, "connection"), sStatement, nodes); });
    return TVelqMcpMessage::GetResultText(nId, TVelqMcpMessage::CreateExplainArrayJson(nodes));
}

QString TVelqMcpService::GetSqlErrorResultText(int nId)
{
    const TVelqMcpCollectSqlErrorProc handler = Handlers().OnCollectSqlError;
    if (!handler)
        return TVelqMcpMessage::GetErrorText(nId, kNoHandler);
    TVelqMcpSqlErrorInfo info;
    ExecuteInMainThread([&] { handler(info); });
    return TVelqMcpMessage::GetResultText(nId, TVelqMcpMessage::CreateSqlErrorJson(info));
}

// Answers with a text file from the program folder. A missing file gives an error answer naming
// its full path; one that exists but cannot be opened raises EFileError.
QString TVelqMcpService::GetFileResultText(int nId, const QString &sFileName, const QString &sMissingFormat)
{
    const QString sPath = m_sProgramFolder + QLatin1Char('/') + sFileName;
    QFile file(sPath);
    if (!file.exists())
        return TVelqMcpMessage::GetErrorText(nId, sMissingFormat.arg(sPath));
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot read the file \"%1\": %2").arg(sPath, file.errorString()));
    const QByteArray data = file.readAll();
    // Finds an encoding by the byte order mark; without one the file is read as UTF-8. The decoder
    // leaves the mark out of the text.
    const auto encoding = QStringConverter::encodingForData(data);
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
    return TVelqMcpMessage::GetResultText(nId, TVelqMcpMessage::CreateStringJson(QStringLiteral("text"), decoder.decode(data)));
}

// --- Statement test of getExplain --------------------------------------------

bool TVelqMcpService::CheckExplainStatement(const QString &sSql, QString &sStatement, QString &sMessage)
{
    auto trimRight = [](QString &s) {
        while (!s.isEmpty() && IsBlank(s.back()))
            s.chop(1);
    };
    // Strips blanks and semicolons from the end by turns: "SELECT 1 ; ;" loses the last semicolon,
    // then the blank, then the other semicolon, and ends as "SELECT 1".
    sStatement = sSql;
    trimRight(sStatement);
    while (sStatement.endsWith(QLatin1Char(';'))) {
        sStatement.chop(1);
        trimRight(sStatement);
    }
    // Any semicolon still left means refusal. Literals are not parsed, so SELECT ';' is refused as
    // well; the message says that no semicolon may occur.
    if (sStatement.contains(QLatin1Char(';'))) {
        sMessage = QStringLiteral("実行計画を取得できるのは1つの文だけです。\r\nセミコロン (;) を含まない、1つの文を指定してください。");
        return false;
    }
    const QString &s = sStatement;
    const qsizetype n = s.size();
    qsizetype i = 0;
    // Moves i to the first character that is neither blank nor part of a comment. Where it stops
    // at a comment it will not skip, the word read later is empty and the statement is refused.
    auto skipBlanksAndComments = [&] {
        while (i < n) {
            if (IsBlank(s[i])) {
                ++i;
            } else if (s[i] == QLatin1Char('#') || QStringView(s).mid(i, 2) == QLatin1String("--")) {
                const qsizetype nLf = s.indexOf(QLatin1Char('\n'), i);
                // Stops on the line feed, which the next round skips as a blank. Without one the
                // comment reaches to the end and no word is left.
                i = nLf < 0 ? n : nLf;
            } else if (QStringView(s).mid(i, 3) == QLatin1String("/*!")) {
                // MySQL executes the content of such a comment, so it must not be passed over as
                // if it were none.
                return;
            } else if (QStringView(s).mid(i, 2) == QLatin1String("/*")) {
                const qsizetype nClose = s.indexOf(QLatin1String("*/"), i + 2);
                const qsizetype nOpen = s.indexOf(QLatin1String("/*"), i + 2);
                if (nClose < 0 || (nOpen >= 0 && nOpen < nClose))
                    return;
                i = nClose + 2;
            } else {
                return;
            }
        }
    };
    bool bParenthesis = false;
    for (;;) {
        skipBlanksAndComments();
        if (i < n && s[i] == QLatin1Char('(')) {
            ++i;
            bParenthesis = true;
            continue;
        }
        break;
    }
    // The underscore belongs to the word, so SELECT_X is compared as a whole and not taken for
    // SELECT, while "SELECT*" gives SELECT.
    qsizetype j = i;
    while (j < n && ((s[j] >= QLatin1Char('A') && s[j] <= QLatin1Char('Z')) || (s[j] >= QLatin1Char('a') && s[j] <= QLatin1Char('z'))
                     || s[j] == QLatin1Char('_')))
        ++j;
    const QString sWord = s.mid(i, j - i).toUpper();
    // After a parenthesis only words that begin a query count. An option list such as "(ANALYZE)
    // SELECT 1" yields ANALYZE and is refused.
    static const QStringList kAfterParenthesis { QStringLiteral("SELECT"), QStringLiteral("WITH"), QStringLiteral("VALUES"),
                                                 QStringLiteral("TABLE") };
    static const QStringList kAllowed { QStringLiteral("SELECT"), QStringLiteral("WITH"), QStringLiteral("INSERT"),
                                        QStringLiteral("UPDATE"), QStringLiteral("DELETE"), QStringLiteral("MERGE"),
                                        QStringLiteral("REPLACE"), QStringLiteral("VALUES"), QStringLiteral("TABLE") };
    // Also refuses an empty word, which is how empty text, comments alone and the comments not
    // skipped above end up here.
    if (!(bParenthesis ? kAfterParenthesis : kAllowed).contains(sWord)) {
        sMessage = QStringLiteral(
            "実行計画を取得できるのは SELECT / WITH / INSERT / UPDATE / DELETE / MERGE / REPLACE / VALUES / TABLE で始まる文だけです。\r\n"
            "ANALYZE などの EXPLAIN のオプションや、先頭の MySQL 実行コメント (/*! */)・入れ子のコメントは指定できません。");
        return false;
    }
    return true;
}

// --- SQL runs ----------------------------------------------------------------

namespace {

// For timeouts after which no change can remain: the statement was not started, only reads or was
// rolled back.
QString PlainTimeoutMessage(int nSeconds)
{
    return QStringLiteral("SQL の実行が制限時間 (%1 秒) を超えたため取り消しました。\r\n"
                          "時間のかかる SQL の場合は timeout_seconds を延ばすか、条件を絞り込んでください。")
        .arg(nSeconds);
}

} // namespace

// Integer division that rounds a tie to the even neighbour: 5 / 2 gives 2, 7 / 2 gives 4 and 11 /
// 4 gives 3. It expects nCount above zero and a sum that is not negative.
qint64 TVelqMcpService::RoundHalfEven(qint64 nSum, qint64 nCount)
{
    const qint64 q = nSum / nCount;
    const qint64 r2 = (nSum % nCount) * 2;
    if (r2 > nCount || (r2 == nCount && q % 2 != 0))
        return q + 1;
    return q;
}

namespace {

// The connection and SQL parameters every SQL method needs; raises the
// message of the first one missing.
void CheckSqlParams(const TMcpJson &Request, bool bSqlB)
{
    // Raised as EVelqError, which DispatchRequest turns into an error answer; callers need no test
    // of their own.
    if (Param(Request, "connection").isEmpty())
        throw EVelqError(kMissingConnection);
    // SQL made up of blanks alone counts as missing. sqlB is looked at only when the method
    // compares two statements.
    if (Param(Request, "sql").trimmed().isEmpty() || (bSqlB && Param(Request, "sqlB").trimmed().isEmpty()))
        throw EVelqError(kMissingSql);
}

int IntParam(const TMcpJson &Request, const char *szName, int nDefault)
{
    return TVelqMcpMessage::GetParamInteger(Request, QString::fromLatin1(szName), nDefault);
}

} // namespace

// Zero, negative or missing means 60 seconds; larger values are cut to 600, so 900 becomes 600.
int TVelqMcpService::ClampTimeoutSeconds(int nSeconds)
{
    if (nSeconds <= 0)
        return 60;
    return std::min(nSeconds, 600);
}

// Tells the agent what may have happened to the data after a timeout. The order of the tests
// matters: the transaction state is worth reporting only once the statement is known to have
// ended, so IsDone comes before RolledBack and InTransaction.
QString TVelqMcpService::BuildTimeoutMessage(const TVelqMcpSqlExecution &Execution, int nTimeoutSeconds)
{
    if (Execution.IsReadOnlyQuery)
        return PlainTimeoutMessage(nTimeoutSeconds);
    if (!Execution.IsDone())
        return QStringLiteral("SQL の実行が制限時間 (%1 秒) を超えたため取り消しを要求しましたが、取り消しの完了を確認できませんでした。\r\n"
                              "SQL の実行が続いていて、更新がデータベースに反映される可能性があります。\r\n"
                              "同じ SQL を実行し直さず、データとトランザクションの状態を Kq:SQL Dv-4 で確認するよう利用者に伝えてください。")
            .arg(nTimeoutSeconds);
    if (Execution.RolledBack)
        return PlainTimeoutMessage(nTimeoutSeconds);
    const QString sState = Execution.InTransaction
        ? QStringLiteral("接続はトランザクション中です。コミットするかロールバックするかは利用者が Kq:SQL Dv-4 で判断します。")
        : QStringLiteral("接続はトランザクション中ではないため、反映された更新は確定 (コミット) されています。");
    return QStringLiteral("SQL の実行が制限時間 (%1 秒) を超えたため取り消しました。\r\n"
                          "ただし、取り消しが間に合わず、更新がデータベースに反映されている可能性があります。\r\n%2\r\n"
                          "同じ SQL を実行し直す前に、データの状態を利用者に確認してください。")
        .arg(nTimeoutSeconds)
        .arg(sState);
}

// Starts the statement in the main thread and waits for it in the request's thread. It returns
// only when the statement ended without an error message, and throws otherwise. nDeadline limits
// the SQL, while the request's own deadline limits the wait for the main thread.
void TVelqMcpService::RunSql(const std::shared_ptr<TVelqMcpSqlExecution> &Execution, quint64 nDeadline, int nTimeoutSeconds)
{
    const TVelqMcpStartSqlProc handler = Handlers().OnStartSql;
    if (!handler)
        throw EVelqError(kNoHandler);
    // Callers that run several statements share one deadline, and an earlier run may have used it
    // up. Nothing has been started at this point, so the plain message is true.
    if (GetTickCount64() >= nDeadline)
        throw EVelqError(PlainTimeoutMessage(nTimeoutSeconds));
    ExecuteInMainThread([&] { handler(*Execution); });
    // Waits at least once, even if getting into the main thread has already used up the time.
    do {
        // Short slices of 100 ms, so that a stop of the server and the deadline are noticed while
        // the statement runs.
        if (Execution->WaitFor(100)) {
            if (!Execution->ErrorMessage.isEmpty())
                throw EVelqError(Execution->ErrorMessage);
            return;
        }
        if (!m_bActive)
            throw EVelqMcpBusyError(
                QStringLiteral("Kq:SQL Dv-4 の MCP サーバー機能が停止されたため、SQL の完了を待つのをやめました。"));
    } while (GetTickCount64() < nDeadline);
    CancelSql(Execution);
    // The statement may have finished before the cancel took effect. Its result is complete then
    // and is used like any other.
    if (Execution->IsDone() && Execution->ErrorMessage.isEmpty())
        return;
    throw EVelqError(BuildTimeoutMessage(*Execution, nTimeoutSeconds));
}

// Asks the main thread to cancel and gives the statement up to five seconds to end. The outcome is
// not returned; the caller has to ask IsDone afterwards.
void TVelqMcpService::CancelSql(const std::shared_ptr<TVelqMcpSqlExecution> &Execution)
{
    if (std::function<void()> cancel = Execution->CancelProc()) {
        // Posted directly and not through CallInMainThread: the request's deadline may have passed
        // by now, which would refuse the call. The lambda shares ownership of the execution, so it
        // stays alive until the cancel has run, even if the caller has left.
        QMetaObject::invokeMethod(
            m_MainThreadContext.get(),
            [cancel, Execution] {
                // No caller is left to receive an exception here, and Qt does not support throwing
                // through its event loop.
                try {
                    cancel();
                } catch (const std::exception &e) {
                    LogSwallowed(QStringLiteral("cancelling a statement"), e);
                }
            },
            Qt::QueuedConnection);
    }
    Execution->WaitFor(5000);
}

QString TVelqMcpService::ExecuteSqlResult(int nId, const TMcpJson &Request)
{
    CheckSqlParams(Request, false);
    const int nSeconds = ClampTimeoutSeconds(IntParam(Request, "timeoutSeconds", 0));
    // Missing means 5 rows; 0 asks for no preview, and more than 50 are not given.
    int nPreview = std::clamp(IntParam(Request, "previewRows", 5), 0, 50);
    const auto execution = TVelqMcpSqlExecution::Create(Param(Request, "connection"), Param(Request, "sql"), msmExecute);
    RunSql(execution, GetTickCount64() + quint64(nSeconds) * 1000, nSeconds);
    TMcpJson result = TMcpJson::Object();
    // Such a statement has no result set, so the answer ends here, before one is taken out and
    // cached.
    if (!execution->IsQuery) {
        result.Insert(QStringLiteral("statementType"), QStringLiteral("exec"));
        result.Insert(QStringLiteral("rowsAffected"), execution->RowsAffected);
        result.Insert(QStringLiteral("executeMs"), execution->ExecuteMs);
        result.Insert(QStringLiteral("inTransaction"), execution->InTransaction);
        return TVelqMcpMessage::GetResultText(nId, result);
    }
    std::unique_ptr<TVelqMcpResultSet> resultSet = execution->ExtractResultSet();
    // A preview too wide for one answer line keeps only the rows that fit.
    qsizetype nFitting = 0;
    // Writes no more rows than are cached: 50 wanted and 3 cached gives 3. The empty column list
    // selects all columns, and cells are cut to 200 characters.
    const QString sCsv = resultSet->GetCsvText(0, std::min<qsizetype>(nPreview, resultSet->CachedRowCount()),
        resultSet->GetColumnIndexes(QString()), 200, TVelqMcpResultCache::kMaxCsvJsonBytes, &nFitting);
    nPreview = static_cast<int>(nFitting);
    result.Insert(QStringLiteral("statementType"), QStringLiteral("query"));
    result.Insert(QStringLiteral("rowCount"), resultSet->RowCount());
    result.Insert(QStringLiteral("cachedRowCount"), static_cast<int>(resultSet->CachedRowCount()));
    result.Insert(QStringLiteral("columns"), resultSet->CreateColumnsJson());
    result.Insert(QStringLiteral("executeMs"), execution->ExecuteMs);
    result.Insert(QStringLiteral("totalMs"), execution->TotalMs);
    result.Insert(QStringLiteral("inTransaction"), execution->InTransaction);
    result.Insert(QStringLiteral("returnedRows"), nPreview);
    // Compared with the count of all rows, not the cached ones, so it is also true when the
    // remaining rows were only counted.
    result.Insert(QStringLiteral("hasMore"), nPreview < resultSet->RowCount());
    if (nPreview > 0)
        result.Insert(QStringLiteral("csv"), sCsv);
    // Must stay the last use of resultSet, since the cache takes it over and the pointer is empty
    // afterwards.
    result.Insert(QStringLiteral("resultId"), m_ResultCache.Add(std::move(resultSet)));
    return TVelqMcpMessage::GetResultText(nId, result);
}

// Pages through a result kept by executeSql without running SQL or entering the main thread.
QString TVelqMcpService::FetchRowsResult(int nId, const TMcpJson &Request)
{
    const QString sId = Param(Request, "resultId").trimmed();
    if (sId.isEmpty())
        throw EVelqError(QStringLiteral("結果セットの識別子 (result_id) を指定してください。"));
    // Zero, negative or missing takes the default of 20 rows and 200 characters per cell; the
    // upper limits are 200 rows and 4000 characters. A negative offset becomes 0.
    int nLimit = IntParam(Request, "limit", 0);
    nLimit = nLimit <= 0 ? 20 : std::min(nLimit, 200);
    int nCellLimit = IntParam(Request, "maxCellChars", 0);
    nCellLimit = nCellLimit <= 0 ? 200 : std::min(nCellLimit, 4000);
    const int nOffset = std::max(IntParam(Request, "offset", 0), 0);
    return TVelqMcpMessage::GetResultText(
        nId, m_ResultCache.CreateFetchJson(sId, nOffset, nLimit, Param(Request, "columns"), nCellLimit));
}

// Runs the same statement one to five times in turn and reports each time. An error or timeout in
// one run ends the method, and the times measured before it are not reported.
QString TVelqMcpService::BenchmarkSqlResult(int nId, const TMcpJson &Request)
{
    CheckSqlParams(Request, false);
    const int nSeconds = ClampTimeoutSeconds(IntParam(Request, "timeoutSeconds", 0));
    const int nCount = std::clamp(IntParam(Request, "repeat", 1), 1, 5);
    // One deadline for all runs: with 60 seconds and five runs, the five together get 60 seconds.
    const quint64 nDeadline = GetTickCount64() + quint64(nSeconds) * 1000;
    TMcpJson result = TMcpJson::Object();
    TMcpJson runs = TMcpJson::Array();
    qint64 nSum = 0;
    // Starts at the largest value, so the first run always replaces it.
    quint32 nMin = std::numeric_limits<quint32>::max();
    quint32 nMax = 0;
    std::shared_ptr<TVelqMcpSqlExecution> last;
    for (int i = 0; i < nCount; ++i) {
        last = TVelqMcpSqlExecution::Create(Param(Request, "connection"), Param(Request, "sql"), msmBenchmark);
        RunSql(last, nDeadline, nSeconds);
        TMcpJson run = TMcpJson::Object();
        run.Insert(QStringLiteral("executeMs"), last->ExecuteMs);
        run.Insert(QStringLiteral("totalMs"), last->TotalMs);
        runs.Append(std::move(run));
        nSum += last->TotalMs;
        nMin = std::min(nMin, last->TotalMs);
        nMax = std::max(nMax, last->TotalMs);
    }
    result.Insert(QStringLiteral("runs"), std::move(runs));
    // Taken from the last run, which exists because nCount is at least 1.
    result.Insert(QStringLiteral("rowCount"), last->ResultSet()->RowCount());
    result.Insert(QStringLiteral("columnCount"), static_cast<int>(last->ResultSet()->Columns().size()));
    result.Insert(QStringLiteral("minTotalMs"), nMin);
    // Runs of 10 and 11 ms give 21 / 2 and, the tie going to the even number, 10.
    result.Insert(QStringLiteral("avgTotalMs"), RoundHalfEven(nSum, nCount));
    result.Insert(QStringLiteral("maxTotalMs"), nMax);
    return TVelqMcpMessage::GetResultText(nId, result);
}

QString TVelqMcpService::CompareResultsResult(int nId, const TMcpJson &Request)
{
    CheckSqlParams(Request, true);
    const int nSeconds = ClampTimeoutSeconds(IntParam(Request, "timeoutSeconds", 0));
    // Both statements share it: if the first takes 45 of 60 seconds, the second has 15 left.
    const quint64 nDeadline = GetTickCount64() + quint64(nSeconds) * 1000;
    const QString sConnection = Param(Request, "connection");
    const auto a = TVelqMcpSqlExecution::Create(sConnection, Param(Request, "sql"), msmHash);
    RunSql(a, nDeadline, nSeconds);
    const auto b = TVelqMcpSqlExecution::Create(sConnection, Param(Request, "sqlB"), msmHash);
    RunSql(b, nDeadline, nSeconds);
    return TVelqMcpMessage::GetResultText(
        nId, CreateMcpCompareJson(*a, *b, TVelqMcpMessage::GetParamBoolean(Request, QStringLiteral("ordered"), false)));
}

// Compares two results by their row digests, either position by position or regardless of order,
// and adds a few differing rows from each side as samples. The digests decide; the cached values
// serve only for the samples.
TMcpJson TVelqMcpService::CreateMcpCompareJson(const TVelqMcpSqlExecution &A, const TVelqMcpSqlExecution &B, bool bOrdered)
{
    constexpr std::size_t kMaxSamples = 3;
    constexpr int kCachedRows = 10000;
    const TVelqMcpResultSet &resultA = *A.ResultSet();
    const TVelqMcpResultSet &resultB = *B.ResultSet();
    const bool bSameCount = resultA.Columns().size() == resultB.Columns().size();
    bool bColumnsMatch = bSameCount;
    // The size test made first lets the same index be used on both sides; the loop ends at the
    // first name that differs.
    for (std::size_t i = 0; bColumnsMatch && i < resultA.Columns().size(); ++i)
        bColumnsMatch = SameTextAscii(resultA.Columns()[i].Name, resultB.Columns()[i].Name);

    bool bNote = false;
    // The rows with values on the side that lost a sample: fewer than
    // kCachedRows when the text budget ended them first.
    qsizetype nNoteRows = kCachedRows;
    std::vector<qint32> samplesA;
    std::vector<qint32> samplesB;
    // Notes a differing row as a sample until its side has three. A row without cached values
    // cannot be shown, so it sets the note instead; once a side is full, further rows do neither.
    auto offer = [&bNote, &nNoteRows](std::vector<qint32> &samples, const TVelqMcpResultSet &result, qint32 nRow) {
        if (samples.size() >= kMaxSamples)
            return;
        if (nRow < result.CachedRowCount()) {
            samples.push_back(nRow);
        } else {
            bNote = true;
            // Takes the smaller limit: if a side kept only 4200 rows, the note says 4200 and not
            // 10000.
            nNoteRows = std::min(nNoteRows, result.CachedRowCount());
        }
    };

    const std::vector<TVelqMcpRowHash> &hashesA = A.RowHashes();
    const std::vector<TVelqMcpRowHash> &hashesB = B.RowHashes();
    qint64 nDifferent = 0;
    qint64 nFirstDifferent = -1;
    qint64 nOnlyA = 0;
    qint64 nOnlyB = 0;
    // Positions past the end of the shorter result count as different. With 5 and 3 rows and the
    // first 3 equal, nDifferent is 2 and nFirstDifferent is 3, reported below as row 4.
    if (bOrdered) {
        const std::size_t n = std::max(hashesA.size(), hashesB.size());
        for (std::size_t i = 0; i < n; ++i) {
            if (i < hashesA.size() && i < hashesB.size() && hashesA[i].Hash == hashesB[i].Hash)
                continue;
            ++nDifferent;
            if (nFirstDifferent < 0)
                nFirstDifferent = static_cast<qint64>(i);
            if (i < hashesA.size())
                offer(samplesA, resultA, static_cast<qint32>(i));
            if (i < hashesB.size())
                offer(samplesB, resultB, static_cast<qint32>(i));
        }
    } else {
        // Works on a copy, leaving the execution's hashes in row order. Equal digests are ordered
        // by row number, so the choice of samples is the same on each call.
        auto sorted = [](std::vector<TVelqMcpRowHash> hashes) {
            std::sort(hashes.begin(), hashes.end(), [](const TVelqMcpRowHash &x, const TVelqMcpRowHash &y) {
                const int c = x.Hash.compare(y.Hash);
                return c != 0 ? c < 0 : x.RowNo < y.RowNo;
            });
            return hashes;
        };
        const std::vector<TVelqMcpRowHash> sortedA = sorted(hashesA);
        const std::vector<TVelqMcpRowHash> sortedB = sorted(hashesB);
        std::size_t i = 0;
        std::size_t j = 0;
        // Merges the two sorted lists, pairing each row with one equal row at most, so duplicates
        // count. With x, x, y against x, y, y the first x pairs, the second is only in A, one y
        // pairs and the other is only in B.
        while (i < sortedA.size() || j < sortedB.size()) {
            // When one side is used up, the result is forced so that the rest of the other side
            // counts as its own.
            const int c = i >= sortedA.size() ? 1 : j >= sortedB.size() ? -1 : sortedA[i].Hash.compare(sortedB[j].Hash);
            if (c == 0) {
                ++i;
                ++j;
            } else if (c < 0) {
                ++nOnlyA;
                offer(samplesA, resultA, sortedA[i++].RowNo);
            } else {
                ++nOnlyB;
                offer(samplesB, resultB, sortedB[j++].RowNo);
            }
        }
    }

    TMcpJson json = TMcpJson::Object();
    // The counters of the mode not used stay 0, so one expression serves both. Column names have
    // no part in it: results with equal rows but other names are identical, with columnsMatch
    // false.
    json.Insert(QStringLiteral("identical"), bSameCount && nDifferent == 0 && nOnlyA == 0 && nOnlyB == 0);
    json.Insert(QStringLiteral("ordered"), bOrdered);
    json.Insert(QStringLiteral("a"), A.CreateSummaryJson());
    json.Insert(QStringLiteral("b"), B.CreateSummaryJson());
    json.Insert(QStringLiteral("columnsMatch"), bColumnsMatch);
    if (!bColumnsMatch) {
        json.Insert(QStringLiteral("columnsA"), resultA.GetColumnNames());
        json.Insert(QStringLiteral("columnsB"), resultB.GetColumnNames());
    }
    if (bOrdered) {
        json.Insert(QStringLiteral("differentRowPositions"), nDifferent);
        // Given 1-based, and left out when no position differs.
        if (nFirstDifferent >= 0)
            json.Insert(QStringLiteral("firstDifferentRowNumber"), nFirstDifferent + 1);
    } else {
        json.Insert(QStringLiteral("rowsOnlyInA"), nOnlyA);
        json.Insert(QStringLiteral("rowsOnlyInB"), nOnlyB);
    }
    // Sample members are present only when there is a row to show, with cells cut to 200
    // characters.
    if (!samplesA.empty())
        json.Insert(QStringLiteral("samplesA"), resultA.GetCsvTextOfRows(samplesA, 200));
    if (!samplesB.empty())
        json.Insert(QStringLiteral("samplesB"), resultB.GetCsvTextOfRows(samplesB, 200));
    if (bNote)
        json.Insert(QStringLiteral("note"),
            QStringLiteral("相違のある行の一部は、値を保持していない位置 (先頭 %1 行より後) にあるため例に含めていません。").arg(nNoteRows));
    return json;
}
