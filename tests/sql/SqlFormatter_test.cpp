/*
 * Checks FormatSqlText in three ways: exact layouts for small statements, properties that must
 * hold for whole scripts, and survival on broken or random input. Every call goes through Format,
 * which applies a case's edit to default options. TokenStream reduces a text to its tokens, so
 * that source and result can be compared whatever their white space. Exact layouts are written as
 * lists of lines that Joined puts together in the form the formatter returns.
 */
#include "sql/SqlFormatter.h"
#include "sql/SqlScanner.h"
#include "sql/WidthSupport.h"
#include "support/TestData.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

namespace {

using TOptionsEdit = std::function<void(TSqlFormatOptions &)>;

// One statement with its expected layout. The name only labels a failure, and an empty edit means
// default options.
struct TGoldenCase
{
    const char *name;
    const char *sql;
    TOptionsEdit edit;
    // Without line breaks, which Joined adds. Blanks at the end of a line are part of the
    // expectation.
    std::vector<const char *> lines;
};

// Compared as UTF-8 so that a failure shows readable text.
std::string Joined(const std::vector<const char *> &lines)
{
    std::string s;
    for (size_t i = 0; i < lines.size(); ++i)
        s += (i > 0 ? "\r\n" : "") + std::string(lines[i]);
    // Lines are separated by \r\n, but the result ends in a single \r. An empty text therefore
    // formats to just "\r", which the cases write as one empty line.
    return s + '\r';
}

QString Format(const QString &sql, const TOptionsEdit &edit = {})
{
    TSqlFormatOptions options;
    // An empty std::function throws when called, so the default argument has to be tested for.
    if (edit)
        edit(options);
    // Handed over by address, so it has to live until FormatSqlText returns.
    const TWidthSupport width(false);
    return FormatSqlText(sql, options, 0, &width);
}

// The tokens of a text as the scanners see them, white space dropped and
// comments trimmed: what formatting must not change.
std::string TokenStream(const QString &sql)
{
    QStringList tokens;
    const int n = int(sql.size());
    // Positions count from 1 as in the scanner functions, so n is the last character and n + 1 the
    // end.
    int p = 1;
    while (p <= n) {
        const QChar c = SqlCharAt(sql, p);
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
            ++p;
            continue;
        }
        // Start of the next token, one past the end of this one. The loop only moves on because
        // each scanner returns a position beyond p.
        int q;
        // Comments are recognised here, before the general token scanner gets to see their first
        // character.
        if (c == u'-' && SqlCharAt(sql, p + 1) == u'-')
            q = SkipLineComment(sql, p);
        else if (c == u'/' && SqlCharAt(sql, p + 1) == u'*')
            q = SkipBlockComment(sql, p);
        else
            q = qMin(GetSqlTokenEnd(sql, p, false, TSqlQuoteRules()), n + 1);
        // Trimming drops the blanks or line break a comment token may carry at its edges, which
        // formatting is free to change.
        tokens << SqlCopy(sql, p, q - p).trimmed();
        p = q;
    }
    // The separator keeps "a b" and "ab" apart, so a lost blank between two words shows as a
    // difference.
    return tokens.join(u'\n').toStdString();
}

// A file that can't be opened gives the same empty text as an empty file; the caller has to treat
// both as a failure.
QString ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST(SqlFormatter, LaysOutTheGoldenCases)
{
    // Commas and AND/OR are switched together: both then end a line instead of starting the next
    // one.
    const auto commasAfter = [](TSqlFormatOptions &o) {
        o.m_bCommaAfter = o.m_bAndOrAfter = true;
    };
    const auto doubleIndent = [](TSqlFormatOptions &o) {
        o.m_bSelectDoubleIndent = true;
    };
    const auto onAtLineEnd = [](TSqlFormatOptions &o) {
        o.m_bJoinOnLineEnd = true;
    };
    // With -1 a line comment gets a line of its own instead of being moved out to a column.
    const auto commentOwnLine = [](TSqlFormatOptions &o) {
        o.m_nLineCommentColumn = -1;
    };
    // Lines up the AS of all select items behind the longest expression. The first item is
    // indented two further, to stand level with the names after ", ".
    const auto align = [](TSqlFormatOptions &o) {
        o.m_bAlignColumn = true;
    };
    const auto tabs = [](TSqlFormatOptions &o) {
        o.m_bIndentTab = true;
    };

    // A blank at a line's end is kept from the source: in "a, b FROM" nothing stands between a and
    // its comma, so that line ends with "a", while the blank before FROM leaves ", b ". Some words
    // don't break a line where they usually would: the AND of BETWEEN, the FROM of IS DISTINCT
    // FROM, the comma of LIMIT. A short group stays on its line, a long subquery is broken out and
    // indented. Comments share a column whatever the length of the code before them.
    const TGoldenCase cases[] = {
        { "defaults", "SELECT a, b FROM t WHERE x = 1 AND y = 2", {},
            { "SELECT", "    a", "    , b ", "FROM", "    t ", "WHERE", "    x = 1 ", "    AND y = 2" } },
        { "commas after", "SELECT a, b FROM t WHERE x = 1 AND y = 2", commasAfter,
            { "SELECT", "    a, ", "    b ", "FROM", "    t ", "WHERE", "    x = 1 AND", "    y = 2" } },
        { "comma after, comment follows", "SELECT a, -- c\nb FROM t", commasAfter,
            { "SELECT", "    a,                                          -- c", "    b ", "FROM", "    t" } },
        { "select double indent", "SELECT a, b FROM t WHERE x = 1", doubleIndent,
            { "SELECT", "        a", "        , b ", "    FROM", "        t ", "    WHERE", "        x = 1" } },
        { "join and on", "SELECT t1.a FROM t1 LEFT OUTER JOIN t2 ON t1.id = t2.id", {},
            { "SELECT", "    t1.a ", "FROM", "    t1 ", "    LEFT OUTER JOIN t2 ", "        ON t1.id = t2.id" } },
        { "on at line end", "SELECT t1.a FROM t1 LEFT OUTER JOIN t2 ON t1.id = t2.id", onAtLineEnd,
            { "SELECT", "    t1.a ", "FROM", "    t1 ", "    LEFT OUTER JOIN t2 ON", "        t1.id = t2.id" } },
        { "natural left join", "SELECT a FROM t1 NATURAL LEFT JOIN t2", {},
            { "SELECT", "    a ", "FROM", "    t1 ", "    NATURAL LEFT JOIN t2" } },
        { "searched and simple case", "SELECT CASE WHEN a = 1 THEN 'x' ELSE 'z' END, CASE a WHEN 1 THEN 'p' END FROM t",
            {},
            { "SELECT", "    CASE ", "        WHEN a = 1 ", "            THEN 'x' ", "        ELSE 'z' ", "        END",
                "    , CASE a ", "        WHEN 1 THEN 'p' ", "        END ", "FROM", "    t" } },
        { "between", "SELECT a FROM t WHERE x BETWEEN 1 AND 2 AND y = 3", {},
            { "SELECT", "    a ", "FROM", "    t ", "WHERE", "    x BETWEEN 1 AND 2 ", "    AND y = 3" } },
        { "limit", "SELECT a FROM t LIMIT 10, 20", {},
            { "SELECT", "    a ", "FROM", "    t ", "LIMIT", "    10, 20" } },
        { "two statements", "SELECT 1 FROM a; SELECT 2 FROM b", {},
            { "SELECT", "    1 ", "FROM", "    a; ", "", "SELECT", "    2 ", "FROM", "    b" } },
        { "slash and go lines", "SELECT 1 FROM dual\n/\nSELECT name FROM sys.tables\nGO\nEXEC sp_who", {},
            { "SELECT", "    1 ", "FROM", "    dual", "/", "", "SELECT", "    name ", "FROM", "    sys.tables ", "GO",
                "", "EXEC sp_who" } },
        { "short group inline, long subquery broken out",
            "SELECT a FROM t WHERE a IN (1, 2, 3) AND b IN (SELECT id FROM other_table WHERE other_table.flag = 1)", {},
            { "SELECT", "    a ", "FROM", "    t ", "WHERE", "    a IN (1, 2, 3) ", "    AND b IN ( ", "        SELECT",
                "            id ", "        FROM", "            other_table ", "        WHERE",
                "            other_table.flag = 1", "    )" } },
        { "comment column", "SELECT a -- first\n, bb FROM t -- the table", {},
            { "SELECT", "    a                                           -- first", "    , bb ", "FROM",
                "    t                                           -- the table" } },
        { "comments on their own lines", "SELECT a -- first\n, bb FROM t -- the table", commentOwnLine,
            { "SELECT", "    a ", "    -- first", "    , bb ", "FROM", "    t ", "    -- the table" } },
        { "block comments", "SELECT a /* why */ , b FROM t /* multi\r\nline */ WHERE x = 1", {},
            { "SELECT", "    a ", "    /* why */", "    , b ", "FROM", "    t ", "    /* multi", "line */", "WHERE",
                "    x = 1" } },
        { "2-way sql directives",
            "SELECT * FROM t WHERE 1 = 1 /*IF a != null*/ AND a = /*a*/1 /*IF b*/ AND b = 2 /*END*/ /*END*/ ORDER BY "
            "id",
            {},
            { "SELECT", "    * ", "FROM", "    t ", "WHERE", "    1 = 1 ", "/*IF a != null*/", "    AND a = /*a*/1 ",
                "    /*IF b*/", "    AND b = 2 ", "    /*END*/", "/*END*/", "ORDER BY", "    id" } },
        { "percent directives", "SELECT * FROM t WHERE 1 = 1 /*%if a != null*/ AND a = /*a*/1 /*%end*/", {},
            { "SELECT", "    * ", "FROM", "    t ", "WHERE", "    1 = 1 ", "/*%if a != null*/", "    AND a = /*a*/1 ",
                "/*%end*/" } },
        { "is distinct from, within group",
            "SELECT a FROM t WHERE a IS DISTINCT FROM b AND percentile_cont(0.5) WITHIN GROUP (ORDER BY x) > 1", {},
            { "SELECT", "    a ", "FROM", "    t ", "WHERE", "    a IS DISTINCT FROM b ",
                "    AND percentile_cont(0.5) WITHIN GROUP (ORDER BY x) > 1" } },
        { "distinct stays on the select line", "SELECT DISTINCT a, b FROM t", {},
            { "SELECT DISTINCT", "    a", "    , b ", "FROM", "    t" } },
        { "aligned as", "SELECT a AS x, long_name AS y, b AS zz -- note\nFROM t", align,
            { "SELECT", "      a         AS x", "    , long_name AS y",
                "    , b         AS zz                           -- note", "FROM", "    t" } },
        { "aligned as, comments on their own lines", "SELECT a AS x, b -- note\nFROM t",
            [&](TSqlFormatOptions &o) {
                // Captured by reference, which holds because the table is used only inside this
                // function.
                align(o);
                commentOwnLine(o);
            },
            { "SELECT", "      a AS x", "    , b ", "    -- note", "FROM", "    t" } },
        { "tab indent", "SELECT a, b FROM t WHERE x = 1", tabs,
            { "SELECT", "\ta", "\t, b ", "FROM", "\tt ", "WHERE", "\tx = 1" } },
        { "update", "UPDATE t SET a = 1, b = 2 WHERE id = 3", {},
            { "UPDATE t ", "SET", "    a = 1", "    , b = 2 ", "WHERE", "    id = 3" } },
        { "insert", "INSERT INTO t (a, b) VALUES (1, 2)", {}, { "INSERT ", "INTO t(a, b) ", "VALUES (1, 2)" } },
        { "case of words", "select a from t",
            [](TSqlFormatOptions &o) {
                o.m_CaseKeyword = slcUpperCase;
                o.m_CaseIdentifier = slcUpperCase;
            },
            { "SELECT", "    A ", "FROM", "    T" } },
        { "empty text", "", {}, { "" } },
        { "white space only", " \r\n\t", {}, { "" } },
    };
    // EXPECT rather than ASSERT, so one changed layout doesn't hide the others.
    for (const TGoldenCase &c : cases)
        EXPECT_EQ(Format(QString::fromUtf8(c.sql), c.edit).toStdString(), Joined(c.lines)) << c.name;
}

TEST(SqlFormatter, BreaksLinesAtTheLineLengthByDisplayWidth)
{
    // Double-width characters fill a line twice as fast. The line is broken
    // where the white space after the literal stands, so the new line starts
    // with that blank.
    const auto length20 = [](TSqlFormatOptions &o) {
        o.m_nLineLength = 20;
    };
    EXPECT_EQ(Format(QStringLiteral("SELECT 'aaaaaaaaaaaa' || b FROM t"), length20).toStdString(),
        Joined({ "SELECT", "    'aaaaaaaaaaaa' || b ", "FROM", "    t" }));
    // The indented literal is 17 characters here against 18 above, but 28 columns wide (4 + 2
    // quotes + 11 times 2), which exceeds 20. Counting characters would leave this line unbroken.
    EXPECT_EQ(Format(QString::fromUtf8("SELECT '表示表示表示表示表示表' || b FROM t"), length20).toStdString(),
        Joined({ "SELECT", "    '表示表示表示表示表示表'", "     || b ", "FROM", "    t" }));
}

// Formatting changes only white space (with letter case unchanged, no quoting
// and comments left where they are), and formatting its own output again
// changes nothing. Checked on our corpus and, where the machine has them, on
// the SQL scripts that ship with the database servers.
TEST(SqlFormatter, KeepsTheTokenStreamAndIsStable)
{
    QStringList files {
        velqtest::TestDataPath(QStringLiteral("sql/data/FormatCorpus.sql"))
    };
    // These folders are optional. For a missing PostgreSQL folder entryList returns an empty list,
    // so the loop adds nothing.
    QStringList serverDirs { QStringLiteral("/usr/share/mysql") };
    for (const QString &version :
        QDir(QStringLiteral("/usr/share/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        serverDirs << QStringLiteral("/usr/share/postgresql/") + version;
    for (const QString &dir : serverDirs) {
        for (const char *name :
            { "information_schema.sql", "system_views.sql", "system_functions.sql", "snowball_create.sql",
                "mysql_system_tables.sql", "mysql_system_tables_data.sql", "mysql_sys_schema.sql" }) {
            // Only files that exist are added, so the check for empty text further down can't fail
            // merely because a server isn't installed.
            if (QFile::exists(dir + u'/' + QLatin1String(name)))
                files << dir + u'/' + QLatin1String(name);
        }
    }
    // Limited to options that move white space. Changing letter case, quoting names or moving
    // commas across comments would alter the tokens and break the comparison below.
    const std::pair<const char *, TOptionsEdit> variants[] = {
        { "defaults", {} },
        { "commas after",
            [](TSqlFormatOptions &o) {
                o.m_bCommaAfter = o.m_bAndOrAfter = true;
            } },
        { "double indent with tabs",
            [](TSqlFormatOptions &o) {
                o.m_bSelectDoubleIndent = true;
                o.m_bIndentTab = true;
            } },
        { "comments on own lines, on at line end",
            [](TSqlFormatOptions &o) {
                o.m_nLineCommentColumn = -1;
                o.m_bJoinOnLineEnd = true;
            } },
    };
    for (const QString &file : files) {
        const QString sql = ReadFile(file);
        // Without this an unreadable file would pass, as an empty text has the same empty token
        // stream before and after.
        ASSERT_FALSE(sql.isEmpty()) << file.toStdString();
        // Taken from the source once, since it serves as the reference for all variants.
        const std::string tokens = TokenStream(sql);
        for (const auto &[name, edit] : variants) {
            const QString once = Format(sql, edit);
            EXPECT_EQ(TokenStream(once), tokens) << file.toStdString() << ": " << name;
            // The second pass needs the same edit; other options would rightly give another
            // layout.
            EXPECT_EQ(Format(once, edit).toStdString(), once.toStdString()) << file.toStdString() << ": " << name;
        }
    }
}

TEST(SqlFormatter, FormatsBrokenInputToTheEnd)
{
    // Unclosed strings, comments and groups run to the end of the text.
    EXPECT_EQ(Format(QStringLiteral("SELECT 'abc FROM t")).toStdString(), Joined({ "SELECT", "    'abc FROM t" }));
    // The open comment swallows FROM t, so neither gets a line of its own.
    EXPECT_EQ(Format(QStringLiteral("SELECT a /* open FROM t")).toStdString(),
        Joined({ "SELECT", "    a ", "    /* open FROM t" }));
    // The group is laid out as a long subquery, and no closing parenthesis is added for the
    // missing one.
    EXPECT_EQ(
        Format(QStringLiteral("SELECT a FROM t WHERE b IN (SELECT c FROM some_table WHERE e = 1 AND f = 2 AND gg = 3"))
            .toStdString(),
        Joined({ "SELECT", "    a ", "FROM", "    t ", "WHERE", "    b IN ( ", "        SELECT", "            c ",
            "        FROM", "            some_table ", "        WHERE", "            e = 1 ", "            AND f = 2 ",
            "            AND gg = 3" }));

    // Deep nesting neither exhausts the stack nor takes quadratic time.
    const QString deep = QString(20000, u'(') + QStringLiteral("SELECT 1") + QString(20000, u')');
    // Only the tokens are compared, as the exact layout of 20000 levels is of no interest.
    EXPECT_EQ(TokenStream(Format(deep)), TokenStream(deep));

    // Seeded random scripts of SQL fragments and stray characters.
    const char *pieces[] = { "SELECT", " a", ",", " FROM", " t", " WHERE", " AND", " OR", "(", ")", "'", "\"", "[", "]",
        "`", "{", "}", "#{", "$", "--", "/*", "*/", "\n", "\r", "\t", " ", ";", "/", "\n/\n", "\nGO\n", "@", ":", "?",
        "N'", "CASE", " WHEN", " THEN", " END", " BETWEEN", " JOIN", " ON", " DISTINCT", " AS", "/*IF x*/", "/*END*/",
        "/*%end*/", "<>", "-", "表", "\xF0\x9F\x98\x80", "\\", "1.5E3", nullptr };
    // The fixed seed makes a failure repeatable from run to run with the same standard library;
    // the distribution may draw differently in another one.
    std::mt19937 rng(20240611);
    // Both bounds are inclusive, hence the - 1. The null entry at the end counts as a piece and
    // can be drawn.
    std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
    // Each element is wrapped in TOptionsEdit because the list's type can only be deduced from
    // elements of one type. The second set turns on options that reorder or rewrite tokens.
    const auto editors = { TOptionsEdit(), TOptionsEdit([](TSqlFormatOptions &o) {
                              o.m_bCommaAfter = o.m_bAndOrAfter = o.m_bMoveCommaAcrossComment = true;
                              o.m_bAlignColumn = o.m_bSemicolonOwnLine = o.m_bNoSpaceAfterComment = true;
                              o.m_QuoteKind = sqkBracket;
                              o.m_QuoteRules = TSqlQuoteRules(true, true);
                          }),
        TOptionsEdit([](TSqlFormatOptions &o) {
            o.m_bMoveCommaAcrossComment = o.m_bIndentTab = o.m_bSelectDoubleIndent = true;
            // Extreme limits: a line length of 1 and a group length of 0 leave practically nothing
            // that fits.
            o.m_nLineLength = 1;
            o.m_nGroupLength = 0;
            o.m_nLineCommentColumn = -1;
        }) };
    for (int i = 0; i < 3000; ++i) {
        QString sql;
        // From 0 to 39 pieces, so the empty script occurs too.
        const int count = int(rng() % 40);
        for (int k = 0; k < count; ++k) {
            const char *piece = pieces[pick(rng)];
            // The lone surrogate is built from a QChar, as valid UTF-8 can't express it.
            sql += piece ? QString::fromUtf8(piece) : QString(QChar(0xD83D)); // null: a lone surrogate
        }
        for (const TOptionsEdit &edit : editors) {
            // Tokens are not compared here, because two of the option sets may move commas and one
            // also quotes names. What counts is that formatting returns and finishes its text with
            // the final \r; the message shows the script that failed.
            const QString out = Format(sql, edit);
            ASSERT_TRUE(out.endsWith(u'\r')) << sql.toStdString();
        }
    }
}
