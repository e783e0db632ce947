#include "core/FieldText.h"

#include "core/Geometry.h"
#include "core/VelqError.h"

#include <QRegularExpression>

#include <cctype>
#include <optional>

namespace {

// Base64 with blanks and line breaks skipped; any other character outside the
// alphabet (or misplaced padding) makes it invalid.
std::optional<QByteArray> DecodeBase64(QStringView text)
{
    QByteArray compact;
    compact.reserve(text.size());
    for (const QChar ch : text) {
        if (ch.isSpace())
            continue;
        if (ch.unicode() > 0x7F)
            return std::nullopt;
        compact.append(static_cast<char>(ch.unicode()));
    }
    auto result
        = QByteArray::fromBase64Encoding(compact, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

QByteArray DecodeBase64OrRaise(QStringView text, const QString &whole)
{
    if (std::optional<QByteArray> bytes = DecodeBase64(text))
        return *bytes;
    throw EConvertError(QStringLiteral("'%1' is not valid hexadecimal or Base64 binary text").arg(whole.left(100)));
}

bool IsHexText(QStringView text)
{
    qsizetype digits = 0;
    for (const QChar ch : text) {
        if (ch.isSpace() || ch == u':' || ch == u'-')
            continue;
        if (ch.unicode() > 0x7F || !std::isxdigit(ch.toLatin1()))
            return false;
        ++digits;
    }
    return digits % 2 == 0;
}

// A decimal in exponent notation: "1.23E4".
QString DecimalExponentText(const TBcd &value, QChar decimalSeparator)
{
    const TBcd normal = value.Normalized();
    QString digits = normal.Abs().ToString();
    digits.remove(u'.');
    const qsizetype first = digits.indexOf(QRegularExpression(QStringLiteral("[1-9]")));
    if (first < 0)
        return QStringLiteral("0");
    digits = digits.mid(first);
    while (digits.size() > 1 && digits.endsWith(u'0'))
        digits.chop(1);
    const int exponent = normal.IntegerDigits() > 0 ? normal.IntegerDigits() - 1 : -static_cast<int>(first);
    QString text = value.IsNegative() ? QStringLiteral("-") : QString();
    text += digits.at(0);
    if (digits.size() > 1)
        text += decimalSeparator + digits.mid(1);
    return text + u'E' + QString::number(exponent);
}

// Rounded to nPrecision significant digits, then written with exactly nScale
// decimals; exponent notation when the integer part outgrows the precision.
QString DecimalFixedText(const TBcd &value, int nPrecision, int nScale, QChar decimalSeparator)
{
    const TBcd rounded = value.RoundToSignificant(nPrecision).WithScale(nScale);
    if (rounded.IntegerDigits() > nPrecision)
        return DecimalExponentText(rounded, decimalSeparator);
    return rounded.ToString(decimalSeparator);
}

bool HasPrefix(const QString &text, QLatin1String prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

} // namespace

bool IsBinaryFieldType(TFieldType type)
{
    switch (type) {
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftGraphic:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftCursor:
    case ftOraBlob:
    case ftInterface:
    case ftIDispatch:
    case ftStream:
    case ftObject:
        return true;
    default:
        return false;
    }
}

QString BinaryToText(const QByteArray &bytes, TBinaryExpressionMode mode)
{
    switch (mode) {
    case bemNone:
        return QStringLiteral("(Blob)");
    case bemHex:
        return BytesToHex(bytes);
    case bemBase64:
        return QString::fromLatin1(bytes.toBase64());
    case bemEncodingString:
        break;
    }
    return {};
}

QByteArray TextToBinary(const QString &text, bool bTryBase64First)
{
    if (HasPrefix(text, QLatin1String("data:"))) {
        const qsizetype comma = text.indexOf(u',');
        if (comma >= 0)
            return DecodeBase64OrRaise(QStringView(text).mid(comma + 1), text);
    }
    if (HasPrefix(text, QLatin1String("BASE64:")) || HasPrefix(text, QLatin1String("BASE64,")))
        return DecodeBase64OrRaise(QStringView(text).mid(7), text);
    if (bTryBase64First) {
        if (std::optional<QByteArray> bytes = DecodeBase64(text))
            return *bytes;
    }
    QStringView hex(text);
    if (HasPrefix(text, QLatin1String("HEX:")) || HasPrefix(text, QLatin1String("HEX,")))
        hex = hex.mid(4);
    else if (HasPrefix(text, QLatin1String("0x")) || HasPrefix(text, QLatin1String("\\x")))
        hex = hex.mid(2);
    if (IsHexText(hex))
        return HexToBytes(hex);
    return DecodeBase64OrRaise(text, text);
}

QString DecimalValueToText(const TBcd &value, int nPrecision, int nScale, bool bNumericScale, QChar decimalSeparator)
{
    int p = nPrecision;
    int s = nScale;
    if (p == 0 && s == 0) {
        // Nothing known of the column: keep the digits the value carries.
        // (Values below 1 count their stored decimals, so a bare 0 stays "0".)
        if (value.IntegerDigits() == 0) {
            p = value.Scale() + 1;
            s = value.Scale();
        } else {
            s = value.Scale();
        }
    }
    const QString plain = value.ToString(decimalSeparator);
    QString text;
    if (p == 32 && s == 32) {
        text = DecimalFixedText(value, 40, 40, decimalSeparator);
        if (text.contains(decimalSeparator) && !text.contains(u'E')) {
            while (text.endsWith(u'0') && !text.endsWith(QString(decimalSeparator) + u'0'))
                text.chop(1);
            if (text.endsWith(QString(decimalSeparator) + u'0'))
                text.chop(2);
        }
    } else if (p != 0 || s != 0) {
        text = DecimalFixedText(value, p == 0 ? value.Precision() : p, s, decimalSeparator);
    } else {
        text = plain;
    }
    if (p == 32 && s == 0 && plain.contains(decimalSeparator))
        text = plain;
    if (bNumericScale && !text.contains(u'E', Qt::CaseInsensitive) && s > 0 && s < 8) {
        qsizetype point = text.indexOf(decimalSeparator);
        if (point < 0) {
            point = text.size();
            text += decimalSeparator;
        }
        const qsizetype decimals = text.size() - point - 1;
        if (decimals < s)
            text += QString(s - decimals, u'0');
    }
    return text;
}
