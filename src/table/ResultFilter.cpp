/*
 * Writes filter conditions from a field's current value and finds marker texts in cell text. For a
 * condition, the column name is enclosed if needed, the value is written as a literal according to
 * its type, and the result replaces or extends the present filter. The marker functions all rest
 * on one test for the slash form, and searching falls back to a plain substring when it fails.
 */
#include "table/ResultFilter.h"

#include "core/Field.h"
#include "core/FormatSettings.h"
#include "sql/SqlIdentifier.h"

#include <array>

namespace {

// Compares in any case. An operator word missing from this list would be written bare as a column
// name and could be read as the operator.
bool IsOperatorWord(const QString &sName)
{
    static const std::array<QLatin1String, 14> kWords = { QLatin1String("AND"), QLatin1String("BETWEEN"),
        QLatin1String("DISTINCT"), QLatin1String("FALSE"), QLatin1String("FROM"), QLatin1String("ILIKE"),
        QLatin1String("IN"), QLatin1String("IS"), QLatin1String("LIKE"), QLatin1String("MOD"), QLatin1String("NOT"),
        QLatin1String("NULL"), QLatin1String("OR"),
        QLatin1String("TRUE") };
    for (const QLatin1String &sWord : kWords)
        if (sName.compare(sWord, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Doubles inner quotes so that they do not end the literal: it's becomes 'it''s'.
QString QuotedText(const QString &sText)
{
    QString sQuoted = sText;
    sQuoted.replace(u'\'', QLatin1String("''"));
    return u'\'' + sQuoted + u'\'';
}

// Cuts trailing characters up to and including the blank in code order, so tabs and line breaks go
// too; leading ones stay.
QString TrimRight(const QString &sText)
{
    qsizetype n = sText.size();
    while (n > 0 && sText.at(n - 1) <= u' ')
        --n;
    return sText.left(n);
}

} // namespace

// For example, a column named In becomes [In], and a]b becomes "a]b".
QString FilterFieldName(const QString &sFieldName)
{
    if (IsSqlIdentifier(sFieldName) && !IsOperatorWord(sFieldName))
        return sFieldName;
    if (!sFieldName.contains(u']'))
        return u'[' + sFieldName + u']';
    if (!sFieldName.contains(u'"'))
        return u'"' + sFieldName + u'"';
    return u'`' + sFieldName + u'`';
}

QString FilterConditionOfField(const TField &Field, TBinaryExpressionMode BinaryMode, const TEncoding *pEncoding)
{
    const QString sName = FilterFieldName(Field.FieldName());
    // NULL is settled before the type is looked at, because "=" with NULL gives NULL and would not
    // select the row.
    if (Field.IsNull())
        return sName + QLatin1String(" is null");
    QString sValue;
    if (IsBinaryField(Field))
        sValue = QuotedText(FieldValueToText(Field, vtemAll, BinaryMode, pEncoding, false, false, bsTrueFalse));
    else {
        switch (Field.DataType()) {
        case ftDate:
        case ftTime:
        case ftDateTime:
        case ftTimeStamp:
            // With its milliseconds, in the form the filter reads dates back:
            // the field's own text drops them and the row would not match.
            sValue = QuotedText(FieldValueToText(Field, vtemAll, BinaryMode, pEncoding, false, false, bsTrueFalse));
            break;
        case ftUnknown:
        case ftMemo:
        case ftFmtMemo:
        case ftGuid:
        case ftWideMemo:
            sValue = QuotedText(Field.AsString());
            break;
        case ftString:
        case ftWideString:
        case ftFixedChar:
        case ftFixedWideChar:
            // Trailing blanks, such as the padding of fixed-width columns, are left out of the
            // literal; the memo types above keep theirs.
            sValue = QuotedText(TrimRight(Field.AsString()));
            break;
        default:
            // The filter language reads numbers with "." whatever the locale.
            sValue = Field.GetText(TFormatSettings::Invariant());
            break;
        }
    }
    return sName + QLatin1String(" = ") + sValue;
}

QString FilterWithCondition(const QString &sFilter, const QString &sCondition, bool bAdd)
{
    // With an empty filter, adding is the same as setting, so no leading "and" appears.
    if (bAdd && !sFilter.isEmpty())
        return sFilter + QLatin1String(" and ") + sCondition;
    return sCondition;
}

bool IsMarkerPattern(const QString &sMarker)
{
    // The size test keeps a lone "/" from serving as both slashes.
    return sMarker.size() > 1 && sMarker.startsWith(u'/') && sMarker.endsWith(u'/');
}

std::optional<QRegularExpression> MarkerRegex(const QString &sMarker)
{
    if (!IsMarkerPattern(sMarker))
        return std::nullopt;
    // Drops the slashes: "/ab+/" has 5 characters, and the 3 from index 1 give "ab+". The pattern
    // may be invalid; callers must check isValid.
    return QRegularExpression(sMarker.mid(1, sMarker.size() - 2), QRegularExpression::CaseInsensitiveOption);
}

bool IsMarkerValid(const QString &sMarker)
{
    const std::optional<QRegularExpression> re = MarkerRegex(sMarker);
    return !re || re->isValid();
}

std::pair<qsizetype, qsizetype> MarkerFind(const QString &sText, const QString &sMarker)
{
    if (sMarker.isEmpty())
        return { -1, 0 };
    if (const std::optional<QRegularExpression> re = MarkerRegex(sMarker)) {
        if (!re->isValid() || re->pattern().isEmpty())
            return { -1, 0 };
        const QRegularExpressionMatch match = re->match(sText);
        if (!match.hasMatch() || match.capturedLength() == 0)
            return { -1, 0 };
        return { match.capturedStart(), match.capturedLength() };
    }
    const qsizetype nPos = sText.indexOf(sMarker, 0, Qt::CaseInsensitive);
    return { nPos, nPos < 0 ? 0 : sMarker.size() };
}
