#include "MillionRows.h"
#include "OffscreenApp.h"
#include "core/DataSource.h"
#include "ui/components/KVDBGrid.h"

#include <QKeyEvent>
#include <QWheelEvent>

#include <malloc.h>

#include <benchmark/benchmark.h>

// Moving through a fully fetched million-row result with the keys and the
// wheel, and selecting all of it. A page-down or a wheel step near the end
// should cost about what it costs at the start; SelectAll should walk at
// least a tenth as fast as a plain First/Next walk and keep each selected
// row in under 128 bytes.
namespace {

std::unique_ptr<TDataSet> FetchedMillion()
{
    std::unique_ptr<TDataSet> ds = velqbench::MillionRows();
    ds->FetchAll();
    return ds;
}

struct TGridFixture
{
    TGridFixture()
    {
        grid.resize(1280, 800);
        grid.show();
        grid.SetDataSource(&source);
    }
    QApplication &app = OffscreenApp();
    std::unique_ptr<TDataSet> ds = FetchedMillion();
    TDataSource source { ds.get() };
    TKVDBGrid grid;
};

void SendKey(TKVDBGrid &grid, int key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&grid, &event);
}

void SendWheel(TKVDBGrid &grid, int delta)
{
    const QPointF pos(100, 100);
    QWheelEvent event(pos, pos, QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(grid.viewport(), &event);
}

// 0: from record 1; 1: from record 999,000. One iteration is a page down and
// back up (a wheel step down and back up).
void BM_DBGridPageDown(benchmark::State &state)
{
    TGridFixture f;
    f.ds->SetRecNo(state.range(0) == 1 ? 999000 : 1);
    for (auto _ : state) {
        SendKey(f.grid, Qt::Key_PageDown);
        SendKey(f.grid, Qt::Key_PageUp);
    }
    state.counters["recno"] = f.ds->RecNo();
}
BENCHMARK(BM_DBGridPageDown)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_DBGridWheelStep(benchmark::State &state)
{
    TGridFixture f;
    f.ds->SetRecNo(state.range(0) == 1 ? 999000 : 1);
    for (auto _ : state) {
        SendWheel(f.grid, -120);
        SendWheel(f.grid, 120);
    }
    state.counters["recno"] = f.ds->RecNo();
}
BENCHMARK(BM_DBGridWheelStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Heap in use, the large blocks malloc maps on their own included.
double HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

void BM_DBGridSelectAll(benchmark::State &state)
{
    TGridFixture f;
    f.grid.SetMultiSelect(true);
    double bytesPerRow = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.grid.ClearSelection();
        const double before = HeapInUse();
        state.ResumeTiming();
        f.grid.SelectAll();
        state.PauseTiming();
        bytesPerRow = (HeapInUse() - before) / f.grid.SelectedCount();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * f.grid.SelectedCount());
    state.counters["bytes_per_row"] = bytesPerRow;
}
BENCHMARK(BM_DBGridSelectAll)->Unit(benchmark::kMillisecond)->Iterations(3);

// The plain walk SelectAll is measured against.
void BM_DataSetWalk(benchmark::State &state)
{
    OffscreenApp();
    std::unique_ptr<TDataSet> ds = FetchedMillion();
    qint64 nRows = 0;
    for (auto _ : state)
        for (ds->First(); !ds->Eof(); ds->Next())
            ++nRows;
    state.SetItemsProcessed(nRows);
}
BENCHMARK(BM_DataSetWalk)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
