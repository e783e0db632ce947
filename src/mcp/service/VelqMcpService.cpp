#include "VelqMcpService.h"

#include "VelqMcpPipeServer.h"
#include "core/Logger.h"
#include "core/TickCount.h"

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

thread_local quint64 tl_nRequestDeadline = 0;

std::unique_ptr<TVelqMcpService> g_pService;

const QString kNoHandler = QStringLiteral("この機能はこのインスタンスでは利用できません。");
const QString kMissingConnection = QStringLiteral("接続定義名 (connection) を指定してください。");
const QString kMissingTable = QStringLiteral("テーブル名 (table_name) を指定してください。");
const QString kMissingSql = QStringLiteral("SQL (sql) を指定してください。");

void LogSwallowed(const QString &sWhere, const std::exception &e)
{
    GlobalLogger().WriteError(QStringLiteral("MCP: %1: %2: %3").arg(sWhere, McpExceptionClassName(e), QString::fromUtf8(e.what())));
}

bool IsBlank(QChar c)
{
    return c.unicode() <= 32;
}

} // namespace

struct TVelqMcpService::TMainThreadCall
{
    enum TState
    {
        csQueued,
        csRunning,
        csDone,
        csAbandoned
    };

    std::function<void()> Proc;
    bool bChecked = false;
    quint64 nDeadline = 0;
    TState State = csQueued;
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
    std::unique_ptr<TVelqMcpService> service = std::move(g_pService);
    service.reset();
}

TVelqMcpService::TVelqMcpService()
    : m_MainThreadContext(std::make_unique<QObject>()),
      m_fnNow([] { return Now(); }),
      m_nIdleTimeout(TVelqMcpPipeServer::kDefaultIdleTimeout),
      m_sProgramFolder(QCoreApplication::applicationDirPath()),
      m_nExpectedUid(static_cast<qint64>(::getuid()))
{
    m_Instance.SetPid(static_cast<quint32>(::getpid()));
    m_Instance.SetPipeName(TVelqMcpDiscovery::GetPipeName(m_Instance.Pid()));
    m_Instance.SetStarted(NowTime());
    m_Instance.SetLastActivated(m_Instance.Started());
}

TVelqMcpService::~TVelqMcpService()
{
    Stop();
}

void TVelqMcpService::SetHandlers(const TVelqMcpHandlers &Handlers)
{
    QMutexLocker lock(&m_HandlersLock);
    m_Handlers = Handlers;
}

TVelqMcpHandlers TVelqMcpService::Handlers() const
{
    QMutexLocker lock(&m_HandlersLock);
    return m_Handlers;
}

TDateTime TVelqMcpService::NowTime() const
{
    return m_fnNow();
}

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
    m_dtLastWritten = NowTime();
}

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

void TVelqMcpService::Start()
{
    if (m_bActive)
        return;
    UpdateInstanceInfo();
    m_PipeServer = std::make_unique<TVelqMcpPipeServer>(m_Instance.PipeName(),
                                                        [this](const QByteArray &xbLine) { return DispatchRequest(xbLine); });
    m_PipeServer->SetIdleTimeout(m_nIdleTimeout);
    m_PipeServer->SetExpectedPeerUid(m_nExpectedUid);
    m_PipeServer->SetServeWhileWaiting([this] { ServeMainThreadCalls(); });
    // Active before the first client can be served: waits for the main
    // thread give up once the flag is cleared.
    m_bActive = true;
    try {
        m_PipeServer->Start();
        WriteDiscoveryEntry();
    } catch (...) {
        m_bActive = false;
        m_PipeServer.reset();
        throw;
    }
}

void TVelqMcpService::Stop()
{
    if (!m_bActive)
        return;
    m_bActive = false;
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

void TVelqMcpService::Touch()
{
    if (!m_bActive)
        return;
    const TDateTime dtNow = NowTime();
    m_Instance.SetLastActivated(dtNow);
    const qint64 nSeconds = std::llround((dtNow - m_dtLastWritten) * kMSecsPerDay) / 1000;
    if (nSeconds < kTouchWriteSeconds)
        return;
    try {
        UpdateInstanceInfo();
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

void TVelqMcpService::ExecuteInMainThread(const std::function<void()> &proc)
{
    CallInMainThread(proc, true);
}

void TVelqMcpService::RunMainThreadCall(TMainThreadCall &Call)
{
    {
        std::lock_guard lock(Call.Lock);
        if (Call.State != TMainThreadCall::csQueued)
            return;
        Call.State = TMainThreadCall::csRunning;
    }
    try {
        if (Call.bChecked) {
            if (Call.nDeadline != 0 && GetTickCount64() > Call.nDeadline)
                throw EVelqMcpBusyError(QStringLiteral(
                    "Kq:SQL Dv-4 が他の処理の途中だったため、要求の期限までに処理を始められませんでした。\r\n要求は実行していません。"));
            if (m_bInMainThreadCall)
                throw EVelqMcpBusyError(
                    QStringLiteral("Kq:SQL Dv-4 は別の MCP 要求を処理中です。\r\n処理が終わってから、もう一度実行してください。"));
            m_bInMainThreadCall = true;
            const auto clear = qScopeGuard([this] { m_bInMainThreadCall = false; });
            Call.Proc();
        } else {
            Call.Proc();
        }
    } catch (...) {
        Call.Error = std::current_exception();
    }
    std::lock_guard lock(Call.Lock);
    Call.State = TMainThreadCall::csDone;
    Call.Changed.notify_all();
}

void TVelqMcpService::ServeMainThreadCalls()
{
    for (;;) {
        std::shared_ptr<TMainThreadCall> call;
        {
            QMutexLocker lock(&m_CallsLock);
            if (m_Calls.empty())
                return;
            call = std::move(m_Calls.front());
            m_Calls.pop_front();
        }
        RunMainThreadCall(*call);
    }
}

void TVelqMcpService::CallInMainThread(const std::function<void()> &proc, bool bChecked)
{
    auto call = std::make_shared<TMainThreadCall>();
    call->Proc = proc;
    call->bChecked = bChecked;
    call->nDeadline = tl_nRequestDeadline;
    if (QThread::currentThread() == m_MainThreadContext->thread()) {
        RunMainThreadCall(*call);
    } else {
        {
            QMutexLocker lock(&m_CallsLock);
            m_Calls.push_back(call);
        }
        QMetaObject::invokeMethod(m_MainThreadContext.get(), [this] { ServeMainThreadCalls(); }, Qt::QueuedConnection);
        std::unique_lock lock(call->Lock);
        while (call->State != TMainThreadCall::csDone) {
            if (call->State == TMainThreadCall::csQueued) {
                // Not taken yet: give up once it can no longer be taken in
                // time; a call that runs is awaited to its end.
                if (call->nDeadline != 0 && GetTickCount64() > call->nDeadline) {
                    call->State = TMainThreadCall::csAbandoned;
                    throw EVelqMcpBusyError(QStringLiteral(
                        "Kq:SQL Dv-4 が他の処理の途中だったため、要求の期限までに処理を始められませんでした。\r\n要求は実行していません。"));
                }
                if (!m_bActive) {
                    call->State = TMainThreadCall::csAbandoned;
                    throw EVelqMcpBusyError(QStringLiteral("Kq:SQL Dv-4 は終了処理中です。"));
                }
            }
            call->Changed.wait_for(lock, std::chrono::milliseconds(20));
        }
    }
    if (call->Error)
        std::rethrow_exception(call->Error);
}

// --- Dispatcher --------------------------------------------------------------

quint64 TVelqMcpService::ComputeRequestDeadline(qint64 nTimeout, quint64 nNow)
{
    if (nTimeout <= 0)
        return 0;
    if (nTimeout <= 2000)
        return nNow + static_cast<quint64>(nTimeout / 2);
    return nNow + static_cast<quint64>(nTimeout - 1000);
}

QString TVelqMcpService::DispatchRequest(const QByteArray &xbLine)
{
    if (m_fnRequestObserver)
        m_fnRequestObserver(xbLine);
    TMcpJson request;
    if (!TMcpJson::TryParse(xbLine, request))
        return TVelqMcpMessage::GetErrorText(0, QStringLiteral("要求を解釈できませんでした。"));
    if (!request.IsObject())
        throw EMcpJsonError(QStringLiteral("要求が JSON オブジェクトではありません。"));
    const int nId = static_cast<int>(
        request[QStringLiteral("id")].ToInteger(0, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    const QString sMethod = request[QStringLiteral("method")].ToString();
    const qint64 nTimeout = request[QStringLiteral("timeout")].ToInteger(0, std::numeric_limits<qint64>::min(),
                                                                         std::numeric_limits<qint64>::max() / 2);
    tl_nRequestDeadline = ComputeRequestDeadline(nTimeout, GetTickCount64());
    const auto clear = qScopeGuard([] { tl_nRequestDeadline = 0; });
    try {
        return RunMethod(sMethod, nId, request);
    } catch (const EVelqError &e) {
        return TVelqMcpMessage::GetErrorText(nId, e.Message());
    }
}

QString TVelqMcpService::RunMethod(const QString &sMethod, int nId, const TMcpJson &Request)
{
    using TBuilder = std::function<QString(TVelqMcpService &, int, const TMcpJson &)>;
    struct TMethod
    {
        const char *szName;
        TBuilder Build;
    };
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
    auto notYet = [](TVelqMcpService &, int nId, const TMcpJson &) { return TVelqMcpMessage::GetErrorText(nId, kNoHandler); };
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
        // The SQL methods answer once the SQL runner is part of the service.
        { "executeSql", notYet },
        { "fetchRows", notYet },
        { "benchmarkSql", notYet },
        { "compareResults", notYet },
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
    if (Param(Request, "connection").isEmpty())
        return kMissingConnection;
    if (bTable && Param(Request, "table").isEmpty())
        return kMissingTable;
    return QString();
}

} // namespace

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
    info.Name = Param(Request, "connection");
    ExecuteInMainThread([&] { handler(Param(Request, "connection"), info); });
    return TVelqMcpMessage::GetResultText(nId, TVelqMcpMessage::CreateConnectionInfoJson(info));
}

QString TVelqMcpService::GetOpenSqlEditorResultText(int nId, const TMcpJson &Request)
{
    const TVelqMcpOpenSqlEditorProc handler = Handlers().OnOpenSqlEditor;
    if (!handler)
        return TVelqMcpMessage::GetErrorText(nId, kNoHandler);
    QString sCaption;
    ExecuteInMainThread([&] { sCaption = handler(Param(Request, "connection"), Param(Request, "sql")); });
    return TVelqMcpMessage::GetResultText(nId, TVelqMcpMessage::CreateStringJson(QStringLiteral("caption"), sCaption));
}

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
    ExecuteInMainThread([&] { handler(Param(Request, "connection"), Param(Request, "schema"), list); });
    return TVelqMcpMessage::GetResultText(nId, TVelqMcpMessage::CreateTableArrayJson(list));
}

// The three per-table lists share their shape: check, call, build.
template<typename TList, typename TProc, typename TBuild>
static QString TableObjectsResultText(TVelqMcpService &Service, int nId, const TMcpJson &Request, const TProc &Handler,
                                      TBuild Build)
{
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

QString TVelqMcpService::GetFileResultText(int nId, const QString &sFileName, const QString &sMissingFormat)
{
    const QString sPath = m_sProgramFolder + QLatin1Char('/') + sFileName;
    QFile file(sPath);
    if (!file.exists())
        return TVelqMcpMessage::GetErrorText(nId, sMissingFormat.arg(sPath));
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot read the file \"%1\": %2").arg(sPath, file.errorString()));
    const QByteArray data = file.readAll();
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
    sStatement = sSql;
    trimRight(sStatement);
    while (sStatement.endsWith(QLatin1Char(';'))) {
        sStatement.chop(1);
        trimRight(sStatement);
    }
    if (sStatement.contains(QLatin1Char(';'))) {
        sMessage = QStringLiteral("実行計画を取得できるのは1つの文だけです。\r\nセミコロン (;) を含まない、1つの文を指定してください。");
        return false;
    }
    const QString &s = sStatement;
    const qsizetype n = s.size();
    qsizetype i = 0;
    auto skipBlanksAndComments = [&] {
        while (i < n) {
            if (IsBlank(s[i])) {
                ++i;
            } else if (s[i] == QLatin1Char('#') || QStringView(s).mid(i, 2) == QLatin1String("--")) {
                const qsizetype nLf = s.indexOf(QLatin1Char('\n'), i);
                i = nLf < 0 ? n : nLf;
            } else if (QStringView(s).mid(i, 3) == QLatin1String("/*!")) {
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
    qsizetype j = i;
    while (j < n && ((s[j] >= QLatin1Char('A') && s[j] <= QLatin1Char('Z')) || (s[j] >= QLatin1Char('a') && s[j] <= QLatin1Char('z'))
                     || s[j] == QLatin1Char('_')))
        ++j;
    const QString sWord = s.mid(i, j - i).toUpper();
    static const QStringList kAfterParenthesis { QStringLiteral("SELECT"), QStringLiteral("WITH"), QStringLiteral("VALUES"),
                                                 QStringLiteral("TABLE") };
    static const QStringList kAllowed { QStringLiteral("SELECT"), QStringLiteral("WITH"), QStringLiteral("INSERT"),
                                        QStringLiteral("UPDATE"), QStringLiteral("DELETE"), QStringLiteral("MERGE"),
                                        QStringLiteral("REPLACE"), QStringLiteral("VALUES"), QStringLiteral("TABLE") };
    if (!(bParenthesis ? kAfterParenthesis : kAllowed).contains(sWord)) {
        sMessage = QStringLiteral(
            "実行計画を取得できるのは SELECT / WITH / INSERT / UPDATE / DELETE / MERGE / REPLACE / VALUES / TABLE で始まる文だけです。\r\n"
            "ANALYZE などの EXPLAIN のオプションや、先頭の MySQL 実行コメント (/*! */)・入れ子のコメントは指定できません。");
        return false;
    }
    return true;
}
