#include "CopyRows.h"
#include "OffscreenApp.h"
#include "core/DataSource.h"
#include "core/MemDataSet.h"
#include "support/PeakRss.h"
#include "ui/components/KVDBGrid.h"

#include <QClipboard>
#include <QMimeData>

#include <benchmark/benchmark.h>

// The grid's standard copy with HTML of every record (horizontal: tab text,
// HTML table and private block). Goals: twice the rows in under 2.2 times
// the time; the peak memory growth of a copy under 3 times the bytes that
// reach the clipboard (counter peak_per_clipboard_byte).
namespace {

qint64 ClipboardBytes()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    qint64 n = 0;
    for (const QString &format : data->formats())
        n += format == QLatin1String("text/plain") ? data->text().size() * 2 : data->data(format).size();
    return n;
}

void BM_GridStandardCopyH(benchmark::State &state)
{
    OffscreenApp();
    TMemDataSet ds;
    FillCopyRows(ds, static_cast<int>(state.range(0)));
    TDataSource source(&ds);
    TKVDBGrid grid;
    grid.resize(1280, 800);
    grid.SetDataSource(&source);
    qint64 nPeakGrowth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QGuiApplication::clipboard()->clear();
        velqbench::ResetPeakRss();
        const qint64 nBefore = velqbench::PeakRss();
        state.ResumeTiming();
        grid.CopyToClipboard(false, QString());
        state.PauseTiming();
        nPeakGrowth = std::max(nPeakGrowth, velqbench::PeakRss() - nBefore);
        state.ResumeTiming();
    }
    const qint64 nClipboard = ClipboardBytes();
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["clipboard_MiB"] = static_cast<double>(nClipboard) / (1024 * 1024);
    state.counters["peak_growth_MiB"] = static_cast<double>(nPeakGrowth) / (1024 * 1024);
    state.counters["peak_per_clipboard_byte"] = static_cast<double>(nPeakGrowth) / static_cast<double>(nClipboard);
}
BENCHMARK(BM_GridStandardCopyH)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
