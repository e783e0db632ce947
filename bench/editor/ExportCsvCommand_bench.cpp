// The result grid's CSV command over the 1,000,000 PostgreSQL rows of
// bench_fetch: the whole command (its dialog answered, the file written off
// the UI thread) while a 16 ms UI timer records how late it ever fires.
// Compare its time with the writers' BM_CsvWriteOnly over the same rows.

#include "settings/KqOption.h"
#include "support/AnsweredCsvDialog.h"
#include "support/PgResultWindow.h"

#include <QAction>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

void BM_CsvExportCommand(benchmark::State &State)
{
    GlobalOption().IEUseTitle = utFieldName;
    QTemporaryDir dir;
    velqbench::WithPgResultWindow(State, QStringLiteral("select * from bench_fetch"), [&](TfrmSqlQuery &window) {
        delete window.CsvSaveDialog;
        window.CsvSaveDialog = new velqbench::TAnsweredCsvDialog(&window, dir.filePath(QStringLiteral("out.csv")));
        QAction *pCsv = window.findChild<QAction *>(QStringLiteral("menuSqlExportCSV"));

        qint64 nMaxLagMs = 0;
        QElapsedTimer clock;
        qint64 nLast = 0;
        QTimer ticker;
        ticker.setInterval(16);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 nNow = clock.elapsed();
            nMaxLagMs = std::max(nMaxLagMs, nNow - nLast - 16);
            nLast = nNow;
        });
        for (auto _ : State) {
            clock.start();
            nLast = 0;
            ticker.start();
            window.menuSqlExportCSVClick(pCsv);
            ticker.stop();
        }
        State.counters["max_ui_lag_ms"] = double(nMaxLagMs);
        State.counters["rows/s"] = benchmark::Counter(
            static_cast<double>(State.iterations()) * velqbench::kFetchTableRows, benchmark::Counter::kIsRate);
    });
}
BENCHMARK(BM_CsvExportCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
