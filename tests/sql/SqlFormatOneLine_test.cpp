#include "sql/ReservedWordList.h"
#include "sql/SqlFormatter.h"

#include <gtest/gtest.h>

namespace {

struct TOneLineCase
{
    const char *sql;
    const char *expected;
    TSqlLetterCase keywords = slcNoproc;
    TSqlLetterCase identifiers = slcNoproc;
    TSqlQuoteKind quote = sqkNone;
    TSqlCommentMove comma = scmNone;
    TSqlCommentMove andOr = scmNone;
    bool noSpaceAfterComment = false;
};

QString OneLine(const QString &sql, const TOneLineCase &c)
{
    return FormatSqlOneLine(sql, 1, int(sql.size()), c.keywords, c.identifiers, c.quote, c.noSpaceAfterComment,
        TSqlQuoteRules(), c.comma, c.andOr);
}

// Restores the shared keyword list when a test has replaced it.
struct TKeywordListGuard
{
    ~TKeywordListGuard() { GetReservedWords().ResetToBuiltIn(); }
};

} // namespace

TEST(SqlFormatOneLine, NormalisesSpacingCaseAndQuoting)
{
    const TOneLineCase cases[] = {
        { "select a,b from t where x=1", "SELECT A, B FROM T WHERE X = 1", slcUpperCase, slcUpperCase },
        { "Select Col1 From Tab", "SELECT col1 FROM tab", slcUpperCase, slcLowerCase },
        { "SELECT Col1 FROM Tab", "select Col1 from Tab", slcLowerCase, slcNoproc },
        { "a<>b and a>=b and a=-1 and a- -b", "a <> b and a >= b and a = - 1 and a - - b" },
        // Keywords are spaced from their parenthesis, function names are not,
        // and CAST, LEFT and RIGHT never are.
        { "x IN(1,2) AND COUNT(*)>CAST(y AS int)+LEFT(s,1)+RIGHT(s,2)",
            "x IN (1, 2) AND COUNT(*) > CAST(y AS int) + LEFT(s, 1) + RIGHT(s, 2)" },
        { "grant all to root@localhost,user@localhost", "grant all to root@localhost, user @localhost" },
        { "SELECT  @@ROWCOUNT, :name, ?, t . c", "SELECT @@ROWCOUNT, :name, ? , t.c" },
        { "x=N'abc' or y=n'abc' or z='x'", "x = N'abc' or y = n'abc' or z = 'x'" },
        // A prefix written against its string stays there; one set apart, or
        // a word that is no prefix, keeps the blank.
        { "x=E'a\\\\b' or y=X'ff' or z=b'01' or w=_utf8'a' or v=e 'x' or select'a'",
            "x = E'a\\\\b' or y = X'ff' or z = b'01' or w = _utf8'a' or v = e 'x' or select 'a'" },
        { "x; y", "x;\r\ny" },
        { "f(a; b)", "f(a ; b)" },
        // A line comment keeps the one line break that ends it.
        { "a -- c\r\nb", "a -- c\rb" },
        { "select 1\n/\nselect 2\ngo\nselect 3", "select 1\r\n/\r\nselect 2\r\ngo\r\nselect 3" },
        { "/* head */ select a/*x*/+1", "/* head */ \r\nselect a /*x*/+ 1" },
        { "select a /* x */ b", "select a /* x */b", slcNoproc, slcNoproc, sqkNone, scmNone, scmNone, true },
        { "a=#{name} and b=${raw} and c={fn now()}", "a = #{name} and b = ${raw} and c = {fn now()}" },
        { "select  'it''s'  ,  \"Col  1\"  ,  [a  b]  ,  `c  d`", "select 'it''s', \"Col  1\", [a  b], `c  d`" },
        { "select 顧客, #tmp, $v, 1abc, abc_1, a % b", "select \"顧客\", \"#tmp\", \"$v\", 1abc, abc_1, a % b",
            slcNoproc, slcNoproc, sqkDoubleQuote },
        { "select 顧客 from t", "select [顧客] from t", slcNoproc, slcNoproc, sqkBracket },
        { "select 顧客 from t", "select `顧客` from t", slcNoproc, slcNoproc, sqkBackQuote },
        { "select 顧客 from t", "select 顧客 from t", slcNoproc, slcNoproc, TSqlQuoteKind(9) },
        // Commas and AND/OR change sides with the line comment next to them.
        { "a, -- c\nb", "a -- c\n, b", slcNoproc, slcNoproc, sqkNone, scmAfterComment },
        { "a -- c\n, b", "a , -- c\nb", slcNoproc, slcNoproc, sqkNone, scmBeforeComment },
        { "x=1 AND -- c\ny=2", "x = 1 -- c\nAND y = 2", slcNoproc, slcNoproc, sqkNone, scmNone, scmAfterComment },
        { "x=1 and /* c */ y=2", "x = 1 /* c */ and y = 2", slcNoproc, slcNoproc, sqkNone, scmNone, scmAfterComment },
        { "x=1 -- c\nand y=2", "X = 1 and -- c\nY = 2", slcUpperCase, slcUpperCase, sqkNone, scmNone,
            scmBeforeComment },
        { "", "" },
        { " \r\n\t ", "" },
    };
    for (const TOneLineCase &c : cases) {
        const QString sql = QString::fromUtf8(c.sql);
        EXPECT_EQ(OneLine(sql, c).toStdString(), c.expected) << c.sql;
    }
}

TEST(SqlFormatOneLine, FormatsOnlyItsRangeButWholeTokens)
{
    const QString sql = QStringLiteral("select abcdef, x");
    // The token at the end position runs past it.
    EXPECT_EQ(FormatSqlOneLine(sql, 1, 8, slcUpperCase, slcUpperCase, sqkNone, false, {}, scmNone, scmNone),
        QStringLiteral("SELECT ABCDEF"));
    EXPECT_EQ(FormatSqlOneLine(sql, 8, 16, slcNoproc, slcNoproc, sqkNone, false, {}, scmNone, scmNone),
        QStringLiteral("abcdef, x"));
    EXPECT_EQ(FormatSqlOneLine(sql, 5, 4, slcNoproc, slcNoproc, sqkNone, false, {}, scmNone, scmNone), QString());
    EXPECT_EQ(FormatSqlOneLine(sql, -3, 999, slcNoproc, slcNoproc, sqkNone, false, {}, scmNone, scmNone), sql);
}

TEST(SqlFormatOneLine, KeywordsFollowTheCurrentList)
{
    const TKeywordListGuard guard;
    const TOneLineCase c { "", "" };
    EXPECT_EQ(OneLine(QStringLiteral("COUNT(*)"), c), QStringLiteral("COUNT(*)"));
    QStringList words = GetReservedWords().Words();
    words << QStringLiteral("count");
    GetReservedWords().Assign(words);
    EXPECT_EQ(OneLine(QStringLiteral("COUNT(*)"), c), QStringLiteral("COUNT (*)"));
}

TEST(SqlFormatOneLine, BackslashAndDollarQuotesFollowTheConnection)
{
    const auto format = [](const QString &sql, TSqlQuoteRules rules) {
        return FormatSqlOneLine(
            sql, 1, int(sql.size()), slcUpperCase, slcUpperCase, sqkDoubleQuote, false, rules, scmNone, scmNone);
    };
    // Only MySQL reads the backslash as an escape: elsewhere the literal ends
    // at the quote after it.
    EXPECT_EQ(format(QStringLiteral("x='a\\'b'"), TSqlQuoteRules(true)), QStringLiteral("X = 'a\\'b'"));
    EXPECT_EQ(format(QStringLiteral("x='a\\' or'"), TSqlQuoteRules(false)), QStringLiteral("X = 'a\\' OR '"));
    // A PostgreSQL function body is copied as it stands: no case, no quoting.
    const QString body = QStringLiteral("$$ begin  return 顧客; end $$");
    EXPECT_EQ(format(QStringLiteral("as ") + body + QStringLiteral(" language sql"), TSqlQuoteRules(false, true)),
        QStringLiteral("AS ") + body + QStringLiteral(" LANGUAGE SQL"));
}
