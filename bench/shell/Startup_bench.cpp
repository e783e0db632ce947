#include "shell/frmSqlEx.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "velq_bench_shell";
    static char *argv[] = { name, nullptr };
    static std::unique_ptr<QApplication> app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QApplication>(argc, argv);
    }();
}

} // namespace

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
