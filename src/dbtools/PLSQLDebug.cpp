/*
 * Debugs PL/SQL through Oracle's DBMS_DEBUG with two sessions: the target session runs the code,
 * and a second one, attached by the debug id, controls it. Initialize opens and attaches the
 * second session and must come before StartDebugger, whose thread waits for the target, resumes it
 * and stops at breaks. At each break the thread calls the engine's handlers on the main thread and
 * turns their answer into break flags. Engine and thread share one TPLSQLDebugState, so the thread
 * can finish its work after the engine is destroyed.
 */
#include "dbtools/PLSQLDebug.h"

#include "core/Logger.h"
#include "core/VelqError.h"
#include "db/connection/KqBusyReservation.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/KqExSqlCommand.h"

#include <QCoreApplication>
#include <QStringList>

#include <atomic>
#include <exception>
#include <mutex>

namespace {

// Declared size of the short text binds: names, links and the debug id.
constexpr int kTextSize = 100;
// Declared size of the two longer texts, a variable's value and an assignment statement.
constexpr int kLongTextSize = 1000;
// The status GetValue turns into the text NULL instead of an error.
constexpr int kStatusValueNull = 32;
// Used for the first resume, for a plain run answer and for letting leftover PL/SQL finish.
constexpr int kFlagsRun = 2050;

// A block given as lines: a carriage return after each, the last included.
QString BlockOf(std::initializer_list<const char *> Lines)
{
    QString s;
    for (const char *pLine : Lines)
        s += QLatin1String(pLine) + u'\r';
    return s;
}

// The common tail of both blocks below, closing "end;" included, so a caller supplies everything
// up to its own DBMS_DEBUG call. The bind names must stay the same as those ReadRunInfo looks up
// and as the binds added in Synchronize and Continue.
const QStringList &RunInfoReadLines()
{
    static const QStringList lines = {
        QStringLiteral("  :line              := run_info.line#;"),
        QStringLiteral("  :terminated        := run_info.terminated;"),
        QStringLiteral("  :breakpoint        := run_info.breakpoint;"),
        QStringLiteral("  :stackdepth        := run_info.stackdepth;"),
        QStringLiteral("  :interpreterdepth  := run_info.interpreterdepth;"),
        QStringLiteral("  :reason            := run_info.reason;"),
        QStringLiteral("  :pg_namespace      := run_info.program.namespace;"),
        QStringLiteral("  :pg_name           := run_info.program.name;"),
        QStringLiteral("  :pg_owner          := run_info.program.owner;"),
        QStringLiteral("  :pg_dblink         := run_info.program.dblink;"),
        QStringLiteral("  :pg_libunittype    := run_info.program.libunittype;"),
        QStringLiteral("  :pg_entrypointname := run_info.program.entrypointname;"),
        QStringLiteral("end;"),
    };
    return lines;
}

QString SynchronizeBlock()
{
    QString s = BlockOf({ "declare", "  run_info dbms_debug.runtime_info; ", "begin",
        "  :result := dbms_debug.synchronize(run_info, 31);" });
    for (const QString &sLine : RunInfoReadLines())
        s += sLine + u'\r';
    return s;
}

// The run_info record is local to the anonymous block and is gone when the block ends. Each call
// therefore fills it from the binds first, then resumes the target, then reads the new state back
// through the same binds.
QString ContinueBlock()
{
    QString s = BlockOf({ "declare", "  run_info dbms_debug.runtime_info; ", "begin",
        "  run_info.line#                  := :line;", "  run_info.terminated             := :terminated;",
        "  run_info.breakpoint             := :breakpoint;", "  run_info.stackdepth             := :stackdepth;",
        "  run_info.interpreterdepth       := :interpreterdepth;", "  run_info.reason                 := :reason;",
        "  run_info.program.namespace      := :pg_namespace;", "  run_info.program.name           := :pg_name;",
        "  run_info.program.owner          := :pg_owner;", "  run_info.program.dblink         := :pg_dblink;",
        "  run_info.program.libunittype    := :pg_libunittype;",
        "  run_info.program.entrypointname := :pg_entrypointname;",
        "  :result := dbms_debug.continue(run_info, :breakflags, 31);" });
    for (const QString &sLine : RunInfoReadLines())
        s += sLine + u'\r';
    return s;
}

// A missing parameter and a Null value both give the default.
int IntOr(const TKqExParameter *pParam, int nDefault)
{
    return !pParam || pParam->Value.isNull() ? nDefault : pParam->Value.toInt();
}

// A missing parameter gives an invalid QVariant, which counts as Null for the callers.
QVariant ValueOf(const TKqExParameters &Params, const char *pName)
{
    const TKqExParameter *pParam = Params.ParamByName(QLatin1String(pName));
    return pParam ? pParam->Value : QVariant();
}

// Null stays Null but gains the integer type, so the bind is never sent as 0 by mistake.
QVariant IntVariant(const QVariant &Value)
{
    return Value.isNull() ? QVariant(QMetaType(QMetaType::Int)) : QVariant(Value.toInt());
}

// The runtime and program records as the read-back lines of a block left
// them.
void ReadRunInfo(const TKqExParameters &Params, TPLSQL_RuntimeInfo &RunInfo)
{
    // A Null reads as -1 (none), never as the first line or depth 0.
    RunInfo.line = IntOr(Params.ParamByName(QStringLiteral("line")), -1);
    // Null counts as still running here, unlike the fields that fall back to -1; the thread's loop
    // goes on until this is non-zero.
    RunInfo.terminated = IntOr(Params.ParamByName(QStringLiteral("terminated")), 0);
    RunInfo.breakpoint = IntOr(Params.ParamByName(QStringLiteral("breakpoint")), -1);
    RunInfo.stackdepth = IntOr(Params.ParamByName(QStringLiteral("stackdepth")), -1);
    RunInfo.interpreterdepth = IntOr(Params.ParamByName(QStringLiteral("interpreterdepth")), -1);
    RunInfo.reason = TPlsqlReason(IntOr(Params.ParamByName(QStringLiteral("reason")), -1));
    TPLSQL_ProgramInfo &program = RunInfo.program_;
    // The program fields stay QVariants so that a Null read here goes back as Null in the next
    // Continue.
    program.namespace_ = ValueOf(Params, "pg_namespace");
    program.name = ValueOf(Params, "pg_name");
    program.owner = ValueOf(Params, "pg_owner");
    program.dblink = ValueOf(Params, "pg_dblink");
    program.libunittype = ValueOf(Params, "pg_libunittype");
    program.entrypointname = ValueOf(Params, "pg_entrypointname");
}

// A Null that still carries its type, for output binds that have no value before the call.
QVariant NullText()
{
    return QVariant(QMetaType(QMetaType::QString));
}

QVariant NullInt()
{
    return QVariant(QMetaType(QMetaType::Int));
}

// Runs fn on the main thread and waits for it; what it raised comes back.
std::exception_ptr RunOnMainThread(const std::function<void()> &fn)
{
    // Filled in by the main thread while this one waits; the blocking call keeps this variable and
    // fn alive until then. Catching here also keeps exceptions out of Qt's event dispatch.
    std::exception_ptr error;
    const auto guarded = [&] {
        try {
            fn();
        } catch (...) {
            error = std::current_exception();
        }
    };
    QCoreApplication *app = QCoreApplication::instance();
    // A blocking queued call to the caller's own thread would deadlock, so on the main thread, or
    // with no application object, fn runs directly.
    if (!app || app->thread() == QThread::currentThread())
        guarded();
    else
        QMetaObject::invokeMethod(app, guarded, Qt::BlockingQueuedConnection);
    return error;
}

} // namespace

// What the engine and its debugger thread share; the thread keeps it alive
// until it has detached, even after the engine is gone.
struct TPLSQLDebugState
{
    // The controlling session. The engine replaces or frees it only while no thread runs;
    // otherwise it lives until the last owner of this state is gone.
    std::unique_ptr<TKqExConnection> DebugConnection;
    // Returned by the target session in Initialize and handed to the second session in
    // AttachSession; it is what ties the two together.
    QString sDebugId;
    // Whether the target session is in debug mode. The thread reads it after the run to decide if
    // more PL/SQL may need resuming.
    std::atomic<bool> bEnableDebug { false };
    // The engine was destroyed: the run is aborted and no handler runs.
    std::atomic<bool> bAbandoned { false };
    // Non-null from StartDebugger until the very end of run(); Initialize, Finalize and
    // StartDebugger take it as the sign that a run is active.
    std::atomic<TPLSQLDebugThread *> Thread { nullptr };
    // True only while a handler runs for a stop, not during the first breakpoint setup.
    std::atomic<bool> bIsOnBreak { false };
    // A TPlsqlDebugContinue kept as an int; pdcSleep means no decision yet.
    std::atomic<int> nAnswer { pdcSleep };
    std::atomic<int> nBreakLine { 0 };
    // The engine; read and cleared on the main thread only.
    TPLSQLDebug *Engine = nullptr;

    // Guards the three members below. For RuntimeInfo it covers the pointer, not the record it
    // points to.
    mutable std::mutex Mutex;
    QString sBreakProcName;
    std::vector<int> BreakList;
    std::shared_ptr<TPLSQL_RuntimeInfo> RuntimeInfo;

    TKqExConnection &Debug() const
    {
        if (!DebugConnection)
            throw TKqDBException(QStringLiteral("debugger not initialized."));
        return *DebugConnection;
    }

    // One fresh command: the block and its binds, run once in the
    // connection's busy reservation.
    static void Run(TKqExConnection &Connection, const QString &sSql, TKqExParameters &Params)
    {
        // Held until the function returns, so copying the results back still falls inside the
        // reservation.
        const TKqBusyGuard guard(Connection.BusyState());
        std::unique_ptr<TKqExSqlCommand> command = Connection.CreateSqlCommand();
        command->SetSql(sSql);
        for (qsizetype i = 0; i < Params.ParamCount(); ++i) {
            const TKqExParameter &param = Params.GetParam(i);
            command->Parameters().AddParam(param.ParamName, param.DataType, param.Size, param.Value, param.Direction);
        }
        Connection.CountStatement();
        command->Execute();
        // Results are matched by position, which works because the command received its parameters
        // in this same order. Input binds are overwritten too.
        for (qsizetype i = 0; i < Params.ParamCount(); ++i)
            Params.GetParam(i).Value = command->Parameters().GetParam(i).Value;
    }

    // The call is a procedure and has no status to check; a failure can show only as an exception
    // from Run.
    void AttachSession()
    {
        TKqExParameters params;
        params.AddParam(QStringLiteral("debug_session_id"), ftString, kTextSize, sDebugId, pdInput);
        params.AddParam(QStringLiteral("diagnostics"), ftInteger, 0, 0, pdInput);
        Run(Debug(), QStringLiteral("begin dbms_debug.attach_session(:debug_session_id, :diagnostics); end;"), params);
    }

    void DetachSession()
    {
        TKqExParameters params;
        Run(Debug(), QStringLiteral("begin dbms_debug.detach_session(); end;"), params);
    }

    // Waits in the server until the target session has something to report, so it blocks the
    // calling thread. A non-zero status raises before RunInfo is touched.
    void Synchronize(TPLSQL_RuntimeInfo &RunInfo)
    {
        TKqExParameters params;
        for (const char *pName : { "result", "line", "terminated", "breakpoint", "stackdepth", "interpreterdepth",
                 "reason", "pg_namespace" })
            params.AddParam(QLatin1String(pName), ftInteger, 0, NullInt(), pdOutput);
        for (const char *pName : { "pg_name", "pg_owner", "pg_dblink" })
            params.AddParam(QLatin1String(pName), ftString, kTextSize, NullText(), pdOutput);
        params.AddParam(QStringLiteral("pg_libunittype"), ftInteger, 0, NullInt(), pdOutput);
        params.AddParam(QStringLiteral("pg_entrypointname"), ftString, kTextSize, NullText(), pdOutput);
        Run(Debug(), SynchronizeBlock(), params);
        TPLSQLDebug::ErrorCheck(ValueOf(params, "result"));
        ReadRunInfo(params, RunInfo);
    }

    // RunInfo is both input and result: the state of the last stop goes in and that of the next
    // stop, or of the end, comes out. When the status is non-zero it keeps its old contents.
    void Continue(TPLSQL_RuntimeInfo &RunInfo, int nBreakflags)
    {
        TKqExParameters params;
        params.AddParam(QStringLiteral("result"), ftInteger, 0, NullInt(), pdReturnValue);
        const std::pair<const char *, int> values[] = { { "line", RunInfo.line }, { "terminated", RunInfo.terminated },
            { "breakpoint", RunInfo.breakpoint }, { "stackdepth", RunInfo.stackdepth },
            { "interpreterdepth", RunInfo.interpreterdepth }, { "reason", RunInfo.reason } };
        for (const auto &[pName, nValue] : values)
            params.AddParam(QLatin1String(pName), ftInteger, 0, nValue, pdInputOutput);
        const TPLSQL_ProgramInfo &program = RunInfo.program_;
        params.AddParam(QStringLiteral("pg_namespace"), ftInteger, 0, IntVariant(program.namespace_), pdInputOutput);
        params.AddParam(QStringLiteral("pg_name"), ftString, kTextSize, program.name, pdInputOutput);
        params.AddParam(QStringLiteral("pg_owner"), ftString, kTextSize, program.owner, pdInputOutput);
        params.AddParam(QStringLiteral("pg_dblink"), ftString, kTextSize, program.dblink, pdInputOutput);
        params.AddParam(QStringLiteral("pg_libunittype"), ftInteger, 0, IntVariant(program.libunittype), pdInputOutput);
        params.AddParam(QStringLiteral("pg_entrypointname"), ftString, kTextSize, program.entrypointname, pdInputOutput);
        params.AddParam(QStringLiteral("breakflags"), ftInteger, 0, nBreakflags, pdInput);
        Run(Debug(), ContinueBlock(), params);
        TPLSQLDebug::ErrorCheck(ValueOf(params, "result"));
        ReadRunInfo(params, RunInfo);
    }

    // The number leaves BreakList only after the server has accepted the deletion, so a failed
    // call keeps it listed. A number that is not in the list is no error.
    void DeleteBreakpoint(int nBreakpoint)
    {
        TKqExParameters params;
        params.AddParam(QStringLiteral("result"), ftInteger, 0, NullInt(), pdReturnValue);
        params.AddParam(QStringLiteral("breakpoint"), ftInteger, 0, nBreakpoint, pdInput);
        Run(Debug(), BlockOf({ "begin", "  :result := dbms_debug.delete_breakpoint(:breakpoint);", "end;" }), params);
        TPLSQLDebug::ErrorCheck(ValueOf(params, "result"));
        const std::lock_guard lock(Mutex);
        const auto it = std::find(BreakList.begin(), BreakList.end(), nBreakpoint);
        if (it != BreakList.end())
            BreakList.erase(it);
    }

    // Works from the back: a list of 1, 2, 3 is deleted as 3, 2, 1. The loop ends because
    // DeleteBreakpoint removes each number; an exception from it stops the loop and leaves the
    // rest listed.
    void ClearBreakpoint()
    {
        for (;;) {
            int nLast = 0;
            {
                // The lock ends with this block, before DeleteBreakpoint takes the same mutex;
                // std::mutex is not recursive, so holding it there would deadlock.
                const std::lock_guard lock(Mutex);
                if (BreakList.empty())
                    return;
                nLast = BreakList.back();
            }
            DeleteBreakpoint(nLast);
        }
    }

    void SetBreakPosition(const QString &sProcName, int nLine)
    {
        {
            const std::lock_guard lock(Mutex);
            sBreakProcName = sProcName;
        }
        nBreakLine = nLine;
    }
    // Replaces the pointer only; a caller still holding the earlier record keeps it alive.
    void SetRuntimeInfo(std::shared_ptr<TPLSQL_RuntimeInfo> Info)
    {
        const std::lock_guard lock(Mutex);
        RuntimeInfo = std::move(Info);
    }
};

// Maps a break handler's answer to the flags for Continue. Answers without a case of their own,
// pdcRun among them, resume with kFlagsRun.
int PlsqlBreakFlags(TPlsqlDebugContinue Answer)
{
    switch (Answer) {
    case pdcStepIn:
        return 2062;
    case pdcStepOver:
        return 2082;
    case pdcStepOut:
        return 2562;
    case pdcAbort:
        return 8192;
    default:
        return kFlagsRun;
    }
}

// ---- Engine

TPLSQLDebug::TPLSQLDebug()
    : m_State(std::make_shared<TPLSQLDebugState>())
{
    // A plain back pointer that the destructor clears, so the shared state does not keep the
    // engine alive.
    m_State->Engine = this;
}

// Does not wait for a running thread. It must run on the main thread, where handlers are called,
// so that none can start once Engine is null. The thread sees bAbandoned at its next stop and
// answers with pdcAbort.
TPLSQLDebug::~TPLSQLDebug()
{
    m_TargetConnection = nullptr;
    m_State->Engine = nullptr;
    m_State->nAnswer = pdcAbort;
    m_State->bAbandoned = true;
    // A running thread frees the debug session when it has detached.
    if (!m_State->Thread.load())
        m_State->DebugConnection.reset();
}

// The target connection is borrowed, not owned, so it must outlive its use here.
TKqExConnection &TPLSQLDebug::Target() const
{
    if (!m_TargetConnection)
        throw TKqDBException(QStringLiteral("debugger not initialized."));
    return *m_TargetConnection;
}

// Starts debugging in the target session, then logs in a second session and attaches it with the
// id just received. Returns that id. The second session must be connected before AttachSession,
// which runs on it.
QString TPLSQLDebug::Initialize(TKqExConnection &TargetConnection)
{
    if (m_State->Thread.load())
        throw EVelqError(QStringLiteral("debugger running."));
    m_TargetConnection = &TargetConnection;
    TKqExParameters params;
    params.AddParam(QStringLiteral("result"), ftString, kTextSize, NullText(), pdOutput);
    // Passed as Null, which makes DBMS_DEBUG generate the id that comes back in "result".
    params.AddParam(QStringLiteral("debug_session_id"), ftString, kTextSize, NullText(), pdInput);
    params.AddParam(QStringLiteral("diagnostics"), ftInteger, 0, 0, pdInput);
    TPLSQLDebugState::Run(TargetConnection,
        QStringLiteral("begin :result := dbms_debug.initialize(:debug_session_id, :diagnostics); end;"), params);
    m_State->sDebugId = ValueOf(params, "result").toString();

    // Any session from an earlier Initialize closes before the new one is opened.
    m_State->DebugConnection.reset();
    auto pDebug = std::make_unique<TKqExConnection>();
    // The definition is copied as it is, password and all, and stays in
    // memory: the debug session logs in as the target did.
    pDebug->SetDatabaseName(TargetConnection.DatabaseName());
    pDebug->SetConnectionString(TargetConnection.ConnectionString());
    pDebug->SetLoginPrompt(false);
    pDebug->SetLogger(&TargetConnection.Logger());
    m_State->DebugConnection = std::move(pDebug);
    m_State->DebugConnection->Connect();
    m_State->DebugConnection->SetVendorOp(TargetConnection.VendorOp());
    m_State->AttachSession();
    return m_State->sDebugId;
}

// Drops the second session only; the target connection and its debug mode are left as they are.
void TPLSQLDebug::Finalize()
{
    if (m_State->Thread.load())
        throw EVelqError(QStringLiteral("debugger running."));
    m_State->DebugConnection.reset();
}

void TPLSQLDebug::DebugOn()
{
    if (m_State->bEnableDebug)
        return;
    TKqExParameters params;
    TPLSQLDebugState::Run(Target(), QStringLiteral("begin dbms_debug.debug_on; end;"), params);
    // Set after the block has succeeded, so a failed call leaves DebugOn ready to be tried again.
    m_State->bEnableDebug = true;
}

void TPLSQLDebug::DebugOff()
{
    if (!m_State->bEnableDebug)
        return;
    TKqExParameters params;
    TPLSQLDebugState::Run(Target(), QStringLiteral("begin dbms_debug.debug_off; end;"), params);
    // Cleared only after the block returns. The block itself runs in debug mode, and the thread
    // goes on resuming the target just as long as this flag is set.
    m_State->bEnableDebug = false;
}

// This and the similar forwarding methods leave the work to the shared state, so the thread can
// run the same code without an engine.
void TPLSQLDebug::AttachSession()
{
    m_State->AttachSession();
}

void TPLSQLDebug::DetachSession()
{
    m_State->DetachSession();
}

void TPLSQLDebug::Synchronize(TPLSQL_RuntimeInfo &RunInfo)
{
    m_State->Synchronize(RunInfo);
}

void TPLSQLDebug::Continue(TPLSQL_RuntimeInfo &RunInfo, int nBreakflags)
{
    m_State->Continue(RunInfo, nBreakflags);
}

// Sets a breakpoint through the second session and returns its number in nBreakpoint. With a Null
// namespace the block looks it up by owner and name in ALL_OBJECTS: a function or procedure gives
// 1, a package 2, a trigger 3. The names are compared exactly, so they need the catalog's
// spelling, and without a matching row the SELECT INTO raises.
void TPLSQLDebug::SetBreakpoint(TPLSQL_ProgramInfo &ProgramInfo, int nLine, int &nBreakpoint)
{
    static const QString sBlock = BlockOf({ "declare", "  program dbms_debug.program_info; ", "begin",
        "  if (:pg_namespace is null) then ", "    select ", "      case OBJECT_TYPE ",
        "        when 'FUNCTION' then 1 ", "        when 'PROCEDURE' then 1 ", "        when 'PACKAGE' then 2 ",
        "        when 'TRIGGER' then 3 ", "        else null ", "        end as namespace into :pg_namespace",
        "    from ", "      ALL_OBJECTS ", "    where ",
        "      OBJECT_TYPE in ('FUNCTION', 'PROCEDURE', 'PACKAGE', 'TRIGGER') ", "      and OWNER       = :pg_owner ",
        "      and OBJECT_NAME = :pg_name; ", "  end if; ", "", "  program.namespace      := :pg_namespace;",
        "  program.name           := :pg_name;", "  program.owner          := :pg_owner;",
        "  program.dblink         := :pg_dblink;", "  program.line#          := :pg_line;",
        "  program.libunittype    := :pg_libunittype;", "  program.entrypointname := :pg_entrypointname;",
        "  :result := dbms_debug.set_breakpoint(program, :line, :breakpoint);", "end;" });
    TKqExParameters params;
    params.AddParam(QStringLiteral("result"), ftInteger, 0, NullInt(), pdOutput);
    params.AddParam(QStringLiteral("pg_namespace"), ftInteger, 0, IntVariant(ProgramInfo.namespace_), pdInput);
    params.AddParam(QStringLiteral("pg_name"), ftString, kTextSize, ProgramInfo.name, pdInput);
    params.AddParam(QStringLiteral("pg_owner"), ftString, kTextSize, ProgramInfo.owner, pdInput);
    params.AddParam(QStringLiteral("pg_dblink"), ftString, kTextSize, ProgramInfo.dblink, pdInput);
    params.AddParam(QStringLiteral("pg_line"), ftInteger, 0, IntVariant(ProgramInfo.line), pdInput);
    params.AddParam(QStringLiteral("pg_libunittype"), ftInteger, 0, IntVariant(ProgramInfo.libunittype), pdInput);
    params.AddParam(QStringLiteral("pg_entrypointname"), ftString, kTextSize, ProgramInfo.entrypointname, pdInput);
    params.AddParam(QStringLiteral("line"), ftInteger, 0, nLine, pdInput);
    params.AddParam(QStringLiteral("breakpoint"), ftInteger, 0, NullInt(), pdOutput);
    TPLSQLDebugState::Run(m_State->Debug(), sBlock, params);
    // Raises before the number is read, so a refused breakpoint changes neither nBreakpoint nor
    // BreakList.
    ErrorCheck(ValueOf(params, "result"));
    nBreakpoint = ValueOf(params, "breakpoint").toInt();
    const std::lock_guard lock(m_State->Mutex);
    // Remembered so that ClearBreakpoint can delete it when the run ends.
    m_State->BreakList.push_back(nBreakpoint);
}

void TPLSQLDebug::DeleteBreakpoint(int nBreakpoint)
{
    m_State->DeleteBreakpoint(nBreakpoint);
}

void TPLSQLDebug::ClearBreakpoint()
{
    m_State->ClearBreakpoint();
}

// Reads a variable of the stopped program as text. The value 42 comes back as '42' in quotes, or
// as 42 with bNoQuote.
QString TPLSQLDebug::GetValue(const QString &sVarName, bool bNoQuote, int nFrame)
{
    TKqExParameters params;
    params.AddParam(QStringLiteral("result"), ftInteger, 0, NullInt(), pdOutput);
    params.AddParam(QStringLiteral("variable_name"), ftString, kTextSize, sVarName, pdInput);
    params.AddParam(QStringLiteral("frame"), ftInteger, 0, nFrame, pdInput);
    params.AddParam(QStringLiteral("scalar_value"), ftString, kLongTextSize, QStringLiteral(""), pdOutput);
    TPLSQLDebugState::Run(m_State->Debug(),
        BlockOf({ "begin", "  :result := dbms_debug.get_value(:variable_name, :frame, :scalar_value, null);", "end;" }),
        params);
    const QVariant result = ValueOf(params, "result");
    // Tested before ErrorCheck, which would raise for this status. The word is returned without
    // quotes, so it differs from a quoted text value that reads NULL.
    if (!result.isNull() && result.toInt() == kStatusValueNull)
        return QStringLiteral("NULL");
    ErrorCheck(result);
    const QString sValue = ValueOf(params, "scalar_value").toString();
    return bNoQuote ? sValue : u'\'' + sValue + u'\'';
}

void TPLSQLDebug::SetValue(const QString &sVarName, const QString &sValue)
{
    TKqExParameters params;
    params.AddParam(QStringLiteral("result"), ftInteger, 0, NullInt(), pdOutput);
    params.AddParam(QStringLiteral("frame"), ftInteger, 0, 0, pdInput);
    // sValue goes in as a PL/SQL expression, so a text needs its own quotes: V_NAME with 'ABC'
    // gives "V_NAME := 'ABC';".
    params.AddParam(QStringLiteral("assignment_statement"), ftString, kLongTextSize,
        sVarName + QStringLiteral(" := ") + sValue + u';', pdInput);
    TPLSQLDebugState::Run(m_State->Debug(),
        BlockOf({ "begin", "  :result := dbms_debug.set_value(:frame, :assignment_statement);", "end;" }), params);
    ErrorCheck(ValueOf(params, "result"));
}

// Returns at once; the thread then waits for the target session to run PL/SQL.
void TPLSQLDebug::StartDebugger()
{
    if (m_State->Thread.load())
        throw EVelqError(QStringLiteral("debugger running."));
    m_State->nAnswer = pdcSleep;
    auto *pThread = new TPLSQLDebugThread(m_State); // frees itself when its body ends
    // Stored before start(), because run() sets it to null at its end. Stored afterwards, it could
    // replace that null and leave a finished thread looking active.
    m_State->Thread = pThread;
    pThread->start();
}

// The message for a DBMS_DEBUG status, in Japanese for the user. Statuses 12 to 15 share one text,
// and a number not listed gets the general one.
QString TPLSQLDebug::StatusText(int nStatus)
{
    switch (nStatus) {
    case 1:
        return QStringLiteral("フレームが存在しません。");
    case 2:
        return QStringLiteral("プログラム・ユニットは存在しますが、デバッグ情報がありません。");
    case 3:
        return QStringLiteral("オブジェクトに問題があるか、ユーザーパッケージをデバッグする権限がありません。");
    case 4:
        return QStringLiteral("デバッグ情報内のタイプ情報が判読不能です。");
    case 5:
        return QStringLiteral("指定した値を設定できません。");
    case 6:
        return QStringLiteral("オブジェクト・タイプは'NOT NULL'で指定されているため、NULLは設定できません。");
    case 7:
        return QStringLiteral("値がスカラーではありません。");
    case 8:
        return QStringLiteral("その他のエラーです。");
    case 11:
        return QStringLiteral("代入文をスカラーに変換できません。 たとえば、'x := 3;'（xがレコードの場合）のように指定します。");
    case 12:
    case 13:
    case 14:
    case 15:
        return QStringLiteral("この行にブレークポイントは設定できません。");
    case 16:
        return QStringLiteral("該当するプログラム・ユニットが存在しません。");
    case 17:
        return QStringLiteral("実装されていません。");
    case 18:
        return QStringLiteral("オブジェクトは表ですが、索引が提供されていません。");
    case 19:
        return QStringLiteral("不正なインデックスです。");
    case 27:
        return QStringLiteral("プログラムは動作していません。(操作遅延)");
    case 28:
        return QStringLiteral("サーバーでDBMS_DEBUGまたはProbeパッケージの例外が発生しました。");
    case 29:
        return QStringLiteral("通信エラーです。");
    case 31:
        return QStringLiteral("プログラムが実行を開始する前にタイムアウトしました。");
    case 32:
        return QStringLiteral("値がNULLです。");
    case 40:
        return QStringLiteral("NULLコレクションです。");
    default:
        return QStringLiteral("デバッグのエラーです。");
    }
}

// Turns a non-zero status into an exception carrying its message; a Null status passes as success.
void TPLSQLDebug::ErrorCheck(const QVariant &nResult)
{
    const int nStatus = nResult.isNull() ? 0 : nResult.toInt();
    if (nStatus != 0)
        throw TPLSQLRuntimeException(StatusText(nStatus));
}

// Still owned by the shared state: null before Initialize and after Finalize, and replaced by the
// next Initialize.
TKqExConnection *TPLSQLDebug::DebugConnection() const
{
    return m_State->DebugConnection.get();
}

// The thread object deletes itself after its run, so callers should ask again instead of keeping
// the pointer.
TPLSQLDebugThread *TPLSQLDebug::DebugThread() const
{
    return m_State->Thread.load();
}

// The thread reuses this one record for the whole run and rewrites it at every Continue, so read
// it while a break handler is being asked.
std::shared_ptr<TPLSQL_RuntimeInfo> TPLSQLDebug::RuntimeInfo() const
{
    const std::lock_guard lock(m_State->Mutex);
    return m_State->RuntimeInfo;
}

bool TPLSQLDebug::IsOnBreak() const
{
    return m_State->bIsOnBreak.load();
}

QString TPLSQLDebug::BreakProcName() const
{
    const std::lock_guard lock(m_State->Mutex);
    return m_State->sBreakProcName;
}

int TPLSQLDebug::BreakLine() const
{
    return m_State->nBreakLine.load();
}

// A copy, so a caller can delete breakpoints while walking through it.
std::vector<int> TPLSQLDebug::BreakList() const
{
    const std::lock_guard lock(m_State->Mutex);
    return m_State->BreakList;
}

// ---- Debugger thread

TPLSQLDebugThread::TPLSQLDebugThread(std::shared_ptr<TPLSQLDebugState> State)
    : m_State(std::move(State))
{
    // The deletion takes place in the thread that created this object, once run() has returned. It
    // also releases this object's share of the state.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

TPLSQLDebugThread::~TPLSQLDebugThread() = default;

// For the main thread only; null once the engine is destroyed.
TPLSQLDebug *TPLSQLDebugThread::PLSQLDebug() const
{
    return m_State->Engine;
}

void TPLSQLDebugThread::run()
{
    TPLSQLDebugState &state = *m_State;
    // A handler runs on the main thread, only while the engine lives; false
    // when none ran.
    const auto callHandler = [&state](bool bOnBreak, const std::function<void(TPLSQLDebug &)> &fnCall,
                                 bool bBreakHandler) {
        bool bRan = false;
        const std::exception_ptr error = RunOnMainThread([&] {
            TPLSQLDebug *pEngine = state.Engine;
            // Checked on the main thread, where the destructor also runs, so the engine cannot
            // disappear between this test and the call.
            if (!pEngine || (bBreakHandler ? !pEngine->BreakEvent : !pEngine->SettingBreakpointEvent))
                return;
            bRan = true;
            state.bIsOnBreak = bOnBreak;
            try {
                fnCall(*pEngine);
            } catch (...) {
                // The flag has to drop on failure too, or IsOnBreak would stay true after the
                // handler has gone.
                state.bIsOnBreak = false;
                throw;
            }
            state.bIsOnBreak = false;
        });
        return std::make_pair(bRan, error);
    };
    const auto settingHandler = [&](bool bOnBreak) {
        const auto [bRan, error] = callHandler(
            bOnBreak, [](TPLSQLDebug &Engine) { Engine.SettingBreakpointEvent(Engine); }, false);
        if (error) {
            // A failing breakpoint handler does not end the run.
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                if (state.DebugConnection)
                    state.DebugConnection->Logger().WriteDebug(
                        QStringLiteral("PLSQLDebug setting breakpoints : ") + ExceptionMessage(e));
            } catch (...) {
            }
        }
    };

    try {
        // One record serves the whole run. It is published before Synchronize, so RuntimeInfo is
        // already non-null while the thread waits for the target.
        auto info = std::make_shared<TPLSQL_RuntimeInfo>();
        state.SetRuntimeInfo(info);
        state.Synchronize(*info);
        // The target is held at its start here, which lets the handler set breakpoints before any
        // of them could be passed.
        settingHandler(false);
        state.Continue(*info, kFlagsRun);
        while (info->terminated == 0) {
            state.SetBreakPosition(state.Debug().SafedFullObjectName(info->program_.owner.toString(),
                                       info->program_.name.toString()),
                info->line);
            TPlsqlDebugContinue answer = pdcRun;
            bool bAsked = false;
            if (state.bAbandoned) {
                answer = pdcAbort;
            } else {
                // Clears the answer of the previous stop, which would otherwise be taken for this
                // one.
                state.nAnswer = pdcSleep;
                // Asks until the answer is something other than pdcSleep. If the handler leaves
                // pdcSleep twice and then sets pdcStepOver, it is called three times with two
                // pauses of 50 ms, and the target resumes with 2082.
                for (;;) {
                    const TPlsqlReason reason = info->reason;
                    const auto [bRan, error] = callHandler(true, [&state, reason](TPLSQLDebug &Engine) {
                        auto value = TPlsqlDebugContinue(state.nAnswer.load());
                        Engine.BreakEvent(Engine, reason, value);
                        // The handler may destroy the engine while it runs; the destructor's
                        // pdcAbort must then not be overwritten.
                        if (!state.bAbandoned)
                            state.nAnswer = value;
                    }, true);
                    // Unlike a failing breakpoint handler, a failing break handler ends the run:
                    // the outer handler logs it and the session is detached.
                    if (error)
                        std::rethrow_exception(error);
                    // Nobody was there to ask: abort if the engine is gone, run on if it merely
                    // has no break handler.
                    if (!bRan) {
                        answer = state.bAbandoned ? pdcAbort : pdcRun;
                        break;
                    }
                    bAsked = true;
                    answer = TPlsqlDebugContinue(state.nAnswer.load());
                    if (answer != pdcSleep)
                        break;
                    // The pause is on this thread, so the main thread stays free to process events
                    // between two calls.
                    QThread::msleep(50);
                }
            }
            // The target is still stopped here, so breakpoints changed now already apply to the
            // next Continue.
            if (bAsked)
                settingHandler(true);
            state.Continue(*info, PlsqlBreakFlags(answer));
        }
        // Comes before the loop below, so PL/SQL that still follows does not stop at old
        // breakpoints.
        state.ClearBreakpoint();
        // Further PL/SQL of the target session (the debug_off block itself)
        // must complete without stops while debug mode stays on.
        try {
            // Each round waits for one more PL/SQL call of the target and resumes it until it has
            // ended. The loop stops when DebugOff clears the flag, when the engine is gone, or
            // when a call raises, for example because Synchronize returns a non-zero status.
            while (state.bEnableDebug && !state.bAbandoned) {
                state.Synchronize(*info);
                do
                    state.Continue(*info, kFlagsRun);
                while (info->terminated == 0 && !state.bAbandoned);
            }
        } catch (...) {
        }
    } catch (const std::exception &e) {
        // The window learns of the end by DebugThread becoming null.
        if (state.DebugConnection)
            state.DebugConnection->Logger().WriteDebug(QStringLiteral("PLSQLDebug thread : ") + ExceptionMessage(e));
    } catch (...) {
    }
    // Reached after a normal end and after an error alike. A failure is ignored so that the two
    // lines below still run.
    try {
        state.DetachSession();
    } catch (...) {
    }
    // Cleared before Thread, so whoever sees DebugThread become null also finds no runtime record.
    state.SetRuntimeInfo(nullptr);
    // Must stay last: from here on the engine may free or replace DebugConnection, so this thread
    // may no longer use it.
    state.Thread = nullptr;
}
