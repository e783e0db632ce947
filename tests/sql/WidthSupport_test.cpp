/*
 * Checks cell counting for text of narrow, wide and ambiguous characters, once with ambiguous ones
 * narrow and once with them wide, then checks which locales choose wide.
 */
#include "sql/WidthSupport.h"

#include <gtest/gtest.h>

TEST(WidthSupport, CountsCellsByEastAsianWidth)
{
    struct Case
    {
        const char *text;
        int narrowLocale, japaneseLocale;
    };
    const Case cases[] = {
        { "", 0, 0 },
        { "select a", 8, 8 },
        { "表示名", 6, 6 }, // W
        { "ＡＢ", 4, 4 }, // F
        { "ｱｲｳ", 3, 3 }, // half-width katakana: H
        { "○①Α", 3, 6 }, // A: depends on the reader
        { "\xF0\x9F\x98\x80", 2, 2 }, // U+1F600 as a surrogate pair: W
        { "a\tb", 3, 3 },
        { "SELECT 顧客名 -- ①", 18, 19 },
    };
    // The flag decides the ambiguous class alone: the last case has 6 letters, 3 spaces, 2 dashes
    // and 3 wide characters, 17 cells, plus ① as one or two, so 18 or 19.
    const TWidthSupport narrow(false), japanese(true);
    for (const Case &c : cases) {
        const QString s = QString::fromUtf8(c.text);
        EXPECT_EQ(narrow.Width(s), c.narrowLocale) << c.text;
        EXPECT_EQ(japanese.Width(s), c.japaneseLocale) << c.text;
    }
    // A lone surrogate is a broken character, still one cell.
    EXPECT_EQ(narrow.Width(QString(QChar(0xD83D))), 1);
    // A low half before a high half forms no pair, so each counts as one cell.
    EXPECT_EQ(narrow.Width(QString(QChar(0xDE00)) + QChar(0xD83D)), 2);
}

TEST(WidthSupport, AmbiguousWidthFollowsTheLocale)
{
    EXPECT_TRUE(IsAmbiguousWideLocale(QLocale(QLocale::Japanese, QLocale::Japan)));
    EXPECT_TRUE(IsAmbiguousWideLocale(QLocale::c()));
    EXPECT_FALSE(IsAmbiguousWideLocale(QLocale(QLocale::English, QLocale::UnitedStates)));
    EXPECT_FALSE(IsAmbiguousWideLocale(QLocale(QLocale::Chinese, QLocale::China)));
    EXPECT_EQ(GetWidthSupport().AmbiguousWide(), IsAmbiguousWideLocale(QLocale::system()));
    EXPECT_EQ(GetWidthSupport().Width(QString::fromUtf8("表示名")), 6);
}
