/*
 * Measures a data set on generated rows that are the same for both ways of filling it.
 * DeclareFields fixes the column order, and the cursor, the append loop and Iterate all address
 * the columns by that position, so they must change together. The fill and iterate runs pull rows
 * from TGeneratedCursor until it reports the end; the append run writes the same values through
 * field objects. Report then turns the filled set into the counters.
 */
#include "core/DataSet.h"
#include "core/MemDataSet.h"

#include <benchmark/benchmark.h>

// One million rows of five typical columns: appended through fields and
// posts (as an import or a grid would), filled by a provider cursor in blocks,
// then read back row by row. Reports rows per second and the bytes each row
// takes in memory beside the raw size of its values.
namespace {

constexpr int kRows = 1000000;

QByteArray NameOf(int i)
{
    // Padding to six digits keeps each name at 10 bytes, as kRawBytesPerRow counts it: row 42
    // gives "name000042".
    return QByteArray("name") + QByteArray::number(i % 1000000).rightJustified(6, '0');
}
QByteArray PriceOf(int i)
{
    // Both parts keep a fixed width, so the text is always 8 bytes: row 0 gives "10000.10", row
    // 2345 "12345.15" and row 89999 "99999.99".
    return QByteArray::number(10000 + i % 90000) + '.' + QByteArray::number(10 + i % 90);
}

// ID integer (4 bytes), NAME text (10), AMOUNT float (8), CREATED date-time
// (8), PRICE decimal ("12345.67": 8).
constexpr double kRawBytesPerRow = 4 + 10 + 8 + 8 + 8;

void DeclareFields(std::vector<TFieldDef> &defs)
{
    const std::pair<const char *, TFieldType> fields[] = { { "ID", ftInteger }, { "NAME", ftString },
        { "AMOUNT", ftFloat }, { "CREATED", ftDateTime }, { "PRICE", ftBCD } };
    for (const auto &[name, type] : fields) {
        TFieldDef def;
        def.sName = QString::fromLatin1(name);
        def.nDataType = type;
        def.nSize = type == ftBCD ? 2 : (type == ftString ? 20 : 0);
        defs.push_back(def);
    }
}

class TGeneratedCursor : public IProviderCursor
{
public:
    std::vector<TFieldDef> Open() override
    {
        // Opening the cursor again starts over from row 0.
        m_nNext = 0;
        std::vector<TFieldDef> defs;
        DeclareFields(defs);
        return defs;
    }
    bool FetchBlock(TRowSink &sink, int nMaxRows) override
    {
        // n limits this block, while m_nNext carries the position on to the next call.
        for (int n = 0; n < nMaxRows && m_nNext < kRows; ++n, ++m_nNext) {
            TRecordBuffer &row = sink.BeginRow();
            row.SetInt32(0, m_nNext);
            row.SetVar(1, NameOf(m_nNext));
            row.SetDouble(2, m_nNext * 0.25);
            // The date-time counts in days, so dividing by 86400 moves each row on by one second;
            // row 86400 holds 45001.0.
            row.SetDouble(3, 45000.0 + m_nNext / 86400.0);
            row.SetVar(4, PriceOf(m_nNext));
            sink.EndRow();
        }
        // False comes together with the last rows, so a full final block needs no empty one after
        // it.
        return m_nNext < kRows;
    }

private:
    int m_nNext = 0;
};

// Reads every column of every row. The sum has no meaning of its own: the caller passes it to
// DoNotOptimize so that the reads can't be dropped.
double Iterate(TDataSet &ds)
{
    double sum = 0;
    TField *id = ds.Fields(0);
    TField *name = ds.Fields(1);
    TField *amount = ds.Fields(2);
    TField *created = ds.Fields(3);
    TField *price = ds.Fields(4);
    for (ds.First(); !ds.Eof(); ds.Next()) {
        sum += id->AsInteger() + amount->AsFloat() + created->AsDateTime();
        sum += name->BlobSize() + price->AsBytes().size();
    }
    return sum;
}

// The set must hold at least one row, as the memory is divided by RecordCount. The rows argument
// is the total over all iterations, because a rate counter divides it by the whole run's time.
void Report(benchmark::State &state, const TDataSet &ds, double rows)
{
    const double bytesPerRow = static_cast<double>(ds.MemoryBytes()) / ds.RecordCount();
    state.counters["rows/s"] = benchmark::Counter(rows, benchmark::Counter::kIsRate);
    state.counters["bytes/row"] = bytesPerRow;
    state.counters["raw bytes/row"] = kRawBytesPerRow;
    state.counters["ratio"] = bytesPerRow / kRawBytesPerRow;
}

void BM_MemDataSetAppendThroughFields(benchmark::State &state)
{
    for (auto _ : state) {
        TMemDataSet ds;
        DeclareFields(ds.FieldDefs());
        ds.CreateDataSet();
        TField *id = ds.Fields(0);
        TField *name = ds.Fields(1);
        TField *amount = ds.Fields(2);
        TField *created = ds.Fields(3);
        TField *price = ds.Fields(4);
        for (int i = 0; i < kRows; ++i) {
            ds.Append();
            id->SetAsInteger(i);
            name->SetAsBytes(NameOf(i));
            amount->SetAsFloat(i * 0.25);
            created->SetAsDateTime(45000.0 + i / 86400.0);
            price->SetAsBytes(PriceOf(i));
            ds.Post();
        }
        Report(state, ds, kRows);
    }
}
BENCHMARK(BM_MemDataSetAppendThroughFields)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DataSetFillFromCursor(benchmark::State &state)
{
    for (auto _ : state) {
        TDataSet ds;
        ds.SetProviderCursor(std::make_unique<TGeneratedCursor>());
        ds.SetFetchRows(1000);
        ds.Open();
        ds.FetchAll();
        Report(state, ds, kRows);
    }
}
BENCHMARK(BM_DataSetFillFromCursor)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DataSetIterate(benchmark::State &state)
{
    // Filled once before the loop, so only the reading is timed.
    TDataSet ds;
    ds.SetProviderCursor(std::make_unique<TGeneratedCursor>());
    ds.SetFetchRows(1000);
    ds.Open();
    ds.FetchAll();
    for (auto _ : state)
        benchmark::DoNotOptimize(Iterate(ds));
    Report(state, ds, static_cast<double>(kRows) * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_DataSetIterate)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
