/*
 * Runs debug sessions of the stored-procedure window against a fake server whose prepared answers
 * play Oracle's DBMS_DEBUG. The procedure call is held on the server while the debugger's own
 * statements go on beside it, and a timer acts as the user each time the window waits at a stop.
 * Answers have to be prepared before the request that uses them. The tests then compare the
 * statements the server recorded with the gutter, the variable list and the messages. The window
 * frees its debug engine from a timer after a run, so most runs end by waiting for that.
 */
#include "StoredProcFixture.h"

#include "core/MessageBoxFlags.h"
#include "db/connection/SPParamList.h"
#include "db/vendor/DBVendorOp_Oracle.h"
#include "dbtools/StoredProcDebug.h"
#include "dbtools/StoredProcSource.h"
#include "sql/editor/CodeAssistEditor.h"

#include "support/CannedRows.h"
#include "support/FakeVendorConnection.h"
#include "support/QtPrinters.h"

#include <QAction>
#include <QComboBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <mutex>

namespace {

// An Oracle server whose sources are given by object type and whose
// routines have one text parameter.
class TDebugVendor : public TDBVendorOp_Oracle
{
public:
    // A name and type without an entry give an empty source. The lock covers only this lookup, so
    // tests fill Sources before the window opens.
    QString GetSource(TKqExConnection &, const QString &sName, const QString &sObjectType, const QString &) override
    {
        const std::lock_guard lock(m_Mutex);
        return Sources.value(sName + u'/' + sObjectType);
    }
    // Each call builds a new list with a single overload that has one VARCHAR2 input parameter,
    // whichever routine is asked for.
    std::unique_ptr<TSPParamListOverloads> CreateProcedureParameterListAll(TKqExConnection &, const QString &) override
    {
        auto pOverloads = std::make_unique<TSPParamListOverloads>();
        auto pList = std::make_shared<TSPParamList>();
        pList->AddParamInfo(QStringLiteral("A"), ftString, QStringLiteral("VARCHAR2"), pdInput, false);
        pOverloads->Items().push_back(pList);
        return pOverloads;
    }
    // "name/type" -> source.
    QHash<QString, QString> Sources;

private:
    std::mutex m_Mutex;
};

const QString kProcedure = QStringLiteral(
    "procedure P(a in varchar2, n in number) is\n  v_count NUMBER;\n  v_name VARCHAR2(20);\nbegin\n  v_count := 1;\nend;");

// Runs the next answer of the list each time the window waits at a stop.
class TStopAnswers
{
public:
    // The lambda keeps a reference to the window, so the window has to outlive this object.
    TStopAnswers(TfrmSqlStoredProc &Window, std::vector<std::function<void()>> Answers)
        : m_Answers(std::move(Answers))
    {
        QObject::connect(&m_Timer, &QTimer::timeout, [this, &Window] {
            // A command other than pdcSleep means that the last answer has been given but the
            // engine has not taken it yet. Without this test, a tick in that gap would spend the
            // next answer on the same stop.
            if (!Window.AtStop() || Window.NextDebuggerCommand() != pdcSleep || m_nDone >= m_Answers.size())
                return;
            // The counter goes up before the answer runs, so a tick that arrives while the answer
            // is processing events cannot start the same answer again.
            m_Answers[m_nDone++]();
        });
        m_Timer.start(5);
    }
    size_t Done() const { return m_nDone; }

private:
    std::vector<std::function<void()>> m_Answers;
    size_t m_nDone = 0;
    // Declared last and so destroyed first: no tick can reach the answers or the counter once they
    // are gone.
    QTimer m_Timer;
};

// Events are processed while waiting, which lets the window's timers and the answers at the stops
// run. The condition is asked once more at the end, so reaching the time limit still returns its
// true state.
bool WaitFor(const std::function<bool()> &fnDone, int nMs = 15000)
{
    QElapsedTimer timer;
    timer.start();
    while (!fnDone() && timer.elapsed() < nMs)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    return fnDone();
}

class StoredProcDebug : public StoredProcFixture
{
protected:
    // Needs the connection made by OpenOracle, so call that first.
    TFakeVendorServer &Server() { return m_Conn->Server(); }
    TfrmSqlStoredProc &OpenOracle(const QString &sName)
    {
        // The connection and its standard answers must exist before Open, because the window may
        // ask the server while it is opening.
        m_Conn = std::make_unique<TFakeVendorConnection>(
            &m_Vendor, QStringLiteral("__ConnectionType=Internal;ProviderName=Oracle"));
        Server().ProviderType = iptOracle;
        Server().AnswerQuery(QStringLiteral("CURRENT_SCHEMA') from dual"), OneValue(QStringLiteral("SCOTT")));
        Server().AnswerExecute(QStringLiteral("dbms_debug.initialize"), 0, { { QStringLiteral("result"), QStringLiteral("S1") } });
        // Unless a test says otherwise, every Continue ends the program.
        Server().AnswerExecute(QStringLiteral("dbms_debug.continue"), 0, { { QStringLiteral("terminated"), 1 } });
        TfrmSqlStoredProc &window = Open(m_Conn->Connection(), sName);
        window.pcMain->setCurrentWidget(window.tsSource);
        window.show();
        return window;
    }
    // The stops, in order, as answers of Continue.
    void Stops(const QList<QVariantMap> &Stops)
    {
        for (qsizetype i = Stops.size() - 1; i >= 0; --i)
            Server().AnswerExecute(QStringLiteral("dbms_debug.continue"), 0, Stops[i], true);
    }
    // terminated is 0 here, which keeps the run going, where the standing answer has 1. Reason 11
    // is the one for which the window reports an exception.
    static QVariantMap Stop(const char *pName, int nLine, int nReason = 2)
    {
        return { { QStringLiteral("line"), nLine }, { QStringLiteral("terminated"), 0 },
            { QStringLiteral("reason"), nReason }, { QStringLiteral("pg_owner"), QStringLiteral("SCOTT") },
            { QStringLiteral("pg_name"), QLatin1String(pName) } };
    }
    // One answer is used per variable, in the order the window lists them, and again at each stop.
    // The sample procedure shows four variables, so two stops need eight values.
    void Values(const QStringList &ssValues)
    {
        for (qsizetype i = ssValues.size() - 1; i >= 0; --i)
            Server().AnswerExecute(QStringLiteral("get_value"), 0, { { QStringLiteral("scalar_value"), ssValues[i] } }, true);
    }
    // Runs with the debug box ticked while the procedure run is held, lets
    // the answers act at the stops, then releases the run and waits until
    // the timer has freed the engine.
    void DebugRun(TfrmSqlStoredProc &Window, std::vector<std::function<void()>> Answers)
    {
        Window.ckDebug->setChecked(true);
        Server().HoldStoredProc();
        // Taken before the move below, after which Answers no longer holds the list.
        const size_t nStops = Answers.size();
        TStopAnswers answers(Window, std::move(Answers));
        Window.btRun->click();
        // The procedure is released only after the last answer has been taken and the stop left.
        // Released earlier, the call could end while the window is still waiting at a stop.
        EXPECT_TRUE(WaitFor([&] { return answers.Done() == nStops && !Window.AtStop(); }));
        Server().ReleaseStoredProc();
        // Waiting for the engine to disappear as well allows the next debug run to start, since a
        // run is refused while the old engine is still finishing.
        EXPECT_TRUE(WaitFor([&] { return !Window.BusySql() && !Window.PLSQLDebug(); }));
    }
    // The first value belongs to the Continue that starts the program and the following ones to
    // the answers at the stops. Callers compare only the leading values, so further Continue calls
    // at the end of a run do not matter.
    QList<int> ContinueFlags()
    {
        QList<int> flags;
        for (const TFakeStatement &statement : Server().Statements()) {
            if (!statement.sSql.contains(QLatin1String("dbms_debug.continue")))
                continue;
            for (const TKqExParameter &param : statement.Params) {
                if (param.ParamName == QLatin1String("breakflags"))
                    flags << param.Value.toInt();
            }
        }
        return flags;
    }
    QStringList SqlsWith(const char *pPart)
    {
        QStringList ss;
        for (const QString &sSql : Server().Sqls()) {
            if (sSql.contains(QLatin1String(pPart)))
                ss << sSql;
        }
        return ss;
    }

    // The connection holds a pointer to this object, so it is declared first and destroyed after
    // the connection.
    TDebugVendor m_Vendor;
    std::unique_ptr<TFakeVendorConnection> m_Conn;
};

} // namespace

TEST(StoredProcDebugRules, TypesMarksAndCompileStatements)
{
    // The decision is made on the bare type, after the direction, NOCOPY and a default have been
    // taken off: "IN OUT NOCOPY integer default 0" counts as integer. A type with a length in
    // brackets is not in the list, not even NUMBER(10). The result decides whether a value is
    // shown bare, like n=7, or quoted, like a='x'.
    const std::vector<std::pair<const char *, bool>> types = { { "NUMBER", true }, { "number", true },
        { "NUMBER(10)", false }, { "VARCHAR2(20)", false }, { "BOOLEAN", true }, { "DOUBLE PRECISION", true },
        { "", false }, { "in number", true }, { "IN OUT NOCOPY integer default 0", true }, { "out number:=1", true },
        { "in varchar2", false } };
    for (const auto &[pType, bUnquoted] : types)
        EXPECT_EQ(IsPlsqlUnquotedType(QLatin1String(pType)), bUnquoted) << pType;
    EXPECT_EQ(PlsqlVarListType(QStringLiteral("<Argument> in number")), QStringLiteral("in number"));

    // mark bits, stop line, debug on -> gutter mark
    const std::vector<std::tuple<int, bool, bool, int>> marks = { { 0, false, true, 0 }, { 0, true, true, 1 },
        { 1, false, true, 2 }, { 1, true, true, 3 }, { 3, false, true, 4 }, { 3, true, true, 1 }, { 2, false, true, 4 },
        { 1, true, false, 0 } };
    for (const auto &[nBits, bStop, bDebug, nMark] : marks)
        EXPECT_EQ(PlsqlGutterMark(nBits, bStop, bDebug), nMark) << nBits << bStop << bDebug;

    // The quote in O'P is doubled so that the name stays inside its literal. Leaving out the body
    // means a package is found once, as PACKAGE, for which there is a compile statement.
    EXPECT_EQ(DebugCompileTypeQuery(QStringLiteral("SCOTT"), QStringLiteral("O'P")),
        QStringLiteral("select OBJECT_TYPE from ALL_OBJECTS where OWNER = 'SCOTT' and OBJECT_NAME = 'O''P' and "
                       "OBJECT_TYPE <> 'PACKAGE BODY'"));
    const std::vector<std::pair<const char *, const char *>> compiles = { { "FUNCTION", "alter function X compile debug" },
        { "PROCEDURE", "alter procedure X compile debug" }, { "PACKAGE", "alter package X compile debug" },
        { "PACKAGE BODY", "" }, { "", "" } };
    for (const auto &[pType, pSql] : compiles)
        EXPECT_EQ(DebugCompileStatement(QLatin1String(pType), QStringLiteral("X")), QLatin1String(pSql)) << pType;
}

// A debug run of a procedure: compiled for debugging after the type query,
// its breakpoint set, the stop shown with the variables visible there
// (numbers bare, texts quoted, changed values highlighted), an exception
// stop informs, and the engine is freed after the run.
TEST_F(StoredProcDebug, AStopShowsTheLineAndTheVariables)
{
    m_Vendor.Sources = { { QStringLiteral("SCOTT.P/PROCEDURE"), kProcedure } };
    TfrmSqlStoredProc &window = OpenOracle(QStringLiteral("SCOTT.P"));
    ASSERT_TRUE(window.ckDebug->isEnabled());
    Server().AnswerQuery(QStringLiteral("from ALL_OBJECTS"), OneValue(QStringLiteral("PROCEDURE")));
    Server().AnswerExecute(QStringLiteral("set_breakpoint"), 0, { { QStringLiteral("breakpoint"), 1 } });
    window.ckDebug->setChecked(true);
    window.memoSourceGutterClick(3);
    // Both stops are on the same line; only the reason differs, and among the values only v_count
    // changes, from 1 to 2.
    Stops({ Stop("P", 5), Stop("P", 5, 11) });
    Values({ "x", "7", "1", "abc", "x", "7", "2", "abc" });

    std::vector<std::function<void()>> answers;
    answers.push_back([&] {
        EXPECT_EQ(window.pcMain->currentWidget(), window.tsSource);
        EXPECT_EQ(window.memoSource->Row(), 4);
        EXPECT_TRUE(window.vleVarList->isVisible());
        EXPECT_TRUE(window.btStepIn->isEnabled());
        EXPECT_EQ(window.VarListLines(), QStringList({ "a='x'", "n=7", "v_count=1", "v_name='abc'" }));
        // v_count has no earlier value at the first stop and still counts as changed.
        EXPECT_TRUE(window.VarListRowChanged(2));
        EXPECT_EQ(window.GutterMarkOfLine(4), 1);
        EXPECT_EQ(window.GutterMarkOfLine(3), 2);
        const QString sDir = qEnvironmentVariable("VELQ_SCREENSHOT_DIR");
        if (!sDir.isEmpty())
            window.grab().save(sDir + QStringLiteral("/storedproc-debug-stop.png"));
        // This step produces the second Continue flag, 2082, and leads to the second prepared
        // stop.
        window.menuStoredProcStepOver->trigger();
    });
    answers.push_back([&] {
        EXPECT_EQ(window.VarListLines(), QStringList({ "a='x'", "n=7", "v_count=2", "v_name='abc'" }));
        EXPECT_FALSE(window.VarListRowChanged(0));
        // Only v_count differs from the previous stop, so its row alone of the two checked is bold
        // and coloured.
        EXPECT_TRUE(window.VarListRowChanged(2));
        EXPECT_TRUE(window.vleVarList->item(2, 1)->font().bold());
        EXPECT_EQ(window.vleVarList->item(2, 1)->foreground().color(), QColor(0xFF, 0x28, 0x00));
        EXPECT_FALSE(window.vleVarList->item(0, 1)->font().bold());
        EXPECT_EQ(m_Fake.MessageTexts().value(0), QStringLiteral("デバッグ実行中に例外が発生ました。"));
        // At a stop the run button does not start a new run but lets the program go on.
        window.btRun->click();
    });
    DebugRun(window, std::move(answers));

    const QStringList sqls = Server().Sqls();
    // The compile statement is looked for directly after the type query, since it is built from
    // the object type which that query returns.
    const qsizetype nQuery = sqls.indexOf(QRegularExpression(QStringLiteral("^select OBJECT_TYPE from ALL_OBJECTS.*")));
    ASSERT_GE(nQuery, 0);
    EXPECT_EQ(sqls.value(nQuery + 1), QStringLiteral("alter procedure SCOTT.P compile debug"));
    const std::vector<TFakeStatement> statements = Server().Statements();
    const auto setBreak = std::find_if(statements.begin(), statements.end(),
        [](const TFakeStatement &s) { return s.sSql.contains(QLatin1String("set_breakpoint")); });
    ASSERT_NE(setBreak, statements.end());
    // Parameter 8 of the call carries the line, and parameter 2 the unit name, as the package test
    // reads them.
    EXPECT_EQ(setBreak->Params[8].Value.toInt(), 4);
    // Start, step over and run on, in that order. The run button sends the same flags at a stop as
    // the start does.
    EXPECT_EQ(ContinueFlags().mid(0, 3), QList<int>({ 2050, 2082, 2050 }));
    // Debug mode is switched off exactly once, and then the variable list and the stop mark must
    // be gone.
    EXPECT_EQ(SqlsWith("debug_off").size(), 1);
    EXPECT_FALSE(window.vleVarList->isVisible());
    EXPECT_TRUE(window.btRun->isEnabled());
    EXPECT_EQ(window.GutterMarkOfLine(4), 0);
}

// Each command answers a stop with its break flags; cancel off a stop asks
// the driver to cancel.
TEST_F(StoredProcDebug, CommandsAnswerTheStop)
{
    m_Vendor.Sources = { { QStringLiteral("SCOTT.P/PROCEDURE"), kProcedure } };
    TfrmSqlStoredProc &window = OpenOracle(QStringLiteral("SCOTT.P"));
    // Every run starts with 2050. The step commands add to it: 12 for step in, 32 for step over
    // and 512 for step out. Running on sends 2050 unchanged, and cancel sends 8192 in its place.
    const std::vector<std::pair<QAbstractButton *, int>> buttons = { { window.btStepIn, 2062 },
        { window.btStepOver, 2082 }, { window.btStepOut, 2562 }, { window.btRun, 2050 }, { window.btCancel, 8192 } };
    for (const auto &[pButton, nFlags] : buttons) {
        // The recorded statements are cleared on each pass so that the flags begin with this run,
        // and a new stop is prepared because the previous pass used up the last one.
        Server().ClearStatements();
        Stops({ Stop("P", 5) });
        DebugRun(window, { [pButton] { pButton->click(); } });
        EXPECT_EQ(ContinueFlags().mid(0, 2), QList<int>({ 2050, nFlags })) << nFlags;
    }
    // Outside a stop there is nothing to step through, so the menu entries must be disabled.
    for (QAction *pAction : { window.menuStoredProcStepIn, window.menuStoredProcStepOver })
        EXPECT_FALSE(pAction->isEnabled());
    // The keys of the step entries, from the editor at the stop.
    window.activateWindow();
    // A key press reaches the menu shortcuts only in the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (const auto &[nKey, nFlags] : { std::pair { Qt::Key_F7, 2062 }, std::pair { Qt::Key_F8, 2082 } }) {
        Server().ClearStatements();
        Stops({ Stop("P", 5) });
        DebugRun(window, { [&window, nKey] { QTest::keyClick(window.memoSource, nKey); } });
        EXPECT_EQ(ContinueFlags().mid(0, 2), QList<int>({ 2050, nFlags })) << nFlags;
    }

    window.ckDebug->setChecked(false);
    Server().HoldStoredProc();
    window.btRun->click();
    // Waits until the call is really held on the server; a cancel sent before that would have
    // nothing to stop. The test does not release the call, so the cancel alone has to end the run.
    ASSERT_TRUE(WaitFor([&] { return Server().StoredProcWaiting(); }));
    window.btCancel->click();
    EXPECT_TRUE(WaitFor([&] { return !window.BusySql(); }));
    EXPECT_EQ(Server().nCancelStoredProc.load(), 1);
}

// A package: the breakpoints of the body are set while the package header
// is shown, a refused one is marked; the stop selects the body, a stop in
// a unit not listed adds it and reads its source.
TEST_F(StoredProcDebug, BreakpointsOfHiddenUnitsAndStopsInOtherUnits)
{
    m_Vendor.Sources = { { QStringLiteral("SCOTT.PKG/PACKAGE"), QStringLiteral("package PKG is\nend;") },
        { QStringLiteral("SCOTT.PKG/PACKAGE BODY"), QStringLiteral("b1\nb2\nb3\nb4") },
        { QStringLiteral("SCOTT.Q/PROCEDURE"), QStringLiteral("q1\nq2\nq3") } };
    TfrmSqlStoredProc &window = OpenOracle(QStringLiteral("SCOTT.PKG.PROC"));
    window.ckDebug->setChecked(true);
    window.memoSourceGutterClick(1);
    window.memoSourceGutterClick(2);
    window.cmbSourceProceduresChange(0);
    window.cmbSourceProcedures->setCurrentIndex(0);
    // No breakpoint in the package header.
    window.memoSourceGutterClick(0);
    // The debug box was ticked beforehand, so the earlier clicks gave no note and this refusal is
    // the first message.
    EXPECT_EQ(m_Fake.MessageTexts().value(0),
        QStringLiteral("パッケージにはブレークポイントを設定できません。パッケージ・ボディに設定してください。"));
    EXPECT_EQ(window.LineMark(0), 0);

    Server().AnswerQuery(QStringLiteral("from ALL_OBJECTS"), OneValue(QStringLiteral("PACKAGE")));
    Server().AnswerExecute(QStringLiteral("set_breakpoint"), 0, { { QStringLiteral("result"), 13 } }, true);
    Server().AnswerExecute(QStringLiteral("set_breakpoint"), 0, { { QStringLiteral("breakpoint"), 1 } }, true);
    Stops({ Stop("PKG", 2), Stop("Q", 3) });
    DebugRun(window,
        { [&] {
             // Index 1 is the body, although the header was showing when the run began. Row 1 has
             // the stop on an accepted breakpoint, mark 3, and row 2 the refused one, mark 4.
             EXPECT_EQ(window.SourceProcedureIdx(), 1);
             EXPECT_EQ(window.memoSource->Row(), 1);
             EXPECT_EQ(window.GutterMarkOfLine(1), 3);
             EXPECT_EQ(window.GutterMarkOfLine(2), 4);
             window.menuStoredProcStepIn->trigger();
         },
            [&] {
                ASSERT_EQ(window.SourceUnits().size(), 3u);
                EXPECT_EQ(window.SourceProcedureIdx(), 2);
                EXPECT_EQ(window.SourceUnits()[2]->ObjectName, QStringLiteral("SCOTT.Q"));
                EXPECT_EQ(window.memoSource->text(), QStringLiteral("q1\nq2\nq3"));
                EXPECT_EQ(window.memoSource->Row(), 2);
                EXPECT_EQ(window.GutterMarkOfLine(2), 1);
                window.btRun->click();
            } });
    EXPECT_EQ(SqlsWith("alter package SCOTT.PKG compile debug").size(), 1);
    QStringList breakpoints;
    for (const TFakeStatement &statement : Server().Statements()) {
        if (statement.sSql.contains(QLatin1String("set_breakpoint")))
            breakpoints << statement.Params[2].Value.toString() + u':' + statement.Params[8].Value.toString();
    }
    // Only the first two calls are compared. They carry the body's lines counted from 1, although
    // the header was on screen when they were sent.
    EXPECT_EQ(breakpoints.mid(0, 2), QStringList({ "PKG:2", "PKG:3" }));
}

// Failures before the run: a failing compile starts nothing; a failing
// initialisation warns and leaves the window idle, ready for a plain run.
TEST_F(StoredProcDebug, FailuresBeforeTheRunLeaveTheWindowIdle)
{
    m_Vendor.Sources = { { QStringLiteral("SCOTT.P/PROCEDURE"), kProcedure } };
    TfrmSqlStoredProc &window = OpenOracle(QStringLiteral("SCOTT.P"));
    window.ckDebug->setChecked(true);
    Server().AnswerQuery(QStringLiteral("from ALL_OBJECTS"), OneValue(QStringLiteral("PROCEDURE")));
    // This failure applies once, so the second run below gets past its compile and can fail at the
    // next step.
    Server().FailOn(QStringLiteral("compile debug"), QStringLiteral("ORA-01031: insufficient privileges"), true);
    window.btRun->click();
    // The compile comes before the debug session is set up, so its failure must leave no
    // DBMS_DEBUG call behind.
    EXPECT_TRUE(SqlsWith("dbms_debug").isEmpty());
    EXPECT_FALSE(window.BusySql());
    EXPECT_TRUE(m_Fake.MessageTexts().join(u' ').contains(QLatin1String("ORA-01031")));

    m_Fake.MessageBoxCalls.clear();
    Server().FailOn(QStringLiteral("dbms_debug.initialize"), QStringLiteral("ORA-06550: no DBMS_DEBUG"), true);
    window.btRun->click();
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    // The server's text is passed on unchanged, as a warning.
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].sText, QStringLiteral("ORA-06550: no DBMS_DEBUG"));
    EXPECT_TRUE(m_Fake.MessageBoxCalls[0].nFlags & MB_ICONWARNING);
    EXPECT_FALSE(window.BusySql());
    EXPECT_TRUE(window.btRun->isEnabled());
    EXPECT_FALSE(window.btCancel->isEnabled());
    // An engine had already been made for the failed start, and the timer has to free it just as
    // after a finished run.
    EXPECT_TRUE(WaitFor([&] { return !window.PLSQLDebug(); }));

    window.ckDebug->setChecked(false);
    Server().ClearStatements();
    // A plain run after two failed debug runs must not carry over debug state, so it sends no
    // DBMS_DEBUG statement.
    ASSERT_TRUE(RunAndWait(window, false));
    EXPECT_TRUE(SqlsWith("dbms_debug").isEmpty());
}

// The gutter: a click flips the breakpoint and clears a refusal, ticks the
// debug box with a note, and outside a stop warns that it waits for the
// next stop; other products take no breakpoints.
TEST_F(StoredProcDebug, GutterClicksToggleBreakpoints)
{
    m_Vendor.Sources = { { QStringLiteral("SCOTT.P/PROCEDURE"), kProcedure } };
    TfrmSqlStoredProc &window = OpenOracle(QStringLiteral("SCOTT.P"));
    // Setting a breakpoint means the user wants to debug, so the box is ticked with it. Later
    // clicks find the box ticked and show no further note, which is why one message remains at the
    // end.
    window.memoSourceGutterClick(1);
    EXPECT_TRUE(window.ckDebug->isChecked());
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList({ "デバッグ実行を有効化します。" }));
    EXPECT_EQ(window.LineMark(1), slmBreakpoint);
    EXPECT_TRUE(window.memoSourceTGutterObjects2CheckLine(1));
    window.memoSourceGutterClick(1);
    EXPECT_EQ(window.LineMark(1), 0);
    // The refusal is set by hand here, as no server call takes place. The next click clears both
    // bits, and it takes another click to set a fresh breakpoint.
    window.SetLineMark(2, slmBreakpoint | slmBreakpointRefused);
    window.ckPLSQLDebugClick();
    EXPECT_TRUE(window.memoSourceTGutterObjects4CheckLine(2));
    window.memoSourceGutterClick(2);
    EXPECT_EQ(window.LineMark(2), 0);
    window.memoSourceGutterClick(2);
    EXPECT_EQ(window.LineMark(2), slmBreakpoint);
    window.ckDebug->setChecked(false);
    // The gutter hides its marks when debugging is turned off.
    EXPECT_FALSE(window.memoSourceTGutterObjects2CheckLine(2));
    EXPECT_EQ(m_Fake.MessageTexts().size(), 1);

    // Without vendor operations the window cannot tell that the server is Oracle, so the click
    // must leave no mark.
    m_Conn->Connection().SetVendorOp(nullptr);
    window.memoSourceGutterClick(3);
    EXPECT_EQ(window.LineMark(3), 0);
}

// A debug run while the last run's engine still drains its session is
// refused before the window turns busy; once the thread has ended the
// timer frees the engine and debugging works again.
TEST_F(StoredProcDebug, ADebugRunWaitsForTheLastEnginesThread)
{
    m_Vendor.Sources = { { QStringLiteral("SCOTT.P/PROCEDURE"), kProcedure } };
    TfrmSqlStoredProc &window = OpenOracle(QStringLiteral("SCOTT.P"));
    window.ckDebug->setChecked(true);
    Stops({ Stop("P", 5) });
    Server().HoldStoredProc();
    TStopAnswers answers(window, { [&] {
        // The session's next wait after the program hangs.
        Server().HoldStatements(QStringLiteral("dbms_debug.synchronize"));
        window.btRun->click();
    } });
    window.btRun->click();
    ASSERT_TRUE(WaitFor([&] { return answers.Done() == 1 && !window.AtStop(); }));
    // The run ends once the thread waits in its drain, debug mode still on.
    ASSERT_TRUE(WaitFor([&] { return SqlsWith("dbms_debug.synchronize").size() == 2; }));
    Server().ReleaseStoredProc();
    // The window is free again although the debugger's thread still waits, and this is the state
    // in which a new debug run has to be refused.
    ASSERT_TRUE(WaitFor([&] { return !window.BusySql(); }));
    ASSERT_TRUE(window.PLSQLDebug() && window.PLSQLDebug()->DebugThread());

    Server().ClearStatements();
    window.btRun->click();
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList({ "前回のデバッグの終了処理中です。" }));
    EXPECT_FALSE(window.BusySql());
    EXPECT_TRUE(window.btRun->isEnabled());
    // The refusal comes before a compile or another request, so the server sees nothing and the
    // window does not turn busy.
    EXPECT_TRUE(Server().Statements().empty());

    // Lets the hanging thread end. Only then can the timer free the engine, and the run that
    // follows proves that debugging works again.
    Server().ReleaseStatements();
    EXPECT_TRUE(WaitFor([&] { return !window.PLSQLDebug(); }));
    Server().ClearStatements();
    Stops({ Stop("P", 5) });
    DebugRun(window, { [&] { window.btStepIn->click(); } });
    EXPECT_EQ(ContinueFlags().mid(0, 2), QList<int>({ 2050, 2062 }));
}

// An edited value is assigned in the target at once; a refused one gives
// the window's message with the server's reason.
TEST_F(StoredProcDebug, EditedValuesAreAssigned)
{
    m_Vendor.Sources = { { QStringLiteral("SCOTT.P/PROCEDURE"), kProcedure } };
    TfrmSqlStoredProc &window = OpenOracle(QStringLiteral("SCOTT.P"));
    Stops({ Stop("P", 5) });
    Values({ "x", "7", "1", "abc" });
    // Changing the text of a value cell triggers the assignment directly, so no further command is
    // needed between the two edits.
    DebugRun(window, { [&] {
        window.vleVarList->item(2, 1)->setText(QStringLiteral("5"));
        // This answer serves one request, so it is entered after the first edit; entered earlier,
        // it would refuse v_count and let v_name through.
        Server().AnswerExecute(QStringLiteral("set_value"), 0, { { QStringLiteral("result"), 5 } }, true);
        window.vleVarList->item(3, 1)->setText(QStringLiteral("'d'"));
        window.btRun->click();
    } });
    QStringList assignments;
    for (const TFakeStatement &statement : Server().Statements()) {
        if (statement.sSql.contains(QLatin1String("set_value")))
            assignments << statement.Params[2].Value.toString();
    }
    // The typed text goes into the assignment as it stands, so a text value has to be typed with
    // its quotes, just as the list shows it.
    EXPECT_EQ(assignments, QStringList({ "v_count := 5;", "v_name := 'd';" }));
    EXPECT_EQ(m_Fake.MessageTexts(),
        QStringList({ "値を設定できません(間違った値・入力パラメータの値を変更しようとした等)。\r\r  詳細:指定した値を設定できません。" }));
    EXPECT_EQ(window.LastBreakVarValues(), QStringList({ "a='x'", "n=7", "v_count=5", "v_name='d'" }));
}
