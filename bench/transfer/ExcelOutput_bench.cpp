#include "support/PeakRss.h"
#include "support/TransferRows.h"
#include "transfer/DBFriendOfExcel.h"
#include "transfer/ExcelExporter.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// The spreadsheet output of an in-memory result set of int, text, decimal,
// timestamp and bytes with fitted widths and two statistics rows: the work
// file, read back, formatted and written as xlsx. Beside it the direct xlsx
// exporter of the same rows, the yardstick of its time. "peak_MiB" is how far
// the resident set grew above its level before the run, "work_MiB" the size
// of the work file the run wrote (and deleted).

namespace {

void Report(benchmark::State &State, qint64 nPeakBytes)
{
    State.counters["rows/s"]
        = benchmark::Counter(double(State.iterations()) * double(State.range(0)), benchmark::Counter::kIsRate);
    State.counters["peak_MiB"] = double(nPeakBytes) / 1048576.0;
}

void BM_ExcelOutput(benchmark::State &State)
{
    TMemDataSet &ds = velqbench::TransferRows(int(State.range(0)));
    QTemporaryDir dir;
    TDBFriendOfExcel f;
    f.SetTargetDataSet(&ds);
    f.SetWorkFolder(dir.path());
    f.SetExcelFile(dir.filePath(QStringLiteral("out.xlsx")));
    f.SetBinaryExpressionMode(bemHex);
    f.SetOptions({ eoAutoFilter, eoAutoFit, eoFirstRowBold, eoFirstRowIsRowTitle, eoDisplayMin, eoDisplayTotal });
    qint64 nPeak = 0;
    for (auto _ : State) {
        velqbench::ResetPeakRss();
        const qint64 nBefore = velqbench::PeakRss();
        f.ToExcelEx(true, false, true);
        nPeak = std::max(nPeak, velqbench::PeakRss() - nBefore);
    }
    Report(State, nPeak);
    const QString sWork = f.ToWorkFile();
    State.counters["work_MiB"] = double(QFileInfo(sWork).size()) / 1048576.0;
    QFile::remove(sWork);
}

void BM_ExcelOutputYardstick(benchmark::State &State)
{
    TMemDataSet &ds = velqbench::TransferRows(int(State.range(0)));
    QTemporaryDir dir;
    qint64 nPeak = 0;
    for (auto _ : State) {
        velqbench::ResetPeakRss();
        const qint64 nBefore = velqbench::PeakRss();
        benchmark::DoNotOptimize(TExcelExporter().Execute(&ds, dir.filePath(QStringLiteral("out.xlsx"))));
        nPeak = std::max(nPeak, velqbench::PeakRss() - nBefore);
    }
    Report(State, nPeak);
}

BENCHMARK(BM_ExcelOutputYardstick)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExcelOutput)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
