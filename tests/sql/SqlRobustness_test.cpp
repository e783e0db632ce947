/*
 * Builds scripts from loose fragments or damaged seed scripts and passes each through a group of
 * checks. A check returns an empty text when all its rules hold, else a short description, which
 * the test asserts on and prints with the script. One generator per test feeds both the scripts
 * and the random arguments of the checks. Its seed is fixed, so a rerun repeats a failure, but
 * adding or removing a draw anywhere changes all that follows it.
 */
#include "core/VelqError.h"
#include "settings/KqOption.h"
#include "settings/SettingsHost.h"
#include "sql/KqExParameters.h"
#include "sql/ParamManager.h"
#include "sql/SqlScanner.h"
#include "sql/SqlSplitter.h"
#include "support/QtPrinters.h"
#include "sql/SqlTextQueries.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

// Seeded random and mutated scripts through every scanner and the splitter:
// nothing may crash (the test build can run with AddressSanitizer, see
// VELQ_SANITIZE) and every position returned must stay where the scanners
// promise.
namespace {

// Openers, closers and separators come as separate pieces, so that random joins leave quotes and
// comments unclosed, overlapping or nested in one another.
const char16_t *const kFragments[] = {
    u"'",
    u"''",
    u"\"",
    u"`",
    u"[",
    u"]",
    u"(",
    u")",
    u"{",
    u"}",
    u"/*",
    u"*/",
    u"/*/",
    u"/**",
    u"/*+",
    u"--",
    u"--*",
    u"--+",
    u"-",
    u"*",
    u"/",
    u"\n",
    u"\r\n",
    u"\r",
    u" ",
    u"\t",
    u";",
    u"\nGO\n",
    u"\ngo",
    u"\n/\n",
    u"$$",
    u"$a$",
    u"$",
    u"\\",
    u":",
    u"::",
    u"1",
    u"#",
    u"N",
    u"select",
    u"with",
    u"as",
    u"recursive",
    u"insert",
    u"returning",
    u"output",
    u"merge",
    u"explain",
    u"find",
    u"x",
    u"日本語",
    u"😀",
    u"\xD800", // a lone surrogate
    u"\x03",
    u"\0",
};

// Each seed is a plausible script for some dialect feature, such as dollar quotes, GO lines or
// JSON commands. Mutating it reaches deeper code than loose fragments would, since most of its
// structure survives.
const char16_t *const kSeeds[] = {
    u"select 1; select 2;",
    u"--*DATATITLE Orders\nselect * from orders where name = 'O''Neil';\n/*+ INDEX(t) */ select 1",
    u"with a as (select 1), b (x) as (select 2) select * from a, b;\ninsert into t values (1) returning id",
    u"create function f() returns int as $$ begin return 1; end $$ language plpgsql;\nselect $1",
    u"begin\n  x := 1;\nend;\n/\nselect 'a\\';b' from dual\n/\n",
    u"select 1\r\nGO\r\nmerge into t using s on (t.a = s.a) when matched then delete;\r\ngo",
    u"{\"find\": \"c\", \"filter\": {\"名前\": \"値\"}};{\"insert\": \"c\"}",
    u"select `a;b`, [c d], \"e\"\"f\" from 表 -- コメント\nwhere x = :1 and y = '12:30'",
};

// Source of all random choices, passed by reference so that its state moves on with each draw.
// Copying it would repeat the same numbers.
struct TRng
{
    std::mt19937 gen;
    // Gives 0 to n - 1, and 0 for an n of zero or less, which avoids a modulo by zero.
    int Below(int n) { return n <= 0 ? 0 : int(gen() % unsigned(n)); }
    // Both ends are included: Between(1, 6) adds 0 to 5 to 1. When hi is below lo, the result is
    // lo.
    int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
    bool Chance(int percent) { return Below(100) < percent; }
};

QString Fragment(TRng &rng)
{
    return QString::fromUtf16(kFragments[rng.Below(int(std::size(kFragments)))]);
}

QString MakeScript(TRng &rng)
{
    QString s;
    // Four scripts in ten are pure fragments, up to 40 of them. With a count of 0 the script is
    // empty, so the checks must cope with a length of zero.
    if (rng.Chance(40)) {
        for (int i = rng.Between(0, 40); i > 0; --i)
            s += Fragment(rng);
        return s;
    }
    s = QString::fromUtf16(kSeeds[rng.Below(int(std::size(kSeeds)))]);
    for (int i = rng.Between(1, 6); i > 0; --i) {
        // The extra 1 lets an edit fall at the very end of the text, where an insertion appends
        // and a removal or truncation changes nothing.
        const int at = rng.Below(int(s.size()) + 1);
        switch (rng.Below(4)) {
        case 0:
            s.insert(at, Fragment(rng));
            break;
        case 1:
            s.remove(at, rng.Between(1, 8));
            break;
        case 2:
            s.truncate(at);
            break;
        default:
            // Copies a piece of the script to another place, which doubles quotes or keywords and
            // splits tokens.
            s.insert(at, s.mid(rng.Below(int(s.size()) + 1), rng.Between(1, 20)));
            break;
        }
    }
    return s;
}

TSqlQuoteRules Rules(TRng &rng)
{
    return TSqlQuoteRules(rng.Chance(50), rng.Chance(50));
}

// The first broken promise for this script, or an empty text.
std::string CheckScanners(const QString &s, TRng &rng)
{
    std::ostringstream problem;
    const int n = int(s.size());
    // Positions count from 1, and n + 1, just behind the last character, is a valid result that
    // means the end was reached.
    auto inText = [&](int p) {
        return p >= 1 && p <= n + 1;
    };
    for (int round = 0; round < 4; ++round) {
        const int p = rng.Between(1, n + 1);
        const TSqlQuoteRules rules = Rules(rng);
        const bool bLineBreaks = rng.Chance(50);
        if (!inText(SkipBlanks(s, p, bLineBreaks)) || SkipBlanks(s, p, bLineBreaks) < p)
            problem << "SkipBlanks " << p;
        if (!inText(SkipBlanksAndComments(s, p)) || SkipBlanksAndComments(s, p) < p)
            problem << "SkipBlanksAndComments " << p;
        if (!inText(SkipBlockComment(s, p)))
            problem << "SkipBlockComment " << p;
        if (!inText(SkipLineComment(s, p)))
            problem << "SkipLineComment " << p;
        // An escaping backslash at the very end makes the scan step over a character that is not
        // there, so n + 2 is allowed in that case only. The scan must also move forward: from p =
        // 3 in a text of 10, a q of 3 is an error, while from p = n + 1 staying there is fine.
        const int q = SkipQuotedString(s, p, rules);
        const bool bFinalEscape = rules.bBackSlashEscape && n > 0 && s[n - 1] == u'\\';
        if (!(inText(q) || (q == n + 2 && bFinalEscape)) || q <= std::min(p, n))
            problem << "SkipQuotedString " << p << " -> " << q;
        try {
            const int g = SkipBracketGroup(s, p, rng.Chance(50), rng.Chance(50), rules, rng.Chance(50));
            if (!inText(g))
                problem << "SkipBracketGroup " << p << " -> " << g;
        } catch (const EVelqError &) {
            // only for an unclosed group, which runs to the end without the flag
        }
        // Inside the text a token is never empty, otherwise a caller that loops over tokens would
        // stand still. It may not reach beyond the last character either.
        const QString token = GetSqlToken(s, p, rng.Chance(30), rules);
        if ((p <= n && token.isEmpty()) || p + token.size() > n + 1)
            problem << "GetSqlToken " << p;
        const bool bSemicolon = rng.Chance(50);
        const bool bSlash = rng.Chance(50);
        const bool bGO = rng.Chance(50);
        const int e = FindSqlEnd(s, p, bSemicolon, bSlash, bGO, rules);
        if (!inText(e) || e < p)
            problem << "FindSqlEnd " << p << " -> " << e;
        // The position is drawn from 0 to n + 2, so it can lie outside the text on both sides.
        // NextPos may be n + 2 because it steps over a separator that the last statement does not
        // have.
        const TSqlRange r = GetSqlRangeAtPos(s, rng.Between(0, n + 2), bSemicolon, bSlash, bGO, rules);
        if (r.StartPos < 1 || r.StartPos > r.EndPos || r.EndPos > n + 1 || r.NextPos < r.EndPos || r.NextPos > n + 2)
            problem << "GetSqlRangeAtPos " << r.StartPos << ' ' << r.EndPos << ' ' << r.NextPos;
        // Starting at p - 1 includes the empty range. Not found is reported as nEnd + 1, which can
        // be n + 2, but a result within nEnd counts as a hit and must lie on a real character.
        const int nEnd = rng.Between(p - 1, n + 1);
        const int k = FindKeywordPos(s, p, nEnd, QStringLiteral("select\t(\tfrom\tx"), rules);
        if (k < p || k > nEnd + 1 || (k <= nEnd && k > n))
            problem << "FindKeywordPos " << p << ' ' << nEnd << " -> " << k;
        // Here 0 means not found, unlike FindKeywordPos, so the result may not exceed n.
        const int t = FindTokenPos(s, Fragment(rng), rng.Chance(50), rules);
        if (t < 0 || t > n)
            problem << "FindTokenPos -> " << t;
        // Leaving after the first bad round keeps the message to one set of arguments.
        if (!problem.str().empty())
            return problem.str();
    }
    const TSqlQuoteRules rules = Rules(rng);
    // The result is ignored; the call only has to return. The same goes for
    // RemoveTrailingSlashLine and IsMongoDbQueryCommand below, though the latter may raise
    // EVelqError.
    ContainsKeyword(s, QStringLiteral("returning"), rules);
    if (NormalizeSqlText(s, rules).size() > n)
        problem << "NormalizeSqlText grew the text";
    // The map leads from each position of the new text back to the source. Positions count from 1,
    // so it has one entry more than the text and the loop leaves out entry 0.
    TPositionMap map;
    const QString separated = SeparateColonFromDigits(s, &map, rules);
    if (map.size() != separated.size() + 1)
        problem << "SeparateColonFromDigits map size";
    for (int k = 1; k < map.size(); ++k) {
        if (map[k] < 1 || map[k] > n)
            problem << "SeparateColonFromDigits maps to " << map[k];
    }
    RemoveTrailingSlashLine(s);
    try {
        IsMongoDbQueryCommand(s);
    } catch (const EVelqError &) {
    }
    return problem.str();
}

std::string CheckSplitter(const QString &s, TRng &rng)
{
    static const TSqlProductFamily families[] = { spfOther, spfPostgreSQL, spfSqlServer, spfOracle, spfMongoDB };
    const int n = int(s.size());
    // Below(5) matches the length of families; a family added there is drawn only if this number
    // grows too.
    const TSqlDialect dialect = TSqlDialect::ForFamily(families[rng.Below(5)], rng.Chance(30));
    const auto option = TSqlRunOption(rng.Below(4));
    const auto separator = TMultiSqlSeparator(rng.Below(3));
    const bool bWhole = rng.Chance(60);
    // The partial ranges may begin before the text, end behind it or have their end before their
    // start. The splitter must cope with all of these.
    const int nStart = bWhole ? 1 : rng.Between(-1, n + 2);
    const int nEnd = bWhole ? n : rng.Between(-1, n + 2);
    TSqlDataList list;
    try {
        SplitSqlStatements(
            s, list, dialect, nStart, nEnd, rng.Between(0, n + 2), rmNormalRun, option, separator, rng.Chance(10));
    } catch (const EVelqError &) {
        // Only the MongoDB family may reject a script; for the others, even broken SQL has to be
        // split without an error.
        if (dialect.Family != spfMongoDB)
            return "raised outside MongoDB";
    }
    // Records must come in text order without overlap. StartPos counts from 0 here, unlike the
    // scanner positions, so a record may end at n exactly and the first may start at 0.
    int previousEnd = 0;
    for (const auto &d : list) {
        std::ostringstream problem;
        if (d->StartPos() < previousEnd || d->Length() <= 0 || d->StartPos() + d->Length() > n)
            problem << "record at " << d->StartPos() << '+' << d->Length();
        else if (d->Sql().isEmpty())
            problem << "empty record";
        if (!problem.str().empty())
            return problem.str();
        // Apart from the two rewrites, a record is the editor text it covers.
        const bool bRewritten = (dialect.Family == spfOracle && option == roProcedureDDL)
            || (dialect.Family == spfSqlServer && d->Statement() == u"MERGE");
        QStringView covered = QStringView(s).mid(d->StartPos(), d->Length());
        // The covered range may include blanks and control characters at its ends that Sql()
        // leaves out, so both ends are trimmed before the comparison.
        while (!covered.isEmpty() && covered.front().unicode() <= 32)
            covered = covered.mid(1);
        while (!covered.isEmpty() && covered.back().unicode() <= 32)
            covered.chop(1);
        if (!bRewritten && covered != d->Sql())
            return "record text differs from the text it covers";
        previousEnd = d->StartPos() + d->Length();
    }
    return {};
}

std::string CheckTextQueries(const QString &s, TRng &rng)
{
    const int n = int(s.size());
    const TSqlQuoteRules rules = Rules(rng);
    QStringList list;
    // These two calls are only run for crashes, as no simple rule holds for the table names of a
    // broken script.
    ExtractTableNames(s, list);
    GetFirstTableName(s);
    if (!IsSameSqlIgnoringComments(s, s) || !IsSameSqlIgnoringComments(s, "/* note */\n  " + s))
        return "IsSameSqlIgnoringComments: a comment in front made a difference";
    list.clear();
    GetColumnCommentCaptions(s, rng.Between(-1, n + 1), rng.Between(-1, n + 2), &list, rules);
    for (const QString &entry : list)
        if (!entry.contains(u'='))
            return "caption without a name";
    // Only at signs may change, and only into colons.
    QString at = s;
    // Turning every colon into an at sign first means that a colon in the result can only come
    // from the conversion. The replacement is one for one, so n still fits both texts in the loop
    // below.
    at.replace(u':', u'@');
    const QString converted = ConvertAtParamToColon(at, rules);
    if (converted.size() != at.size())
        return "ConvertAtParamToColon changed the length";
    for (int i = 0; i < n; ++i)
        if (converted[i] != at[i] && !(at[i] == u'@' && converted[i] == u':'))
            return "ConvertAtParamToColon changed more than an at sign";
    return {};
}

// After IncludeParam, applying may only reject names that are no identifier.
std::string CheckBindParameters(const QString &s, TRng &rng)
{
    const TSqlQuoteRules rules = Rules(rng);
    TParamManager manager;
    // One parameter exists beforehand; its name is also among the fragments, so scripts can refer
    // to it. IncludeParam then has to supply the names the script uses.
    manager.AddParam(QStringLiteral("x"), ftString, false, QStringLiteral("v"));
    manager.IncludeParam(s, rules);
    QString sql = s;
    TKqExParameters params;
    TPositionMap map;
    try {
        manager.ApplyParam(sql, params, rules, &map);
    } catch (const EVelqError &e) {
        if (!e.Message().contains(QStringLiteral("は不正です")))
            return "after IncludeParam: " + e.Message().toStdString();
        // On an error the caller's SQL must be untouched, so a half-replaced text counts as a
        // failure.
        return sql == s ? std::string() : "the SQL changed on an error";
    }
    if (map.size() != sql.size() + 1)
        return "ApplyParam map size";
    for (int k = 1; k < map.size(); ++k)
        if (map[k] < 1 || map[k] > s.size() + 8)
            return "ApplyParam maps to " + std::to_string(map[k]);
    return {};
}

} // namespace

TEST(SqlRobustness, RandomScriptsThroughTheTextQueriesAndBindParameters)
{
    // Both settings are global and have to be in place before the first script is checked.
    SettingsHost().m_sSettingsRoot.clear(); // the parameter store stays unread
    GlobalOption().SqlParameterMode = spmCollon;
    TRng rng { std::mt19937(20241216u) };
    for (int i = 0; i < 20000; ++i) {
        const QString script = MakeScript(rng);
        ASSERT_EQ(CheckTextQueries(script, rng), "") << "script " << i << ": " << script.toStdString();
        ASSERT_EQ(CheckBindParameters(script, rng), "") << "script " << i << ": " << script.toStdString();
    }
}

TEST(SqlRobustness, RandomAndMutatedScriptsKeepEveryPositionInBounds)
{
    TRng rng { std::mt19937(20240607u) };
    for (int i = 0; i < 100000; ++i) {
        const QString script = MakeScript(rng);
        // CheckScanners draws from the same generator as CheckSplitter, so the order of the two
        // calls is part of what makes a run repeatable.
        const std::string scanners = CheckScanners(script, rng);
        ASSERT_EQ(scanners, "") << "script " << i << ": " << script.toStdString();
        const std::string splitter = CheckSplitter(script, rng);
        ASSERT_EQ(splitter, "") << "script " << i << ": " << script.toStdString();
    }
}
