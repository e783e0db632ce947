/*
 * Times two ways of filling a TDBTreeModel with nodes: TDatabaseTree building them from stored
 * data source definitions, and a schema item adding its children when it is opened. The first
 * needs RegisterDefinitions to have filled the settings store, the second a connection from the
 * PostgreSQL bench helper. In both, TBenchTreeHost owns the model and stands in for the window.
 */
#include "db/connection/DataSourceStore.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"
#include "shell/DBTreeImages.h"
#include "shell/DBTreeModel.h"
#include "shell/DatabaseTree.h"
#include "shell/SqlExItem.h"

#include "support/BenchMain.h"
#include "support/PgBenchSchema.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// The database tree without a window: building it from many definitions,
// and expanding a large schema whose catalog is already cached. Goal: under
// 0.2 s each.

namespace {

class TBenchTreeHost : public ISqlExTreeHost
{
public:
    TDBTreeModel Model;
    TDBTreeModel &TreeModel() override { return Model; }
};

// 2,000 definitions in three levels: 10 groups of 10 groups of 20.
void RegisterDefinitions()
{
    static QTemporaryDir dir;
    static const bool bRemoveAtEnd = [] {
        velqbench::AtEnd([] { dir.remove(); });
        return true;
    }();
    (void)bRemoveAtEnd;
    static bool bDone = false;
    // The environment and the settings root are set on every call, but the definitions are written
    // only once per process, because the library may call a benchmark function several times.
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    SettingsHost().m_sSettingsRoot = QStringLiteral("Software\\dovrakel\\Velq(x64).Bench\\");
    if (bDone)
        return;
    const auto store = CreateSettings(DataSourcesKeyPath());
    // Definition 1234 becomes g6/s1/db1234: 1234 / 200 is 6, and 1234 / 20 is 61, whose last digit
    // is 1.
    for (int i = 0; i < 2000; ++i)
        store->WriteString(QStringLiteral("g%1/s%2/db%3").arg(i / 200).arg(i / 20 % 10).arg(i),
                           QStringLiteral("__ConnectionType=Internal;ProviderName=SQLite;Database=db%1.sqlite3;__Color=%2")
                               .arg(i)
                               .arg(i * 97));
    bDone = true;
}

void BM_CreateDatabaseTree(benchmark::State &state)
{
    RegisterDefinitions();
    GlobalOption().GenDBTreeUsingSubTree = true;
    GlobalOption().GenDBTreeOpenLevel = 2;
    // The tree keeps using the host and its model, so the host is declared first and destroyed
    // last.
    TBenchTreeHost host;
    TDatabaseTree tree(host, host.Model);
    tree.OdbcDataSources = [](bool, bool) { return QStringList(); };
    for (auto _ : state) {
        // Without this, later passes could take the definitions from the cache instead of reading
        // the store.
        ClearDataSourceCache();
        tree.CreateDatabaseTree();
        benchmark::DoNotOptimize(tree.ItemDBs().size());
    }
}
BENCHMARK(BM_CreateDatabaseTree)->Unit(benchmark::kMillisecond);

void BM_ExpandPgSchemaWarm(benchmark::State &state)
{
    TKqExConnection *pConnection = velqbench::PgBenchSchemaConnection(state);
    if (!pConnection)
        return;
    TBenchTreeHost host;
    // The first expansion fills the connection's caches.
    bool bWarm = false;
    for (auto _ : state) {
        // Preparing the node is kept out of the time; only Open and the counter below are
        // measured.
        state.PauseTiming();
        host.Model.Clear();
        TDBTreeNode *pNode = host.Model.Root()->AddChild(velqbench::kBenchSchema, kImgSchema);
        pNode->SetData(std::make_unique<TSqlExItemSC>(nullptr, &host, QStringLiteral("bench"), pConnection,
                                                      velqbench::kBenchSchema));
        pNode->AddChild(QStringLiteral("#dummy"));
        // The warm-up opens the node once, then puts back the single placeholder child, so the
        // timed Open starts from the same state in every pass.
        if (!bWarm) {
            pNode->Data()->Open();
            pNode->DeleteChildren();
            pNode->AddChild(QStringLiteral("#dummy"));
            bWarm = true;
        }
        state.ResumeTiming();
        pNode->Data()->Open();
        // Relies on Open having added at least two children, the second of which holds the tables.
        state.counters["tables"] = pNode->Item(1)->Count();
    }
}
BENCHMARK(BM_ExpandPgSchemaWarm)->Unit(benchmark::kMillisecond);

} // namespace
