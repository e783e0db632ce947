#include "core/FieldText.h"

#include "core/Encoding.h"
#include "core/Field.h"
#include "core/FloatText.h"
#include "core/Geometry.h"
#include "core/VelqError.h"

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

// A decimal of at least one integer digit in exponent notation: "1.23E4".
QString DecimalExponentText(const TBcd &value, QChar decimalSeparator)
{
    const TBcd normal = value.Normalized();
    QString digits = normal.Abs().ToString();
    digits.remove(u'.');
    while (digits.size() > 1 && digits.endsWith(u'0'))
        digits.chop(1);
    QString text = value.IsNegative() ? QStringLiteral("-") : QString();
    text += digits.at(0);
    if (digits.size() > 1)
        text += decimalSeparator + digits.mid(1);
    return text + u'E' + QString::number(normal.IntegerDigits() - 1);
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

// Display reads at most this much of a binary value; one byte more tells
// whether it was cut.
constexpr qint64 kBinaryPreviewBytes = 128;
constexpr int kUtf8CodePage = 65001;

QString DateTimeSentinelText(TDateTime value, bool bLowerCase)
{
    const int sign = DateTimeInfinitySign(value);
    if (sign == 0)
        return {};
    const QString text = sign > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    return bLowerCase ? text.toLower() : text;
}

// The settings with the caller's formats; times always carry milliseconds.
TFormatSettings DateTimeSettings(
    const TFormatSettings &settings, const QString &sDateFormat, const QString &sTimeFormat)
{
    TFormatSettings fs = settings;
    if (!sDateFormat.isEmpty()) {
        fs.ShortDateFormat = sDateFormat;
        fs.LongDateFormat = sDateFormat;
    }
    if (!sTimeFormat.isEmpty())
        fs.LongTimeFormat = sTimeFormat;
    // Every date-time value of an export comes here with the same pattern;
    // the rewritten one is kept rather than rebuilt per value.
    thread_local QString lastPattern;
    thread_local QString lastWithMilliseconds;
    if (fs.LongTimeFormat != lastPattern) {
        lastPattern = fs.LongTimeFormat;
        lastWithMilliseconds = fs.LongTimeFormat;
        lastWithMilliseconds.remove(QStringLiteral(".zzz"), Qt::CaseInsensitive);
        lastWithMilliseconds += QStringLiteral(".zzz");
    }
    fs.LongTimeFormat = lastWithMilliseconds;
    fs.ShortTimeFormat = lastWithMilliseconds;
    return fs;
}

QString DropZeroMilliseconds(QString text)
{
    if (text.endsWith(QStringLiteral(".000")))
        text.chop(4);
    return text;
}

// The field's own text, or "Error" when even that cannot be read.
QString FallbackText(const TField &field, const TFormatSettings &settings)
{
    try {
        return field.GetText(settings);
    } catch (const EVelqError &) {
        return QStringLiteral("Error");
    }
}

QString DateTimeText(const TField &field, bool bUsingZeroDate, const QString &sDateFormat, const QString &sTimeFormat,
    const TFormatSettings &settings)
{
    const TDateTime value = field.AsDateTime();
    const TFieldType type = field.DataType();
    if (bUsingZeroDate && type != ftTime && value == kMinDateTime)
        return QStringLiteral("0000-00-00 00:00:00");
    if (type != ftTime) {
        const QString infinite = DateTimeSentinelText(value, false);
        if (!infinite.isEmpty())
            return infinite;
    }
    try {
        const TFormatSettings fs = DateTimeSettings(settings, sDateFormat, sTimeFormat);
        if (type == ftTime)
            return DropZeroMilliseconds(TimeToStr(value, fs));
        QString text = DateTimeToStr(value, fs);
        // At midnight the date alone comes back; the time is still wanted,
        // unless the date format writes one itself.
        if (!text.contains(fs.TimeSeparator) && !text.contains(u':'))
            text += u' ' + TimeToStr(value, fs);
        return DropZeroMilliseconds(text);
    } catch (const EVelqError &) {
        return FallbackText(field, settings);
    }
}

QString DateText(const TField &field, bool bUsingZeroDate, const QString &sDateFormat, const TFormatSettings &settings)
{
    const TDateTime value = field.AsDateTime();
    if (bUsingZeroDate && value == kMinDateTime)
        return QStringLiteral("0000-00-00");
    const QString infinite = DateTimeSentinelText(value, true);
    if (!infinite.isEmpty())
        return infinite;
    try {
        return DropZeroMilliseconds(DateToStr(value, DateTimeSettings(settings, sDateFormat, QString())));
    } catch (const EVelqError &) {
        return FallbackText(field, settings);
    }
}

// The sign belongs to the whole offset, so half-hour zones west of UTC read
// "-00:30" rather than "+00:-30".
QString OffsetDateTimeText(const TField &field)
{
    const TDateTime value = field.AsDateTime();
    const QString infinite = DateTimeSentinelText(value, false);
    if (!infinite.isEmpty())
        return infinite;
    try {
        TDateParts date;
        TTimeParts time;
        DecodeDateTime(value, date, time);
        const int offset = field.OffsetMinutes();
        return QString::asprintf("%.04d/%.02d/%.02d %.2d:%.02d:%.02d.%.03d %c%.2d:%.2d", date.nYear, date.nMonth,
            date.nDay, time.nHour, time.nMinute, time.nSecond, time.nMilliSecond, offset < 0 ? '-' : '+',
            std::abs(offset) / 60, std::abs(offset) % 60);
    } catch (const EVelqError &) {
        return QStringLiteral("Error");
    }
}

// Drops the last character that begins within the bytes, whole or not, so a
// cut preview never ends in half a character.
void CutBeforeLastUtf8Character(QByteArray &bytes)
{
    qsizetype i = bytes.size() - 1;
    while (i >= 0) {
        const auto b = static_cast<uchar>(bytes.at(i));
        if (b < 0x80 || (b >= 0xC0 && b <= 0xFD))
            break;
        --i;
    }
    bytes.truncate(std::max<qsizetype>(i, 0));
}

QString BinaryValueText(const TField &field, TViewTextEventMode viewMode, TBinaryExpressionMode binaryMode,
    const TEncoding *binaryEncoding, const TFormatSettings &settings)
{
    if (binaryMode == bemNone)
        return QStringLiteral("(Blob)");
    try {
        QByteArray bytes;
        bool bCut = false;
        const TFieldType type = field.DataType();
        if (type == ftBytes || type == ftVarBytes || viewMode == vtemAll) {
            bytes = field.AsBytes();
        } else {
            bytes = field.ReadBlob(0, kBinaryPreviewBytes + 1);
            if (bytes.size() > kBinaryPreviewBytes) {
                bCut = true;
                bytes.truncate(kBinaryPreviewBytes);
                if (binaryEncoding && binaryEncoding->CodePage() == kUtf8CodePage)
                    CutBeforeLastUtf8Character(bytes);
            }
        }
        QString text;
        if (binaryMode == bemEncodingString) {
            try {
                if (binaryEncoding)
                    text = binaryEncoding->GetString(bytes);
            } catch (const EEncodingError &) {
                text.clear();
            }
        } else {
            text = BinaryToText(bytes, binaryMode);
        }
        if (bCut)
            text += QStringLiteral(" ...");
        return text;
    } catch (const EVelqError &) {
        return FallbackText(field, settings);
    }
}

QString FloatValueText(const TField &field, TViewTextEventMode viewMode, QChar decimalSeparator)
{
    const double value = field.AsFloat();
    const bool bWhole = viewMode == vtemAll;
    switch (field.DataType()) {
    case ftSingle:
        return FloatToGeneralText(static_cast<float>(value), bWhole ? kRoundTripDigitsSingle : 7, decimalSeparator);
    case ftExtended:
        // Held as a double, whose shortest round-trip text always fits.
        return FloatToGeneralText(value, 18, decimalSeparator);
    default:
        return FloatToGeneralText(value, bWhole ? kRoundTripDigitsDouble : 15, decimalSeparator);
    }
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

bool IsBinaryField(const TField &field)
{
    return IsBinaryFieldType(field.DataType());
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
    // The value's own digits, built only where a branch needs them.
    const auto plain = [&] { return value.ToString(decimalSeparator); };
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
        text = plain();
    }
    if (p == 32 && s == 0 && plain().contains(decimalSeparator))
        text = plain();
    else if (s == 0 && (text.contains(decimalSeparator) || text.contains(u'E', Qt::CaseInsensitive)))
        // A whole-number column whose value outgrew its precision: the
        // number itself, never an exponent.
        try {
            text = QString::number(value.ToInt64());
        } catch (const EConvertError &e) {
            text = e.Message();
        }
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

QString FieldValueToText(const TField &field, TViewTextEventMode viewMode, TBinaryExpressionMode binaryMode,
    const TEncoding *binaryEncoding, bool bNumericScale, bool bUsingZeroDate, TBooleanStyle booleanStyle,
    const QString &sDateFormat, const QString &sTimeFormat, const TFormatSettings &settings)
{
    if (IsGeometryValue(field))
        return GeometryFieldToText(field);
    if (field.IsNull())
        return {};
    const TFieldType type = field.DataType();
    switch (type) {
    case ftBoolean:
        if (booleanStyle == bsTF)
            return field.AsBoolean() ? QStringLiteral("T") : QStringLiteral("F");
        break;
    case ftBCD:
    case ftFMTBcd:
        return DecimalValueToText(
            field.AsBCD(), field.Precision(), field.Scale(), bNumericScale, settings.DecimalSeparator);
    case ftTimeStampOffset:
        return OffsetDateTimeText(field);
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
        return DateTimeText(field, bUsingZeroDate, sDateFormat, sTimeFormat, settings);
    case ftDate:
        return DateText(field, bUsingZeroDate, sDateFormat, settings);
    case ftMemo:
    case ftFmtMemo:
    case ftOraClob:
    case ftWideMemo:
        return field.GetText(settings);
    case ftSingle:
    case ftFloat:
    case ftExtended:
        return FloatValueText(field, viewMode, settings.DecimalSeparator);
    default:
        break;
    }
    if (!field.IsBlob() && type != ftBytes && type != ftVarBytes)
        return field.GetText(settings);
    return BinaryValueText(field, viewMode, binaryMode, binaryEncoding, settings);
}

bool IsGeometryField(const TField &field)
{
    return IsGeometrySubType(field.SubType());
}

bool IsGeometryValue(const TField &field)
{
    return IsGeometryField(field) && !field.IsNull();
}

bool IsSridGeometryValue(const TField &field)
{
    return field.SubType() == kGeometrySubTypeMySql && !field.IsNull();
}

QString GeometryFieldToText(const TField &field)
{
    const int subType = field.SubType();
    if (subType == 0 || field.IsNull())
        return {};
    if (!IsGeometrySubType(subType))
        return IsBinaryField(field) ? WkbToWkt(field.AsBytes(), true) : field.AsString();
    const bool bMySql = subType == kGeometrySubTypeMySql;
    const auto wkbToWkt = [bMySql](const QByteArray &bytes) {
        return bMySql ? SridWkbToWkt(bytes, true) : WkbToWkt(bytes, true);
    };
    switch (field.DataType()) {
    case ftString:
    case ftMemo:
    case ftWideString:
    case ftWideMemo: {
        // Text may be WKT already (it starts with a type name or "SRID=");
        // anything else is hexadecimal WKB.
        const QString text = field.AsString();
        if (!text.isEmpty() && !QStringLiteral("PLMGS").contains(text.at(0).toUpper()))
            return wkbToWkt(HexToBytes(text));
        return text;
    }
    default:
        return wkbToWkt(field.AsBytes());
    }
}
