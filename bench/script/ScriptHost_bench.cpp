// The script host: reading rows, calls into the main thread, Stop, the user
// interface's timers while a script runs, and memory over many result sets.

#include "core/DataSet.h"
#include "core/ShellServices.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "script/KqConnection.h"
#include "script/KqDBTree.h"
#include "script/KqScriptRunner.h"
#include "support/BenchMain.h"
#include "support/PeakRss.h"
#include "support/ScriptBenchRun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

using namespace KqScript;
using velqbench::RunToEnd;

namespace {

// A SQLite file of 100,000 rows of five columns ("big") and one of 100 rows
// ("small"), made once.
TKqExConnection &BenchDatabase()
{
    static QTemporaryDir dir;
    static const bool bRemoveAtEnd = [] {
        velqbench::AtEnd([] { dir.remove(); });
        return true;
    }();
    (void)bRemoveAtEnd;
    static std::unique_ptr<TKqExConnection> connection = [] {
        TKqNativeConnectionProvider::Register();
        auto c = std::make_unique<TKqExConnection>();
        c->SetDatabaseName(QStringLiteral("bench"));
        c->SetConnectionString(QStringLiteral("__ConnectionType=Internal;ProviderName=sqlite;CreateForce=True;Database=")
            + dir.filePath(QStringLiteral("bench.db")));
        c->Connect();
        for (const char *pTable : { "big", "small" })
            c->ExecuteSQL(QStringLiteral("create table %1 (id integer primary key, name varchar(30), price real, "
                                         "qty integer, note text)")
                              .arg(QLatin1String(pTable)));
        c->ExecuteSQL(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 100000) "
                                     "insert into big select i, 'name ' || i, i * 1.5, i % 97, 'note of row ' || i from n"));
        c->ExecuteSQL(QStringLiteral("insert into small select * from big where id <= 100"));
        return c;
    }();
    return *connection;
}

} // namespace

// 100,000 rows of five fields walked by next and read by getFieldValue.
// Goal: under 1.5 s.
static void BM_WalkRowsByGetFieldValue(benchmark::State &state)
{
    velqbench::EnsureScriptApplication();
    TKqExConnection &connection = BenchDatabase();
    TKqScriptRunner runner;
    runner.ImportObject(QStringLiteral("c"), [&] { return MakeJObject<TKqConnection>(&connection); });
    for (auto _ : state)
        RunToEnd(runner, QStringLiteral(R"JS(
            var rs = c.executeQuery('select id, name, price, qty, note from big');
            for (; !rs.eof(); rs.next())
                for (var i = 0; i < 5; ++i)
                    rs.getFieldValue(i);
        )JS"),
            state);
}
BENCHMARK(BM_WalkRowsByGetFieldValue)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same walk in C++ over the connection's data set, for scale.
static void BM_WalkRowsDirect(benchmark::State &state)
{
    velqbench::EnsureScriptApplication();
    TKqExConnection &connection = BenchDatabase();
    for (auto _ : state) {
        std::unique_ptr<TDataSet> rows
            = connection.CreateResultSet(QStringLiteral("select id, name, price, qty, note from big"), nullptr, true);
        for (; !rows->Eof(); rows->Next())
            for (int i = 0; i < 5; ++i)
                benchmark::DoNotOptimize(rows->Fields(i)->AsString());
    }
}
BENCHMARK(BM_WalkRowsDirect)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// 10,000 calls of a main-thread object (the database tree). Goal: under 1 s.
static void BM_MainThreadCalls(benchmark::State &state)
{
    velqbench::EnsureScriptApplication();
    TKqScriptRunner runner;
    runner.ImportObject(QStringLiteral("tree"), [] { return MakeJObject<TKqDBTree>(); });
    for (auto _ : state)
        RunToEnd(runner, QStringLiteral("for (var i = 0; i < 10000; ++i) tree.getSelectedDatabaseName();"), state);
}
BENCHMARK(BM_MainThreadCalls)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// A script that never yields, and one that calls into the main thread without
// end: the longest gap of a 16 ms timer of the main thread while they run
// ("max_gap_ms", goal under 50 ms) and the time from Stop to the run's end
// ("stop_ms", goal within 500 ms).
static void BM_StopAndTimerGap(benchmark::State &state)
{
    velqbench::EnsureScriptApplication();
    const QString sSource = state.range(0) == 0 ? QStringLiteral("while (true) {}")
                                                : QStringLiteral("while (true) tree.getSelectedItemName();");
    double dMaxGap = 0;
    double dStop = 0;
    for (auto _ : state) {
        TKqScriptRunner runner;
        runner.ImportObject(QStringLiteral("tree"), [] { return MakeJObject<TKqDBTree>(); });
        QElapsedTimer sinceTick;
        qint64 nMaxGap = 0;
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            nMaxGap = std::max(nMaxGap, sinceTick.restart());
        });
        runner.Run(sSource);
        timer.start(16);
        sinceTick.start();
        QElapsedTimer running;
        running.start();
        while (running.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QElapsedTimer stopping;
        stopping.start();
        runner.Stop();
        if (!runner.WaitForDone(10000))
            state.SkipWithError("Stop did not end the script");
        dStop = std::max(dStop, double(stopping.elapsed()));
        timer.stop();
        dMaxGap = std::max(dMaxGap, double(nMaxGap));
    }
    state.counters["max_gap_ms"] = dMaxGap;
    state.counters["stop_ms"] = dStop;
}
BENCHMARK(BM_StopAndTimerGap)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Result sets a script opens and drops: the resident size after 10,000 of
// them against that after 1,000 ("ratio", goal at most 2).
static void BM_ExecuteQueryMemory(benchmark::State &state)
{
    velqbench::EnsureScriptApplication();
    TKqExConnection &connection = BenchDatabase();
    TKqScriptRunner runner;
    double dRatio = 0;
    qint64 nAt1000 = 0;
    qint64 nAt10000 = 0;
    for (auto _ : state) {
        // The sizes are taken on the script's own thread as it passes.
        class TProbe : public TJObject
        {
        public:
            TProbe(qint64 &nAt1000, qint64 &nAt10000)
            {
                RegistMethod(QStringLiteral("take"), [&nAt1000, &nAt10000](const TJValueList &Args) {
                    (Args.At(0).ToInteger() == 1000 ? nAt1000 : nAt10000) = velqbench::CurrentRss();
                    return TJValue();
                });
            }
        };
        runner.ClearImports();
        runner.ImportObject(QStringLiteral("c"), [&] { return MakeJObject<TKqConnection>(&connection); });
        runner.ImportObject(QStringLiteral("probe"), [&] { return MakeJObject<TProbe>(nAt1000, nAt10000); });
        RunToEnd(runner, QStringLiteral(R"JS(
            for (var i = 1; i <= 10000; ++i) {
                var rs = c.executeQuery('select * from small');
                rs.last();
                if (i === 1000 || i === 10000)
                    probe.take(i);
            }
        )JS"),
            state);
        dRatio = nAt1000 > 0 ? double(nAt10000) / double(nAt1000) : 0;
    }
    state.counters["rss_1000_mb"] = double(nAt1000) / (1024 * 1024);
    state.counters["rss_10000_mb"] = double(nAt10000) / (1024 * 1024);
    state.counters["ratio"] = dRatio;
}
BENCHMARK(BM_ExecuteQueryMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
