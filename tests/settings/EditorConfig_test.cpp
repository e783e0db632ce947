/*
 * Checks how the settings for an edited file are gathered from .editorconfig files, and how a
 * numeric range becomes a regular expression. The first test writes small folder trees, asks
 * TEditorConfig for the settings of a path and compares them as one line of text. The other two
 * call RangeToRegex directly, first for the exact pattern, then for what it matches. The subjects
 * meet in section globs, which may contain a range such as {1..3}.
 */
#include "core/VelqError.h"
#include "settings/EditorConfig.h"
#include "settings/RangeRegex.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace {

// Puts the settings into one line, with "-" for a value that is not set, so that a single
// comparison covers them and a failure shows them together.
QString Summary(const TEditorConfig &c)
{
    const auto num = [](const TEditorConfigValueInteger &v) {
        return v.None ? QStringLiteral("-") : QString::number(v.Value);
    };
    const auto flag = [](const TEditorConfigValueBoolean &v) {
        return v.None ? QStringLiteral("-") : v.Value ? QStringLiteral("true") : QStringLiteral("false");
    };
    // Indexed by the enum values, so the entries must keep the order of the enumerators, with the
    // unset one at 0.
    const char *styles[] = { "-", "tab", "space" };
    const char *eols[] = { "-", "lf", "cr", "crlf" };
    return QStringLiteral("style=%1 size=%2 tab=%3 eol=%4 charset=%5 trim=%6 final=%7")
        .arg(QLatin1String(styles[c.IndentStyle]), num(c.IndentSize), num(c.TabWidth), QLatin1String(eols[c.EndOfLine]),
            c.Charset.None ? QStringLiteral("-") : c.Charset.Value, flag(c.TrimTrailingWhitespace),
            flag(c.InsertFinalNewline));
}

const QString kUnset = QStringLiteral("style=- size=- tab=- eol=- charset=- trim=- final=-");

struct TFile
{
    // Relative to the temporary folder of the case. The path "in/.editorconfig/x" turns
    // .editorconfig itself into a folder, which cannot be read as a file.
    const char *path;
    const char *text;
};

struct TConfigCase
{
    const char *name;
    std::vector<TFile> files;
    // The edited files are only named and not created; the result comes from the path and the
    // .editorconfig files.
    std::vector<std::pair<const char *, const char *>> expected; // edited file -> summary (empty: unset)
};

TEST(EditorConfig, MergesTheFilesOfEveryFolderUpToTheRoot)
{
    // Each case that writes files marks its outermost one as root, which keeps files above the
    // temporary folder out of the result. With the anchored globs, sub/b.sql fits two sections and
    // gets tab 7 from one and size 1 from the other. With the unconvertible ones, f2.sql keeps tab
    // 3: the reversed range, the oversized number and the reversed set drop only their own
    // sections.
    const std::vector<TConfigCase> cases = {
        { "no file anywhere", {}, { { "a.sql", "" } } },
        { "nearer file wins per extension",
            { { ".editorconfig", "root = true\n[*]\nindent_size = 4\n" },
                { "in/.editorconfig", "[*.sql]\nindent_size = 2\n" } },
            { { "in/a.sql", "style=- size=2 tab=- eol=- charset=- trim=- final=-" },
                { "in/a.txt", "style=- size=4 tab=- eol=- charset=- trim=- final=-" } } },
        { "root with blanks stops the walk",
            { { ".editorconfig", "root = true\n[*]\nindent_size = 4\n" },
                { "in/.editorconfig", "  root  =  TRUE  \n[*]\ntab_width = 3\n" } },
            { { "in/a.sql", "style=- size=- tab=3 eol=- charset=- trim=- final=-" } } },
        { "brace alternatives ignore case", { { ".editorconfig", "root=true\n[*.{sql,txt}]\nend_of_line = CRLF\n" } },
            { { "a.sql", "style=- size=- tab=- eol=crlf charset=- trim=- final=-" },
                { "b.TXT", "style=- size=- tab=- eol=crlf charset=- trim=- final=-" }, { "c.sql.bak", "" } } },
        { "numeric range with leading zeros",
            { { ".editorconfig", "root=true\n[file{1..3}.sql]\ninsert_final_newline = true\n" } },
            { { "file2.sql", "style=- size=- tab=- eol=- charset=- trim=- final=true" },
                { "file02.sql", "style=- size=- tab=- eol=- charset=- trim=- final=true" }, { "file4.sql", "" } } },
        { "bracket sets", { { ".editorconfig", "root=true\n[[ab].sql]\ntab_width = 2\n[[!ab].sql]\ntab_width = 8\n" } },
            { { "a.sql", "style=- size=- tab=2 eol=- charset=- trim=- final=-" },
                { "c.sql", "style=- size=- tab=8 eol=- charset=- trim=- final=-" } } },
        { "values kept, refused or unset",
            { { ".editorconfig",
                "root=true\n[*]\nindent_size = tab\nindent_style = TAB\ncharset = UTF-8\ntab_width = -2\n"
                "trim_trailing_whitespace = yes\nend_of_line = nl\n# comment\n; comment\nno equals sign\n" } },
            { { "a.sql", "style=tab size=- tab=- eol=- charset=UTF-8 trim=- final=-" } } },
        { "preamble never applies",
            { { ".editorconfig", "root=true\nindent_size = 8\n[*]\ntab_width = 2\n" },
                { "in/.editorconfig", "indent_style = space\n" } },
            { { "in/a.sql", "style=- size=- tab=2 eol=- charset=- trim=- final=-" } } },
        { "unclosed bracket is literal",
            { { ".editorconfig", "root=true\n[a[b.sql]\ntab_width = 5\n[{x]\ntab_width = 6\n" } },
            { { "a[b.sql", "style=- size=- tab=5 eol=- charset=- trim=- final=-" }, { "ab.sql", "" } } },
        { "glob with a slash is anchored at its file's folder",
            { { ".editorconfig", "root=true\n[/sub/*.sql]\ntab_width = 7\n[sub/b.sql]\nindent_size = 1\n" } },
            { { "sub/a.sql", "style=- size=- tab=7 eol=- charset=- trim=- final=-" },
                { "sub/b.sql", "style=- size=1 tab=7 eol=- charset=- trim=- final=-" }, { "x/sub/a.sql", "" } } },
        { "unconvertible globs are skipped",
            { { ".editorconfig",
                "root=true\n[*]\ntab_width = 3\n[f{3..1}.sql]\ntab_width = 4\n[f{1..99999999999999999999}.sql]\n"
                "tab_width = 5\n[[z-a].sql]\ntab_width = 6\n" } },
            { { "f2.sql", "style=- size=- tab=3 eol=- charset=- trim=- final=-" } } },
        { "unreadable file is skipped",
            { { ".editorconfig", "root=true\n[*]\ntab_width = 3\n" }, { "in/.editorconfig/x", "" } },
            { { "in/a.sql", "style=- size=- tab=3 eol=- charset=- trim=- final=-" } } },
    };
    for (const TConfigCase &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        ASSERT_TRUE(tmp.isValid());
        const QString root = tmp.path() + u'/';
        for (const TFile &f : c.files) {
            const QString path = root + QString::fromUtf8(f.path);
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(f.text);
        }
        for (const auto &[edited, summary] : c.expected) {
            SCOPED_TRACE(edited);
            const auto config = TEditorConfig::CreateEditorConfig(root + QString::fromUtf8(edited));
            // An empty expected text, recognised by its first character, stands for kUnset.
            EXPECT_EQ(Summary(*config), *summary ? QString::fromUtf8(summary) : kUnset);
        }
    }
}

TEST(EditorConfig, RangeToRegexWritesTheShortestAlternatives)
{
    // With true each alternative starts with 0*, so that 02 counts as 2.
    EXPECT_EQ(RangeToRegex(1, 3, true), QStringLiteral("0*[1-3]"));
    EXPECT_EQ(RangeToRegex(1, 10, true), QStringLiteral("0*[1-9]|0*10"));
    // The range is split at zero, and the negative part is written as its magnitudes, 1 to 3,
    // behind a minus sign.
    EXPECT_EQ(RangeToRegex(-3, 3, true), QStringLiteral("-0*[1-3]|0*[0-3]"));
    // Split into 10 to 19 and 20 to 99, with the last digit free in both.
    EXPECT_EQ(RangeToRegex(10, 99, false), QStringLiteral("1\\d|[2-9]\\d"));
    EXPECT_EQ(RangeToRegex(-5, -2, false), QStringLiteral("-[2-5]"));
    EXPECT_EQ(RangeToRegex(0, 0, false), QStringLiteral("0"));
    EXPECT_THROW(RangeToRegex(3, 1, false), EConvertError);
}

TEST(EditorConfig, RangeToRegexMatchesExactlyTheRange)
{
    const std::pair<int, int> ranges[]
        = { { -25, 130 }, { 7, 7 }, { 0, 1000 }, { -1000, -1 }, { 19, 201 }, { -99, 99 } };
    for (const auto &[lo, hi] : ranges) {
        SCOPED_TRACE(std::to_string(lo) + ".." + std::to_string(hi));
        // The group is needed because the pattern is a list of alternatives: without it ^ would
        // bind only to the first and $ only to the last.
        const QRegularExpression re(QStringLiteral("^(%1)$").arg(RangeToRegex(lo, hi, false)));
        // Goes 200 beyond the widest bounds, -1000 and 1000, so that a pattern matching too much
        // is caught as well.
        for (int n = -1200; n <= 1200; ++n)
            ASSERT_EQ(re.match(QString::number(n)).hasMatch(), n >= lo && n <= hi) << n;
    }
    // The magnitude of the smallest qint64, 9223372036854775808, is one more than the largest
    // value, so it cannot be had by plain negation. The same digits without the minus sign lie
    // outside the range and must not match.
    const qint64 min = std::numeric_limits<qint64>::min();
    const qint64 max = std::numeric_limits<qint64>::max();
    const QRegularExpression all(QStringLiteral("^(%1)$").arg(RangeToRegex(min, max, false)));
    for (const qint64 n : { min, qint64(-1), qint64(0), max })
        EXPECT_TRUE(all.match(QString::number(n)).hasMatch()) << n;
    EXPECT_FALSE(all.match(QStringLiteral("9223372036854775808")).hasMatch());
}

} // namespace
