// The result grid's spreadsheet command over 500,000 PostgreSQL rows of
// bench_fetch: the whole command (the workbook written off the UI thread and
// handed to the desktop opener) while a 16 ms UI timer records its longest
// gap, against the window's component writing the same rows alone.

#include "support/FakeShellServices.h"
#include "support/PgResultWindow.h"
#include "support/UiTimerGap.h"
#include "transfer/DBFriendOfExcel.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>

namespace {

constexpr int kRows = 500000;

// The window of the rows, its workbooks written into a temporary folder and
// handed to the recording opener instead of a program.
void WithResultWindow(benchmark::State &State, const std::function<void(TfrmSqlQuery &)> &fnMeasure)
{
    TFakeShellServices shell;
    QTemporaryDir dir;
    velqbench::WithPgResultWindow(State, QStringLiteral("select * from bench_fetch order by 1 limit %1").arg(kRows),
        [&](TfrmSqlQuery &Window) {
            Window.ExcelComponent().SetWorkFolder(dir.path() + u'/');
            fnMeasure(Window);
        });
}

void BM_ExcelCommand(benchmark::State &State)
{
    WithResultWindow(State, [&](TfrmSqlQuery &Window) {
        velqbench::TUiTimerGap gap;
        for (auto _ : State) {
            gap.Start();
            Window.menuSqlToExcelClick();
            gap.Stop();
        }
        State.counters["max_ui_gap_ms"] = double(gap.MaxGapMs());
    });
}
BENCHMARK(BM_ExcelCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The yardstick: the component's own output of the same rows, on this thread.
void BM_ExcelComponentAlone(benchmark::State &State)
{
    WithResultWindow(State, [&](TfrmSqlQuery &Window) {
        TDBFriendOfExcel &excel = Window.ExcelComponent();
        excel.SetTargetDataSet(Window.DataSet());
        for (auto _ : State)
            excel.ToExcel();
    });
}
BENCHMARK(BM_ExcelComponentAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace
