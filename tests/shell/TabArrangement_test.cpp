/*
 * Checks the static calculations of TTabArrangement: tab widths and texts, the next tab, recency
 * ranks, tab colours and window rectangles. They work on plain values, so no window is needed, and
 * TabColor fetches connection definitions through a callback that the test supplies.
 */
#include "shell/TabArrangement.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(TabArrangement, TabWidthsShareTheStripBetween4And250)
{
    // Three tabs in 500 pixels get 165 each, slightly under an even third. One tab is held at 250,
    // forty tabs in 100 pixels are raised to 4, and a count of zero gives the upper limit instead
    // of a division by zero.
    EXPECT_EQ(TTabArrangement::TabWidth(500, 3), 165);
    EXPECT_EQ(TTabArrangement::TabWidth(500, 1), 250);
    EXPECT_EQ(TTabArrangement::TabWidth(100, 40), 4);
    EXPECT_EQ(TTabArrangement::TabWidth(100, 0), 250);
    // 300 - 280 - 20 leaves nothing, so the minimum of 8 applies, while 1000 - 200 - 20 gives 780
    // unchanged.
    EXPECT_EQ(TTabArrangement::AvailableWidth(300, 280, 20), 8);
    EXPECT_EQ(TTabArrangement::AvailableWidth(1000, 200, 20), 780);
}

TEST(TabArrangement, NextTabWrapsBothWays)
{
    struct TCase
    {
        int nCurrent, nCount;
        bool bBack;
        int nExpected;
    };
    // A current index of -1 moves forward to the first tab, and with no tabs at all the result is
    // -1.
    for (const TCase &c : { TCase { 0, 3, false, 1 }, TCase { 2, 3, false, 0 }, TCase { 0, 3, true, 2 },
                            TCase { 2, 3, true, 1 }, TCase { -1, 3, false, 0 }, TCase { 0, 0, false, -1 } })
        EXPECT_EQ(TTabArrangement::NextTabIndex(c.nCurrent, c.nCount, c.bBack), c.nExpected)
            << c.nCurrent << "/" << c.nCount << (c.bBack ? " back" : "");
}

TEST(TabArrangement, BadgesGoToTheMostRecentRanksAfterClosingGaps)
{
    // Renumbering keeps the order and closes the gaps, so 0, 2, 5, 6, 9 become 0 to 4. An entry of
    // -1 has no rank and uses up no number. A badge limit of 3 then keeps ranks 0 to 3 and turns
    // the rest into -1.
    std::vector<int> ranks { 0, 2, 5, 6, 9, -1 };
    TTabArrangement::RenumberUseIndexes(ranks);
    EXPECT_EQ(ranks, (std::vector<int> { 0, 1, 2, 3, 4, -1 }));
    EXPECT_EQ(TTabArrangement::Badges(ranks, 3), (std::vector<int> { 0, 1, 2, 3, -1, -1 }));

    // Equal ranks are numbered by position: the two 3s become 0 and 1, and the 7 becomes 2.
    std::vector<int> shuffled { 7, -1, 3, 3 };
    TTabArrangement::RenumberUseIndexes(shuffled);
    EXPECT_EQ(shuffled, (std::vector<int> { 2, -1, 0, 1 }));
    // Even with a limit of 20, rank 11 gets no badge while rank 10 does.
    EXPECT_EQ(TTabArrangement::Badges({ 11, 10 }, 20), (std::vector<int> { -1, 10 }));
}

TEST(TabArrangement, RecencyLabelsAndTabTexts)
{
    EXPECT_EQ(TTabArrangement::RecencyLabel(0), QStringLiteral("(Active)"));
    EXPECT_EQ(TTabArrangement::RecencyLabel(1), QStringLiteral("(1)"));
    EXPECT_EQ(TTabArrangement::RecencyLabel(7), QStringLiteral("(7)"));
    // Labels end at rank 7, and the unranked -1 has none either.
    EXPECT_EQ(TTabArrangement::RecencyLabel(8), QString());
    EXPECT_EQ(TTabArrangement::RecencyLabel(-1), QString());
    EXPECT_EQ(TTabArrangement::TabText(QStringLiteral("T"), true, QStringLiteral("a.sql")), QStringLiteral("T *"));
    EXPECT_EQ(TTabArrangement::TabText(QStringLiteral("T"), false, QStringLiteral("a.sql")), QStringLiteral("T"));
    // The file name stands in for an empty title, and then no star is added although the flag is
    // set.
    EXPECT_EQ(TTabArrangement::TabText(QString(), true, QStringLiteral("a.sql")), QStringLiteral("a.sql"));
}

TEST(TabArrangement, TabColourRule)
{
    // Unknown names such as "gone" yield an empty definition, and "abc" yields a colour that is
    // not a number. Both must end in clNone.
    const auto read = [](const QString &sName) {
        if (sName == QLatin1String("box"))
            return QStringLiteral("__ConnectionType=Internal;__Color=255;Server=x");
        if (sName == QLatin1String("abc"))
            return QStringLiteral("__ConnectionType=Internal;__Color=abc");
        if (sName == QLatin1String("dialog"))
            return QStringLiteral("__ConnectionType=Internal;__Color=$0000FF00");
        return QString();
    };
    using TSource = TTabArrangement::TColorSource;
    const QString sql = QStringLiteral("sql editor");
    // The first colour wins over everything. Without it the second colour counts if the flag is
    // set, and after that the __Color entry of the named definition, here 255.
    EXPECT_EQ(TTabArrangement::TabColor(TSource { 0x123456, sql, true, 0x00FF00, QStringLiteral("box") }, read), 0x123456);
    EXPECT_EQ(TTabArrangement::TabColor(TSource { clNone, sql, true, 0x00FF00, QStringLiteral("box") }, read), 0x00FF00);
    EXPECT_EQ(TTabArrangement::TabColor(TSource { clNone, sql, false, clNone, QStringLiteral("box") }, read), 255);
    EXPECT_EQ(TTabArrangement::TabColor(TSource { clNone, sql, false, clNone, QString() }, read), clNone);
    EXPECT_EQ(TTabArrangement::TabColor(TSource { clNone, sql, false, clNone, QStringLiteral("abc") }, read), clNone);
    // The definition dialogs write "$" and eight hexadecimal digits.
    EXPECT_EQ(TTabArrangement::TabColor(TSource { clNone, sql, false, clNone, QStringLiteral("dialog") }, read), 0x00FF00);
    EXPECT_EQ(TTabArrangement::TabColor(TSource { clNone, sql, false, clNone, QStringLiteral("gone") }, read), clNone);
    // The table editor follows the flag in the same way, but the ER editor below ignores the
    // second colour even with the flag set.
    EXPECT_EQ(TTabArrangement::TabColor(TSource { clNone, QStringLiteral("table editor"), true, 77, QString() }, read), 77);
    EXPECT_EQ(TTabArrangement::TabColor(TSource { clNone, QStringLiteral("table editor"), false, 77, QString() }, read),
              clNone);
    EXPECT_EQ(TTabArrangement::TabColor(TSource { clNone, QStringLiteral("er editor"), true, 77, QString() }, read), clNone);
}

TEST(TabArrangement, TilesAndIconRows)
{
    // 100 / 3 is 33 with 1 left over. The last tile takes the extra pixel and becomes 34 high, so
    // the tiles fill the area without a gap.
    EXPECT_EQ(TTabArrangement::TileRects(QSize(300, 100), 3, true),
              (std::vector<QRect> { QRect(0, 0, 300, 33), QRect(0, 33, 300, 33), QRect(0, 66, 300, 34) }));
    EXPECT_EQ(TTabArrangement::TileRects(QSize(300, 100), 2, false),
              (std::vector<QRect> { QRect(0, 0, 150, 100), QRect(150, 0, 150, 100) }));
    EXPECT_TRUE(TTabArrangement::TileRects(QSize(300, 100), 0, false).empty());
    // Icons fill rows from the bottom left upwards. Two of 100 pixels fit into 250, so the third
    // starts a new row at 80 - 20 = 60.
    EXPECT_EQ(TTabArrangement::ArrangeIconRects(QSize(250, 100), QSize(100, 20), 3),
              (std::vector<QRect> { QRect(0, 80, 100, 20), QRect(100, 80, 100, 20), QRect(0, 60, 100, 20) }));
}
