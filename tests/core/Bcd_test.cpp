/*
 * Checks the decimal type TBcd: parsing, printing, rounding, arithmetic and conversion. Values go
 * in and come out as text through B and S, so the scale is compared along with the value, and 2.5
 * and 2.500 count as different results. Rounding is half away from zero throughout.
 */
#include "core/Bcd.h"
#include "core/VelqError.h"

#include <gtest/gtest.h>

namespace {
TBcd B(const char *text)
{
    return TBcd::FromString(QString::fromLatin1(text));
}
QString S(const TBcd &v)
{
    return v.ToString();
}
} // namespace

TEST(Bcd, TextRoundTripsDigitForDigit)
{
    struct Case
    {
        const char *in;
        const char *out;
        int precision;
        int scale;
    };
    // The precision leaves out a leading zero before the point but is at least the scale: -0.050
    // has 3 and 3, and 0.05 has 2 and 2. An exponent is worked into the digits, so 1.5E3 becomes
    // 1500 with scale 0. Zero loses its sign yet keeps its decimals.
    const Case cases[] = {
        { "2.675", "2.675", 4, 3 },
        { "-0.050", "-0.050", 3, 3 },
        { "0.05", "0.05", 2, 2 },
        { " +12345678901234567890123456789.123456789 ", "12345678901234567890123456789.123456789", 38, 9 },
        { "1.5E3", "1500", 4, 0 },
        { "1.5e-3", "0.0015", 4, 4 },
        { ".5", "0.5", 1, 1 },
        { "7.", "7", 1, 0 },
        { "-0", "0", 1, 0 },
        { "0.00", "0.00", 2, 2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        const TBcd v = B(c.in);
        EXPECT_EQ(S(v), QString::fromLatin1(c.out));
        EXPECT_EQ(v.Precision(), c.precision);
        EXPECT_EQ(v.Scale(), c.scale);
    }
    EXPECT_EQ(B("1234.5").ToString(u','), QStringLiteral("1234,5"));
    EXPECT_EQ(S(TBcd::FromString(u"1234,5", u',')), QStringLiteral("1234.5"));
}

TEST(Bcd, RoundsHalfAwayFromZeroOnDecimalDigits)
{
    struct Case
    {
        const char *in;
        int scale;
        const char *out;
    };
    // 9.995 carries through every digit to 10.00. A negative scale rounds to the left of the
    // point: 1250 at -2 is 12.5 hundreds and becomes 1300. RoundTo does not pad, so 2.5 at scale 3
    // stays as it is; WithScale is the one that adds zeros.
    const Case cases[] = {
        { "2.675", 2, "2.68" },
        { "-2.675", 2, "-2.68" },
        { "2.674", 2, "2.67" },
        { "9.995", 2, "10.00" },
        { "0.004", 2, "0.00" },
        { "0.005", 2, "0.01" },
        { "1.5", 0, "2" },
        { "1250", -2, "1300" },
        { "0.0004", 0, "0" },
        { "2.5", 3, "2.5" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(S(B(c.in).RoundTo(c.scale)), QString::fromLatin1(c.out));
    }
    EXPECT_EQ(S(B("2.5").WithScale(3)), QStringLiteral("2.500"));
    EXPECT_EQ(S(B("123.456").RoundToSignificant(4)), QStringLiteral("123.5"));
    // Two significant digits of a five-digit number mean rounding to thousands, with zeros filling
    // the rest.
    EXPECT_EQ(S(B("98765").RoundToSignificant(2)), QStringLiteral("99000"));
    EXPECT_EQ(S(B("1.2300").Normalized()), QStringLiteral("1.23"));
    EXPECT_EQ(S(B("-1.99").TruncateTo(1)), QStringLiteral("-1.9"));
}

TEST(Bcd, ArithmeticIsExact)
{
    EXPECT_EQ(S(B("0.1") + B("0.2")), QStringLiteral("0.3"));
    EXPECT_EQ(S(B("1.05") - B("2.1")), QStringLiteral("-1.05"));
    // The scales add up, 1 + 2 = 3, and the trailing zero of the product is kept.
    EXPECT_EQ(S(B("-1.5") * B("0.02")), QStringLiteral("-0.030"));
    EXPECT_EQ(S(TBcd::Divide(B("2"), B("3"), 4)), QStringLiteral("0.6667"));
    // The third argument is the scale of the quotient: -0.125 at scale 2 is a tie and goes away
    // from zero.
    EXPECT_EQ(S(TBcd::Divide(B("-1"), B("8"), 2)), QStringLiteral("-0.13"));
    EXPECT_EQ(S(TBcd::Divide(B("10"), B("0.25"), 0)), QStringLiteral("40"));
    // Comparison goes by value and ignores the scale.
    EXPECT_TRUE(B("1.5") == B("1.50"));
    EXPECT_TRUE(B("-2") < B("-1.99"));
    EXPECT_TRUE(B("10") > B("9.999"));
    EXPECT_THROW(TBcd::Divide(B("1"), B("0.00"), 2), EConvertError);
}

TEST(Bcd, ConvertsWithIntegersAndDoubles)
{
    // The magnitude of the smallest qint64 does not fit a positive qint64, so neither direction
    // may negate it in that type.
    EXPECT_EQ(S(TBcd::FromInt64(std::numeric_limits<qint64>::min())), QStringLiteral("-9223372036854775808"));
    EXPECT_EQ(B("-9223372036854775808").ToInt64(), std::numeric_limits<qint64>::min());
    EXPECT_EQ(B("2.5").ToInt64(), 3);
    EXPECT_EQ(B("-2.5").ToInt64(), -3);
    // One more than the largest qint64 must raise an error and not wrap around.
    EXPECT_THROW(B("9223372036854775808").ToInt64(), EConvertError);
    // Expects the short decimal form, not the long binary expansion of the nearest double.
    EXPECT_EQ(S(TBcd::FromDouble(0.1)), QStringLiteral("0.1"));
    EXPECT_EQ(S(TBcd::FromDouble(-1e20)), QStringLiteral("-100000000000000000000"));
    EXPECT_DOUBLE_EQ(B("2.675").ToDouble(), 2.675);
    EXPECT_THROW(TBcd::FromDouble(std::nan("")), EConvertError);
}

TEST(Bcd, InvalidTextRaisesAnErrorNamingIt)
{
    // 1e99999 is well formed but its exponent is out of range; the others break the syntax.
    for (const char *bad : { "", "-", "1.2.3", "12a", "1e", "e5", "1e99999", "--1", "1 2" }) {
        SCOPED_TRACE(bad);
        TBcd out;
        EXPECT_FALSE(TBcd::TryFromString(QString::fromLatin1(bad), out));
    }
    try {
        // The comma is accepted only when it is passed as the separator, as in the round-trip
        // test.
        B("12,5");
        FAIL();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'12,5' is not a valid decimal number"));
    }
}
