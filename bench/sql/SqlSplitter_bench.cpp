#include "sql/SqlScanner.h"
#include "sql/SqlSplitter.h"

#include <QElapsedTimer>

#include <malloc.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <random>

// Splitting a whole editor script is what every run of the SQL editor and
// every query an agent sends does first. The goal is at least 50 MB/s on one
// core, growing linearly: BM_SplitGrowth compares the 20 MB and 40 MB runs.
namespace {

struct TScript
{
    QString text;
    qint64 utf8Bytes = 0;
};

// A PostgreSQL script of about nMegabytes of UTF-8: statements with comments,
// directives, string literals, dollar-quoted function bodies, quoted names and
// Japanese text.
const TScript &Script(int nMegabytes)
{
    static std::map<int, TScript> cache;
    TScript &script = cache[nMegabytes];
    if (!script.text.isEmpty())
        return script;
    const QString blocks[] = {
        QStringLiteral(
            "-- 顧客の一覧を取り出す\nselect c.id, c.\"名前\", 'O''Neil; x' as note\n  from customers c /* 有効な顧客 "
            "*/\n where c.active and c.name like '%田中%';\n"),
        QStringLiteral("--*DATATITLE 月次売上\nwith m as (select date_trunc('month', d) as mon, sum(v) as v from sales "
                       "group by 1)\nselect * from m order by mon;\n"),
        QStringLiteral("create or replace function f_total(p int) returns int as $body$\nbegin\n  -- 合計; 税込み\n  "
                       "return p * 110 / 100;\nend;\n$body$ language plpgsql;\n"),
        QStringLiteral("insert into orders (id, memo) values ($1, $$注文; 'メモ'$$) returning id;\n"),
        QStringLiteral("update items set price = price * 1.1, label = E'new\\nline' where id in (select id from "
                       "old_items where 備考 is null);\n"),
        QStringLiteral("/*+ IndexScan(t) */ select count(*) from \"テーブル\" t where t.\"列\" between :1 and :2;\n\n"),
    };
    std::mt19937 rng(7);
    const qint64 target = qint64(nMegabytes) * 1000 * 1000;
    qint64 blockBytes[std::size(blocks)];
    for (size_t i = 0; i < std::size(blocks); ++i)
        blockBytes[i] = blocks[i].toUtf8().size();
    while (script.utf8Bytes < target) {
        const size_t i = rng() % std::size(blocks);
        script.text += blocks[i];
        script.utf8Bytes += blockBytes[i];
    }
    return script;
}

void BM_SplitSqlStatements(benchmark::State &state)
{
    const TScript &script = Script(int(state.range(0)));
    const TSqlDialect dialect = TSqlDialect::ForFamily(spfPostgreSQL);
    size_t records = 0;
    for (auto _ : state) {
        TSqlDataList list;
        SplitSqlStatements(
            script.text, list, dialect, 1, int(script.text.size()), 1, rmNormalRun, roAll, mssSemicolon, false);
        records = list.size();
        benchmark::DoNotOptimize(list.data());
        state.PauseTiming(); // freeing the records is the caller's cost
        list.clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * script.utf8Bytes);
    state.counters["statements"] = double(records);
}
BENCHMARK(BM_SplitSqlStatements)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The 20 MB and 40 MB scripts in turns, so that both see the same load;
// "x 20 MB" is the 40 MB split's time over the 20 MB one's (the goal is at
// most 2.2). The records' memory goes back to the system after each split:
// otherwise the smaller split runs in the heap the larger one left behind
// while the larger one has the system fill fresh pages, and the ratio shows
// the allocator's luck instead of the splitter.
void BM_SplitGrowth(benchmark::State &state)
{
    const TSqlDialect dialect = TSqlDialect::ForFamily(spfPostgreSQL);
    const TScript *scripts[] = { &Script(20), &Script(40) };
    qint64 nanoseconds[2] = {};
    for (auto _ : state) {
        for (int i = 0; i < 2; ++i) {
            const QString &text = scripts[i]->text;
            TSqlDataList list;
            QElapsedTimer timer;
            timer.start();
            SplitSqlStatements(text, list, dialect, 1, int(text.size()), 1, rmNormalRun, roAll, mssSemicolon, false);
            nanoseconds[i] += timer.nsecsElapsed();
            benchmark::DoNotOptimize(list.data());
            list.clear();
            malloc_trim(0);
        }
    }
    state.SetBytesProcessed(state.iterations() * (scripts[0]->utf8Bytes + scripts[1]->utf8Bytes));
    state.counters["x 20 MB"] = double(nanoseconds[1]) / double(std::max<qint64>(1, nanoseconds[0]));
}
BENCHMARK(BM_SplitGrowth)->Unit(benchmark::kMillisecond)->MinTime(4.0);

// Selecting the statement at the caret splits the whole text too but keeps one
// record: the scanning alone, without the memory of 300,000 records.
void BM_SplitAtCaret(benchmark::State &state)
{
    const TScript &script = Script(int(state.range(0)));
    const TSqlDialect dialect = TSqlDialect::ForFamily(spfPostgreSQL);
    const int n = int(script.text.size());
    for (auto _ : state) {
        TSqlDataList list;
        SplitSqlStatements(script.text, list, dialect, 1, n, n, rmNormalRun, roCaretPos, mssSemicolon, false);
        benchmark::DoNotOptimize(list.data());
    }
    state.SetBytesProcessed(state.iterations() * script.utf8Bytes);
}
BENCHMARK(BM_SplitAtCaret)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Code assist finds the statement around the caret in the whole editor text.
void BM_GetSqlRangeAtEnd(benchmark::State &state)
{
    const TScript &script = Script(int(state.range(0)));
    const TSqlQuoteRules rules(false, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            GetSqlRangeAtPos(script.text, int(script.text.size()), true, false, false, rules).StartPos);
    state.SetBytesProcessed(state.iterations() * script.utf8Bytes);
}
BENCHMARK(BM_GetSqlRangeAtEnd)->Arg(20)->Unit(benchmark::kMillisecond);

} // namespace
