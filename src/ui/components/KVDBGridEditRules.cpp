/*
 * Turns text typed into date and Boolean cells into the text to store, and works out the record
 * scroll bar's numbers. The functions keep no state of their own, though ReadDays takes the
 * decimal separator from the default format settings. DateEditValue tries the fixed words first,
 * then a day offset that ReadDays parses and InCalendar bounds, and returns the input as typed
 * when neither fits.
 */
#include "ui/components/KVDBGridEditRules.h"

#include <QLocale>

#include <cmath>

namespace KVDBGridEdit {

namespace {

// A number of days as typed, with the user's decimal separator or ".".
bool ReadDays(QString Text, double &Days)
{
    Text.replace(DefaultFormatSettings().DecimalSeparator, u'.');
    bool bOk = false;
    Days = QLocale::c().toDouble(Text, &bOk);
    return bOk && std::isfinite(Days);
}

bool InCalendar(TDateTime Value)
{
    // The upper bound is exclusive and one day further on, so a time of day after kMaxDateTime on
    // that last day still passes.
    return Value >= kMinDateTime && Value < kMaxDateTime + 1;
}

} // namespace

QString DateEditValue(const QString &Value, bool bUsingZeroDate, TDateTime Today, const TFormatSettings &Settings)
{
    // The calls to Value.at(0) below need at least one character.
    if (Value.isEmpty())
        return Value;
    const QString upper = Value.toUpper();
    if ((bUsingZeroDate && Value == QLatin1String("0000-00-00")) || Value == QLatin1String("0000/00/00")
        || upper == QLatin1String("ZERO") || upper == QLatin1String("Z"))
        return DateToStr(kMinDateTime, Settings);
    if (upper == QLatin1String("NULL") || upper == QLatin1String("(NULL)"))
        return {};
    const TDateTime day = std::floor(Today);
    if (Value == QLatin1String("0"))
        return DateToStr(day, Settings);
    double days = 0;
    QString number;
    double sign = 1;
    // A slash or dash marks a date, so "2024-05-01" stays as typed, while "1.5" is an offset and
    // gives tomorrow 12:00.
    if (Value.at(0).isDigit() && !Value.contains(u'/') && !Value.contains(u'-'))
        number = Value;
    else if (Value.at(0) == u'+' || Value.at(0) == u'-') {
        number = Value.mid(1);
        sign = Value.at(0) == u'-' ? -1 : 1;
    } else
        return Value;
    if (!ReadDays(number, days))
        return Value;
    const TDateTime result = day + sign * days;
    if (!InCalendar(result))
        return Value;
    return DateTimeToStr(result, Settings);
}

QString BooleanTFEditValue(const QString &Value)
{
    const QString upper = Value.toUpper();
    static const QStringList trueTexts { QStringLiteral("T"),  QStringLiteral("1"),   QStringLiteral("-1"),
                                         QStringLiteral("ON"), QStringLiteral("YES"), QStringLiteral("Y") };
    static const QStringList falseTexts { QStringLiteral("F"), QStringLiteral("0"), QStringLiteral("OFF"),
                                          QStringLiteral("NO"), QStringLiteral("N") };
    if (trueTexts.contains(upper))
        return QStringLiteral("True");
    if (falseTexts.contains(upper))
        return QStringLiteral("False");
    return upper;
}

TRecordScrollBar RecordScrollBar(int nRecords, int nRecNo, int nBufferCount, int nActiveRecord, int nLinkRecords)
{
    TRecordScrollBar bar;
    bar.Page = std::max(nBufferCount - 1, 1);
    if (nRecords >= 1) {
        bar.Position = nRecNo >= 1 ? nRecNo - 1 : nActiveRecord;
        // The added Page - 1 lets the thumb reach the last record: 100 records with Page 10 give
        // Maximum 108, and 108 - 10 + 1 is position 99.
        bar.Maximum = nRecords - 1 > bar.Page ? nRecords - 1 + bar.Page - 1 : nRecords - 1;
    } else {
        bar.Position = nActiveRecord;
        bar.Maximum = nLinkRecords - 1 > bar.Page ? nLinkRecords + bar.Page - 2 : std::max(nLinkRecords - 1, 0);
    }
    return bar;
}

} // namespace KVDBGridEdit
