/*
 * Renders records as JSON objects that the base writer puts between brackets. For each record
 * ObjectString escapes the visible field names and asks ValueText for the value, which picks a
 * bare literal or a quoted string by field type. An object ends with a line break and the
 * separator is a lone comma, so the line of each later object begins with the comma. A cancelled
 * run to a device still gets its closing bracket, while Save then leaves an earlier file in place.
 */
#include "transfer/JsonIo.h"

#include "core/DataSet.h"
#include "core/Encoding.h"
#include "core/Field.h"
#include "core/FieldText.h"
#include "transfer/ExportText.h"

#include <QDateTime>

#include <cstdlib>

// The offset of this moment is kept, so date-times from another daylight-saving period get the
// same suffix.
TJsonIO::TJsonIO(QObject *owner)
    : TExportWriter(owner)
    , m_sTimeZone(TimeZoneText(QDateTime::currentDateTime().offsetFromUtc()))
{
}

QString TJsonIO::TimeZoneText(int nOffsetSeconds)
{
    if (nOffsetSeconds == 0)
        return QStringLiteral("Z");
    // The sign is written apart, so the division works on the absolute value: -12600 gives 210
    // minutes and "-03:30". Seconds beyond a full minute are dropped.
    const int nMinutes = std::abs(nOffsetSeconds) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(QChar(nOffsetSeconds > 0 ? u'+' : u'-'))
        .arg(nMinutes / 60, 2, 10, QLatin1Char('0'))
        .arg(nMinutes % 60, 2, 10, QLatin1Char('0'));
}

QString TJsonIO::Escape(const QString &sStr)
{
    QString result;
    result.reserve(sStr.size() + 8);
    for (const QChar ch : sStr) {
        switch (ch.unicode()) {
        case u'\b':
            result += QLatin1String("\\b");
            break;
        case u'\t':
            result += QLatin1String("\\t");
            break;
        case u'\n':
            result += QLatin1String("\\n");
            break;
        case u'\f':
            result += QLatin1String("\\f");
            break;
        case u'\r':
            result += QLatin1String("\\r");
            break;
        case u'"':
            result += QLatin1String("\\\"");
            break;
        case u'\\':
            result += QLatin1String("\\\\");
            break;
        default:
            // JSON allows no raw control character inside a string.
            if (ch.unicode() < 0x20)
                result += QStringLiteral("\\u%1").arg(ch.unicode(), 4, 16, QLatin1Char('0'));
            else
                result += ch;
        }
    }
    return result;
}

QString TJsonIO::ValueText(const TField &field) const
{
    if (field.IsNull())
        return QStringLiteral("null");
    const TFieldType type = field.DataType();
    if (type == ftBoolean)
        return field.AsBoolean() ? QStringLiteral("true") : QStringLiteral("false");
    const QString text = MachineValueText(field);
    switch (type) {
    case ftDateTime:
    case ftTimeStamp:
    case ftDate:
    case ftTime: {
        const TDateTime value = field.AsDateTime();
        // Tested before the formatting below, which needs a real year, month and day.
        if (IsInfiniteDateTime(value))
            return DateTimeInfinitySign(value) > 0 ? QStringLiteral("\"Infinity\"") : QStringLiteral("\"-Infinity\"");
        if (type == ftDate)
            return u'"' + IsoDateText(value) + u'"';
        if (type == ftTime)
            return u'"' + IsoTimeText(value, true) + u'"';
        // The value is not converted; the suffix is only appended, as in T09:05:00.000+01:00.
        return u'"' + IsoDateText(value) + u'T' + IsoTimeText(value, true) + m_sTimeZone + u'"';
    }
    default:
        break;
    }
    if (IsNumericFieldType(type)) {
        if (IsNumberText(text))
            return text;
        return u'"' + text + u'"';
    }
    // Binary fields end up here too, as Base64 strings.
    return u'"' + Escape(m_bStringTrimR ? TrimRightBlanks(text) : text) + u'"';
}

QString TJsonIO::ObjectString(const TDataSet &DataSet) const
{
    // With no visible field this gives {}; a field name used twice appears twice, as nothing
    // removes duplicates.
    return u'{'
        + JoinVisibleFields(
            DataSet,
            [this](const TField &field) {
                return u'"' + Escape(field.FieldName()) + QLatin1String("\":") + ValueText(field);
            },
            QLatin1Char(','))
        + u'}' + m_sLineBreak;
}

int TJsonIO::SaveToDevice(QIODevice &device, TDataSet &DataSet, const QString &sName)
{
    return WriteRecords(
        device, DataSet, sName, [this] { return PrefixString(); }, [&] { return ObjectString(DataSet); },
        SeparatorString(), [this] { return SuffixString(); });
}

int TJsonIO::Save(const QString &sFileName, TDataSet &DataSet)
{
    // The file name goes along so that a failed write can name it.
    return WriteFile(sFileName, [&](QIODevice &device) { return SaveToDevice(device, DataSet, sFileName); });
}
