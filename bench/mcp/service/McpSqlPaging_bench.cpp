// The SQL methods of the MCP service on 10,000 SQLite rows of 5 columns.
// Goals: paging 200 rows a call over the pipe at 50,000 rows/s or more
// (counter rows_per_s); the runner's fetch (BM_RunnerFetch) at most twice the
// time of reading the same rows as text from CreateResultSet
// (BM_CreateResultSetText; counter ratio_to_text of BM_RunnerFetch); while a 200,000-row result is fetched, a 20 ms
// timer of the main thread's event loop is never 100 ms late
// (BM_TimerLagDuringFetch, counter worst_lag_ms); a comparison of two results
// of 10,000 rows of 150 columns of 200 characters grows the peak resident
// size by at most 384 MiB: the 256 MiB text budget and a fetch block of rows
// (BM_WideCompare, counter peak_growth_mb, in MiB).

#include "core/DataSet.h"
#include "core/Field.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "db/vendor/DBVendorOpList.h"
#include "mcp/service/VelqMcpService.h"
#include "mcp/service/VelqMcpSqlRunner.h"
#include "settings/KqOption.h"
#include "support/PeakRss.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

const QString kSql = QStringLiteral("SELECT id, name, amount, created, note FROM t ORDER BY id");

// The service with one SQLite connection "lite" holding table t.
struct TMcpSqlBench
{
    TMcpSqlBench()
    {
        static int argc = 1;
        static char name[] = "velq_bench_mcpservice";
        static char *argv[] = { name, nullptr };
        static QCoreApplication app(argc, argv);
        ::setenv("XDG_DATA_HOME", QFile::encodeName(Dir.path() + QStringLiteral("/d")).constData(), 1);
        ::setenv("XDG_RUNTIME_DIR", QFile::encodeName(Dir.path()).constData(), 1);
        TKqNativeConnectionProvider::Register();
        Vendors->Install();
        GlobalOption().McpSqlPermission = mspAll;
        // The stored default of the option, as the program runs with it.
        GlobalOption().DBFetchSize = 1000;
        Connection->SetDatabaseName(QStringLiteral("lite"));
        Connection->SetConnectionString(
            QStringLiteral("__ConnectionType=Internal;ProviderName=SQLite;CreateForce=True;Database=") + Dir.path()
            + QStringLiteral("/b.db"));
        Connection->Connect();
        Connection->ExecuteSQL(
            QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, amount REAL, created TEXT, note TEXT)"));
        Connection->ExecuteSQL(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
            "INSERT INTO t SELECT i, 'name ' || i, i * 1.25, '2024-01-01 10:00:00', 'a note of row ' || i FROM n"));
        TVelqMcpHandlers handlers;
        handlers.OnStartSql = [this](TVelqMcpSqlExecution &Execution) { TVelqMcpSqlRunner::Start(Connection, Execution); };
        Service.SetHandlers(handlers);
        Service.Start();
    }
    ~TMcpSqlBench() { Service.Stop(); }

    // One request answered on a client thread while this thread serves the
    // runner.
    QString Dispatch(const QByteArray &xbLine)
    {
        QString sAnswer;
        std::atomic<bool> bDone { false };
        std::thread client([&] {
            sAnswer = Service.DispatchRequest(xbLine);
            bDone = true;
        });
        while (!bDone)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        client.join();
        return sAnswer;
    }
    QString Execute()
    {
        return Dispatch(R"({"id":1,"method":"executeSql","params":{"connection":"lite","previewRows":0,"sql":")"
            + kSql.toUtf8() + R"("}})");
    }

    QTemporaryDir Dir { QStringLiteral("/tmp/vmcps-XXXXXX") };
    std::unique_ptr<TDBVendorOpList> Vendors = TDBVendorOpList::CreateDefault();
    const std::shared_ptr<TKqExConnection> Connection = std::make_shared<TKqExConnection>();
    TVelqMcpService Service;
};

TMcpSqlBench &Bench()
{
    static TMcpSqlBench bench;
    return bench;
}

void BM_FetchRowsOverThePipe(benchmark::State &state)
{
    TMcpSqlBench &bench = Bench();
    const QString sAnswer = bench.Execute();
    const qsizetype nAt = sAnswer.indexOf(QLatin1String("\"resultId\":\""));
    const QString sId = sAnswer.mid(nAt + 12, sAnswer.indexOf(QLatin1Char('"'), nAt + 12) - nAt - 12);
    QLocalSocket socket;
    socket.connectToServer(bench.Service.Instance().PipeName());
    if (!socket.waitForConnected(2000)) {
        state.SkipWithError("no pipe connection");
        return;
    }
    TVelqMcpPipeStream stream(socket);
    qint64 nRows = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        for (int nOffset = 0; nOffset < 10000; nOffset += 200) {
            stream.WriteLine(QStringLiteral(R"({"id":2,"method":"fetchRows","params":{"resultId":"%1","offset":%2,"limit":200}})")
                                 .arg(sId)
                                 .arg(nOffset));
            QString sPage;
            if (!stream.ReadLine(sPage, 10000) || !sPage.contains(QLatin1String("\"returnedRows\":200"))) {
                state.SkipWithError("unexpected page");
                return;
            }
            nRows += 200;
        }
    }
    state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(nRows), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FetchRowsOverThePipe)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reads every row of the query as text through CreateResultSet, as the
// runner's yardstick.
void ReadAsText(TMcpSqlBench &bench)
{
    std::unique_ptr<TDataSet> data = bench.Connection->CreateResultSet(kSql, nullptr, false);
    qint64 nChars = 0;
    for (; !data->Eof(); data->Next())
        for (int i = 0; i < data->FieldCount(); ++i)
            nChars += data->Fields(i)->AsString().size();
    benchmark::DoNotOptimize(nChars);
}

// Counter ratio_to_text: the runner's time per fetch over the time of as many
// text reads, measured after the timed loop.
void BM_RunnerFetch(benchmark::State &state)
{
    TMcpSqlBench &bench = Bench();
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        if (!bench.Execute().contains(QLatin1String("\"rowCount\":10000")))
            state.SkipWithError("unexpected answer");
    }
    const qint64 nRunnerNs = timer.nsecsElapsed();
    timer.restart();
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i)
        ReadAsText(bench);
    const qint64 nTextNs = timer.nsecsElapsed();
    state.counters["ratio_to_text"] = nTextNs > 0 ? double(nRunnerNs) / double(nTextNs) : 0.0;
}
BENCHMARK(BM_RunnerFetch)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CreateResultSetText(benchmark::State &state)
{
    TMcpSqlBench &bench = Bench();
    for (auto _ : state)
        ReadAsText(bench);
}
BENCHMARK(BM_CreateResultSetText)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TimerLagDuringFetch(benchmark::State &state)
{
    TMcpSqlBench &bench = Bench();
    qint64 nWorstLag = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        qint64 nLast = -1;
        QTimer tick;
        tick.setInterval(20);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (nLast >= 0)
                nWorstLag = std::max(nWorstLag, timer.elapsed() - nLast - tick.interval());
            nLast = timer.elapsed();
        });
        QEventLoop loop;
        QString sAnswer;
        std::thread client([&] {
            sAnswer = bench.Service.DispatchRequest(
                R"({"id":1,"method":"executeSql","params":{"connection":"lite","previewRows":0,"sql":)"
                R"("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) )"
                R"(SELECT i, 'row ' || i AS label FROM n"}})");
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        timer.start();
        tick.start();
        loop.exec();
        client.join();
        if (!sAnswer.contains(QLatin1String("\"rowCount\":200000")))
            state.SkipWithError("unexpected answer");
    }
    state.counters["worst_lag_ms"] = static_cast<double>(nWorstLag);
}
BENCHMARK(BM_TimerLagDuringFetch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_WideCompare(benchmark::State &state)
{
    TMcpSqlBench &bench = Bench();
    QString sSql = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000), "
                                  "v(s) AS (SELECT replace(hex(zeroblob(100)), '0', 'x')) SELECT i");
    for (int c = 0; c < 150; ++c)
        sSql += QStringLiteral(", s");
    sSql += QStringLiteral(" FROM n, v");
    const QByteArray xbRequest = R"({"id":1,"method":"compareResults","params":{"connection":"lite","timeoutSeconds":600,"sql":")"
        + sSql.toUtf8() + R"(","sqlB":")" + sSql.toUtf8() + R"("}})";
    qint64 nPeakGrowth = 0;
    for (auto _ : state) {
        velqbench::ResetPeakRss();
        const qint64 nBefore = velqbench::PeakRss();
        if (!bench.Dispatch(xbRequest).contains(QLatin1String("\"identical\":true")))
            state.SkipWithError("unexpected answer");
        nPeakGrowth = std::max(nPeakGrowth, velqbench::PeakRss() - nBefore);
    }
    state.counters["peak_growth_mb"] = static_cast<double>(nPeakGrowth) / (1024 * 1024);
}
BENCHMARK(BM_WideCompare)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
