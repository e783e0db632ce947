#include "core/MemDataSet.h"
#include "table/ParsedExpression.h"

#include <QRegularExpression>

#include <benchmark/benchmark.h>

// One million rows of five columns filtered by
// "price > 100 and name like 'A%'" through a parsed filter and through a
// hand-written filter event doing the same tests with the same regular
// expression. Reports rows per second; the goal is at least a million rows
// per second, and at least 0.4 times the hand-written speed.
namespace {

constexpr int kRows = 1000000;
const QString kFilter = QStringLiteral("price > 100 and name like 'A%'");

class TRowsCursor : public IProviderCursor
{
public:
    std::vector<TFieldDef> Open() override
    {
        m_nNext = 0;
        const std::pair<const char *, TFieldType> fields[] = { { "ID", ftInteger }, { "NAME", ftString },
            { "PRICE", ftFMTBcd }, { "CREATED", ftDateTime }, { "ACTIVE", ftBoolean } };
        std::vector<TFieldDef> defs;
        for (const auto &[name, type] : fields) {
            TFieldDef def;
            def.sName = QString::fromLatin1(name);
            def.nDataType = type;
            def.nSize = type == ftFMTBcd ? 2 : (type == ftString ? 20 : 0);
            defs.push_back(def);
        }
        return defs;
    }
    bool FetchBlock(TRowSink &sink, int nMaxRows) override
    {
        for (int n = 0; n < nMaxRows && m_nNext < kRows; ++n, ++m_nNext) {
            TRecordBuffer &row = sink.BeginRow();
            row.SetInt32(0, m_nNext);
            row.SetVar(1, QByteArray(1, char('A' + m_nNext % 26)) + "name" + QByteArray::number(m_nNext));
            row.SetVar(2, QByteArray::number(m_nNext % 200) + ".50");
            row.SetDouble(3, 45000.0 + m_nNext / 86400.0);
            row.SetBool(4, m_nNext % 2 == 0);
            sink.EndRow();
        }
        return m_nNext < kRows;
    }

private:
    int m_nNext = 0;
};

TMemDataSet &Rows()
{
    static TMemDataSet *ds = [] {
        auto *d = new TMemDataSet;
        d->SetProviderCursor(std::make_unique<TRowsCursor>());
        d->Open();
        d->FetchAll();
        return d;
    }();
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
