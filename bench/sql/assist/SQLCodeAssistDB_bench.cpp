#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "db/vendor/DBVendorOpList.h"
#include "settings/KqOption.h"
#include "sql/CodeListupList.h"
#include "sql/assist/SQLCodeAssistDB.h"
#include "support/PgBenchCatalog.h"
#include "support/PgBenchTable.h"

#include <benchmark/benchmark.h>

// A code-assist request on a live PostgreSQL database whose current schema
// holds 2,000 tables, the caret in the last statement of a 10,000-line
// script: the first request of a fresh engine (the connection's caches
// cold), then warm requests. The request runs on a worker, so the times are
// wall-clock times. The server comes from VELQ_TEST_PG; without it
// the benchmarks are skipped.

namespace {

constexpr int kScriptLines = 10000;

class TAssistBench
{
public:
    TAssistBench()
    {
        const QMap<QString, QString> facts = velqbench::PgServerFacts();
        if (facts.isEmpty())
            return;
        TKqNativeConnectionProvider::Register();
        m_VendorOps = TDBVendorOpList::CreateDefault();
        m_VendorOps->Install();
        m_Connection = std::make_unique<TKqExConnection>();
        m_Connection->SetDatabaseName(QStringLiteral("assistbench"));
        m_Connection->SetConnectionString(velqbench::PgDefinition(facts));
        m_Connection->Connect();
        velqbench::EnsureCatalogSchema(*m_Connection);
        m_Connection->ExecuteSQL(QStringLiteral("set search_path to ") + velqbench::CatalogSchema());
        m_Connection->Query1(QStringLiteral("select 1"));

        QStringList lines;
        for (int i = 1; i < kScriptLines; ++i)
            lines << QStringLiteral("select * from t%1 where id = %2;").arg(i % velqbench::kCatalogTables + 1).arg(i);
        lines << QStringLiteral("select t.");
        m_sScript = lines.join(u'\n') + QStringLiteral(" from t1999 t where t.id = 1");
        m_nCaret = int(m_sScript.lastIndexOf(QStringLiteral("t.")) + 3);
    }

    TKqExConnection *Connection() { return m_Connection.get(); }

    // One request as the editor makes it after "t." and Ctrl+Space.
    int Request()
    {
        TSQLCodeAssistDB &engine = TSQLCodeAssistDB::GetCodeAssist(*m_Connection);
        TCodeListupList list;
        engine.CodeListup(m_sScript, m_nCaret, mmPrefixMatch, list, QString(),
            { QStringLiteral("."), QStringLiteral("t"), QStringLiteral("select") });
        return list.Count();
    }

private:
    std::unique_ptr<TDBVendorOpList> m_VendorOps;
    std::unique_ptr<TKqExConnection> m_Connection;
    QString m_sScript;
    int m_nCaret = 0;
};

TAssistBench *Bench(benchmark::State &state)
{
    static TAssistBench bench;
    if (!bench.Connection()) {
        state.SkipWithError("VELQ_TEST_PG is not set");
        return nullptr;
    }
    GlobalOption().SqlAssistEnumColumnType = true;
    GlobalOption().SqlAssistEnumSP = true;
    GlobalOption().SqlAssistEnumTableComment = true;
    return &bench;
}

void BM_CodeAssistFirstRequest(benchmark::State &state)
{
    TAssistBench *bench = Bench(state);
    if (!bench)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        TSQLCodeAssistDB::DeleteCodeAssist(*bench->Connection());
        bench->Connection()->ClearTableListCache();
        bench->Connection()->ClearTableColumnCache();
        state.ResumeTiming();
        benchmark::DoNotOptimize(bench->Request());
    }
}
BENCHMARK(BM_CodeAssistFirstRequest)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Goal: under 20 ms.
void BM_CodeAssistWarmRequest(benchmark::State &state)
{
    TAssistBench *bench = Bench(state);
    if (!bench)
        return;
    bench->Request();
    for (auto _ : state)
        benchmark::DoNotOptimize(bench->Request());
}
BENCHMARK(BM_CodeAssistWarmRequest)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
