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

// The fields that directives and rewriting set are kept apart from the rest;
// a copy must still carry all of them and stay independent of the original.
TEST(SqlData, CopiesCarryEveryFieldAndStayIndependent)
{
    TSqlData original;
    original.SetSql(QStringLiteral("select 1"));
    original.SetStatement(QStringLiteral("SELECT"));
    original.SetDirectives(QStringLiteral("DATATITLE t\r\n"));
    original.WithSubqueryAliasList().append(QStringLiteral("m"));
    const TSqlData plain = original; // nothing of the rarely set part yet

    original.SetTitle(QStringLiteral("t"));
    original.SetCaptions(QStringLiteral("a=b"));
    original.SetRestoreFromTempTable(true);
    original.SetRestoreFromTempSrcTable(QStringLiteral("tmp"));
    original.SourcePositionList().append(TPositionMap { 1, 1 });
    TSqlData assigned;
    assigned = original;
    const TSqlData copied(original);
    original.SetTitle(QStringLiteral("changed"));
    original.SourcePositionList().clear();

    const TSqlData *copies[] = { &assigned, &copied };
    for (const TSqlData *copy : copies) {
        EXPECT_EQ(copy->Sql(), QStringLiteral("select 1"));
        EXPECT_EQ(copy->Statement(), QStringLiteral("SELECT"));
        EXPECT_EQ(copy->Directives(), QStringLiteral("DATATITLE t\r\n"));
        EXPECT_EQ(copy->WithSubqueryAliasList(), QStringList { QStringLiteral("m") });
        EXPECT_EQ(copy->Title(), QStringLiteral("t"));
        EXPECT_EQ(copy->Captions(), QStringLiteral("a=b"));
        EXPECT_TRUE(copy->RestoreFromTempTable());
        EXPECT_EQ(copy->RestoreFromTempSrcTable(), QStringLiteral("tmp"));
        EXPECT_EQ(copy->SourcePositionList().size(), 1);
    }
    EXPECT_TRUE(plain.Title().isEmpty());
    EXPECT_FALSE(plain.RestoreFromTempTable());
    EXPECT_TRUE(plain.SourcePositionList().isEmpty());
}
