/*
 * Times loading a large generated diagram from its text and writing it back. The diagram is built
 * in memory once, saved to a list of lines and kept for the whole process. The open benchmark
 * parses those lines into a new document each time, while the save benchmark parses them once and
 * then only writes.
 */
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERRelation.h"

#include <benchmark/benchmark.h>

// Opening and saving a large diagram is what the editor does on every open,
// save and undo snapshot. The goal is under 0.3 s each in a release build for
// 2,000 entities of 20 attributes and 3,000 relationships.
namespace {

constexpr int kEntities = 2000;
constexpr int kAttributes = 20;
constexpr int kRelations = 3000;

// The first call builds the text and later calls return the same list; both benchmarks call this
// before their loops, so the building is not timed.
const QStringList &DocumentText()
{
    static QStringList text;
    if (!text.isEmpty())
        return text;
    TERDocument Doc;
    Doc.Pages().Add(QStringLiteral("Sheet2"), std::make_unique<TERPage>());
    for (int e = 0; e < kEntities; ++e) {
        auto Entity = std::make_unique<TEREntity>(&Doc, QStringLiteral("TABLE_%1").arg(e), QStringLiteral("表%1").arg(e));
        Entity->Comment = QStringLiteral("テーブル %1\r\nの説明").arg(e);
        for (int a = 0; a < kAttributes; ++a) {
            auto Attribute = std::make_unique<TERAttribute>();
            Attribute->PName = QStringLiteral("COLUMN_%1").arg(a);
            Attribute->LName = QStringLiteral("列%1").arg(a);
            Attribute->DataType = a % 2 ? QStringLiteral("@VARCHAR(40)") : QStringLiteral("NUMBER(10,2)");
            // Only the first column gets key index 0; the others get -1.
            Attribute->KeyIdx = a == 0 ? 0 : -1;
            Attribute->NotNull = a < 3;
            Entity->Attributes().AddAttribute(std::move(Attribute));
        }
        Entity->AddIndex(QStringLiteral("IX_%1").arg(e), 0, QStringLiteral("COLUMN_1,COLUMN_2 DESC"), QString());
        // Lays the entities out 50 to a row, 100 apart: e = 123 lands in column 23 of row 2, at x
        // 2300, y 200.
        Entity->SetPosition(QStringLiteral("Main"), float(e % 50 * 100), float(e / 50 * 100));
        // Every third entity also stands on the second page, so 667 of them are saved with two
        // positions.
        if (e % 3 == 0)
            Entity->SetPosition(QStringLiteral("Sheet2"), 10, 20, 300, 200);
        Doc.AddObj(std::move(Entity));
    }
    for (int r = 0; r < kRelations; ++r) {
        auto Relation = std::make_unique<TERRelation>(&Doc);
        Relation->SetEntityPName1(QStringLiteral("TABLE_%1").arg(r % kEntities));
        // For r = 300 this joins TABLE_300 to TABLE_101, as 2101 % 2000 is 101. No table is joined
        // to itself, because 6r + 1 is odd and never a multiple of 2000. From r = 2000 on, the
        // pairs of the first 1,000 relationships come again.
        Relation->SetEntityPName2(QStringLiteral("TABLE_%1").arg((r * 7 + 1) % kEntities));
        Relation->Attributes1 = QStringLiteral("COLUMN_0");
        Relation->Attributes2 = QStringLiteral("COLUMN_3");
        Relation->SetPosition(QStringLiteral("MAIN"), lmAuto, 5000, 5000, 5000, QStringLiteral("R"), QStringLiteral("R"), QString());
        Doc.AddObj(std::move(Relation));
    }
    Doc.SaveDocument(text, smComplate);
    return text;
}

void BM_OpenDocument(benchmark::State &state)
{
    const QStringList &text = DocumentText();
    for (auto _ : state) {
        // Made inside the loop, so each timing covers filling an empty document and also
        // destroying it.
        TERDocument Doc;
        Doc.OpenDocument(text, QString());
        benchmark::DoNotOptimize(Doc.Count());
    }
}
BENCHMARK(BM_OpenDocument)->Unit(benchmark::kMillisecond);

void BM_SaveDocument(benchmark::State &state)
{
    TERDocument Doc;
    Doc.OpenDocument(DocumentText(), QString());
    for (auto _ : state) {
        QStringList lines;
        Doc.SaveDocument(lines, smComplate);
        benchmark::DoNotOptimize(lines.size());
    }
}
BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond);

} // namespace
