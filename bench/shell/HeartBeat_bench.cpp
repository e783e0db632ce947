#include "db/connection/KqExConnection.h"
#include "shell/SqlExConnections.h"
#include "shell/ShellBenchApp.h"
#include "shell/frmSqlEx.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

// One idle tick of the toolbar's heartbeat with 20 connections held, none in
// a transaction (all are asked). While a statement runs the tick comes 20
// times a second on the UI thread. Goal: under 50 us.
static void BM_HeartBeatIdleTick(benchmark::State &state)
{
    EnsureApplication();
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    TfrmSqlEx window({ QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), QStringLiteral("Bench") }, false);
    window.show();
    QApplication::processEvents();
    for (int i = 0; i < 20; ++i) {
        const QString sName = QStringLiteral("db%1").arg(i);
        auto connection = std::make_shared<TKqExConnection>();
        connection->SetDatabaseName(sName);
        window.Connections().Add(sName, std::move(connection));
    }
    int nPhase = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(window.HeartBeatTick(nPhase));
        nPhase = (nPhase + 50) % 2000;
    }
}
BENCHMARK(BM_HeartBeatIdleTick)->Unit(benchmark::kMicrosecond);
