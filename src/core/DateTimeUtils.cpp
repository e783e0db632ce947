#include "core/DateTimeUtils.h"

#include "core/DateTimeMicro.h"
#include "core/VelqError.h"

#include <cmath>

namespace {
// Julian day number of 1899-12-30, day 0 of TDateTime.
constexpr qint64 kJulianDayOfZero = 2415019;
constexpr qint64 kUSecsPerDayInt = 86400000000;
// Below this many days from day 0 (1720-03-15 to 2079-06-06) a double day
// number is finer than half a microsecond.
constexpr double kMicroSecondDays = 65536;

// Splits a value into its calendar day number and the microseconds of the
// day, rounded. A date-time that rounds to 24:00 belongs to the next calendar
// day; a time of day alone (day 0) has no next day to go to and stops at its
// last microsecond, or every time from 23:59:59.9999995 on would read as
// midnight.
void SplitMicro(TDateTime value, qint64 &day, qint64 &usec)
{
    if (!IsValidDateTimeValue(value))
        throw EConvertError(QStringLiteral("Invalid date-time value: %1").arg(value, 0, 'g', 17));
    const double whole = std::trunc(value);
    day = static_cast<qint64>(whole);
    const double fraction = std::fabs(value - whole);
    // Microseconds only where the double tells them apart; further out its
    // last digits are noise, and milliseconds are what it holds.
    usec = std::fabs(value) < kMicroSecondDays ? std::llround(fraction * kUSecsPerDay)
                                               : std::llround(fraction * kMSecsPerDay) * 1000;
    if (usec >= kUSecsPerDayInt) {
        if (value >= 0 && day == 0) {
            usec = kUSecsPerDayInt - 1;
        } else {
            usec -= kUSecsPerDayInt;
            ++day;
        }
    }
}

// The whole milliseconds of the day: the microseconds past them are cut, so
// that a millisecond and its microseconds always write the same time.
void Split(TDateTime value, qint64 &day, qint64 &msec)
{
    qint64 usec = 0;
    SplitMicro(value, day, usec);
    msec = usec / 1000;
}

// The calendar date of a day number, by arithmetic (the inverse of the count
// in TryEncodeDate): exports decode a date per value, where a calendar object
// showed in profiles. Counted from 0000-03-01, so the leap day ends a year.
TDateParts CivilFromDays(qint64 day)
{
    const qint64 z = day + 693899;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 dayOfEra = z - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int d = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int m = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    const int y = static_cast<int>(yearOfEra + era * 400 + (m <= 2 ? 1 : 0));
    return { y, m, d };
}

TTimeParts TimeFromMilliseconds(qint64 msec)
{
    const int ms = static_cast<int>(msec);
    return { ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000 };
}

// Joins a day number and a time fraction the way the format counts negative
// days: the fraction always runs forward from midnight.
TDateTime Compose(double day, double time)
{
    return day < 0 ? day - time : day + time;
}
} // namespace

int DateTimeInfinitySign(TDateTime value)
{
    if (value == kInfinityDateTime || value == kInfinityDateTime32)
        return 1;
    if (value == kNegInfinityDateTime || value == kNegInfinityDateTime32)
        return -1;
    return 0;
}

TDateTime NormalizeInfiniteDateTime(TDateTime value)
{
    switch (DateTimeInfinitySign(value)) {
    case 1:
        return kInfinityDateTime;
    case -1:
        return kNegInfinityDateTime;
    default:
        return value;
    }
}

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

int DayOfWeek(TDateTime value)
{
    return DateTimeToQDate(value).dayOfWeek() % 7 + 1;
}

bool TryEncodeDate(int year, int month, int day, TDateTime &result)
{
    if (year < 1 || year > 9999 || day < 1 || day > DaysInMonth(year, month))
        return false;
    // The proleptic Gregorian day count by arithmetic: drivers encode a date
    // per fetched value, where a calendar object showed in profiles. Years
    // start in March so that the leap day ends them.
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = y / 400;
    const int yearOfEra = y - era * 400;
    const int dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // Day 0 of the count is 0000-03-01, 693899 days before 1899-12-30.
    result = static_cast<double>(era * 146097 + dayOfEra - 693899);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime &result)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        return false;
    result = (((hour * 60 + minute) * 60 + second) * 1000.0 + msec) / kMSecsPerDay;
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime result = 0;
    if (!TryEncodeDate(year, month, day, result))
        throw EConvertError(QStringLiteral("Invalid argument to date encode: %1-%2-%3").arg(year).arg(month).arg(day));
    return result;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    TDateTime result = 0;
    if (!TryEncodeTime(hour, minute, second, msec, result))
        throw EConvertError(
            QStringLiteral("Invalid argument to time encode: %1:%2:%3.%4").arg(hour).arg(minute).arg(second).arg(msec));
    return result;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    return Compose(EncodeDate(year, month, day), EncodeTime(hour, minute, second, msec));
}

bool IsValidDateTimeValue(TDateTime value)
{
    return std::isfinite(value) && value >= kMinDateTime && value < std::trunc(kMaxDateTime) + 1.0;
}

TDateParts DecodeDate(TDateTime value)
{
    qint64 day = 0;
    qint64 msec = 0;
    Split(value, day, msec);
    return CivilFromDays(day);
}

TTimeParts DecodeTime(TDateTime value)
{
    qint64 day = 0;
    qint64 msec = 0;
    Split(value, day, msec);
    return TimeFromMilliseconds(msec);
}

void DecodeDateTime(TDateTime value, TDateParts &date, TTimeParts &time)
{
    int nSubMilli = 0;
    DecodeDateTimeMicro(value, date, time, nSubMilli);
}

void DecodeDateTimeMicro(TDateTime value, TDateParts &date, TTimeParts &time, int &nSubMilli)
{
    qint64 day = 0;
    qint64 usec = 0;
    SplitMicro(value, day, usec);
    // Values written one after another mostly share their day: the
    // calendar arithmetic runs once per day and thread.
    thread_local qint64 lastDay = 0;
    thread_local TDateParts lastDate = CivilFromDays(0);
    if (day != lastDay) {
        lastDate = CivilFromDays(day);
        lastDay = day;
    }
    date = lastDate;
    time = TimeFromMilliseconds(usec / 1000);
    nSubMilli = static_cast<int>(usec % 1000);
}

qint64 MicroSecondOfTheDay(TDateTime value)
{
    qint64 day = 0;
    qint64 usec = 0;
    SplitMicro(value, day, usec);
    return usec;
}

int SubMilliSecond(TDateTime value)
{
    return static_cast<int>(MicroSecondOfTheDay(value) % 1000);
}

bool TryEncodeTimeMicro(int hour, int minute, int second, int microsecond, TDateTime &result)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || microsecond < 0
        || microsecond > 999999)
        return false;
    result = MicroSecondsToTime(((hour * 60 + minute) * 60 + second) * qint64(1000000) + microsecond);
    return true;
}

TDateTime MicroSecondsToTime(qint64 usec)
{
    return static_cast<double>(usec) / kUSecsPerDay;
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time)
{
    return Compose(date, time);
}

TDateTime DateOf(TDateTime value)
{
    qint64 day = 0;
    qint64 msec = 0;
    Split(value, day, msec);
    return static_cast<double>(day);
}

TDateTime TimeOf(TDateTime value)
{
    return MicroSecondsToTime(MicroSecondOfTheDay(value));
}

int MilliSecondOfTheDay(TDateTime value)
{
    qint64 day = 0;
    qint64 msec = 0;
    Split(value, day, msec);
    return static_cast<int>(msec);
}

TDateTime Now()
{
    return QDateTimeToDateTime(QDateTime::currentDateTime());
}

TDateTime Today()
{
    return QDateToDateTime(QDate::currentDate());
}

QDateTime DateTimeToQDateTime(TDateTime value, Qt::TimeSpec spec)
{
    return QDateTime(DateTimeToQDate(value), DateTimeToQTime(value), spec);
}

TDateTime QDateTimeToDateTime(const QDateTime &value)
{
    if (!value.isValid())
        throw EConvertError(QStringLiteral("Invalid date-time value"));
    return Compose(QDateToDateTime(value.date()), QTimeToDateTime(value.time()));
}

QDate DateTimeToQDate(TDateTime value)
{
    qint64 day = 0;
    qint64 msec = 0;
    Split(value, day, msec);
    return QDate::fromJulianDay(day + kJulianDayOfZero);
}

TDateTime QDateToDateTime(const QDate &value)
{
    if (!value.isValid() || value.year() < 1 || value.year() > 9999)
        throw EConvertError(QStringLiteral("Invalid date value"));
    return static_cast<double>(value.toJulianDay() - kJulianDayOfZero);
}

QTime DateTimeToQTime(TDateTime value)
{
    return QTime::fromMSecsSinceStartOfDay(MilliSecondOfTheDay(value));
}

TDateTime QTimeToDateTime(const QTime &value)
{
    if (!value.isValid())
        throw EConvertError(QStringLiteral("Invalid time value"));
    return value.msecsSinceStartOfDay() / kMSecsPerDay;
}

QString IsoDateTimeText(TDateTime value, bool bTimeOnly, int nMaxFractionDigits)
{
    TDateParts d;
    TTimeParts t;
    int nSubMilli = 0;
    DecodeDateTimeMicro(value, d, t, nSubMilli);
    QString sText = bTimeOnly
        ? QString::asprintf("%02d:%02d:%02d", t.nHour, t.nMinute, t.nSecond)
        : QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", d.nYear, d.nMonth, d.nDay, t.nHour, t.nMinute, t.nSecond);
    if (t.nMilliSecond == 0 && nSubMilli == 0)
        return sText;
    QString sFraction = nSubMilli == 0 ? QString::asprintf("%03d", t.nMilliSecond)
                                       : QString::asprintf("%03d%03d", t.nMilliSecond, nSubMilli);
    sFraction.truncate(nMaxFractionDigits);
    return sFraction.isEmpty() ? sText : sText + u'.' + sFraction;
}
