/*
 * Converts connection definitions between one semicolon-separated text and a list of name=value
 * lines, and reads or sets single values in such a list. A program definition, recognised by its
 * __ConnectionType line, has its quoted lines unquoted on reading and quoted on writing; other
 * strings keep their quotes as written. Both directions make that test before converting. The
 * colour functions build on the same lookup.
 */
#include "db/connection/ConnectionString.h"

#include "core/Colors.h"
#include "core/DelimitedText.h"

#include <limits>

namespace {

constexpr QChar kDelimiter = u';';
constexpr QChar kQuote = u'"';
const QString kConnectionTypeKey = QStringLiteral("__ConnectionType");

bool IsProgramDefinition(const QStringList &lines)
{
    return IndexOfName(lines, kConnectionTypeKey) >= 0;
}

// Undoes the quoting of a program definition's line: "a;b""c" -> a;b"c.
QString UnquoteLine(const QString &sItem)
{
    // The size test keeps a lone quote from counting as both the opening and the closing one.
    if (sItem.size() < 2 || !sItem.startsWith(kQuote) || !sItem.endsWith(kQuote))
        return sItem;
    QString sInner = sItem.mid(1, sItem.size() - 2);
    sInner.replace(QStringLiteral("\"\""), QString(kQuote));
    return sInner;
}

} // namespace

qsizetype IndexOfName(const QStringList &List, const QString &sName)
{
    for (qsizetype i = 0; i < List.size(); ++i) {
        const QString &sLine = List.at(i);
        const qsizetype nEq = sLine.indexOf(u'=');
        // Only the part before the first "=" is compared, without trimming; lines lacking "=" are
        // passed over and the first match wins.
        if (nEq >= 0 && QStringView(sLine).left(nEq).compare(sName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void ConnectionStringToStrings(const QString &sConnectionString, QStringList &List)
{
    // The kind is decided on the classic strict reading, as the definitions
    // were always written with it.
    const bool bProgram = IsProgramDefinition(ReadDelimitedText(sConnectionString, kDelimiter, true));

    List.clear();
    QString sItem;
    bool bInQuotes = false;
    const auto endItem = [&] {
        List << (bProgram ? UnquoteLine(sItem) : sItem);
        sItem.clear();
    };
    for (const QChar c : sConnectionString) {
        if (c == kDelimiter && !bInQuotes) {
            endItem();
            continue;
        }
        // Quotes stay in the item. A doubled quote toggles twice, so the delimiter in "a;b""c"
        // remains protected and the whole stays one item.
        if (c == kQuote)
            bInQuotes = !bInQuotes;
        sItem += c;
    }
    // The last item has no delimiter after it; an empty string therefore gives one empty line.
    endItem();
}

QString StringsToConnectionString(const QStringList &List)
{
    if (IsProgramDefinition(List))
        return WriteDelimitedText(List, kDelimiter, true);
    QString sResult;
    for (const QString &sLine : List) {
        // Empty lines at the start vanish, later ones survive: "", "a", "", "b" gives "a;;b".
        if (sResult.isEmpty())
            sResult = sLine;
        else
            sResult += kDelimiter + sLine;
    }
    return sResult;
}

QString GetConnectionStringValue(const QString &sConnectionString, const QString &sKey)
{
    QStringList lines;
    ConnectionStringToStrings(sConnectionString, lines);
    return ValueOfName(lines, sKey);
}

QString ValueOfName(const QStringList &List, const QString &sName)
{
    const qsizetype nIdx = IndexOfName(List, sName);
    // Cutting after the first "=" keeps any further "=" in the value. A missing name and an empty
    // value both read as empty.
    return nIdx < 0 ? QString() : List.at(nIdx).mid(List.at(nIdx).indexOf(u'=') + 1);
}

void SetValueOfName(QStringList &List, const QString &sName, const QString &sValue)
{
    const qsizetype nIdx = IndexOfName(List, sName);
    if (nIdx < 0)
        List << sName + u'=' + sValue;
    else
        List[nIdx] = sName + u'=' + sValue;
}

bool ReadColorValue(const QString &sText, qint32 &Color)
{
    const QString s = sText.trimmed();
    bool bOk = false;
    qint64 nValue = 0;
    if (s.startsWith(u'$'))
        nValue = s.mid(1).toLongLong(&bOk, 16);
    else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        nValue = s.mid(2).toLongLong(&bOk, 16);
    else
        nValue = s.toLongLong(&bOk, 10);
    // Accepts signed and unsigned 32-bit spellings, so "-1" and "$FFFFFFFF" give the same colour.
    // On failure Color is left unchanged.
    if (!bOk || nValue < std::numeric_limits<qint32>::min() || nValue > 0xFFFFFFFFLL)
        return false;
    Color = static_cast<qint32>(static_cast<quint32>(nValue));
    return true;
}

bool ReadDefinitionColor(const QString &sConnectionString, qint32 &Color)
{
    const QString sValue = GetConnectionStringValue(sConnectionString, QStringLiteral("__Color"));
    // A missing or blank entry is a success with clNone; only unreadable text returns false.
    if (sValue.trimmed().isEmpty()) {
        Color = clNone;
        return true;
    }
    return ReadColorValue(sValue, Color);
}

QString QuoteConnectionValue(const QString &sValue)
{
    QString sResult = sValue;
    sResult.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + sResult + QLatin1Char('"');
}

QString UnquoteConnectionValue(const QString &sValue)
{
    if (sValue.size() <= 1 || !sValue.startsWith(QLatin1Char('"')) || !sValue.endsWith(QLatin1Char('"')))
        return sValue;
    QString sResult;
    const qsizetype nLast = sValue.size() - 1;
    for (qsizetype i = 1; i < nLast; ++i) {
        sResult += sValue[i];
        // Keeps the first quote of a doubled pair and skips the second: "a""b" gives a"b.
        if (sValue[i] == QLatin1Char('"'))
            ++i;
    }
    return sResult;
}
