/*
 * Times two formatting calls, FormatSqlText and FormatSqlOneLine, over generated SQL.
 * GenerateScript strings random statements together until the wanted length is reached, and each
 * benchmark calls it once before its loop, so that only the formatting is timed. Throughput is
 * reported in bytes of UTF-8, while the benchmark arguments count UTF-16 characters.
 */
#include "sql/SqlFormatter.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <random>

namespace {

// A script of many statements of the kinds an editor holds: queries with
// joins, CASE, subqueries (nested at most three deep), comments, literals
// and Japanese names; DML and DDL between them.
QString GenerateScript(qsizetype nChars)
{
    // The fixed seed gives each run of a build the same script, so that times can be compared
    // between runs.
    std::mt19937 rng(7);
    const auto pick = [&](std::initializer_list<const char *> choices) {
        return QString::fromUtf8(choices.begin()[rng() % choices.size()]);
    };
    const auto column = [&] {
        return pick({ "id", "name", "amount", "created_at", "顧客名", "status", "t.qty" });
    };
    // A std::function rather than auto, because the lambda captures itself by reference to
    // recurse.
    std::function<QString(int)> query = [&](int depth) {
        QString q = QStringLiteral("SELECT ") + column() + QStringLiteral(", ") + column()
            + QStringLiteral(" AS alias_") + QString::number(rng() % 100)
            + QStringLiteral(", CASE WHEN amount > 100 THEN 'big' WHEN amount > 10 THEN 'mid' ELSE 'small' END kind")
            + QStringLiteral(" FROM orders o LEFT OUTER JOIN customers c ON c.id = o.customer_id -- join\n")
            + QStringLiteral(
                " WHERE o.status IN (1, 2, 3) AND o.created_at BETWEEN :d1 AND :d2 AND c.name LIKE N'山%'");
        // Starting at depth 0 nests three subqueries (depths 1, 2 and 3); starting at 3 nests
        // none. The line break after "-- join" above matters: without it the WHERE clause would
        // belong to the comment.
        if (depth < 3)
            q += QStringLiteral(" AND o.id IN (") + query(depth + 1) + u')';
        return q + QStringLiteral(" ORDER BY 1, 2 DESC");
    };
    QString s;
    // The loop tests the length before it adds a statement, so the text ends a little past nChars;
    // the extra room takes that overshoot without a reallocation.
    s.reserve(nChars + 4096);
    while (s.size() < nChars) {
        switch (rng() % 4) {
        case 0:
            s += query(int(rng() % 4));
            break;
        case 1:
            s += QStringLiteral(
                     "/* nightly fix-up */ UPDATE accounts SET balance = balance - 1, note = 'it''s' WHERE id = ")
                + QString::number(rng());
            break;
        case 2:
            s += QStringLiteral("INSERT INTO audit (id, kind, at) VALUES (") + QString::number(rng())
                + QStringLiteral(", 'x', CURRENT_TIMESTAMP)");
            break;
        default:
            s += QStringLiteral("DELETE FROM sessions WHERE expires_at < CURRENT_TIMESTAMP OR user_id = ")
                + QString::number(rng() % 1000);
        }
        s += QStringLiteral(";\n");
    }
    return s;
}

void BM_FormatSqlText(benchmark::State &state)
{
    const QString script = GenerateScript(state.range(0));
    const TSqlFormatOptions options;
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatSqlText(script, options));
    // Bytes of the script as UTF-8, the size of the file a user formats.
    state.SetBytesProcessed(state.iterations() * script.toUtf8().size());
}

// 2.5, 5 and 10 million characters: the time per byte should stay flat.
BENCHMARK(BM_FormatSqlText)->Arg(2'500'000)->Arg(5'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

void BM_FormatSqlOneLine(benchmark::State &state)
{
    const QString script = GenerateScript(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatSqlOneLine(
            script, 1, int(script.size()), slcUpperCase, slcLowerCase, sqkNone, false, {}, scmNone, scmNone));
    }
    // Larger than the benchmark's argument: 顧客名 is three characters but nine bytes.
    state.SetBytesProcessed(state.iterations() * script.toUtf8().size());
}
BENCHMARK(BM_FormatSqlOneLine)->Arg(5'000'000)->Unit(benchmark::kMillisecond);

} // namespace
