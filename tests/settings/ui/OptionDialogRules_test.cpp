#include "settings/ui/OptionDialogRules.h"

#include <gtest/gtest.h>

TEST(OptionDialogRules, FetchSizeFollowsMaxRecordsWithinOneToThousand)
{
    const struct
    {
        int nMax;
        int nFetch;
    } cases[] = { { 0, 1000 }, { 1, 1 }, { 500, 500 }, { 1000, 1000 }, { 1001, 1000 }, { 100000, 1000 }, { -5, 1000 } };
    for (const auto &c : cases)
        EXPECT_EQ(FetchSizeForMaxRecords(c.nMax), c.nFetch) << c.nMax;
}

TEST(OptionDialogRules, MaxRecordsBelowTenButNotZeroBecomesTen)
{
    EXPECT_EQ(CorrectedMaxRecords(1), 10);
    EXPECT_EQ(CorrectedMaxRecords(9), 10);
    EXPECT_FALSE(CorrectedMaxRecords(0));
    EXPECT_FALSE(CorrectedMaxRecords(10));
    EXPECT_EQ(ResetPageQuestion(QStringLiteral("SQL")), QStringLiteral("SQL のオプションをデフォルトに戻してよろしいですか"));
}
