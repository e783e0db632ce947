#pragma once

#include "core/DateTimeUtils.h"

#include <QString>

// The date and time kinds of SQLite columns, whose values are stored as text
// or numbers.
enum TSQLiteDateKind
{
    sdkDate,
    sdkTime,
    sdkDateTime,
    sdkTimeStamp,
};

// The separators and formats a statement reads stored dates with.
struct TSQLiteDateFormat
{
    QChar DateSeparator = u'-';
    QChar TimeSeparator = u':';
    QString DateFormat = QStringLiteral("yyyy-mm-dd");
    QString TimeFormat = QStringLiteral("hh:nn:ss");
};

// Reads a stored SQLite date or time: a separated text (with an optional
// fraction of seconds, which goes to nFraction in milliseconds), a number of
// days (a Julian day number when bNativeDate is set), or with bNativeDate a
// digit run yyyymmdd[hhnnss[zzz]]. A separated text that does not convert
// sets bFailed and gives 0; a number that does not convert raises
// EConvertError.
TDateTime SQLiteTextToDateTime(TSQLiteDateKind Kind, const QString &sText, const TSQLiteDateFormat &Format,
    bool bNativeDate, int &nFraction, bool &bFailed);

// A Julian day number as a day number; raises EConvertError outside the
// calendar.
TDateTime SQLiteJulianToDateTime(double dJulian);
