#pragma once

#include "core/DateTimeUtils.h"

// Day numbers to the microsecond. The double of a day number keeps times a
// microsecond apart apart from 1720-03-15 to 2079-06-06, and decoding rounds
// to the microsecond there; further out it rounds to the millisecond, all the
// double holds. The milliseconds of DecodeTime are the microseconds cut.
inline constexpr double kUSecsPerDay = 86400000000.0;

// DecodeDateTime, and the microseconds past the millisecond (0 to 999).
void DecodeDateTimeMicro(TDateTime value, TDateParts &date, TTimeParts &time, int &nSubMilli);
qint64 MicroSecondOfTheDay(TDateTime value);
int SubMilliSecond(TDateTime value);

// A time of day from its microseconds since midnight.
TDateTime MicroSecondsToTime(qint64 usec);
// microsecond counts 0 to 999999 past the second.
bool TryEncodeTimeMicro(int hour, int minute, int second, int microsecond, TDateTime &result);
// A date and a time of day joined as the day numbers count negative days.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);

// The machine text of a date-time ("yyyy-MM-dd hh:mm:ss"), a time
// ("hh:mm:ss") for bTimeOnly, with a fraction only where the value has one:
// three digits for whole milliseconds, six with microseconds, cut to
// nMaxFractionDigits for products that hold fewer.
QString IsoDateTimeText(TDateTime value, bool bTimeOnly, int nMaxFractionDigits = 6);
