#pragma once

#include "db/connection/KqDBException.h"

#include <QString>
#include <QThread>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TKqExConnection;
class TPLSQLDebug;
class TPLSQLDebugThread;
struct TPLSQLDebugState;

// A debugger of one Oracle PL/SQL run through the server's DBMS_DEBUG
// package. The target session (a connection the engine borrows) runs the
// program; a debug session on a second connection of the same definition,
// which the engine opens itself, drives it from stop to stop on the
// debugger thread. At each stop the thread calls the break handler on the
// main thread and continues the target as the handler answers.

// The reason code of a stop as DBMS_DEBUG reports it (11: an exception was
// raised).
using TPlsqlReason = std::uint8_t;

// The user interface's answer at a stop.
enum TPlsqlDebugContinue : int
{
    pdcSleep, // no decision yet
    pdcRun,
    pdcStepIn,
    pdcStepOver,
    pdcStepOut,
    pdcAbort,
};

// The break flags of the Continue that follows an answer.
int PlsqlBreakFlags(TPlsqlDebugContinue Answer);

// DBMS_DEBUG's program_info record; a null QVariant is an unset field.
class TPLSQL_ProgramInfo
{
public:
    // When null, SetBreakpoint looks it up: 1 for a function or procedure,
    // 2 for a package, 3 for a trigger.
    QVariant namespace_;
    QVariant name;
    QVariant owner;
    QVariant dblink;
    QVariant line;
    QVariant libunittype;
    QVariant entrypointname;
};

// DBMS_DEBUG's runtime_info record.
class TPLSQL_RuntimeInfo
{
public:
    std::int32_t line = 0;
    std::int32_t terminated = 0;
    std::int32_t breakpoint = 0;
    std::int32_t stackdepth = 0;
    std::int32_t interpreterdepth = 0;
    TPlsqlReason reason = 0;
    TPLSQL_ProgramInfo program_;
};

// A DBMS_DEBUG status other than success.
class TPLSQLRuntimeException : public TKqDBException
{
public:
    using TKqDBException::TKqDBException;
};

// Both run on the main thread while the debugger thread waits.
using TPLSQLBreakEvent
    = std::function<void(TPLSQLDebug &PLSQLDebug, TPlsqlReason Reason, TPlsqlDebugContinue &Continue)>;
using TPLSQLSettingBreakpointEvent = std::function<void(TPLSQLDebug &PLSQLDebug)>;

class TPLSQLDebug
{
public:
    TPLSQLDebug();
    // Never throws. A debugger thread still running is told to abort: it
    // keeps what it uses (the debug session) until it has detached, and
    // calls no handler any more.
    ~TPLSQLDebug();
    TPLSQLDebug(const TPLSQLDebug &) = delete;
    TPLSQLDebug &operator=(const TPLSQLDebug &) = delete;

    // Switches the target session to debugging and attaches a new debug
    // session to it; returns the debug session id. The copied connection
    // definition (its password included) stays in memory only.
    QString Initialize(TKqExConnection &TargetConnection);
    // Frees the debug session; "debugger running." while the thread runs.
    void Finalize();
    // Each sends its block only when the target's debug mode must change.
    void DebugOn();
    void DebugOff();
    void AttachSession();
    void DetachSession();
    // Waits for the target to stop and reads where it stopped.
    void Synchronize(TPLSQL_RuntimeInfo &RunInfo);
    // Lets the target run to the next event the flags select.
    void Continue(TPLSQL_RuntimeInfo &RunInfo, int nBreakflags);
    void SetBreakpoint(TPLSQL_ProgramInfo &ProgramInfo, int nLine, int &nBreakpoint);
    void DeleteBreakpoint(int nBreakpoint);
    // Deletes the listed breakpoints, last first.
    void ClearBreakpoint();
    // A variable's value in a stack frame as text: quoted unless bNoQuote,
    // "NULL" for a null value.
    QString GetValue(const QString &sVarName, bool bNoQuote, int nFrame);
    // Assigns sValue to the variable in the current frame.
    void SetValue(const QString &sVarName, const QString &sValue);
    void StartDebugger();
    // Raises TPLSQLRuntimeException for a status other than success (a null
    // status is success).
    static void ErrorCheck(const QVariant &nResult);
    // The text of a status.
    static QString StatusText(int nStatus);

    TKqExConnection *TargetConnection() const { return m_TargetConnection; }
    TKqExConnection *DebugConnection() const;
    // The running debugger thread, or null once it has ended. Any thread.
    TPLSQLDebugThread *DebugThread() const;
    // The runtime record of the running thread, or null.
    std::shared_ptr<TPLSQL_RuntimeInfo> RuntimeInfo() const;
    // True exactly while a handler runs for a stop. Any thread.
    bool IsOnBreak() const;
    // Where the target stopped last (quoted owner.name and line). Any thread.
    QString BreakProcName() const;
    int BreakLine() const;
    std::vector<int> BreakList() const;

    TPLSQLBreakEvent BreakEvent;
    TPLSQLSettingBreakpointEvent SettingBreakpointEvent;

private:
    TKqExConnection &Target() const;

    TKqExConnection *m_TargetConnection = nullptr;
    // Shared with the debugger thread, which may outlive the engine.
    std::shared_ptr<TPLSQLDebugState> m_State;
};

// Drives the target from stop to stop; frees itself when its body ends.
class TPLSQLDebugThread : public QThread
{
public:
    explicit TPLSQLDebugThread(std::shared_ptr<TPLSQLDebugState> State);
    ~TPLSQLDebugThread() override;

    // The engine it serves; null once the engine was destroyed. Main thread.
    TPLSQLDebug *PLSQLDebug() const;

protected:
    void run() override;

private:
    std::shared_ptr<TPLSQLDebugState> m_State;
};
