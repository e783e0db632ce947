#include "core/MemDataSet.h"
#include "support/FilterBenchRows.h"
#include "table/ParsedExpression.h"

#include <QRegularExpression>

#include <benchmark/benchmark.h>

// One million rows of five columns filtered by
// "price > 100 and name like 'A%'" through a parsed filter and through a
// hand-written filter event doing the same tests with the same regular
// expression. Reports rows per second; the goal is at least a million rows
// per second, and at least 0.4 times the hand-written speed.
namespace {

constexpr int kRows = velqbench::kFilterRows;
const QString kFilter = velqbench::kFilterText;

TMemDataSet &Rows()
{
    static TMemDataSet *ds = velqbench::MakeFilterRows().release();
    return *ds;
}

void RunFilter(benchmark::State &state, TDataSet::TFilterRecordEvent filter)
{
    TMemDataSet &ds = Rows();
    ds.SetOnFilterRecord(std::move(filter));
    ds.SetFiltered(true);
    for (auto _ : state) {
        ds.Refilter();
        benchmark::DoNotOptimize(ds.RecordCount());
    }
    state.counters["kept"] = double(ds.RecordCount());
    state.counters["rows_per_s"] = benchmark::Counter(double(state.iterations()) * kRows, benchmark::Counter::kIsRate);
    ds.SetFiltered(false);
    ds.SetOnFilterRecord(nullptr);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_ParsedFilter(benchmark::State &state)
{
    const auto tree = TParsedExpression::Parse(kFilter);
    TDBRuntime runtime(&DefaultRuntime(), &Rows());
    RunFilter(state, [&](const TDataSet &) { return tree->Evaluate(runtime).IsTrue(); });
}
BENCHMARK(BM_ParsedFilter)->Unit(benchmark::kMillisecond);

void BM_HandWrittenFilter(benchmark::State &state)
{
    TMemDataSet &ds = Rows();
    const TField *price = ds.FieldByName(QStringLiteral("price"));
    const TField *name = ds.FieldByName(QStringLiteral("name"));
    QRegularExpression re(LikePatternToRegex(QStringLiteral("A%")));
    re.optimize();
    RunFilter(state, [&](const TDataSet &) {
        return !price->IsNull() && price->AsFloat() > 100 && !name->IsNull() && re.match(name->AsString()).hasMatch();
    });
}
BENCHMARK(BM_HandWrittenFilter)->Unit(benchmark::kMillisecond);

} // namespace
