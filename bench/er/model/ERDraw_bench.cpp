#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERPage.h"
#include "er/model/ERRelation.h"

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

constexpr int kAttributes = 20;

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

// N entities on one page, packed into the image, and 1.5 N relationships,
// a third of them identifying.
std::unique_ptr<TERDocument> MakeDocument(int nEntities)
{
    auto Doc = std::make_unique<TERDocument>();
    Doc->GetCurrentPageInfo()->ViewMode = vmAttrAndType;
    for (int e = 0; e < nEntities; ++e) {
        auto Entity = std::make_unique<TEREntity>(Doc.get(), QStringLiteral("TABLE_%1").arg(e), QStringLiteral("表%1").arg(e));
        for (int a = 0; a < kAttributes; ++a) {
            auto Attribute = std::make_unique<TERAttribute>();
            Attribute->PName = QStringLiteral("COLUMN_%1").arg(a);
            Attribute->LName = QStringLiteral("列%1").arg(a);
            Attribute->DataType = a % 2 ? QStringLiteral("VARCHAR(40)") : QStringLiteral("NUMBER(10,2)");
            Attribute->KeyIdx = a == 0 ? 0 : -1;
            Attribute->NotNull = a < 3;
            Entity->Attributes().AddAttribute(std::move(Attribute));
        }
        Entity->SetPosition(QStringLiteral("Main"), float(e % 50 * 100), float(e / 50 * 100));
        Doc->AddObj(std::move(Entity));
    }
    const int nRelations = nEntities * 3 / 2;
    for (int r = 0; r < nRelations; ++r) {
        auto Relation = std::make_unique<TERRelation>(Doc.get());
        Relation->SetEntityPName1(QStringLiteral("TABLE_%1").arg(r % nEntities));
        Relation->SetEntityPName2(QStringLiteral("TABLE_%1").arg((r * 7 + 1) % nEntities));
        Relation->Attributes1 = QStringLiteral("COLUMN_0");
        Relation->Attributes2 = QStringLiteral("COLUMN_3");
        Relation->Dependence = r % 3 == 0;
        Relation->SetPosition(QStringLiteral("Main"), static_cast<TERRelLineMode>(r % 11), 5000, 5000, 5000,
            QStringLiteral("R"), QStringLiteral("R"), r % 11 == lmFreeConnect ? QStringLiteral("100;100") : QString());
        Doc->AddObj(std::move(Relation));
    }
    return Doc;
}

void FitAndDraw(benchmark::State &state, bool bDraw)
{
    EnsureApplication();
    const int nEntities = static_cast<int>(state.range(0));
    std::unique_ptr<TERDocument> Doc = MakeDocument(nEntities);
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
