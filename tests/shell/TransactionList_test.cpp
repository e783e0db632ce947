/*
 * Checks the functions behind the transaction list and menu: which buttons are enabled, how large
 * the list is, how names are sorted and what the captions and questions say. They take plain
 * values and return plain results, so no window or connection is needed.
 */
#include "shell/TransactionList.h"

#include <gtest/gtest.h>

TEST(TransactionList, ButtonsFollowTheLinesState)
{
    struct TCase
    {
        bool bHasLine, bInTransaction, bReadOnly;
        TTransactionButtons Expected;
    };
    // The expected flags are start, commit and rollback, in that order. Without a line all three
    // are off, even if the transaction flag is set.
    const TCase cases[] = {
        { false, true, false, { false, false, false } },
        { true, false, false, { true, false, false } },
        { true, true, false, { false, true, true } },
        // Read-only: neither start nor commit; a rollback stays possible.
        { true, false, true, { false, false, false } },
        { true, true, true, { false, false, true } },
    };
    for (const TCase &c : cases)
        EXPECT_EQ(TransactionButtonsFor(c.bHasLine, c.bInTransaction, c.bReadOnly), c.Expected)
            << c.bHasLine << c.bInTransaction << c.bReadOnly;
}

TEST(TransactionList, SizeHoldsAtMostFifteenLinesAndAQuarterLine)
{
    // No line: a quarter line high.
    EXPECT_EQ(TransactionListSize(0, 100, 22, 24, 0), QSize(188, 6));
    // Three lines of 24 plus a quarter line of 6 make 78. Twenty lines give the same 366 as
    // fifteen, 15 * 24 + 6, and the first argument adds straight to the width: 188 + 80 = 268.
    EXPECT_EQ(TransactionListSize(80, 100, 22, 24, 3), QSize(268, 78));
    EXPECT_EQ(TransactionListSize(80, 100, 22, 24, 15), QSize(268, 366));
    EXPECT_EQ(TransactionListSize(80, 100, 22, 24, 20), QSize(268, 366));
}

TEST(TransactionList, NamesInTheTreesOrder)
{
    // Mixed case shows that letters compare without regard to it, since "C" comes after "b". "a-x"
    // and "A/y" differ first at the second character, where "-" sorts before "/".
    const QStringList ssNames { QStringLiteral("b"), QStringLiteral("a-x"), QStringLiteral("A/y"), QStringLiteral("C") };
    EXPECT_EQ(SortTransactionListNames(ssNames, false),
        (QStringList { QStringLiteral("a-x"), QStringLiteral("A/y"), QStringLiteral("b"), QStringLiteral("C") }));
    // With folders "/" comes before every other character.
    EXPECT_EQ(SortTransactionListNames(ssNames, true),
        (QStringList { QStringLiteral("A/y"), QStringLiteral("a-x"), QStringLiteral("b"), QStringLiteral("C") }));
}

TEST(TransactionList, MenuCaptionsWithAndWithoutAConnectedDatabase)
{
    // Without a connected database the name and the open transaction are ignored: the captions
    // stay general and both items are disabled.
    const TTransactionMenuState None = TransactionMenuState(false, QStringLiteral("db"), true, false);
    EXPECT_EQ(None.sStartCommit, QStringLiteral("トランザクションの開始/コミット(&T)"));
    EXPECT_EQ(None.sRollback, QStringLiteral("トランザクションのロールバック(&R)"));
    EXPECT_FALSE(None.bStartCommitEnabled);
    EXPECT_FALSE(None.bRollbackEnabled);

    const TTransactionMenuState Idle = TransactionMenuState(true, QStringLiteral("db"), false, false);
    EXPECT_EQ(Idle.sStartCommit, QStringLiteral("トランザクションの開始 - db(&T)"));
    EXPECT_EQ(Idle.sRollback, QStringLiteral("トランザクションのロールバック - db(&R)"));
    EXPECT_TRUE(Idle.bStartCommitEnabled);
    EXPECT_FALSE(Idle.bRollbackEnabled);

    // One menu item serves both actions, so an open transaction turns its caption from start to
    // commit.
    const TTransactionMenuState Open = TransactionMenuState(true, QStringLiteral("db"), true, false);
    EXPECT_EQ(Open.sStartCommit, QStringLiteral("トランザクションのコミット - db(&T)"));
    EXPECT_TRUE(Open.bRollbackEnabled);

    // Read-only blocks the start even on a connected database with no transaction open.
    EXPECT_FALSE(TransactionMenuState(true, QStringLiteral("db"), false, true).bStartCommitEnabled);
    EXPECT_EQ(CommitQuestion(QStringLiteral("db")), QStringLiteral("コミットしますか？ - db"));
    EXPECT_EQ(RollbackQuestion(QStringLiteral("db")), QStringLiteral("ロールバックしますか？ - db"));
}
