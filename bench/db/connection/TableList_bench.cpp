#include "db/connection/TableList.h"

#include <benchmark/benchmark.h>

// A schema of the size code assist and the object tree meet on large
// databases: lookups are linear scans, the quoted form normalising every key.
static TTableList MakeTables(int nCount)
{
    TTableList list;
    for (int i = 0; i < nCount; ++i) {
        const QString sTable = QStringLiteral("Table%1").arg(i);
        list.AddTableInfo(
            QStringLiteral("[dbo].[%1]").arg(sTable), QStringLiteral("dbo"), sTable, false, false, false, false, true);
    }
    return list;
}

static void BM_TableLookup(benchmark::State &state, const char *pattern)
{
    const int nCount = static_cast<int>(state.range(0));
    const TTableList list = MakeTables(nCount);
    const QString sName = QString::fromLatin1(pattern).arg(nCount - 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(list.GetTableInfo(sName));
    state.SetItemsProcessed(state.iterations() * nCount);
}
BENCHMARK_CAPTURE(BM_TableLookup, exact_last, "[dbo].[Table%1]")->Arg(1000)->Arg(10000);
BENCHMARK_CAPTURE(BM_TableLookup, normalised_last, "DBO.TABLE%1")->Arg(1000)->Arg(10000);
BENCHMARK_CAPTURE(BM_TableLookup, miss, "dbo.NoSuchTable%1")->Arg(1000)->Arg(10000);
