/*
 * Checks how fields of different types take, convert and give back their values, and when they
 * refuse. Most tests share a fixture that creates an in-memory data set with differently typed
 * columns and appends a row, so a test can write at once and find its column through F. Values go
 * in by a typed or text setter and come out by a getter that may be of another kind. The last test
 * leaves the fixture aside and loads decimal texts through a provider cursor, because that way
 * they reach the field without passing a setter.
 */
#include "core/MemDataSet.h"
#include "core/VelqError.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// One decimal column whose rows hold the given texts as a server sends them,
// unchecked.
class TDecimalTextCursor : public IProviderCursor
{
public:
    explicit TDecimalTextCursor(QList<QByteArray> lstTexts)
        : m_lstTexts(std::move(lstTexts))
    {
    }
    std::vector<TFieldDef> Open() override
    {
        TFieldDef def;
        def.sName = QStringLiteral("D");
        def.nDataType = ftFMTBcd;
        def.nSize = 4;
        return { def };
    }
    // Delivers the rows in one block, whatever number is asked for. Returning false says that no
    // further block follows; a second call would add the same rows again.
    bool FetchBlock(TRowSink &sink, int) override
    {
        for (const QByteArray &text : m_lstTexts) {
            sink.BeginRow().SetVar(0, text);
            sink.EndRow();
        }
        return false;
    }

private:
    QList<QByteArray> m_lstTexts;
};

class FieldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Texts read or written without explicit settings use this process-wide default, so the
        // expected texts hold on a machine with another locale.
        SetDefaultFormatSettings(TFormatSettings::Invariant());
        ds.AddFieldDef(QStringLiteral("I"), ftInteger);
        ds.AddFieldDef(QStringLiteral("S"), ftSmallint);
        ds.AddFieldDef(QStringLiteral("L"), ftLargeint);
        ds.AddFieldDef(QStringLiteral("F"), ftFloat);
        ds.AddFieldDef(QStringLiteral("D"), ftBCD, 2);
        ds.AddFieldDef(QStringLiteral("DT"), ftDateTime);
        ds.AddFieldDef(QStringLiteral("DA"), ftDate);
        ds.AddFieldDef(QStringLiteral("T"), ftWideString, 50);
        ds.AddFieldDef(QStringLiteral("B"), ftBoolean);
        ds.AddFieldDef(QStringLiteral("BL"), ftBlob);
        ds.AddFieldDef(QStringLiteral("TZ"), ftTimeStampOffset);
        ds.CreateDataSet();
        // Leaves the data set in an edit state, which the setters need. A test that calls Post has
        // to call Edit before it writes again.
        ds.Append();
    }
    // The default is shared by the whole process, so it is put back for the tests that run
    // afterwards.
    void TearDown() override { SetDefaultFormatSettings(TFormatSettings::FromLocale(QLocale::system())); }

    TField *F(const char *name) { return ds.FieldByName(QString::fromLatin1(name)); }

    TMemDataSet ds;
};

} // namespace

TEST_F(FieldTest, NullReadsAsZeroFalseAndEmpty)
{
    for (int i = 0; i < ds.FieldCount(); ++i)
        EXPECT_TRUE(ds.Fields(i)->IsNull()) << i;
    EXPECT_EQ(F("I")->AsInteger(), 0);
    EXPECT_EQ(F("T")->AsString(), QString());
    EXPECT_FALSE(F("B")->AsBoolean());
    // The typed getters turn NULL into a plain zero, false or empty text; an invalid variant, like
    // IsNull, still tells it apart.
    EXPECT_FALSE(F("D")->AsVariant().isValid());
    // An empty text or blob is a value, not NULL.
    F("T")->SetAsString(QString());
    F("BL")->SetAsBytes(QByteArray());
    EXPECT_FALSE(F("T")->IsNull());
    EXPECT_FALSE(F("BL")->IsNull());
}

TEST_F(FieldTest, ValuesRoundTripThroughTextInTheirOwnKind)
{
    struct Case
    {
        const char *field;
        const char *text;
        const char *expected;
    };
    // The decimal column has scale 2 but keeps all three decimals given, as a text is not rounded
    // to the scale. A date-time's text drops the half second, and at midnight the whole time.
    // Offsets are read with or without a colon and written with one. An empty text is accepted by
    // the integer column and reads back empty.
    const Case cases[] = {
        { "I", "-42", "-42" },
        { "L", "9223372036854775807", "9223372036854775807" },
        { "F", "2.5E-7", "2.5E-7" },
        { "F", "1234.5", "1234.5" },
        { "D", "12345678901234567890.125", "12345678901234567890.125" },
        { "DT", "2024/02/29 23:59:58.5", "2024/02/29 23:59:58" },
        { "DT", "2024/02/29", "2024/02/29" },
        { "DA", "2024/02/29", "2024/02/29" },
        { "DT", "infinity", "Infinity" },
        { "DT", "-Infinity", "-Infinity" },
        { "T", "日本語 text", "日本語 text" },
        { "B", "t", "True" },
        { "B", "0", "False" },
        { "TZ", "2024/01/02 03:04:05 +09:00", "2024/01/02 03:04:05 +09:00" },
        { "TZ", "2024/01/02 03:04:05 -0130", "2024/01/02 03:04:05 -01:30" },
        { "I", "", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text);
        F(c.field)->SetAsString(QString::fromUtf8(c.text));
        EXPECT_EQ(F(c.field)->AsString(), QString::fromUtf8(c.expected));
    }
    // Still holds the last offset written above: -0130 is -(60 + 30) minutes.
    EXPECT_EQ(F("TZ")->OffsetMinutes(), -90);
}

TEST_F(FieldTest, DecimalsKeepTheirDigitsAndUseTheSettingsSeparator)
{
    // Rounding is done on decimal digits. The double nearest to 2.675 lies slightly below it and
    // would round to 2.67.
    F("D")->SetAsBCD(TBcd::FromString(u"2.675").RoundTo(2));
    EXPECT_EQ(F("D")->AsString(), QStringLiteral("2.68"));
    // The variant carries the decimal as text, so no digits are lost in a double.
    EXPECT_EQ(F("D")->AsVariant(), QVariant(QStringLiteral("2.68")));
    TFormatSettings comma = TFormatSettings::Invariant();
    comma.DecimalSeparator = u',';
    EXPECT_EQ(F("D")->GetText(comma), QStringLiteral("2,68"));
    F("D")->SetText(QStringLiteral("-0,10"), comma);
    EXPECT_EQ(F("D")->AsBCD().ToString(), QStringLiteral("-0.10"));
    EXPECT_EQ(F("D")->Scale(), 2);
    // With a comma as the decimal separator a point is refused; it is not skipped as a thousands
    // separator, which would have made 1500.
    EXPECT_THROW(F("F")->SetText(QStringLiteral("1.500"), comma), EConvertError);
}

TEST_F(FieldTest, ConversionsAcrossKinds)
{
    // The half goes up to 3, not to the even neighbour 2.
    F("I")->SetAsFloat(2.5);
    EXPECT_EQ(F("I")->AsInteger(), 3);
    F("F")->SetAsBCD(TBcd::FromString(u"0.1"));
    EXPECT_DOUBLE_EQ(F("F")->AsFloat(), 0.1);
    // The decimal takes the short form of the double, 0.1, and not its long binary expansion.
    F("D")->SetAsFloat(0.1);
    EXPECT_EQ(F("D")->AsString(), QStringLiteral("0.1"));
    F("T")->SetAsInteger(7);
    EXPECT_EQ(F("T")->AsLargeInt(), 7);
    // A number other than zero, such as 5, counts as true.
    F("B")->SetAsInteger(5);
    EXPECT_TRUE(F("B")->AsBoolean());
    F("DT")->SetAsDateTime(1410065407.0);
    EXPECT_EQ(F("DT")->AsDateTime(), kInfinityDateTime);
    // An infinite time has no calendar date, so its variant is the sentinel itself, while the
    // ordinary date below comes out as a QDate.
    EXPECT_EQ(F("DT")->AsVariant(), QVariant(kInfinityDateTime));
    // A date column drops the time of day when it is written.
    F("DA")->SetAsDateTime(EncodeDateTime(2024, 5, 6, 7, 8, 9, 0));
    EXPECT_EQ(F("DA")->AsDateTime(), EncodeDate(2024, 5, 6));
    EXPECT_EQ(F("DA")->AsVariant(), QVariant(QDate(2024, 5, 6)));
    F("DT")->SetAsVariant(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5, 6)));
    EXPECT_EQ(F("DT")->AsDateTime(), EncodeDateTime(2020, 1, 2, 3, 4, 5, 6));
    // An invalid variant clears the field to NULL.
    F("L")->SetAsVariant(QVariant());
    EXPECT_TRUE(F("L")->IsNull());
}

TEST_F(FieldTest, BadValuesRaiseErrorsNamingTextAndField)
{
    struct Case
    {
        const char *field;
        const char *text;
        const char *message;
    };
    const Case cases[] = {
        { "I", "12a", "'12a' is not a valid integer value for field 'I'" },
        { "D", "1.2.3", "'1.2.3' is not a valid decimal number for field 'D'" },
        { "DT", "2024/13/01", "'2024/13/01' is not a valid date and time for field 'DT'" },
        { "DA", "yesterday", "'yesterday' is not a valid date for field 'DA'" },
        { "F", "abc", "'abc' is not a valid floating-point value for field 'F'" },
        { "B", "maybe", "'maybe' is not a valid Boolean value for field 'B'" },
        { "S", "40000", "40000 is not a valid value for field 'S'. The allowed range is -32768 to 32767" },
    };
    // Stored first so that the failing "12a" below has a value it could damage.
    F("I")->SetAsInteger(5);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        try {
            F(c.field)->SetAsString(QString::fromUtf8(c.text));
            ADD_FAILURE() << "no error";
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
    }
    // A failed conversion leaves the value as it was.
    EXPECT_EQ(F("I")->AsInteger(), 5);
    F("BL")->SetAsBytes(QByteArrayLiteral("x"));
    EXPECT_THROW(F("BL")->AsDateTime(), EConvertError);
    // 2^40 does not fit in 32 bits. The getter raises an error, as cutting the number down would
    // silently return 0.
    F("L")->SetAsLargeInt(1LL << 40);
    EXPECT_THROW(F("L")->AsInteger(), EConvertError);
}

TEST_F(FieldTest, BlobsReadInParts)
{
    QByteArray bytes(200, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i);
    F("BL")->SetAsBytes(bytes);
    ds.Post();
    EXPECT_EQ(F("BL")->BlobSize(), 200);
    EXPECT_EQ(F("BL")->ReadBlob(0, 129), bytes.left(129));
    // A part that runs past the end is shortened: from 190 just ten bytes remain. A start beyond
    // the end gives an empty array and no error.
    EXPECT_EQ(F("BL")->ReadBlob(190, 50), bytes.mid(190));
    EXPECT_EQ(F("BL")->ReadBlob(250, 5), QByteArray());
    EXPECT_EQ(F("BL")->AsBytes(), bytes);
}

TEST_F(FieldTest, WritesNeedEditModeAndAWritableField)
{
    // Ends the append begun in SetUp, so the next write meets a data set that is only browsing.
    ds.Post();
    EXPECT_THROW(F("I")->SetAsInteger(1), EVelqError);
    ds.Edit();
    // Set during an edit, so the error that follows comes from the read-only flag and not from the
    // state.
    F("I")->SetReadOnly(true);
    EXPECT_THROW(F("I")->SetAsInteger(1), EVelqError);
    // Indexes run from 0 to the count minus one, so the count itself is already out of range.
    EXPECT_THROW(ds.Fields(ds.FieldCount()), EVelqError);
    EXPECT_THROW(ds.Fields(-1), EVelqError);
    EXPECT_THROW(ds.FieldByName(QStringLiteral("NOPE")), EVelqError);
    // Names are matched without regard to case.
    EXPECT_EQ(ds.FindField(QStringLiteral("t")), F("T"));
}

TEST(Field, DecimalTextsReadAsTheNearestDoubleLikeTheDecimalItself)
{
    // Plain texts take a short way to the double; the rest goes through the
    // decimal. Both must give the same double, bit for bit, or both fail.
    const QList<QByteArray> texts = { "2.50", "-0.00", "0", "-12", "0.1", "9007199254740993", "2.675",
        "123456789012345678901234567890.123456789", "0.000000000000000000000000000000000000000000000000000000000001",
        QByteArray(70, '9'), "1E3", " 5 ", "+2", ".5", "5.", "-", "1.2.3", "abc", "" };
    TMemDataSet ds;
    // The data set takes over the cursor, and it must have it before Open asks for the columns.
    ds.SetProviderCursor(std::make_unique<TDecimalTextCursor>(texts));
    ds.Open();
    // Loads all rows before returning to the first, so the loop can walk them in step with the
    // texts.
    ds.FetchAll();
    ds.First();
    const TField *field = ds.Fields(0);
    for (const QByteArray &text : texts) {
        SCOPED_TRACE(text.toStdString());
        // Stays empty when the decimal refuses the text, which means the field has to refuse it
        // too.
        std::optional<double> expected;
        try {
            expected = TBcd::FromString(QString::fromLatin1(text)).ToDouble();
        } catch (const EConvertError &) {
        }
        if (expected) {
            const double value = field->AsFloat();
            EXPECT_EQ(value, *expected);
            // Equality alone would miss a lost sign, because -0.0 == 0.0; the text "-0.00" depends
            // on this check.
            EXPECT_EQ(std::signbit(value), std::signbit(*expected));
        } else {
            // The error comes when the value is read, since the cursor stored the text without
            // converting it.
            EXPECT_THROW(field->AsFloat(), EConvertError);
        }
        ds.Next();
    }
    // Proves that there were as many rows as texts, so none was dropped or doubled on the way.
    EXPECT_TRUE(ds.Eof());
}
