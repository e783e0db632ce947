// The format command (Ctrl+Q) on a 10,000-line script beside the formatter
// alone on the same text. Goal: the command within twice the formatter.

#include "editor/SqlQueryFormat.h"
#include "editor/frmSqlQuery.h"
#include "settings/KqOption.h"
#include "sql/editor/CodeAssistEditor.h"
#include "sql/editor/EditorBench.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

QString Script()
{
    // 2,000 statements of five lines each make the 10,000 lines; the loop number in the where
    // clause makes every statement different.
    QString sScript;
    for (int i = 0; i < 2000; ++i)
        sScript += QStringLiteral("select a.id, b.name as customer_name, count(*) from orders a\r\n"
                                  "join customers b on a.customer_id = b.id -- the buyer\r\n"
                                  "where a.status = 'open' and a.total > %1\r\n"
                                  "group by a.id, b.name\r\n"
                                  "order by 3 desc;\r\n")
                       .arg(i);
    return sScript;
}

void BM_FormatSqlText(benchmark::State &state)
{
    // The script and the options are built once outside the loop, so only the formatting is timed.
    const QString sScript = Script();
    const TSqlFormatOptions options = SqlFormatOptionsOf(GlobalOption(), nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatSqlText(sScript, options));
}
BENCHMARK(BM_FormatSqlText)->Unit(benchmark::kMillisecond);

void BM_FormatSqlCommand(benchmark::State &state)
{
    EnsureApplication();
    const QString sScript = Script();
    // A real, shown window, so the command's time includes what the editor does with the new text,
    // not just the formatting.
    TfrmSqlQuery window;
    window.resize(900, 600);
    window.show();
    for (auto _ : state) {
        state.PauseTiming();
        // The command replaces the editor's text, so the unformatted script is put back, untimed,
        // before each round; otherwise later rounds would format text that is already formatted.
        window.SetSql(sScript);
        state.ResumeTiming();
        window.menuSqlFormatSQLClick();
    }
}
BENCHMARK(BM_FormatSqlCommand)->Unit(benchmark::kMillisecond);

} // namespace
