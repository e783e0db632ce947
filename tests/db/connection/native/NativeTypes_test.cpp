/*
 * Checks how column descriptors and raw values from the MySQL and Firebird client libraries become
 * field definitions and stored record values, and how SQL texts parse into dates and numbers. The
 * column tests fill a descriptor by hand, pass it to MySqlColumn or FirebirdColumn and compare the
 * resulting Def. The value tests go on from there: the Defs form a record layout, a store call
 * writes each field, and a record reference reads it back. No server is needed, because the tests
 * build the descriptors and texts themselves.
 */
#include "core/DateTimeMicro.h"
#include "core/DateTimeUtils.h"
#include "core/Geometry.h"
#include "core/RecordStore.h"
#include "core/VelqError.h"
#include "db/connection/native/FirebirdTypes.h"
#include "db/connection/native/MySQLTypes.h"
#include "db/connection/native/SqlValueText.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr unsigned kUtf8mb4 = 45;
constexpr unsigned kBinary = 63;

// Members without a parameter stay zero or null from the braces. The name points at a string
// literal, so nothing may write through it or free it.
MYSQL_FIELD MyField(enum_field_types type, unsigned flags = 0, unsigned charset = kUtf8mb4, unsigned long length = 0,
    unsigned decimals = 0)
{
    MYSQL_FIELD f {};
    f.name = const_cast<char *>("c");
    f.name_length = 1;
    f.type = type;
    f.flags = flags;
    f.charsetnr = charset;
    f.length = length;
    f.decimals = decimals;
    return f;
}

} // namespace

TEST(MySqlTypes, ColumnTypes)
{
    // Text lengths come in bytes and sizes go out in characters: 40 bytes of utf8mb4 at 4 bytes
    // each give 10. Binary columns keep the byte count, 16 staying 16, and for a decimal the size
    // holds the scale.
    const struct
    {
        MYSQL_FIELD field;
        TFieldType type;
        int size;
    } cases[] = {
        { MyField(MYSQL_TYPE_TINY), ftSmallint, 0 },
        { MyField(MYSQL_TYPE_SHORT, UNSIGNED_FLAG), ftWord, 0 },
        { MyField(MYSQL_TYPE_LONG, UNSIGNED_FLAG), ftLargeint, 0 },
        { MyField(MYSQL_TYPE_LONGLONG), ftLargeint, 0 },
        { MyField(MYSQL_TYPE_LONGLONG, UNSIGNED_FLAG), ftFMTBcd, 0 },
        { MyField(MYSQL_TYPE_NEWDECIMAL, 0, kBinary, 12, 2), ftFMTBcd, 2 },
        { MyField(MYSQL_TYPE_DOUBLE), ftFloat, 0 },
        { MyField(MYSQL_TYPE_DATE), ftDate, 0 },
        { MyField(MYSQL_TYPE_TIME), ftTime, 0 },
        { MyField(MYSQL_TYPE_TIMESTAMP), ftDateTime, 0 },
        { MyField(MYSQL_TYPE_VAR_STRING, 0, kUtf8mb4, 40), ftWideString, 10 },
        { MyField(MYSQL_TYPE_STRING, 0, kUtf8mb4, 8), ftFixedWideChar, 2 },
        { MyField(MYSQL_TYPE_STRING, ENUM_FLAG, kUtf8mb4, 8), ftWideString, 2 },
        { MyField(MYSQL_TYPE_VAR_STRING, BINARY_FLAG, kBinary, 16), ftVarBytes, 16 },
        { MyField(MYSQL_TYPE_STRING, BINARY_FLAG, kBinary, 16), ftBytes, 16 },
        { MyField(MYSQL_TYPE_BLOB, BLOB_FLAG, kUtf8mb4, 262140), ftWideMemo, 0 },
        { MyField(MYSQL_TYPE_BLOB, BLOB_FLAG | BINARY_FLAG, kBinary, 65535), ftBlob, 0 },
        { MyField(MYSQL_TYPE_BIT), ftLargeint, 0 },
    };
    for (const auto &c : cases) {
        // The first flag picks wide text types over narrow ones; the second turns long text into a
        // plain string field instead of a memo. The last checks of this test show both.
        const TMySqlColumn column = MySqlColumn(c.field, true, false);
        EXPECT_EQ(column.Def.nDataType, c.type) << c.field.type << "/" << c.field.flags;
        EXPECT_EQ(column.Def.nSize, c.size) << c.field.type;
        EXPECT_EQ(column.Def.nSubType, 0);
    }
    // The length of 12 counts the characters of a signed DECIMAL(10,2), so the sign and the
    // decimal point come off to leave a precision of 10.
    const TMySqlColumn decimal = MySqlColumn(MyField(MYSQL_TYPE_NEWDECIMAL, 0, kBinary, 12, 2), true, false);
    EXPECT_EQ(decimal.Def.nPrecision, 10);

    // A geometry is a blob by type, so the subtype is the one thing that tells it from ordinary
    // binary data.
    const TMySqlColumn geometry = MySqlColumn(MyField(MYSQL_TYPE_GEOMETRY, BLOB_FLAG, kBinary), true, false);
    EXPECT_EQ(geometry.Def.nDataType, ftBlob);
    EXPECT_EQ(geometry.Def.nSubType, kGeometrySubTypeMySql);

    const MYSQL_FIELD text = MyField(MYSQL_TYPE_BLOB, BLOB_FLAG, kUtf8mb4, 262140);
    EXPECT_EQ(MySqlColumn(text, true, true).Def.nDataType, ftWideString);
    EXPECT_EQ(MySqlColumn(text, false, false).Def.nDataType, ftMemo);
}

TEST(MySqlTypes, StoredValues)
{
    const TMySqlColumn bigUnsigned = MySqlColumn(MyField(MYSQL_TYPE_LONGLONG, UNSIGNED_FLAG), true, false);
    const TMySqlColumn bit = MySqlColumn(MyField(MYSQL_TYPE_BIT), true, false);
    const TMySqlColumn datetime = MySqlColumn(MyField(MYSQL_TYPE_DATETIME), true, false);
    const TMySqlColumn date = MySqlColumn(MyField(MYSQL_TYPE_DATE), true, false);
    const TMySqlColumn small = MySqlColumn(MyField(MYSQL_TYPE_SHORT), true, false);
    // The order of the Defs here sets the field indexes used below. The layout is declared before
    // the store because the store is given its address.
    const TRecordLayout layout({ bigUnsigned.Def, bit.Def, datetime.Def, date.Def, small.Def });
    TRecordStore store(&layout);
    TRowSink record(store, layout);
    // The stores belong between StartRow and FinishRow, and the row is read back only after it is
    // finished.
    record.StartRow();
    // 2^64 - 1 does not fit a signed 64-bit field, so the digits are kept as text and read back
    // with Var.
    StoreMySqlValue(record, 0, bigUnsigned, "18446744073709551615");
    // BIT arrives as raw bytes, highest first: 0x01 * 256 + 0x02 = 258. The explicit length keeps
    // the view independent of a terminator.
    StoreMySqlValue(record, 1, bit, QByteArrayView("\x01\x02", 2));
    StoreMySqlValue(record, 2, datetime, "0000-00-00 00:00:00");
    StoreMySqlValue(record, 3, date, "2024-02-29");
    StoreMySqlValue(record, 4, small, "-32768");
    record.FinishRow();
    const TRecordRef ref = store.Ref(0);
    EXPECT_EQ(ref.Var(0), QByteArrayView("18446744073709551615"));
    EXPECT_EQ(ref.Int64(1), 258);
    // The zero date has no calendar day, so it lands on day -693593, which is 0001-01-01 counted
    // from 1899-12-30.
    EXPECT_EQ(ref.Double(2), -693593.0);
    EXPECT_EQ(ref.Double(3), EncodeDate(2024, 2, 29));
    EXPECT_EQ(ref.Int32(4), -32768);
    // Digits followed by other characters are refused as a whole; the leading 12 is not taken.
    EXPECT_THROW(StoreMySqlValue(record, 4, small, "12a"), EConvertError);
}

TEST(SqlValueText, DateTimes)
{
    using K = TSqlTemporalKind;
    TDateTime time = 0;
    // Builds the expected time with microseconds, which EncodeDateTime cannot express as it stops
    // at milliseconds.
    ASSERT_TRUE(TryEncodeTimeMicro(12, 34, 56, 789012, time));
    EXPECT_EQ(
        SqlTextToDateTime("2024-01-05 12:34:56.789012", K::DateTime), ComposeDateTime(EncodeDate(2024, 1, 5), time));
    EXPECT_EQ(SqlTextToDateTime("2024-01-05T00:00:00", K::DateTime), EncodeDate(2024, 1, 5));
    EXPECT_EQ(SqlTextToDateTime("2024-01-05", K::DateTime), EncodeDate(2024, 1, 5));
    EXPECT_EQ(SqlTextToDateTime("1800-01-01 06:00:00", K::DateTime), EncodeDateTime(1800, 1, 1, 6, 0, 0, 0));
    // Fraction digits count from the left, so .1 is a tenth of a second, 100 ms and not 1 ms. A
    // point with no digits after it counts as zero.
    EXPECT_EQ(SqlTextToDateTime("2024-01-05 12:34:56.1", K::DateTime), EncodeDateTime(2024, 1, 5, 12, 34, 56, 100));
    EXPECT_EQ(SqlTextToDateTime("2024-01-05 12:34:56.", K::DateTime), EncodeDateTime(2024, 1, 5, 12, 34, 56, 0));
    EXPECT_EQ(SqlTextToDateTime("0000-00-00 00:00:00", K::DateTime), kMinDateTime);
    EXPECT_EQ(SqlTextToDateTime("0000-00-00", K::Date), kMinDateTime);
    // A zero month alone is enough to make the date a zero date; it gives the minimum instead of
    // an error.
    EXPECT_EQ(SqlTextToDateTime("2024-00-10", K::Date), kMinDateTime);
    // Times are fractions of a day: twelve hours make 0.5 and the half second adds 0.5 / 86400.
    EXPECT_DOUBLE_EQ(SqlTextToDateTime("12:00:00.5", K::Time), 0.5 + 0.5 / 86400);
    // A time here is a signed duration that may pass 24 hours, so -36 hours is -1.5 days.
    EXPECT_DOUBLE_EQ(SqlTextToDateTime("-36:00:00", K::Time), -1.5);
    // The kind follows from the text: one with a dash is read as DateTime, the others
    // ("2024/01/05", "12:60:00" and the empty text) as Time. Trailing characters count as errors,
    // even a single space.
    for (const char *bad : { "2024-13-01", "2024-01-05 25:00:00", "2024/01/05", "12:60:00", "", "2024-01-05x",
             "2024-02-30 00:00:00", "2024-01-05 12:34:56 ", "2024-01-05 12:34:5x", "2024-01-05 12:34:56.5x" })
        EXPECT_THROW(SqlTextToDateTime(bad, std::strchr(bad, '-') ? K::DateTime : K::Time), EConvertError) << bad;
    // The lowest 64-bit value must parse although its positive counterpart, tried next, is one too
    // large.
    EXPECT_EQ(SqlTextToInt64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_THROW(SqlTextToInt64("9223372036854775808"), EConvertError);
    EXPECT_DOUBLE_EQ(SqlTextToDouble("-1.5e3"), -1500.0);
    EXPECT_THROW(SqlTextToDouble("1,5"), EConvertError);
}

TEST(FirebirdTypes, ColumnsAndValues)
{
    XSQLVAR var {};
    var.aliasname_length = 1;
    var.aliasname[0] = 'A';
    // The lowest bit of sqltype marks a column that may be null, so adding 1 makes bRequired
    // false. The negative scale of -2 means two decimals.
    var.sqltype = SQL_INT64 + 1;
    var.sqlscale = -2;
    TFbColumn money = FirebirdColumn(var, true);
    EXPECT_EQ(money.Def.nDataType, ftFMTBcd);
    EXPECT_EQ(money.Def.nSize, 2);
    EXPECT_FALSE(money.Def.bRequired);
    // The text is made from the integer's digits with the point moved in: 5 at scale -3 needs
    // zeros in front, -5 at -1 must keep its sign before a zero whole part, and the lowest qint64
    // has no positive counterpart to format.
    const struct
    {
        qint64 value;
        int scale;
        const char *text;
    } scaled[] = { { -1250, -2, "-12.50" }, { 5, -3, "0.005" }, { -5, -1, "-0.5" }, { 42, 0, "42" },
        { std::numeric_limits<qint64>::min(), -4, "-922337203685477.5808" } };
    for (const auto &c : scaled)
        EXPECT_EQ(ScaledIntegerText(c.value, c.scale), c.text);

    // CHAR(3) in UTF8 comes padded to 12 bytes; the value keeps 3 characters.
    char text[12];
    std::memset(text, ' ', sizeof text);
    // The literal is split because b is a hex digit and would otherwise join the last escape. The
    // four bytes are two characters, so the third one kept is a padding space.
    std::memcpy(text, "\xE3\x81\x82" "b", 4);
    var.sqltype = SQL_TEXT;
    var.sqlscale = 0;
    var.sqlsubtype = kFbCharsetUtf8;
    // The length is in bytes: 12 at up to 4 bytes for a UTF8 character gives a size of 3.
    var.sqllen = 12;
    var.sqldata = text;
    const TFbColumn fixed = FirebirdColumn(var, true);
    EXPECT_EQ(fixed.Def.nDataType, ftFixedWideChar);
    EXPECT_EQ(fixed.Def.nSize, 3);
    EXPECT_TRUE(fixed.Def.bRequired);
    const TRecordLayout layout({ fixed.Def });
    TRecordBuffer record(&layout);
    StoreFirebirdValue(record, 0, fixed, var, nullptr);
    EXPECT_EQ(TRecordRef(&record).Var(0), QByteArrayView("\xE3\x81\x82" "b "));

    // The same CHAR type becomes raw bytes once its character set is OCTETS, just as the blob
    // subtype below decides between memo and blob.
    var.sqlsubtype = kFbCharsetOctets;
    EXPECT_EQ(FirebirdColumn(var, true).Def.nDataType, ftBytes);
    var.sqltype = SQL_BLOB;
    var.sqlsubtype = isc_blob_text;
    EXPECT_EQ(FirebirdColumn(var, true).Def.nDataType, ftWideMemo);
    var.sqlsubtype = 0;
    EXPECT_EQ(FirebirdColumn(var, true).Def.nDataType, ftBlob);

    const TDateTime moment = EncodeDateTime(2024, 1, 5, 12, 34, 56, 789);
    EXPECT_EQ(FirebirdDateToDateTime(DateTimeToFirebirdDate(moment)), EncodeDate(2024, 1, 5));
    // Firebird counts times in ten-thousandths of a second: 12:34:56 is 45296 seconds, and 789 ms
    // add 7890 units.
    EXPECT_EQ(DateTimeToFirebirdTime(moment), ((12 * 60 + 34) * 60 + 56) * 10000 + 7890);
    // Day 0 of a Firebird date is 17 November 1858.
    EXPECT_EQ(FirebirdDateToDateTime(0), EncodeDate(1858, 11, 17));
}
