/*
 * Checks the conversions between calendar parts, day numbers, ISO text and Qt's date types. Day 0
 * is 30 December 1899; the whole part counts days and the fraction counts time forward from
 * midnight, before day 0 too. The tests encode known parts, decode the result and compare, then
 * try the limits: first and last date, midnight, microsecond precision, refused parts and infinity
 * values. They share no state.
 */
#include "core/DateTimeMicro.h"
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
    // The limits stand beside day 0: year 1 begins at -693593 and year 9999 ends at 2958465.
    // 2000-02-29 exists because a century year divisible by 400 is a leap year.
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
    // The day before the first date is reached by subtraction, giving -693594, because year 0
    // cannot be encoded.
    double previous = EncodeDate(1, 1, 1) - 1;
    for (int y = 1; y <= 9999; ++y) {
        for (int m = 1; m <= 12; ++m) {
            for (int d = 1; d <= DaysInMonth(y, m); ++d) {
                TDateTime day = 0;
                // ASSERT ends the test at the first wrong day; EXPECT could repeat the failure for
                // millions of dates.
                ASSERT_TRUE(TryEncodeDate(y, m, d, day)) << y << '-' << m << '-' << d;
                ASSERT_EQ(day, previous + 1) << y << '-' << m << '-' << d;
                const TDateParts parts = DecodeDate(day);
                ASSERT_TRUE(parts.nYear == y && parts.nMonth == m && parts.nDay == d) << y << '-' << m << '-' << d;
                previous = day;
            }
        }
        // Qt is asked once a year: the one-day steps checked above tie the other dates to 31
        // December.
        ASSERT_EQ(DateTimeToQDate(previous), QDate(y, 12, 31));
    }
}

TEST(DateTimeUtils, TimeOfDayRoundsToMicrosecondsAndCarries)
{
    const TDateTime t = EncodeDateTime(2024, 3, 5, 13, 45, 30, 250);
    const TTimeParts p = DecodeTime(t);
    EXPECT_EQ(p.nHour, 13);
    EXPECT_EQ(p.nMinute, 45);
    EXPECT_EQ(p.nSecond, 30);
    EXPECT_EQ(p.nMilliSecond, 250);

    // Negative days: the fraction still counts forward from midnight.
    const TDateTime before = EncodeDateTime(1899, 12, 29, 6, 0, 0, 0);
    // Day -1 plus a quarter day is written -1.25, not -0.75: the sign belongs to the day, and .25
    // still means 06:00.
    EXPECT_DOUBLE_EQ(before, -1.25);
    EXPECT_EQ(DecodeTime(before).nHour, 6);
    EXPECT_EQ(DecodeDate(before).nDay, 29);

    // A tenth of a microsecond before midnight rounds into the next day;
    // 23:59:59.9999 stays in its day, its milliseconds cut, not rounded.
    const TDateTime almost = EncodeDate(2024, 12, 31) + (kUSecsPerDay - 0.1) / kUSecsPerDay;
    EXPECT_EQ(DecodeDate(almost).nYear, 2025);
    EXPECT_EQ(MilliSecondOfTheDay(almost), 0);
    // 0.1 ms short of midnight is 86399999.9 ms: 86399999 whole milliseconds and 900 microseconds
    // left over.
    const TDateTime late = EncodeDate(2024, 12, 31) + (kMSecsPerDay - 0.1) / kMSecsPerDay;
    EXPECT_EQ(DecodeDate(late).nYear, 2024);
    EXPECT_EQ(MilliSecondOfTheDay(late), 86399999);
    EXPECT_EQ(SubMilliSecond(late), 900);
    // A time of day alone has no next day: it stops at its last millisecond.
    for (const double dBefore : { 0.5, 0.1, 0.001 }) {
        // The value stays below 1, on day 0, so the decoded day must remain 30 even one
        // microsecond before midnight, where dBefore is 0.001.
        const TDateTime time = (kMSecsPerDay - dBefore) / kMSecsPerDay;
        const TTimeParts t = DecodeTime(time);
        EXPECT_EQ(QString::asprintf("%02d:%02d:%02d.%03d", t.nHour, t.nMinute, t.nSecond, t.nMilliSecond),
            QStringLiteral("23:59:59.999"))
            << dBefore;
        EXPECT_EQ(DateTimeToQTime(time), QTime(23, 59, 59, 999)) << dBefore;
        EXPECT_EQ(DecodeDate(time).nDay, 30) << dBefore;
    }
}

// Every microsecond of a day of the window reads back as written, whatever
// the calendar day; outside the window the milliseconds do.
TEST(DateTimeUtils, MicrosecondsReadBackInTheWindowAndMillisecondsBeyond)
{
    struct
    {
        int nYear;
        bool bMicro;
    } cases[] = { { 1721, true }, { 1899, true }, { 2024, true }, { 2079, true }, { 1600, false }, { 2500, false } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nYear);
        const TDateTime day = EncodeDate(c.nYear, 3, 20);
        for (int n = 0; n < 2000; ++n) {
            // Beyond the window a quarter past a millisecond, which rounds down.
            const int nSpread = (n * 7919 + 13) % 1000000;
            // For n = 1 the spread is 7932: inside the window 7932 microseconds must come back,
            // beyond it 7250 goes in and 7000 comes out.
            const int usec = c.bMicro ? nSpread : nSpread - nSpread % 1000 + 250;
            TDateTime time = 0;
            ASSERT_TRUE(TryEncodeTimeMicro(n % 24, n % 60, (n * 7) % 60, usec, time));
            const TDateTime value = ComposeDateTime(day, time);
            TDateParts d;
            TTimeParts t;
            int nSubMilli = 0;
            DecodeDateTimeMicro(value, d, t, nSubMilli);
            ASSERT_EQ(d.nYear, c.nYear);
            ASSERT_EQ(t.nSecond, (n * 7) % 60);
            const int nRead = t.nMilliSecond * 1000 + nSubMilli;
            if (c.bMicro)
                ASSERT_EQ(nRead, usec) << n;
            else
                ASSERT_EQ(nRead, usec - 250) << n;
        }
    }
    // The fraction is as long as the value needs: none here, three digits for 60 ms, six once
    // microseconds are present.
    EXPECT_EQ(IsoDateTimeText(EncodeDateTime(2024, 1, 2, 3, 4, 5, 0), false), QStringLiteral("2024-01-02 03:04:05"));
    EXPECT_EQ(
        IsoDateTimeText(EncodeDateTime(2024, 1, 2, 3, 4, 5, 60), false), QStringLiteral("2024-01-02 03:04:05.060"));
    TDateTime time = 0;
    ASSERT_TRUE(TryEncodeTimeMicro(3, 4, 5, 60007, time));
    EXPECT_EQ(IsoDateTimeText(ComposeDateTime(EncodeDate(2024, 1, 2), time), false),
        QStringLiteral("2024-01-02 03:04:05.060007"));
    EXPECT_EQ(IsoDateTimeText(time, true, 4), QStringLiteral("03:04:05.0600"));
}

TEST(DateTimeUtils, RejectsPartsOutsideTheCalendar)
{
    TDateTime out = 0;
    EXPECT_FALSE(TryEncodeDate(2023, 2, 29, out));
    EXPECT_FALSE(TryEncodeDate(0, 1, 1, out));
    EXPECT_FALSE(TryEncodeDate(10000, 1, 1, out));
    EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, out));
    EXPECT_THROW(EncodeDate(2024, 13, 1), EConvertError);
    // Infinity is no calendar date, and -693594 is one day before the first one.
    EXPECT_THROW(DecodeDate(kInfinityDateTime), EConvertError);
    EXPECT_THROW(DecodeDate(-693594), EConvertError);
}

TEST(DateTimeUtils, InfinitySentinelsHaveOneRepresentation)
{
    EXPECT_EQ(DateTimeInfinitySign(9999999999.0), 1);
    EXPECT_EQ(DateTimeInfinitySign(9999999998.0), -1);
    // 1410065407 is the low 32 bits of 9999999999, and 1410065406 those of 9999999998; normalizing
    // turns each into the matching constant.
    EXPECT_EQ(NormalizeInfiniteDateTime(1410065407.0), kInfinityDateTime);
    EXPECT_EQ(NormalizeInfiniteDateTime(1410065406.0), kNegInfinityDateTime);
    EXPECT_EQ(NormalizeInfiniteDateTime(45000.5), 45000.5);
    EXPECT_FALSE(IsInfiniteDateTime(2958465));
}

TEST(DateTimeUtils, ConvertsWithQtTypes)
{
    // UTC on both sides keeps the system's time zone out, and the 7 ms must survive the trip
    // through the day number.
    const QDateTime qt(QDate(2024, 2, 29), QTime(23, 59, 58, 7), Qt::UTC);
    const TDateTime value = QDateTimeToDateTime(qt);
    EXPECT_EQ(DateTimeToQDateTime(value, Qt::UTC), qt);
    EXPECT_EQ(DateTimeToQDate(-693593), QDate(1, 1, 1));
    EXPECT_EQ(QDateToDateTime(QDate(1899, 12, 30)), 0.0);
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 3)), 1); // a Sunday
    EXPECT_THROW(QDateTimeToDateTime(QDateTime()), EConvertError);
}
