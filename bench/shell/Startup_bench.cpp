#include "shell/ShellBenchApp.h"
#include "shell/frmSqlEx.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

// From the creation of the main window to the end of its first showing, on
// fresh settings and data folders each time. Goal: under 1 s.
static void BM_StartToFirstShowing(benchmark::State &state)
{
    EnsureApplication();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
        state.ResumeTiming();
        TfrmSqlEx window({ QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), QStringLiteral("Bench") }, false);
        window.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(window.AppState());
    }
}
BENCHMARK(BM_StartToFirstShowing)->Unit(benchmark::kMillisecond)->Iterations(5);
