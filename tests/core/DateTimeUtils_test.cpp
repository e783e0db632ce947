#include "core/DateTimeUtils.h"
#include "core/VelqError.h"

#include <gtest/gtest.h>

TEST(DateTimeUtils, DayNumbersMapToCalendarDatesBothWays)
{
    struct Case
    {
        int y, m, d;
        double day;
    };
    const Case cases[] = {
        { 1899, 12, 30, 0 },
        { 1899, 12, 31, 1 },
        { 1900, 1, 1, 2 },
        { 1, 1, 1, -693593 },
        { 9999, 12, 31, 2958465 },
        { 2000, 2, 29, 36585 },
        { 1970, 1, 1, 25569 },
        { 1899, 12, 29, -1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.day);
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.day);
        const TDateParts p = DecodeDate(c.day);
        EXPECT_EQ(p.nYear, c.y);
        EXPECT_EQ(p.nMonth, c.m);
        EXPECT_EQ(p.nDay, c.d);
    }
}

// Every calendar day from year 1 to 9999 is the day after the one before it,
// decodes to the same date and agrees with Qt's own calendar.
TEST(DateTimeUtils, EveryCalendarDayFollowsTheOneBefore)
{
    double previous = EncodeDate(1, 1, 1) - 1;
    for (int y = 1; y <= 9999; ++y) {
        for (int m = 1; m <= 12; ++m) {
            for (int d = 1; d <= DaysInMonth(y, m); ++d) {
                TDateTime day = 0;
                ASSERT_TRUE(TryEncodeDate(y, m, d, day)) << y << '-' << m << '-' << d;
                ASSERT_EQ(day, previous + 1) << y << '-' << m << '-' << d;
                const TDateParts parts = DecodeDate(day);
                ASSERT_TRUE(parts.nYear == y && parts.nMonth == m && parts.nDay == d) << y << '-' << m << '-' << d;
                previous = day;
            }
        }
        ASSERT_EQ(DateTimeToQDate(previous), QDate(y, 12, 31));
    }
}

TEST(DateTimeUtils, TimeOfDayRoundsToMillisecondsAndCarries)
{
    const TDateTime t = EncodeDateTime(2024, 3, 5, 13, 45, 30, 250);
    const TTimeParts p = DecodeTime(t);
    EXPECT_EQ(p.nHour, 13);
    EXPECT_EQ(p.nMinute, 45);
    EXPECT_EQ(p.nSecond, 30);
    EXPECT_EQ(p.nMilliSecond, 250);

    // Negative days: the fraction still counts forward from midnight.
    const TDateTime before = EncodeDateTime(1899, 12, 29, 6, 0, 0, 0);
    EXPECT_DOUBLE_EQ(before, -1.25);
    EXPECT_EQ(DecodeTime(before).nHour, 6);
    EXPECT_EQ(DecodeDate(before).nDay, 29);

    // 23:59:59.9999 rounds into the next day.
    const TDateTime almost = EncodeDate(2024, 12, 31) + (kMSecsPerDay - 0.1) / kMSecsPerDay;
    EXPECT_EQ(DecodeDate(almost).nYear, 2025);
    EXPECT_EQ(MilliSecondOfTheDay(almost), 0);
    // A time of day alone has no next day: it stops at its last millisecond.
    for (const double dBefore : { 0.5, 0.1, 0.001 }) {
        const TDateTime time = (kMSecsPerDay - dBefore) / kMSecsPerDay;
        const TTimeParts t = DecodeTime(time);
        EXPECT_EQ(QString::asprintf("%02d:%02d:%02d.%03d", t.nHour, t.nMinute, t.nSecond, t.nMilliSecond),
            QStringLiteral("23:59:59.999"))
            << dBefore;
        EXPECT_EQ(DateTimeToQTime(time), QTime(23, 59, 59, 999)) << dBefore;
        EXPECT_EQ(DecodeDate(time).nDay, 30) << dBefore;
    }
}

TEST(DateTimeUtils, RejectsPartsOutsideTheCalendar)
{
    TDateTime out = 0;
    EXPECT_FALSE(TryEncodeDate(2023, 2, 29, out));
    EXPECT_FALSE(TryEncodeDate(0, 1, 1, out));
    EXPECT_FALSE(TryEncodeDate(10000, 1, 1, out));
    EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, out));
    EXPECT_THROW(EncodeDate(2024, 13, 1), EConvertError);
    EXPECT_THROW(DecodeDate(kInfinityDateTime), EConvertError);
    EXPECT_THROW(DecodeDate(-693594), EConvertError);
}

TEST(DateTimeUtils, InfinitySentinelsHaveOneRepresentation)
{
    EXPECT_EQ(DateTimeInfinitySign(9999999999.0), 1);
    EXPECT_EQ(DateTimeInfinitySign(9999999998.0), -1);
    EXPECT_EQ(NormalizeInfiniteDateTime(1410065407.0), kInfinityDateTime);
    EXPECT_EQ(NormalizeInfiniteDateTime(1410065406.0), kNegInfinityDateTime);
    EXPECT_EQ(NormalizeInfiniteDateTime(45000.5), 45000.5);
    EXPECT_FALSE(IsInfiniteDateTime(2958465));
}

TEST(DateTimeUtils, ConvertsWithQtTypes)
{
    const QDateTime qt(QDate(2024, 2, 29), QTime(23, 59, 58, 7), Qt::UTC);
    const TDateTime value = QDateTimeToDateTime(qt);
    EXPECT_EQ(DateTimeToQDateTime(value, Qt::UTC), qt);
    EXPECT_EQ(DateTimeToQDate(-693593), QDate(1, 1, 1));
    EXPECT_EQ(QDateToDateTime(QDate(1899, 12, 30)), 0.0);
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 3)), 1); // a Sunday
    EXPECT_THROW(QDateTimeToDateTime(QDateTime()), EConvertError);
}
