/*
 * Turns field values, dates and times into locale-free text, and joins the texts of a record's
 * visible fields through a callback that the writer supplies.
 */
#include "transfer/ExportText.h"

#include "core/DataSet.h"
#include "core/Field.h"
#include "core/FieldText.h"

QString MachineValueText(const TField &field)
{
    // Built once, on the first call, and shared by the later ones.
    static const TFormatSettings settings = TFormatSettings::Invariant();
    return FieldValueToText(
        field, vtemAll, bemBase64, nullptr, false, true, bsTrueFalse, QString(), QString(), settings);
}

QString TrimRightBlanks(const QString &text)
{
    qsizetype n = text.size();
    // Only U+0020 is cut, so a trailing tab or line break stays; a text of blanks alone becomes
    // empty.
    while (n > 0 && text.at(n - 1) == u' ')
        --n;
    return text.left(n);
}

QString IsoDateText(TDateTime value)
{
    const TDateParts d = DecodeDate(value);
    return QString::asprintf("%04d-%02d-%02d", d.nYear, d.nMonth, d.nDay);
}

QString IsoTimeText(TDateTime value, bool bAlwaysMilliseconds)
{
    const TTimeParts t = DecodeTime(value);
    if (t.nMilliSecond == 0 && !bAlwaysMilliseconds)
        return QString::asprintf("%02d:%02d:%02d", t.nHour, t.nMinute, t.nSecond);
    return QString::asprintf("%02d:%02d:%02d.%03d", t.nHour, t.nMinute, t.nSecond, t.nMilliSecond);
}

QString JoinVisibleFields(
    const TDataSet &dataSet, const std::function<QString(const TField &)> &text, QLatin1Char separator)
{
    QString joined;
    bool bFirst = true;
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const TField &field = *dataSet.Fields(i);
        if (!field.Visible())
            continue;
        // A flag rather than a test of joined: the texts "" and "b" must give ",b", not "b".
        if (!bFirst)
            joined += separator;
        bFirst = false;
        joined += text(field);
    }
    return joined;
}
