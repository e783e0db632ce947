// A script of 10,000 SQLite INSERTs run through the editor's run command
// beside the same statements sent in a loop of ExecuteSQL.

#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "db/vendor/DBVendorOpList.h"
#include "editor/SqlQueryHost.h"
#include "editor/frmSqlQuery.h"
#include "settings/KqOption.h"
#include "sql/editor/EditorBench.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kStatements = 10000;

// The main window as the run needs it: one open database.
class TBenchHost : public ISqlQueryHost
{
public:
    explicit TBenchHost(TKqExConnection &Connection)
        : m_Connection(Connection)
    {
    }
    QStringList EnumDatabase() const override { return { m_Connection.DatabaseName() }; }
    TKqExConnection *GetConnection(const QString &) const override { return &m_Connection; }
    TKqExConnection *SelectedConnection() const override { return nullptr; }
    QList<TfrmKqMdiClientBase *> DocumentsByActivation() const override { return {}; }
    void SetStatusBarText(int, const QString &) override { }
    int WindowsVersion() const override { return 100; }
    bool IsCloseSequence() const override { return false; }
    bool IsTempLoadMode() const override { return false; }
    bool IsPreviewMode() const override { return false; }
    bool MaxViewMode() const override { return false; }
    void EntryFileHistory(const QString &) override { }
    void SetupTabControl() override { }
    void NewDocument() override { }
    void OpenDocument() override { }
    void OpenFile(const QString &) override { }
    QStringList FileHistory() const override { return {}; }
    bool IsStoreAppMode() const override { return false; }

private:
    TKqExConnection &m_Connection;
};

struct TBenchDatabase
{
    QTemporaryDir Dir;
    std::unique_ptr<TDBVendorOpList> VendorOps = TDBVendorOpList::CreateDefault();
    TKqExConnection Connection;
    QString sScript;

    TBenchDatabase()
    {
        EnsureApplication();
        TKqNativeConnectionProvider::Register();
        VendorOps->Install();
        GlobalOption().SqlHistoryMode = shmNone;
        GlobalOption().SqlOutputConsole = false;
        Connection.SetDatabaseName(QStringLiteral("bench"));
        Connection.SetConnectionString(QStringLiteral("__ConnectionType=Internal;ProviderName=SQLite;CreateForce=True;Database=")
            + Dir.filePath(QStringLiteral("bench.db")));
        Connection.Connect();
        Connection.ExecuteSQL(QStringLiteral("create table t (a integer, b text)"));
        for (int i = 0; i < kStatements; ++i)
            sScript += QStringLiteral("insert into t values (%1, 'row %1');\n").arg(i);
    }
};

void BM_RunCommandInserts(benchmark::State &state)
{
    TBenchDatabase db;
    TfrmSqlQuery window(std::make_unique<TBenchHost>(db.Connection));
    window.ShowEx(&db.Connection, db.sScript);
    window.SetRunOption(roAll);
    for (auto _ : state) {
        window.RunQuery(rmNormalRun, true);
        while (window.BusyAsyncSql())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (window.SqlCount() != kStatements)
            state.SkipWithError("not every statement ran");
    }
    state.SetItemsProcessed(state.iterations() * kStatements);
}
BENCHMARK(BM_RunCommandInserts)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExecuteSqlLoopInserts(benchmark::State &state)
{
    TBenchDatabase db;
    for (auto _ : state) {
        for (int i = 0; i < kStatements; ++i)
            db.Connection.ExecuteSQL(QStringLiteral("insert into t values (%1, 'row %1')").arg(i));
    }
    state.SetItemsProcessed(state.iterations() * kStatements);
}
BENCHMARK(BM_ExecuteSqlLoopInserts)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
