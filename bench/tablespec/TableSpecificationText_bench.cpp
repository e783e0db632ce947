/*
 * One shared body, WriteTables, times two writers that differ only in the function passed to it.
 * The connection and the choice of tables come before the loop; whatever the writer reads through
 * the connection is timed with it.
 */
#include "db/connection/TableList.h"
#include "support/PgBenchSchema.h"
#include "tablespec/TableSpecificationHtml.h"
#include "tablespec/TableSpecificationMarkdown.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// The site and the Markdown files of 1,000 tables of the benchmark schema
// read from a live PostgreSQL catalog with indexes, constraints, foreign keys
// and triggers. Goal in release: each under 1 s.

namespace {

constexpr int kTables = 1000;

// Takes the first 1,000 entries in the order of the list, or all of them if the schema has fewer,
// and pairs each name with the table info of the same index.
TNamedList ChosenTables(TKqExConnection &Connection)
{
    const std::unique_ptr<TTableList> all = Connection.CreateTableList(velqbench::kBenchSchema, false, true);
    TNamedList chosen;
    for (qsizetype i = 0; i < all->Count() && chosen.Count() < kTables; ++i)
        chosen.AddObject(all->TableList().Strings(i), all->GetTableInfo(i));
    return chosen;
}

TTableSpecificationDocumentOptions Options()
{
    TTableSpecificationDocumentOptions options;
    options.bWithSchema = true;
    options.bOutputIndexInfo = options.bOutputConstraint = options.bOutputFk = options.bOutputTrigger = true;
    options.cmCommentMode = cmLNameAndComment;
    options.bCollumnArrange = true;
    return options;
}

using TWrite = void (*)(const QString &, const TNamedList &, TKqExConnection &,
    const TTableSpecificationDocumentOptions &, const TDocumentOutputProgressEvent &, const std::atomic<bool> *);

// Write must match TWrite exactly, as it is a plain function pointer. Without a connection the
// function returns before the loop, so nothing is timed. Later iterations write into the same
// folder as the first.
void WriteTables(benchmark::State &state, TWrite Write)
{
    TKqExConnection *pConnection = velqbench::PgBenchSchemaConnection(state);
    if (!pConnection)
        return;
    const TNamedList tables = ChosenTables(*pConnection);
    QTemporaryDir dir;
    for (auto _ : state)
        Write(dir.path(), tables, *pConnection, Options(), {}, nullptr);
}

void BM_TableSpecificationSite(benchmark::State &state)
{
    WriteTables(state, &TTableSpecificationHtml::OutputHtml);
}
BENCHMARK(BM_TableSpecificationSite)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TableSpecificationMarkdown(benchmark::State &state)
{
    WriteTables(state, &TTableSpecificationMarkdown::OutputMarkdown);
}
BENCHMARK(BM_TableSpecificationMarkdown)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
