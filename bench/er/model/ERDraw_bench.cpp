#include "support/ERBenchDocument.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

// Laying out and painting a whole diagram is what the editor does on every
// repaint after a change. Goals in a release build: Fit + Draw of 2,000
// entities of 20 attributes and 3,000 relationships under 1 s, and twice the
// diagram at most 2.2 times the time (every lookup is one probe, so the
// work grows linearly).
namespace {

// Text measuring needs the GUI application; the offscreen platform needs no
// display.
void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "velq_bench_ermodel";
    static char *argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QGuiApplication app(argc, argv);
    }
}

void FitAndDraw(benchmark::State &state, bool bDraw)
{
    EnsureApplication();
    const int nEntities = static_cast<int>(state.range(0));
    std::unique_ptr<TERDocument> Doc = velqbench::MakeDocument(nEntities);
    QImage Image(1920, nEntities / 50 * 38 + 400, QImage::Format_RGB32);
    QPainter Painter(&Image);
    Doc->SetCanvas(&Painter);
    for (auto _ : state) {
        Doc->Fit();
        if (bDraw)
            Doc->Draw(false, true, false);
    }
    Painter.end();
    state.SetComplexityN(nEntities);
}

void BM_Fit(benchmark::State &state)
{
    FitAndDraw(state, false);
}
BENCHMARK(BM_Fit)->Arg(2000)->Arg(4000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

void BM_FitAndDraw(benchmark::State &state)
{
    FitAndDraw(state, true);
}
BENCHMARK(BM_FitAndDraw)->Arg(2000)->Arg(4000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

} // namespace
