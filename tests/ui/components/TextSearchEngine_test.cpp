/*
 * Runs the plain and the regular-expression search engines through one shared interface. A table
 * sets pattern and choices, searches a line and compares the spans found; further tests cover
 * invalid patterns, replacement templates and how a search option picks its engine. An engine
 * keeps the results of its last search, and Replace works on those, so FindAll must come first.
 */
#include "ui/components/SearchOption.h"
#include "ui/components/TextSearchEngine.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using TSpans = std::vector<std::pair<int, int>>;

// Collects the engine's stored results as pairs of position and length. Positions count from 1: in
// "select id" seven characters precede the match, so it is { 8, 2 }.
TSpans FindAll(TTextSearchEngine &engine, const QString &sLine)
{
    TSpans spans;
    const int nCount = engine.FindAll(sLine);
    for (int i = 0; i < nCount; ++i)
        spans.emplace_back(engine.Results(i), engine.Lengths(i));
    return spans;
}

} // namespace

TEST(TextSearchEngine, FindsEveryMatchOfALineByTheChoices)
{
    struct Case
    {
        bool bRegex;
        const char *sPattern;
        bool bWholeWords;
        bool bMatchCase;
        const char *sLine;
        TSpans Expected;
    };
    // Whole words are bounded by the characters around the match: the underscore rules out id_x
    // and t4_, the y rules out the middle "(x)", and 示 rules out the second 表. For "aa" in "aaaaa"
    // the search resumes after each match, so the fifth letter stays unmatched.
    const Case cases[] = {
        { false, "id", false, false, "select id, ID, uid from t", { { 8, 2 }, { 12, 2 }, { 17, 2 } } },
        { false, "id", false, true, "select id, ID, uid from t", { { 8, 2 }, { 17, 2 } } },
        { false, "id", true, false, "select id, ID, uid, id_x from t", { { 8, 2 }, { 12, 2 } } },
        // Regular-expression characters are plain text to the plain engine.
        { false, "a.b", false, false, "a.b axb a.b", { { 1, 3 }, { 9, 3 } } },
        { false, "(x)", true, false, "(x) y(x) (x)", { { 1, 3 }, { 10, 3 } } },
        { false, "", false, false, "anything", {} },
        { true, "a.b", false, false, "a.b axb", { { 1, 3 }, { 5, 3 } } },
        { true, "t[0-9]+", true, false, "t1 T22 xt3 t4_", { { 1, 2 }, { 4, 3 } } },
        { true, "t[0-9]+", false, true, "t1 T22 xt3", { { 1, 2 }, { 9, 2 } } },
        // Empty matches are not matches; several on one line, non-overlapping.
        { true, "x*", false, false, "axxbx", { { 2, 2 }, { 5, 1 } } },
        { true, "aa", false, false, "aaaaa", { { 1, 2 }, { 3, 2 } } },
        { false, "表", true, false, "表 表示 表", { { 1, 1 }, { 6, 1 } } },
    };
    TPlainTextSearch plain;
    TRegexTextSearch regex;
    for (const Case &c : cases) {
        TTextSearchEngine &engine = c.bRegex ? static_cast<TTextSearchEngine &>(regex) : plain;
        // The two engines serve all cases in turn, so each case sets the pattern and both choices
        // anew.
        engine.SetPattern(QString::fromUtf8(c.sPattern));
        engine.SetWholeWords(c.bWholeWords);
        engine.SetMatchCase(c.bMatchCase);
        EXPECT_EQ(FindAll(engine, QString::fromUtf8(c.sLine)), c.Expected) << c.sPattern << " in " << c.sLine;
    }
}

TEST(TextSearchEngine, InvalidRegularExpressionRaisesNamingIt)
{
    TRegexTextSearch regex;
    regex.SetPattern(QStringLiteral("a(b"));
    try {
        // The error comes from searching and not from setting the pattern, which stands outside
        // the try block.
        regex.FindAll(QStringLiteral("a(b"));
        FAIL() << "no error";
    } catch (const ESearchError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("\"a(b\""))) << e.what();
    }
    // A failed search leaves no results behind.
    EXPECT_EQ(regex.ResultCount(), 0);
    // The same text is fine for the plain engine.
    TPlainTextSearch plain;
    plain.SetPattern(QStringLiteral("a(b"));
    EXPECT_EQ(plain.FindAll(QStringLiteral("xa(b")), 1);
}

TEST(TextSearchEngine, ReplacementNamesGroupsOnlyForRegularExpressions)
{
    TRegexTextSearch regex;
    regex.SetPattern(QStringLiteral("(\\w+)=(\\d+)"));
    // Replace takes an index from 0, so the calls below with 1 work on the second match, bb=22.
    ASSERT_EQ(regex.FindAll(QStringLiteral("a=1, bb=22")), 2);
    // "$&" is the whole match and a backslash escapes "$" or itself. A group that does not exist,
    // $9, becomes empty, whereas "${x}" and "\q" are left as written, hence the two spaces in the
    // last result.
    const std::pair<const char *, const char *> cases[] = {
        { "$2=$1", "22=bb" },
        { "[$&]", "[bb=22]" },
        { "${1}${2}", "bb22" },
        { "\\$1\\\\x", "$1\\x" },
        { "$1\\n$2\\t", "bb\n22\t" },
        { "${x} $9 \\q", "${x}  \\q" },
    };
    for (const auto &[sReplacement, sExpected] : cases)
        EXPECT_EQ(regex.Replace(1, QString::fromUtf8(sReplacement)), QString::fromUtf8(sExpected)) << sReplacement;

    TPlainTextSearch plain;
    plain.SetPattern(QStringLiteral("a"));
    ASSERT_EQ(plain.FindAll(QStringLiteral("a")), 1);
    // The plain engine inserts the replacement verbatim, "$1" and "\n" included.
    EXPECT_EQ(plain.Replace(0, QStringLiteral("$1\\n")), QStringLiteral("$1\\n"));
}

TEST(SearchOption, RegularExpressionChoosesTheSharedEngine)
{
    TSearchOption option;
    TSearchOption other;
    TTextSearchEngine &plain = option.SearchEngine();
    EXPECT_FALSE(plain.IsRegularExpression());
    option.SetRegularExpression(true);
    TTextSearchEngine &regex = option.SearchEngine();
    EXPECT_TRUE(regex.IsRegularExpression());
    option.SetRegularExpression(false);
    // Comparing addresses shows that switching back returns the same object. As options share
    // their engines, pattern and choices set through one option are also seen through another.
    EXPECT_EQ(&option.SearchEngine(), &plain);
    other.SetRegularExpression(true);
    EXPECT_EQ(&other.SearchEngine(), &regex);
}
