/*
 * Renders small SQL texts with SqlToHtml and compares the whole markup with strings built from the
 * expected opening tags. Html converts with four fixed styles and Pre supplies the wrapper, so a
 * test states just the spans in between. The last two tests also touch state shared by the
 * process: the reserved word list, which decides what is a keyword, and the writer that receives
 * clipboard content. Both are reset at the end of their test.
 */
#include "core/HtmlSupport.h"
#include "sql/ReservedWordList.h"
#include "sql/SqlHtml.h"

#include <gtest/gtest.h>

namespace {

// The colour value keeps red in its lowest byte, while the markup writes red first: 0x0000FF
// becomes #FF0000 in K, and 0x6BA135 becomes #35A16B in C.
const TSqlHtmlStyle kKeyword { 0x0000FF, true, false }; // red, bold
const TSqlHtmlStyle kValue { 0x008000, false, true }; // green, oblique
const TSqlHtmlStyle kSymbol { 0xFF0000, false, false }; // blue
const TSqlHtmlStyle kComment { 0x6BA135, true, true };

const char *const K = "<span style=\"color: #FF0000; font-weight:bold\">";
const char *const V = "<span style=\"color: #008000; font-style:oblique\">";
const char *const S = "<span style=\"color: #0000FF\">";
const char *const C = "<span style=\"color: #35A16B; font-weight:bold; font-style:oblique\">";
const char *const E = "</span>";

std::string Html(const char *sql, const QString &font = QStringLiteral("Noto Sans Mono"))
{
    return SqlToHtml(QString::fromUtf8(sql), font, kKeyword, kValue, kSymbol, kComment).toStdString();
}

std::string Pre(const std::string &body, const char *font = "Noto Sans Mono")
{
    return std::string("<pre style=\"font-family: ") + font + "\">\r\n" + body + "\r\n</pre>";
}

} // namespace

TEST(SqlHtml, ColoursEachClassOfToken)
{
    const std::string s = S, v = V, k = K, e = E, c = C;
    // Symbols are coloured one character at a time, so >= gives two spans, while a plain name such
    // as a gets none.
    EXPECT_EQ(Html("a >= 1"), Pre("a&#32;" + s + "&gt;" + e + s + "=" + e + "&#32;" + v + "1" + e));
    EXPECT_EQ(Html("in ('a', 'b')"),
        Pre(k + "in" + e + "&#32;" + s + "(" + e + v + "'a'" + e + s + "," + e + "&#32;" + v + "'b'" + e + s + ")"
            + e));
    EXPECT_EQ(Html("N'abc' n'x y' \"Col\" 1.5E3"),
        Pre(v + "N'abc'" + e + "&#32;" + v + "n'x&#32;y'" + e + "&#32;\"Col\"&#32;" + v + "1.5E3" + e));
    EXPECT_EQ(Html("/* a<b */x"), Pre(c + "/*&#32;a&lt;b&#32;*/" + e + "x"));
    // A line comment's span stops before its line break; the next line
    // still starts on a line of its own, whichever break the text uses.
    EXPECT_EQ(Html("x -- c  \r\nFROM"), Pre("x&#32;" + c + "--&#32;c" + e + "<br>" + k + "FROM" + e));
    EXPECT_EQ(Html("x -- c\nFROM"), Pre("x&#32;" + c + "--&#32;c" + e + "<br>" + k + "FROM" + e));
    EXPECT_EQ(Html("-- end"), Pre(c + "--&#32;end" + e));
    EXPECT_EQ(Html("顧客 & 'open"), Pre("顧客&#32;" + s + "&amp;" + e + "&#32;" + v + "'open" + e));
}

TEST(SqlHtml, UnclosedPiecesRunToTheEnd)
{
    const std::string v = V, c = C, e = E;
    EXPECT_EQ(Html("'abc"), Pre(v + "'abc" + e));
    EXPECT_EQ(Html("N'"), Pre(v + "N'" + e));
    EXPECT_EQ(Html("/* x"), Pre(c + "/*&#32;x" + e));
    EXPECT_EQ(Html("\"x"), Pre("\"x"));
}

TEST(SqlHtml, EmptyFontGivesMonospace)
{
    EXPECT_EQ(Html("", QString()), Pre("", "monospace"));
}

TEST(SqlHtml, KeywordsFollowTheCurrentList)
{
    const std::string k = K, e = E;
    EXPECT_EQ(Html("count"), Pre("count"));
    QStringList words = GetReservedWords().Words();
    words << QStringLiteral("COUNT");
    // The list is shared with other tests, so the built-in words must come back at the end.
    // EXPECT_EQ lets the test go on after a mismatch, and the reset is still reached.
    GetReservedWords().Assign(words);
    EXPECT_EQ(Html("count"), Pre(k + "count" + e));
    GetReservedWords().ResetToBuiltIn();
}

TEST(SqlHtml, CopyPutsHtmlAndPlainTextOnTheClipboard)
{
    QString html, plain;
    SetHtmlClipboardWriter([&](const QString &h, const QString &p) {
        html = h;
        plain = p;
    });
    CopySqlAsHtml(QStringLiteral("select 1"), QString(), kKeyword, kValue, kSymbol, kComment);
    // The writer holds references to html and plain, so it is replaced before these locals go out
    // of scope.
    SetHtmlClipboardWriter({});
    EXPECT_EQ(plain, QStringLiteral("select 1"));
    EXPECT_EQ(html, SqlToHtml(QStringLiteral("select 1"), QString(), kKeyword, kValue, kSymbol, kComment));
}
