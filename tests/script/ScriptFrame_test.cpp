/*
 * Runs short scripts against a small host object and checks what crosses between script and C++:
 * argument kinds, errors with their lines, object lifetime and the thread a method runs on.
 * Scripts mostly go through RunScript, which collects output and errors until the runner is done;
 * the tests that stop or destroy a busy runner call Run themselves. The fixture imports the same
 * host class twice, as t for calls off the main thread and as m for calls on it. A counter of
 * living hosts, shared by the whole file, shows whether objects outlive their run.
 */
#include "ScriptTestSupport.h"
#include "script/JObject.h"
#include "script/ScriptErrors.h"
#include "support/QtPrinters.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJSEngine>
#include <QThread>

#include <atomic>

using namespace KqScript;
using velqtest::RunScript;

namespace {

// Atomic because hosts are built and destroyed on the script's thread as well as on the main
// thread, while the tests read the count from the main thread.
std::atomic<int> g_nAlive { 0 };

// A host object that shows what the frame hands to a method.
class TTestHost : public TJObject
{
public:
    // The flag is fixed for the object's life. Objects built by "make" take the default, so
    // m.make() yields a host that is not bound to the main thread although m is.
    explicit TTestHost(bool bMainThread = false) : m_bMainThread(bMainThread)
    {
        ++g_nAlive;
        RegistName(QStringLiteral("TestHost"));
        RegistMethod(QStringLiteral("p"), [](const TJValueList &Args) { return TJValue(Args.Count()); });
        // Reads At(0) without looking at Count(), so t.kind() with no argument ends in the
        // missing-argument error that the failure test expects.
        RegistMethod(QStringLiteral("kind"),
            [](const TJValueList &Args) { return TJValue(std::int32_t(Args.At(0).ValueType())); });
        RegistMethod(QStringLiteral("int"), [](const TJValueList &Args) { return TJValue(Args.At(0).ToInteger()); });
        RegistMethod(QStringLiteral("text"), [](const TJValueList &Args) { return TJValue(Args.At(0).ToString()); });
        RegistMethod(QStringLiteral("fail"), [](const TJValueList &) -> TJValue { throw EScriptError(QStringLiteral("boom")); });
        // A new object per call, which is why t.make() === t.make() is false while t.self === t is
        // true.
        RegistMethod(QStringLiteral("make"), [](const TJValueList &) { return TJValue(MakeJObject<TTestHost>()); });
        RegistMethod(QStringLiteral("alive"), [](const TJValueList &) { return TJValue(g_nAlive.load()); });
        RegistMethod(QStringLiteral("list"),
            [](const TJValueList &) { return TJValue(MakeJObject<TJStringList>(QStringList { "x" })); });
        RegistMethod(QStringLiteral("onMainThread"), [](const TJValueList &) {
            return TJValue(QThread::currentThread() == QCoreApplication::instance()->thread());
        });
        RegistAccessor(QStringLiteral("self"), [this] { return TJValue(TJObjectPtr(this)); });
        RegistProperty(QStringLiteral("answer"), TJValue(42));
    }
    ~TTestHost() override { --g_nAlive; }
    // Decides where calls on this object run: m, built with true, sees the main thread in
    // onMainThread, and t does not.
    bool MainThread() const override { return m_bMainThread; }

private:
    bool m_bMainThread;
};

class ScriptFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Runner.ImportObject(QStringLiteral("t"), [] { return MakeJObject<TTestHost>(); });
        m_Runner.ImportObject(QStringLiteral("m"), [] { return MakeJObject<TTestHost>(true); });
    }

    TKqScriptRunner m_Runner;
};

} // namespace

TEST_F(ScriptFrameTest, MethodsGetTheCallsArgumentsWithTheirKinds)
{
    const velqtest::TScriptOutcome outcome = RunScript(m_Runner, QStringLiteral(R"JS(
        println(t.p(), ' ', t.p(undefined), ' ', t.p(1, 2, 3, 4, 5, 6));
        println([1, 1.5, Infinity, -Infinity, NaN, /x/, new Date(), function () {}, null, undefined, 's', true, t, {}]
            .map(function (v) { return t.kind(v); }).join(','));
        println(t.int('12'), ' ', t.int('x'), ' ', t.int(true), ' ', t.int(2.6), ' ', t.int(null));
        println(t.text(undefined), ' ', t.text(null), ' ', t.text(false), ' ', t.text(1.5), ' ', t.text(t));
        println(String(t), ' ', t.answer, ' ', t.self === t, ' ', t.make() === t.make());
        println(typeof t.deleteLater, ' ', typeof t.objectName, ' ', 'deleteLater' in t, ' ', 'p' in t);
    )JS"));
    EXPECT_EQ(outcome.Error(), QString());
    // An explicit undefined counts as an argument, so p(undefined) is 1 and p() is 0. In the row
    // of kinds both infinities share 8, while the Date, the host object and the plain object share
    // 5. Integers are rounded, 2.6 to 3, and 'x' and null become 0. The last row shows that the
    // QObject members stay hidden from scripts.
    EXPECT_EQ(outcome.sOutput,
        QStringLiteral("0 1 6\n"
                       "2,3,8,8,9,11,5,7,1,0,4,6,5,5\n"
                       "12 0 1 3 0\n"
                       "undefined null false 1.5 [object TestHost]\n"
                       "[object TestHost] 42 true false\n"
                       "undefined undefined false true\n"));
}

TEST_F(ScriptFrameTest, FailuresReachTheRunnerWithTextAndLine)
{
    const struct
    {
        const char *pSource;
        int nLine;
        const char *pText; // the start of the reported text
    } cases[] = {
        { "var a = 1;\n\nt.fail();", 3, "boom" },
        { "var a = 1;\nt.kind();", 2, "引数が足りません。" },
        { "var a = 1;\nvar b = );", 2, "SyntaxError" },
        { "var a = 1;\nfunction f(n) { return f(n + 1) + 1; }\nf(0);", 2, "RangeError" },
        { "\n\nthrow new Error('mine');", 3, "mine" },
    };
    for (const auto &c : cases) {
        const velqtest::TScriptOutcome outcome = RunScript(m_Runner, QString::fromUtf8(c.pSource));
        // Must be an ASSERT, because first() below needs a non-empty list.
        ASSERT_EQ(outcome.Errors.size(), 1) << c.pSource;
        EXPECT_EQ(outcome.Errors.first().first, c.nLine) << c.pSource;
        EXPECT_TRUE(outcome.Error().startsWith(QString::fromUtf8(c.pText))) << outcome.Error().toStdString();
    }
    // A failure the script catches is the script's to handle.
    EXPECT_EQ(RunScript(m_Runner, QStringLiteral("try { t.fail(); } catch (e) { print(e.message); }")).sOutput,
        QStringLiteral("boom"));
}

TEST_F(ScriptFrameTest, StopEndsAnEndlessLoopQuietlyAndTheNextRunWorks)
{
    QList<QPair<int, QString>> errors;
    // Without a context object the connection is direct, so the lambda runs on the thread that
    // emits OnError. The list is therefore read only after WaitForDone has returned.
    QObject::connect(&m_Runner, &TKqScriptRunner::OnError,
        [&](int nLine, const QString &sText) { errors.append({ nLine, sText }); });
    m_Runner.Run(QStringLiteral("while (true) {}"));
    // Gives the script time to enter its loop, so that Stop meets running code.
    QThread::msleep(100);
    EXPECT_TRUE(m_Runner.IsRunning());
    QElapsedTimer timer;
    timer.start();
    m_Runner.Stop();
    EXPECT_TRUE(m_Runner.WaitForDone(5000));
    EXPECT_TRUE(errors.isEmpty());
    // A main-thread call in a loop is stopped as well.
    m_Runner.Run(QStringLiteral("while (true) m.p();"));
    // The main thread sleeps here and serves no calls, so the script is most likely waiting inside
    // m.p() when Stop arrives.
    QThread::msleep(100);
    m_Runner.Stop();
    EXPECT_TRUE(m_Runner.WaitForDone(5000));
    EXPECT_TRUE(errors.isEmpty());
    // The stop request must not carry over into a later run of the same runner.
    EXPECT_EQ(RunScript(m_Runner, QStringLiteral("print('again')")).sOutput, QStringLiteral("again"));
}

TEST_F(ScriptFrameTest, TheGlobalsAreTheBuiltInsPrintPrintlnAndTheImports)
{
    // A bare engine supplies the built-in names, so the expected list follows the Qt in use and
    // needs no fixed copy.
    QJSEngine plain;
    QStringList ssExpected = plain.evaluate(QStringLiteral("Object.getOwnPropertyNames(this).join(',')"))
                                 .toString()
                                 .split(QLatin1Char(','));
    ssExpected << QStringLiteral("print") << QStringLiteral("println") << QStringLiteral("t") << QStringLiteral("m");
    ssExpected.sort();
    QStringList ssGlobals = RunScript(m_Runner, QStringLiteral("print(Object.getOwnPropertyNames(this).join(','))"))
                                .sOutput.split(QLatin1Char(','));
    ssGlobals.sort();
    EXPECT_EQ(ssGlobals, ssExpected);
}

TEST_F(ScriptFrameTest, HostObjectsDieWhenUnreachableAndAtTheRunsEnd)
{
    const int nBefore = g_nAlive.load();
    // The loop makes 5000 hosts and drops each at once. The bound of 2000 leaves the collector
    // free to choose its moments but fails if it waits for the end of the run.
    const velqtest::TScriptOutcome outcome = RunScript(m_Runner, QStringLiteral(R"JS(
        var kept = t.make();
        for (var i = 0; i < 5000; ++i)
            t.make().p();
        print(t.alive());
    )JS"));
    EXPECT_EQ(outcome.Error(), QString());
    // Far fewer than were made: the unreachable ones went during the run.
    EXPECT_LT(outcome.sOutput.toInt() - nBefore, 2000) << outcome.sOutput.toStdString();
    // "kept" is still reachable when the script ends, so reaching nBefore again shows that the end
    // of the run releases reachable hosts too.
    EXPECT_EQ(g_nAlive.load(), nBefore);
}

TEST_F(ScriptFrameTest, MainThreadObjectsAreCalledOnTheMainThread)
{
    EXPECT_EQ(RunScript(m_Runner, QStringLiteral("print(t.onMainThread(), ' ', m.onMainThread(), ' ', m.make().p(1))"))
                  .sOutput,
        QStringLiteral("false true 1"));
}

TEST_F(ScriptFrameTest, StringListsAreListsOfLines)
{
    // The list starts as x; add and insert make it a, x, b, and the assignment turns b into c.
    // Deleting index 1 leaves a and c, and text ends each of them with a newline. Assigning text
    // splits at both \r\n and \n without adding an empty last line, so the length is 2.
    const velqtest::TScriptOutcome outcome = RunScript(m_Runner, QStringLiteral(R"JS(
        var l = t.list();
        l.add('b'); l.insert(0, 'a'); l[2] = 'c';
        println(l.length, ' ', l[0], l[1], l[2], ' ', l.indexOf('x'), ' ', l.indexOf('z'), ' ', String(l));
        l.delete(1);
        println(JSON.stringify(l.text));
        l.text = 'p\r\nq\n';
        println(l.length, l[1], ' ', l[5]);
        l.clear();
        println(l.length);
        l.delete(0);
    )JS"));
    EXPECT_EQ(outcome.sOutput, QStringLiteral("3 axc 1 -1 [object StringList]\n\"a\\nc\\n\"\n2q undefined\n0\n"));
    // The one error comes from delete(0) on the list just cleared; reading past the end, as l[5]
    // does, gives undefined instead.
    EXPECT_EQ(outcome.Errors.size(), 1);
}

TEST(ScriptRunner, ADestroyedBusyRunnerStopsWithoutDeadlock)
{
    const int nBefore = g_nAlive.load();
    {
        TKqScriptRunner runner;
        runner.ImportObject(QStringLiteral("m"), [] { return MakeJObject<TTestHost>(true); });
        runner.Run(QStringLiteral("var a = []; while (true) a.push(m.make());"));
        // No calls are served during this sleep, so the destructor at the end of the block
        // probably meets a script waiting for the main thread. If it only waited for the script in
        // turn, neither would go on.
        QThread::msleep(200);
    }
    // The main-thread objects were released on the main thread on the way.
    EXPECT_EQ(g_nAlive.load(), nBefore);
}
