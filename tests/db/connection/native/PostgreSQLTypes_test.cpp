/*
 * Checks the three sides of the PostgreSQL type mapping: reading server texts into record fields,
 * defining columns from type OIDs and modifiers, and turning parameter values into what is sent.
 * Reads go through ReadOne, which builds a one-column record, runs the column's reader on the text
 * and hands back a plain value to compare. Parameters take the other way through PgParamText. No
 * server is involved.
 */
#include "core/DateTimeMicro.h"
#include "core/DateTimeUtils.h"
#include "core/Geometry.h"
#include "core/ProviderCursor.h"
#include "core/RecordStore.h"
#include "db/connection/native/PostgreSQLTypes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// One of dValue and Bytes is filled, depending on the field kind; a null leaves both at their
// defaults.
struct TReadValue
{
    bool bNull = true;
    double dValue = 0;
    QByteArray Bytes;
};

// What one server text gives in a field of that type.
TReadValue ReadOne(Oid nType, const char *pText, int nMoneyScale = 100)
{
    const TFieldDef def = PgColumnDef(nType, -1, 0);
    const TRecordLayout layout(std::vector<TFieldDef> { def });
    TRecordStore store(&layout);
    TRowSink sink(store, layout);
    sink.StartRow();
    // The reader is chosen once for the type and then called with the text. Its length comes from
    // strlen, so a test text cannot hold a zero byte.
    PgColumnReader(nType, def, false)(
        pText, static_cast<int>(std::strlen(pText)), 0, sink, TPgConvert { nullptr, nMoneyScale });
    sink.FinishRow();
    const TRecordRef record = store.Ref(0);
    TReadValue value;
    value.bNull = record.IsNull(0);
    if (value.bNull)
        return value;
    // Fields of variable length, such as decimals and binary data, live apart from the fixed ones
    // and need a different accessor.
    if (IsVariableKind(layout.Kind(0)))
        value.Bytes = record.Var(0).toByteArray();
    else
        value.dValue = record.Double(0);
    return value;
}

// A null gives 0 here, so the cases that expect no value ask ReadOne for bNull instead.
double DateValue(Oid nType, const char *pText)
{
    return ReadOne(nType, pText).dValue;
}

TEST(PostgreSQLTypes, ReadsServerTexts)
{
    constexpr Oid kDate = 1082, kTime = 1083, kTimestamp = 1114, kTimestampTz = 1184;
    EXPECT_DOUBLE_EQ(DateValue(kTimestamp, "2024-01-05 12:34:56.789"), EncodeDateTime(2024, 1, 5, 12, 34, 56, 789));
    // The offset is dropped and not applied: the field keeps the clock time 12:34:56 the server
    // sent.
    EXPECT_DOUBLE_EQ(DateValue(kTimestampTz, "2024-01-05 12:34:56+09"), EncodeDateTime(2024, 1, 5, 12, 34, 56, 0));
    // Day 0 is 1899-12-30. Before it the time of day is still added to the day number: -1 + 0.25 =
    // -0.75 for six in the morning.
    EXPECT_DOUBLE_EQ(DateValue(kTimestamp, "1899-12-29 06:00:00"), -1 + 0.25);
    EXPECT_DOUBLE_EQ(DateValue(kDate, "0001-01-01"), kMinDateTime);
    // Times keep their microseconds, so one before midnight never becomes
    // it; the server's own 24:00 is a whole day.
    TDateTime time = 0;
    // The fraction .9995 means 999500 microseconds; rounding to whole seconds would give midnight.
    ASSERT_TRUE(TryEncodeTimeMicro(23, 59, 59, 999500, time));
    EXPECT_DOUBLE_EQ(DateValue(kTime, "23:59:59.9995"), time);
    ASSERT_TRUE(TryEncodeTimeMicro(23, 59, 59, 999999, time));
    EXPECT_DOUBLE_EQ(DateValue(kTime, "23:59:59.999999"), time);
    ASSERT_TRUE(TryEncodeTimeMicro(12, 34, 56, 789012, time));
    EXPECT_DOUBLE_EQ(
        DateValue(kTimestamp, "2024-01-05 12:34:56.789012"), ComposeDateTime(EncodeDate(2024, 1, 5), time));
    EXPECT_DOUBLE_EQ(DateValue(kTime, "24:00:00"), 1.0);
    EXPECT_EQ(DateValue(kTimestamp, "infinity"), kInfinityDateTime);
    EXPECT_EQ(DateValue(kDate, "-infinity"), kNegInfinityDateTime);
    // Outside the calendar: no value rather than a wrong one.
    EXPECT_TRUE(ReadOne(kDate, "0044-03-15 BC").bNull);
    EXPECT_TRUE(ReadOne(kTimestamp, "10000-01-01 00:00:00").bNull);
    EXPECT_TRUE(ReadOne(1700, "NaN").bNull);

    // Money keeps its exact decimal text, all 19 digits included.
    EXPECT_EQ(ReadOne(790, "-$1,234.56").Bytes, QByteArray("-1234.56"));
    // The scale places the decimal point, not the text: the digits 123456 give 1234.56 at a scale
    // of 100, and stay whole at a scale of 1.
    EXPECT_EQ(ReadOne(790, "$1,234.56", 1).Bytes, QByteArray("123456"));
    EXPECT_EQ(ReadOne(790, "$92,233,720,368,547,758.07").Bytes, QByteArray("92233720368547758.07"));
    EXPECT_EQ(ReadOne(790, "-$0.05").Bytes, QByteArray("-0.05"));
    // Parentheses mark a negative amount just as a leading minus does.
    EXPECT_EQ(ReadOne(790, "($0.10)").Bytes, QByteArray("-0.10"));
    // The length is given because the first byte is zero. The literal is split since A is a hex
    // digit and would extend the escape before it.
    EXPECT_EQ(ReadOne(17, "\\x00ff41").Bytes, QByteArray("\x00\xff" "A", 3));
    EXPECT_EQ(ReadOne(17, "\\x00FF41").Bytes, QByteArray("\x00\xff" "A", 3));
    EXPECT_EQ(ReadOne(17, "\\x").Bytes, QByteArray(""));
    // An empty binary value must stay distinct from null, which the comparison of bytes alone
    // would not show.
    EXPECT_FALSE(ReadOne(17, "\\x").bNull);
    // The escape form older servers send.
    EXPECT_EQ(ReadOne(17, "\\000\\377A").Bytes, QByteArray("\x00\xff" "A", 3));
    EXPECT_EQ(ReadOne(1700, "-0.50").Bytes, QByteArray("-0.50"));
}

TEST(PostgreSQLTypes, TypesColumnsByOid)
{
    // The modifier packs the precision above the scale in 16 bits and adds 4: 10 and 2 make
    // 655362, sent as 655366. A varchar length carries the same 4, so 24 means 20.
    EXPECT_EQ(PgColumnDef(1700, (10 << 16 | 2) + 4, 0).nPrecision, 10);
    EXPECT_EQ(PgColumnDef(1700, (10 << 16 | 2) + 4, 0).nSize, 2);
    EXPECT_EQ(PgColumnDef(1043, 20 + 4, 0).nSize, 20);
    EXPECT_EQ(PgColumnDef(25, -1, 0).nDataType, ftWideMemo);
    // Extension types have no fixed OID, so the subtype passed in decides, whatever number the
    // server gave.
    const TFieldDef geography = PgColumnDef(99999, -1, kGeometrySubTypeGeography);
    EXPECT_EQ(geography.nDataType, ftBlob);
    EXPECT_EQ(geography.nSubType, kGeometrySubTypeGeography);
    EXPECT_EQ(PgTypeName(99999, kGeometrySubTypeGeography), QStringLiteral("geography"));
}

TEST(PostgreSQLTypes, SendsParametersAsText)
{
    const auto send = [](TFieldType nType, const QVariant &Value) {
        TNativeParamValue value;
        value.nType = nType;
        value.Value = Value;
        return PgParamText(value, nullptr);
    };
    EXPECT_EQ(send(ftDateTime, kInfinityDateTime).Bytes, QByteArray("infinity"));
    // Numbers in their shortest text that reads back to the same value.
    EXPECT_EQ(send(ftFloat, 0.1).Bytes, QByteArray("0.1"));
    // A third, a tiny and the largest finite double show that no digit needed for an exact round
    // trip is dropped.
    for (const double d : { 1.0 / 3, -2.5e-300, 1.7976931348623157e308, 123456789.125 })
        EXPECT_EQ(send(ftFloat, d).Bytes.toDouble(), d) << d;
    // Written as a subtraction because 9223372036854775808 itself does not fit a signed literal.
    EXPECT_EQ(send(ftLargeint, qlonglong(-9223372036854775807LL - 1)).Bytes, QByteArray("-9223372036854775808"));
    EXPECT_EQ(send(ftInteger, -42).Bytes, QByteArray("-42"));
    EXPECT_EQ(send(ftString, QStringLiteral("日本 'x'")).Bytes, QStringLiteral("日本 'x'").toUtf8());
    EXPECT_EQ(send(ftDateTime, QDateTime(QDate(2024, 1, 5), QTime(1, 2, 3, 4))).Bytes,
        QByteArray("2024-01-05 01:02:03.004"));
    // The year is padded to four digits, 987 becoming 0987.
    EXPECT_EQ(send(ftDateTime, QDateTime(QDate(987, 12, 31), QTime(23, 59, 58, 120))).Bytes,
        QByteArray("0987-12-31 23:59:58.120"));
    EXPECT_EQ(send(ftDate, QDate(2024, 2, 29)).Bytes, QByteArray("2024-02-29"));
    EXPECT_EQ(send(ftTime, QTime(7, 8, 9, 10)).Bytes, QByteArray("07:08:09.010"));
    EXPECT_TRUE(send(ftString, QVariant()).bNull);
    EXPECT_EQ(send(ftInteger, 5).nOid, 23u);
    // Strings go out with OID 0, which leaves the server to infer the type from the statement; an
    // integer names its own type.
    EXPECT_EQ(send(ftString, QStringLiteral("5")).nOid, 0u);
    // A zero byte would end a text parameter, so binary data is sent in binary form with its size.
    const TPgParamText bytes = send(ftBlob, QByteArray("\x00", 1));
    EXPECT_TRUE(bytes.bBinary);
    EXPECT_EQ(bytes.Bytes.size(), 1);
}

} // namespace
