/*
 * Checks the JSON that TJsonIO writes for a data set: the line layout, the form of each field
 * type, the time zone suffix and what a cancelled save leaves behind. Most tests go through the
 * fixture's Save, which writes a file and returns its raw bytes, so line ends and UTF-8 are
 * compared as they were written. The time zone test changes the TZ variable of the whole process
 * and has to put it back.
 */
#include "TransferFixture.h"
#include "transfer/JsonIo.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QTimeZone>

#include <cmath>
#include <ctime>
#include <limits>

namespace {

using velqtest::TransferTest;

class JsonIoTest : public TransferTest
{
protected:
    // The row count that TJsonIO::Save returns is passed on just when the caller gives a pointer
    // for it.
    QByteArray Save(TDataSet &ds, TJsonIO &json, int *pnCount = nullptr)
    {
        const QString path = Path(QStringLiteral("out.json"));
        const int n = json.Save(path, ds);
        if (pnCount)
            *pnCount = n;
        return ReadBytes(path);
    }
};

TEST_F(JsonIoTest, TwoRowsGiveOneObjectALine)
{
    auto ds = PeopleDataSet({ { 1, "a", "x" }, { 2, "b", "y" } });
    ds->Fields(2)->SetVisible(false);
    // Starting on the last row shows two things: the export still begins at row 1, and the cursor
    // is back on row 2 afterwards.
    ds->Last();
    TJsonIO json;
    int n = 0;
    EXPECT_EQ(Save(*ds, json, &n), QByteArray("[\r\n{\"ID\":1,\"NAME\":\"a\"}\r\n,{\"ID\":2,\"NAME\":\"b\"}\r\n]"));
    EXPECT_EQ(n, 2);
    EXPECT_EQ(ds->RecNo(), 2);

    auto empty = PeopleDataSet({});
    EXPECT_EQ(Save(*empty, json), QByteArray("[\r\n]"));
}

TEST_F(JsonIoTest, ValuesByType)
{
    UseLocale(QStringLiteral("de_DE"));
    TMemDataSet ds;
    ds.AddFieldDef(QStringLiteral("TS"), ftDateTime);
    ds.AddFieldDef(QStringLiteral("D"), ftDate);
    ds.AddFieldDef(QStringLiteral("T"), ftTime);
    ds.AddFieldDef(QStringLiteral("F"), ftFloat);
    ds.AddFieldDef(QStringLiteral("N"), ftBCD, 2);
    ds.AddFieldDef(QStringLiteral("B"), ftBlob);
    ds.AddFieldDef(QStringLiteral("OK"), ftBoolean);
    ds.AddFieldDef(QStringLiteral("S"), ftString, 40);
    ds.CreateDataSet();
    ds.AppendRecord({ QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)), QDate(2024, 1, 2), QTime(13, 45, 30, 120), 1.5,
        QStringLiteral("12.25"), QByteArray("\x01\x02\x03"), QVariant(), QStringLiteral("q\"b\\t\tn\n\x01漢  ") });
    // JSON has no number for infinity or NaN, so these are expected as the strings "Infinity" and
    // "NaN", which keeps the output parsable.
    ds.AppendRecord({ kInfinityDateTime, QVariant(), QVariant(), std::numeric_limits<double>::quiet_NaN(), QVariant(),
        QVariant(), true, QVariant() });
    TJsonIO json;
    // The zone is appended as a suffix and the time is not shifted: 03:04:05 stays 03:04:05 and
    // gains +09:00.
    json.SetTimeZone(QStringLiteral("+09:00"));
    // Removes the blanks at the end of S; the tab and the line feed inside it stay and are
    // escaped.
    json.SetStringTrimR(true);
    const QByteArray bytes = Save(ds, json);
    const QString text = QString::fromUtf8(bytes);
    EXPECT_TRUE(text.contains(QStringLiteral("{\"TS\":\"2024-01-02T03:04:05.000+09:00\",\"D\":\"2024-01-02\","
                                             "\"T\":\"13:45:30.120\",\"F\":1.5,\"N\":12.25,\"B\":\"AQID\",\"OK\":null,"
                                             "\"S\":\"q\\\"b\\\\t\\tn\\n\\u0001漢\"}")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(
        "{\"TS\":\"Infinity\",\"D\":null,\"T\":null,\"F\":\"NaN\",\"N\":null,\"B\":null,\"OK\":true,\"S\":null}")))
        << text.toStdString();
    // The searches above look at single rows, so Qt's own parser confirms that the document as a
    // whole is valid JSON.
    QJsonParseError error;
    QJsonDocument::fromJson(bytes, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
}

TEST_F(JsonIoTest, TimeZoneComesFromTheLocalOffset)
{
    // Offsets are in seconds: 32400 gives +09:00, and -19800 gives -05:30, with the sign applying
    // to hours and minutes together.
    EXPECT_EQ(TJsonIO::TimeZoneText(9 * 3600), QStringLiteral("+09:00"));
    EXPECT_EQ(TJsonIO::TimeZoneText(-(5 * 3600 + 30 * 60)), QStringLiteral("-05:30"));
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", "UTC");
    // The C library rereads TZ on this call, so it is needed after each change of the variable.
    tzset();
    EXPECT_EQ(TJsonIO().TimeZone(), QStringLiteral("Z"));
    // qgetenv returns a null array for an unset variable, which keeps "unset" apart from "set to
    // nothing" when restoring.
    if (saved.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
    tzset();
}

// A cancel leaves no file: the earlier one stays as it was.
TEST_F(JsonIoTest, CancelledSaveKeepsTheEarlierFile)
{
    auto ds = SlowDataSet(300, 7);
    TJsonIO json;
    int nCalls = 0;
    json.SetOnIntervalCallback([&](QObject *, int, bool &bCancel) {
        ++nCalls;
        bCancel = true;
    });
    const QString path = Path(QStringLiteral("out.json"));
    QFile earlier(path);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("[]");
    // Closing flushes the two bytes to disk, so the earlier content is really there before the
    // save starts.
    earlier.close();
    const int n = json.Save(path, *ds);
    // The first call asks for the cancel, so a second one would mean that the save went on
    // regardless.
    EXPECT_EQ(nCalls, 1);
    EXPECT_EQ(n % 100, 0);
    EXPECT_TRUE(json.Cancelled());
    EXPECT_EQ(ReadBytes(path), QByteArray("[]"));
}

} // namespace
