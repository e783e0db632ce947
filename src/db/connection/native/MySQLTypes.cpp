/*
 * Translates the column metadata of the MySQL client library into the program's field definitions
 * and moves column values into rows. MySqlColumn reads a MYSQL_FIELD and settles the data type,
 * the value kind and the conversion; StoreMySqlValue later follows that result alone and does not
 * look at the field again. A new type mapping therefore has to pick a conversion whose setter
 * suits the value kind. MySqlTypeName reads the same metadata separately, only to produce a name.
 * The functions here keep no state between calls.
 */
#include "db/connection/native/MySQLTypes.h"

#include "core/DateTimeUtils.h"
#include "core/Geometry.h"
#include "core/VelqError.h"
#include "db/connection/ColumnList.h"
#include "db/connection/native/SqlValueText.h"

namespace {

// The character set number that marks binary data. BLOB and TEXT share type codes, as do BINARY
// and CHAR, so this number is what tells bytes from text below.
constexpr unsigned kBinaryCharset = 63;

// The field's length counts bytes, at the widest character of its character set, so dividing by
// that width gives characters: a VARCHAR(50) in utf8mb4 reports 200, and 200 / 4 = 50. An unknown
// character set counts as one byte per character, which also avoids a division by zero.
int CharLength(const MYSQL_FIELD &field)
{
    const MARIADB_CHARSET_INFO *charset = mariadb_get_charset_by_nr(field.charsetnr);
    const unsigned maxLen = charset && charset->char_maxlen > 0 ? charset->char_maxlen : 1;
    return static_cast<int>(field.length / maxLen);
}

} // namespace

TMySqlColumn MySqlColumn(const MYSQL_FIELD &field, bool bUnicode, bool bTextAsString)
{
    TMySqlColumn c;
    TFieldDef &d = c.Def;
    d.sName = QString::fromUtf8(field.name, field.name_length);
    // A column of a table declared NOT NULL that the server does not number
    // itself; expressions are never required.
    d.bRequired = field.org_table_length > 0 && (field.flags & NOT_NULL_FLAG) != 0
        && (field.flags & AUTO_INCREMENT_FLAG) == 0;
    const bool bUnsigned = (field.flags & UNSIGNED_FLAG) != 0;
    const bool bBinary = field.charsetnr == kBinaryCharset;
    // Sets type and conversion together, because a forgotten conversion would silently stay at the
    // struct's default, Text. Sizes, precision and sub-types are left to the individual cases.
    auto set = [&c](TFieldType type, TMySqlConversion conversion) {
        c.Def.nDataType = type;
        c.Conversion = conversion;
    };
    switch (field.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_YEAR:
        set(ftSmallint, TMySqlConversion::Integer);
        // The server's BOOLEAN is tinyint(1): a display width of one.
        if (field.type == MYSQL_TYPE_TINY && field.length == 1)
            d.nSubType = kSubTypeBooleanInteger;
        break;
    // An unsigned SMALLINT reaches 65535, past the signed 16-bit limit of 32767, hence the
    // separate word type. TINYINT needs no such split, since 255 fits a smallint.
    case MYSQL_TYPE_SHORT:
        set(bUnsigned ? ftWord : ftSmallint, TMySqlConversion::Integer);
        break;
    // Three bytes fit a 32-bit integer even when unsigned (at most 16777215), so the sign is not
    // consulted.
    case MYSQL_TYPE_INT24:
        set(ftInteger, TMySqlConversion::Integer);
        break;
    // An unsigned INT reaches 4294967295, which overflows 32 bits, so it widens to the large
    // integer type.
    case MYSQL_TYPE_LONG:
        set(bUnsigned ? ftLargeint : ftInteger, TMySqlConversion::Integer);
        break;
    case MYSQL_TYPE_LONGLONG:
        if (bUnsigned) {
            set(ftFMTBcd, TMySqlConversion::Decimal);
            // The largest value, 18446744073709551615, has 20 digits.
            d.nPrecision = 20;
        } else {
            set(ftLargeint, TMySqlConversion::Integer);
        }
        break;
    case MYSQL_TYPE_BIT:
        set(ftLargeint, TMySqlConversion::Bit);
        break;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
        set(ftFloat, TMySqlConversion::Float);
        break;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        set(ftFMTBcd, TMySqlConversion::Decimal);
        // For decimals nSize carries the scale, not a length.
        d.nSize = static_cast<int>(field.decimals);
        // The reported length is a display width that includes the decimal point and the sign, so
        // both are taken off. A signed DECIMAL(10,2) reports 12, and 12 - 1 - 1 = 10; an unsigned
        // DECIMAL(10,0) reports 10 and loses nothing.
        d.nPrecision = static_cast<int>(field.length) - (field.decimals > 0 ? 1 : 0) - (bUnsigned ? 0 : 1);
        break;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        set(ftDate, TMySqlConversion::Date);
        break;
    case MYSQL_TYPE_TIME:
        set(ftTime, TMySqlConversion::Time);
        break;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
        set(ftDateTime, TMySqlConversion::DateTime);
        break;
    case MYSQL_TYPE_GEOMETRY:
        set(ftBlob, TMySqlConversion::Bytes);
        d.nSubType = kGeometrySubTypeMySql;
        break;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_JSON:
        // The binary test comes first, so bTextAsString affects character data only and a real
        // blob stays a blob. Memos and blobs get no nSize here.
        if (bBinary) {
            set(ftBlob, TMySqlConversion::Bytes);
        } else if (bTextAsString) {
            set(bUnicode ? ftWideString : ftString, TMySqlConversion::Text);
            d.nSize = CharLength(field);
        } else {
            set(bUnicode ? ftWideMemo : ftMemo, TMySqlConversion::Text);
        }
        break;
    // ENUM and SET columns arrive under this type code and show only in the flags. They become
    // variable-length strings, since their members differ in length, while CHAR keeps a
    // fixed-length type.
    case MYSQL_TYPE_STRING:
        if (bBinary) {
            set(ftBytes, TMySqlConversion::Bytes);
            d.nSize = static_cast<int>(field.length);
        } else if (field.flags & (ENUM_FLAG | SET_FLAG)) {
            set(bUnicode ? ftWideString : ftString, TMySqlConversion::Text);
            d.nSize = CharLength(field);
        } else {
            set(bUnicode ? ftFixedWideChar : ftFixedChar, TMySqlConversion::Text);
            d.nSize = CharLength(field);
        }
        break;
    // The NULL type is kept out of the binary branch, so a bare NULL expression reads as a string
    // even when it carries the binary character set.
    default:
        // VARCHAR, ENUM, SET, NULL and anything newer read as text.
        if (bBinary && field.type != MYSQL_TYPE_NULL) {
            set(ftVarBytes, TMySqlConversion::Bytes);
            d.nSize = static_cast<int>(field.length);
        } else {
            set(bUnicode ? ftWideString : ftString, TMySqlConversion::Text);
            d.nSize = CharLength(field);
        }
        break;
    }
    // Must follow the switch, as it derives from the final data type; StoreMySqlValue uses it to
    // choose the integer width.
    c.Kind = ValueKindOf(d.nDataType);
    return c;
}

// Gives the bare name, without length, sign or size class: an unsigned INT is "int", and TINYTEXT
// and LONGTEXT are both "text".
QString MySqlTypeName(const MYSQL_FIELD &field)
{
    const bool bBinary = field.charsetnr == kBinaryCharset;
    switch (field.type) {
    case MYSQL_TYPE_TINY:
        return QStringLiteral("tinyint");
    case MYSQL_TYPE_SHORT:
        return QStringLiteral("smallint");
    case MYSQL_TYPE_INT24:
        return QStringLiteral("mediumint");
    case MYSQL_TYPE_LONG:
        return QStringLiteral("int");
    case MYSQL_TYPE_LONGLONG:
        return QStringLiteral("bigint");
    case MYSQL_TYPE_YEAR:
        return QStringLiteral("year");
    case MYSQL_TYPE_BIT:
        return QStringLiteral("bit");
    case MYSQL_TYPE_FLOAT:
        return QStringLiteral("float");
    case MYSQL_TYPE_DOUBLE:
        return QStringLiteral("double");
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        return QStringLiteral("decimal");
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        return QStringLiteral("date");
    case MYSQL_TYPE_TIME:
        return QStringLiteral("time");
    case MYSQL_TYPE_DATETIME:
        return QStringLiteral("datetime");
    case MYSQL_TYPE_TIMESTAMP:
        return QStringLiteral("timestamp");
    case MYSQL_TYPE_GEOMETRY:
        return QStringLiteral("geometry");
    case MYSQL_TYPE_JSON:
        return QStringLiteral("json");
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
        return bBinary ? QStringLiteral("blob") : QStringLiteral("text");
    case MYSQL_TYPE_STRING:
        // The flags are checked before the character set, because ENUM and SET share this type
        // code with CHAR and BINARY.
        if (field.flags & ENUM_FLAG)
            return QStringLiteral("enum");
        if (field.flags & SET_FLAG)
            return QStringLiteral("set");
        return bBinary ? QStringLiteral("binary") : QStringLiteral("char");
    case MYSQL_TYPE_NULL:
        return QStringLiteral("null");
    default:
        return bBinary ? QStringLiteral("varbinary") : QStringLiteral("varchar");
    }
}

// Dispatches on the conversion chosen by MySqlColumn; the value kind matters only for integers,
// where it picks the 32-bit or 64-bit setter.
void StoreMySqlValue(TRowSink &Record, int nField, const TMySqlColumn &Column, QByteArrayView Value)
{
    switch (Column.Conversion) {
    case TMySqlConversion::Integer:
        if (Column.Kind == TValueKind::Int32)
            Record.SetInt32(nField, static_cast<qint32>(SqlTextToInt64(Value)));
        else
            Record.SetInt64(nField, SqlTextToInt64(Value));
        break;
    case TMySqlConversion::Bit: {
        quint64 n = 0;
        // Each byte shifts the earlier ones up by eight bits: the bytes 1 and 2 give 1 * 256 + 2 =
        // 258. The cast to unsigned char keeps a byte of 0x80 or more from sign-extending over the
        // bits already gathered. An empty value gives 0.
        for (const char ch : Value)
            n = (n << 8) | static_cast<unsigned char>(ch);
        Record.SetInt64(nField, static_cast<qint64>(n));
        break;
    }
    case TMySqlConversion::Float:
        Record.SetDouble(nField, SqlTextToDouble(Value));
        break;
    case TMySqlConversion::Date:
        Record.SetDouble(nField, SqlTextToDateTime(Value, TSqlTemporalKind::Date));
        break;
    case TMySqlConversion::Time:
        Record.SetDouble(nField, SqlTextToDateTime(Value, TSqlTemporalKind::Time));
        break;
    case TMySqlConversion::DateTime:
        Record.SetDouble(nField, SqlTextToDateTime(Value, TSqlTemporalKind::DateTime));
        break;
    // These go in as received. A decimal stays text, so it loses no digits to a floating-point
    // step.
    case TMySqlConversion::Decimal:
    case TMySqlConversion::Text:
    case TMySqlConversion::Bytes:
        Record.SetVar(nField, Value);
        break;
    }
}
