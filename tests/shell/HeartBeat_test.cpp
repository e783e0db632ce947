#include "shell/HeartBeat.h"

#include <gtest/gtest.h>

TEST(HeartBeat, TheHeartBeatsTwiceAndTheMarkBlinksEveryTwoSeconds)
{
    struct TCase
    {
        int nPhase, nRunning;
        bool bInTransaction;
        THeartBeatState Expected;
    };
    const TCase cases[] = {
        // Idle: nothing shown, the slow pace.
        { 50, 0, false, { false, QString(), false, 500 } },
        { 50, -1, false, { false, QString(), false, 500 } },
        // Running: two beats (0-99, 200-399) with the count, the fast pace.
        { 0, 2, false, { true, QStringLiteral("2"), false, 50 } },
        { 99, 1, false, { true, QStringLiteral("1"), false, 50 } },
        { 100, 1, false, { false, QStringLiteral("1"), false, 50 } },
        { 200, 1, false, { true, QStringLiteral("1"), false, 50 } },
        { 399, 1, false, { true, QStringLiteral("1"), false, 50 } },
        { 400, 1, false, { false, QStringLiteral("1"), false, 50 } },
        { 1999, 1, false, { false, QStringLiteral("1"), false, 50 } },
        // A transaction: the mark for the first second, the fast pace then.
        { 999, 0, true, { false, QString(), true, 50 } },
        { 1000, 0, true, { false, QString(), false, 500 } },
        { 300, 3, true, { true, QStringLiteral("3"), true, 50 } },
    };
    for (const TCase &c : cases)
        EXPECT_EQ(HeartBeatState(c.nPhase, c.nRunning, c.bInTransaction), c.Expected)
            << c.nPhase << " " << c.nRunning << " " << c.bInTransaction;
}
