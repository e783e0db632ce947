/*
 * Checks how text is turned into typed parameter values and how rows are written through a data
 * set in batches. For the text part, SetParamFromText picks a conversion by the type declared in
 * AddParam and calls one typed setter, which a recording subclass turns into a string. For the
 * batch part, a real data set is given a row writer that keeps the inserted rows. The text tests
 * change process-wide formats and locale, which their fixture puts back.
 */
#include "core/Field.h"
#include "core/ListErrors.h"
#include "core/MemDataSet.h"
#include "core/VelqError.h"
#include "db/connection/KqExBatchExecute.h"
#include "db/connection/KqExConnection.h"
#include "settings/KqOption.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Records what the text conversion hands to the typed setters.
class TRecordingWriter : public TKqExBatchExecute
{
public:
    TRecordingWriter()
        : TKqExBatchExecute(10)
    {
    }
    // Each setter leaves its own word in front of the value, so a right value sent through the
    // wrong setter still fails the comparison.
    void SetParamNull(int) override { sLast = QStringLiteral("null"); }
    void SetParamAsBoolean(int, bool Val) override { sLast = Val ? QStringLiteral("true") : QStringLiteral("false"); }
    void SetParamAsString(int, const QString &Val) override { sLast = QStringLiteral("string ") + Val; }
    void SetParamAsInteger(int, std::int32_t Val) override { sLast = QStringLiteral("int %1").arg(Val); }
    void SetParamAsDouble(int, double Val) override { sLast = QStringLiteral("double %1").arg(Val); }
    void SetParamAsBCD(int, const TBcd &Val) override { sLast = QStringLiteral("bcd ") + Val.ToString(); }
    void SetParamAsDate(int, TDateTime Val) override { sLast = QStringLiteral("date %1").arg(Val, 0, 'f', 3); }
    // One millisecond is about 0.0000000116 of a day, so nine decimals are needed to tell
    // neighbouring milliseconds apart.
    void SetParamAsTime(int, TDateTime Val) override { sLast = QStringLiteral("time %1").arg(Val, 0, 'f', 9); }
    void SetParamAsDateTime(int, TDateTime Val) override { sLast = QStringLiteral("datetime %1").arg(Val, 0, 'f', 9); }
    void SetParamAsBytes(int, const QByteArray &Val) override { sLast = QStringLiteral("bytes ") + Val.toHex(); }

    QString sLast;
};

// The import formats are options; each case sets its own.
class BatchTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_sDate = GlobalOption().IEDateFormat;
        m_sTime = GlobalOption().IETimeFormat;
    }
    // Runs after a failed assertion too, so a case that stops early does not leave its formats or
    // locale to later tests.
    void TearDown() override
    {
        GlobalOption().IEDateFormat = m_sDate;
        GlobalOption().IETimeFormat = m_sTime;
        QLocale::setDefault(m_locale);
        SetDefaultFormatSettings(m_settings);
    }

    QString m_sDate;
    QString m_sTime;
    // A default-constructed QLocale copies the default locale of that moment. The fixture is built
    // before the test body runs, so this holds the value from before any change.
    QLocale m_locale;
    TFormatSettings m_settings = DefaultFormatSettings();
};

TEST_F(BatchTextTest, TextIsConvertedByTheDeclaredType)
{
    // A decimal-comma locale: machine numbers still use the point.
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    SetDefaultFormatSettings(TFormatSettings::FromLocale(QLocale(QStringLiteral("de_DE"))));
    struct TCase
    {
        TFieldType type;
        const char *pszDate;
        const char *pszTime;
        const char *pszText;
        // Left empty when the text must be refused with EConvertError.
        QString sExpected;
    };
    const double jan31 = EncodeDate(2024, 1, 31);
    // The date rows pair a format with text that uses the other separator, and both must still be
    // read. In the date-time row noon adds 0.5 to the day and the .250 adds 250 milliseconds,
    // although the time format names no fraction.
    const std::vector<TCase> cases = {
        { ftInteger, "", "", "12", QStringLiteral("int 12") },
        { ftString, "", "", "abc", QStringLiteral("string abc") },
        { ftFloat, "", "", "1.5", QStringLiteral("double 1.5") },
        { ftFMTBcd, "", "", "-12.345", QStringLiteral("bcd -12.345") },
        { ftBoolean, "", "", "T", QStringLiteral("true") },
        { ftBoolean, "", "", "f", QStringLiteral("false") },
        { ftBoolean, "", "", "yes", QString() },
        { ftBoolean, "", "", "TRUE", QStringLiteral("true") },
        { ftBoolean, "", "", "0", QStringLiteral("false") },
        { ftDate, "yyyy/mm/dd", "", "2024-01-31", QStringLiteral("date %1").arg(jan31, 0, 'f', 3) },
        { ftDate, "yyyy-mm-dd", "", "2024/01/31", QStringLiteral("date %1").arg(jan31, 0, 'f', 3) },
        { ftDateTime, "yyyy-mm-dd", "hh:nn:ss", "2024-01-31T12:00:00.250",
            QStringLiteral("datetime %1").arg(jan31 + 0.5 + 250 / kMSecsPerDay, 0, 'f', 9) },
        { ftTime, "", "hh:nn:ss.zzz", "06:00:00.500",
            QStringLiteral("time %1").arg(0.25 + 500 / kMSecsPerDay, 0, 'f', 9) },
        { ftDateTime, "", "", "infinity", QStringLiteral("datetime %1").arg(kInfinityDateTime, 0, 'f', 9) },
        { ftDateTime, "", "", "-INFINITY", QStringLiteral("datetime %1").arg(kNegInfinityDateTime, 0, 'f', 9) },
        { ftBlob, "", "", "0x01ab", QStringLiteral("bytes 01ab") },
    };
    for (const TCase &tc : cases) {
        GlobalOption().IEDateFormat = QString::fromLatin1(tc.pszDate);
        GlobalOption().IETimeFormat = QString::fromLatin1(tc.pszTime);
        TRecordingWriter writer;
        writer.AddParam(QStringLiteral("C"), tc.type, 0);
        // A marker no setter produces. If it is still there after a refused text, no setter was
        // called before the error was raised.
        writer.sLast = QStringLiteral("unchanged");
        if (tc.sExpected.isEmpty()) {
            EXPECT_THROW(writer.SetParamFromText(0, QString::fromLatin1(tc.pszText), false), EConvertError)
                << tc.pszText;
            EXPECT_EQ(writer.sLast, QStringLiteral("unchanged"));
            continue;
        }
        writer.SetParamFromText(0, QString::fromLatin1(tc.pszText), false);
        EXPECT_EQ(writer.sLast, tc.sExpected) << tc.pszText;
        // The null flag wins over the text: the same text that was just converted must now arrive
        // as null.
        writer.SetParamFromText(0, QString::fromLatin1(tc.pszText), true);
        EXPECT_EQ(writer.sLast, QStringLiteral("null"));
    }
}

TEST_F(BatchTextTest, BadTextAndUndeclaredTypesRaise)
{
    TRecordingWriter writer;
    writer.AddParam(QStringLiteral("I"), ftInteger, 0);
    // Adding a ftCursor parameter is accepted; the error comes when text is set for it.
    writer.AddParam(QStringLiteral("U"), ftCursor, 0);
    EXPECT_THROW(writer.SetParamFromText(0, QStringLiteral("abc"), false), EConvertError);
    try {
        writer.SetParamFromText(1, QStringLiteral("x"), false);
        FAIL() << "no error";
    } catch (const EVelqError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unknown data type."));
    }
    // Two parameters were added, so index 2 is the first one out of range.
    EXPECT_THROW(writer.SetParamFromText(2, QStringLiteral("1"), false), EListError);
}

TEST(BatchTypes, NormalisesColumnTypesAndOracleArrayDecimals)
{
    EXPECT_EQ(TKqExBatchExecute::ParamTypeConvert(ftMemo), ftString);
    EXPECT_EQ(TKqExBatchExecute::ParamTypeConvert(ftAutoInc), ftInteger);
    // SetParamAsInteger takes a signed 32-bit value, which ends at 2147483647, while an unsigned
    // one reaches 4294967295.
    EXPECT_EQ(TKqExBatchExecute::ParamTypeConvert(ftLongWord), ftFMTBcd);
    EXPECT_EQ(TKqExBatchExecute::ParamTypeConvert(ftOraTimeStamp), ftDateTime);
    EXPECT_EQ(TKqExBatchExecute::ParamTypeConvert(ftBlob), ftBytes);
    EXPECT_EQ(TKqExBatchExecute::ParamTypeConvert(ftLargeUint), ftUnknown);
    EXPECT_EQ(TKqExBatchExecute_UniDAC::ArrayParamType(ftBCD, true), ftWideString);
    EXPECT_EQ(TKqExBatchExecute_UniDAC::ArrayParamType(ftBCD, false), ftBCD);
}

// Keeps what a data set hands to its row writer.
class TInsertRecorder : public IRowWriter
{
public:
    void WriteRow(TRowChange &change) override
    {
        // A failed ASSERT leaves just this function, so the row is not recorded and the row count
        // checked at the end of the test falls short.
        ASSERT_EQ(change.Kind(), ukInsert);
        Rows.push_back({ change.NewValue(0), change.NewValue(1) });
    }
    std::vector<QVariantList> Rows;
};

TEST(DataSetWriter, WritesEveryRowKeepingAtMostABatchInMemory)
{
    TKqExConnection connection;
    auto dataSet = std::make_unique<TMemDataSet>();
    dataSet->AddFieldDef(QStringLiteral("ID"), ftInteger);
    dataSet->AddFieldDef(QStringLiteral("NAME"), ftString, 10);
    dataSet->CreateDataSet();
    auto recorder = std::make_shared<TInsertRecorder>();
    dataSet->SetRowWriter(recorder);
    // Kept because release() empties the unique_ptr, and the loop still has to look at the data
    // set behind the writer.
    TMemDataSet *pDataSet = dataSet.get();
    TKqExBatchInsert_DataSet writer(connection, dataSet.release(), 3, true);
    writer.Start();
    for (int i = 1; i <= 7; ++i) {
        writer.SetParamAsInteger(0, i);
        if (i == 4)
            writer.SetParamNull(1);
        else
            writer.SetParamAsString(1, QStringLiteral("n%1").arg(i));
        writer.Post();
        // The count grows with each posted row, not with each batch: it is 1 after the first Post
        // and 7 after the last.
        EXPECT_EQ(writer.FlashCount(), i);
        EXPECT_LE(pDataSet->StoredRecordCount(), 3) << i;
    }
    // Seven rows do not divide evenly into batches of three, so one is left over. After this call
    // all seven must have reached the recorder.
    writer.Flash();
    EXPECT_EQ(writer.FlashCount(), 7);
    EXPECT_NE(pDataSet->State(), dsInsert);
    ASSERT_EQ(recorder->Rows.size(), 7U);
    EXPECT_EQ(recorder->Rows[6], (QVariantList { 7, QStringLiteral("n7") }));
    // Row index 3 is the row with i == 4, the one posted with a null name.
    EXPECT_TRUE(recorder->Rows[3][1].isNull());
}

} // namespace
