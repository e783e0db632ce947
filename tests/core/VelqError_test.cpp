/*
 * Checks that a message with Japanese text survives a throw and comes back whole through both
 * accessors.
 */
#include "core/VelqError.h"

#include <gtest/gtest.h>

TEST(VelqError, KeepsTheMessageAndGivesItAsUtf8)
{
    try {
        throw EVelqError(QStringLiteral("接続できません: db1"));
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "接続できません: db1");
        EXPECT_EQ(dynamic_cast<const EVelqError &>(e).Message(), QStringLiteral("接続できません: db1"));
    }
}
