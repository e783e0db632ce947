/*
 * Fills a temporary settings store with numbered database definitions, empties the cache and reads
 * each definition once. The timed loop then repeats those same reads, so it meets a warm cache.
 */
#include "db/connection/DataSourceStore.h"
#include "settings/SettingsHost.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// One repaint of a database picker: every item's definition read without
// passwords for its colour, answered from the cache. Goal: under 1 ms.
static void BM_PickerRepaint(benchmark::State &state)
{
    const QTemporaryDir Dir;
    // Set before the first write, so that the definitions go under the temporary directory.
    qputenv("XDG_CONFIG_HOME", Dir.path().toUtf8());
    SettingsHost().m_sSettingsRoot = RegistrySettingsRoot(QStringLiteral("Velq(x64)"), QString());
    const int nCount = static_cast<int>(state.range(0));
    QStringList ssNames;
    for (int i = 0; i < nCount; ++i) {
        ssNames << QStringLiteral("Database %1").arg(i);
        WriteDataSource(ssNames.last(),
            QStringLiteral("__ConnectionType=Internal;ProviderName=PostgreSQL;ServerName=db%1;UserName=u;"
                           "Password=secret;__Color=$000000FF")
                .arg(i));
    }
    ClearDataSourceCache();
    // Untimed pass that fills the cache just cleared.
    for (const QString &sName : std::as_const(ssNames))
        ReadDataSource(sName, false, false);
    for (auto _ : state) {
        for (const QString &sName : std::as_const(ssNames))
            benchmark::DoNotOptimize(ReadDataSource(sName, false, false));
    }
    // Counts single reads: with 200 names, one iteration is one repaint and 200 items.
    state.SetItemsProcessed(state.iterations() * nCount);
}
BENCHMARK(BM_PickerRepaint)->Arg(200)->Unit(benchmark::kMicrosecond);
