// Round trips of one tool call through velqmcp to a running instance: the
// agent's view of the bridge's overhead. Goal: median under 5 ms, p99 under
// 20 ms (reported as counters).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Returns one line including its newline, or an empty array when no new data comes in time or the
// process ends. The 10 seconds limit each wait for data, so a line that arrives in pieces can take
// longer in total.
QByteArray ReadLine(QProcess &process)
{
    while (!process.canReadLine())
        if (!process.waitForReadyRead(10000))
            return QByteArray();
    return process.readLine();
}

void BM_ActiveWindowTypeThroughBridge(benchmark::State &state)
{
    static int argc = 1;
    static char name[] = "velq_bench_mcpbridge";
    static char *argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);

    // Both child processes inherit these variables, so they must be set before either one starts.
    QTemporaryDir dir(QStringLiteral("/tmp/vmcpb-XXXXXX"));
    ::setenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + QStringLiteral("/d")).constData(), 1);
    ::setenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()).constData(), 1);
    QFile fixture(dir.path() + QStringLiteral("/fixture.json"));
    fixture.open(QIODevice::WriteOnly);
    fixture.write(R"({"getActiveWindowType":"sql editor"})");
    fixture.close();

    QProcess instance;
    instance.start(QStringLiteral(VELQ_MCP_TEST_INSTANCE), { QStringLiteral("--fixture=") + fixture.fileName() });
    // Waiting for this line keeps the bridge from starting before the instance has reported
    // itself. A timeout gives an empty array, which fails the comparison too.
    if (ReadLine(instance) != "ready\n") {
        state.SkipWithError("the test instance did not start");
        return;
    }
    QProcess bridge;
    bridge.start(QStringLiteral(VELQMCP_PROGRAM), { QStringLiteral("--all-tools") });
    bridge.write(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})" "\n");
    // The reply to initialize has to be consumed here, otherwise the first timed call would read
    // it in place of its own answer.
    ReadLine(bridge);

    const QByteArray call =
        R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"velq_active_window_type","arguments":{}}})" "\n";
    std::vector<double> times;
    times.reserve(1000);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        bridge.write(call);
        const QByteArray answer = ReadLine(bridge);
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        // The text comes from the fixture, so finding it shows that the call reached the instance.
        // The check follows the time reading and adds nothing to the sample.
        if (!answer.contains("sql editor")) {
            state.SkipWithError("unexpected answer");
            break;
        }
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["median_ms"] = times[times.size() / 2];
        // With 1,000 sorted samples the median is the one at index 500 and p99 the one at index
        // 990.
        state.counters["p99_ms"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
    }
    bridge.closeWriteChannel();
    bridge.waitForFinished(5000);
    instance.closeWriteChannel();
    instance.waitForFinished(5000);
}

} // namespace

BENCHMARK(BM_ActiveWindowTypeThroughBridge)->Iterations(1000)->Unit(benchmark::kMillisecond);
