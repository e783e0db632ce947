/*
 * Saves data sets through TDbUnitIO and compares the XML: one element per record, named after the
 * data set, with one attribute for each visible field. Save() in the fixture writes the file, lets
 * xmllint judge it where that tool can be run, and returns the bytes for comparison. The remaining
 * tests cover escaping, date formats and names that XML does not allow.
 */
#include "TransferFixture.h"
#include "core/VelqError.h"
#include "transfer/DbUnitIo.h"

#include <QDateTime>
#include <QFileInfo>
#include <QProcess>

namespace {

using velqtest::TransferTest;

class DbUnitIoTest : public TransferTest
{
protected:
    QByteArray Save(TDataSet &ds, TDbUnitIO &io)
    {
        const QString path = Path(QStringLiteral("out.xml"));
        io.Save(path, ds);
        // Every file must be well-formed XML.
        QProcess xmllint;
        xmllint.start(QStringLiteral("xmllint"), { QStringLiteral("--noout"), path });
        // Without xmllint, or after ten seconds, waitForFinished() returns false and only the
        // comparison of the bytes remains.
        if (xmllint.waitForFinished(10000)) {
            EXPECT_EQ(xmllint.exitCode(), 0) << xmllint.readAllStandardError().toStdString();
        }
        return ReadBytes(path);
    }
};

TEST_F(DbUnitIoTest, RecordsAreElementsWithOneAttributeAField)
{
    auto ds = PeopleDataSet({ { 1, "a", "x" }, { 2, QVariant(), "y" } });
    // A hidden field gets no attribute, so the third value of the records must not appear.
    ds->Fields(2)->SetVisible(false);
    TDbUnitIO io;
    io.SetDataSetName(QStringLiteral("PEOPLE"));
    EXPECT_EQ(Save(*ds, io),
        QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<dataset>\r\n"
                   "\t<PEOPLE ID=\"1\" NAME=\"a\"/>\r\n\t<PEOPLE ID=\"2\" NAME=\"[null]\"/>\r\n</dataset>\r\n"));

    // With every field hidden, each record still leaves an element, so the number of records
    // survives.
    ds->Fields(0)->SetVisible(false);
    ds->Fields(1)->SetVisible(false);
    EXPECT_TRUE(Save(*ds, io).contains("\t<PEOPLE/>\r\n\t<PEOPLE/>\r\n"));

    auto empty = PeopleDataSet({});
    EXPECT_EQ(
        Save(*empty, io), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<dataset>\r\n</dataset>\r\n"));
}

TEST_F(DbUnitIoTest, ValuesAreEscapedAndDatesIso)
{
    // German writes a decimal comma, but the file must still hold F="1.5".
    UseLocale(QStringLiteral("de_DE"));
    TMemDataSet ds;
    ds.AddFieldDef(QStringLiteral("S"), ftString, 40);
    ds.AddFieldDef(QStringLiteral("TS"), ftDateTime);
    ds.AddFieldDef(QStringLiteral("T"), ftTime);
    ds.AddFieldDef(QStringLiteral("F"), ftFloat);
    ds.CreateDataSet();
    // Line breaks and the tab become character references, because an XML reader would turn them
    // into blanks inside an attribute. Of the control characters XML forbids, \b becomes a blank
    // and \x01 becomes U+FFFD.
    ds.AppendRecord({ QStringLiteral("<a & \"b\">\r\n'c'\t\b\x01"), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)),
        QTime(13, 45, 30, 250), 1.5 });
    ds.AppendRecord({ QVariant(), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 250)), QTime(1, 2, 3), QVariant() });
    TDbUnitIO io;
    const QString text = QString::fromUtf8(Save(ds, io));
    EXPECT_TRUE(
        text.contains(QStringLiteral("S=\"&lt;a &amp; &quot;b&quot;&gt;&#xD;&#xA;&apos;c&apos;&#9;&#x20;\uFFFD\" "
                                     "TS=\"2024-01-02 03:04:05\" T=\"13:45:30.250\" F=\"1.5\"/>")))
        << text.toStdString();
    // Milliseconds are written only when they are not zero, as the first record's TS shows.
    EXPECT_TRUE(text.contains(QStringLiteral("TS=\"2024-01-02 03:04:05.250\" T=\"01:02:03\"")));
}

TEST_F(DbUnitIoTest, NameThatIsNoXmlNameStopsBeforeAnyFile)
{
    auto ds = PeopleDataSet({ { 1, "a", "x" } });
    TDbUnitIO io;
    const QString path = Path(QStringLiteral("bad.xml"));
    io.SetDataSetName(QStringLiteral("my table"));
    EXPECT_THROW(io.Save(path, *ds), EVelqError);
    // The data set name is valid now, so the next error can come only from the field name, which
    // starts with a digit.
    io.SetDataSetName(QStringLiteral("T"));
    ds->Close();
    TMemDataSet odd;
    odd.AddFieldDef(QStringLiteral("1st"), ftInteger);
    odd.CreateDataSet();
    try {
        io.Save(path, odd);
        FAIL() << "no error";
    } catch (const EVelqError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("1st"))) << e.what();
    }
    // Both failed saves used this path, so names must be checked before the file is created.
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(TDbUnitIO::IsXmlName(QStringLiteral("社員_1")));
}

} // namespace
