/*
 * Checks that synthetic key clicks reach a shown QLineEdit once its window is exposed.
 */
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

TEST(SmokeGui, TypingReachesAnOffscreenWidget)
{
    QLineEdit edit;
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    QTest::keyClicks(&edit, QStringLiteral("select 1"));
    EXPECT_EQ(edit.text(), QStringLiteral("select 1"));
}
