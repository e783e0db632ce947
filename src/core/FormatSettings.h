#pragma once

#include "core/DateTimeUtils.h"

#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Separators, date-time patterns and names used to turn numbers and dates into
// text and back. Display code uses the user's locale (FromLocale, and the
// process-wide default); machine-readable text (SQL literals, logs, files)
// uses Invariant(), whose separators never change.
//
// The date-time pattern language (letters in either case):
//   y/yy two-digit year, yyy.. four-digit year
//   m mm month, mmm mmmm short and long month name; m and mm are minutes
//       instead when the nearest pattern letter before them is h
//   d dd day, ddd dddd short and long day name, ddddd short date, dddddd long date
//   h hh hour (12-hour clock when the pattern holds am/pm, a/p or ampm)
//   n nn minute, s ss second, z zzz milliseconds
//   c short date then long time (time left out at midnight), t short time, tt long time
//   am/pm a/p (in the pattern's case), ampm (TimeAMString/TimePMString)
//   /  the date separator, :  the time separator
//   "text" 'text' literal text; any other character stands for itself
struct TFormatSettings
{
    QChar DecimalSeparator = u'.';
    QChar ThousandSeparator = u',';
    QChar DateSeparator = u'/';
    QChar TimeSeparator = u':';
    QChar ListSeparator = u',';
    QString ShortDateFormat = QStringLiteral("yyyy/mm/dd");
    QString LongDateFormat = QStringLiteral("dddd, mmmm d, yyyy");
    QString ShortTimeFormat = QStringLiteral("hh:nn");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    QString TimeAMString = QStringLiteral("AM");
    QString TimePMString = QStringLiteral("PM");
    // January first.
    QStringList ShortMonthNames;
    QStringList LongMonthNames;
    // Sunday first.
    QStringList ShortDayNames;
    QStringList LongDayNames;
    // A two-digit year is read within this many years before today and the
    // rest of the century after it.
    int TwoDigitYearCenturyWindow = 50;

    TFormatSettings();

    // The user's conventions, for display: separators and patterns taken from
    // the locale's short and long formats.
    static TFormatSettings FromLocale(const QLocale &locale);
    // Fixed conventions for machine text: "." decimal, "/" and ":" separators,
    // "yyyy/mm/dd" and "hh:nn:ss", English names.
    static TFormatSettings Invariant();
};

// The process-wide settings, from the system locale unless set. Set them at
// start-up (or in a test) before other threads read them.
const TFormatSettings &DefaultFormatSettings();
void SetDefaultFormatSettings(const TFormatSettings &settings);

// The infinity sentinels format as "Infinity" and "-Infinity" whatever the
// pattern; other values outside the calendar range raise EConvertError.
QString FormatDateTime(
    const QString &format, TDateTime value, const TFormatSettings &settings = DefaultFormatSettings());
// A pattern read once and applied to many values (an export's column): the
// same text as FormatDateTime with the same pattern and settings, appended
// without reading the pattern again.
class TDateTimeFormatter
{
public:
    struct TPiece;

    TDateTimeFormatter(const QString &format, const TFormatSettings &settings);
    ~TDateTimeFormatter();
    TDateTimeFormatter(const TDateTimeFormatter &);
    TDateTimeFormatter &operator=(const TDateTimeFormatter &);

    void Append(QString &out, TDateTime value) const;
    QString Format(TDateTime value) const;

private:
    std::shared_ptr<const TFormatSettings> m_settings;
    // Before and at midnight ("c" leaves the time out there).
    std::vector<TPiece> m_pieces[2];
    bool m_bDayOfWeek = false;
};

// Pattern "c", "ddddd" (short date) and "tt" (long time).
QString DateTimeToStr(TDateTime value, const TFormatSettings &settings = DefaultFormatSettings());
QString DateToStr(TDateTime value, const TFormatSettings &settings = DefaultFormatSettings());
QString TimeToStr(TDateTime value, const TFormatSettings &settings = DefaultFormatSettings());

// Reading follows the order of year, month and day in ShortDateFormat (a first
// number of three or more digits is always the year; with two numbers the year
// is the current one), the settings' separators, a fraction of seconds after
// the decimal separator or ".", and an optional AM/PM marker. StrToDateTime
// takes a date, a date and a time after blanks, or a time alone. Failures
// raise EConvertError naming the text.
bool TryStrToDateTime(
    const QString &text, TDateTime &result, const TFormatSettings &settings = DefaultFormatSettings());
bool TryStrToDate(const QString &text, TDateTime &result, const TFormatSettings &settings = DefaultFormatSettings());
bool TryStrToTime(const QString &text, TDateTime &result, const TFormatSettings &settings = DefaultFormatSettings());
TDateTime StrToDateTime(const QString &text, const TFormatSettings &settings = DefaultFormatSettings());
TDateTime StrToDate(const QString &text, const TFormatSettings &settings = DefaultFormatSettings());
TDateTime StrToTime(const QString &text, const TFormatSettings &settings = DefaultFormatSettings());
