/*
 * Tests the parameter list that is handed to a query: lookup by name and by position, and the
 * prepared flag. A missing name gives a null pointer, while a position out of range throws.
 * Changing the set of parameters resets the flag; changing a value does not.
 */
#include "core/ListErrors.h"
#include "sql/KqExParameters.h"

#include <gtest/gtest.h>

TEST(KqExParameters, NamesAreCaseSensitiveAndPositionsChecked)
{
    TKqExParameters params;
    EXPECT_EQ(params.ParamCount(), 0);
    EXPECT_FALSE(params.ParamPrepared());
    EXPECT_EQ(params.ParamByName(QStringLiteral("P1")), nullptr);

    // This reference must stay valid across the next AddParam, since its address is compared
    // below.
    TKqExParameter &p1 = params.AddParam(QStringLiteral("P1"), ftInteger, 0, 42, pdInput);
    params.AddParam(QStringLiteral("p1"), ftString, 10, QVariant(), pdOutput);
    EXPECT_EQ(params.ParamByName(QStringLiteral("P1")), &p1);
    EXPECT_EQ(params.ParamByName(QStringLiteral("p1"))->Direction, pdOutput);
    EXPECT_EQ(params.ParamByName(QStringLiteral("P2")), nullptr);
    EXPECT_EQ(params.GetParam(0).Value.toInt(), 42);
    EXPECT_TRUE(params.GetParam(1).Value.isNull());
    EXPECT_TRUE(params.GetParam(1).Bytes.isEmpty());
    EXPECT_THROW(params.GetParam(2), EListError);
}

TEST(KqExParameters, AddingOrClearingDropsThePreparedState)
{
    TKqExParameters params;
    params.AddParam(QStringLiteral("a"), ftInteger, 0, 1, pdInput);
    params.SetParamPrepared(true);
    params.GetParam(0).Value = 2; // a changed value keeps the prepared state
    EXPECT_TRUE(params.ParamPrepared());
    params.AddParam(QStringLiteral("b"), ftInteger, 0, 1, pdInput);
    EXPECT_FALSE(params.ParamPrepared());

    params.AddParam(QStringLiteral("c"), ftInteger, 0, 1, pdInput);
    // Set again so that the check below sees Clear itself reset the flag.
    params.SetParamPrepared(true);
    params.Clear();
    EXPECT_EQ(params.ParamCount(), 0);
    EXPECT_FALSE(params.ParamPrepared());
}
