#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

// A point in time as a day number: the integer part counts days since
// 1899-12-30 (negative before it), the fraction is the time of day. For
// negative values the fraction still counts forward from midnight of the day
// (-1.25 is 1899-12-29 06:00). Times resolve to the microsecond (DateTimeMicro.h).
using TDateTime = double;

inline constexpr TDateTime kMinDateTime = -693593.0; // 0001-01-01 00:00:00.000
inline constexpr TDateTime kMaxDateTime = 2958465.99999999; // 9999-12-31 23:59:59.999
inline constexpr double kMSecsPerDay = 86400000.0;

// The data-access layer's one representation of infinite time stamps. They lie
// far outside the calendar range and are never formatted as dates.
inline constexpr TDateTime kInfinityDateTime = 9999999999.0;
inline constexpr TDateTime kNegInfinityDateTime = 9999999998.0;

// The sentinels above cut to 32-bit integers, as some code paths stored them.
inline constexpr TDateTime kInfinityDateTime32 = 1410065407.0;
inline constexpr TDateTime kNegInfinityDateTime32 = 1410065406.0;

// +1 for the infinity sentinel, -1 for minus infinity (both in full and cut to
// 32 bits), 0 for any other value.
int DateTimeInfinitySign(TDateTime value);
inline bool IsInfiniteDateTime(TDateTime value)
{
    return DateTimeInfinitySign(value) != 0;
}
// Maps the 32-bit forms to the full sentinels; every other value is unchanged.
TDateTime NormalizeInfiniteDateTime(TDateTime value);

struct TDateParts
{
    int nYear = 0;
    int nMonth = 0;
    int nDay = 0;
};

struct TTimeParts
{
    int nHour = 0;
    int nMinute = 0;
    int nSecond = 0;
    int nMilliSecond = 0;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime value);

bool TryEncodeDate(int year, int month, int day, TDateTime &result);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime &result);
// Raise EConvertError for parts outside the calendar or the clock.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec);

// Decoding rounds to the nearest millisecond; a date-time that rounds up to
// 24:00 belongs to the next day, while a time of day alone (a value from 0 to
// below 1) never rounds past 23:59:59.999. Values outside the calendar range (infinity
// sentinels included) raise EConvertError.
TDateParts DecodeDate(TDateTime value);
TTimeParts DecodeTime(TDateTime value);
void DecodeDateTime(TDateTime value, TDateParts &date, TTimeParts &time);
bool IsValidDateTimeValue(TDateTime value);

// The day number alone and the time of day alone (always 0 <= t < 1).
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);
// Whole milliseconds of the time of day, its microseconds cut.
int MilliSecondOfTheDay(TDateTime value);

TDateTime Now();
TDateTime Today();

// Conversions with Qt's types. A TDateTime carries no time zone: it becomes a
// QDateTime of the given spec, and a QDateTime gives its own wall-clock time.
// Invalid Qt values and out-of-range day numbers raise EConvertError.
QDateTime DateTimeToQDateTime(TDateTime value, Qt::TimeSpec spec = Qt::LocalTime);
TDateTime QDateTimeToDateTime(const QDateTime &value);
QDate DateTimeToQDate(TDateTime value);
TDateTime QDateToDateTime(const QDate &value);
QTime DateTimeToQTime(TDateTime value);
TDateTime QTimeToDateTime(const QTime &value);
