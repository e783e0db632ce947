/*
 * Exports data sets and text grids to XML and SYLK work files and on to xlsx workbooks, then reads
 * the results back and compares them with literal rows, golden files or LibreOffice's CSV. The
 * first fixture covers the way from a source through ToWorkFile() to a work file, which Cells()
 * turns into one string a row. The second derives from it and goes on through ToExcelEx() to a
 * saved workbook, where F() and V() look up formulas and values by cell reference. The registered
 * Excel version is static state that decides the default work file format, so the fixture sets it
 * before and after a test.
 */
#include "TransferFixture.h"
#include "core/DateTimeMicro.h"
#include "core/DateTimeUtils.h"
#include "core/FloatText.h"
#include "core/VelqError.h"
#include "support/FakeShellServices.h"
#include "support/TestData.h"
#include "support/XlsxReadBack.h"
#include "transfer/DBFriendOfExcel.h"
#include "transfer/ExcelWorkFile.h"
#include "transfer/XlsxWorkbook.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <cmath>
#include <limits>

namespace {

using velqtest::TransferTest;
using velqtest::TXlsxReadBack;

class FriendOfExcelTest : public TransferTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the version is changed only
        // while that fixture is in place.
        TransferTest::SetUp();
        TCustomFriendOfExcel::SetRegisteredExcelVersion(16);
    }
    void TearDown() override
    {
        // The version outlives the test object. Without this reset a test that sets 0, as the file
        // name test does, would hand SYLK as the default format to whatever runs next in the
        // process.
        TCustomFriendOfExcel::SetRegisteredExcelVersion(16);
        TransferTest::TearDown();
    }

    // Gives an exporter with fixed folder and formats, so that expected texts do not hang on the
    // machine's locale. The formats show where a date goes out as text, such as 1850/06/01.
    std::unique_ptr<TDBFriendOfExcel> Friend(TDataSet *ds)
    {
        auto f = std::make_unique<TDBFriendOfExcel>();
        f->SetTargetDataSet(ds);
        f->SetWorkFolder(m_dir.path());
        f->SetDateFormat(QStringLiteral("yyyy/mm/dd"));
        f->SetTimeFormat(QStringLiteral("hh:nn:ss.zzz"));
        return f;
    }
    // Hidden files are listed too, so a leftover temporary file also fails the checks for an empty
    // folder. Subfolders are not listed.
    QStringList Files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    // A work file read back: one line a row, cells joined by "|", numbers in
    // their shortest form.
    static QStringList Cells(const QString &sWorkFile)
    {
        TXlsxWorkbook book;
        TXlsxSheet &sheet = book.AddSheet(QStringLiteral("S"));
        ReadExcelWorkFile(sWorkFile, sheet, TXlsxStyle(), clSilver, nullptr, {});
        QStringList rows;
        for (int r = 0; r < sheet.RowCount(); ++r) {
            QStringList cells;
            // The column count is asked per row, so a row that ends early gives no trailing
            // separators: a record 3, True followed by four nulls reads "3|True", while a gap
            // between filled cells stays as "||".
            for (int c = 0; c < sheet.ColCount(r); ++c) {
                // Numbers are formatted from the stored double with up to 15 digits, so the two
                // formats compare equal even if they spell a number differently: 2.50 and 2.5 both
                // give "2.5".
                const TXlsxSheet::TCell &cell = sheet.Cell(r, c);
                cells << (cell.Kind == TXlsxSheet::ckNumber ? FloatToGeneralText(cell.dNumber, 15) : sheet.Text(r, c));
            }
            rows << cells.join(u'|');
        }
        return rows;
    }

    // Columns: ID integer, NAME string, PRICE decimal, RATE float, DAY date,
    // STAMP date-time, AT time.
    static std::unique_ptr<TMemDataSet> Typed()
    {
        auto ds = std::make_unique<TMemDataSet>();
        ds->AddFieldDef(QStringLiteral("ID"), ftInteger);
        ds->AddFieldDef(QStringLiteral("NAME"), ftString, 40);
        TFieldDef price;
        price.sName = QStringLiteral("PRICE");
        price.nDataType = ftFMTBcd;
        price.nPrecision = 10;
        // For this decimal type the size is the number of digits after the point, here two of the
        // ten.
        price.nSize = 2;
        ds->AddFieldDef(price);
        ds->AddFieldDef(QStringLiteral("RATE"), ftFloat);
        ds->AddFieldDef(QStringLiteral("DAY"), ftDate);
        ds->AddFieldDef(QStringLiteral("STAMP"), ftDateTime);
        ds->AddFieldDef(QStringLiteral("AT"), ftTime);
        ds->CreateDataSet();
        ds->AppendRecord({ 1, QStringLiteral("a<b & \"c\";d\nnext"), QStringLiteral("2.50"), 3.0, QDate(2024, 2, 29),
            QDateTime(QDate(2024, 2, 29), QTime(13, 5, 7, 250)), QTime(12, 0) });
        ds->AppendRecord({ 2, QStringLiteral("x\x01y"), QVariant(), std::numeric_limits<double>::quiet_NaN(),
            QDate(1850, 6, 1), QDateTime(QDate(2024, 2, 29), QTime(13, 5, 7)), QVariant() });
        ds->AppendRecord({ 3, QVariant(), QStringLiteral("-1.5"), -std::numeric_limits<double>::infinity(),
            QDate(1900, 2, 28), QVariant(), QTime(1, 2, 3, 4) });
        // The infinite time stamp is set through the field, as a TDateTime, on the third record,
        // whose STAMP was appended as null. Post() has to come before First(), so that the edit is
        // stored before the cursor moves away.
        ds->Last();
        ds->Edit();
        ds->Fields(5)->SetAsDateTime(kInfinityDateTime);
        ds->Post();
        ds->First();
        return ds;
    }

    // Compares with tests/transfer/data/<name>; VELQ_UPDATE_GOLDENS=1 rewrites it.
    static void ExpectGolden(const QByteArray &actual, const QString &sName)
    {
        const QString sPath = velqtest::TestDataPath(QStringLiteral("transfer/data/") + sName);
        // In update mode the comparison below still runs, but against the bytes just written. The
        // QFile lives in this block so that it is flushed and closed before ReadBytes() opens the
        // same path.
        if (qEnvironmentVariableIntValue("VELQ_UPDATE_GOLDENS") == 1) {
            QDir().mkpath(QFileInfo(sPath).absolutePath());
            QFile out(sPath);
            // A failed ASSERT returns from this helper, not from the calling test, which carries
            // on.
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(actual);
        }
        EXPECT_EQ(QString::fromUtf8(actual), QString::fromUtf8(ReadBytes(sPath))) << sName.toStdString();
    }

    // The first sheet of a file as LibreOffice reads it, as CSV lines.
    QStringList OfficeCsv(const QString &sPath)
    {
        const QString sOut = Path(QStringLiteral("csv"));
        QDir().mkpath(sOut);
        QProcess office;
        static QTemporaryDir profile; // made once: a new profile costs seconds
        // 44 and 34 are the character codes of the comma and the double quote, and 76 selects
        // UTF-8, which the decoding at the end relies on. The separate profile keeps the run apart
        // from the user's own office settings.
        office.start(QStringLiteral("libreoffice"),
            { QStringLiteral("-env:UserInstallation=file://") + profile.path(), QStringLiteral("--headless"),
                QStringLiteral("--convert-to"), QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"),
                QStringLiteral("--outdir"), sOut, sPath });
        EXPECT_TRUE(office.waitForFinished(180000));
        // The name drops the source's extension, so TempData0.xml and TempData0.slk both end up as
        // TempData0.csv. The second conversion replaces the first, which is why the text is read
        // before returning.
        const QString sCsv = sOut + u'/' + QFileInfo(sPath).completeBaseName() + QStringLiteral(".csv");
        // Empty lines are dropped, among them the one after the last line break. A blank row of a
        // sheet with two columns comes as "," and is kept, which matters to callers that count
        // lines.
        return QString::fromUtf8(ReadBytes(sCsv)).split(QStringLiteral("\n"), Qt::SkipEmptyParts);
    }
    static bool HaveOffice() { return !QStandardPaths::findExecutable(QStringLiteral("libreoffice")).isEmpty(); }

    // Records the messages shown and the files opened on the desktop. GoogleTest makes a new
    // fixture object for each test, so both lists start empty.
    TFakeShellServices m_shell;
};

// ---- Work files ----

TEST_F(FriendOfExcelTest, WorkFilesOfBothFormatsMatchTheirGoldensAndReadAlike)
{
    auto ds = Typed();
    // Moves off the first record, so that the RecNo() check below proves two things: the export
    // begins at record 1 whatever the cursor says, and it puts the cursor back on 2.
    ds->Next();
    // Dates are day serials with the time as a fraction: 2024-02-29 is 45351, and 13:05:07.250 is
    // 47107.25 of 86400 seconds, or 0.5452228009. 1900-02-28 is 59. The date in 1850 lies before
    // the first serial and stays text in the date format, and NaN and the infinities also go as
    // words.
    const QStringList expected = {
        "ID|NAME|PRICE|RATE|DAY|STAMP|AT",
        "1|a<b & \"c\";d\nnext|2.5|3|45351|45351.5452228009|0.5",
        "2|x\uFFFDy|(NULL)|NaN|1850/06/01|45351.5452199074|(NULL)",
        "3|(NULL)|-1.5|-Infinity|59|Infinity|0.0430903240740741",
    };
    struct TCase
    {
        TFExcelWorkFileType type;
        const char *pGolden;
    };
    for (const TCase &c : { TCase { wftXML, "excel_work.xml" }, TCase { wftSYLK, "excel_work.slk" } }) {
        auto f = Friend(ds.get());
        f->SetWorkFileType(c.type);
        f->SetOutputNull(true);
        f->SetOutputNullString(QStringLiteral("(NULL)"));
        f->SetFontName(QStringLiteral("Noto Sans"));
        f->SetEvenColor(RGBColor(0xEE, 0xF4, 0xFF));
        const QString sWork = f->ToWorkFile();
        EXPECT_EQ(QFileInfo(sWork).fileName(), c.type == wftXML ? "TempData0.xml" : "TempData0.slk");
        ExpectGolden(ReadBytes(sWork), QString::fromLatin1(c.pGolden));
        QStringList rows = Cells(sWork);
        if (c.type == wftSYLK) // the SYLK text keeps the control character
            rows[2].replace(u'\x01', u'\uFFFD');
        EXPECT_EQ(rows, expected) << c.pGolden;
        EXPECT_EQ(ds->RecNo(), 2);
        EXPECT_FALSE(ds->ControlsDisabled());
        // Well-formedness is checked where xmllint is installed. Without it the rest of the test
        // still counts, so there is no skip here.
        if (c.type == wftXML && !QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty()) {
            QProcess lint;
            lint.start(QStringLiteral("xmllint"), { QStringLiteral("--noout"), sWork });
            ASSERT_TRUE(lint.waitForFinished(30000));
            EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
        }
        QFile::remove(sWork);
    }
}

TEST_F(FriendOfExcelTest, OfficeReadsBothWorkFilesAlike)
{
    if (!HaveOffice())
        GTEST_SKIP() << "libreoffice is not installed";
    // The semicolon separates fields in SYLK and the half-width kana and kanji are outside ASCII,
    // so both need special care there. The null NAME in record 2 must leave an empty column and
    // not shift NOTE to the left.
    auto ds = PeopleDataSet(
        { { 1, QStringLiteral("a;b"), QStringLiteral("ｶﾅ 漢字") }, { 2, QVariant(), QStringLiteral("x") } });
    QStringList csv[2];
    int i = 0;
    for (TFExcelWorkFileType type : { wftXML, wftSYLK }) {
        auto f = Friend(ds.get());
        f->SetWorkFileType(type);
        csv[i++] = OfficeCsv(f->ToWorkFile());
    }
    EXPECT_EQ(csv[0], QStringList({ "ID,NAME,NOTE", "1,a;b,ｶﾅ 漢字", "2,,x" }));
    EXPECT_EQ(csv[1], csv[0]);
}

TEST_F(FriendOfExcelTest, OtherLayoutsOfTheXmlFormatReadAlike)
{
    // One line, entities and an index: not the writer's own layout.
    const QString sPath = WriteFile(QStringLiteral("other.xml"),
        "<?xml version=\"1.0\"?><Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
        "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"><Worksheet ss:Name=\"S\"><Table>"
        "<Row><Cell><Data ss:Type=\"String\">a&#x3B;b&apos;</Data></Cell><Cell ss:Index=\"3\"><Data "
        "ss:Type=\"Number\">2.5</Data></Cell></Row><Row><Cell><Data ss:Type=\"DateTime\">"
        "1900-03-01T06:00:00.000</Data></Cell></Row></Table></Worksheet></Workbook>");
    // ss:Index="3" jumps over the second cell, which gives the empty column. 1900-03-01 is serial
    // 61, not 60, because Excel's calendar counts a 29 February 1900, and 06:00 adds a quarter of
    // a day: 61.25.
    EXPECT_EQ(Cells(sPath), QStringList({ "a;b'||2.5", "61.25" }));
}

// Version 0 leads to SYLK and version 16 to XML, unless the type is set by hand. The number is the
// first one free for that extension.
TEST_F(FriendOfExcelTest, WorkFileNameFollowsVersionAndFreeNumber)
{
    auto ds = PeopleDataSet({ { 1, QStringLiteral("a"), QVariant() } });
    TCustomFriendOfExcel::SetRegisteredExcelVersion(0);
    EXPECT_EQ(QFileInfo(Friend(ds.get())->ToWorkFile()).fileName(), QStringLiteral("TempData0.slk"));
    TCustomFriendOfExcel::SetRegisteredExcelVersion(16);
    auto f = Friend(ds.get());
    EXPECT_EQ(f->ExcelVersion(), 16);
    EXPECT_EQ(QFileInfo(f->ToWorkFile()).fileName(), QStringLiteral("TempData0.xml"));
    EXPECT_EQ(QFileInfo(f->ToWorkFile()).fileName(), QStringLiteral("TempData1.xml"));
    f->SetWorkFileType(wftSYLK);
    // TempData0.slk from the first exporter is still in the folder, so SYLK goes on with 1,
    // although XML has already used 0 and 1.
    EXPECT_EQ(QFileInfo(f->ToWorkFile()).fileName(), QStringLiteral("TempData1.slk"));
}

TEST_F(FriendOfExcelTest, EmptySourceStillGivesCompleteFiles)
{
    // The base exporter without any source counts as zero rows and columns and still writes a
    // whole file. TDBFriendOfExcel without a data set raises an error instead, as a later test
    // shows.
    TFriendOfExcel f;
    f.SetWorkFolder(m_dir.path());
    const QByteArray xml = ReadBytes(f.ToWorkFile());
    EXPECT_TRUE(xml.contains("ss:ExpandedColumnCount=\"0\" ss:ExpandedRowCount=\"0\">\r\n  </Table>"));
    f.SetWorkFileType(wftSYLK);
    const QByteArray slk = ReadBytes(f.ToWorkFile());
    // With no rows and columns the last indices in the bounds record come out as 0 - 1 = -1. The
    // closing E record must follow all the same.
    EXPECT_TRUE(slk.contains("B;Y0;X0;D0 0 -1 -1\r\nO;L;D;V0;K47;G100 0.001\r\nE\r\n"));
}

// ---- Data sources ----

TEST_F(FriendOfExcelTest, DataSetSourceCases)
{
    auto ds = std::make_unique<TMemDataSet>();
    ds->AddFieldDef(QStringLiteral("ID"), ftInteger);
    ds->AddFieldDef(QStringLiteral("B"), ftBoolean);
    ds->AddFieldDef(QStringLiteral("BIN"), ftBlob);
    ds->AddFieldDef(QStringLiteral("MEMO"), ftMemo);
    ds->AddFieldDef(QStringLiteral("S"), ftShortint);
    ds->AddFieldDef(QStringLiteral("L"), ftLargeint);
    ds->CreateDataSet();
    // 1 << 40 is 1099511627776, too large for 32 bits, so a cut to int on the way would show. The
    // third record is null from BIN on, to see that nulls give no cells.
    ds->AppendRecord({ 1, true, QByteArray("AB"), QStringLiteral("m1"), 7, qlonglong(1) << 40 });
    ds->AppendRecord({ 2, false, QByteArray("C"), QStringLiteral("m2"), -7, qlonglong(5) });
    ds->AppendRecord({ 3, true, QVariant(), QVariant(), QVariant(), QVariant() });
    ds->Fields(0)->SetDisplayLabel(QStringLiteral("番号"));
    ds->First();
    TDBFriendOfExcel f;
    f.SetTargetDataSet(ds.get());
    f.SetWorkFolder(m_dir.path());
    f.SetWorkFileType(wftSYLK);
    // Each run writes a new work file under the next free number and reads that one, so an earlier
    // result cannot be taken for the current one.
    const auto run = [&] {
        return Cells(f.ToWorkFile());
    };

    struct TCase
    {
        TColumnTitleType title;
        TBinaryExpressionMode mode;
        QStringList rows;
    };
    // The two settings are independent and are varied together to save runs. The bytes "AB" appear
    // as (Blob), as hex 4142, as base64 QUI= or as the text AB. ctBoth joins label and name with a
    // line break, but B has equal ones and shows a single "B".
    const TCase cases[] = {
        { ctDisplayLabel, bemNone,
            { "番号|B|BIN|MEMO|S|L", "1|True|(Blob)|m1|7|1099511627776", "2|False|(Blob)|m2|-7|5", "3|True" } },
        { ctFieldName, bemHex,
            { "ID|B|BIN|MEMO|S|L", "1|True|4142|m1|7|1099511627776", "2|False|43|m2|-7|5", "3|True" } },
        { ctBoth, bemBase64,
            { "番号\nID|B|BIN|MEMO|S|L", "1|True|QUI=|m1|7|1099511627776", "2|False|Qw==|m2|-7|5", "3|True" } },
        { ctNone, bemEncodingString, { "1|True|AB|m1|7|1099511627776", "2|False|C|m2|-7|5", "3|True" } },
    };
    for (const TCase &c : cases) {
        f.SetTitleType(c.title);
        f.SetBinaryExpressionMode(c.mode);
        // The title row counts as a row: three records give 4, and 3 with ctNone.
        EXPECT_EQ(f.GetRowCount(), c.title == ctNone ? 3 : 4);
        EXPECT_EQ(run(), c.rows) << int(c.title);
    }
    // Short integers and booleans are text, large integers numbers.
    f.SetTitleType(ctFieldName);
    EXPECT_EQ(f.GetColCount(), 6);
    // Arguments are column first, then row. With titles on, row 0 is the title row, so row 1 is
    // the first record.
    EXPECT_EQ(f.GetCellType(4, 1, f.GetCellValue(4, 1)), etString);
    EXPECT_EQ(f.GetCellType(1, 1, f.GetCellValue(1, 1)), etString);
    EXPECT_EQ(f.GetCellType(5, 1, f.GetCellValue(5, 1)), etInteger);
    // There are six columns, 0 to 5. A column outside them gives this text instead of an
    // exception.
    EXPECT_EQ(f.GetCellValue(9, 1).toString(), QStringLiteral("(Error)"));

    // A filter yields only the passing records, in order; hidden fields are
    // left out, and twins of one name each keep their own values.
    ds->SetOnFilterRecord([](const TDataSet &d) { return d.Fields(0)->AsInteger() != 2; });
    ds->SetFiltered(true);
    ds->Fields(2)->SetVisible(false);
    // MEMO now has the label of the field S. The run by field name must not notice, while the run
    // by label shows "S" twice.
    ds->Fields(3)->SetDisplayLabel(QStringLiteral("S"));
    EXPECT_EQ(run(), QStringList({ "ID|B|MEMO|S|L", "1|True|m1|7|1099511627776", "3|True" }));
    f.SetTitleType(ctDisplayLabel);
    EXPECT_EQ(run().first(), QStringLiteral("番号|B|S|S|L"));

    // Two visible fields of one name beside a hidden one.
    TMemDataSet twins;
    twins.AddFieldDef(QStringLiteral("A"), ftInteger);
    twins.AddFieldDef(QStringLiteral("H"), ftInteger);
    twins.AddFieldDef(QStringLiteral("A"), ftInteger);
    twins.CreateDataSet();
    twins.AppendRecord({ 1, 2, 3 });
    // Hiding the field between the twins tells the ways of finding a column apart: a lookup by
    // name would give "1|1", counting without regard to hidden fields "1|2", and the right fields
    // give "1|3".
    twins.Fields(1)->SetVisible(false);
    f.SetTargetDataSet(&twins);
    EXPECT_EQ(run(), QStringList({ "A|A", "1|3" }));

    // An empty data set still has its title row.
    auto empty = PeopleDataSet({});
    f.SetTargetDataSet(empty.get());
    EXPECT_EQ(run(), QStringList({ "ID|NAME|NOTE" }));
}

TEST_F(FriendOfExcelTest, TextGridSourceIsAllText)
{
    struct TGrid : IFExcelTextGrid
    {
        int ColCount() const override { return 3; }
        int RowCount() const override { return 4; }
        QString Cells(int c, int r) const override
        {
            // The text is column then row, so "10" is column 1 of row 0, and swapped arguments
            // would show. The empty cell sits between filled ones because an empty one at the end
            // of a row could vanish from the read-back.
            return r == 2 && c == 1 ? QString() : QStringLiteral("%1%2").arg(c).arg(r);
        }
    } grid;
    TFriendOfExcel f;
    f.SetTargetGrid(&grid);
    f.SetWorkFolder(m_dir.path());
    // The grid's first row is its own data: four rows go in and four come out, with no title row
    // added.
    EXPECT_EQ(Cells(f.ToWorkFile()), QStringList({ "00|10|20", "01|11|21", "02||22", "03|13|23" }));
    EXPECT_EQ(f.GetCellType(0, 0, f.GetCellValue(0, 0)), etString);
}

TEST_F(FriendOfExcelTest, MissingOrClosedDataSetWritesNothing)
{
    TDBFriendOfExcel f;
    f.SetWorkFolder(m_dir.path());
    // Returns an empty text if nothing is thrown, so a missing error fails the comparison.
    // Exceptions of other types pass through and fail the test.
    const auto message = [&] {
        try {
            f.ToWorkFile();
        } catch (const EDBFExcelError &e) {
            return e.Message();
        }
        return QString();
    };
    EXPECT_EQ(message(), QStringLiteral("データセットが指定されていません"));
    // Without CreateDataSet() the data set stays closed, which must be told apart from having
    // none.
    TMemDataSet closed;
    f.SetTargetDataSet(&closed);
    EXPECT_EQ(message(), QStringLiteral("データセットが開かれていません"));
    EXPECT_TRUE(Files().isEmpty());
}

// ---- Component ----

TEST_F(FriendOfExcelTest, NamesOptionsAndLetters)
{
    TDBFriendOfExcel f;
    f.SetSheetTitle(QStringLiteral("a:b/c[1]"));
    // The characters Excel forbids in sheet names become spaces, and the one from the closing
    // bracket is trimmed off the end.
    EXPECT_EQ(f.SheetTitle(), QStringLiteral("a b c 1"));
    f.SetSheetTitle(QStringLiteral("0123456789012345678901234567 9 abcdefghi"));
    // The cut at Excel's 31 characters falls right after the space behind the 9. Trimming comes
    // after the cut, so 30 characters remain.
    EXPECT_EQ(f.SheetTitle(), QStringLiteral("0123456789012345678901234567 9"));
    EXPECT_EQ(f.GetOptions(), TFExcelOptionSet({ eoAutoFilter, eoAutoFit, eoFirstRowBold, eoFirstRowIsRowTitle }));
    f.SetOptions({ eoPrintDate, eoPrintPage });
    EXPECT_EQ(f.HeaderRight(), QStringLiteral("&D &T"));
    EXPECT_EQ(f.FooterCenter(), QStringLiteral("&P / &N"));
    // The print options are not stored apart from the page texts: setting them writes the header
    // and footer, and reading them compares those texts. Another header text therefore drops
    // eoPrintDate, while the footer keeps eoPrintPage.
    f.SetHeaderRight(QStringLiteral("x"));
    EXPECT_EQ(f.GetOptions(), TFExcelOptionSet({ eoPrintPage }));
    EXPECT_EQ(f.FontName(), QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_EQ(f.OutputNullString(), QStringLiteral("\u200B\uFEFF(NULL)\uFEFF\u200B"));
    EXPECT_EQ(FExcelPaperSizeNames().size(), 119);
    EXPECT_EQ(FExcelPaperSizeNames()[9], QStringLiteral("epA4"));
    // The list is indexed by paper number and has gaps, so a caller has to expect an empty name.
    EXPECT_TRUE(FExcelPaperSizeNames()[92].isEmpty());
    // Column letters count from 1 and have no zero digit: 27 is 1 * 26 + 1, "AA", and 702 is 26 *
    // 26 + 26, "ZZ". Multiples of 26 such as 52 are the edge, where the remainder 0 must become Z
    // and the leading letter one less.
    const std::pair<int, const char *> letters[]
        = { { 1, "A" }, { 26, "Z" }, { 27, "AA" }, { 52, "AZ" }, { 53, "BA" }, { 702, "ZZ" } };
    for (const auto &[n, s] : letters)
        EXPECT_EQ(TCustomFriendOfExcel::ColumnLetters(n), QLatin1String(s)) << n;
    // Row first, then column, the reverse of GetCellValue().
    EXPECT_EQ(TCustomFriendOfExcel::CellAddress(12, 2), QStringLiteral("B12"));
}

// Returns the first data row, one further down if there is a title, and raises if the last row
// would pass 1048576. Ten rows from 1048567 end exactly there; a title pushes them to 1048577.
TEST_F(FriendOfExcelTest, SingleSheetRowLimit)
{
    EXPECT_EQ(TCustomFriendOfExcel::CheckSingleSheetRows(1, 10, true), 2);
    EXPECT_EQ(TCustomFriendOfExcel::CheckSingleSheetRows(1048567, 10, false), 1048567);
    const std::tuple<int, int, bool> tooMany[]
        = { { 1048576, 1, true }, { 1048568, 10, false }, { 1048567, 10, true } };
    for (const auto &[nRow, nRows, bTitle] : tooMany) {
        try {
            TCustomFriendOfExcel::CheckSingleSheetRows(nRow, nRows, bTitle);
            ADD_FAILURE() << nRow;
        } catch (const EFExcelError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Excelに出力する行が多すぎます"));
        }
    }
}

// ---- Workbooks ----

class FriendOfExcelBookTest : public FriendOfExcelTest
{
protected:
    // A column of numbers 1..n below a title "N" (row 1).
    std::unique_ptr<TMemDataSet> Numbers(int n, int nFields = 1)
    {
        auto ds = std::make_unique<TMemDataSet>();
        for (int i = 0; i < nFields; ++i)
            ds->AddFieldDef(QStringLiteral("N%1").arg(i), ftInteger);
        ds->CreateDataSet();
        for (int r = 1; r <= n; ++r) {
            QVariantList row;
            // Field i holds the record number plus 10 * i, so a value tells its place: 24 is
            // record 4 of field 2. Up to ten records no value occurs twice.
            for (int i = 0; i < nFields; ++i)
                row << r + 10 * i;
            ds->AppendRecord(row);
        }
        ds->First();
        return ds;
    }
    TXlsxReadBack Book(TDBFriendOfExcel &f, int nSheet = 1)
    {
        f.SetExcelFile(Path(QStringLiteral("out.xlsx")));
        // The third argument closes the workbook after saving, so it is complete on disk before
        // the read-back and is not opened on the desktop.
        f.ToExcelEx(true, false, true);
        TXlsxReadBack book(Path(QStringLiteral("out.xlsx")), nSheet);
        EXPECT_TRUE(book.bOk);
        return book;
    }
    // An absent cell gives an empty text here and in V(), the same as a blank one. Tests that need
    // a cell to be absent ask cells.contains().
    static QString F(const TXlsxReadBack &book, const char *pRef)
    {
        return book.cells.value(QLatin1String(pRef)).sFormula;
    }
    static QString V(const TXlsxReadBack &book, const char *pRef)
    {
        return book.cells.value(QLatin1String(pRef)).sValue;
    }
};

TEST_F(FriendOfExcelBookTest, StatisticsBlocks)
{
    auto ds = Numbers(10);
    auto f = Friend(ds.get());
    f->SetOptions({ eoDisplayMin, eoDisplayTotal, eoFirstRowIsRowTitle });
    TXlsxReadBack book = Book(*f);
    // The title and ten records fill rows 1 to 11, row 12 stays blank, and each statistic then
    // takes two rows: its name and below it the formula.
    EXPECT_EQ(V(book, "A13"), QStringLiteral("Min"));
    EXPECT_EQ(F(book, "A14"), QStringLiteral("MINA(A2:A11)"));
    EXPECT_EQ(V(book, "A14"), QStringLiteral("1"));
    EXPECT_EQ(V(book, "A15"), QStringLiteral("Total"));
    EXPECT_EQ(F(book, "A16"), QStringLiteral("SUM(A2:A11)"));
    EXPECT_EQ(V(book, "A16"), QStringLiteral("55"));
    EXPECT_TRUE(book.StyleOf(QStringLiteral("A14")).bItalic);
    EXPECT_EQ(book.printTitles, QStringList({ "Sheet1!$1:$1" }));

    // Without eoFirstRowIsRowTitle the title row belongs to the range, which then starts at A1.
    // MINA counts text as 0, so the minimum falls from 1 to 0.
    f->SetOptions({ eoDisplayMin, eoDisplayTotal });
    book = Book(*f);
    EXPECT_EQ(F(book, "A14"), QStringLiteral("MINA(A1:A11)"));
    EXPECT_EQ(V(book, "A14"), QStringLiteral("0")); // the title counts as 0
    EXPECT_TRUE(book.printTitles.isEmpty());

    f->SetOptions({ eoDisplayStdev });
    book = Book(*f);
    EXPECT_EQ(V(book, "A13"), QStringLiteral("Stdev"));
    EXPECT_EQ(F(book, "A14"), QStringLiteral("STDEV(A1:A11)"));
    EXPECT_FALSE(book.cells.contains(QStringLiteral("A15")));
    // STDEV skips text, so the title in A1 does not disturb it: the sample deviation of 1 to 10 is
    // the root of 82.5 / 9.
    EXPECT_NEAR(V(book, "A14").toDouble(), 3.0276503540974917, 1e-12);

    // Vertical: 3 fields of 4 records.
    auto three = Numbers(4, 3);
    f = Friend(three.get());
    // Fields become rows and records columns: titles in A, records in B to E, F blank, names of
    // the statistics in G and formulas in H. Title styles must follow to column A, which is why B1
    // and B3 are checked to be plain.
    f->SetColumnOrientation(fecoVertical);
    f->SetOptions({ eoDisplayMin, eoFirstRowIsRowTitle, eoFirstRowBold });
    f->SetHeaderColorIndex(6); // yellow in the default palette
    book = Book(*f);
    EXPECT_EQ(book.StyleOf(QStringLiteral("A3")).sFillColor, QStringLiteral("FFFFFF00"));
    EXPECT_TRUE(book.StyleOf(QStringLiteral("B3")).sFillColor.isEmpty());
    EXPECT_EQ(V(book, "A2"), QStringLiteral("N1"));
    EXPECT_EQ(V(book, "E3"), QStringLiteral("24"));
    EXPECT_TRUE(book.StyleOf(QStringLiteral("A3")).bBold);
    EXPECT_FALSE(book.StyleOf(QStringLiteral("B1")).bBold);
    EXPECT_EQ(V(book, "G1"), QStringLiteral("Min"));
    EXPECT_EQ(F(book, "H1"), QStringLiteral("MINA(B1:E1)"));
    EXPECT_EQ(F(book, "H2"), QStringLiteral("MINA(B2:E2)"));
    EXPECT_EQ(F(book, "H3"), QStringLiteral("MINA(B3:E3)"));
    EXPECT_EQ(V(book, "H3"), QStringLiteral("21"));
}

// Values a number or date cell would change go as their text: an integer
// past 15 digits, a decimal of more digits, a time stamp with microseconds.
// A text longer than a cell holds is cut with a marked end, told once.
TEST_F(FriendOfExcelBookTest, ValuesACellWouldChangeGoAsTextAndLongTextsAreCut)
{
    auto ds = std::make_unique<TMemDataSet>();
    ds->AddFieldDef(QStringLiteral("BIG"), ftLargeint);
    ds->AddFieldDef(QStringLiteral("SMALL"), ftLargeint);
    // Nine digits after the point, so the value below has 19 digits in total, more than a double
    // can hold.
    ds->AddFieldDef(QStringLiteral("DEC"), ftFMTBcd, 9);
    ds->AddFieldDef(QStringLiteral("TS"), ftDateTime);
    ds->AddFieldDef(QStringLiteral("LONG"), ftMemo);
    ds->CreateDataSet();
    TDateTime time = 0;
    ASSERT_TRUE(TryEncodeTimeMicro(3, 4, 5, 60007, time));
    // Two records with an overlong text, so that one message naming two cells differs from one
    // message per cell.
    for (int i = 0; i < 2; ++i) {
        ds->Append();
        ds->Fields(0)->SetAsLargeInt(12345678901234567);
        ds->Fields(1)->SetAsLargeInt(42);
        ds->Fields(2)->SetAsString(QStringLiteral("1234567890.123456789"));
        ds->Fields(3)->SetAsDateTime(ComposeDateTime(EncodeDate(2024, 1, 2), time));
        ds->Fields(4)->SetAsString(QString(40000, u'x'));
        ds->Post();
    }
    ds->First();
    auto f = Friend(ds.get());
    TXlsxReadBack book = Book(*f);
    // A number cell has no type, or "n".
    const auto isNumber = [&](const char *pRef) {
        const QString sType = book.cells.value(QLatin1String(pRef)).sType;
        return sType.isEmpty() || sType == QLatin1String("n");
    };
    EXPECT_FALSE(isNumber("A2"));
    EXPECT_EQ(V(book, "A2"), QStringLiteral("12345678901234567"));
    EXPECT_TRUE(isNumber("B2"));
    EXPECT_EQ(V(book, "B2"), QStringLiteral("42"));
    EXPECT_EQ(V(book, "C2"), QStringLiteral("1234567890.123456789"));
    // 60007 microseconds are .060007 seconds. The leading zero must survive, and rounding to
    // milliseconds would lose the final 7.
    EXPECT_TRUE(V(book, "D2").endsWith(QStringLiteral(" 03:04:05.060007"))) << V(book, "D2").toStdString();
    const QString sLong = V(book, "E2");
    // 32767 is Excel's limit for the text of a cell. The mark " ..." counts towards it, so 32763
    // characters of the value remain.
    EXPECT_EQ(sLong.size(), 32767);
    EXPECT_TRUE(sLong.endsWith(QStringLiteral("x ...")));
    const QStringList ssMessages = m_shell.MessageTexts();
    ASSERT_EQ(ssMessages.size(), 1) << ssMessages.join(u'|').toStdString();
    EXPECT_TRUE(ssMessages[0].contains(QStringLiteral("2 個のセル"))) << ssMessages[0].toStdString();
}

TEST_F(FriendOfExcelBookTest, DataTitleWidthsColoursFrameAndPageTexts)
{
    auto ds = Numbers(10);
    // Sixty wide letters ask for far more than the column may get, which tests the upper bound of
    // the automatic width below.
    ds->Fields(0)->SetDisplayLabel(QString(60, u'W'));
    auto f = Friend(ds.get());
    f->SetOptions({ eoAutoFilter, eoAutoFit, eoDisplayMin, eoFirstRowIsRowTitle, eoFirstRowBold, eoCellFrame,
        eoPrintDate, eoPrintPage });
    f->SetDataTitle(QStringLiteral("=not a formula"));
    f->SetHeaderColorUsing(true);
    f->SetHeaderColor(TColor(0x00ADE787));
    // With no font colour given, one is chosen to contrast with the fill: black on the light green
    // here, white on navy further down.
    f->SetHeaderFontColor(clNone);
    f->SetZoom(80);
    TXlsxReadBack book = Book(*f);
    EXPECT_EQ(V(book, "A1"), QStringLiteral("=not a formula"));
    EXPECT_TRUE(F(book, "A1").isEmpty());
    // The data title takes row 1 and moves the rest down by one: column titles in row 2, records
    // in 3 to 12, a blank row, the name in 14 and the formula in 15. The filter and the repeated
    // print row must move along.
    EXPECT_EQ(F(book, "A15"), QStringLiteral("MINA(A3:A12)"));
    EXPECT_EQ(book.sAutoFilter, QStringLiteral("A2:A12"));
    EXPECT_EQ(book.printTitles, QStringList({ "Sheet1!$2:$2" }));
    ASSERT_FALSE(book.widths.empty());
    EXPECT_LE(book.widths.front(), 32.0 + 0.72);
    const TXlsxReadBack::TStyle &title = book.StyleOf(QStringLiteral("A2"));
    EXPECT_TRUE(title.bBold);
    // TColor keeps blue in the high byte and red in the low one, so 0x00ADE787 becomes red 87,
    // green E7, blue AD.
    EXPECT_EQ(title.sFillColor, QStringLiteral("FF87E7AD"));
    EXPECT_EQ(title.sFontColor, QStringLiteral("FF000000"));
    // The outer frame is medium and inner lines are thin. The single column has outer edges on
    // both sides; the title row adds the top one and the last record the bottom one.
    EXPECT_EQ(title.sBorders, QStringLiteral("medium,medium,medium,thin"));
    EXPECT_EQ(book.StyleOf(QStringLiteral("A12")).sBorders, QStringLiteral("medium,medium,thin,medium"));
    EXPECT_EQ(book.sHeader, QStringLiteral("&R&D &T"));
    // The footer has no section code because text without one belongs to the centre.
    EXPECT_EQ(book.sFooter, QStringLiteral("&P / &N"));

    f->SetHeaderColor(clNavy);
    book = Book(*f);
    EXPECT_EQ(book.StyleOf(QStringLiteral("A2")).sFontColor, QStringLiteral("FFFFFFFF"));
    EXPECT_EQ(book.StyleOf(QStringLiteral("A2")).sFillColor, QStringLiteral("FF000080"));
}

// Work files are made first and combined afterwards, so the exporter's data set may change between
// them. The caller owns these files, unlike the one ToExcel() makes for itself.
TEST_F(FriendOfExcelBookTest, SeveralWorkFiles)
{
    auto ten = Numbers(10);
    auto five = Numbers(5);
    auto f = Friend(ten.get());
    f->SetExcelFile(Path(QStringLiteral("multi.xlsx")));
    QStringList files;
    for (TMemDataSet *ds : { ten.get(), five.get(), ten.get() }) {
        f->SetTargetDataSet(ds);
        files << f->ToWorkFile();
    }
    f->SetSheetTitle(QStringLiteral("Result"));
    f->MultiFilesToExcel_MultiSheet(files, nullptr, nullptr, true, false, true);
    EXPECT_EQ(TXlsxReadBack(Path(QStringLiteral("multi.xlsx"))).sheetNames,
        QStringList({ "Result", "Result_2", "Result_3" }));
    f->SetSheetTitle(QString());
    f->MultiFilesToExcel_MultiSheet(files, nullptr, nullptr, true, false, true);
    EXPECT_EQ(
        TXlsxReadBack(Path(QStringLiteral("multi.xlsx"))).sheetNames, QStringList({ "Sheet1", "Sheet2", "Sheet3" }));
    const QStringList names = { QStringLiteral("Sheet3"), QString(31, u'x'), QString(31, u'x') };
    f->MultiFilesToExcel_MultiSheet(files, nullptr, &names, true, false, true);
    // The second name is a duplicate of full length, so it is shortened to 27 characters to make
    // room for " (2)" within 31.
    EXPECT_EQ(TXlsxReadBack(Path(QStringLiteral("multi.xlsx"))).sheetNames,
        QStringList({ "Sheet3", QString(31, u'x'), QString(27, u'x') + " (2)" }));

    const QStringList titles = { QStringLiteral("first"), QStringLiteral("=1+1") };
    f->MultiFilesToExcel_SingleSheet(files.mid(0, 2), &titles, true, false, true);
    TXlsxReadBack book(Path(QStringLiteral("multi.xlsx")));
    EXPECT_EQ(book.sheetNames, QStringList({ "Sheet1" }));
    // Block titles go to column A and the data moves to B. The first block has its title in row 1,
    // N0 in row 2 and ten records down to row 12; after the blank row 13 the second starts at 14
    // and ends at 20.
    EXPECT_EQ(V(book, "A1"), QStringLiteral("first"));
    EXPECT_EQ(V(book, "B2"), QStringLiteral("N0"));
    EXPECT_EQ(V(book, "B12"), QStringLiteral("10"));
    EXPECT_FALSE(book.cells.contains(QStringLiteral("B13")));
    EXPECT_EQ(V(book, "A14"), QStringLiteral("=1+1"));
    EXPECT_TRUE(F(book, "A14").isEmpty());
    EXPECT_EQ(V(book, "B15"), QStringLiteral("N0"));
    EXPECT_EQ(V(book, "B20"), QStringLiteral("5"));
    for (const QString &sFile : files)
        EXPECT_TRUE(QFile::exists(sFile)); // the caller's
    EXPECT_TRUE(m_shell.DesktopOpenedFiles.empty());
}

TEST_F(FriendOfExcelBookTest, OpenedOnceUnlessClosed)
{
    auto ds = Numbers(3);
    auto f = Friend(ds.get());
    // A workbook that is closed at once is neither returned nor opened on the desktop.
    EXPECT_EQ(f->ToExcelEx(false, false, true), nullptr);
    EXPECT_TRUE(m_shell.DesktopOpenedFiles.empty());
    const std::shared_ptr<TXlsxWorkbook> book = f->ToExcel();
    ASSERT_TRUE(book);
    // Has to be an ASSERT, since the next line reads the first element.
    ASSERT_EQ(m_shell.DesktopOpenedFiles.size(), 1u);
    EXPECT_TRUE(TXlsxReadBack(m_shell.DesktopOpenedFiles[0]).bOk);
    EXPECT_EQ(Files(), QStringList({ "Book1.xlsx" })); // the work file is gone
    // The fourth argument turns off opening on the desktop even though the workbook is not closed,
    // so the count stays at 1.
    f->ToExcelEx(false, false, false, false);
    EXPECT_EQ(m_shell.DesktopOpenedFiles.size(), 1u);
}

TEST_F(FriendOfExcelBookTest, OfficeComputesTheStatistics)
{
    if (!HaveOffice())
        GTEST_SKIP() << "libreoffice is not installed";
    auto ds = Numbers(4, 2);
    auto f = Friend(ds.get());
    f->SetOptions(
        { eoDisplayMin, eoDisplayMax, eoDisplayAverage, eoDisplayStdev, eoDisplayTotal, eoFirstRowIsRowTitle });
    Book(*f);
    const QStringList csv = OfficeCsv(Path(QStringLiteral("out.xlsx")));
    // The first six lines are the titles, four records and the blank row, which comes as ",". The
    // second column is the first plus 10, so its deviation is the same and the other results
    // differ.
    EXPECT_EQ(csv.mid(6),
        QStringList({ "Min,", "1,11", "Max,", "4,14", "Average,", "2.5,12.5", "Stdev,",
            "1.29099444873581,1.29099444873581", "Total,", "10,50" }));
}

TEST_F(FriendOfExcelBookTest, BadFilesLeaveNothingAndRestoreTheDataSet)
{
    auto ds = Numbers(5);
    ds->Next();
    auto f = Friend(ds.get());
    const QString sMissing = Path(QStringLiteral("missing/"));
    f->SetWorkFolder(sMissing);
    try {
        f->ToExcel();
        ADD_FAILURE();
    } catch (const EFileError &e) {
        EXPECT_TRUE(e.Message().contains(sMissing)) << e.what();
    }
    f->SetWorkFolder(m_dir.path());
    // The work folder is good this time, so the failure comes from saving the workbook. The work
    // file made on the way must still be removed.
    f->SetExcelFile(Path(QStringLiteral("missing/out.xlsx")));
    try {
        f->ToExcelEx(true, false, true);
        ADD_FAILURE();
    } catch (const EFileError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("out.xlsx"))) << e.what();
    }
    EXPECT_TRUE(Files().isEmpty());
    // Both failures must leave the cursor on record 2 and the controls enabled, as after a
    // successful export.
    EXPECT_EQ(ds->RecNo(), 2);
    EXPECT_FALSE(ds->ControlsDisabled());

    // A file that does not exist and one with unusable content are reported by the same exception
    // type, with the path in the message.
    const QString sGarbage = WriteFile(QStringLiteral("TempData9.xml"), "not a work file");
    for (const QString &sWork : { Path(QStringLiteral("none.xml")), sGarbage }) {
        try {
            f->WorkToExcel(sWork, false, false, true);
            ADD_FAILURE();
        } catch (const EFileError &e) {
            EXPECT_TRUE(e.Message().contains(sWork)) << e.what();
        }
    }
    EXPECT_THROW(f->ToExcelEx(false, true, false), EFExcelError);
}

TEST_F(FriendOfExcelBookTest, CancelLeavesNoFile)
{
    auto ds = Numbers(300);
    auto f = Friend(ds.get());
    // Sleeping once per row stretches the 300 records to at least 1.2 seconds, so that the
    // interval callback gets its turn before the export ends.
    f->SetOnGetValue([](TCustomFriendOfExcel &, int X, int, QVariant &) {
        if (X == 0)
            QThread::msleep(4);
    });
    int nCalls = 0;
    f->SetOnIntervalCallback([&](QObject *, int, bool &bCancel) {
        ++nCalls;
        bCancel = true;
    });
    EXPECT_THROW(f->ToExcel(), EVelqAbort);
    // A cancel must stop the export at once: no second call, no file left in the folder, and
    // EVelqAbort reaches the caller.
    EXPECT_EQ(nCalls, 1);
    EXPECT_TRUE(Files().isEmpty());
    EXPECT_TRUE(m_shell.DesktopOpenedFiles.empty());
}

} // namespace
