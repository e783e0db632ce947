/*
 * Turns field values into the text that grids and exports show, and parses hexadecimal or Base64
 * text back into bytes. FieldValueToText is the full conversion: it takes geometry first, then
 * NULL, then branches on the data type, with binary values last. TFieldTextFormatter serves one
 * column over many records: its constructor settles on a TWay, and Append then reads the record's
 * stored value directly. Where that short way can't give the right text, it falls back on
 * FieldValueToText. Both routes have to write the same text, so a change of format in one needs
 * the same change in the other.
 */
#include "core/FieldText.h"

#include "core/DataSet.h"
#include "core/DateTimeMicro.h"
#include "core/Encoding.h"
#include "core/Field.h"
#include "core/FloatText.h"
#include "core/Geometry.h"
#include "core/VelqError.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>

namespace {

// Base64 with blanks and line breaks skipped; any other character outside the
// alphabet (or misplaced padding) makes it invalid.
std::optional<QByteArray> DecodeBase64(QStringView text)
{
    // Blanks are taken out first because the strict decoder below stops at characters outside the
    // alphabet, line breaks included. Empty or all-blank text decodes to an empty array, which is
    // a valid result and not a failure.
    QByteArray compact;
    compact.reserve(text.size());
    for (const QChar ch : text) {
        if (ch.isSpace())
            continue;
        // Without this test the narrowing cast could turn a foreign letter into a valid one:
        // U+0141 would become 0x41, "A".
        if (ch.unicode() > 0x7F)
            return std::nullopt;
        compact.append(static_cast<char>(ch.unicode()));
    }
    // By default Qt skips bad characters silently; the abort flag makes it report them, and that
    // is what lets callers try Base64 and move on to another reading.
    auto result
        = QByteArray::fromBase64Encoding(compact, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

// The text to decode may lack its prefix, so the message quotes the whole input instead, cut to
// 100 characters to keep it readable for large values.
QByteArray DecodeBase64OrRaise(QStringView text, const QString &whole)
{
    if (std::optional<QByteArray> bytes = DecodeBase64(text))
        return *bytes;
    throw EConvertError(QStringLiteral("'%1' is not valid hexadecimal or Base64 binary text").arg(whole.left(100)));
}

bool IsHexText(QStringView text)
{
    // Pairs make bytes, so only the count of digits matters, not where the separators stand:
    // "0A:1B-2c" has six digits and passes, "0A:1" has three and fails. Text without digits, empty
    // text included, counts as zero and passes.
    qsizetype digits = 0;
    for (const QChar ch : text) {
        if (ch.isSpace() || ch == u':' || ch == u'-')
            continue;
        // The range test comes first because isxdigit is defined only for values of an unsigned
        // char, and a plain char may be negative.
        if (ch.unicode() > 0x7F || !std::isxdigit(ch.toLatin1()))
            return false;
        ++digits;
    }
    return digits % 2 == 0;
}

// A decimal of at least one integer digit in exponent notation: "1.23E4".
QString DecimalExponentText(const TBcd &value, QChar decimalSeparator)
{
    // Worked example: 12300 gives the digits "12300", which lose their trailing zeros to become
    // "123". The exponent is the integer digits less one, 5 - 1 = 4, so the text is "1.23E4". The
    // caller comes here only with more integer digits than the precision.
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
    // With precision 5 and scale 2, 12345.678 rounds to 12346 and is written "12346.00". 123456.7
    // rounds to 123460, whose six integer digits exceed 5, so it becomes "1.2346E5".
    const TBcd rounded = value.RoundToSignificant(nPrecision).WithScale(nScale);
    if (rounded.IntegerDigits() > nPrecision)
        return DecimalExponentText(rounded, decimalSeparator);
    return rounded.ToString(decimalSeparator);
}

// Display reads at most this much of a binary value; one byte more tells
// whether it was cut.
constexpr qint64 kBinaryPreviewBytes = 128;
constexpr int kUtf8CodePage = 65001;

// Empty for an ordinary value, so callers use isEmpty() as the test for "not infinite". Dates ask
// for lower case, date-times for the capitalized form.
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
    // An empty format leaves the one in the settings. Short and long forms are set alike, so it
    // makes no difference which of them a conversion picks.
    if (!sDateFormat.isEmpty()) {
        fs.ShortDateFormat = sDateFormat;
        fs.LongDateFormat = sDateFormat;
    }
    if (!sTimeFormat.isEmpty())
        fs.LongTimeFormat = sTimeFormat;
    // Every date-time value of an export comes here with the same pattern;
    // the rewritten one is kept rather than rebuilt per value.
    thread_local QString lastPattern;
    // The cache is per thread and needs no lock. The incoming LongTimeFormat is the only input of
    // the rewrite, so comparing it is enough to know that the kept pattern still fits.
    thread_local QString lastWithMilliseconds;
    if (fs.LongTimeFormat != lastPattern) {
        lastPattern = fs.LongTimeFormat;
        lastWithMilliseconds = fs.LongTimeFormat;
        // Removing the part before adding it keeps it from doubling: "hh:nn:ss" and "hh:nn:ss.zzz"
        // both end up as "hh:nn:ss.zzz".
        lastWithMilliseconds.remove(QStringLiteral(".zzz"), Qt::CaseInsensitive);
        lastWithMilliseconds += QStringLiteral(".zzz");
    }
    fs.LongTimeFormat = lastWithMilliseconds;
    fs.ShortTimeFormat = lastWithMilliseconds;
    return fs;
}

// Undoes the forced milliseconds where they say nothing: "10:20:30.000" becomes "10:20:30", while
// "10:20:30.120" stays whole.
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
    // Read outside the try block, so a value that can't be converted raises to the caller; only
    // errors while formatting lead to the fallback text.
    const TDateTime value = field.AsDateTime();
    const TFieldType type = field.DataType();
    if (bUsingZeroDate && type != ftTime && value == kMinDateTime)
        return QStringLiteral("0000-00-00 00:00:00");
    // Time columns skip both the zero-date and the infinity test, since only their time of day is
    // shown.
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
    // Follows DateTimeText, but with no time part in the zero date and with infinity in lower
    // case. TFieldTextFormatter::AppendDateTime repeats these spellings.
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
        int nSubMilli = 0;
        DecodeDateTimeMicro(value, date, time, nSubMilli);
        // Sign and size are written apart: an offset of -210 gives "-", then 210 / 60 = 3 and 210
        // % 60 = 30, so " -03:30". The layout is fixed and takes no notice of the caller's date
        // and time formats.
        const int offset = field.OffsetMinutes();
        // The microseconds follow the milliseconds when there are any.
        const QString sMicro = nSubMilli != 0 ? QString::asprintf("%03d", nSubMilli) : QString();
        return QString::asprintf("%.04d/%.02d/%.02d %.2d:%.02d:%.02d.%.03d", date.nYear, date.nMonth, date.nDay,
                   time.nHour, time.nMinute, time.nSecond, time.nMilliSecond)
            + sMicro
            + QString::asprintf(" %c%.2d:%.2d", offset < 0 ? '-' : '+', std::abs(offset) / 60, std::abs(offset) % 60);
    } catch (const EVelqError &) {
        return QStringLiteral("Error");
    }
}

// Drops the last character that begins within the bytes, whole or not, so a
// cut preview never ends in half a character.
void CutBeforeLastUtf8Character(QByteArray &bytes)
{
    // Steps back over continuation bytes to the last ASCII or lead byte and cuts there. A preview
    // ending in E2 82 loses both bytes; one ending in "ab" loses the "b", as a whole character
    // isn't told apart from a broken one. If no such byte is found, i reaches -1 and the result is
    // empty.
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
    // Answered before any read, so the placeholder doesn't cost loading the value.
    if (binaryMode == bemNone)
        return QStringLiteral("(Blob)");
    try {
        QByteArray bytes;
        bool bCut = false;
        const TFieldType type = field.DataType();
        // Byte columns and the view of everything take the whole value; other binary columns fetch
        // just the preview, so a large value isn't loaded for display.
        if (type == ftBytes || type == ftVarBytes || viewMode == vtemAll) {
            bytes = field.AsBytes();
        } else {
            bytes = field.ReadBlob(0, kBinaryPreviewBytes + 1);
            if (bytes.size() > kBinaryPreviewBytes) {
                bCut = true;
                bytes.truncate(kBinaryPreviewBytes);
                // In UTF-8 a character can straddle the cut. The encoding passed in decides this,
                // not the binary mode, so a hexadecimal preview is shortened as well when that
                // encoding is UTF-8.
                if (binaryEncoding && binaryEncoding->CodePage() == kUtf8CodePage)
                    CutBeforeLastUtf8Character(bytes);
            }
        }
        QString text;
        // Bytes the encoding rejects give empty text, and so does a missing encoding. The inner
        // catch keeps that case away from the fallback below, and a cut value still gets its "
        // ..." mark.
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
        // Narrowed back to float before formatting: 0.1 held as a float and printed as a double
        // with 15 digits would read 0.100000001490116.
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
    // Decoding needs an encoding, which isn't passed here, so this mode gives empty text;
    // BinaryValueText decodes it before it would call this.
    case bemEncodingString:
        break;
    }
    return {};
}

// Explicit prefixes are tried first, then the guesses, and the order of the guesses matters.
// "DEADBEEF" is valid both ways: Base64 makes six bytes of it, hexadecimal four, and
// bTryBase64First decides which wins. Text that fits neither raises EConvertError.
QByteArray TextToBinary(const QString &text, bool bTryBase64First)
{
    if (HasPrefix(text, QLatin1String("data:"))) {
        // What stands between "data:" and the comma is not looked at; the rest is taken as Base64.
        // Without a comma the text goes on through the other readings.
        const qsizetype comma = text.indexOf(u',');
        if (comma >= 0)
            return DecodeBase64OrRaise(QStringView(text).mid(comma + 1), text);
    }
    // Both prefixes are seven characters long, which is what mid(7) relies on; the hexadecimal
    // ones below are four and two.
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
    // The last try uses the whole text again, including a hexadecimal prefix that was skipped
    // above.
    return DecodeBase64OrRaise(text, text);
}

QString DecimalValueToText(const TBcd &value, int nPrecision, int nScale, bool bNumericScale, QChar decimalSeparator)
{
    // p and s start as the column's precision and scale and may be replaced by the value's own
    // below; the later branches test these copies, not the parameters.
    int p = nPrecision;
    int s = nScale;
    if (p == 0 && s == 0) {
        // Nothing known of the column: keep the digits the value carries.
        // (Values below 1 count their stored decimals, so a bare 0 stays "0".)
        if (value.IntegerDigits() == 0) {
            // 0.25 has scale 2 and gets p = 3 and s = 2. A value such as 12.5 keeps p = 0 with s =
            // 1, and its own precision is filled in further down; a whole 12 leaves both at 0 and
            // is written plainly.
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
            // Trailing zeros go one at a time until a single one is left after the separator, and
            // then that pair goes too: "1.500" becomes "1.5", "2.000" becomes "2.0" and then "2".
            // Exponent text is kept out, as its last zeros belong to the exponent.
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
    // This pair keeps the decimals the value carries: 12.5 stays "12.5", where writing it with
    // scale 0 would have rounded it.
    if (p == 32 && s == 0 && plain().contains(decimalSeparator))
        text = plain();
    else if (s == 0 && (text.contains(decimalSeparator) || text.contains(u'E', Qt::CaseInsensitive)))
        // A whole-number column whose value outgrew its precision: the
        // number itself, never an exponent.
        try {
            // With precision 3 and scale 0, 12345 came out above as "1.23E4"; here it becomes
            // "12345".
            text = QString::number(value.ToInt64());
        } catch (const EConvertError &e) {
            // When the conversion to 64 bits raises, its message becomes the cell's text, so one
            // value doesn't stop a whole display or export.
            text = e.Message();
        }
    // Only adds zeros and doesn't cut decimals: with s = 2, "5" first gets a separator and then
    // becomes "5.00". Scales from 1 to 7 are padded.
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

// Screens out empty text and three exact spellings, without parsing: "abc" would pass. It suits
// only text that was made from a numeric value.
bool IsNumberText(const QString &text)
{
    return !text.isEmpty() && text != QLatin1String("NaN") && text != QLatin1String("Infinity")
        && text != QLatin1String("-Infinity");
}

// Gives a quoted literal for values that have no ordinary spelling as a number or date; the quotes
// are part of the result. Empty means that the value is NULL or ordinary and the caller writes it
// the usual way. Date-times use lower case, floating-point values capitals.
QString SpecialValueLiteral(const TField &field)
{
    if (field.IsNull())
        return {};
    const TFieldType type = field.DataType();
    if (IsDateTimeFieldType(type) && type != ftTimeStampOffset) {
        const int nSign = DateTimeInfinitySign(field.AsDateTime());
        return nSign > 0 ? QStringLiteral("'infinity'") : nSign < 0 ? QStringLiteral("'-infinity'") : QString();
    }
    if (field.Kind() != TValueKind::Double)
        return {};
    const double d = field.AsFloat();
    if (std::isnan(d))
        return QStringLiteral("'NaN'");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("'Infinity'") : QStringLiteral("'-Infinity'");
    return {};
}

QString FieldValueToText(const TField &field, TViewTextEventMode viewMode, TBinaryExpressionMode binaryMode,
    const TEncoding *binaryEncoding, bool bNumericScale, bool bUsingZeroDate, TBooleanStyle booleanStyle,
    const QString &sDateFormat, const QString &sTimeFormat, const TFormatSettings &settings)
{
    // Geometry comes before the switch because it is known by sub-type and may be held in text or
    // binary columns. IsGeometryValue is false for NULL, so a NULL geometry falls to the next test
    // and gives empty text.
    if (IsGeometryValue(field))
        return GeometryFieldToText(field);
    if (field.IsNull())
        return {};
    const TFieldType type = field.DataType();
    switch (type) {
    case ftBoolean:
        // Other boolean styles leave the switch and end in the field's own text below.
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
    // Memos are answered here so that the IsBlob test after the switch doesn't send them to the
    // binary conversion.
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
    // A sub-type that is set but isn't a geometry one still gets a try: binary columns are read as
    // WKB, others give their own text.
    if (subType == 0 || field.IsNull())
        return {};
    if (!IsGeometrySubType(subType))
        return IsBinaryField(field) ? WkbToWkt(field.AsBytes(), true) : field.AsString();
    // MySQL stores an SRID in front of the WKB, so its bytes need a reader of their own.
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
        // One letter is enough to decide, because none of P, L, M, G and S is a hexadecimal digit.
        // Empty text is returned as it is.
        if (!text.isEmpty() && !QStringLiteral("PLMGS").contains(text.at(0).toUpper()))
            return wkbToWkt(HexToBytes(text));
        return text;
    }
    default:
        return wkbToWkt(field.AsBytes());
    }
}

// ---- One column of many records

enum class TFieldTextFormatter::TWay : std::uint8_t
{
    Slow, // FieldValueToText itself
    Utf8,
    Int32,
    Int64,
    UInt64,
    BoolText,
    BoolTF,
    Double15,
    Float,
    // Copied as stored, with only the decimal separator exchanged.
    StoredDecimal,
    // Copied when the stored text already fits the column's precision and scale, otherwise
    // converted in full.
    Decimal,
    DateTime,
    Time,
    Date,
    Hex
};

// The patterns of a date or time column, with the settings they were made of.
struct TFieldTextFormatter::TDates
{
    TDates(const TFormatSettings &fs, const QString &sMain)
        : main(sMain, fs)
        , time(QStringLiteral("tt"), fs)
        , timeSeparator(fs.TimeSeparator)
    {
    }
    // The pattern for the column's type; the time pattern beside it serves date-times at midnight.
    TDateTimeFormatter main;
    TDateTimeFormatter time;
    QChar timeSeparator;
};

namespace {

void AppendInteger(QString &out, auto value)
{
    // Room to spare: the longest 64-bit values, signed or unsigned, take 20 characters, so
    // to_chars can't run out of space and its error code needs no test. It writes no terminating
    // zero, hence the explicit length.
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    out += QLatin1StringView(digits, end.ptr - digits);
}

void AppendUtf8(QString &out, QByteArrayView bytes)
{
    // Below 0x80 Latin-1 and UTF-8 agree, so plain ASCII is appended directly, without decoding
    // into a temporary string.
    const bool bAscii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<uchar>(c) < 0x80; });
    if (bAscii)
        out += QLatin1StringView(bytes.data(), bytes.size());
    else
        out += QString::fromUtf8(bytes);
}

// Upper-case hexadecimal digits of bytes, into UTF-16 or UTF-8 text.
template<class TText, class TChar> void AppendHexDigits(TText &out, QByteArrayView bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Grows the text once and fills it through a raw pointer, so TChar has to match the text's own
    // unit: char16_t for QString, char for QByteArray. The bytes must not lie inside out, since
    // resizing may move its buffer.
    const qsizetype start = out.size();
    out.resize(start + bytes.size() * 2);
    TChar *p = reinterpret_cast<TChar *>(out.data()) + start;
    for (const char b : bytes) {
        // A plain char may be negative, and shifting it would index in front of the digit table.
        const auto v = static_cast<uchar>(b);
        *p++ = TChar(kDigits[v >> 4]);
        *p++ = TChar(kDigits[v & 0x0F]);
    }
}

void AppendHex(QString &out, QByteArrayView bytes)
{
    AppendHexDigits<QString, char16_t>(out, bytes);
}

void DropZeroMillisecondsFrom(QString &out, qsizetype start)
{
    // Looks only at what was appended from start on; out may already hold other columns whose text
    // must stay untouched.
    if (out.size() - start >= 4 && QStringView(out).sliced(out.size() - 4) == QLatin1StringView(".000"))
        out.chop(4);
}

bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

// Chooses the way once, from the column's type, kind and options. m_nWay starts as Slow, so each
// early return below means the full conversion. Only a pointer to the field is kept: the field has
// to outlive the formatter.
TFieldTextFormatter::TFieldTextFormatter(
    const TField &field, const TFieldTextOptions &options, const TFormatSettings &settings)
    : m_pField(&field)
    , m_options(options)
    , m_settings(settings)
    , m_nWay(TWay::Slow)
{
    const TFieldType type = field.DataType();
    const TValueKind kind = field.Kind();
    // The field's own text, by how the value is held.
    const auto byKind = [&] {
        switch (kind) {
        case TValueKind::Bool:
            return TWay::BoolText;
        case TValueKind::Int32:
            return TWay::Int32;
        case TValueKind::Int64:
            return type == ftLargeUint ? TWay::UInt64 : TWay::Int64;
        case TValueKind::Double:
            return type == ftSingle ? TWay::Slow : TWay::Double15;
        case TValueKind::Decimal:
            return TWay::StoredDecimal;
        case TValueKind::Text:
        case TValueKind::Bytes:
            return TWay::Utf8;
        default:
            return TWay::Slow;
        }
    };
    if (IsGeometryField(field))
        return;
    switch (type) {
    case ftBoolean:
        if (options.BooleanStyle != bsTF)
            m_nWay = byKind();
        else if (kind == TValueKind::Bool)
            m_nWay = TWay::BoolTF;
        return;
    case ftBCD:
    case ftFMTBcd: {
        const int p = field.Precision();
        const int s = field.Scale();
        // Columns without precision, and the unconstrained ones, have rules
        // of their own that only the full conversion knows.
        if (kind == TValueKind::Decimal && p > 0 && s >= 0 && !(p == 32 && (s == 32 || s == 0)))
            m_nWay = TWay::Decimal;
        return;
    }
    case ftTimeStampOffset:
        return;
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
    case ftDate: {
        if (kind != TValueKind::DateTime)
            return;
        const bool bDate = type == ftDate;
        // The same settings DateTimeText and DateText build per value, made once here; a date
        // column passes no time format, just as DateText does.
        const TFormatSettings fs = DateTimeSettings(settings, options.sDateFormat, bDate ? QString() : options.sTimeFormat);
        // These patterns stand in for TimeToStr, DateToStr and DateTimeToStr of the full
        // conversion and have to give the same text as those.
        const QString main = type == ftTime ? QStringLiteral("tt") : bDate ? QStringLiteral("ddddd") : QStringLiteral("c");
        m_dates = std::make_unique<TDates>(fs, main);
        m_nWay = type == ftTime ? TWay::Time : bDate ? TWay::Date : TWay::DateTime;
        return;
    }
    case ftMemo:
    case ftFmtMemo:
    case ftOraClob:
    case ftWideMemo:
        m_nWay = byKind();
        return;
    case ftSingle:
    case ftFloat:
    case ftExtended:
        if (kind == TValueKind::Double)
            m_nWay = TWay::Float;
        return;
    default:
        break;
    }
    // Columns that aren't binary use the field's own text by kind. Of the binary ones only
    // hexadecimal of the whole value has a short way; previews, Base64 and encoded text stay with
    // the full conversion, which knows how to cut and decode.
    if (!field.IsBlob() && type != ftBytes && type != ftVarBytes)
        m_nWay = byKind();
    else if (options.BinaryMode == bemHex && IsVariableKind(kind)
        && (options.ViewMode == vtemAll || type == ftBytes || type == ftVarBytes))
        m_nWay = TWay::Hex;
}

// Defaulted here rather than in the class, because destroying or moving the owned TDates needs its
// complete type, which is defined above.
TFieldTextFormatter::~TFieldTextFormatter() = default;
TFieldTextFormatter::TFieldTextFormatter(TFieldTextFormatter &&) noexcept = default;
TFieldTextFormatter &TFieldTextFormatter::operator=(TFieldTextFormatter &&) noexcept = default;

TRecordRef TFieldTextFormatter::Record() const
{
    return m_pField->DataSet()->CurrentRecordRef();
}

bool TFieldTextFormatter::IsNull() const
{
    return IsNull(Record());
}

bool TFieldTextFormatter::IsNull(const TRecordRef &record) const
{
    // An invalid record, such as a default-made one, counts as NULL rather than as an error.
    return !record.IsValid() || record.IsNull(m_pField->Index());
}

void TFieldTextFormatter::Append(QString &out) const
{
    // The slow way reads through the field, so it gets an empty record and the current one isn't
    // looked up.
    Append(out, m_nWay == TWay::Slow ? TRecordRef() : Record());
}

QString TFieldTextFormatter::Text() const
{
    QString text;
    Append(text);
    return text;
}

void TFieldTextFormatter::AppendSlow(QString &out) const
{
    // Reads through the field and therefore from the record the field stands on. A record handed
    // to Append has to be that same one wherever this way may be taken.
    out += FieldValueToText(*m_pField, m_options.ViewMode, m_options.BinaryMode, m_options.BinaryEncoding,
        m_options.bNumericScale, m_options.bUsingZeroDate, m_options.BooleanStyle, m_options.sDateFormat,
        m_options.sTimeFormat, m_settings);
}

// A stored decimal already in the form the column writes (sign only when not
// zero, no leading zeros, exactly the column's decimals, within its
// precision) is that text; anything else takes the full conversion.
bool TFieldTextFormatter::AppendDecimal(QString &out, QByteArrayView stored) const
{
    // For precision 5 and scale 2, "12.50" is taken. "12.5" has too few decimals, "012.50" a
    // leading zero, "1234.50" six digits, and "-0.00" a sign on zero; these return false. Nothing
    // is appended before the last test, so the caller can convert in full without clearing up.
    const qsizetype n = stored.size();
    qsizetype i = n > 0 && stored[0] == '-' ? 1 : 0;
    const qsizetype intStart = i;
    bool bNonZero = false;
    while (i < n && IsAsciiDigit(stored[i]))
        bNonZero |= stored[i++] != '0';
    const qsizetype intLen = i - intStart;
    if (intLen == 0 || (intLen > 1 && stored[intStart] == '0'))
        return false;
    qsizetype point = -1;
    // Whatever follows the integer digits has to be a point and at least one digit up to the end,
    // which turns away "12." and exponent forms such as "1.2E3".
    if (i < n) {
        if (stored[i] != '.')
            return false;
        point = i++;
        while (i < n && IsAsciiDigit(stored[i]))
            bNonZero |= stored[i++] != '0';
        if (i != n || i == point + 1)
            return false;
    }
    const qsizetype decimals = point < 0 ? 0 : n - point - 1;
    // A single leading zero takes up no precision: with precision 2 and scale 2, "0.25" counts 0 +
    // 2 digits and fits.
    const qsizetype intDigits = stored[intStart] == '0' ? 0 : intLen;
    if (decimals != m_pField->Scale() || intDigits + decimals > m_pField->Precision() || (intStart == 1 && !bNonZero))
        return false;
    const qsizetype start = out.size();
    out += QLatin1StringView(stored.data(), n);
    if (point >= 0)
        out[start + point] = m_settings.DecimalSeparator;
    return true;
}

void TFieldTextFormatter::AppendDateTime(QString &out, TDateTime value) const
{
    // Marks where this value begins, both to take back a half-written text after an error and to
    // keep the checks below off earlier columns.
    const qsizetype start = out.size();
    try {
        switch (m_nWay) {
        case TWay::Time:
            m_dates->main.Append(out, value);
            break;
        case TWay::Date:
            if (m_options.bUsingZeroDate && value == kMinDateTime) {
                out += QLatin1StringView("0000-00-00");
                return;
            }
            if (const int sign = DateTimeInfinitySign(value)) {
                out += sign > 0 ? QLatin1StringView("infinity") : QLatin1StringView("-infinity");
                return;
            }
            m_dates->main.Append(out, value);
            break;
        default: {
            if (m_options.bUsingZeroDate && value == kMinDateTime) {
                out += QLatin1StringView("0000-00-00 00:00:00");
                return;
            }
            m_dates->main.Append(out, value);
            // At midnight the date alone comes back; the time is still
            // wanted, unless the date format writes one itself.
            const QStringView text = QStringView(out).sliced(start);
            // Settled before the time is appended, because appending may move out's buffer and
            // leave the view pointing nowhere. A colon counts as well as the configured separator,
            // as in DateTimeText.
            const bool bHasTime = std::any_of(text.begin(), text.end(),
                [this](QChar c) { return c == m_dates->timeSeparator || c == u':'; });
            // Infinite values have no time of day, so nothing is added to what the main pattern
            // wrote for them.
            if (DateTimeInfinitySign(value) == 0 && !bHasTime) {
                out += u' ';
                m_dates->time.Append(out, value);
            }
            break;
        }
        }
    } catch (const EVelqError &) {
        // Whatever was written before the error is dropped, or it would stand in front of the full
        // conversion's text.
        out.truncate(start);
        AppendSlow(out);
        return;
    }
    DropZeroMillisecondsFrom(out, start);
}

void TFieldTextFormatter::Append(QString &out, const TRecordRef &r) const
{
    // Has to come before the record test: Append without a record passes an empty one for this
    // way, and that would be taken for NULL.
    if (m_nWay == TWay::Slow) {
        AppendSlow(out);
        return;
    }
    const int index = m_pField->Index();
    if (!r.IsValid() || r.IsNull(index))
        return;
    switch (m_nWay) {
    case TWay::Utf8:
        AppendUtf8(out, r.Var(index));
        return;
    case TWay::Int32:
        AppendInteger(out, r.Int32(index));
        return;
    case TWay::Int64:
        AppendInteger(out, r.Int64(index));
        return;
    case TWay::UInt64:
        // Unsigned values share the signed 64-bit slot; the cast restores the upper half of the
        // range, so a stored -1 reads 18446744073709551615.
        AppendInteger(out, static_cast<quint64>(r.Int64(index)));
        return;
    case TWay::BoolText:
        out += r.Bool(index) ? QLatin1StringView("True") : QLatin1StringView("False");
        return;
    case TWay::BoolTF:
        out += r.Bool(index) ? u'T' : u'F';
        return;
    case TWay::Double15:
        AppendFloatGeneralText(out, r.Double(index), 15, m_settings.DecimalSeparator);
        return;
    case TWay::Float: {
        const bool bWhole = m_options.ViewMode == vtemAll;
        const double value = r.Double(index);
        switch (m_pField->DataType()) {
        case ftSingle:
            AppendFloatGeneralText(
                out, static_cast<float>(value), bWhole ? kRoundTripDigitsSingle : 7, m_settings.DecimalSeparator);
            return;
        case ftExtended:
            AppendFloatGeneralText(out, value, 18, m_settings.DecimalSeparator);
            return;
        default:
            AppendFloatGeneralText(out, value, bWhole ? kRoundTripDigitsDouble : 15, m_settings.DecimalSeparator);
            return;
        }
    }
    case TWay::StoredDecimal: {
        // Stored decimals use a point; only the part from start on is searched, so points in text
        // already in out are left alone.
        const qsizetype start = out.size();
        const QByteArrayView stored = r.Var(index);
        out += QLatin1StringView(stored.data(), stored.size());
        if (m_settings.DecimalSeparator != u'.') {
            for (qsizetype i = start; i < out.size(); ++i) {
                if (out[i] == u'.')
                    out[i] = m_settings.DecimalSeparator;
            }
        }
        return;
    }
    case TWay::Decimal:
        if (!AppendDecimal(out, r.Var(index)))
            AppendSlow(out);
        return;
    case TWay::DateTime:
    case TWay::Time:
    case TWay::Date:
        AppendDateTime(out, r.Double(index));
        return;
    case TWay::Hex:
        AppendHex(out, r.Var(index));
        return;
    case TWay::Slow:
        break;
    }
    AppendSlow(out);
}

bool TFieldTextFormatter::AppendUtf8Text(QByteArray &out, const TRecordRef &r) const
{
    // False means that nothing was appended and the caller has to go through Append instead. True
    // means the column is done, which includes NULL, where nothing is added.
    if (m_nWay != TWay::Utf8 && m_nWay != TWay::Hex)
        return false;
    const int index = m_pField->Index();
    if (!r.IsValid() || r.IsNull(index))
        return true;
    const QByteArrayView bytes = r.Var(index);
    if (m_nWay == TWay::Hex) {
        AppendHexDigits<QByteArray, char>(out, bytes);
        return true;
    }
    // Invalid sequences become replacement characters in the text, and a
    // byte order mark in front is dropped.
    if (!bytes.isValidUtf8() || bytes.startsWith("\xEF\xBB\xBF"))
        return false;
    // Valid text is copied as it is, sparing the way through UTF-16 and back.
    out += bytes;
    return true;
}
