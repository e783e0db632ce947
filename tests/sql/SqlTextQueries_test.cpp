/*
 * Checks functions that read facts out of SQL text or rewrite it: table names, equality apart from
 * comments, parameter markers, and column captions taken from comments, together with the display
 * labels and case-insensitive list searches that go with them. Most tests run a table of inputs
 * and expected results through one function and print the input on failure. They build their own
 * data and do not depend on each other; only the last one reads a list from outside, the reserved
 * words.
 */
#include "core/MemDataSet.h"
#include "sql/ReservedWordList.h"
#include "support/QtPrinters.h"
#include "sql/SqlTextQueries.h"

#include <gtest/gtest.h>

namespace {

// The literal must end in a null character, since fromUtf16 gets no length and reads up to it.
QString Text(const char16_t *p)
{
    return QString::fromUtf16(p);
}

} // namespace

TEST(SqlTextQueries, ExtractTableNamesFollowsEachStatementKind)
{
    struct Case
    {
        const char16_t *sql;
        QStringList expected;
    };
    // Subqueries count wherever they stand, and a table named twice is listed twice. Quotes stay
    // part of the name, but blanks around the dot are dropped. Commas in GROUP BY and ORDER BY
    // must not be read as a continued FROM list.
    const Case cases[] = {
        { u"SELECT a.x FROM a LEFT JOIN b ON a.id = b.id WHERE a.x IN (SELECT x FROM c)", { "a", "b", "c" } },
        { u"UPDATE t SET x = 1 WHERE y = 2", { "t" } },
        { u"INSERT INTO s.t (a, b) SELECT a, b FROM u", { "s.t", "u" } },
        { u"select * from a, \"Sch\" . \"T b\" x, [db].dbo.c", { "a", "\"Sch\".\"T b\"", "[db].dbo.c" } },
        { u"DELETE FROM d WHERE e = 1", { "d" } },
        { u"CREATE TABLE n AS SELECT * FROM m", { "n", "m" } },
        { u"SHOW TABLES", {} },
        // A derived table adds its inner tables; its alias is no table.
        { u"SELECT * FROM (SELECT * FROM inner_t) dt JOIN j ON 1 = 1", { "inner_t", "j" } },
        { u"SELECT * FROM /* x */ a -- y\n JOIN b", { "a", "b" } },
        { u"SELECT * FROM a UNION SELECT * FROM a", { "a", "a" } },
        { u"SELECT a, b FROM t GROUP BY a, b ORDER BY a, b", { "t" } },
    };
    // One list serves all cases and starts with a stale entry, so the function has to clear it on
    // each call; SHOW TABLES must leave it empty.
    QStringList ssTables { QStringLiteral("stale") };
    for (const Case &c : cases) {
        ExtractTableNames(Text(c.sql), ssTables);
        EXPECT_EQ(ssTables, c.expected) << Text(c.sql).toStdString();
    }
}

TEST(SqlTextQueries, GetFirstTableNameTakesTheStatementsTable)
{
    // Only the statement's own table counts. A FROM inside a select-list subquery is passed over,
    // so y is found and not z, while parentheses around the whole statement are looked through. A
    // derived table, a leading WITH, or a FROM that comes after WHERE gives an empty name.
    const std::pair<const char16_t *, const char16_t *> cases[] = {
        { u"DELETE FROM d WHERE x = 1", u"d" },
        { u"(SELECT * FROM t)", u"t" },
        { u"( select * from t )", u"t" },
        { u"SELECT 1", u"" },
        { u"UPDATE [dbo].[t] SET a = 1", u"[dbo].[t]" },
        // a doubled quote belongs to the name: never another table's name
        { u"UPDATE a4b_s.\"Odd \"\"Tab\"\" \u00dc\" SET a = 1", u"a4b_s.\"Odd \"\"Tab\"\" \u00dc\"" },
        { u"SELECT * FROM `m``1`.`t``x` WHERE 1", u"`m``1`.`t``x`" },
        { u"DELETE FROM [a]]b].[c d]", u"[a]]b].[c d]" },
        { u"SELECT (SELECT max(x) FROM z), {fn now()} FROM y", u"y" },
        { u"SELECT a FROM s . t WHERE b = 1", u"s.t" },
        { u"INSERT INTO x.y VALUES (1)", u"x.y" },
        { u"SELECT a WHERE b FROM c", u"" },
        { u"SELECT * FROM (SELECT 1) d", u"" },
        { u"WITH w AS (SELECT 1) SELECT * FROM w", u"" },
    };
    for (const auto &[sql, expected] : cases)
        EXPECT_EQ(GetFirstTableName(Text(sql)), Text(expected)) << Text(sql).toStdString();
}

TEST(SqlTextQueries, IsSameSqlIgnoringCommentsComparesTokens)
{
    struct Case
    {
        const char16_t *a;
        const char16_t *b;
        bool same;
    };
    // Keywords compare without regard to case, but names and strings compare exactly. The pair
    // with the extra WHERE is tried in both orders, because a comparison that stops at the end of
    // one text would call them equal.
    const Case cases[] = {
        { u"SELECT a FROM t WHERE x = 1", u"select /* why */ a\r\n  from t -- filter\n where x=1", true },
        { u"SELECT a FROM t", u"SELECT A FROM t", false },
        { u"SELECT a FROM t", u"SELECT a FROM t WHERE 1 = 1", false },
        { u"SELECT a FROM t WHERE 1 = 1", u"SELECT a FROM t", false },
        { u"SELECT 'x'", u"SELECT 'X'", false },
        { u"", u"  -- only a comment", true },
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsSameSqlIgnoringComments(Text(c.a), Text(c.b)), c.same) << Text(c.b).toStdString();
}

TEST(SqlTextQueries, ConvertAtParamToColonRewritesOnlyMarkers)
{
    struct Case
    {
        const char16_t *sql;
        TSqlQuoteRules rules;
        const char16_t *expected;
    };
    const TSqlQuoteRules kPlain;
    // An @ becomes a colon only if what precedes it is not an ordinary name and what follows can
    // start a parameter: 日, _ and $ can, a digit and é cannot. So root@localhost stays, while
    // user@host changes. In the last case the backslash rule keeps the string open up to "@x'";
    // only @y after it is a marker.
    const Case cases[] = {
        { u"SELECT @@rowcount", kPlain, u"SELECT @@rowcount" },
        { u"GRANT ALL ON x TO root@localhost", kPlain, u"GRANT ALL ON x TO root@localhost" },
        { u"SELECT '@x', \"@y\"", kPlain, u"SELECT '@x', \"@y\"" },
        { u"CREATE USER user@host", kPlain, u"CREATE USER user:host" }, // USER is a reserved word
        { u"SELECT * FROM t WHERE a = @x AND f(@a,@b)", kPlain, u"SELECT * FROM t WHERE a = :x AND f(:a,:b)" },
        { u"WHERE@x", kPlain, u"WHERE:x" },
        { u"@x = 1", kPlain, u"@x = 1" }, // first character
        { u"SELECT 1 @", kPlain, u"SELECT 1 @" }, // last character
        { u"SELECT @1, @é, @日付, @_u, @$d", kPlain, u"SELECT @1, @é, :日付, :_u, :$d" },
        { u"/* @x */ SELECT @y -- @z", kPlain, u"/* @x */ SELECT :y -- @z" },
        { u"SELECT 'it\\'s @x', @y", TSqlQuoteRules(true), u"SELECT 'it\\'s @x', :y" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(ConvertAtParamToColon(Text(c.sql), c.rules), Text(c.expected)) << Text(c.sql).toStdString();
}

TEST(SqlTextQueries, GetColumnCommentCaptionsReadsCommentsBesideColumns)
{
    // A comment belongs to the column before it on the same line, even behind the comma. The key
    // is the alias, with or without AS and without its quotes. The comment after cnt runs over two
    // lines and gives no caption, nor does the one after the FROM table.
    const QString sSql = QStringLiteral("SELECT\r\n"
                                        "  id,            -- 番号\r\n"
                                        "  t.name AS nm,  -- 名前\r\n"
                                        "  -- a comment on its own line is no caption\r\n"
                                        "  price * qty total, /* 合計 */\r\n"
                                        "  count(*) cnt,  /* spans\r\n lines */\r\n"
                                        "  a AS 'Label',  -- ラベル\r\n"
                                        "  \"Col Name\"     -- 列\r\n"
                                        "FROM t -- after the list\r\n");
    QStringList ssCaptions { QStringLiteral("ID=old") };
    // The end is one past the last 1-based position, hence size() + 1. The old ID entry must not
    // survive beside the new id.
    GetColumnCommentCaptions(sSql, 1, int(sSql.size()) + 1, &ssCaptions, {});
    EXPECT_EQ(ssCaptions, QStringList({ "id=番号", "nm=名前", "total=合計", "Label=ラベル", "Col Name=列" }));

    // Only the range is read, even when it starts inside the list, and no
    // list may be given.
    QStringList ssPart;
    const int nSecondLine = int(sSql.indexOf(QStringLiteral("  t.name"))) + 1;
    // The line of t.name takes 24 characters with its CR LF, so 30 reaches into the comment line
    // below, which adds no caption.
    GetColumnCommentCaptions(sSql, nSecondLine, nSecondLine + 30, &ssPart, {});
    EXPECT_EQ(ssPart, QStringList({ "nm=名前" }));
    GetColumnCommentCaptions(sSql, 1, int(sSql.size()) + 1, nullptr, {});
}

TEST(SqlTextQueries, ApplyDisplayLabelsTakesTheFirstPairPerField)
{
    TMemDataSet DataSet;
    DataSet.AddFieldDef(QStringLiteral("ID"), ftInteger);
    DataSet.AddFieldDef(QStringLiteral("NAME"), ftString, 20);
    DataSet.AddFieldDef(QStringLiteral("X"), ftString, 20);
    DataSet.AddFieldDef(QStringLiteral("Y"), ftString, 20);
    DataSet.CreateDataSet();
    // Field names match without regard to case, and quotes around a pair let its label contain a
    // blank. The first pair wins even when its label is empty: "X=" leaves X showing its field
    // name, and the later "x=late" is ignored. Y, which has no pair, also shows its name.
    ApplyDisplayLabels(DataSet, QStringLiteral("id=番号, \"NAME=Full name\", name=other, X=, x=late"));
    EXPECT_EQ(DataSet.FieldByName(QStringLiteral("ID"))->DisplayLabel(), QStringLiteral("番号"));
    EXPECT_EQ(DataSet.FieldByName(QStringLiteral("NAME"))->DisplayLabel(), QStringLiteral("Full name"));
    EXPECT_EQ(DataSet.FieldByName(QStringLiteral("X"))->DisplayLabel(), QStringLiteral("X"));
    EXPECT_EQ(DataSet.FieldByName(QStringLiteral("Y"))->DisplayLabel(), QStringLiteral("Y"));
}

TEST(SqlTextQueries, StringSearchesIgnoreCase)
{
    const QStringList ss { QStringLiteral("select"), QStringLiteral("FROM"), QStringLiteral("From") };
    // Both "FROM" and "From" match; the first position is the one returned.
    EXPECT_EQ(StringsIndexOfText(QStringLiteral("from"), ss), 1);
    EXPECT_TRUE(StringsContainsText(QStringLiteral("SELECT"), ss));
    EXPECT_FALSE(StringsContainsText(QStringLiteral("where"), ss));

    const QStringList &ssSorted = GetReservedWords().Words();
    // A failed search gives -1, for which value() returns an empty string, so a miss fails the
    // comparison instead of reading outside the list.
    for (const QString &sWord : { QStringLiteral("select"), QStringLiteral("Current_Date"), QStringLiteral("ZONE") })
        EXPECT_EQ(ssSorted.value(SortedStringsIndexOfText(sWord, ssSorted)), sWord.toUpper());
    // Looking up every word also checks that the list's order suits the search. An underscore
    // sorts after capitals but before small letters, so names such as CURRENT_DATE are where two
    // orders could disagree.
    for (const QString &sWord : ssSorted)
        EXPECT_TRUE(SortedStringsContainsText(sWord.toLower(), ssSorted)) << sWord.toStdString();
    EXPECT_FALSE(SortedStringsContainsText(QStringLiteral("nosuchword"), ssSorted));
    EXPECT_EQ(SortedStringsIndexOfText(QStringLiteral("a"), {}), -1);
}
