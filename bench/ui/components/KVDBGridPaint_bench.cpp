#include "OffscreenApp.h"
#include "SelectingGrid.h"
#include "core/DataSource.h"
#include "ui/components/KVDBGrid.h"

#include <QImage>

#include <benchmark/benchmark.h>

// Painting the data grid over a generated million rows of ten columns: the
// first paint after assigning the data source, and one full page of 50 rows
// at record 10, at record 990,000 and with every record selected. A page
// should cost the same wherever it stands.
namespace {

constexpr int kRows = 1000000;

class TTenColumnCursor : public IProviderCursor
{
public:
    std::vector<TFieldDef> Open() override
    {
        m_nNext = 0;
        std::vector<TFieldDef> defs;
        const std::pair<const char *, TFieldType> fields[]
            = { { "ID", ftInteger },      { "NAME", ftString },  { "AMOUNT", ftFloat },  { "CREATED", ftDateTime },
                { "PRICE", ftBCD },       { "CODE", ftString },  { "QTY", ftInteger },   { "RATE", ftFloat },
                { "ACTIVE", ftBoolean }, { "COMMENT", ftString } };
        for (const auto &[name, type] : fields) {
            TFieldDef def;
            def.sName = QString::fromLatin1(name);
            def.nDataType = type;
            def.nSize = type == ftBCD ? 2 : (type == ftString ? 20 : 0);
            defs.push_back(def);
        }
        return defs;
    }
    bool FetchBlock(TRowSink &sink, int nMaxRows) override
    {
        for (int n = 0; n < nMaxRows && m_nNext < kRows; ++n, ++m_nNext) {
            TRecordBuffer &row = sink.BeginRow();
            const int i = m_nNext;
            row.SetInt32(0, i);
            row.SetVar(1, QByteArray("name") + QByteArray::number(100000 + i % 900000));
            row.SetDouble(2, 1000000.25 + i % 1000);
            row.SetDouble(3, 45000.0 + (i % 86400) / 86400.0);
            row.SetVar(4, QByteArray::number(10000 + i % 90000) + ".25");
            row.SetVar(5, QByteArray("C") + QByteArray::number(1000 + i % 9000));
            row.SetInt32(6, 1000 + i % 9000);
            row.SetDouble(7, 0.125 + i % 7);
            row.SetInt32(8, i % 2);
            row.SetVar(9, QByteArray("line one\r\nline ") + QByteArray::number(10 + i % 90));
            sink.EndRow();
        }
        return m_nNext < kRows;
    }

private:
    int m_nNext = 0;
};

std::unique_ptr<TDataSet> MillionRows()
{
    auto ds = std::make_unique<TDataSet>();
    ds->SetFetchRows(500);
    ds->SetProviderCursor(std::make_unique<TTenColumnCursor>());
    ds->Open();
    return ds;
}

void BM_DBGridFirstPaint(benchmark::State &state)
{
    OffscreenApp();
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TDataSet> ds = MillionRows();
        TDataSource source(ds.get());
        TKVDBGrid grid;
        grid.resize(1280, 800);
        grid.show();
        QImage image(grid.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        state.ResumeTiming();
        grid.SetDataSource(&source);
        grid.viewport()->render(&image);
        state.PauseTiming();
        grid.SetDataSource(nullptr);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DBGridFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);

// 0: at record 10; 1: at record 990,000; 2: at record 10, all selected.
void BM_DBGridPage(benchmark::State &state)
{
    OffscreenApp();
    std::unique_ptr<TDataSet> ds = MillionRows();
    TDataSource source(ds.get());
    TSelectingGrid grid;
    grid.resize(1280, 52 * 20);
    grid.show();
    grid.SetDataSource(&source);
    grid.SetDefaultRowHeight(20);
    grid.UpdateRowCount();
    if (state.range(0) == 2)
        grid.SelectEverything(*ds);
    ds->SetRecNo(state.range(0) == 1 ? 990000 : 10);
    QImage image(grid.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        grid.viewport()->render(&image);
    state.counters["rows"] = grid.DataLink()->RecordCount();
}
BENCHMARK(BM_DBGridPage)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
