/*
 * Drives the PL/SQL debugger engine against a scripted Oracle server and checks the blocks it
 * sends, the values it reads back and the life of its worker thread. A test scripts answers by a
 * piece of the SQL text, lets the engine run, then reads the recorded statements. The thread tests
 * follow the thread by a shared count of synchronize calls and pump the main event loop, because
 * the thread's calls of the handlers run there. Answers must be in place before the thread starts,
 * and debug mode has to go off before a draining thread can end.
 */
#include "dbtools/PLSQLDebug.h"

#include "core/VelqError.h"

#include "support/OracleFake.h"
#include "support/QtPrinters.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>

#include <atomic>
#include <functional>

namespace {

// Ends each line with a carriage return, the last one too: { "begin", "end;" } gives
// "begin\rend;\r". The tests compare whole blocks, so a missing final \r or a trailing space
// counts as a difference.
QString Lines(std::initializer_list<const char *> Lines)
{
    QString s;
    for (const char *pLine : Lines)
        s += QLatin1String(pLine) + u'\r';
    return s;
}

// The common tail of the synchronize and continue blocks, which copies the record into the binds
// after the call. At namespace scope the array behind the list lives as long as the program, so
// both builders can read it at any time.
const std::initializer_list<const char *> kReadBack = { "  :line              := run_info.line#;",
    "  :terminated        := run_info.terminated;", "  :breakpoint        := run_info.breakpoint;",
    "  :stackdepth        := run_info.stackdepth;", "  :interpreterdepth  := run_info.interpreterdepth;",
    "  :reason            := run_info.reason;", "  :pg_namespace      := run_info.program.namespace;",
    "  :pg_name           := run_info.program.name;", "  :pg_owner          := run_info.program.owner;",
    "  :pg_dblink         := run_info.program.dblink;", "  :pg_libunittype    := run_info.program.libunittype;",
    "  :pg_entrypointname := run_info.program.entrypointname;", "end;" };

QString SynchronizeSql()
{
    return Lines({ "declare", "  run_info dbms_debug.runtime_info; ", "begin",
               "  :result := dbms_debug.synchronize(run_info, 31);" })
        + Lines(kReadBack);
}

// The record goes in field by field before the call and comes out by kReadBack after it, which is
// why the test expects the record's binds here as inout, where synchronize has them as out.
QString ContinueSql()
{
    return Lines({ "declare", "  run_info dbms_debug.runtime_info; ", "begin",
               "  run_info.line#                  := :line;", "  run_info.terminated             := :terminated;",
               "  run_info.breakpoint             := :breakpoint;", "  run_info.stackdepth             := :stackdepth;",
               "  run_info.interpreterdepth       := :interpreterdepth;",
               "  run_info.reason                 := :reason;", "  run_info.program.namespace      := :pg_namespace;",
               "  run_info.program.name           := :pg_name;", "  run_info.program.owner          := :pg_owner;",
               "  run_info.program.dblink         := :pg_dblink;",
               "  run_info.program.libunittype    := :pg_libunittype;",
               "  run_info.program.entrypointname := :pg_entrypointname;",
               "  :result := dbms_debug.continue(run_info, :breakflags, 31);" })
        + Lines(kReadBack);
}

// The select looks the namespace up from ALL_OBJECTS when :pg_namespace is null. The empty string
// among the lines is a blank line of the block and adds a lone \r to the expected text.
QString SetBreakpointSql()
{
    return Lines({ "declare", "  program dbms_debug.program_info; ", "begin", "  if (:pg_namespace is null) then ",
        "    select ", "      case OBJECT_TYPE ", "        when 'FUNCTION' then 1 ", "        when 'PROCEDURE' then 1 ",
        "        when 'PACKAGE' then 2 ", "        when 'TRIGGER' then 3 ", "        else null ",
        "        end as namespace into :pg_namespace", "    from ", "      ALL_OBJECTS ", "    where ",
        "      OBJECT_TYPE in ('FUNCTION', 'PROCEDURE', 'PACKAGE', 'TRIGGER') ", "      and OWNER       = :pg_owner ",
        "      and OBJECT_NAME = :pg_name; ", "  end if; ", "", "  program.namespace      := :pg_namespace;",
        "  program.name           := :pg_name;", "  program.owner          := :pg_owner;",
        "  program.dblink         := :pg_dblink;", "  program.line#          := :pg_line;",
        "  program.libunittype    := :pg_libunittype;", "  program.entrypointname := :pg_entrypointname;",
        "  :result := dbms_debug.set_breakpoint(program, :line, :breakpoint);", "end;" });
}

// A bind as "name type size direction value" (NULL for a null value).
QString BindText(const TKqExParameter &Param)
{
    // Indexed by Param.Direction, so the order of these words must follow the numeric values of
    // that enum.
    static const char *const directions[] = { "unknown", "in", "out", "inout", "return" };
    // A type other than integer or string shows as "other", so a bind of an unexpected type fails
    // the comparison instead of passing as text.
    const QString sType = Param.DataType == ftInteger ? QStringLiteral("int")
        : Param.DataType == ftString                  ? QStringLiteral("text")
                                                      : QStringLiteral("other");
    // Null and empty stay distinct: a null value prints as NULL, while an empty string leaves
    // nothing after the last space, as in the expected "scalar_value text 1000 out ".
    const QString sValue = Param.Value.isNull() ? QStringLiteral("NULL") : Param.Value.toString();
    // Name and type fill %1 and %2, the size then takes %3 as the lowest marker left, and
    // direction and value fill the last two together: "line int 0 inout 7".
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(Param.ParamName, sType)
        .arg(Param.Size)
        .arg(QLatin1String(directions[Param.Direction]), sValue);
}

QStringList BindTexts(const TFakeStatement &Statement)
{
    QStringList ss;
    for (const TKqExParameter &param : Statement.Params)
        ss << BindText(param);
    return ss;
}

// Waits, letting the main thread's calls of the debugger thread run.
bool WaitFor(const std::function<bool()> &fnDone, int nMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    // Each round handles pending events for up to 5 ms, then asks again. Blocking the main thread
    // here instead would also block the thread's handler calls, so the awaited condition might
    // never come true.
    while (!fnDone() && timer.elapsed() < nMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Asked once more after the loop, so a condition met in the last round counts even when the
    // time has just run out.
    return fnDone();
}

// Holds one engine at a time, the count of its synchronize calls and a watch on each thread
// started through Start. A test scripts its answers, takes the engine from Engine(), sets the
// handlers and then calls Start or RunToEnd.
class PLSQLDebugTest : public OracleFakeTest
{
protected:
    void SetUp() override
    {
        Oracle();
        // The first synchronize waits for the target to start and later ones belong to the drain,
        // so a count of two tells a waiting test that the run proper is over.
        Server().OnReceive = [this](const TFakeStatement &Statement) {
            if (Statement.sSql.contains(QLatin1String("dbms_debug.synchronize")))
                ++m_nSynchronizes;
        };
    }
    void TearDown() override
    {
        // Debug mode goes off before the engine is destroyed, so that a thread still draining gets
        // its signal to end. A test that has already reset the engine leaves nothing to do here
        // but wait for the threads.
        if (m_Engine)
            m_Engine->DebugOff();
        m_Engine.reset();
        // Each thread object frees itself on the main thread once it ended.
        for (const QPointer<QThread> &pThread : m_lstThreads)
            EXPECT_TRUE(WaitFor([&pThread] { return pThread.isNull(); }));
    }
    void Start(TPLSQLDebug &Engine)
    {
        Engine.DebugOn();
        Engine.StartDebugger();
        // Noted right after the start, because DebugThread() turns null once the thread has ended
        // and could not be asked for it later.
        m_lstThreads.emplace_back(Engine.DebugThread());
    }
    TPLSQLDebug &Engine()
    {
        // Replaces an earlier engine, so a reference from a former call dangles after this line.
        // Tests that loop reset m_Engine at the end of each round.
        m_Engine = std::make_unique<TPLSQLDebug>();
        // The result S1 becomes the session id that the engine later binds as debug_session_id
        // when it attaches. The rule must stand before Initialize, which sends the block at once.
        Server().AnswerExecute(QStringLiteral("dbms_debug.initialize"), 0, { { QStringLiteral("result"), QStringLiteral("S1") } });
        m_Engine->Initialize(Conn());
        return *m_Engine;
    }
    // The statements that contain sPart, in order.
    std::vector<TFakeStatement> Sent(const QString &sPart)
    {
        std::vector<TFakeStatement> found;
        for (const TFakeStatement &statement : Server().Statements()) {
            if (statement.sSql.contains(sPart))
                found.push_back(statement);
        }
        return found;
    }
    // The break flags of every Continue so far.
    QList<int> ContinueFlags()
    {
        QList<int> flags;
        for (const TFakeStatement &statement : Sent(QStringLiteral("dbms_debug.continue"))) {
            for (const TKqExParameter &param : statement.Params) {
                if (param.ParamName == QLatin1String("breakflags"))
                    flags << param.Value.toInt();
            }
        }
        return flags;
    }
    // Answers the statements that contain sPart with Answers in order, then
    // as the rules below them.
    void Script(const QString &sPart, const QList<QVariantMap> &Answers)
    {
        // Each rule added with true answers one statement and goes ahead of those already there,
        // so adding from last to first makes the first answer come first: 5, 6, 7 go in as 7, 6, 5
        // and are given out as 5, 6, 7. The signed index lets the loop end below 0, and an empty
        // list adds nothing.
        for (qsizetype i = Answers.size() - 1; i >= 0; --i)
            Server().AnswerExecute(sPart, 0, Answers[i], true);
    }
    // One stop of P in SCOTT at nLine, then termination.
    void OneStop(int nLine = 3, int nReason = 2)
    {
        // The lasting rule comes first and the single stop is laid over it: the first continue
        // reports nLine with terminated 0, and the later ones report terminated 1.
        Server().AnswerExecute(QStringLiteral("dbms_debug.continue"), 0, { { QStringLiteral("terminated"), 1 } });
        Script(QStringLiteral("dbms_debug.continue"),
            { { { QStringLiteral("line"), nLine }, { QStringLiteral("terminated"), 0 },
                { QStringLiteral("reason"), nReason }, { QStringLiteral("pg_owner"), QStringLiteral("SCOTT") },
                { QStringLiteral("pg_name"), QStringLiteral("P") } } });
    }
    // Runs the thread up to its drain, then switches debug mode off and
    // waits for its end.
    void RunToEnd(TPLSQLDebug &Engine)
    {
        Start(Engine);
        // Also ends when the thread is already gone, since a run that fails or times out never
        // reaches a second synchronize. ASSERT_TRUE leaves only this helper, so a caller goes on
        // to its own checks after a failure here.
        ASSERT_TRUE(WaitFor([this, &Engine] { return m_nSynchronizes.load() >= 2 || !Engine.DebugThread(); }));
        Engine.DebugOff();
        ASSERT_TRUE(WaitFor([&Engine] { return !Engine.DebugThread(); }));
    }

    // Owns the engine; the tests hold plain references, which are valid until the next reset or
    // call of Engine().
    std::unique_ptr<TPLSQLDebug> m_Engine;
    // Atomic because the debugger thread's statements raise it while the main thread polls it in
    // WaitFor.
    std::atomic<int> m_nSynchronizes { 0 };
    // A QPointer turns null when its object is destroyed, so it can watch a thread that frees
    // itself without owning it, even after the engine is gone.
    std::vector<QPointer<QThread>> m_lstThreads;
};

} // namespace

// The debug session logs in with the target's whole definition, which the
// log never shows.
TEST_F(PLSQLDebugTest, TheDebugSessionCopiesTheDefinitionWithoutLoggingIt)
{
    // Must come before Engine(), because Initialize opens the debug session with the definition
    // the connection has at that moment.
    Conn().SetConnectionString(Conn().ConnectionString() + QStringLiteral(";User_Name=scott;Password=secret9"));
    TPLSQLDebug &engine = Engine();
    ASSERT_TRUE(engine.DebugConnection());
    EXPECT_EQ(engine.DebugConnection()->ConnectionString(), Conn().ConnectionString());
    EXPECT_TRUE(engine.DebugConnection()->Connected());
    EXPECT_EQ(engine.DebugConnection()->VendorOp(), Conn().VendorOp());
    // The session is closed before the log is searched, so the lines written on closing are
    // covered as well.
    engine.Finalize();
    EXPECT_FALSE(m_Fake->LogLines().join(u' ').contains(QLatin1String("secret9")));
}

// Every operation sends its block as written, one command each, with its
// binds by name, type, size, direction and value.
TEST_F(PLSQLDebugTest, EachOperationSendsItsBlockAndBinds)
{
    TPLSQLDebug &engine = Engine();
    // Engine() has already sent this block, so it is picked up here, before the loop below clears
    // the recorded statements.
    const std::vector<TFakeStatement> initialize = Sent(QStringLiteral("dbms_debug.initialize"));
    ASSERT_EQ(initialize.size(), 1u);
    EXPECT_EQ(initialize[0].sSql, QStringLiteral("begin :result := dbms_debug.initialize(:debug_session_id, :diagnostics); end;"));
    EXPECT_EQ(BindTexts(initialize[0]),
        QStringList({ "result text 100 out NULL", "debug_session_id text 100 in NULL", "diagnostics int 0 in 0" }));

    const auto stopped = [] {
        TPLSQL_RuntimeInfo stop;
        stop.line = 7;
        stop.breakpoint = 2;
        stop.stackdepth = 3;
        stop.interpreterdepth = 1;
        stop.reason = 9;
        stop.program_.namespace_ = 1;
        stop.program_.name = QStringLiteral("P");
        stop.program_.owner = QStringLiteral("SCOTT");
        return stop;
    };
    // The cases capture info, program and nBreakpoint by reference and share them, so what one
    // case reads back is still there for the next.
    TPLSQL_RuntimeInfo info;
    TPLSQL_ProgramInfo program;
    program.name = QStringLiteral("P");
    program.owner = QStringLiteral("SCOTT");
    program.line = 4;
    int nBreakpoint = 0;
    Server().AnswerExecute(QStringLiteral("set_breakpoint"), 0, { { QStringLiteral("breakpoint"), 5 } });

    struct TCase
    {
        const char *pName;
        std::function<void()> fnRun;
        QString sSql;
        // The expected binds in the order sent, in the form of BindText. The result is a "return"
        // bind for continue and delete breakpoint and an "out" bind in the other blocks that have
        // one.
        QStringList ssBinds;
    };
    // The order of the cases matters. "debug off" must follow "debug on", as DebugOff sends
    // nothing while debug mode is off, and "delete breakpoint" must follow "set breakpoint", so
    // that the number 5 leaves the break list again.
    const std::vector<TCase> cases = {
        { "attach", [&] { engine.AttachSession(); },
            QStringLiteral("begin dbms_debug.attach_session(:debug_session_id, :diagnostics); end;"),
            { "debug_session_id text 100 in S1", "diagnostics int 0 in 0" } },
        { "detach", [&] { engine.DetachSession(); }, QStringLiteral("begin dbms_debug.detach_session(); end;"), {} },
        { "debug on", [&] { engine.DebugOn(); }, QStringLiteral("begin dbms_debug.debug_on; end;"), {} },
        { "debug off", [&] { engine.DebugOff(); }, QStringLiteral("begin dbms_debug.debug_off; end;"), {} },
        { "synchronize", [&] { engine.Synchronize(info); }, SynchronizeSql(),
            { "result int 0 out NULL", "line int 0 out NULL", "terminated int 0 out NULL", "breakpoint int 0 out NULL",
                "stackdepth int 0 out NULL", "interpreterdepth int 0 out NULL", "reason int 0 out NULL",
                "pg_namespace int 0 out NULL", "pg_name text 100 out NULL", "pg_owner text 100 out NULL",
                "pg_dblink text 100 out NULL", "pg_libunittype int 0 out NULL", "pg_entrypointname text 100 out NULL" } },
        { "continue",
            [&] {
                // Filled here and not before the loop, because the synchronize case has just
                // overwritten info with an unanswered read-back.
                info = stopped();
                engine.Continue(info, 2082);
            },
            ContinueSql(),
            { "result int 0 return NULL", "line int 0 inout 7", "terminated int 0 inout 0", "breakpoint int 0 inout 2",
                "stackdepth int 0 inout 3", "interpreterdepth int 0 inout 1", "reason int 0 inout 9",
                "pg_namespace int 0 inout 1", "pg_name text 100 inout P", "pg_owner text 100 inout SCOTT",
                "pg_dblink text 100 inout NULL", "pg_libunittype int 0 inout NULL",
                "pg_entrypointname text 100 inout NULL", "breakflags int 0 in 2082" } },
        { "set breakpoint", [&] { engine.SetBreakpoint(program, 4, nBreakpoint); }, SetBreakpointSql(),
            { "result int 0 out NULL", "pg_namespace int 0 in NULL", "pg_name text 100 in P",
                "pg_owner text 100 in SCOTT", "pg_dblink text 100 in NULL", "pg_line int 0 in 4",
                "pg_libunittype int 0 in NULL", "pg_entrypointname text 100 in NULL", "line int 0 in 4",
                "breakpoint int 0 out NULL" } },
        { "delete breakpoint", [&] { engine.DeleteBreakpoint(5); },
            Lines({ "begin", "  :result := dbms_debug.delete_breakpoint(:breakpoint);", "end;" }),
            { "result int 0 return NULL", "breakpoint int 0 in 5" } },
        { "get value", [&] { engine.GetValue(QStringLiteral("v_count"), true, 2); },
            Lines({ "begin", "  :result := dbms_debug.get_value(:variable_name, :frame, :scalar_value, null);", "end;" }),
            { "result int 0 out NULL", "variable_name text 100 in v_count", "frame int 0 in 2",
                "scalar_value text 1000 out " } },
        { "set value", [&] { engine.SetValue(QStringLiteral("x"), QStringLiteral("10")); },
            Lines({ "begin", "  :result := dbms_debug.set_value(:frame, :assignment_statement);", "end;" }),
            { "result int 0 out NULL", "frame int 0 in 0", "assignment_statement text 1000 in x := 10;" } },
    };
    for (const TCase &c : cases) {
        Server().ClearStatements();
        c.fnRun();
        const std::vector<TFakeStatement> statements = Server().Statements();
        // Stops the test when the count is wrong, since the next lines read statements[0].
        ASSERT_EQ(statements.size(), 1u) << c.pName;
        EXPECT_EQ(statements[0].Kind, TFakeStatement::skExecute) << c.pName;
        EXPECT_EQ(statements[0].sSql, c.sSql) << c.pName;
        EXPECT_EQ(BindTexts(statements[0]), c.ssBinds) << c.pName;
    }
    EXPECT_EQ(nBreakpoint, 5);
    EXPECT_TRUE(engine.BreakList().empty());
}

// Needs no fixture: ErrorCheck is static and works on the status value alone. A null status passes
// like 0, the statuses 12 to 15 share one text, and 99 stands for a status without a text of its
// own, which gets the general one.
TEST(PLSQLDebugStatus, ErrorCheckRaisesTheTextOfEachStatus)
{
    const QString sNoBreak = QStringLiteral("この行にブレークポイントは設定できません。");
    const std::vector<std::pair<QVariant, QString>> cases = {
        { QVariant(), QString() },
        { 0, QString() },
        { 1, QStringLiteral("フレームが存在しません。") },
        { 12, sNoBreak },
        { 13, sNoBreak },
        { 14, sNoBreak },
        { 15, sNoBreak },
        { 31, QStringLiteral("プログラムが実行を開始する前にタイムアウトしました。") },
        { 99, QStringLiteral("デバッグのエラーです。") },
    };
    for (const auto &[status, sText] : cases) {
        try {
            TPLSQLDebug::ErrorCheck(status);
            // Reached only when nothing was raised, which is right just for the cases with an
            // empty text. When something is raised, the catch compares its message, so a wrong
            // raise and a missing one both fail.
            EXPECT_TRUE(sText.isEmpty()) << status.toString().toStdString();
        } catch (const TPLSQLRuntimeException &e) {
            EXPECT_EQ(e.Message(), sText) << status.toString().toStdString();
        }
    }
}

// GetValue: a NULL value needs no status check; a text is quoted unless
// bNoQuote, an apostrophe inside kept as it is; another status raises.
TEST_F(PLSQLDebugTest, GetValueQuotesTextAndReadsNullBare)
{
    TPLSQLDebug &engine = Engine();
    struct TCase
    {
        QVariantMap Answer;
        bool bNoQuote;
        QString sExpected;
    };
    // Status 32 gives a bare NULL although scalar_value holds "x". Status 0 gives the quoted text,
    // a missing status passes as well, and status 1 raises, so its message is what the test
    // expects.
    const std::vector<TCase> cases = {
        { { { QStringLiteral("result"), 32 }, { QStringLiteral("scalar_value"), QStringLiteral("x") } }, false,
            QStringLiteral("NULL") },
        { { { QStringLiteral("result"), 0 }, { QStringLiteral("scalar_value"), QStringLiteral("it's") } }, false,
            QStringLiteral("'it's'") },
        { { { QStringLiteral("scalar_value"), QStringLiteral("it's") } }, true, QStringLiteral("it's") },
        { { { QStringLiteral("result"), 1 } }, false, QStringLiteral("フレームが存在しません。") },
    };
    for (const TCase &c : cases) {
        Server().AnswerExecute(QStringLiteral("get_value"), 0, c.Answer, true);
        QString sValue;
        try {
            sValue = engine.GetValue(QStringLiteral("v"), c.bNoQuote, 0);
        } catch (const TPLSQLRuntimeException &e) {
            // The message takes the place of the value, so one comparison covers both outcomes and
            // a raise where a value was due shows up as a wrong text.
            sValue = e.Message();
        }
        EXPECT_EQ(sValue, c.sExpected);
    }
}

// Debug mode is switched only when it must change; the break list holds
// what SetBreakpoint returned, is cleared last first, and a delete of an
// unlisted number still goes to the server.
TEST_F(PLSQLDebugTest, DebugModeAndBreakListChangeOnlyAsNeeded)
{
    TPLSQLDebug &engine = Engine();
    // Drops the initialize block that Engine() sent, so the check for an empty list below sees
    // only what DebugOff does.
    Server().ClearStatements();
    engine.DebugOff();
    EXPECT_TRUE(Server().Statements().empty());
    engine.DebugOn();
    engine.DebugOn();
    EXPECT_EQ(Sent(QStringLiteral("debug_on")).size(), 1u);

    Server().ClearStatements();
    engine.ClearBreakpoint();
    EXPECT_TRUE(Server().Statements().empty());
    Script(QStringLiteral("set_breakpoint"),
        { { { QStringLiteral("breakpoint"), 5 } }, { { QStringLiteral("breakpoint"), 6 } },
            { { QStringLiteral("breakpoint"), 7 } } });
    TPLSQL_ProgramInfo program;
    int nBreakpoint = 0;
    for (int nLine : { 1, 2, 3 })
        engine.SetBreakpoint(program, nLine, nBreakpoint);
    EXPECT_EQ(engine.BreakList(), std::vector<int>({ 5, 6, 7 }));
    engine.DeleteBreakpoint(42);
    EXPECT_EQ(engine.BreakList(), std::vector<int>({ 5, 6, 7 }));
    // A refused set adds nothing.
    Server().AnswerExecute(QStringLiteral("set_breakpoint"), 0, { { QStringLiteral("result"), 13 } }, true);
    // Status 13 raises before anything is added to the list, which the deletes below confirm: they
    // name 7, 6 and 5 and nothing else.
    EXPECT_THROW(engine.SetBreakpoint(program, 9, nBreakpoint), TPLSQLRuntimeException);

    Server().ClearStatements();
    engine.ClearBreakpoint();
    QStringList deleted;
    // Params[0] is the result bind and Params[1] the breakpoint number, in the order the block
    // binds them.
    for (const TFakeStatement &statement : Sent(QStringLiteral("delete_breakpoint")))
        deleted << statement.Params[1].Value.toString();
    EXPECT_EQ(deleted, QStringList({ "7", "6", "5" }));
    EXPECT_TRUE(engine.BreakList().empty());
}

// The read-back: a null reason is 255, a null terminated 0, the program's
// fields as they came; a failed status leaves the record as it was.
TEST_F(PLSQLDebugTest, SynchronizeReadsTheRecordBackOrLeavesIt)
{
    TPLSQLDebug &engine = Engine();
    TPLSQL_RuntimeInfo info;
    info.line = 99;
    Server().AnswerExecute(QStringLiteral("synchronize"), 0,
        { { QStringLiteral("line"), 4 }, { QStringLiteral("pg_owner"), QStringLiteral("SCOTT") },
            { QStringLiteral("pg_namespace"), 1 } },
        true);
    // Set to values other than -1, so the -1 expected below can come only from the read-back and
    // not from what the record held before.
    info.breakpoint = 7;
    info.stackdepth = 3;
    info.interpreterdepth = 2;
    engine.Synchronize(info);
    EXPECT_EQ(info.line, 4);
    // Nulls read as -1; a Null reason is the byte 255; terminated reads 0.
    EXPECT_EQ(info.breakpoint, -1);
    EXPECT_EQ(info.stackdepth, -1);
    EXPECT_EQ(info.interpreterdepth, -1);
    EXPECT_EQ(info.reason, 255);
    EXPECT_EQ(info.terminated, 0);
    EXPECT_EQ(info.program_.owner.toString(), QStringLiteral("SCOTT"));
    EXPECT_EQ(info.program_.namespace_.toInt(), 1);
    EXPECT_TRUE(info.program_.name.isNull());

    Server().AnswerExecute(QStringLiteral("synchronize"), 0, { { QStringLiteral("result"), 29 }, { QStringLiteral("line"), 8 } }, true);
    EXPECT_THROW(engine.Synchronize(info), TPLSQLRuntimeException);
    EXPECT_EQ(info.line, 4);

    // A Null line is no line at all.
    Server().AnswerExecute(QStringLiteral("synchronize"), 0, { { QStringLiteral("result"), 0 } }, true);
    engine.Synchronize(info);
    EXPECT_EQ(info.line, -1);
}

// The thread: breakpoints are set before the first Continue (not at a
// stop), each stop asks the break handler (at a stop), whose answer picks
// the flags of the next Continue; at the end the breakpoints go, the
// session drains until debug mode is off, then detaches.
TEST_F(PLSQLDebugTest, ThreadContinuesEachStopAsTheHandlerAnswers)
{
    // Each answer of the break handler with the flags that the next continue must bind.
    const std::vector<std::pair<TPlsqlDebugContinue, int>> cases
        = { { pdcRun, 2050 }, { pdcStepIn, 2062 }, { pdcStepOver, 2082 }, { pdcStepOut, 2562 }, { pdcAbort, 8192 } };
    for (const auto &[answer, nFlags] : cases) {
        Server().ClearStatements();
        // Set back for each round, because RunToEnd waits for a count of two and a count left from
        // the round before would end that wait too early.
        m_nSynchronizes = 0;
        OneStop(3);
        TPLSQLDebug &engine = Engine();
        QStringList calls;
        engine.SettingBreakpointEvent = [&calls](TPLSQLDebug &Debug) {
            calls << QStringLiteral("setting %1").arg(Debug.IsOnBreak());
            // Only the first call, the one before the first Continue, sets a breakpoint. The
            // second call comes at the stop; setting another there would put a second
            // delete_breakpoint into the order checked below.
            if (calls.size() == 1) {
                TPLSQL_ProgramInfo program;
                int nBreakpoint = 0;
                Debug.SetBreakpoint(program, 3, nBreakpoint);
            }
        };
        engine.BreakEvent = [&calls, answer](TPLSQLDebug &Debug, TPlsqlReason Reason, TPlsqlDebugContinue &Continue) {
            calls << QStringLiteral("break %1 %2 %3 %4")
                         .arg(Debug.IsOnBreak())
                         .arg(Reason)
                         .arg(Debug.BreakProcName())
                         .arg(Debug.BreakLine());
            EXPECT_TRUE(Debug.RuntimeInfo());
            Continue = answer;
        };
        Server().AnswerExecute(QStringLiteral("set_breakpoint"), 0, { { QStringLiteral("breakpoint"), 5 } }, true);
        RunToEnd(engine);

        EXPECT_EQ(calls, QStringList({ "setting 0", "break 1 2 SCOTT.P 3", "setting 1" })) << nFlags;
        const QList<int> flags = ContinueFlags();
        ASSERT_GE(flags.size(), 3) << nFlags;
        // The first continue starts the target with 2050 and the second carries the handler's
        // answer. The ones after that belong to the drain, and their number depends on timing, so
        // they are not compared.
        EXPECT_EQ(flags.mid(0, 2), QList<int>({ 2050, nFlags })) << nFlags;
        QStringList order;
        // Collects just these three kinds of statement in the order they were sent. A breakpoint
        // must be gone before debug mode goes off, and the detach comes last.
        for (const TFakeStatement &statement : Server().Statements()) {
            for (const char *pPart : { "delete_breakpoint", "debug_off", "detach_session" }) {
                if (statement.sSql.contains(QLatin1String(pPart)))
                    order << QLatin1String(pPart);
            }
        }
        EXPECT_EQ(order, QStringList({ "delete_breakpoint", "debug_off", "detach_session" })) << nFlags;
        EXPECT_FALSE(engine.RuntimeInfo());
        EXPECT_TRUE(engine.BreakList().empty());
        // The line of the last stop can still be read after the run, although the runtime record
        // itself is gone.
        EXPECT_EQ(engine.BreakLine(), 3);
        // The handlers refer to locals of this round, so the engine that holds them goes before
        // those locals do.
        m_Engine.reset();
    }
}

// While the answer stays pdcSleep the handler is asked again after a pause.
TEST_F(PLSQLDebugTest, ThreadAsksAgainWhileTheAnswerSleeps)
{
    OneStop();
    TPLSQLDebug &engine = Engine();
    std::vector<qint64> times;
    QElapsedTimer timer;
    timer.start();
    engine.BreakEvent = [&](TPLSQLDebug &, TPlsqlReason, TPlsqlDebugContinue &Continue) {
        times.push_back(timer.elapsed());
        // The time is noted first, so the size counts this call: sizes 1 and 2 answer pdcSleep,
        // size 3 answers pdcStepIn.
        Continue = times.size() < 3 ? pdcSleep : pdcStepIn;
    };
    RunToEnd(engine);
    ASSERT_EQ(times.size(), 3u);
    // Only a lower bound is checked, a little loosely, because a busy machine can stretch the
    // pause but a missing one would show as almost no time.
    EXPECT_GE(times[1] - times[0], 45);
    EXPECT_EQ(ContinueFlags().mid(0, 2), QList<int>({ 2050, 2062 }));
}

// How a run ends: without a break handler every stop continues at once; a
// failing break handler ends it (detached); a failing breakpoint handler is
// dropped; a timeout of the first wait ends it quietly.
TEST_F(PLSQLDebugTest, ThreadEndsOnFailuresAndRunsWithoutHandler)
{
    struct TCase
    {
        const char *pName;
        bool bBreakHandler;
        bool bBreakThrows;
        bool bSettingThrows;
        int nSyncStatus;
        QList<int> Flags;
    };
    // Without a break handler the stop is followed by 2050 again. A failing break handler leaves
    // only the first continue, a failing breakpoint handler still lets the run go on to 2082, and
    // status 31 means that no continue is sent at all.
    const std::vector<TCase> cases = {
        { "no break handler", false, false, false, 0, { 2050, 2050 } },
        { "break handler throws", true, true, false, 0, { 2050 } },
        { "setting handler throws", true, false, true, 0, { 2050, 2082 } },
        { "timeout", true, false, false, 31, {} },
    };
    for (const TCase &c : cases) {
        Server().ClearStatements();
        m_nSynchronizes = 0;
        OneStop();
        // Answers only the first synchronize, so the failing status meets the thread in its wait
        // for the target.
        if (c.nSyncStatus)
            Server().AnswerExecute(QStringLiteral("synchronize"), 0, { { QStringLiteral("result"), c.nSyncStatus } }, true);
        TPLSQLDebug &engine = Engine();
        int nBreaks = 0;
        if (c.bBreakHandler) {
            engine.BreakEvent = [&nBreaks, c](TPLSQLDebug &, TPlsqlReason, TPlsqlDebugContinue &Continue) {
                ++nBreaks;
                if (c.bBreakThrows)
                    throw EVelqError(QStringLiteral("broken"));
                Continue = pdcStepOver;
            };
        }
        if (c.bSettingThrows)
            engine.SettingBreakpointEvent = [](TPLSQLDebug &) { throw EVelqError(QStringLiteral("broken")); };
        RunToEnd(engine);
        EXPECT_EQ(ContinueFlags().mid(0, 2), c.Flags) << c.pName;
        EXPECT_EQ(Sent(QStringLiteral("detach_session")).size(), 1u) << c.pName;
        EXPECT_FALSE(engine.IsOnBreak()) << c.pName;
        // These two runs end without a drain, so the number of continues is fixed and must match
        // exactly.
        if (c.bBreakThrows || c.nSyncStatus) {
            EXPECT_EQ(ContinueFlags().size(), c.Flags.size()) << c.pName;
        }
        m_Engine.reset();
    }
}

// Finalize refuses while the thread runs and keeps the session; once the
// thread has ended it frees it, and a second call has nothing to do.
TEST_F(PLSQLDebugTest, FinalizeRefusesWhileTheThreadRuns)
{
    OneStop();
    TPLSQLDebug &engine = Engine();
    Start(engine);
    // By the second synchronize the thread is draining, and it stays there as long as debug mode
    // is on, so Finalize is sure to find it running.
    ASSERT_TRUE(WaitFor([this] { return m_nSynchronizes.load() >= 2; }));
    try {
        engine.Finalize();
        ADD_FAILURE() << "no error";
    } catch (const EVelqError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("debugger running."));
    }
    EXPECT_TRUE(engine.DebugConnection());
    engine.DebugOff();
    // DebugOff only lets the thread end; Finalize would still refuse until the engine has let go
    // of it, hence the wait.
    ASSERT_TRUE(WaitFor([&engine] { return !engine.DebugThread(); }));
    engine.Finalize();
    EXPECT_FALSE(engine.DebugConnection());
    EXPECT_NO_THROW(engine.Finalize());
}

// Destroying the engine at a stop never throws: the thread aborts the
// target, calls no handler after, still detaches and ends.
TEST_F(PLSQLDebugTest, DestroyingARunningEngineAbortsItsThread)
{
    Server().AnswerExecute(QStringLiteral("dbms_debug.continue"), 0, { { QStringLiteral("terminated"), 1 } });
    // Two stops: the second comes after the engine is gone.
    const QVariantMap stop = { { QStringLiteral("line"), 3 }, { QStringLiteral("terminated"), 0 } };
    // Both stops are laid over the lasting termination above: the first two continues report a
    // stop and the third reports the end.
    Script(QStringLiteral("dbms_debug.continue"), { stop, stop });
    TPLSQLDebug &engine = Engine();
    int nBreaks = 0;
    int nSettings = 0;
    engine.BreakEvent = [&nBreaks](TPLSQLDebug &, TPlsqlReason, TPlsqlDebugContinue &Continue) {
        ++nBreaks;
        // Keeps the thread at its first stop, so the engine is destroyed there and not during a
        // running continue.
        Continue = pdcSleep;
    };
    engine.SettingBreakpointEvent = [&nSettings](TPLSQLDebug &) { ++nSettings; };
    Start(engine);
    ASSERT_TRUE(WaitFor([&nBreaks] { return nBreaks > 0; }));
    EXPECT_NO_THROW(m_Engine.reset());
    // Taken after the reset, so a handler call during the destruction itself would not count; what
    // must not happen is a call after it.
    const int nBreaksAtEnd = nBreaks;
    // The engine can no longer be asked for its thread, so its end is seen through the QPointer
    // noted in Start.
    ASSERT_TRUE(WaitFor([this] { return m_lstThreads.back().isNull(); }));
    EXPECT_EQ(nBreaks, nBreaksAtEnd);
    EXPECT_EQ(nSettings, 1);
    EXPECT_EQ(Sent(QStringLiteral("detach_session")).size(), 1u);
    // 2050 starts the target, 8192 answers the stop at which the engine was destroyed, and 8192
    // answers the second stop too, without asking a handler. The third continue reports
    // termination, and no drain follows.
    EXPECT_EQ(ContinueFlags(), QList<int>({ 2050, 8192, 8192 }));
}
