#include "er/editor/ERObjectCommands.h"
#include "er/editor/frmER.h"
#include "er/model/EREntity.h"
#include "settings/KqOption.h"

#include "support/ERBenchDocument.h"
#include "support/PeakRss.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

// The diagram window over the model's bench page (2,000 entities of 20
// attributes, 3,000 relationships) in a 1600 x 1000 view. Goals in a release
// build: a scroll frame under 16 ms; SetScale at most 1.2 times its Fit +
// Draw; RegistUndo at most 1.5 times the model's save; Undo or Redo at most
// 1.2 times a load + Fit + Draw; 100 undo steps under 100 MB; one drag step
// of a selected entity (its move, its lines laid out, the visible part drawn
// in draft) under 33 ms; replacing the whole text (SetSourceText) within one
// Undo plus two GetSourceText; copying the whole page and pasting it into
// the same window (2,000 entities renamed) under 2 s.
namespace {

constexpr int kEntities = 2000;

void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "velq_bench_ereditor";
    static char *argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QApplication app(argc, argv);
    }
}

const QStringList &BenchText()
{
    static QStringList ssText;
    if (ssText.isEmpty())
        velqbench::MakeDocument(kEntities)->SaveDocument(ssText, smComplate);
    return ssText;
}

// A shown window holding the bench page.
std::unique_ptr<TfrmER> MakeWindow()
{
    EnsureApplication();
    auto frmER = std::make_unique<TfrmER>();
    frmER->resize(1600, 1000);
    frmER->show();
    frmER->Document().Clear();
    frmER->OpenDocument(BenchText(), frmER->Document(), QString(), false);
    frmER->Document().Modified = false;
    frmER->UndoManager().Clear();
    frmER->UndoManager().RegistUndo(QStringLiteral("Open"), false);
    return frmER;
}

void BM_ScrollFrame(benchmark::State &state)
{
    const auto frmER = MakeWindow();
    // The frame the view's paint event makes, into an image of the view's size.
    QImage Frame(frmER->imgERArea->size(), QImage::Format_RGB32);
    int nStep = 32;
    for (auto _ : state) {
        if (frmER->GetScrollPosV() + nStep > frmER->ERScrollBox->verticalScrollBar()->maximum()
            || frmER->GetScrollPosV() + nStep < 0)
            nStep = -nStep;
        // Scrolling only copies the drawn page anew.
        frmER->ScrollBy(0, -nStep);
        frmER->ERScrollBox->viewport()->render(&Frame);
    }
}
BENCHMARK(BM_ScrollFrame)->Unit(benchmark::kMillisecond);

void BM_FitAndDraw(benchmark::State &state)
{
    const auto frmER = MakeWindow();
    for (auto _ : state) {
        frmER->Fit();
        frmER->Draw(false, true);
    }
}
BENCHMARK(BM_FitAndDraw)->Unit(benchmark::kMillisecond);

// The mouse held on an entity in the middle of the view moves it a pixel
// to and fro.
void BM_DragStep(benchmark::State &state)
{
    const auto frmER = MakeWindow();
    frmER->SetScrollPosH(frmER->ERScrollBox->horizontalScrollBar()->maximum() / 2);
    frmER->SetScrollPosV(frmER->ERScrollBox->verticalScrollBar()->maximum() / 2);
    const QPoint Centre(frmER->GetScrollPosH() + 800, frmER->GetScrollPosV() + 500);
    TERObject *Entity = nullptr;
    for (TERObject *Object : frmER->Document().Objects()) {
        const TRect R = Object->GetPRect();
        if (dynamic_cast<TEREntity *>(Object) && R.Left > Centre.x() - 400 && R.Top > Centre.y() - 300
            && R.Right < Centre.x() + 400 && R.Bottom < Centre.y() + 300) {
            Entity = Object;
            break;
        }
    }
    if (!Entity) {
        state.SkipWithError("no entity in the view");
        return;
    }
    const QPoint At(Entity->GetPRect().Left + 10, Entity->GetPRect().Top + 10);
    // Drags draw in draft, as the option asks.
    const bool bDraft = GlobalOption().ERUseDraftMode;
    GlobalOption().ERUseDraftMode = true;
    frmER->imgERAreaMouseDown(Qt::LeftButton, Qt::NoModifier, At.x(), At.y());
    int nX = At.x();
    for (auto _ : state) {
        nX = nX == At.x() ? At.x() + 1 : At.x();
        frmER->imgERAreaMouseMove(Qt::NoModifier, nX, At.y());
    }
    frmER->imgERAreaMouseUp(Qt::LeftButton, Qt::NoModifier, nX, At.y());
    GlobalOption().ERUseDraftMode = bDraft;
    frmER->Document().Modified = false;
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMillisecond);

void BM_SetScale(benchmark::State &state)
{
    const auto frmER = MakeWindow();
    int nScale = 100;
    for (auto _ : state) {
        nScale = nScale == 100 ? 105 : 100;
        frmER->SetScale(nScale);
    }
}
BENCHMARK(BM_SetScale)->Unit(benchmark::kMillisecond);

void BM_SaveDocument(benchmark::State &state)
{
    const auto frmER = MakeWindow();
    for (auto _ : state) {
        QStringList ssText;
        frmER->Document().SaveDocument(ssText, smComplate);
        benchmark::DoNotOptimize(ssText.size());
    }
}
BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond);

void BM_RegistUndo(benchmark::State &state)
{
    const auto frmER = MakeWindow();
    int nSteps = 0;
    for (auto _ : state) {
        frmER->UndoManager().RegistUndo(QStringLiteral("step"), true);
        if (++nSteps % 50 == 0) {
            state.PauseTiming();
            frmER->UndoManager().Clear();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_RegistUndo)->Unit(benchmark::kMillisecond);

void BM_LoadFitDraw(benchmark::State &state)
{
    const auto frmER = MakeWindow();
    for (auto _ : state) {
        // Emptied as the window empties it before a reload.
        const TERObjectList Objects = frmER->Document().CreateObjectList();
        frmER->Document().ClearNotFreeObj();
        qDeleteAll(Objects);
        frmER->Document().OpenDocument(BenchText(), QString());
        frmER->Fit();
        frmER->Draw(false, true);
    }
}
BENCHMARK(BM_LoadFitDraw)->Unit(benchmark::kMillisecond);

void BM_UndoRedo(benchmark::State &state)
{
    const auto frmER = MakeWindow();
    frmER->UndoManager().RegistUndo(QStringLiteral("step"), true);
    bool bUndo = true;
    for (auto _ : state) {
        if (bUndo)
            frmER->menuEditUndoClick();
        else
            frmER->menuEditRedoClick();
        bUndo = !bUndo;
    }
}
BENCHMARK(BM_UndoRedo)->Unit(benchmark::kMillisecond);

void BM_GetSourceText(benchmark::State &state)
{
    const auto frmER = MakeWindow();
    for (auto _ : state)
        benchmark::DoNotOptimize(frmER->GetSourceText().size());
}
BENCHMARK(BM_GetSourceText)->Unit(benchmark::kMillisecond);

double Seconds(const std::function<void()> &Work)
{
    const auto Start = std::chrono::steady_clock::now();
    Work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

// A script's replacement of the whole diagram, alternating between the bench
// page and the same page with every entity renamed, so that each call loads
// a text other than the one shown. Beside each replacement, untimed, the
// same window undoes it (then redoes it) and reads its text, for the counter
// "ratio": the replacement's time over its Undo plus two GetSourceText, the
// goal being at most 1.
void BM_SetSourceText(benchmark::State &state)
{
    const auto frmER = MakeWindow();
    const QString sOriginal = frmER->GetSourceText();
    QString sRenamed = sOriginal;
    sRenamed.replace(QStringLiteral("PName=TABLE_"), QStringLiteral("PName=T_"))
        .replace(QStringLiteral("Entity1=TABLE_"), QStringLiteral("Entity1=T_"))
        .replace(QStringLiteral("Entity2=TABLE_"), QStringLiteral("Entity2=T_"));
    int nSteps = 0;
    double dSet = 0;
    double dUndo = 0;
    double dGet = 0;
    for (auto _ : state) {
        const QString &sText = ++nSteps % 2 ? sRenamed : sOriginal;
        dSet += Seconds([&] { frmER->SetSourceText(sText, QStringLiteral("script")); });
        state.PauseTiming();
        dUndo += Seconds([&] { frmER->menuEditUndoClick(); });
        frmER->menuEditRedoClick();
        dGet += Seconds([&] { benchmark::DoNotOptimize(frmER->GetSourceText().size()); });
        if (nSteps % 50 == 0) {
            frmER->UndoManager().Clear();
            frmER->UndoManager().RegistUndo(QStringLiteral("Open"), false);
        }
        state.ResumeTiming();
    }
    state.counters["ratio"] = dSet / (dUndo + 2 * dGet);
    state.SetLabel("goal ratio <= 1");
}
BENCHMARK(BM_SetSourceText)->Unit(benchmark::kMillisecond);

// The peak resident size that 100 snapshot steps add.
void BM_HundredUndoSteps(benchmark::State &state)
{
    const auto frmER = MakeWindow();
    for (auto _ : state) {
        state.PauseTiming();
        frmER->UndoManager().Clear();
        velqbench::ResetPeakRss();
        const qint64 nBefore = velqbench::PeakRss();
        state.ResumeTiming();
        for (int i = 0; i < 100; ++i)
            frmER->UndoManager().RegistUndo(QStringLiteral("step"), true);
        state.PauseTiming();
        state.counters["added_MB"] = double(velqbench::PeakRss() - nBefore) / (1024 * 1024);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HundredUndoSteps)->Iterations(1)->Unit(benchmark::kMillisecond);

// Copy of every object of the bench page and its paste into the same
// window: every entity takes a new name and its relationships follow.
void BM_CopyPastePage(benchmark::State &state)
{
    GlobalOption().ERSnapObjectInterval = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto frmER = MakeWindow();
        frmER->Commands().SelectAll();
        state.ResumeTiming();
        frmER->Commands().Copy();
        frmER->Commands().Paste();
        state.PauseTiming();
        if (frmER->Document().SearchEntity(QStringLiteral("NEW_ENTITY%1").arg(kEntities)) == nullptr)
            state.SkipWithError("not every entity was renamed");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CopyPastePage)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
