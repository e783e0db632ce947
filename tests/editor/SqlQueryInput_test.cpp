/*
 * Checks the text decisions behind typing in the SQL editor: keyword uppercasing, string
 * detection, unindenting, number periods, popup captions and pane height. The functions take plain
 * strings and numbers, so the tables below state the rules by caret column without building an
 * editor. Columns count from 0 and name the gap left of the character at that index.
 */
#include "editor/SqlQueryInput.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace SqlQueryInput;

TEST(SqlQueryInput, KeywordTriggersAreSpaceAndPunctuationOnly)
{
    // Semicolon, comparison signs and tab do not trigger, so the set is narrower than "whatever
    // ends a word".
    for (const QChar ch : QStringLiteral(" !\"#%&'()*+,-./[\\]^{|}~"))
        EXPECT_TRUE(UppercasesKeywordBefore(ch)) << int(ch.unicode());
    for (const QChar ch : QStringLiteral("$_`09aZ:;<=>?@\t\x3042"))
        EXPECT_FALSE(UppercasesKeywordBefore(ch)) << int(ch.unicode());
}

TEST(SqlQueryInput, CaretLeftKeywordIsAReservedWordEndingAtTheCaret)
{
    struct Case
    {
        QString sLine;
        int nCol;
        int nStart;
    };
    // The result is the column where the word starts, or -1. In "  x from" the caret at 8 follows
    // the last letter and the word starts at 4.
    const Case cases[] = {
        { QStringLiteral("select"), 6, 0 },
        { QStringLiteral("  x from"), 8, 4 },
        { QStringLiteral("select"), 3, -1 }, // the caret inside the word
        { QStringLiteral("emp"), 3, -1 }, // no reserved word
        { QStringLiteral("select$"), 7, -1 }, // one token with the dollar sign
        { QStringLiteral("'a select"), 9, -1 }, // the string runs to the line end
        { QString(), 0, -1 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(CaretLeftKeywordStart(c.sLine, c.nCol), c.nStart) << c.sLine.toStdString() << " " << c.nCol;
}

TEST(SqlQueryInput, StringStateCountsQuotesUpToTheCaret)
{
    // The second text shows that a line break does not close a string: the quote before a is still
    // open at the end.
    EXPECT_FALSE(InsideStringLiteral(u"select 'a' from"));
    EXPECT_TRUE(InsideStringLiteral(u"select 'a\nb from"));
    EXPECT_FALSE(InsideStringLiteral(u"select \"it's\" from")); // a quote inside a quoted name
    EXPECT_TRUE(InsideStringLiteral(u"select '\"x")); // a double quote inside a string
}

TEST(SqlQueryInput, SpaceUnindentReturnsToTheLastTabStop)
{
    struct Case
    {
        QString sLine;
        int nCol;
        int nCount;
    };
    // With tab width 4, column 6 goes back to 4 and removes 2 spaces, while column 4 goes back to
    // 0 and removes 4. In "a   b" the stop is also 0, but just 3 spaces lie before the caret.
    const Case cases[] = {
        { QStringLiteral("      x"), 6, 2 },
        { QStringLiteral("    x"), 4, 4 },
        { QStringLiteral("     x"), 5, 1 },
        { QStringLiteral("ab  x"), 4, 2 }, // stops at the text
        { QStringLiteral("a   b"), 4, 3 },
        { QStringLiteral("ab"), 2, 0 }, // no space left of the caret
        { QStringLiteral("  "), 0, 0 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(SpaceUnindentCount(c.sLine, c.nCol, 4), c.nCount) << c.sLine.toStdString() << " " << c.nCol;
}

TEST(SqlQueryInput, PeriodAfterADigitBelongsToTheNumber)
{
    // The token list runs leftwards from the caret, so the period comes first and the token before
    // it second. With the order swapped the answer is false.
    EXPECT_TRUE(PeriodBelongsToNumber({ QStringLiteral("."), QStringLiteral("1") }));
    EXPECT_FALSE(PeriodBelongsToNumber({ QStringLiteral("."), QStringLiteral("t1") }));
    EXPECT_FALSE(PeriodBelongsToNumber({ QStringLiteral(".") }));
    EXPECT_FALSE(PeriodBelongsToNumber({ QStringLiteral("1"), QStringLiteral(".") }));
}

TEST(SqlQueryInput, PopupTexts)
{
    // The 25 letters are cut to 20 before the ellipsis is added; a short word stays whole, and an
    // empty one gets the general caption.
    EXPECT_EQ(OpenAsTableCaption(QStringLiteral("abcdefghijklmnopqrstuvwxy")),
        QStringLiteral("abcdefghijklmnopqrst… をテーブルとして開く"));
    EXPECT_EQ(OpenAsTableCaption(QStringLiteral("emp")), QStringLiteral("emp をテーブルとして開く"));
    EXPECT_EQ(OpenAsTableCaption(QString()), QStringLiteral("キャレット位置の単語をテーブルとして開く"));

    // The star marks the place of an alias: "*id" becomes "t.id", or plain "id" when the alias is
    // empty.
    const QString sColumns = AllColumnsText({ QStringLiteral("id"), QStringLiteral("name") });
    EXPECT_EQ(sColumns, QStringLiteral("*id, *name"));
    EXPECT_EQ(ApplyTableAlias(sColumns, QStringLiteral("t")), QStringLiteral("t.id, t.name"));
    EXPECT_EQ(ApplyTableAlias(sColumns, QString()), QStringLiteral("id, name"));
}

TEST(SqlQueryInput, EditorPaneShrinksWithTheSqlPane)
{
    // The pane keeps 50 free: 200 - 50 = 150 is less than the present 180, so it shrinks. For 300
    // the 250 available exceeds 180, and -1 means no change.
    EXPECT_EQ(ResizedEditorPaneHeight(200, 180), 150);
    EXPECT_EQ(ResizedEditorPaneHeight(55, 180), -1); // 5 is not above 10
    EXPECT_EQ(ResizedEditorPaneHeight(300, 180), -1); // room enough
}
