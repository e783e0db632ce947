/*
 * Checks how floating-point numbers become text with a given number of significant digits: the
 * layout, the choice between plain and exponent form, and whether full-precision text reads back
 * as the same number.
 */
#include "core/FloatText.h"

#include <gtest/gtest.h>

#include <limits>

TEST(FloatText, GeneralFormatLayout)
{
    struct Case
    {
        double value;
        int digits;
        const char *text;
    };
    // The exponent form starts when the whole part needs more digits than allowed: with 15 digits
    // 123456789012345 is plain and 1e15 is not. On the small side 0.00001 is still plain and
    // 0.0000015 becomes 1.5E-6. Rounding comes before the layout, so 9.9999999 with seven digits
    // is 10, and a negative zero loses its sign.
    const Case cases[] = {
        { 0.0, 15, "0" },
        { -0.0, 15, "0" },
        { 1.5, 15, "1.5" },
        { -2.0, 15, "-2" },
        { 100.0, 15, "100" },
        { 0.1 + 0.2, 15, "0.3" },
        { 0.1 + 0.2, kRoundTripDigitsDouble, "0.30000000000000004" },
        { 123456789012345.0, 15, "123456789012345" },
        { 1234567890123456.0, 15, "1.23456789012346E15" },
        { 1e15, 15, "1E15" },
        { 1e20, kRoundTripDigitsDouble, "1E20" },
        { 0.00001, 15, "0.00001" },
        { 0.0000015, 15, "1.5E-6" },
        { -1.25e-10, 15, "-1.25E-10" },
        { 2.0 / 3.0, 7, "0.6666667" },
        { 9.9999999, 7, "10" },
        { 1e308, 15, "1E308" },
        { std::numeric_limits<double>::quiet_NaN(), 15, "NaN" },
        { std::numeric_limits<double>::infinity(), 15, "Infinity" },
        { -std::numeric_limits<double>::infinity(), 15, "-Infinity" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(FloatToGeneralText(c.value, c.digits), QLatin1String(c.text)) << c.text;
}

TEST(FloatText, SingleUsesItsOwnShortestDigitsAndSeparator)
{
    EXPECT_EQ(FloatToGeneralText(0.1f, 7), QStringLiteral("0.1"));
    EXPECT_EQ(FloatToGeneralText(0.1f, kRoundTripDigitsSingle), QStringLiteral("0.1"));
    // A float cannot hold 16777217 and stores 16777216; its eight digits exceed the seven allowed.
    EXPECT_EQ(FloatToGeneralText(16777217.0f, 7), QStringLiteral("1.677722E7"));
    EXPECT_EQ(FloatToGeneralText(std::numeric_limits<float>::quiet_NaN(), 7), QStringLiteral("NaN"));
    EXPECT_EQ(FloatToGeneralText(-1.5, 15, u','), QStringLiteral("-1,5"));
}

TEST(FloatText, RoundTripDigitsReadBack)
{
    // Includes both ends of the range, the smallest positive double and the largest finite one.
    const double values[] = { 0.1, 1.0 / 3.0, 5e-324, std::numeric_limits<double>::max(), -123.456e-7, 2.0 / 7.0 };
    for (double v : values) {
        const QString text = FloatToGeneralText(v, kRoundTripDigitsDouble);
        EXPECT_EQ(text.toDouble(), v) << qPrintable(text);
    }
}
