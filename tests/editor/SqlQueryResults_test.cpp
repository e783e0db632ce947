/*
 * Checks the helpers behind the result tabs: tab widths, labels, table names, tab colours, double
 * presses and the search in a data set. The colour, press and search tests run as sequences, where
 * a call depends on what the earlier ones left behind, so their lines cannot be reordered.
 */
#include "editor/SqlQueryResults.h"

#include "core/MemDataSet.h"

#include <gtest/gtest.h>

TEST(SqlQueryResults, TabWidthsShareTheStripWithinTheScaledLimits)
{
    struct TCase
    {
        int nStrip, nTabs;
        double dScale;
        int nWidth;
    };
    // The limits are 40 and 200 times the scale. 1000 / 30 gives 33 and is raised to 40; at scale
    // 2.0, 4000 / 60 gives 66 and is raised to 80, while one tab on 2000 is held at 400.
    for (const TCase &c : { TCase { 205, 3, 1.0, 66 }, TCase { 1000, 30, 1.0, 40 }, TCase { 1000, 1, 1.0, 200 },
             TCase { 4000, 60, 2.0, 80 }, TCase { 2000, 1, 2.0, 400 } })
        EXPECT_EQ(ResultTabWidth(c.nStrip, c.nTabs, c.dScale), c.nWidth) << c.nStrip << " " << c.nTabs;
}

TEST(SqlQueryResults, LabelsLoseTheirCommentsAndQueriesNameTheirFirstTable)
{
    // The text is cut at the comment and trimmed, so the x after a closed comment is lost too. A
    // label that begins with the comment mark keeps it and loses just the trailing space.
    EXPECT_EQ(CorrectDisplayLabel(QStringLiteral("name -- comment")), QStringLiteral("name"));
    EXPECT_EQ(CorrectDisplayLabel(QStringLiteral("name /* c */ x")), QStringLiteral("name"));
    EXPECT_EQ(CorrectDisplayLabel(QStringLiteral("--x ")), QStringLiteral("--x"));
    EXPECT_EQ(GetFirstTable(QStringLiteral("SELECT * FROM (SELECT a FROM t) x"), false), QString());
    EXPECT_EQ(GetFirstTable(QStringLiteral("SELECT a FROM s.t WHERE a = 1"), false), QStringLiteral("s.t"));
    EXPECT_EQ(GetFirstTable(QStringLiteral("select (select 1 from u), a /* from x */ from t"), false), QStringLiteral("t"));
    EXPECT_EQ(GetFirstTable(QStringLiteral("select 1"), false), QString());
}

TEST(SqlQueryResults, ColourChoicesBelongToTheirTabAndDoublePressesToOneTab)
{
    // Switch stores the choice of the tab being left and returns the one kept for the tab entered;
    // -1 means that no tab was left.
    TResultTabColorChoices choices;
    EXPECT_EQ(choices.Switch(-1, QString(), 0, 2), QString());
    // Chosen on tab 0, then to tab 1 and back.
    EXPECT_EQ(choices.Switch(0, QStringLiteral("A"), 1, 2), QString());
    EXPECT_EQ(choices.Switch(1, QString(), 0, 2), QStringLiteral("A"));

    // With 500 as the second argument, presses 200 apart make a pair and presses 800 apart do not.
    // After Reset, the press at 2150 stands alone although the last one was just 150 earlier.
    TTabDoublePress press;
    EXPECT_FALSE(press.Press(1000, 500));
    EXPECT_TRUE(press.Press(1200, 500));
    EXPECT_FALSE(press.Press(2000, 500));
    press.Reset(2100, 500);
    EXPECT_FALSE(press.Press(2150, 500));
}

TEST(SqlQueryResults, SearchTakesLaterFieldsOfTheRecordBeforeTheNextRecord)
{
    TMemDataSet ds;
    ds.AddFieldDef(QStringLiteral("A"), ftString, 10);
    ds.AddFieldDef(QStringLiteral("B"), ftString, 10);
    ds.CreateDataSet();
    ds.AppendRecord({ QStringLiteral("xa"), QStringLiteral("Xb") });
    ds.AppendRecord({ QStringLiteral("xc"), QStringLiteral("yd") });
    ds.First();
    // nField is both the starting field and the result. The fourth argument false lets the current
    // field match, true moves past it first; the third chooses forwards or backwards. Case is
    // ignored, as "x" finds "Xb".
    int nField = 0;
    ASSERT_TRUE(SearchDataSet(ds, QStringLiteral("x"), true, false, nField));
    EXPECT_EQ(nField, 0);
    ASSERT_TRUE(SearchDataSet(ds, QStringLiteral("x"), true, true, nField));
    EXPECT_EQ(std::make_pair(ds.RecNo(), nField), std::make_pair(1, 1));
    ASSERT_TRUE(SearchDataSet(ds, QStringLiteral("x"), true, true, nField));
    EXPECT_EQ(std::make_pair(ds.RecNo(), nField), std::make_pair(2, 0));
    // No later field holds an x, and a failed search leaves the record where it was.
    EXPECT_FALSE(SearchDataSet(ds, QStringLiteral("x"), true, true, nField));
    EXPECT_EQ(ds.RecNo(), 2);
    // Going back from record 2, field 1, the search passes "xc" and stops at "Xb" in record 1,
    // field 1.
    nField = 1;
    ASSERT_TRUE(SearchDataSet(ds, QStringLiteral("B"), false, true, nField));
    EXPECT_EQ(std::make_pair(ds.RecNo(), nField), std::make_pair(1, 1));
    EXPECT_FALSE(SearchDataSet(ds, QStringLiteral("zz"), false, true, nField));
    EXPECT_EQ(ds.RecNo(), 1);
}
