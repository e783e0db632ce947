/*
 * Maps Firebird's XSQLVAR descriptors and values to the field definitions and record buffer used
 * here. FirebirdColumn runs first and fixes the type, scale, value kind and character length of a
 * column; StoreFirebirdValue then relies on that result to decode each fetched value from sqldata.
 * The date and time helpers convert between the server's day and time counts and TDateTime's
 * fractional days, in both directions.
 */
#include "db/connection/native/FirebirdTypes.h"

#include "core/Encoding.h"

#include <cmath>
#include <cstring>

namespace {

// Days from 1858-11-17 (ISC day 0) to 1899-12-30 (day 0 of TDateTime).
constexpr int kIscDateOffset = 15018;
// 86400 seconds of 10000 units each, 864,000,000 per day; being a double, it keeps the division in
// FirebirdTimeToDays from truncating.
constexpr double kIscTimeUnitsPerDay = 86400.0 * ISC_TIME_SECONDS_PRECISION;

// The most bytes one character takes in a character set. Dividing sqllen by it gives the declared
// length: a UTF-8 CHAR(10) has sqllen 40, and 40 / 4 = 10. Ids not listed count as single-byte.
int BytesPerChar(short nCharset)
{
    switch (nCharset) {
    case kFbCharsetUtf8:
        return 4;
    case kFbCharsetUnicodeFss:
        return 3;
    case 5: // SJIS_0208
    case 6: // EUCJ_0208
    case 44: // KSC_5601
    case 56: // BIG_5
    case 57: // GB_2312
    case 67: // GBK
    case 68: // CP943C
        return 2;
    case 69: // GB18030
        return 4;
    default:
        return 1;
    }
}

// Copies instead of casting the pointer, so sqldata needs no particular alignment. T must match
// the column's type, as sizeof(T) bytes are read unchecked.
template<typename T> T Read(const XSQLVAR &var)
{
    T value;
    std::memcpy(&value, var.sqldata, sizeof value);
    return value;
}

// The first nChars characters of UTF-8 text.
QByteArrayView CutUtf8(QByteArrayView bytes, int nChars)
{
    // Each round steps over one lead byte and its continuation bytes (10xxxxxx), so a character is
    // never split: C3 A9 41 cut to one character keeps C3 A9. Shorter text is returned whole.
    qsizetype pos = 0;
    for (int n = 0; n < nChars && pos < bytes.size(); ++n) {
        ++pos;
        while (pos < bytes.size() && (static_cast<unsigned char>(bytes[pos]) & 0xC0) == 0x80)
            ++pos;
    }
    return bytes.first(pos);
}

// A CHAR value arrives padded to its full byte length: "abc" in a UTF-8 CHAR(3) takes 12 bytes,
// nine of them blanks, and is cut back to 3 characters. An nCharLength of 0 means no cut; without
// an encoding the bytes are stored undecoded.
void StoreText(TRecordBuffer &record, int nField, QByteArrayView bytes, int nCharLength, const TEncoding *pEncoding)
{
    if (!pEncoding) {
        record.SetVar(nField, nCharLength > 0 ? CutUtf8(bytes, nCharLength) : bytes);
        return;
    }
    QString text = pEncoding->GetString(bytes.data(), bytes.size());
    if (nCharLength > 0)
        text.truncate(nCharLength);
    record.SetVar(nField, text.toUtf8());
}

} // namespace

TDateTime FirebirdDateToDateTime(ISC_DATE date) { return static_cast<double>(date - kIscDateOffset); }

double FirebirdTimeToDays(ISC_TIME time) { return time / kIscTimeUnitsPerDay; }

ISC_DATE DateTimeToFirebirdDate(double value) { return static_cast<ISC_DATE>(std::trunc(value)) + kIscDateOffset; }

ISC_TIME DateTimeToFirebirdTime(double value)
{
    // The fraction counts forward from midnight even for negative dates: -1.25 is 06:00 on day -1,
    // so 0.25 gives 216,000,000 units.
    const double fraction = std::fabs(value - std::trunc(value));
    // Whole ten-thousandths of a second, the server's own unit.
    return static_cast<ISC_TIME>(std::llround(fraction * kIscTimeUnitsPerDay));
}

QByteArray ScaledIntegerText(qint64 value, int nScale)
{
    const bool bNegative = value < 0;
    // Negating as unsigned also covers the lowest qint64, whose magnitude has no signed
    // counterpart.
    quint64 magnitude = bNegative ? 0 - static_cast<quint64>(value) : static_cast<quint64>(value);
    QByteArray digits = QByteArray::number(magnitude);
    const int nDecimals = -nScale;
    if (nDecimals > 0) {
        // Zeros are added until one digit stands before the point: -5 with scale -2 goes from "5"
        // to "005" to "0.05", then gets its sign.
        if (digits.size() <= nDecimals)
            digits.prepend(QByteArray(nDecimals - digits.size() + 1, '0'));
        digits.insert(digits.size() - nDecimals, '.');
    }
    if (bNegative)
        digits.prepend('-');
    return digits;
}

TFbColumn FirebirdColumn(const XSQLVAR &var, bool bUnicode)
{
    TFbColumn c;
    // The low bit of sqltype only marks the column as nullable; it is masked off here and read
    // separately for bRequired.
    c.nSqlType = static_cast<short>(var.sqltype & ~1);
    c.nScale = var.sqlscale;
    TFieldDef &d = c.Def;
    d.sName = QString::fromUtf8(var.aliasname, var.aliasname_length);
    d.bRequired = (var.sqltype & 1) == 0;
    // For text columns the low byte of sqlsubtype is the character set id and the next byte the
    // collation, so only the low one is compared.
    const short nCharset = static_cast<short>(var.sqlsubtype & 0xFF);
    const bool bOctets = nCharset == kFbCharsetOctets;
    switch (c.nSqlType) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        if (var.sqlscale < 0) {
            d.nDataType = ftFMTBcd;
            d.nSize = -var.sqlscale;
            // The number of decimal digits that always fit the integer: 16 bits hold 9999 but not
            // 99999, hence 4.
            d.nPrecision = c.nSqlType == SQL_SHORT ? 4 : c.nSqlType == SQL_LONG ? 9 : 18;
        } else {
            d.nDataType = c.nSqlType == SQL_SHORT ? ftSmallint : c.nSqlType == SQL_LONG ? ftInteger : ftLargeint;
        }
        break;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        d.nDataType = ftFloat;
        break;
    case SQL_TIMESTAMP:
        d.nDataType = ftDateTime;
        break;
    case SQL_TYPE_DATE:
        d.nDataType = ftDate;
        break;
    case SQL_TYPE_TIME:
        d.nDataType = ftTime;
        break;
    case SQL_BOOLEAN:
        d.nDataType = ftBoolean;
        break;
    case SQL_TEXT:
        if (bOctets) {
            d.nDataType = ftBytes;
            d.nSize = var.sqllen;
        } else {
            d.nDataType = bUnicode ? ftFixedWideChar : ftFixedChar;
            d.nSize = var.sqllen / BytesPerChar(nCharset);
            // Set for CHAR only, the type that arrives padded; a VARCHAR carries its actual
            // length.
            c.nCharLength = d.nSize;
        }
        break;
    case SQL_VARYING:
        if (bOctets) {
            d.nDataType = ftVarBytes;
            d.nSize = var.sqllen;
        } else {
            d.nDataType = bUnicode ? ftWideString : ftString;
            d.nSize = var.sqllen / BytesPerChar(nCharset);
        }
        break;
    case SQL_BLOB:
        d.nDataType = var.sqlsubtype == isc_blob_text ? (bUnicode ? ftWideMemo : ftMemo) : ftBlob;
        break;
    default:
        // Arrays and anything newer than this client: shown as bytes.
        d.nDataType = ftBlob;
        break;
    }
    c.Kind = ValueKindOf(d.nDataType);
    return c;
}

QString FirebirdTypeName(const XSQLVAR &var)
{
    const int nType = var.sqltype & ~1;
    // Scale alone decides, so a scaled DECIMAL column is named NUMERIC too.
    if ((nType == SQL_SHORT || nType == SQL_LONG || nType == SQL_INT64) && var.sqlscale < 0)
        return QStringLiteral("NUMERIC");
    switch (nType) {
    case SQL_SHORT:
        return QStringLiteral("SMALLINT");
    case SQL_LONG:
        return QStringLiteral("INTEGER");
    case SQL_INT64:
        return QStringLiteral("BIGINT");
    case SQL_FLOAT:
        return QStringLiteral("FLOAT");
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return QStringLiteral("DOUBLE PRECISION");
    case SQL_TIMESTAMP:
        return QStringLiteral("TIMESTAMP");
    case SQL_TYPE_DATE:
        return QStringLiteral("DATE");
    case SQL_TYPE_TIME:
        return QStringLiteral("TIME");
    case SQL_BOOLEAN:
        return QStringLiteral("BOOLEAN");
    case SQL_TEXT:
        return QStringLiteral("CHAR");
    case SQL_VARYING:
        return QStringLiteral("VARCHAR");
    case SQL_BLOB:
        return var.sqlsubtype == isc_blob_text ? QStringLiteral("BLOB SUB_TYPE TEXT") : QStringLiteral("BLOB");
    default:
        return QStringLiteral("ARRAY");
    }
}

// Column must come from FirebirdColumn for the same variable, since its kind picks the setter. The
// null indicator isn't looked at, so the caller has to deal with NULL first. Blobs and arrays
// reach the default branch and leave the field untouched.
void StoreFirebirdValue(
    TRecordBuffer &Record, int nField, const TFbColumn &Column, const XSQLVAR &var, const TEncoding *pTextEncoding)
{
    switch (Column.nSqlType) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        const qint64 n = Column.nSqlType == SQL_SHORT ? Read<ISC_SHORT>(var)
            : Column.nSqlType == SQL_LONG             ? Read<ISC_LONG>(var)
                                                      : Read<ISC_INT64>(var);
        if (Column.Kind == TValueKind::Decimal)
            Record.SetVar(nField, ScaledIntegerText(n, Column.nScale));
        else if (Column.Kind == TValueKind::Int32)
            Record.SetInt32(nField, static_cast<qint32>(n));
        else
            Record.SetInt64(nField, n);
        break;
    }
    case SQL_FLOAT:
        Record.SetDouble(nField, Read<float>(var));
        break;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        Record.SetDouble(nField, Read<double>(var));
        break;
    case SQL_TIMESTAMP: {
        const auto ts = Read<ISC_TIMESTAMP>(var);
        const double day = FirebirdDateToDateTime(ts.timestamp_date);
        const double time = FirebirdTimeToDays(ts.timestamp_time);
        // In TDateTime the time part extends away from zero: day -1 at 06:00 is -1.25, not -0.75.
        // DateTimeToFirebirdDate and DateTimeToFirebirdTime split it the same way.
        Record.SetDouble(nField, day < 0 ? day - time : day + time);
        break;
    }
    case SQL_TYPE_DATE:
        Record.SetDouble(nField, FirebirdDateToDateTime(Read<ISC_DATE>(var)));
        break;
    case SQL_TYPE_TIME:
        Record.SetDouble(nField, FirebirdTimeToDays(Read<ISC_TIME>(var)));
        break;
    case SQL_BOOLEAN:
        Record.SetBool(nField, Read<FB_BOOLEAN>(var) != 0);
        break;
    case SQL_TEXT: {
        const QByteArrayView bytes(var.sqldata, var.sqllen);
        if (Column.Kind == TValueKind::Bytes)
            Record.SetVar(nField, bytes);
        else
            StoreText(Record, nField, bytes, Column.nCharLength, pTextEncoding);
        break;
    }
    case SQL_VARYING: {
        // The data starts with a two-byte length; sqllen is just the declared maximum.
        const auto length = Read<ISC_USHORT>(var);
        const QByteArrayView bytes(var.sqldata + sizeof(ISC_USHORT), length);
        if (Column.Kind == TValueKind::Bytes)
            Record.SetVar(nField, bytes);
        else
            StoreText(Record, nField, bytes, 0, pTextEncoding);
        break;
    }
    default:
        break;
    }
}
