/*
 * Turns SQLite dates and times, stored as text or numbers, into TDateTime day numbers.
 * SQLiteTextToDateTime counts the separators to choose a path: two or more mean a formatted text,
 * one a number with a decimal part, none a whole number or, with bNativeDate, possibly a digit
 * run. Julian values pass through ConvertJulian to SQLiteJulianToDateTime, which checks the range.
 * The kind is applied last and cuts the result to its date or time part.
 */
#include "db/connection/native/SQLiteDateTime.h"

#include "core/FormatSettings.h"
#include "core/VelqError.h"

#include <cmath>

namespace {

// The Julian day number of day 0 (1899-12-30 00:00).
constexpr double kJulianOfDayZero = 2415018.5;
// 9999-12-31 12:00, the last Julian day that still converts.
constexpr double kLastJulian = 5373484.0;

bool IsSeparator(QChar c)
{
    return c == u',' || c == u'-' || c == u'.' || c == u'/' || c == u':';
}

bool IsDecimalMark(QChar c)
{
    return c == u',' || c == u'.';
}

TFormatSettings SettingsOf(const TSQLiteDateFormat &Format)
{
    TFormatSettings settings = DefaultFormatSettings();
    settings.DateSeparator = Format.DateSeparator;
    settings.TimeSeparator = Format.TimeSeparator;
    settings.ShortDateFormat = Format.DateFormat;
    settings.LongDateFormat = Format.DateFormat;
    settings.ShortTimeFormat = Format.TimeFormat;
    settings.LongTimeFormat = Format.TimeFormat;
    return settings;
}

TDateTime ConvertJulian(double dJulian)
{
    // From kLastJulian on, the day before is converted and one day added, so the range check sees
    // the earlier day: 5373484 becomes 5373483 - 2415018.5 + 1 = 2958465.5.
    if (dJulian < kLastJulian)
        return SQLiteJulianToDateTime(dJulian);
    return SQLiteJulianToDateTime(dJulian - 1) + 1;
}

double ToNumber(const QString &sText, QChar cDecimal)
{
    QString s = sText;
    if (cDecimal != u'.')
        s.replace(cDecimal, u'.');
    bool bOk = false;
    const double d = s.toDouble(&bOk);
    if (!bOk)
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(sText));
    return d;
}

// yyyymmdd[hhnnss[zzz]], or yymmdd in this century.
TDateTime DigitsToDateTime(const QString &sText)
{
    // A std::exception raised in this block, by the conversion for instance, does not reach the
    // caller: the handler returns 9999-12-31 12:00 instead.
    try {
        QString s = sText;
        if (s.size() == 6)
            s.prepend(QLatin1String("20"));
        else if (s.size() == 7)
            throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(sText));
        // "20240131" is padded to the 17 digits 20240131000000000, which the pieces below turn
        // into 2024/01/31 00:00:00.000.
        s = (s + QLatin1String("000000000")).left(17);
        TFormatSettings settings = DefaultFormatSettings();
        settings.ShortDateFormat = QStringLiteral("yyyy/MM/dd");
        settings.LongDateFormat = settings.ShortDateFormat;
        settings.ShortTimeFormat = QStringLiteral("hh:nn:ss.zzz");
        settings.LongTimeFormat = settings.ShortTimeFormat;
        // The joined text uses "/" and ":", which read back only where they
        // are the process's separators.
        const QString sJoined = s.mid(0, 4) + u'/' + s.mid(4, 2) + u'/' + s.mid(6, 2) + u' ' + s.mid(8, 2) + u':'
            + s.mid(10, 2) + u':' + s.mid(12, 2) + u'.' + s.mid(14, 3);
        return StrToDateTime(sJoined, settings);
    } catch (const std::exception &) {
        return ConvertJulian(5373484);
    }
}

} // namespace

TDateTime SQLiteJulianToDateTime(double dJulian)
{
    const TDateTime value = dJulian - kJulianOfDayZero;
    // The test is negated so that NaN, which fails both comparisons, is rejected too.
    if (!(value >= kMinDateTime && value < kMaxDateTime + 1))
        throw EConvertError(QStringLiteral("ユリウス日 %1 は DateTime では表現できない値です").arg(dJulian, 0, 'f', 6));
    return value;
}

TDateTime SQLiteTextToDateTime(TSQLiteDateKind Kind, const QString &sText, const TSQLiteDateFormat &Format,
    bool bNativeDate, int &nFraction, bool &bFailed)
{
    TDateTime result = 0;
    nFraction = 0;
    bFailed = false;
    const qsizetype nLen = sText.size();
    // Shorter text skips all parsing and gives 0 with bFailed still false.
    if (nLen >= 2) {
        int nSeparators = 0;
        qsizetype nP1 = -1;
        qsizetype nP2 = -1;
        qsizetype nLast = -1;
        // From the last character down to the second (0-based index 1).
        for (qsizetype i = nLen - 1; i >= 1; --i) {
            const QChar c = sText.at(i);
            // The scan stops before index 0, so the minus sign of "-1.5" is not counted and the
            // text is read as a number.
            if (IsSeparator(c)) {
                ++nSeparators;
                if (nSeparators == 1)
                    nP1 = i;
                else if (nSeparators == 2) {
                    nP2 = i;
                    break;
                }
            } else if (nLast < 0 && (c.isDigit() || c == u'Z')) {
                nLast = i;
            }
        }
        const QChar cDecimal = DefaultFormatSettings().DecimalSeparator;
        if (nSeparators >= 2) {
            const TFormatSettings settings = SettingsOf(Format);
            QString s = sText;
            // The last separator starts a fraction only when a time separator comes before it. In
            // "12:30:45.5Z" the cut leaves "12:30:45" to convert and "5Z" as the fraction, which
            // loses its Z and is padded to "500", so nFraction is 500. The fraction is not added
            // to the result.
            if (IsDecimalMark(sText.at(nP1)) && sText.at(nP2) == Format.TimeSeparator) {
                QString sFraction;
                if (nLast > nP1) {
                    sFraction = sText.mid(nP1 + 1, nLast - nP1);
                    s.remove(nP1, nLast - nP1 + 1);
                } else {
                    s.remove(nP1, 1);
                }
                if (sFraction.endsWith(u'Z'))
                    sFraction.chop(1);
                if (!sFraction.isEmpty()) {
                    sFraction = (sFraction + QLatin1String("000")).left(3);
                    bool bOk = false;
                    nFraction = sFraction.toInt(&bOk);
                    if (!bOk) {
                        nFraction = 0;
                        bFailed = true;
                        return 0;
                    }
                }
            }
            if (!TryStrToDateTime(s, result, settings)) {
                bFailed = true;
                return 0;
            }
        } else if (nSeparators == 1) {
            result = ToNumber(sText, cDecimal);
            if (bNativeDate)
                result = ConvertJulian(result);
        } else if (bNativeDate) {
            bool bOk = false;
            const qint64 n = sText.toLongLong(&bOk);
            if (!bOk)
                throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(sText));
            // Whole numbers in this range are Julian days; a run such as 20240131 lies above it
            // and 240131 below it. Times skip the test and are read as digits.
            if (Kind != sdkTime && n >= 1721425.5 && n < 5373485)
                result = ConvertJulian(static_cast<double>(n));
            else
                result = DigitsToDateTime(sText);
        } else {
            bool bOk = false;
            const qint32 n = sText.toInt(&bOk);
            if (!bOk)
                throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(sText));
            result = n;
        }
    }
    // trunc cuts toward zero and fabs drops the sign, so -1.25 gives -1 as a date and 0.25, or
    // 06:00, as a time.
    if (Kind == sdkDate)
        result = std::trunc(result);
    else if (Kind == sdkTime)
        result = std::fabs(result - std::trunc(result));
    return result;
}
