#include "transfer/PivotTable.h"
#include "transfer/XlsxWorkbook.h"

#include <QHash>

#include <benchmark/benchmark.h>

// The cross-tab of a million data rows, two row fields (a text of 20 values,
// a number of 50) and one column field (a text of 12 values), summing one
// number; beside it the yardstick, a plain QHash loop summing the same groups
// from the same cells. The cross-tab should take at most 1.5 times the
// yardstick.

namespace {

constexpr int kRows = 1'000'000;

TXlsxWorkbook &Data()
{
    static TXlsxWorkbook *pBook = [] {
        auto *book = new TXlsxWorkbook;
        TXlsxSheet &sheet = book->AddSheet(QStringLiteral("Sheet1"));
        const char *titles[] = { "Region", "Store", "Month", "Amount" };
        for (int c = 0; c < 4; ++c)
            sheet.SetText(0, c, QLatin1String(titles[c]));
        for (int r = 1; r <= kRows; ++r) {
            sheet.ReserveRow(r, 4);
            sheet.SetText(r, 0, QStringLiteral("region %1").arg(r % 20));
            sheet.SetNumber(r, 1, r % 50);
            sheet.SetText(r, 2, QStringLiteral("m%1").arg(r % 12, 2, 10, QLatin1Char('0')));
            sheet.SetNumber(r, 3, (r % 997) * 0.25);
        }
        return book;
    }();
    return *pBook;
}

void BM_CrossTab(benchmark::State &State)
{
    TXlsxWorkbook &book = Data();
    for (auto _ : State) {
        CreateExcelPivotTable(book, 1, 1, kRows + 1, 4, { QStringLiteral("Month") },
            { QStringLiteral("Region"), QStringLiteral("Store") }, { QStringLiteral("Amount:SUM") });
        State.PauseTiming();
        book.TakeSheet(book.ActiveSheetIndex());
        book.SetActiveSheetIndex(0);
        State.ResumeTiming();
    }
    State.counters["rows/s"] = benchmark::Counter(double(State.iterations()) * kRows, benchmark::Counter::kIsRate);
}

void BM_CrossTabYardstick(benchmark::State &State)
{
    const TXlsxSheet &sheet = Data().Sheet(0);
    for (auto _ : State) {
        QHash<QString, double> sums;
        for (int r = 1; r <= kRows; ++r) {
            const QString sKey = sheet.Text(r, 0) + u'\t' + QString::number(sheet.Cell(r, 1).dNumber) + u'\t'
                + sheet.Text(r, 2);
            sums[sKey] += sheet.Cell(r, 3).dNumber;
        }
        benchmark::DoNotOptimize(sums.size());
    }
    State.counters["rows/s"] = benchmark::Counter(double(State.iterations()) * kRows, benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_CrossTab)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CrossTabYardstick)->Unit(benchmark::kMillisecond)->Iterations(3);
