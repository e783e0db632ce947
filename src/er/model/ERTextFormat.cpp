/*
 * Converts between the text lines of an ER document and the values they carry: keys, quoted CSV
 * fields, integers, colours and decimals. The number readers throw EConvertError on text they
 * cannot convert. ForEachKey and AtSectionLine run the caller's parsing code and turn an
 * EVelqError from it into an EERLoadError that names the line. The functions keep no state between
 * calls.
 */
#include "er/model/ERTextFormat.h"

#include "core/Utils.h"

#include <QLocale>

EERLoadError::EERLoadError(int nLine, const QString &sReason)
    : EERError(QStringLiteral("ER図ファイルの読み込みでエラーが発生しました。(%1 行目) : %2").arg(QString::number(nLine), sReason))
{
}

namespace ERText {

QStringList HeaderLines()
{
    // The free comment lines of the header are a format parameter: written
    // as they stand, ignored by every reader.
    return {QStringLiteral("# Kq:ER FORMAT:%1").arg(kFormatNumber, 2, 10, QLatin1Char('0')),
        QStringLiteral("# Kq:ER ENCODING:UTF8"), QStringLiteral("# Velq ER diagram document."),
        QStringLiteral("# Lines beginning with \"#\" are comments."), QString()};
}

bool SplitKeyValue(const QString &sLine, QString &sKey, QString &sValue)
{
    const qsizetype nEq = sLine.indexOf(QLatin1Char('='));
    if (nEq < 0)
        return false;
    // Cutting at the first "=" lets a value contain more of them: "Name=a=b" gives NAME and "a=b".
    // Without an "=" both outputs stay untouched.
    sKey = sLine.left(nEq).toUpper();
    sValue = sLine.mid(nEq + 1);
    return true;
}

QStringList ReadCsv(const QString &sValue)
{
    QStringList fields;
    const qsizetype nLen = sValue.size();
    qsizetype i = 0;
    // The text "a,b",c, gives three fields: a,b then c then an empty one. Empty input gives an
    // empty list, not one empty field.
    while (i < nLen) {
        QString sField;
        if (sValue.at(i) == u'"') {
            ++i;
            while (i < nLen) {
                if (sValue.at(i) == u'"') {
                    if (i + 1 < nLen && sValue.at(i + 1) == u'"') {
                        sField += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                sField += sValue.at(i++);
            }
        }
        // Reads an unquoted field whole. After a closing quote it also takes the rest up to the
        // comma, so "x"y gives xy.
        while (i < nLen && sValue.at(i) != u',')
            sField += sValue.at(i++);
        fields.append(sField);
        if (i < nLen) {
            ++i;
            if (i == nLen)
                fields.append(QString());
        }
    }
    return fields;
}

QString Quoted(const QString &sText)
{
    return QLatin1Char('"') + Escape(sText) + QLatin1Char('"');
}

QString Escape(const QString &sText)
{
    return EscapeQuotesAndLineBreaks(sText);
}

QString Unescape(const QString &sText)
{
    return UnescapeQuotesAndLineBreaks(sText);
}

QString Plain(const QString &sText)
{
    QString sResult = sText;
    // The pair goes first; otherwise one CRLF would become two blanks.
    sResult.replace(QLatin1String("\r\n"), QLatin1String(" "));
    sResult.replace(QLatin1Char('\r'), QLatin1Char(' '));
    sResult.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return sResult;
}

QString ColorText(TColor Color, int nDigits)
{
    const int nWidth = Color < 0 ? 8 : nDigits;
    return QLatin1Char('$') + QString::number(static_cast<quint32>(Color), 16).rightJustified(nWidth, QLatin1Char('0')).toUpper();
}

QString Bool(bool bValue)
{
    return bValue ? QStringLiteral("1") : QStringLiteral("0");
}

int ToInt(const QString &sText)
{
    bool bOk = false;
    int nValue = 0;
    if (sText.startsWith(QLatin1Char('$'))) {
        const QString sDigits = sText.mid(1);
        const quint32 n = sDigits.toUInt(&bOk, 16);
        // A sign after "$" is refused. The cast below maps $FFFFFFFF to -1, which reverses
        // ColorText.
        bOk = bOk && !sDigits.startsWith(QLatin1Char('-')) && !sDigits.startsWith(QLatin1Char('+'));
        nValue = static_cast<qint32>(n);
    } else {
        nValue = sText.toInt(&bOk, 10);
    }
    if (!bOk)
        throw EConvertError(QStringLiteral("'%1' は有効な整数値ではありません。").arg(sText));
    return nValue;
}

double ToDecimal(const QString &sText)
{
    QString sNumber = sText.trimmed();
    // "1,5" reads as 1.5, but "1,234.5" becomes "1.234.5" and throws: thousands separators are not
    // accepted.
    sNumber.replace(QLatin1Char(','), QLatin1Char('.'));
    bool bOk = false;
    const double nValue = sNumber.toDouble(&bOk);
    if (!bOk || sText.trimmed().isEmpty())
        throw EConvertError(QStringLiteral("'%1' は有効な浮動小数点数値ではありません。").arg(sText));
    return nValue;
}

QString DecimalText(double nValue)
{
    return QString::number(nValue, 'g', 15);
}

void RepairAttributeFields(QStringList &fields)
{
    const auto isColor = [](const QString &s) { return s.size() == 9 && s.startsWith(QLatin1Char('$')); };
    if (fields.size() <= 7 || !fields.at(5).contains(QLatin1Char('(')))
        return;
    // Fields "f(1" and "2)" at 5 and 6 become "f(1,2)" at 5, and the later fields move down by
    // one. Joining stops at a closing bracket, when fewer than eight fields remain, or once a
    // colour stands at 7.
    while (!fields.at(5).contains(QLatin1Char(')')) && fields.size() >= 8 && !isColor(fields.at(7))) {
        fields[5] += QLatin1Char(',') + fields.at(6);
        fields.removeAt(6);
    }
}

void ForEachKey(const QStringList &ssSource, int nStartLineNo,
    const std::function<void(const QString &sKey, const QString &sValue, int nIndex)> &fnKey)
{
    for (int i = 0; i < ssSource.size(); ++i) {
        QString sKey;
        QString sValue;
        if (!SplitKeyValue(ssSource.at(i), sKey, sValue))
            continue;
        try {
            fnKey(sKey, sValue, i);
        } catch (const EERLoadError &) {
            // This handler must precede the next one: EERLoadError is itself an EVelqError and
            // would otherwise get a second line number and prefix.
            throw;
        } catch (const EVelqError &e) {
            throw EERLoadError(nStartLineNo + i, e.Message());
        }
    }
}

void AtSectionLine(int nStartLineNo, const std::function<void()> &fnCheck)
{
    try {
        fnCheck();
    } catch (const EERLoadError &) {
        throw;
    } catch (const EVelqError &e) {
        throw EERLoadError(nStartLineNo, e.Message());
    }
}

} // namespace ERText
