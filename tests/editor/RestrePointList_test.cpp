/*
 * Fills a restore point list past its limit and checks its order, its text sharing and its title
 * search.
 */
#include "editor/RestrePointList.h"

#include <gtest/gtest.h>

TEST(RestrePointList, KeepsTheNewestHundredSharingEqualTexts)
{
    TRestrePointList list;
    QString sBig(1000, QLatin1Char('x'));
    for (int i = 1; i <= 101; ++i)
        list.Add(QStringLiteral("T%1").arg(i), QString(sBig));
    // With 101 added, T1 has dropped out.
    ASSERT_EQ(list.Count(), 100);
    EXPECT_EQ(list.Items(0).Title, QStringLiteral("T101"));
    EXPECT_EQ(list.Items(99).Title, QStringLiteral("T2"));
    EXPECT_TRUE(list.Items(0).Sql.isSharedWith(list.Items(99).Sql));
    list.Add(QStringLiteral("t5"), QStringLiteral("other"));
    // Case is ignored and the newest match wins; the older T5 lies further down.
    EXPECT_EQ(list.IndexOf(QStringLiteral("T5")), 0);
    EXPECT_EQ(list.IndexOf(QStringLiteral("T1")), -1);
    EXPECT_EQ(list.IndexOf(QStringLiteral("none")), -1);
}
