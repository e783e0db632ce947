/*
 * Times the code-assist engine without a database, over a canned catalog of 50 schemas.
 * TBenchAssist overrides the engine's enumeration hooks to answer from that catalog, and Request
 * makes one completion call with the caret at the end of a text. The benchmarks differ in whether
 * the engine is new or has already answered the same request, and in the text: one statement, a
 * name after a schema and a dot, or a long script. Each sets the shared options first, because any
 * of them may be run alone.
 */
#include "db/connection/TableList.h"
#include "settings/KqOption.h"
#include "sql/assist/SQLCodeAssist.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kSchemas = 50;
constexpr int kTablesPerSchema = 400; // 20,000 tables
// 1,000 procedures in all, but EnumSP hands out just the 20 of the schema it is asked for.
constexpr int kProceduresPerSchema = 20;

QString SchemaName(int n)
{
    // Pads to two digits, so 1 gives "S01". Statement() and the qualified benchmark spell these
    // names out, so a change of the format has to be made there too.
    return QStringLiteral("S%1").arg(n, 2, 10, QChar(u'0'));
}

// The data source's table cache, shared by every engine as a connection's is.
const TTableList &Catalog()
{
    // Built on the first call and kept for the whole run; a benchmark that must not time the
    // building calls Catalog() before its loop.
    static const TTableList tables = [] {
        TTableList list;
        for (int s = 0; s < kSchemas; ++s) {
            for (int t = 0; t < kTablesPerSchema; ++t) {
                const QString sTable = QStringLiteral("T%1").arg(t, 4, 10, QChar(u'0'));
                // The first flag is set for T0001, T0011, T0021 and so on, 40 tables in each
                // schema.
                list.AddTableInfo(
                    SchemaName(s) + u'.' + sTable, SchemaName(s), sTable, t % 10 == 1, false, false, false, true);
            }
        }
        return list;
    }();
    return tables;
}

// An engine over the canned catalog: S00 is the current schema, always
// loaded and named without its schema; every table has a comment.
class TBenchAssist : public TSQLCodeAssist
{
public:
    QString GetCurrentSchema() override { return SchemaName(0); }
    bool IsOmittableSchema(const QString &sSchema) override { return sSchema == SchemaName(0); }

    // S00 alone carries the marker; the other 49 schemas are added with a null object.
    std::unique_ptr<TAssistNameList> CreateSchemaList() override
    {
        auto list = std::make_unique<TAssistNameList>();
        for (int s = 0; s < kSchemas; ++s)
            list->Add(SchemaName(s), s == 0 ? TAssistNameList::Marker() : nullptr);
        return list;
    }

    void EnumTable(
        const QString &sSchemaName, TAssistNameList &ssTableList, TCommentDictionary &dicTableCommentList) override
    {
        const TTableList &tables = Catalog();
        // Walks all 20,000 entries to find the 400 of one schema, so each schema loaded costs a
        // full pass over the catalog.
        for (qsizetype i = 0; i < tables.Count(); ++i) {
            const auto info = tables.GetTableInfo(i);
            if (info->SchemaName != sSchemaName)
                continue;
            const QString sKey = sSchemaName + u'.' + info->TableName;
            ssTableList.Add(sKey, info);
            // A table of S00 goes in under two names that share one info, such as "S00.T0005" and
            // "T0005". S00 thus yields 800 names and another schema 400. The comment is stored
            // once, under the qualified name.
            if (IsOmittableSchema(sSchemaName))
                ssTableList.Add(info->TableName, info);
            dicTableCommentList.Put(sKey, QStringLiteral("Table ") + info->TableName);
        }
    }

    // Procedures get the qualified name only, S00's included, from "S00.PROC_0" to "S00.PROC_19".
    void EnumSP(const QString &sSchemaName, TAssistNameList &ssProcedureList,
        TCommentDictionary &dicProcedureCommentList) override
    {
        for (int p = 0; p < kProceduresPerSchema; ++p) {
            const QString sKey = sSchemaName + QStringLiteral(".PROC_%1").arg(p);
            ssProcedureList.Add(sKey);
            dicProcedureCommentList.Put(sKey, QStringLiteral("<Procedure>"));
        }
    }
};

const QString &Statement()
{
    // Names tables of three schemas other than the current one, and breaks off in the unfinished
    // word "T0" that the requests pass as their prefix.
    static const QString s = QStringLiteral("select a.*, b.C2 from S01.T0001 a\n"
                                            "  join S02.T0002 b on b.ID = a.ID\n"
                                            "  join S03.T0003 c on c.ID = a.ID\n"
                                            "where a.X = 1 and T0");
    return s;
}

// 2,500 statements of four lines, the caret at the end of the last one.
const QString &Script()
{
    static const QString s = [] {
        QString text;
        // 2,499 statements here and Statement() as the last make 2,500. Table numbers wrap after
        // T0399, so i = 400 names T0000 again. The semicolon inside 'n;%2' does not end a
        // statement, so a search for the statement's bounds has to heed the quotes.
        for (int i = 0; i < 2499; ++i)
            text += QStringLiteral("select * from S00.T%1 x\n  where x.ID = %2\n  and x.NAME = 'n;%2'\n  order by 1;\n")
                        .arg(i % kTablesPerSchema, 4, 10, QChar(u'0'))
                        .arg(i);
        return text + Statement();
    }();
    return s;
}

void Request(TSQLCodeAssist &engine, const QString &sText, const QString &sPrefix, const QStringList &ssPrefixes)
{
    TCodeListupList list;
    // The caret counts from 1, so size + 1 is the place just after the last character. The list is
    // new for each request and carries no candidates over.
    engine.CodeListup(sText, int(sText.size()) + 1, mmPartialMatch_PrefixPriority, list, sPrefix, ssPrefixes);
    benchmark::DoNotOptimize(list.Count());
}

// The words before the caret, nearest first: "... = 1 and T0" read backwards. They must agree with
// the end of Statement().
const QStringList kPrefixes { QStringLiteral("T0"), QStringLiteral("and"), QStringLiteral("1"), QStringLiteral("=") };

void SetOptions()
{
    GlobalOption().SqlAssistEnumSP = true;
    GlobalOption().SqlAssistEnumKeyword = true;
}

void BM_CodeListupFirst(benchmark::State &state)
{
    SetOptions();
    // Builds the catalog now; otherwise the first iteration would be charged for it.
    Catalog();
    for (auto _ : state) {
        // A new engine each time, so nothing an earlier request loaded can be reused. Its
        // construction and destruction are timed as well.
        TBenchAssist engine;
        Request(engine, Statement(), QStringLiteral("T0"), kPrefixes);
    }
}
BENCHMARK(BM_CodeListupFirst)->Unit(benchmark::kMillisecond);

void BM_CodeListupWarm(benchmark::State &state)
{
    SetOptions();
    TBenchAssist engine;
    // The untimed request lets the engine load what it keeps, so the loop measures repeats on the
    // same engine.
    Request(engine, Statement(), QStringLiteral("T0"), kPrefixes);
    for (auto _ : state)
        Request(engine, Statement(), QStringLiteral("T0"), kPrefixes);
}
BENCHMARK(BM_CodeListupWarm)->Unit(benchmark::kMillisecond);

void BM_CodeListupWarmQualified(benchmark::State &state)
{
    SetOptions();
    // The text now ends in "S02.", so the prefix is empty and the list of words before the caret
    // starts with the dot and the schema.
    const QString sText = Statement() + QStringLiteral(" or S02.");
    const QStringList prefixes { QStringLiteral("."), QStringLiteral("S02"), QStringLiteral("or") };
    TBenchAssist engine;
    Request(engine, sText, QString(), prefixes);
    for (auto _ : state)
        Request(engine, sText, QString(), prefixes);
}
BENCHMARK(BM_CodeListupWarmQualified)->Unit(benchmark::kMillisecond);

// The same request as BM_CodeListupWarm, with the same last statement; the difference between the
// two times is the cost of the 2,499 statements before it.
void BM_CodeListupWarmLongScript(benchmark::State &state)
{
    SetOptions();
    TBenchAssist engine;
    Request(engine, Script(), QStringLiteral("T0"), kPrefixes);
    for (auto _ : state)
        Request(engine, Script(), QStringLiteral("T0"), kPrefixes);
    // 2,499 × 4 line breaks plus the 3 in Statement() are 9,999, hence 10,000 lines.
    state.counters["lines"] = double(Script().count(u'\n') + 1);
}
BENCHMARK(BM_CodeListupWarmLongScript)->Unit(benchmark::kMillisecond);

} // namespace
