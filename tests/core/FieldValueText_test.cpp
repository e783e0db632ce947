/*
 * Checks the text shown for a field's value, from numbers and dates to blobs and geometry. Each
 * test builds a one-column in-memory data set with TOneValue, stores a single value in it and
 * hands the field to Text. Text renders the value through FieldValueToText and again through a
 * TFieldTextFormatter made for the column, and reports any difference, so one expected text covers
 * both ways. The options travel in a TTextArgs whose defaults pin the date and time formats, and a
 * test overrides just what it is about.
 */
#include "core/DateTimeUtils.h"
#include "core/Encoding.h"
#include "core/Field.h"
#include "core/FieldText.h"
#include "core/Geometry.h"
#include "core/MemDataSet.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

// Display settings pinned for the tests: year/month/day with "/", 24-hour
// time with ":".
TFormatSettings PinnedSettings()
{
    // The separators and the decimal point come from the invariant settings; tests that need
    // others change them on their own copy.
    TFormatSettings fs = TFormatSettings::Invariant();
    fs.ShortDateFormat = QStringLiteral("yyyy/mm/dd");
    fs.LongTimeFormat = QStringLiteral("hh:nn:ss");
    return fs;
}

// A data set of one field holding one value.
class TOneValue
{
public:
    // The size comes before the precision, and for decimal columns the size is the scale:
    // (ftFMTBcd, 2, 10) is ten digits with two decimals. The subtype is what turns a blob or memo
    // column into a geometry column.
    explicit TOneValue(TFieldType type, int size = 0, int precision = 0, int subType = 0)
    {
        TFieldDef def;
        def.sName = QStringLiteral("V");
        def.nDataType = type;
        def.nSize = size;
        def.nPrecision = precision;
        def.nSubType = subType;
        m_ds.FieldDefs().push_back(def);
        m_ds.CreateDataSet();
    }

    // Empties the data set first, so there is one row however often this is called. The fill
    // function has to run between Append and Post, because a field refuses writes outside an edit
    // state. The returned reference is the data set's own field, not a copy: the next Holding or
    // Null changes what it reads, and it must not outlive this object.
    const TField &Holding(const std::function<void(TField &)> &fill)
    {
        m_ds.EmptyDataSet();
        m_ds.Append();
        fill(*m_ds.Fields(0));
        m_ds.Post();
        return *m_ds.Fields(0);
    }
    const TField &Null()
    {
        // A row posted without a write to its field leaves that field NULL.
        return Holding([](TField &) {});
    }

private:
    TMemDataSet m_ds;
};

// Callers use designated initializers, which have to follow the order of declaration. Moving a
// member here breaks calls that name it together with another one.
struct TTextArgs
{
    TViewTextEventMode viewMode = vtemShort;
    TBinaryExpressionMode binaryMode = bemHex;
    const TEncoding *encoding = nullptr;
    bool bNumericScale = false;
    bool bZeroDate = false;
    TBooleanStyle booleanStyle = bsTrueFalse;
    QString sDateFormat = QString();
    QString sTimeFormat = QString();
    TFormatSettings settings = PinnedSettings();
};

// The text of one value; the formatter of a whole column must append the
// very same text, whichever way it takes for the column.
QString Text(const TField &field, const TTextArgs &a = {})
{
    const QString text = FieldValueToText(field, a.viewMode, a.binaryMode, a.encoding, a.bNumericScale, a.bZeroDate,
        a.booleanStyle, a.sDateFormat, a.sTimeFormat, a.settings);
    const TFieldTextFormatter formatter(field,
        { a.viewMode, a.binaryMode, a.encoding, a.bNumericScale, a.bZeroDate, a.booleanStyle, a.sDateFormat,
            a.sTimeFormat },
        a.settings);
    // Starts from a non-empty string to prove that Append adds to the text and neither clears nor
    // overwrites what the caller has gathered so far.
    QString appended = QStringLiteral("> ");
    formatter.Append(appended);
    EXPECT_EQ(appended, QStringLiteral("> ") + text) << "formatter of the column";
    // The formatter has to tell NULL from an empty text by itself, since both append nothing.
    EXPECT_EQ(formatter.IsNull(), field.IsNull());
    QByteArray utf8("> ");
    // The UTF-8 way may decline by returning false. The caller then falls back to the other way
    // with the same buffer, so a refusal must leave the buffer untouched, not half written.
    if (formatter.AppendUtf8Text(utf8, formatter.Record()))
        EXPECT_EQ(utf8, "> " + text.toUtf8()) << "UTF-8 of the column";
    else
        EXPECT_EQ(utf8, "> ") << "nothing appended when the way has no UTF-8";
    return text;
}

} // namespace

TEST(FieldValueText, NullBooleanAndPlainValues)
{
    TOneValue b(ftBoolean);
    const TField &yes = b.Holding([](TField &f) { f.SetAsBoolean(true); });
    EXPECT_EQ(Text(yes, { .booleanStyle = bsTF }), QStringLiteral("T"));
    // The check box style still yields a word as text, the same one as bsTrueFalse.
    EXPECT_EQ(Text(yes, { .booleanStyle = bsCheckBox }), QStringLiteral("True"));
    EXPECT_EQ(Text(yes, { .booleanStyle = bsTrueFalse }), QStringLiteral("True"));
    EXPECT_EQ(Text(b.Holding([](TField &f) { f.SetAsBoolean(false); }), { .booleanStyle = bsTF }), QStringLiteral("F"));
    // NULL is an empty text and must not fall through to the "F" of false.
    EXPECT_EQ(Text(b.Null(), { .booleanStyle = bsTF }), QString());

    // The number is -(2^53 + 1), which no double can hold. A detour through floating point would
    // end in 992 instead of 993.
    TOneValue i(ftLargeint);
    EXPECT_EQ(
        Text(i.Holding([](TField &f) { f.SetAsLargeInt(-9007199254740993LL); })), QStringLiteral("-9007199254740993"));

    // All 64 bits set is 2^64 - 1; read as a signed number it would come out as -1.
    TOneValue unsignedInt(ftLargeUint);
    EXPECT_EQ(Text(unsignedInt.Holding([](TField &f) { f.SetAsVariant(QVariant(~0ULL)); })),
        QStringLiteral("18446744073709551615"));

    TOneValue wide(ftWideString, 20);
    EXPECT_EQ(Text(wide.Holding([](TField &f) { f.SetAsString(QStringLiteral("日本語 \"x\"")); })),
        QStringLiteral("日本語 \"x\""));

    TOneValue memo(ftWideMemo);
    // Memo text is not cut in the short view mode, unlike blobs, and its line break stays as it
    // is.
    const QString longText = QString(5000, u'x') + QStringLiteral("\r\nend");
    EXPECT_EQ(Text(memo.Holding([&](TField &f) { f.SetAsString(longText); })), longText);
}

// The UTF-8 of a column is the stored bytes only where they read back as
// the same text.
TEST(FieldValueText, StoredTextAsUtf8)
{
    TOneValue text(ftString, 20);
    // The flag tells whether the stored bytes can be handed out unchanged. A byte order mark
    // inside the text is fine, but one at the start is not. Bytes that are not valid UTF-8, such
    // as a lead byte with nothing after it, are refused as well. Empty bytes succeed although
    // nothing is appended.
    const struct
    {
        QByteArray stored;
        bool bStoredAsIs;
    } cases[] = {
        { "plain", true },
        { "\xC3\xA9t\xC3\xA9 \xE6\x97\xA5", true },
        { "x\xEF\xBB\xBFy", true },
        { "\xEF\xBB\xBFmark", false },
        { "\xFF\xFEx", false },
        { "cut \xC3", false },
        { "\xED\xA0\x80", false }, // a surrogate on its own
        { "", true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.toHex().toStdString());
        const TField &field = text.Holding([&](TField &f) { f.SetAsBytes(c.stored); });
        // Called for its inner checks alone: whenever UTF-8 is produced, it must equal the UTF-8
        // of the displayed text.
        Text(field, { .viewMode = vtemAll });
        const TFieldTextFormatter formatter(field, {});
        QByteArray utf8;
        EXPECT_EQ(formatter.AppendUtf8Text(utf8, formatter.Record()), c.bStoredAsIs);
        // On refusal the buffer must still be empty, so the expected value is an empty array and
        // not the stored bytes.
        EXPECT_EQ(utf8, c.bStoredAsIs ? c.stored : QByteArray());
    }
}

TEST(FieldValueText, DecimalsUseTheColumnsPrecisionAndScale)
{
    // A column of precision 10 and scale 2, so 1.5 is padded to 1.50.
    TOneValue d(ftFMTBcd, 2, 10);
    EXPECT_EQ(Text(d.Holding([](TField &f) { f.SetAsBCD(TBcd::FromString(u"1.5")); })), QStringLiteral("1.50"));
    TFormatSettings comma = PinnedSettings();
    comma.DecimalSeparator = u',';
    // Surplus decimals are rounded with the half going away from zero, so -12.345 becomes -12.35;
    // the separator of the settings is then put in.
    EXPECT_EQ(Text(d.Holding([](TField &f) { f.SetAsBCD(TBcd::FromString(u"-12.345")); }), { .settings = comma }),
        QStringLiteral("-12,35"));

    // Values already in the column's form are written as stored; the rest
    // (too many digits, other scales, the unconstrained columns) are
    // converted, and both ways agree (Text checks the column's formatter).
    struct Case
    {
        int precision;
        int scale;
        const char16_t *value;
        bool bNumericScale;
        const char *text;
    };
    // Some rows show the order of the rules. In a column of precision 3 and scale 2, 12.34 is
    // first reduced to three digits, 12.3, and then padded to 12.30. With scale 0, 123456 keeps
    // six digits although the precision is five. -0.001 rounds to zero and loses its minus sign.
    // Precision 0 with scale 0, and precision 32 with scale 0, put no limit on the decimals, so
    // 3.250 and 2.5 stay as they are.
    const Case cases[] = {
        { 10, 2, u"12345678.90", false, "12345678.90" },
        { 10, 2, u"-0.05", false, "-0.05" },
        { 10, 2, u"0.00", false, "0.00" },
        { 10, 2, u"-0.001", false, "0.00" },
        { 10, 2, u"7", true, "7.00" },
        { 10, 2, u"7.5", false, "7.50" },
        { 10, 2, u"123456789.00", false, "123456789.00" },
        { 3, 2, u"12.34", false, "12.30" },
        { 5, 0, u"-42", false, "-42" },
        { 5, 0, u"123456", false, "123456" },
        { 0, 0, u"3.250", false, "3.250" },
        { 32, 0, u"2.5", false, "2.5" },
    };
    for (const Case &c : cases) {
        // The scale is passed ahead of the precision here, the reverse of their order in Case.
        TOneValue column(ftFMTBcd, c.scale, c.precision);
        const TField &field = column.Holding([&](TField &f) { f.SetAsBCD(TBcd::FromString(c.value)); });
        EXPECT_EQ(Text(field, { .bNumericScale = c.bNumericScale }), QLatin1String(c.text))
            << QString::fromUtf16(c.value).toStdString();
    }

    // Scale 32 with precision 32 also counts as unconstrained: 2 is not padded with 32 zeros.
    TOneValue unconstrained(ftBCD, 32, 32);
    EXPECT_EQ(Text(unconstrained.Holding([](TField &f) { f.SetAsBCD(TBcd::FromString(u"2")); })), QStringLiteral("2"));
}

TEST(FieldValueText, FloatsForDisplayAndWhole)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // "display" is the text in the short view mode and "whole" the one in vtemAll, which spends as
    // many digits as are needed to read the same number back.
    struct Case
    {
        TFieldType type;
        double value;
        const char *display;
        const char *whole;
    };
    // 0.1 + 0.2 is not exactly 0.3: the display form rounds the difference away and the whole form
    // shows it. A single column works with its own shorter digits, seven for display, so 1/3 gives
    // 0.3333333 and then 0.33333334, and 0.1 stays 0.1 instead of showing the digits of the
    // widened double. An extended column shows the whole form in both modes.
    const Case cases[] = {
        { ftFloat, 0.1 + 0.2, "0.3", "0.30000000000000004" },
        { ftFloat, 1.5, "1.5", "1.5" },
        { ftFloat, nan, "NaN", "NaN" },
        { ftFloat, inf, "Infinity", "Infinity" },
        { ftFloat, -inf, "-Infinity", "-Infinity" },
        { ftFloat, 1e-7, "1E-7", "1E-7" },
        { ftSingle, 0.1, "0.1", "0.1" },
        { ftSingle, 1.0 / 3.0, "0.3333333", "0.33333334" },
        { ftSingle, nan, "NaN", "NaN" },
        { ftExtended, 0.1 + 0.2, "0.30000000000000004", "0.30000000000000004" },
    };
    for (const Case &c : cases) {
        TOneValue v(c.type);
        const TField &field = v.Holding([&](TField &f) { f.SetAsFloat(c.value); });
        EXPECT_EQ(Text(field, { .viewMode = vtemShort }), QLatin1String(c.display)) << c.display;
        EXPECT_EQ(Text(field, { .viewMode = vtemAll }), QLatin1String(c.whole)) << c.whole;
    }
    TOneValue v(ftFloat);
    TFormatSettings comma = PinnedSettings();
    comma.DecimalSeparator = u',';
    EXPECT_EQ(Text(v.Holding([](TField &f) { f.SetAsFloat(-2.5); }), { .settings = comma }), QStringLiteral("-2,5"));
}

TEST(FieldValueText, DatesAndTimes)
{
    const TDateTime noon = EncodeDateTime(2024, 1, 31, 12, 34, 56, 250);
    const TDateTime midnight = EncodeDate(2024, 1, 31);
    struct Case
    {
        const char *name;
        TFieldType type;
        TDateTime value;
        TTextArgs args;
        const char *text;
    };
    // The time format has no milliseconds, yet they are added when they are not zero, even after a
    // format that ends in minutes: "hh:nn" gives 12:34.250. A date-time at midnight keeps its
    // 00:00:00. The zero-date flag affects kMinDateTime, which otherwise reads as 0001/01/01.
    // Infinite values are spelled with a capital in date-time columns and in lower case in date
    // columns, and the 32-bit form of the sentinel is recognized too.
    const Case cases[] = {
        { "milliseconds kept", ftDateTime, noon, {}, "2024/01/31 12:34:56.250" },
        { "midnight", ftTimeStamp, midnight, {}, "2024/01/31 00:00:00" },
        { "whole second", ftDateTime, EncodeDateTime(2024, 1, 31, 12, 0, 0, 0), {}, "2024/01/31 12:00:00" },
        { "time", ftTime, EncodeTime(7, 8, 9, 10), {}, "07:08:09.010" },
        { "date", ftDate, midnight, {}, "2024/01/31" },
        { "own formats", ftDateTime, noon,
            { .sDateFormat = QStringLiteral("dd.mm.yyyy"), .sTimeFormat = QStringLiteral("hh:nn") },
            "31.01.2024 12:34.250" },
        { "early year, half a second after midnight", ftDateTime, EncodeDateTime(999, 12, 31, 0, 0, 0, 500), {},
            "0999/12/31 00:00:00.500" },
        { "last millisecond", ftTimeStamp, EncodeDateTime(2024, 1, 31, 23, 59, 59, 999), {},
            "2024/01/31 23:59:59.999" },
        { "before the epoch day", ftDateTime, EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), {}, "1899/12/29 06:00:00" },
        { "12-hour clock at midnight", ftDateTime, midnight, { .sTimeFormat = QStringLiteral("h:nn ampm") },
            "2024/01/31 12:00 AM" },
        { "zero date-time with flag", ftDateTime, kMinDateTime, { .bZeroDate = true }, "0000-00-00 00:00:00" },
        { "zero date-time without flag", ftDateTime, kMinDateTime, {}, "0001/01/01 00:00:00" },
        { "zero date with flag", ftDate, kMinDateTime, { .bZeroDate = true }, "0000-00-00" },
        { "zero date without flag", ftDate, kMinDateTime, {}, "0001/01/01" },
        { "infinite time stamp", ftTimeStamp, kInfinityDateTime, {}, "Infinity" },
        { "negative infinite date-time", ftDateTime, kNegInfinityDateTime, {}, "-Infinity" },
        { "infinite date", ftDate, kInfinityDateTime, {}, "infinity" },
        { "negative infinite date, 32-bit form", ftDate, kNegInfinityDateTime32, {}, "-infinity" },
    };
    for (const Case &c : cases) {
        TOneValue v(c.type);
        const TField &field = v.Holding([&](TField &f) { f.SetAsDateTime(c.value); });
        EXPECT_EQ(Text(field, c.args), QLatin1String(c.text)) << c.name;
    }
}

TEST(FieldValueText, TimeStampsWithOffset)
{
    const TDateTime value = EncodeDateTime(2024, 1, 31, 12, 34, 56, 789);
    struct Case
    {
        int offset;
        const char *text;
    };
    // Offsets are in minutes: 540 is 9 * 60, so +09:00, and -330 is -05:30. For -30 the hour part
    // is zero and carries no sign, so the minus has to be taken from the whole offset, or -00:30
    // would turn into +00:30.
    const Case cases[] = {
        { 540, "2024/01/31 12:34:56.789 +09:00" },
        { 0, "2024/01/31 12:34:56.789 +00:00" },
        { -330, "2024/01/31 12:34:56.789 -05:30" },
        { -30, "2024/01/31 12:34:56.789 -00:30" },
    };
    TOneValue v(ftTimeStampOffset);
    TFormatSettings dotted = PinnedSettings();
    // The expected texts keep their slashes, so the date separator of the settings has no effect
    // on this kind of column.
    dotted.DateSeparator = u'.';
    for (const Case &c : cases) {
        const TField &field = v.Holding([&](TField &f) { f.SetAsDateTimeOffset(value, c.offset); });
        EXPECT_EQ(Text(field, { .settings = dotted }), QLatin1String(c.text)) << c.offset;
    }
}

TEST(FieldValueText, BinaryValues)
{
    // 200 bytes of rising value are more than the 128 a short view shows, and a shifted or
    // repeated piece would be noticed.
    QByteArray bytes;
    for (int i = 0; i < 200; ++i)
        bytes.append(char(i));
    TOneValue blob(ftBlob);
    const TField &field = blob.Holding([&](TField &f) { f.SetAsBytes(bytes); });

    const QString display = Text(field, { .viewMode = vtemShort });
    EXPECT_EQ(display, BytesToHex(bytes.left(128)) + QStringLiteral(" ..."));
    // 128 bytes make 256 hex digits, and the mark for cut text adds four characters.
    EXPECT_EQ(display.size(), 256 + 4);
    EXPECT_EQ(Text(field, { .viewMode = vtemAll }), BytesToHex(bytes));
    EXPECT_EQ(Text(field, { .viewMode = vtemAll, .binaryMode = bemBase64 }), QString::fromLatin1(bytes.toBase64()));
    // With no binary expression chosen, a placeholder for the type is shown instead of the
    // content.
    EXPECT_EQ(Text(field, { .binaryMode = bemNone }), QStringLiteral("(Blob)"));
    // Without an encoding nothing can be decoded, so just the cut mark is left.
    EXPECT_EQ(Text(field, { .binaryMode = bemEncodingString }), QStringLiteral(" ...")) << "no encoding";
    // A value below the limit gets no cut mark.
    EXPECT_EQ(Text(blob.Holding([](TField &f) { f.SetAsBytes(QByteArray::fromHex("0AFF")); })), QStringLiteral("0AFF"));

    // Byte columns are short by nature and always shown whole.
    TOneValue varBytes(ftVarBytes);
    EXPECT_EQ(Text(varBytes.Holding([&](TField &f) { f.SetAsBytes(bytes); })), BytesToHex(bytes));
}

TEST(FieldValueText, Utf8PreviewNeverSplitsACharacter)
{
    const QString text = QString(100, QChar(0x3042)); // 300 bytes of three-byte characters
    TOneValue blob(ftBlob);
    const TField &field = blob.Holding([&](TField &f) { f.SetAsBytes(text.toUtf8()); });

    // A cut at 128 bytes falls inside a character: 42 * 3 is 126, which leaves two bytes of the
    // 43rd. Decoding those would yield a replacement character.
    const QString preview = Text(field, { .binaryMode = bemEncodingString, .encoding = TEncoding::UTF8() });
    ASSERT_TRUE(preview.endsWith(QStringLiteral(" ...")));
    // Takes off the four characters of the cut mark, so what is left can be compared with the
    // start of the text.
    const QString shown = preview.chopped(4);
    EXPECT_FALSE(shown.contains(QChar(QChar::ReplacementCharacter)));
    EXPECT_TRUE(text.startsWith(shown));
    EXPECT_GE(shown.size(), 41); // 128 bytes hold 42 whole characters; one may go.

    // The whole mode decodes all 300 bytes and adds no mark.
    EXPECT_EQ(
        Text(field, { .viewMode = vtemAll, .binaryMode = bemEncodingString, .encoding = TEncoding::UTF8() }), text);
}

TEST(FieldValueText, GeometryColumns)
{
    // The same point is used in each column below; it carries no SRID of its own, which is why it
    // reads as SRID=0 unless the column's form supplies one.
    const QByteArray wkb = QByteArray::fromHex("0101000000000000000000F03F0000000000000040");

    TOneValue postgis(ftBlob, 0, 0, kGeometrySubTypePostgres);
    EXPECT_EQ(Text(postgis.Holding([&](TField &f) { f.SetAsBytes(wkb); })), QStringLiteral("SRID=0;POINT(1 2)"));
    EXPECT_EQ(Text(postgis.Null()), QString());
    // A geometry column is not enough: a NULL in it is no geometry value.
    EXPECT_FALSE(IsGeometryValue(postgis.Null()));

    TOneValue mysql(ftBlob, 0, 0, kGeometrySubTypeMySql);
    // In this form four bytes with the SRID, low byte first, stand ahead of the WKB: E6 10 is
    // 0x10E6, which is 4326.
    const TField &srid = mysql.Holding([&](TField &f) { f.SetAsBytes(QByteArray::fromHex("E6100000") + wkb); });
    EXPECT_EQ(Text(srid), QStringLiteral("SRID=4326;POINT(1 2)"));
    EXPECT_TRUE(IsSridGeometryValue(srid));

    // A text column of a geometry subtype may hold hex or readable text. Hex is converted, while
    // text that is not hex passes through unchanged, lower case included.
    TOneValue asText(ftWideMemo, 0, 0, kGeometrySubTypeGeography);
    EXPECT_EQ(Text(asText.Holding([&](TField &f) { f.SetAsString(QString::fromLatin1(wkb.toHex())); })),
        QStringLiteral("SRID=0;POINT(1 2)"));
    EXPECT_EQ(Text(asText.Holding([](TField &f) { f.SetAsString(QStringLiteral("SRID=4326;POINT(1 2)")); })),
        QStringLiteral("SRID=4326;POINT(1 2)"));
    EXPECT_EQ(Text(asText.Holding([](TField &f) { f.SetAsString(QStringLiteral("point(3 4)")); })),
        QStringLiteral("point(3 4)"));

    // A plain binary column holding the same bytes is binary, never WKT.
    TOneValue bytea(ftBlob);
    const TField &plain = bytea.Holding([&](TField &f) { f.SetAsBytes(wkb); });
    EXPECT_FALSE(IsGeometryField(plain));
    EXPECT_EQ(Text(plain), BytesToHex(wkb));
    // Asking for the geometry text of an ordinary column gives an empty string, not an error.
    EXPECT_EQ(GeometryFieldToText(plain), QString());
}
