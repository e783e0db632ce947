/*
 * Pins down the exact positions and texts the SQL scanner functions return, mostly through tables
 * of short inputs. Positions count from 1, and an end position is the one just behind the last
 * character taken, so a scan that reaches the end gives length + 1. Many inputs appear twice with
 * different quote rules, to show which results depend on them. The tests go from single quotes and
 * comments through brackets and tokens to the searches built on the same skipping rules.
 */
#include "core/VelqError.h"
#include "sql/SqlScanner.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// The first flag lets a backslash escape inside single quotes, the second turns on dollar quotes.
// kPlain has neither.
const TSqlQuoteRules kPlain;
const TSqlQuoteRules kBackslash(true);
const TSqlQuoteRules kDollar(false, true);

} // namespace

TEST(SqlScanner, SkipQuotedStringFollowsEachQuoteForm)
{
    struct Case
    {
        const char16_t *text;
        int pos;
        TSqlQuoteRules rules;
        int expected;
    };
    // The first row reads the quotes at 4 and 5 as one character and closes at 7, hence 8. In the
    // $fn$ row neither $$ nor $FN$ matches the opening tag, so the text closes with the tag at 14
    // to 17.
    const Case cases[] = {
        { u"'it''s' x", 1, kPlain, 8 }, // doubled single quote stays inside
        // a doubled closing character stays inside every quoted form
        { u"\"a\"\"b\" c", 1, kPlain, 7 },
        { u"`a``b` c", 1, kPlain, 7 },
        { u"[a]]b] c", 1, kPlain, 7 },
        { u"\"\" x", 1, kPlain, 3 }, // an empty name is no doubled quote
        { u"\"Odd \"\"Tab\"\" \u00dc\".x", 1, kPlain, 16 },
        { u"'a\\'b' c", 1, kPlain, 5 }, // backslash is ordinary without the rule
        { u"'a\\'b' c", 1, kBackslash, 7 }, // and escapes the quote with it
        { u"'a\\\\' c", 1, kBackslash, 6 }, // two backslashes are one escaped backslash
        { u"\"a\\\"b\" c", 1, kBackslash, 5 }, // the rule never reaches double quotes
        { u"`a\\`b` c", 1, kBackslash, 5 },
        { u"'abc", 1, kPlain, 5 }, // unclosed: length + 1
        { u"'ab\\", 1, kBackslash, 6 }, // ending in an escaping backslash: length + 2
        { u"ab'", 3, kPlain, 4 },
        { u"$$a;'b$$ x", 1, kDollar, 9 },
        { u"$fn$ $$ $FN$ $fn$;", 1, kDollar, 18 }, // tags are compared exactly
        { u"$fn$ never closed", 1, kDollar, 18 },
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(SkipQuotedString(text, c.pos, c.rules), c.expected) << text.toStdString();
    }
}

TEST(SqlScanner, SkipsCommentsAndBlanks)
{
    // A comment beginning "/*/" is closed only by a later "*/", wherever it stands.
    EXPECT_EQ(SkipBlockComment(QStringLiteral("/*/ x */y"), 1), 9);
    // The star at 5 belongs to the opener and cannot also begin the closer, so the slash at 6 ends
    // nothing. The real closer stands at 8 and 9.
    EXPECT_EQ(SkipBlockComment(QStringLiteral("ab /*/ */y"), 4), 10);
    EXPECT_EQ(SkipBlockComment(QStringLiteral("/**/x"), 1), 5);
    EXPECT_EQ(SkipBlockComment(QStringLiteral("/* open"), 1), 8);
    // A line comment ends after the CR of CR LF; the LF is left to scan.
    EXPECT_EQ(SkipLineComment(QStringLiteral("-- a\r\nb"), 1), 6);
    EXPECT_EQ(SkipLineComment(QStringLiteral("-- a"), 1), 5);

    // Without line breaks the scan stops on the CR at 3; with them it passes CR and LF and stops
    // on the x.
    EXPECT_EQ(SkipBlanks(QStringLiteral(" \t\r\nx"), 1, false), 3);
    EXPECT_EQ(SkipBlanks(QStringLiteral(" \t\r\nx"), 1, true), 5);
    EXPECT_EQ(SkipBlanksAndComments(QStringLiteral("  /* c */ -- d\r\n  x"), 1), 19);
    EXPECT_EQ(SkipBlanksAndComments(QStringLiteral("  -"), 1), 3); // a last hyphen stops
    EXPECT_EQ(SkipBlanksAndComments(QStringLiteral("  /"), 1), 3);
    EXPECT_EQ(SkipBlanksAndComments(QStringLiteral(" "), 1), 2);
    EXPECT_EQ(SkipBlanksAndComments(QStringLiteral("x"), 0), 1); // below 1 reads as 1
}

TEST(SqlScanner, SkipBracketGroupNestsOnlyWhenAsked)
{
    struct Case
    {
        const char16_t *text;
        bool stopAtSemicolon;
        bool nested;
        TSqlQuoteRules rules;
        int expected;
    };
    // Without nesting, the first closing parenthesis outside quotes and comments ends the group.
    // In the two rows with '\')', the backslash rule makes that one string and the group closes at
    // 13. Without the rule the string ends at 6, the parenthesis at 7 closes the inner group, and
    // the quote at 8 opens a string that runs to the end, giving 16.
    const Case cases[] = {
        { u"(a, (b), 'x)')", false, true, kPlain, 15 },
        { u"(a, (b), 'x)')", false, false, kPlain, 8 }, // ends at the ) of (b)
        { u"(a; b)", true, false, kPlain, 3 }, // the semicolon itself
        { u"(a (b; c))", true, true, kPlain, 6 }, // at any depth
        { u"(a /* ) */ -- )\n)", false, true, kPlain, 18 },
        { u"(f('\\')'), 1) x", false, true, kBackslash, 14 }, // the rule holds at every depth
        { u"(f('\\')'), 1) x", false, true, kPlain, 16 },
        { u"[a(b]", false, false, kPlain, 6 },
        { u"{a}", false, true, kPlain, 4 },
        { u"'a(b'", false, true, kPlain, 6 }, // a quote opens a group closed by itself
        { u"(x $$)$$)", false, true, kDollar, 10 },
        { u"(x $$)$$)", false, true, kPlain, 7 },
        { u"(a", false, true, kPlain, 3 },
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(SkipBracketGroup(text, 1, c.stopAtSemicolon, c.nested, c.rules, false), c.expected)
            << text.toStdString();
    }
}

TEST(SqlScanner, SkipBracketGroupRaisesOnlyWhenAsked)
{
    try {
        SkipBracketGroup(QStringLiteral("(a, (b)"), 1, false, true, kPlain, true);
        FAIL() << "no error for an unclosed group";
    } catch (const EVelqError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No matching closing parenthesis found"));
    }
    // Stopping at a semicolon is a normal result, so no error is raised although the group is
    // unclosed and errors are asked for.
    EXPECT_EQ(SkipBracketGroup(QStringLiteral("(a; b"), 1, true, true, kPlain, true), 3);
}

TEST(SqlScanner, SkipBracketGroupSurvivesDeepNesting)
{
    // Nesting may not cost a function call per level, since a recursion this deep could exhaust
    // the stack. The second check covers the same depth with no closing character at all.
    const int depth = 200000;
    const QString text = QString(depth, u'(') + QString(depth, u')');
    EXPECT_EQ(SkipBracketGroup(text, 1, false, true, kPlain, true), 2 * depth + 1);
    EXPECT_EQ(SkipBracketGroup(text.left(depth), 1, false, true, kPlain, false), depth + 1);
}

TEST(SqlScanner, GetSqlTokenTakesWholeWordsAndQuotes)
{
    struct Case
    {
        const char16_t *text;
        int pos;
        bool asciiOnly;
        TSqlQuoteRules rules;
        const char16_t *expected;
    };
    // With asciiOnly a character beyond ASCII is a token of its own, otherwise it is part of a
    // word. A dollar sign counts as a word character, so without the dollar rule $$a;b$$ breaks at
    // the semicolon and gives $$a.
    const Case cases[] = {
        { u"a b", 2, false, kPlain, u" " },
        { u":name", 1, false, kPlain, u":" },
        { u"N'abc'", 1, false, kPlain, u"N" }, // national literal: the N alone
        { u"#tmp$x_1+2", 1, false, kPlain, u"#tmp$x_1" },
        { u"日本語 x", 1, false, kPlain, u"日本語" },
        { u"日本語 x", 1, true, kPlain, u"日" },
        { u"😀x y", 1, false, kPlain, u"😀x" }, // surrogate pairs stay together
        { u"'a''b' c", 1, false, kPlain, u"'a''b'" },
        { u"'abc", 1, false, kPlain, u"'abc" },
        { u"[my col] x", 1, false, kPlain, u"[my col]" },
        { u"`a b` x", 1, false, kPlain, u"`a b`" },
        { u"\"x\"\"y\" z", 1, false, kPlain, u"\"x\"\"y\"" },
        { u"`a``b` x", 1, false, kBackslash, u"`a``b`" },
        { u"[a]]b] x", 1, false, kPlain, u"[a]]b]" },
        { u"\r\n", 1, false, kPlain, u"\r" },
        { u"abc", 4, false, kPlain, u"" },
        { u"$$a;b$$ x", 1, false, kDollar, u"$$a;b$$" },
        { u"$$a;b$$ x", 1, false, kPlain, u"$$a" },
        { u"$1 + 2", 1, false, kDollar, u"$1" }, // a digit never starts a tag
        { u"a$b$ c $b$", 1, false, kDollar, u"a$b$" }, // nor a $ inside a name
        { u"x $tag", 3, false, kDollar, u"$tag" },
        { u"($q$)$q$", 2, false, kDollar, u"$q$)$q$" },
        { u"$日本$ ; $日本$", 1, false, kDollar, u"$日本$ ; $日本$" },
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const QString token = GetSqlToken(text, c.pos, c.asciiOnly, c.rules);
        EXPECT_EQ(token, QString::fromUtf16(c.expected)) << text.toStdString();
        // Both functions must agree on the end. Sizes count UTF-16 units: the emoji takes two, so
        // its token with the x has size 3 and ends at 4. Behind the text the token is empty and
        // the end equals the start.
        EXPECT_EQ(GetSqlTokenEnd(text, c.pos, c.asciiOnly, c.rules), c.pos + token.size()) << text.toStdString();
    }
}

TEST(SqlScanner, FindSqlEndSkipsQuotedTextAndComments)
{
    struct Case
    {
        const char16_t *text;
        bool semicolon, slash, go;
        TSqlQuoteRules rules;
        int expected;
    };
    // The result is the position of the separator itself, or length + 1 without one. In the first
    // row the semicolons at 9, 14, 21 and 29 are quoted or commented, so 33 is the first that
    // counts. A separator whose flag is off is ordinary text: select 4 / 2; runs to 14. GO only
    // has to begin its line, and words may follow it.
    const Case cases[] = {
        { u"select ';', \";\", /* ; */ -- ;\n x; y", true, false, false, kPlain, 33 },
        { u"select `a;b`, [c;d]; x", true, false, false, kPlain, 20 },
        { u"select 'a\\';' ; x", true, false, false, kPlain, 12 },
        { u"select 'a\\';' ; x", true, false, false, kBackslash, 15 },
        { u"select 1\n/\nselect 2", false, true, false, kPlain, 10 },
        { u"select 1\r\n/", false, true, false, kPlain, 11 }, // CR counts as LF
        { u"select 4 / 2;", false, true, false, kPlain, 14 }, // slash inside a line
        { u"select 1\n/* c */ from t", false, true, false, kPlain, 10 }, // a line beginning a block comment
        { u"/ x", false, true, false, kPlain, 4 }, // no separator where the search starts
        { u"select 1\ngo\nselect 2", false, false, true, kPlain, 10 },
        { u"select 1\nGo x", false, false, true, kPlain, 10 },
        { u"select go\n", false, false, true, kPlain, 11 },
        { u"select 'x\n/' from t", false, true, false, kPlain, 20 },
        { u"as $$ a; $$; b", true, false, false, kDollar, 12 },
        { u"as $$ a; $$; b", true, false, false, kPlain, 8 },
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(FindSqlEnd(text, 1, c.semicolon, c.slash, c.go, c.rules), c.expected) << text.toStdString();
    }
}

TEST(SqlScanner, GetSqlRangeAtPosFindsTheStatementAroundAPosition)
{
    // The three numbers are the start, the position of the separator and the place where the next
    // statement begins. A position on the separator still belongs to the statement before it. The
    // last statement ends at 18, behind the 17 characters, and its next position is one further. A
    // position outside the text gives the range from 1 to the end.
    const QString text = QStringLiteral("select 1;select 2");
    EXPECT_EQ(GetSqlRangeAtPos(text, 1, true, false, false, kPlain), (TSqlRange { 1, 9, 10 }));
    EXPECT_EQ(GetSqlRangeAtPos(text, 9, true, false, false, kPlain), (TSqlRange { 1, 9, 10 }));
    EXPECT_EQ(GetSqlRangeAtPos(text, 10, true, false, false, kPlain), (TSqlRange { 10, 18, 19 }));
    EXPECT_EQ(GetSqlRangeAtPos(text, 18, true, false, false, kPlain), (TSqlRange { 10, 18, 19 }));
    EXPECT_EQ(GetSqlRangeAtPos(text, 40, true, false, false, kPlain), (TSqlRange { 1, 18, 18 }));
    EXPECT_EQ(GetSqlRangeAtPos(QString(), 1, true, false, false, kPlain), (TSqlRange { 1, 1, 1 }));

    const QString go = QStringLiteral("select 1\nGO\nselect 2");
    EXPECT_EQ(GetSqlRangeAtPos(go, 3, false, false, true, kPlain), (TSqlRange { 1, 10, 12 }));
    // The next statement begins right behind GO, so its range starts with the line break at 12.
    EXPECT_EQ(GetSqlRangeAtPos(go, 15, false, false, true, kPlain), (TSqlRange { 12, 21, 22 }));
}

TEST(SqlScanner, FindKeywordPosAndContainsKeywordStayAtTopLevel)
{
    const QString sql = QStringLiteral("select a from (select b from c where d) /* where */ where 'where' = x");
    const int n = int(sql.size());
    // The list is separated by tabs, and the hit that comes first in the text wins, not the first
    // word of the list: from at 10.
    EXPECT_EQ(FindKeywordPos(sql, 1, n, QStringLiteral("where\tfrom"), kPlain), 10);
    EXPECT_EQ(FindKeywordPos(sql, 11, n, QStringLiteral("WHERE"), kPlain), 53);
    // The same number as the real hit above, but here it means not found. A caller has to compare
    // the result with nEnd to tell the two apart.
    EXPECT_EQ(FindKeywordPos(sql, 11, 52, QStringLiteral("WHERE"), kPlain), 53); // nEnd + 1 when not found
    EXPECT_EQ(FindKeywordPos(sql, 1, n, QStringLiteral("("), kPlain), 15); // ( is compared before it is skipped
    EXPECT_EQ(FindKeywordPos(sql, 1, n, QStringLiteral("none"), kPlain), n + 1);

    struct Case
    {
        const char16_t *text;
        bool expected;
    };
    // Parentheses, braces, quotes and comments hide the keyword, so a where inside a subquery does
    // not count for the outer statement.
    const Case cases[] = {
        { u"update t set a = 1 Where b = 2", true },
        { u"update t set a = (select b from c where d)", false },
        { u"update t set a = 'where'", false },
        { u"-- where\nupdate t set a = \"where\"", false },
        { u"update t set a = {fn where()}", false },
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(ContainsKeyword(text, QStringLiteral("WHERE"), kPlain), c.expected) << text.toStdString();
    }
    // The parenthesis between the dollar quotes must not close the values group, otherwise the
    // scan would lose its level before returning.
    EXPECT_TRUE(ContainsKeyword(
        QStringLiteral("insert into t values ($$)$$) returning id"), QStringLiteral("returning"), kDollar));
}

TEST(SqlScanner, FindTokenPosEntersParenthesesOnlyWhenAsked)
{
    const QString sql = QStringLiteral("select count(*) from t");
    // Not found gives 0 here. The star at 14 stands inside parentheses and is found only when
    // entering them is allowed.
    EXPECT_EQ(FindTokenPos(sql, QStringLiteral("*"), false, kPlain), 0);
    EXPECT_EQ(FindTokenPos(sql, QStringLiteral("*"), true, kPlain), 14);
    EXPECT_EQ(FindTokenPos(sql, QStringLiteral("FROM"), false, kPlain), 17);
    // The flag opens parentheses only: the from in brackets, quotes, braces and the line comment
    // is passed, and the bare one at 40 is found.
    EXPECT_EQ(FindTokenPos(
                  QStringLiteral("select [from], 'from', {from} -- from\n from"), QStringLiteral("from"), true, kPlain),
        40);
}

TEST(SqlScanner, NormalizeSqlTextJoinsTokensBySingleBlanks)
{
    struct Case
    {
        const char16_t *text;
        const char16_t *expected;
    };
    const Case cases[] = {
        { u"  select  a,b -- c\r\n  from\tt", u"select a,b from t" },
        { u"select f(x)/*c*/+1", u"select f(x) +1" },
        { u"select 'a  b'  x /* end */", u"select 'a  b' x " },
        { u"select '", u"select " }, // a lone quote at the end is dropped
        { u"select [", u"select " },
        { u"", u"" },
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(NormalizeSqlText(text, kPlain), QString::fromUtf16(c.expected)) << text.toStdString();
    }
}

TEST(SqlScanner, PositionHelpersClampToTheText)
{
    const QString s = QStringLiteral("abc");
    EXPECT_EQ(SqlCharAt(s, 1), QChar(u'a'));
    EXPECT_EQ(SqlCharAt(s, 0), QChar());
    EXPECT_EQ(SqlCharAt(s, 4), QChar());
    EXPECT_EQ(SqlCopy(s, 2, 5), QStringLiteral("bc"));
    // A start below 1 uses up part of the count: positions 0 and 1 are asked for, and only 1
    // exists.
    EXPECT_EQ(SqlCopy(s, 0, 2), QStringLiteral("a"));
    EXPECT_EQ(SqlCopy(s, 2, -1), QString());
    // Letters outside ASCII keep their case, which also keeps the length unchanged.
    EXPECT_EQ(AsciiUpperCase(u"select ä"), QStringLiteral("SELECT ä"));
}
