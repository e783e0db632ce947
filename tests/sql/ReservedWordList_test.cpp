/*
 * Checks the reserved word list and the small word classifiers that go with it. The list tests
 * compare the shared instance with the built-in words, then load a separate instance from a
 * keyword file and reset it, so the shared one is not changed. The classifier test runs a table of
 * words through two identifier checks and tries a digit check on single values.
 */
#include "sql/ReservedWordList.h"
#include "sql/SqlIdentifier.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

TEST(ReservedWordList, HoldsTheBuiltInWordsSortedAndFindsThemInAnyCase)
{
    const QStringList &builtIn = TReservedWordList::BuiltInWords();
    // A failed size check ends the test here, because first() and last() below need a list that
    // isn't empty.
    ASSERT_EQ(builtIn.size(), 326);
    EXPECT_EQ(builtIn.first(), QStringLiteral("ABSOLUTE"));
    EXPECT_EQ(builtIn.last(), QStringLiteral("ZONE"));

    // The documented order is already the list's sort order, so the shared
    // list holds exactly those words in that order.
    const TReservedWordList &words = GetReservedWords();
    // Both calls must return the same object, so a reference kept by a caller stays the shared
    // list.
    EXPECT_EQ(&words, &GetReservedWords());
    EXPECT_EQ(words.Words(), builtIn);
    EXPECT_TRUE(std::is_sorted(builtIn.cbegin(), builtIn.cend()));

    for (const char16_t *w : { u"select", u"Select", u"SELECT", u"end-exec", u"current_date" })
        EXPECT_GE(words.IndexOf(w), 0) << QString::fromUtf16(w).toStdString();
    EXPECT_LT(words.IndexOf(u"CURRENT"), words.IndexOf(u"CURRENT_DATE"));
    // Lookup matches whole words: SELECTS begins with a listed word but still gives -1, as the
    // empty string does.
    EXPECT_EQ(words.IndexOf(u"SELECTS"), -1);
    EXPECT_EQ(words.IndexOf(u""), -1);
}

TEST(ReservedWordList, ReplacesItsContentsFromAKeywordFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("keywords.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The bytes hold a byte-order mark, a blank line, a padded duplicate of "select" in another
    // case and a UTF-8 word. Loading must drop the mark and the blank line, trim, convert to upper
    // case, merge duplicates and sort, which leaves four words.
    file.write("\xEF\xBB\xBFselect\r\nqualify\r\n\r\n  Select  \r\nzzz_last\r\n\xE8\xA1\xA8\r\n");
    file.close();

    TReservedWordList words;
    ASSERT_TRUE(words.LoadFromFile(path));
    EXPECT_EQ(words.Words(), (QStringList { "QUALIFY", "SELECT", "ZZZ_LAST", QStringLiteral("表") }));
    EXPECT_TRUE(words.Contains(u"Qualify"));
    EXPECT_FALSE(words.Contains(u"FROM"));

    // A load that fails returns false and must leave the four words from the earlier load in
    // place.
    EXPECT_FALSE(words.LoadFromFile(dir.filePath(QStringLiteral("missing.txt"))));
    EXPECT_EQ(words.Count(), 4);

    words.ResetToBuiltIn();
    EXPECT_EQ(words.Count(), 326);
}

TEST(SqlIdentifier, ClassifiesWords)
{
    struct Case
    {
        const char16_t *word;
        bool sqlIdentifier;
        bool asciiIdentifier;
    };
    const Case cases[] = {
        { u"_x1", true, true },
        { u"Name_1", true, true },
        { u"#tmp", true, false },
        { u"$v", true, false },
        { u"顧客", true, false },
        { u"a日本", true, false },
        { u"1abc", false, false },
        { u"a-b", false, false },
        { u"a b", false, false },
        { u"", false, false },
    };
    for (const Case &c : cases) {
        const QString word = QString::fromUtf16(c.word);
        EXPECT_EQ(IsSqlIdentifier(word), c.sqlIdentifier) << word.toStdString();
        EXPECT_EQ(IsAsciiIdentifier(word), c.asciiIdentifier) << word.toStdString();
    }
    EXPECT_TRUE(IsDigitsOnly(u"0123"));
    // The empty string counts as digits only, so a caller that needs a number has to test for
    // empty itself.
    EXPECT_TRUE(IsDigitsOnly(u""));
    EXPECT_FALSE(IsDigitsOnly(u"-1"));
    EXPECT_FALSE(IsDigitsOnly(u"1.5"));
    // The full-width digit one is refused, so only ASCII digits pass.
    EXPECT_FALSE(IsDigitsOnly(u"１"));
}
