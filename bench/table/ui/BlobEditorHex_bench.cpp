// The BLOB editor's hex page on a 64 MiB value: the time from binding the
// column until the rows have been painted (goal: under 0.3 s), and the
// memory the process holds beyond the value itself meanwhile, as a multiple
// of the value (counter "rss_per_value"; goal: under 3). "rss_value_alone" is
// what the in-memory data set holds for the value before the editor binds
// it, "rss_editor_per_value" what the editor adds to that.

#include "core/DataSource.h"
#include "core/Field.h"
#include "core/MemDataSet.h"
#include "sql/editor/EditorBench.h"
#include "table/ui/frmBlobEditor.h"

#include <QFile>

#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype kValueSize = 64 * 1024 * 1024;

// The resident set of the process in bytes.
double ResidentBytes()
{
    QFile Status(QStringLiteral("/proc/self/status"));
    if (!Status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &Line : Status.readAll().split('\n'))
        if (Line.startsWith("VmRSS:"))
            return Line.mid(6).trimmed().split(' ').value(0).toDouble() * 1024;
    return 0;
}

void BM_BlobEditorHexPage64MiB(benchmark::State &state)
{
    EnsureApplication();
    const double dBase = ResidentBytes();
    TMemDataSet DataSet;
    DataSet.AddFieldDef(QStringLiteral("data"), ftBlob);
    DataSet.CreateDataSet();
    QByteArray Value(kValueSize, Qt::Uninitialized);
    for (qsizetype i = 0; i < Value.size(); ++i)
        Value[i] = char(i * 31);
    DataSet.AppendRecord({ Value });
    Value.clear();
    TDataSource Source(&DataSet);
    TfrmBlobEditor Editor;
    Editor.resize(760, 480);
    Editor.show();
    Editor.SetActivePage(TfrmBlobEditor::pgHex);
    Editor.SetDataSource(&Source);
    const double dWithValue = ResidentBytes();
    double dPeak = 0;
    for (auto _ : state) {
        Editor.SetDataField(QString());
        Editor.SetDataField(QStringLiteral("data"));
        Editor.lstHex->viewport()->repaint();
        QCoreApplication::processEvents();
        dPeak = std::max(dPeak, ResidentBytes());
    }
    state.counters["rss_per_value"] = (dPeak - dBase) / double(kValueSize);
    state.counters["rss_value_alone"] = (dWithValue - dBase) / double(kValueSize);
    // What the editor adds to the bound data set: its working copy and pages.
    state.counters["rss_editor_per_value"] = (dPeak - dWithValue) / double(kValueSize);
}
BENCHMARK(BM_BlobEditorHexPage64MiB)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
