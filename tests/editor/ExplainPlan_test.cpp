/*
 * Checks the explain plan helpers without opening a window: nodes given as depth and text are
 * drawn as a tree, the plan window is placed on a screen, and SQL and plan are wrapped into a
 * question for an AI.
 */
#include "editor/ExplainPlan.h"

#include <gtest/gtest.h>

namespace {

TEST(ExplainPlan, TextDrawsTheTreeWithBars)
{
    // Trailing blanks of a node are cut: "Scan a  " ends its line as "Scan a".
    EXPECT_EQ(ExplainPlanToText({ { 0, QStringLiteral("Plan") }, { 1, QStringLiteral("Join") },
                                    { 2, QStringLiteral("Scan a  ") }, { 1, QStringLiteral("Scan b") } },
                  {}),
        QStringLiteral("Plan\r\n +-Join\r\n |  +-Scan a\r\n +-Scan b"));
    // A bar runs down past a whole subtree and stops at the parent's line.
    EXPECT_EQ(ExplainPlanToText({ { 0, QStringLiteral("R") }, { 1, QStringLiteral("A") }, { 2, QStringLiteral("A1") },
                                    { 3, QStringLiteral("A11") }, { 2, QStringLiteral("A2") }, { 1, QStringLiteral("B") },
                                    { 0, QStringLiteral("S") } },
                  { QStringLiteral("t"), QStringLiteral("    i (c)") }),
        QStringLiteral("R\r\n +-A\r\n |  +-A1\r\n |  |  +-A11\r\n |  +-A2\r\n +-B\r\nS\r\n\r\nt\r\n    i (c)"));
    EXPECT_EQ(ExplainPlanToText({}, {}), QString());
}

TEST(ExplainPlan, PlacementOnTheScreen)
{
    EXPECT_EQ(ExplainWindowPlacement(QRect(1920, 0, 1600, 900)), QRect(2320, 90, 800, 720));
    // Half the width and four fifths of the height, offset by a quarter and a tenth, fractions
    // cut: 767 gives height 613 and top 76.
    EXPECT_EQ(ExplainWindowPlacement(QRect(0, 0, 1366, 767)), QRect(341, 76, 683, 613));
}

TEST(ExplainPlan, AiQuestionUsesCarriageReturnsOnly)
{
    const QString sQuestion = ExplainAiQuestion(QStringLiteral("select 1"), QStringLiteral("Plan\r\n +-Scan"));
    // Lines added around the plan end in a carriage return alone; the plan goes in unchanged, with
    // its line feed.
    EXPECT_EQ(sQuestion,
        QStringLiteral("以下のSQLを高速化する方法を考えてください。\r（SQLの修正やインデックスの追加など）\r\r** SQL **\r```sql\rselect 1\r"
                       "```\r\r** Explain plan **\r```\rPlan\r\n +-Scan\r```\r"));
    EXPECT_EQ(ExplainText::FailureAdvice().count(u'\r'), 9);
    EXPECT_FALSE(ExplainText::FailureAdvice().contains(u'\n'));
}

} // namespace
