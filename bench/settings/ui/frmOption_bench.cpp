#include "settings/KqOption.h"
#include "settings/RegistryFile.h"
#include "settings/SettingsHost.h"
#include "settings/ui/frmOption.h"
#include "ui/components/OffscreenApp.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// Opening the options dialog as the main window does: the one instance made
// at start-up is shown (the options reloaded from the store, every page
// filled, the appearance applied) and closed again. Goal: under 150 ms per
// opening. The creation of that instance is measured apart.
namespace {

struct TBenchStore
{
    QTemporaryDir dir;
    TBenchStore()
    {
        OffscreenApp();
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        SettingsHost().m_sSettingsRoot = RegistrySettingsRoot(QStringLiteral("Velq(x64)"), QString());
        GlobalOption().LoadOption();
        GlobalOption().SaveOption(); // a store holding every key, as after the first OK
    }
};

void BM_OptionDialogOpen(benchmark::State &state)
{
    TBenchStore store;
    TfrmOption frm;
    for (auto _ : state) {
        frm.show();
        QCoreApplication::processEvents();
        frm.hide();
    }
}
BENCHMARK(BM_OptionDialogOpen)->Unit(benchmark::kMillisecond);

void BM_OptionDialogCreate(benchmark::State &state)
{
    TBenchStore store;
    for (auto _ : state) {
        TfrmOption frm;
        benchmark::DoNotOptimize(frm.PageControl());
    }
}
BENCHMARK(BM_OptionDialogCreate)->Unit(benchmark::kMillisecond);

} // namespace
