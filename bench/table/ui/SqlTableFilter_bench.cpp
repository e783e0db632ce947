// The client-side filter of a table window over the one million rows of the
// filter benchmark (bench/support/FilterBenchRows.h), loaded through the fake
// server of the tests: "price > 100 and name like 'A%'" applied through the
// window (parse, trial on the current row, the data set filtered again, the
// record-count label) beside the same parsed filter run straight over a copy
// of the rows. Goals: at least a million rows per second through the window,
// and no more than 1.2 times the straight run (counter "window_to_straight").

#include "core/DataSet.h"
#include "core/MemDataSet.h"
#include "db/connection/DBVendorOp.h"
#include "settings/KqOption.h"
#include "settings/SettingsHost.h"
#include "sql/editor/CodeAssistEditor.h"
#include "sql/editor/EditorBench.h"
#include "support/FakeVendorConnection.h"
#include "support/FilterBenchRows.h"
#include "table/ParsedExpression.h"
#include "table/Runtime.h"
#include "table/ui/frmSqlTable.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

double MillisecondsOf(const std::function<void()> &fn)
{
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_FilterThroughTheWindow(benchmark::State &State)
{
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", settings.filePath(QStringLiteral("data")).toUtf8());
    SettingsHost().m_sSettingsRoot = QStringLiteral("Software\\dovrakel\\Velq(x64).Bench\\");
    EnsureApplication();
    GlobalOption().TableInitialTab = 0;
    TDBVendorOp vendor;
    TFakeVendorConnection fake(&vendor);
    fake.Connection().SetDatabaseName(QStringLiteral("bench"));
    fake.Server().AnswerQuery(QStringLiteral("SELECT * FROM"),
        TCannedResult().MadeBy([]() -> std::unique_ptr<TDataSet> { return velqbench::MakeFilterRows(); }));
    auto window = std::make_unique<TfrmSqlTable>();
    window->resize(900, 600);
    window->ShowEx(&fake.Connection(), QStringLiteral("bench_rows"), QStringLiteral("TABLE"), QString(), 0, false);
    QElapsedTimer waited;
    waited.start();
    while (window->Loading() && waited.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (window->Loading() || !window->GetDataSet()) {
        State.SkipWithError("the rows did not load");
        return;
    }
    window->ckUseFilter->click();
    window->memoFilter->setText(velqbench::kFilterText);

    const std::unique_ptr<TMemDataSet> rows = velqbench::MakeFilterRows();
    const auto tree = TParsedExpression::Parse(velqbench::kFilterText);
    TDBRuntime runtime(&DefaultRuntime(), rows.get());
    rows->SetOnFilterRecord([&](const TDataSet &) { return tree->Evaluate(runtime).IsTrue(); });
    rows->SetFiltered(true);

    double dWindowMs = 0;
    double dStraightMs = 0;
    for (auto _ : State) {
        dWindowMs += MillisecondsOf([&] { window->btFilterApplyClick(); });
        State.PauseTiming();
        dStraightMs += MillisecondsOf([&] { rows->Refilter(); });
        State.ResumeTiming();
    }
    const double n = double(State.iterations());
    State.counters["kept"] = double(window->GetDataSet()->RecordCount());
    State.counters["straight_kept"] = double(rows->RecordCount());
    State.counters["window_ms"] = dWindowMs / n;
    State.counters["straight_ms"] = dStraightMs / n;
    State.counters["window_to_straight"] = dStraightMs > 0 ? dWindowMs / dStraightMs : 0;
    State.counters["window_rows_per_s"] = dWindowMs > 0 ? velqbench::kFilterRows * n / (dWindowMs / 1000) : 0;
    State.counters["straight_rows_per_s"] = dStraightMs > 0 ? velqbench::kFilterRows * n / (dStraightMs / 1000) : 0;
    State.SetItemsProcessed(State.iterations() * velqbench::kFilterRows);
    window->RemoveCloseQuery();
    window->close();
    window.reset();
    QCoreApplication::processEvents();
}
BENCHMARK(BM_FilterThroughTheWindow)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
