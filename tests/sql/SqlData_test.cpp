#include "sql/SqlData.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(SqlData, StartsEmpty)
{
    const TSqlData d;
    EXPECT_TRUE(d.Sql().isEmpty());
    EXPECT_EQ(d.SqlType(), stUnknown);
    EXPECT_EQ(d.RunMode(), rmNormalRun);
    EXPECT_EQ(d.StartPos(), 0);
    EXPECT_EQ(d.Length(), 0);
    EXPECT_FALSE(d.SqlRewrite());
    EXPECT_FALSE(d.RestoreFromTempTable());
    EXPECT_TRUE(d.WithSubqueryAliasList().isEmpty());
    EXPECT_TRUE(d.SourcePositionList().isEmpty());
}

TEST(SqlData, ConvertSourcePositionAppliesTheLaterMapFirst)
{
    TSqlData d;
    // Step 1 dropped the first two characters ("x select" -> "select"); step 2
    // inserted a blank after character 3 ("sel" + " " + "ect").
    d.SourcePositionList().append(TPositionMap { -1, 3, 4, 5, 6, 7, 8 });
    d.SourcePositionList().append(TPositionMap { 1, 1, 2, 3, 3, 4, 5, 6 });
    EXPECT_EQ(d.ConvertSourcePosition(1), 3);
    EXPECT_EQ(d.ConvertSourcePosition(4), 5); // the inserted blank maps to its character
    EXPECT_EQ(d.ConvertSourcePosition(7), 8);
    // A position beyond a map stays as it is there (the error is only logged).
    EXPECT_EQ(d.ConvertSourcePosition(8), 8);
    EXPECT_EQ(d.ConvertSourcePosition(50), 50);
    EXPECT_EQ(d.ConvertSourcePosition(-1), -1);
    EXPECT_EQ(TSqlData().ConvertSourcePosition(12), 12);
}
