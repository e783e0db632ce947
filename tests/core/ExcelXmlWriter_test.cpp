/*
 * Runs SaveDataSetToExcelXml on in-memory data sets and checks the workbook it writes: a whole
 * file against a fixed text, single cells by field type, row counts, stopping and failing from the
 * progress callback, and an import by LibreOffice. The fixture pins the process-wide formats and
 * holds the temporary folder for the exports. CellOf cuts one cell out of a one-record export,
 * while FillSample and FillNumbers build the larger data sets. FillSample and kGolden describe the
 * same two rows, so a change to one needs a change to the other.
 */
#include "core/DateTimeUtils.h"
#include "core/Encoding.h"
#include "core/ExcelXml.h"
#include "core/Field.h"
#include "core/Geometry.h"
#include "core/FormatSettings.h"
#include "core/MemDataSet.h"
#include "core/VelqError.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTime>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <limits>

namespace {

// The writer takes its date and time formats from the process-wide settings;
// the tests pin them and put the earlier ones back.
class ExcelXmlWriter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Saved before anything can fail: Google Test runs TearDown even after a fatal failure in
        // SetUp, and TearDown writes m_saved back.
        m_saved = DefaultFormatSettings();
        TFormatSettings fs = TFormatSettings::Invariant();
        fs.ShortDateFormat = QStringLiteral("yyyy/mm/dd");
        // Minutes are nn here, as mm means months; the writer has to turn this into the hh:mm:ss
        // that the golden text has in style s23.
        fs.LongTimeFormat = QStringLiteral("hh:nn:ss");
        SetDefaultFormatSettings(fs);
        ASSERT_TRUE(m_dir.isValid());
    }
    void TearDown() override { SetDefaultFormatSettings(m_saved); }

    QString Path(const QString &name) const { return m_dir.filePath(name); }

    static QString ReadFile(const QString &path)
    {
        QFile file(path);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this method
        // returns a QString. A file that fails to open is reported and then reads as empty text.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return QString::fromUtf8(file.readAll());
    }

    // The cell line written for one value of one field.
    QString CellOf(TFieldType type, const std::function<void(TField &)> &fill, bool bNullMarker = false,
        TBinaryExpressionMode mode = bemHex, int subType = 0)
    {
        TMemDataSet ds;
        TFieldDef def;
        def.sName = QStringLiteral("V");
        def.nDataType = type;
        def.nSubType = subType;
        ds.AddFieldDef(def);
        ds.CreateDataSet();
        ds.Append();
        // A fill that does nothing leaves the field NULL, which the NULL cases of CellsByKind rely
        // on.
        fill(*ds.Fields(0));
        ds.Post();
        const QString path = Path(QStringLiteral("cell.xml"));
        SaveDataSetToExcelXml(ds, path, false, bNullMarker, mode, TEncoding::UTF8());
        const QString text = ReadFile(path);
        // The search takes in the four spaces of indentation, so callers must expect them in the
        // result. If no cell was written, as for a NULL without a marker, the result is empty.
        const qsizetype start = text.indexOf(QStringLiteral("    <Cell"));
        if (start < 0)
            return QString();
        // The closing tag is 7 characters long and belongs to the result: a cell starting at 100
        // whose closing tag starts at 180 is cut as 180 + 7 - 100 = 87 characters.
        return text.mid(start, text.indexOf(QStringLiteral("</Cell>"), start) + 7 - start);
    }

    TFormatSettings m_saved;
    QTemporaryDir m_dir;
};

// ID, hidden, NAME (label with markup characters), D, T, DT; two rows.
void FillSample(TMemDataSet &ds)
{
    ds.AddFieldDef(QStringLiteral("ID"), ftInteger);
    ds.AddFieldDef(QStringLiteral("SECRET"), ftWideString, 10);
    ds.AddFieldDef(QStringLiteral("NAME"), ftWideString, 40);
    ds.AddFieldDef(QStringLiteral("D"), ftDate);
    ds.AddFieldDef(QStringLiteral("T"), ftTime);
    ds.AddFieldDef(QStringLiteral("DT"), ftDateTime);
    ds.CreateDataSet();
    // The hidden column gets neither a header nor a cell and does not count in ss:Index, so NAME
    // is column 2 of the sheet, not 3.
    ds.Fields(1)->SetVisible(false);
    ds.Fields(2)->SetDisplayLabel(QStringLiteral("Name & <Label>"));
    ds.AppendRecord(
        { QVariant(), QStringLiteral("x"), QStringLiteral("first\nsecond"), QVariant(), QVariant(), QVariant() });
    // The date and time values go in through the typed setters after the record was added with
    // NULLs in their place; Last makes sure that Edit changes the new record.
    ds.Last();
    ds.Edit();
    ds.Fields(3)->SetAsDateTime(EncodeDate(2024, 1, 31));
    ds.Fields(4)->SetAsDateTime(EncodeTime(12, 34, 56, 789));
    // The half second selects style s25 with milliseconds; the second record's 08:15:00 has none
    // and gets s24.
    ds.Fields(5)->SetAsDateTime(EncodeDateTime(2024, 1, 31, 12, 0, 0, 500));
    ds.Post();
    ds.AppendRecord({ 2, QStringLiteral("y"), QStringLiteral("R&D \"quoted\""), QVariant(), QVariant(), QVariant() });
    ds.Last();
    ds.Edit();
    ds.Fields(5)->SetAsDateTime(EncodeDateTime(2024, 2, 1, 8, 15, 0, 0));
    ds.Post();
}

// Expected output for FillSample with a header row and no NULL marker. NULL cells are left out, so
// ss:Index appears on the first cell of a data row and on a cell after a gap: in the second data
// row ID states 1, NAME follows without an index, D and T are missing, and DT states 5. The
// time-only value carries the date 1899-12-31. No line break follows the closing tag.
const char *const kGolden = R"(<?xml version="1.0"?>
<?mso-application progid="Excel.Sheet"?>
<Workbook xmlns="urn:schemas-microsoft-com:office:spreadsheet"
 xmlns:o="urn:schemas-microsoft-com:office:office"
 xmlns:x="urn:schemas-microsoft-com:office:excel"
 xmlns:ss="urn:schemas-microsoft-com:office:spreadsheet"
 xmlns:html="http://www.w3.org/TR/REC-html40">
 <Styles>
  <Style ss:ID="Default" ss:Name="Normal">
   <Font ss:FontName="ＭＳ Ｐゴシック" x:CharSet="128" x:Family="Modern" ss:Size="11" ss:Color="#000000"/>
  </Style>
  <Style ss:ID="s21">
   <Alignment ss:WrapText="1"/>
  </Style>
  <Style ss:ID="s22"><NumberFormat ss:Format="yyyy/mm/dd"/></Style>
  <Style ss:ID="s23"><NumberFormat ss:Format="hh:mm:ss"/></Style>
  <Style ss:ID="s24"><NumberFormat ss:Format="yyyy/mm/dd hh:mm:ss"/></Style>
  <Style ss:ID="s25"><NumberFormat ss:Format="yyyy/mm/dd hh:mm:ss.000"/></Style>
  <Style ss:ID="s26">
   <Font ss:FontName="ＭＳ Ｐゴシック" x:CharSet="128" x:Family="Modern" ss:Size="11" ss:Color="#C0C0C0"/>
  </Style>
 </Styles>
 <Worksheet ss:Name="Sheet1">
  <Table>
   <Row>
    <Cell><Data ss:Type="String">ID</Data></Cell>
    <Cell><Data ss:Type="String">Name &amp; &lt;Label&gt;</Data></Cell>
    <Cell><Data ss:Type="String">D</Data></Cell>
    <Cell><Data ss:Type="String">T</Data></Cell>
    <Cell><Data ss:Type="String">DT</Data></Cell>
   </Row>
   <Row>
    <Cell ss:Index="2" ss:StyleID="s21"><Data ss:Type="String">first&#10;second</Data></Cell>
    <Cell ss:StyleID="s22"><Data ss:Type="DateTime">2024-01-31T00:00:00.000</Data></Cell>
    <Cell ss:StyleID="s23"><Data ss:Type="DateTime">1899-12-31T12:34:56.789</Data></Cell>
    <Cell ss:StyleID="s25"><Data ss:Type="DateTime">2024-01-31T12:00:00.500</Data></Cell>
   </Row>
   <Row>
    <Cell ss:Index="1"><Data ss:Type="Number">2</Data></Cell>
    <Cell><Data ss:Type="String">R&amp;D &quot;quoted&quot;</Data></Cell>
    <Cell ss:Index="5" ss:StyleID="s24"><Data ss:Type="DateTime">2024-02-01T08:15:00</Data></Cell>
   </Row>
  </Table>
 </Worksheet>
</Workbook>)";

// One integer column N holding 1..count.
void FillNumbers(TMemDataSet &ds, int count)
{
    ds.AddFieldDef(QStringLiteral("N"), ftInteger);
    ds.CreateDataSet();
    for (int i = 1; i <= count; ++i)
        ds.AppendRecord({ i });
}

// A date as the spreadsheet program shows it in the en-US locale the test
// starts it with.
QDate ShownDate(const QString &text)
{
    // Text in another form gives an invalid QDate, which differs from the valid date a test
    // expects.
    return QDate::fromString(text, QStringLiteral("MM/dd/yyyy"));
}

// A time as shown; hours are taken modulo 24, since time-only values count
// from 1899-12-31 (the format's day 0), which LibreOffice reads as day 1.
QTime ShownTime(const QString &text)
{
    const QStringList parts = text.split(u':');
    if (parts.size() != 3)
        return {};
    const double seconds = parts[2].toDouble();
    // A time-only value may be shown as 36:34:56.789, and 36 % 24 is 12. The fraction is rounded,
    // not cut: 56.789 - 56 need not be exactly 0.789 in binary, and cutting could give 788 ms.
    return QTime(parts[0].toInt() % 24, parts[1].toInt(), int(seconds), qRound((seconds - int(seconds)) * 1000));
}

} // namespace

TEST_F(ExcelXmlWriter, WritesTheGoldenWorkbook)
{
    TMemDataSet ds;
    FillSample(ds);
    // The cursor stands on the second record before the export, so the RecNo check below shows
    // that writing both rows does not move it for the caller.
    ds.First();
    ds.Next();
    const QString path = Path(QStringLiteral("golden.xml"));
    SaveDataSetToExcelXml(ds, path, true, false, bemHex, nullptr);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // The raw string has LF line ends, the file CR LF. Line breaks inside values are character
    // references and stay as they are. The 3 bytes skipped below are the UTF-8 byte order mark.
    const QString expected = QString::fromUtf8(kGolden).replace(u'\n', QStringLiteral("\r\n"));
    EXPECT_EQ(QString::fromUtf8(bytes.mid(3)), expected);
    EXPECT_EQ(ds.RecNo(), 2) << "position restored";
    EXPECT_FALSE(ds.ControlsDisabled());
}

TEST_F(ExcelXmlWriter, CellsByKind)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QByteArray bytes(100, '\x01');
    // One value and the cell expected for it. The cell is given without its indentation, and an
    // empty string means no cell, except in the Base64 row, whose text the loop builds. Mode and
    // marker come last with defaults, so a row names them only where they differ.
    struct Case
    {
        const char *name;
        TFieldType type;
        std::function<void(TField &)> fill;
        const char *cell;
        TBinaryExpressionMode mode = bemHex;
        bool bNullMarker = false;
    };
    // The value decides the cell as well as the field type. 1900-01-01 is a DateTime cell, the day
    // before it is text, and so are NaN and the infinities. A time stamp at a whole second still
    // shows .000 and uses s25, whereas a date-time uses s24. The single 0.1f must come out as 0.1,
    // without the extra digits it has as a double, and 18446744073709551615 is 2^64 - 1, beyond a
    // signed 64-bit integer. Text with line breaks gets the wrapping style s21.
    const Case cases[] = {
        { "date before 1900", ftDate, [](TField &f) { f.SetAsDateTime(EncodeDate(1899, 12, 31)); },
            R"(<Cell ss:Index="1"><Data ss:Type="String">1899/12/31</Data></Cell>)" },
        { "first spreadsheet date", ftDate, [](TField &f) { f.SetAsDateTime(EncodeDate(1900, 1, 1)); },
            R"(<Cell ss:Index="1" ss:StyleID="s22"><Data ss:Type="DateTime">1900-01-01T00:00:00.000</Data></Cell>)" },
        { "date-time at noon", ftDateTime, [](TField &f) { f.SetAsDateTime(EncodeDateTime(2024, 5, 6, 12, 0, 0, 0)); },
            R"(<Cell ss:Index="1" ss:StyleID="s24"><Data ss:Type="DateTime">2024-05-06T12:00:00</Data></Cell>)" },
        { "time stamp", ftTimeStamp, [](TField &f) { f.SetAsDateTime(EncodeDateTime(2024, 5, 6, 12, 0, 0, 0)); },
            R"(<Cell ss:Index="1" ss:StyleID="s25"><Data ss:Type="DateTime">2024-05-06T12:00:00.000</Data></Cell>)" },
        { "infinite time stamp", ftTimeStamp, [](TField &f) { f.SetAsDateTime(kInfinityDateTime); },
            R"(<Cell ss:Index="1"><Data ss:Type="String">Infinity</Data></Cell>)" },
        { "infinite date", ftDate, [](TField &f) { f.SetAsDateTime(kNegInfinityDateTime); },
            R"(<Cell ss:Index="1"><Data ss:Type="String">-infinity</Data></Cell>)" },
        { "float", ftFloat, [](TField &f) { f.SetAsFloat(0.1 + 0.2); },
            R"(<Cell ss:Index="1"><Data ss:Type="Number">0.30000000000000004</Data></Cell>)" },
        { "not a number", ftFloat, [nan](TField &f) { f.SetAsFloat(nan); },
            R"(<Cell ss:Index="1"><Data ss:Type="String">NaN</Data></Cell>)" },
        { "infinite float", ftFloat, [](TField &f) { f.SetAsFloat(-std::numeric_limits<double>::infinity()); },
            R"(<Cell ss:Index="1"><Data ss:Type="String">-Infinity</Data></Cell>)" },
        { "single", ftSingle, [](TField &f) { f.SetAsFloat(0.1f); },
            R"(<Cell ss:Index="1"><Data ss:Type="Number">0.1</Data></Cell>)" },
        { "decimal", ftFMTBcd, [](TField &f) { f.SetAsBCD(TBcd::FromString(u"-1234567890.125")); },
            R"(<Cell ss:Index="1"><Data ss:Type="Number">-1234567890.125</Data></Cell>)" },
        { "unsigned 64-bit beyond the signed range", ftLargeUint,
            [](TField &f) { f.SetAsString(QStringLiteral("18446744073709551615")); },
            R"(<Cell ss:Index="1"><Data ss:Type="Number">18446744073709551615</Data></Cell>)" },
        { "Boolean", ftBoolean, [](TField &f) { f.SetAsBoolean(true); },
            R"(<Cell ss:Index="1"><Data ss:Type="String">True</Data></Cell>)" },
        { "characters XML forbids", ftWideString, [](TField &f) { f.SetAsString(QStringLiteral("a\x01z\r\n")); },
            "<Cell ss:Index=\"1\" ss:StyleID=\"s21\"><Data ss:Type=\"String\">a\xEF\xBF\xBDz&#13;&#10;</Data></Cell>" },
        { "NULL marker", ftInteger, [](TField &) {},
            R"(<Cell ss:Index="1" ss:StyleID="s26"><Data ss:Type="String">(NULL)</Data></Cell>)", bemHex, true },
        { "NULL without marker", ftInteger, [](TField &) {}, "" },
        { "hex", ftBlob, [](TField &f) { f.SetAsBytes(QByteArray::fromHex("0AFF")); },
            R"(<Cell ss:Index="1"><Data ss:Type="String">0AFF</Data></Cell>)" },
        { "no binary text", ftBlob, [](TField &f) { f.SetAsBytes(QByteArray::fromHex("0AFF")); },
            R"(<Cell ss:Index="1"><Data ss:Type="String">(Blob)</Data></Cell>)", bemNone },
        { "Base64 in lines of 76", ftBlob, [bytes](TField &f) { f.SetAsBytes(bytes); }, "", bemBase64 },
        { "bytes as UTF-8 text", ftBlob, [](TField &f) { f.SetAsBytes(QByteArray("caf\xC3\xA9")); },
            "<Cell ss:Index=\"1\"><Data ss:Type=\"String\">caf\xC3\xA9</Data></Cell>", bemEncodingString },
    };
    // A geometry value is a binary value: hex, "(Blob)" or Base64 as the mode
    // says, never its WKT text.
    const QByteArray point = QByteArray::fromHex("0101000000000000000000F03F0000000000000040");
    const auto setPoint = [point](TField &f) { f.SetAsBytes(point); };
    // Case has no member for the sub-type, so geometry is checked apart from the table.
    // QByteArray::toHex gives lower-case digits and the cell holds upper-case ones, hence toUpper.
    EXPECT_EQ(CellOf(ftBlob, setPoint, false, bemHex, kGeometrySubTypePostgres),
        QStringLiteral("    <Cell ss:Index=\"1\"><Data ss:Type=\"String\">") + QString::fromLatin1(point.toHex().toUpper())
            + QStringLiteral("</Data></Cell>"));
    EXPECT_EQ(CellOf(ftBlob, setPoint, false, bemNone, kGeometrySubTypePostgres),
        QStringLiteral(R"(    <Cell ss:Index="1"><Data ss:Type="String">(Blob)</Data></Cell>)"));
    for (const Case &c : cases) {
        QString expected = QString::fromUtf8(c.cell);
        if (!expected.isEmpty())
            expected.prepend(QStringLiteral("    "));
        if (c.mode == bemBase64) {
            // 100 bytes make 34 groups of 3, the last one padded, and so 136 Base64 characters: a
            // line of 76, then one of 60. The break stands only between them, not at the end, and
            // it brings in the wrapping style s21.
            const QString base64 = QString::fromLatin1(bytes.toBase64());
            expected = QStringLiteral("    <Cell ss:Index=\"1\" ss:StyleID=\"s21\"><Data ss:Type=\"String\">")
                + base64.left(76) + QStringLiteral("&#13;&#10;") + base64.mid(76) + QStringLiteral("</Data></Cell>");
        }
        EXPECT_EQ(CellOf(c.type, c.fill, c.bNullMarker, c.mode), expected) << c.name;
    }
}

TEST_F(ExcelXmlWriter, EmptyDataSetAndFilter)
{
    TMemDataSet ds;
    ds.AddFieldDef(QStringLiteral("N"), ftInteger);
    ds.CreateDataSet();
    const QString path = Path(QStringLiteral("empty.xml"));
    // With no records and no header the table has no row; with the header on it has exactly that
    // one.
    SaveDataSetToExcelXml(ds, path, false, false, bemHex, nullptr);
    EXPECT_FALSE(ReadFile(path).contains(QStringLiteral("<Row>")));
    SaveDataSetToExcelXml(ds, path, true, false, bemHex, nullptr);
    EXPECT_EQ(ReadFile(path).count(QStringLiteral("<Row>")), 1);

    for (int i = 1; i <= 10; ++i)
        ds.AppendRecord({ i });
    // Of 1 to 10 the filter lets 3, 6 and 9 through, and with the header off the row count is the
    // number of exported records.
    ds.SetOnFilterRecord([](const TDataSet &d) { return d.Fields(0)->AsInteger() % 3 == 0; });
    ds.SetFiltered(true);
    SaveDataSetToExcelXml(ds, path, false, false, bemHex, nullptr);
    const QString text = ReadFile(path);
    EXPECT_EQ(text.count(QStringLiteral("<Row>")), 3);
    for (const char *n : { ">3<", ">6<", ">9<" })
        EXPECT_TRUE(text.contains(QLatin1String(n))) << n;
}

TEST_F(ExcelXmlWriter, StoppingFromProgressLeavesAWellFormedFile)
{
    TMemDataSet ds;
    FillNumbers(ds, 1000);
    ds.SetRecNo(500);

    QList<int> counts;
    const QString path = Path(QStringLiteral("stopped.xml"));
    SaveDataSetToExcelXml(
        ds, path, true, false, bemHex, nullptr,
        [&](QObject *sender, int rows, bool &bStop) {
            EXPECT_EQ(sender, nullptr);
            counts << rows;
            // The stop is requested in the call for row 300, and no call for 400 follows. The
            // count leaves out the header, which is why the file holds 301 rows.
            bStop = rows >= 300;
        },
        0);
    EXPECT_EQ(counts, (QList<int> { 100, 200, 300 }));
    EXPECT_EQ(ds.RecNo(), 500);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    int rows = 0;
    // An unclosed element makes the reader report an error, so the check after the loop shows that
    // the closing tags were written. atEnd is also true after an error, so a broken file still
    // ends the loop.
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("Row"))
            ++rows;
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(rows, 301) << "header and the rows written";
}

TEST_F(ExcelXmlWriter, FailuresKeepTheOldFileAndThePosition)
{
    TMemDataSet ds;
    FillNumbers(ds, 300);
    ds.SetRecNo(7);

    // The folder missing/dir does not exist, so the output cannot be created there.
    EXPECT_THROW(SaveDataSetToExcelXml(ds, Path(QStringLiteral("missing/dir/out.xml")), true, false, bemHex, nullptr),
        EFileError);
    EXPECT_EQ(ds.RecNo(), 7);

    const QString path = Path(QStringLiteral("kept.xml"));
    {
        // The inner block destroys the QFile, which flushes and closes it before the export works
        // on the same path.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("earlier export");
    }
    // The 300 rows are enough for the callback to be reached during the export: the stopping test
    // sees its first call at 100. The exception must pass through to the caller.
    const auto failing = [](QObject *, int, bool &) {
        throw EVelqError(QStringLiteral("interrupted"));
    };
    EXPECT_THROW(SaveDataSetToExcelXml(ds, path, true, false, bemHex, nullptr, failing, 0), EVelqError);
    EXPECT_EQ(ReadFile(path), QStringLiteral("earlier export"));
    EXPECT_EQ(ds.RecNo(), 7);
    EXPECT_FALSE(ds.ControlsDisabled());
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("kept.xml") })
        << "no temporary file left behind";
}

TEST_F(ExcelXmlWriter, OpensInLibreOfficeWithTheSameValues)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "soffice (LibreOffice) is not installed; the spreadsheet import check did not run";

    TMemDataSet ds;
    FillSample(ds);
    const QString xml = Path(QStringLiteral("sheet.xml"));
    SaveDataSetToExcelXml(ds, xml, true, false, bemHex, nullptr);

    QProcess process;
    // A private profile folder keeps the run independent of any user setup.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_dir.path());
    // The locale decides how dates appear in the CSV, and ShownDate reads only month/day/year.
    env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
    process.setProcessEnvironment(env);
    process.start(soffice,
        { QStringLiteral("--headless"), QStringLiteral("--norestore"),
            QStringLiteral("-env:UserInstallation=file://") + m_dir.path() + QStringLiteral("/profile"),
            QStringLiteral("--convert-to"), QStringLiteral("csv"), QStringLiteral("--outdir"), m_dir.path(), xml });
    ASSERT_TRUE(process.waitForFinished(180000)) << "soffice did not finish";
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    const QString csv = ReadFile(Path(QStringLiteral("sheet.csv")));
    // Four lines are expected: the header, two for the first record, whose NAME holds a line
    // break, and one for the second. SkipEmptyParts drops the empty piece after the last line end.
    const QStringList lines = csv.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << csv.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("ID,Name & <Label>,D,T,DT"));
    // The first data row spans two lines: the quoted value holds a line break.
    EXPECT_EQ(lines[1], QStringLiteral(",\"first"));
    // The rest of the first record: the end of NAME, then D, T and DT. Cutting at commas works
    // because no sample value contains one.
    const QStringList first = lines[2].split(u',');
    ASSERT_EQ(first.size(), 4) << lines[2].toStdString();
    EXPECT_EQ(first[0], QStringLiteral("second\""));
    EXPECT_EQ(ShownDate(first[1]), QDate(2024, 1, 31));
    EXPECT_EQ(ShownTime(first[2]), QTime(12, 34, 56, 789));
    EXPECT_EQ(ShownDate(first[3].section(u' ', 0, 0)), QDate(2024, 1, 31));
    // The CSV may show DT with or without its fraction; 500 ms are expected only where a decimal
    // point is present.
    EXPECT_EQ(ShownTime(first[3].section(u' ', 1)), QTime(12, 0, 0, first[3].contains(u'.') ? 500 : 0));
    const QStringList second = lines[3].split(u',');
    ASSERT_EQ(second.size(), 5) << lines[3].toStdString();
    // CSV puts a value that contains quotes in quotes and doubles the inner ones. The NULL D and T
    // come out as empty fields.
    EXPECT_EQ(
        second.mid(0, 4), (QStringList { QStringLiteral("2"), QStringLiteral("\"R&D \"\"quoted\"\"\""), {}, {} }));
    EXPECT_EQ(ShownDate(second[4].section(u' ', 0, 0)), QDate(2024, 2, 1));
    EXPECT_EQ(ShownTime(second[4].section(u' ', 1)), QTime(8, 15));
}
