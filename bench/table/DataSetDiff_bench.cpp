#include "core/MemDataSet.h"
#include "support/PeakRss.h"
#include "table/DataSetDiff.h"

#include <benchmark/benchmark.h>


// The row codes of two result sets of N rows each (integer key, a text and a
// number), the second one with every tenth row changed. Reports the time per
// comparison and the peak memory the comparison adds; the goal is that twice
// the rows take at most 2.2 times as long (compare the two runs' times).
namespace {

class TRowsCursor : public IProviderCursor
{
public:
    TRowsCursor(int rows, bool bChanged)
        : m_nRows(rows)
        , m_bChanged(bChanged)
    {
    }
    std::vector<TFieldDef> Open() override
    {
        m_nNext = 0;
        const std::pair<const char *, TFieldType> fields[]
            = { { "ID", ftInteger }, { "NAME", ftString }, { "AMOUNT", ftFloat } };
        std::vector<TFieldDef> defs;
        for (const auto &[name, type] : fields) {
            TFieldDef def;
            def.sName = QString::fromLatin1(name);
            def.nDataType = type;
            def.nSize = type == ftString ? 20 : 0;
            defs.push_back(def);
        }
        return defs;
    }
    bool FetchBlock(TRowSink &sink, int nMaxRows) override
    {
        for (int n = 0; n < nMaxRows && m_nNext < m_nRows; ++n, ++m_nNext) {
            TRecordBuffer &row = sink.BeginRow();
            row.SetInt32(0, m_nNext);
            row.SetVar(1, "name" + QByteArray::number(m_nNext));
            row.SetDouble(2, m_nNext * 1.5 + (m_bChanged && m_nNext % 10 == 0 ? 1 : 0));
            sink.EndRow();
        }
        return m_nNext < m_nRows;
    }

private:
    int m_nRows;
    bool m_bChanged;
    int m_nNext = 0;
};

std::unique_ptr<TMemDataSet> Rows(int rows, bool bChanged)
{
    auto ds = std::make_unique<TMemDataSet>();
    ds->SetProviderCursor(std::make_unique<TRowsCursor>(rows, bChanged));
    ds->Open();
    ds->FetchAll();
    return ds;
}

void BM_CreateDiff(benchmark::State &state)
{
    const int rows = static_cast<int>(state.range(0));
    auto before = Rows(rows, false);
    auto after = Rows(rows, true);
    const TDataSetDiff diff;
    qint64 nPeak = 0;
    for (auto _ : state) {
        velqbench::ResetPeakRss();
        const qint64 nStart = velqbench::PeakRss();
        const QStringList codes = diff.CreateDiff(*before, *after, QStringLiteral("ID"));
        benchmark::DoNotOptimize(codes.size());
        nPeak = std::max(nPeak, velqbench::PeakRss() - nStart);
    }
    state.counters["peak_MiB"] = double(nPeak) / (1024.0 * 1024.0);
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_CreateDiff)->Arg(1000000)->Arg(2000000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
