/*
 * Exports data sets with TExcelExporter and reads the finished workbook back to compare cells,
 * styles, widths and the filter range. Most tests build a small set with Column() or
 * PeopleDataSet(), pass it to Export(), which checks that writing and reading succeeded, and then
 * look cells up by name. The others call Execute() directly, because they expect it to refuse,
 * throw or be cancelled; they check that no work file stays behind and that the data set keeps its
 * current record.
 */
#include "TransferFixture.h"
#include "support/XlsxReadBack.h"
#include "core/DateTimeUtils.h"
#include "core/VelqError.h"
#include "transfer/ExcelExporter.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <clocale>
#include <cmath>
#include <limits>

namespace {

using velqtest::TransferTest;
using velqtest::TXlsxReadBack;

class ExcelExporterTest : public TransferTest
{
protected:
    TXlsxReadBack Export(TDataSet &ds, TExcelExporter &exporter)
    {
        // The file name is fixed, so a second export in the same test replaces the first workbook.
        // The result read from the first one has to be kept by the caller.
        EXPECT_TRUE(exporter.Execute(&ds, Path(QStringLiteral("out.xlsx"))));
        TXlsxReadBack book(Path(QStringLiteral("out.xlsx")));
        EXPECT_TRUE(book.bOk);
        return book;
    }
    TXlsxReadBack Export(TDataSet &ds)
    {
        // A fresh exporter, so the workbook shows the default settings.
        TExcelExporter exporter;
        return Export(ds, exporter);
    }
    // Nothing but the files the test made itself: no work file left behind.
    QStringList Files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }

    // One column of the type holding the values, in order.
    static std::unique_ptr<TMemDataSet> Column(TFieldType type, const QVariantList &values, int nSize = 0)
    {
        auto ds = std::make_unique<TMemDataSet>();
        // The only field lands in column A: its name in A1, the first value in A2, the second in
        // A3.
        ds->AddFieldDef(QStringLiteral("V"), type, nSize);
        ds->CreateDataSet();
        for (const QVariant &v : values)
            ds->AppendRecord({ v });
        ds->First();
        return ds;
    }
};

TEST_F(ExcelExporterTest, IdNameSheetWithAndWithoutTitle)
{
    auto ds
        = PeopleDataSet({ { 1, QStringLiteral("a"), QVariant() }, { 2, QStringLiteral("b"), QStringLiteral("n") } });
    // The export starts while record 2 is current, yet both records must be written and record 2
    // must be current again afterwards.
    ds->Next();
    TXlsxReadBack book = Export(*ds);
    // One header row and two records in three columns. The filter range below covers the header
    // row only.
    EXPECT_EQ(book.sDimension, QStringLiteral("A1:C3"));
    EXPECT_EQ(book.sAutoFilter, QStringLiteral("A1:C1"));
    EXPECT_EQ(book.cells[QStringLiteral("A1")].sValue, QStringLiteral("ID"));
    // Styles are numbered in the workbook: 1 is the header style and 2, checked on C2, the style
    // of NULL cells.
    EXPECT_EQ(book.cells[QStringLiteral("A1")].nStyle, 1);
    EXPECT_EQ(book.cells[QStringLiteral("B1")].nStyle, 1);
    EXPECT_EQ(book.cells[QStringLiteral("A3")].sValue, QStringLiteral("2"));
    // An empty type means the cell has no type attribute, which a spreadsheet reads as a number.
    EXPECT_EQ(book.cells[QStringLiteral("A3")].sType, QString());
    EXPECT_EQ(book.cells[QStringLiteral("B3")].sValue, QStringLiteral("b"));
    EXPECT_EQ(book.cells[QStringLiteral("C2")].sValue, QStringLiteral("« NULL »"));
    EXPECT_EQ(book.cells[QStringLiteral("C2")].nStyle, 2);
    EXPECT_EQ(book.StyleOf(QStringLiteral("C2")).sFontColor, QStringLiteral("FFC0C0C0"));
    EXPECT_EQ(book.StyleOf(QStringLiteral("A1")).sFontColor, QStringLiteral("FF000000"));
    EXPECT_TRUE(book.StyleOf(QStringLiteral("A2")).bBorder);
    EXPECT_EQ(ds->RecNo(), 2);
    EXPECT_FALSE(ds->ControlsDisabled());

    TExcelExporter titled;
    titled.SetTitle(QStringLiteral("People"));
    book = Export(*ds, titled);
    // The title takes row 1 and pushes everything else down by one, so the header is now in row 2
    // and the second record in row 4.
    EXPECT_EQ(book.sDimension, QStringLiteral("A1:C4"));
    EXPECT_EQ(book.cells[QStringLiteral("A1")].sValue, QStringLiteral("People"));
    EXPECT_FALSE(book.StyleOf(QStringLiteral("A1")).bBorder);
    EXPECT_EQ(book.cells[QStringLiteral("A2")].sValue, QStringLiteral("ID"));
    EXPECT_EQ(book.cells[QStringLiteral("A2")].nStyle, 1);
    EXPECT_EQ(book.sAutoFilter, QStringLiteral("A2:C2"));
    EXPECT_EQ(book.cells[QStringLiteral("B4")].sValue, QStringLiteral("b"));
}

TEST_F(ExcelExporterTest, ColumnLettersAndWidths)
{
    // Indexes count from 0. There is no letter for zero, so after Z (25) comes AA (26), and 52
    // gives BA. CellName() takes the row first: row 9, column 52 is BA10. XFD, index 16383, is the
    // last column a sheet can have.
    EXPECT_EQ(TExcelExporter::ColumnLetters(0), QStringLiteral("A"));
    EXPECT_EQ(TExcelExporter::ColumnLetters(25), QStringLiteral("Z"));
    EXPECT_EQ(TExcelExporter::CellName(0, 26), QStringLiteral("AA1"));
    EXPECT_EQ(TExcelExporter::CellName(9, 52), QStringLiteral("BA10"));
    EXPECT_EQ(TExcelExporter::ColumnLetters(16383), QStringLiteral("XFD"));

    auto ds = std::make_unique<TMemDataSet>();
    // 53 columns reach past AZ into BA, so cell names with two different first letters are written
    // and read back.
    for (int i = 1; i <= 53; ++i)
        ds->AddFieldDef(QStringLiteral("C%1").arg(i), ftInteger);
    ds->CreateDataSet();
    // The label has 19 characters, far more than the column's one-digit value, so the label
    // decides the width. The second column gets its width from the display width of 30.
    ds->Fields(0)->SetDisplayLabel(QStringLiteral("a rather long label"));
    ds->Fields(1)->SetDisplayWidth(30);
    QVariantList row;
    for (int i = 1; i <= 53; ++i)
        row << i;
    ds->AppendRecord(row);
    TXlsxReadBack book = Export(*ds);
    EXPECT_EQ(book.sDimension, QStringLiteral("A1:BA2"));
    EXPECT_EQ(book.cells[QStringLiteral("AA1")].sValue, QStringLiteral("C27"));
    EXPECT_EQ(book.cells[QStringLiteral("BA2")].sValue, QStringLiteral("53"));
    // The loop of checks below would read past the end if fewer widths came back, so this has to
    // stop the test.
    ASSERT_EQ(book.widths.size(), 53u);
    // Widths in characters as the sheet shows them; the file adds the cell
    // padding.
    EXPECT_NEAR(book.widths[0], 19.5, 1);
    EXPECT_NEAR(book.widths[1], 30.5, 1);
}

TEST_F(ExcelExporterTest, CellsByType)
{
    // An empty sType expects a number cell. An empty sValue leaves the value uncompared, and only
    // the type and the number format are checked.
    struct TCase
    {
        TFieldType type;
        QVariant value;
        QString sType;
        QString sValue;
        QString sNumFmt;
    };
    // A date is stored as a serial number that starts with 1 on 1900-01-01. The day before has
    // none and is written as text. 1900-03-01 is 61 and not 60, because Excel counts a 29 February
    // 1900 that never existed. Noon adds half a day, which gives 45418.5 for 2024-05-06.
    const QString date = QStringLiteral("yyyy/mm/dd");
    // Excel keeps 15 significant digits, so a number that needs more is written as text to lose
    // nothing: 123456789012345 stays a number, while 0.30000000000000004 and the 19-digit integer
    // become text. Trailing zeros do not count, so 1234.5600 is stored as 1234.56. NaN and
    // infinity have no number form in a sheet and become text as well.
    const std::vector<TCase> cases = {
        { ftDate, QDate(1899, 12, 31), QStringLiteral("inlineStr"), QString(), QStringLiteral("@") },
        { ftDate, QDate(1900, 1, 1), QString(), QStringLiteral("1"), date },
        { ftDate, QDate(1900, 3, 1), QString(), QStringLiteral("61"), date },
        { ftDateTime, QDateTime(QDate(2024, 5, 6), QTime(12, 0)), QString(), QStringLiteral("45418.5"),
            date + QStringLiteral(" hh:mm:ss") },
        { ftDateTime, QDateTime(QDate(2024, 5, 6), QTime(0, 0, 0, 250)), QString(), QString(),
            date + QStringLiteral(" hh:mm:ss.000") },
        { ftTime, QTime(6, 0, 0, 250), QString(), QString(), QStringLiteral("hh:mm:ss.000") },
        { ftTime, QTime(18, 0), QString(), QStringLiteral("0.75"), QStringLiteral("hh:mm:ss") },
        { ftBoolean, true, QStringLiteral("b"), QStringLiteral("1"), QStringLiteral("General") },
        { ftString, QStringLiteral("a&<b\"'"), QStringLiteral("inlineStr"), QStringLiteral("a&<b\"'"),
            QStringLiteral("General") },
        { ftFloat, 1234.5, QString(), QStringLiteral("1234.5"), QStringLiteral("General") },
        { ftFloat, std::numeric_limits<double>::quiet_NaN(), QStringLiteral("inlineStr"), QStringLiteral("NaN"),
            QStringLiteral("General") },
        { ftFloat, -std::numeric_limits<double>::infinity(), QStringLiteral("inlineStr"), QStringLiteral("-Infinity"),
            QStringLiteral("General") },
        { ftFloat, 0.1 + 0.2, QStringLiteral("inlineStr"), QStringLiteral("0.30000000000000004"),
            QStringLiteral("General") },
        { ftLargeint, qint64(123456789012345), QString(), QStringLiteral("123456789012345"),
            QStringLiteral("General") },
        { ftLargeint, qint64(1234567890123456789), QStringLiteral("inlineStr"), QStringLiteral("1234567890123456789"),
            QStringLiteral("General") },
        { ftLargeUint, QStringLiteral("123456789012345"), QString(), QStringLiteral("123456789012345"),
            QStringLiteral("General") },
        { ftLargeUint, QStringLiteral("18446744073709551615"), QStringLiteral("inlineStr"),
            QStringLiteral("18446744073709551615"), QStringLiteral("General") },
        { ftFMTBcd, QStringLiteral("1234.5600"), QString(), QStringLiteral("1234.56"), QStringLiteral("General") },
        { ftFMTBcd, QStringLiteral("12345678901234.5678"), QStringLiteral("inlineStr"),
            QStringLiteral("12345678901234.5678"), QStringLiteral("General") },
        { ftVarBytes, QByteArray("\x01\xAB", 2), QStringLiteral("inlineStr"), QStringLiteral("01AB"),
            QStringLiteral("General") },
    };
    for (const TCase &c : cases) {
        // The loop checks many cases with the same lines, so a failure has to name the type and
        // value it belongs to.
        SCOPED_TRACE(FieldTypeEnumName(c.type).toStdString() + " " + c.value.toString().toStdString());
        // For the ftFMTBcd cases the size is the number of decimals, matching the four in their
        // texts.
        auto ds = Column(c.type, { c.value }, c.type == ftFMTBcd ? 4 : 0);
        TXlsxReadBack book = Export(*ds);
        const TXlsxReadBack::TCell cell = book.cells[QStringLiteral("A2")];
        EXPECT_EQ(cell.sType, c.sType);
        // A quarter of a second is a long fraction of a day, so those cases name no value; the
        // .000 in the format shows that the milliseconds were noticed.
        if (!c.sValue.isEmpty()) {
            EXPECT_EQ(cell.sValue, c.sValue);
        }
        EXPECT_EQ(book.StyleOf(QStringLiteral("A2")).sNumFmt, c.sNumFmt);
    }
}

// Columns whose values are read straight from the records write the very
// cells the field's readers give, including the values those ways hand back
// to the readers.
TEST_F(ExcelExporterTest, QuickColumnsWriteTheCellsOfTheFieldReaders)
{
    // One column of the wide table: its type, its values from the first record down, and the size
    // and precision of its field.
    struct TColumn
    {
        TFieldType type;
        QVariantList values;
        int nSize = 0;
        int nPrecision = 0;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Bytes that cannot be decoded as UTF-8: two that never occur in it and, at the end, a lead
    // byte without its continuation. The length is given explicitly to the constructor.
    const QByteArray invalidUtf8("\xFF\xFEx\xC3", 4);
    // The values sit on the edges where a quick path could differ from the field's readers: the
    // step from 15 to 16 digits (999999999999999 and 1000000000000000), negative zero, the
    // smallest double, BCD texts with an exponent or trailing zeros, dates around the first serial
    // number, and the infinity dates. The memo texts have exactly 32767 characters, the most a
    // cell holds, but about twice as many UTF-8 bytes, so counting bytes instead of characters
    // would reject them.
    const std::vector<TColumn> columns = {
        { ftInteger, { 0, -5, 2147483647, QVariant() } },
        { ftSmallint, { 7, -32768 } },
        { ftLargeint,
            { qint64(123456789012345), qint64(-999999999999999), qint64(1000000000000000),
                qint64(-1234567890123456789) } },
        { ftLargeUint,
            { QVariant(999999999999999ULL), QVariant(1000000000000000ULL), QVariant(~0ULL), QVariant(0ULL) } },
        { ftFloat, { 1234.5, 0.1 + 0.2, nan, -inf, -0.0, 1e300, 5e-324 } },
        { ftFMTBcd,
            { QStringLiteral("1234.5600"), QStringLiteral("-0.0500"), QStringLiteral("0"), QStringLiteral("-0.0000"),
                QStringLiteral("12345678901.2345"), QStringLiteral("99999999999.9999"), QStringLiteral("-7") },
            4, 20 },
        { ftBCD,
            { QStringLiteral("0.000000000000001234"), QStringLiteral("1.5E+20"), QStringLiteral("123456789012345"),
                QStringLiteral("1234567890123456"), QStringLiteral("0.1"), QStringLiteral("-100.500") } },
        { ftCurrency, { 12.34, -0.5 } },
        { ftBoolean, { true, false } },
        { ftDate, { QDate(1899, 12, 31), QDate(1900, 1, 1), QDate(1900, 2, 28), QDate(1900, 3, 1), kInfinityDateTime } },
        { ftTime, { QTime(6, 0, 0, 250), QTime(18, 0), QTime(0, 0) } },
        { ftDateTime,
            { QDateTime(QDate(2024, 5, 6), QTime(12, 0)), QDateTime(QDate(2024, 5, 6), QTime(0, 0, 0, 250)),
                QDateTime(QDate(1899, 12, 30), QTime(6, 0)), kNegInfinityDateTime, kInfinityDateTime } },
        { ftTimeStamp, { QDateTime(QDate(2024, 5, 6), QTime(12, 0, 1)) } },
        { ftString,
            { QStringLiteral("a&<b\"'"), QStringLiteral("日本語"), invalidUtf8, QString(),
                QStringLiteral("\uFEFFbom"), QStringLiteral("tab\tand\x01") },
            40 },
        { ftWideMemo,
            { QString(32767, u'é'), QStringLiteral("line\r\nbreak"), QString(16384, u'x') + QString(16383, u'日') } },
        { ftVarBytes, { QByteArray("\x01\xAB", 2), QByteArray(), QByteArray("\0\xFF", 2) }, 8 },
    };
    auto ds = std::make_unique<TMemDataSet>();
    size_t nRows = 0;
    for (size_t c = 0; c < columns.size(); ++c) {
        TFieldDef def;
        def.sName = QStringLiteral("C%1").arg(c);
        def.nDataType = columns[c].type;
        def.nSize = columns[c].nSize;
        def.nPrecision = columns[c].nPrecision;
        ds->AddFieldDef(def);
        // The table gets as many records as the longest list, which is seven.
        nRows = std::max(nRows, size_t(columns[c].values.size()));
    }
    ds->CreateDataSet();
    for (size_t r = 0; r < nRows; ++r) {
        QVariantList row;
        for (const TColumn &column : columns)
            row << column.values.value(qsizetype(r));
        ds->AppendRecord(row);
    }

    TExcelExporter quick;
    const TXlsxReadBack written = Export(*ds, quick);
    TExcelExporter fieldCells;
    // Makes this exporter go through the field's readers for every cell; its workbook is the
    // reference for the quick one.
    fieldCells.SetFieldCellsForTest(true);
    const TXlsxReadBack expected = Export(*ds, fieldCells);
    // Different keys would make the loop compare against cells that were never written, so the
    // test stops here.
    ASSERT_EQ(written.cells.keys(), expected.cells.keys());
    // NULL cells are written too, so the grid is full: (7 + 1) rows of 16 columns give 128 cells.
    EXPECT_EQ(written.cells.size(), qsizetype((nRows + 1) * columns.size()));
    for (auto it = expected.cells.begin(); it != expected.cells.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const TXlsxReadBack::TCell &cell = written.cells[it.key()];
        EXPECT_EQ(cell.sType, it->sType);
        EXPECT_EQ(cell.sValue, it->sValue);
        EXPECT_EQ(cell.nStyle, it->nStyle);
    }
    // Equal style numbers on the cells could still hide an extra, unused style in one workbook.
    EXPECT_EQ(written.styles.size(), expected.styles.size());
}

TEST_F(ExcelExporterTest, NullsShareTheNullStyle)
{
    // The value between the two NULLs takes A3, which is why A2 and A4 are checked.
    auto ds = Column(ftInteger, { QVariant(), 5, QVariant() });
    TExcelExporter exporter;
    exporter.SetNullText(QStringLiteral("(null)"));
    exporter.SetNullFontColor(clRed);
    TXlsxReadBack book = Export(*ds, exporter);
    for (const char *ref : { "A2", "A4" }) {
        EXPECT_EQ(book.cells[QLatin1String(ref)].sValue, QStringLiteral("(null)"));
        // The colour is stored as alpha, red, green, blue, so clRed reads FFFF0000.
        EXPECT_EQ(book.StyleOf(QLatin1String(ref)).sFontColor, QStringLiteral("FFFF0000"));
    }
}

TEST_F(ExcelExporterTest, BordersFilterAndHeaderColours)
{
    auto ds = Column(ftInteger, { 1 });
    TExcelExporter exporter;
    exporter.SetUseBorders(false);
    exporter.SetUseFilter(false);
    exporter.SetHeaderBackgroundColor(clNavy);
    // clNone leaves the choice to the exporter, which takes white on navy and, in the second
    // export, black on yellow.
    exporter.SetHeaderFontColor(clNone);
    TXlsxReadBack book = Export(*ds, exporter);
    EXPECT_TRUE(book.sAutoFilter.isEmpty());
    EXPECT_FALSE(book.StyleOf(QStringLiteral("A1")).bBorder);
    EXPECT_FALSE(book.StyleOf(QStringLiteral("A2")).bBorder);
    EXPECT_EQ(book.StyleOf(QStringLiteral("A1")).sFontColor, QStringLiteral("FFFFFFFF"));

    // The same exporter runs again, so the header colour must be worked out for each export and
    // not kept from the last one.
    exporter.SetHeaderBackgroundColor(clYellow);
    book = Export(*ds, exporter);
    EXPECT_EQ(book.StyleOf(QStringLiteral("A1")).sFontColor, QStringLiteral("FF000000"));
}

// A German desktop writes "1,5" through the C library; the package must not.
TEST_F(ExcelExporterTest, DecimalPointUnderADecimalCommaLocale)
{
    const QString sLocales = Path(QStringLiteral("locales"));
    QProcess localedef;
    localedef.start(QStringLiteral("localedef"),
        { QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"), QStringLiteral("UTF-8"),
            sLocales + QStringLiteral("/de_DE.UTF-8") });
    QDir().mkpath(sLocales);
    // False also when localedef cannot be started, so a machine without it skips the test instead
    // of failing.
    if (!localedef.waitForFinished(60000) || localedef.exitCode() != 0)
        GTEST_SKIP() << "no de_DE locale can be built here";
    const QByteArray savedPath = qgetenv("LOCPATH");
    // setlocale() returns a pointer to storage that a later call may overwrite, so the name is
    // copied into a string before the locale changes.
    const std::string savedLocale = std::setlocale(LC_ALL, nullptr);
    // LOCPATH makes the C library look in the test's own folder, so the locale need not be
    // installed on the system.
    qputenv("LOCPATH", QFile::encodeName(sLocales));
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    UseLocale(QStringLiteral("de_DE"));

    auto ds = Column(ftFloat, { 1.5 });
    // Column widths are written as fractions, so the width is another number that a decimal comma
    // could spoil.
    ds->Fields(0)->SetDisplayWidth(3);
    TExcelExporter exporter;
    // The half point puts a fraction into the font size as well; an integer would not show the
    // locale's influence.
    exporter.SetFontSize(10.5f);
    TXlsxReadBack book = Export(*ds, exporter);
    // The C locale belongs to the whole process. It is put back before the checks, because a
    // failing ASSERT leaves the test at once and would hand the German locale to the tests after
    // it.
    std::setlocale(LC_ALL, savedLocale.c_str());
    // A null value means LOCPATH was not set, and then it has to be removed rather than set to an
    // empty text.
    savedPath.isNull() ? qunsetenv("LOCPATH") : qputenv("LOCPATH", savedPath);

    EXPECT_EQ(book.cells[QStringLiteral("A2")].sValue, QStringLiteral("1.5"));
    ASSERT_EQ(book.widths.size(), 1u);
    EXPECT_NEAR(book.widths[0], 3.5, 1);
}

TEST_F(ExcelExporterTest, LimitsStopWithNoFile)
{
    const auto openFiles = [] {
        // Linux lists the process's open descriptors in this folder. The count is taken before and
        // after the failing exports.
        return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System).size();
    };
    const qsizetype nOpenBefore = openFiles();
    // The second text is one character over the limit of 32,767. It is in the second record, so
    // the message must name A3, and the export fails after it has already written cells.
    auto longText = Column(ftMemo, { QStringLiteral("ok"), QString(32768, u'x') });
    try {
        TExcelExporter().Execute(longText.get(), Path(QStringLiteral("long.xlsx")));
        FAIL() << "no error";
    } catch (const EFileError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("32,767"))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("A3"))) << e.Message().toStdString();
    }
    // An exception must leave the data set as a normal end does: on its old record and with its
    // controls enabled.
    EXPECT_EQ(longText->RecNo(), 1);
    EXPECT_FALSE(longText->ControlsDisabled());

    auto wide = std::make_unique<TMemDataSet>();
    // One column more than the 16,384 a sheet has. XFD is the last valid one, so the error names
    // XFE1, a header cell; no record is needed to reach the limit.
    for (int i = 0; i < 16385; ++i)
        wide->AddFieldDef(QStringLiteral("C%1").arg(i), ftInteger);
    wide->CreateDataSet();
    try {
        TExcelExporter().Execute(wide.get(), Path(QStringLiteral("wide.xlsx")));
        FAIL() << "no error";
    } catch (const EFileError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("16,384"))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("XFE1"))) << e.Message().toStdString();
    }
    // Neither the two targets nor any hidden work file may remain in the test's folder.
    EXPECT_TRUE(Files().isEmpty()) << Files().join(u' ').toStdString();
    EXPECT_EQ(openFiles(), nOpenBefore); // the library's work files are closed too
}

TEST_F(ExcelExporterTest, NothingToWriteAndUnwritableTarget)
{
    TExcelExporter exporter;
    // Having nothing to export is not an error: a null pointer and a set that was never created
    // both return false, and no file appears.
    EXPECT_FALSE(exporter.Execute(nullptr, Path(QStringLiteral("a.xlsx"))));
    TMemDataSet empty;
    EXPECT_FALSE(exporter.Execute(&empty, Path(QStringLiteral("a.xlsx"))));
    EXPECT_TRUE(Files().isEmpty());

    auto ds = PeopleDataSet({ { 1, QStringLiteral("a"), QVariant() }, { 2, QStringLiteral("b"), QVariant() } });
    // Moves to record 2, so that the check at the end can tell a restored position from a simple
    // return to the start.
    ds->Last();
    // The folder "missing" is never created, so the file cannot be written. The message must name
    // the full target path.
    const QString sTarget = Path(QStringLiteral("missing/out.xlsx"));
    try {
        exporter.Execute(ds.get(), sTarget);
        FAIL() << "no error";
    } catch (const EFileError &e) {
        EXPECT_TRUE(e.Message().contains(sTarget)) << e.Message().toStdString();
    }
    EXPECT_EQ(ds->RecNo(), 2);
    EXPECT_FALSE(ds->ControlsDisabled());
}

TEST_F(ExcelExporterTest, CancelLeavesNoFileAndKeepsAnEarlierOne)
{
    // A workbook from an earlier export stands at the target. It must survive a cancelled run, so
    // the target may be replaced only once the new file is complete.
    QFile earlier(Path(QStringLiteral("out.xlsx")));
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();
    auto ds = SlowDataSet(400, 3);
    int nCalls = 0;
    const bool bWritten
        = TExcelExporter().Execute(ds.get(), Path(QStringLiteral("out.xlsx")), [&](QObject *, int, bool &bCancel) {
              ++nCalls;
              // Setting the flag in the first call asks the export to stop. The count of 1 further
              // down shows that the callback is not called again after that.
              bCancel = true;
          });
    EXPECT_FALSE(bWritten);
    EXPECT_EQ(nCalls, 1);
    EXPECT_EQ(ReadBytes(Path(QStringLiteral("out.xlsx"))), QByteArray("earlier"));
    // Files() lists hidden files too, so a leftover work file would show up next to the earlier
    // one.
    EXPECT_EQ(Files(), QStringList { QStringLiteral("out.xlsx") });
}

// The office suite opens the workbook and sees the same table.
TEST_F(ExcelExporterTest, OfficeSuiteReadsItBack)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "no soffice";
    auto ds = PeopleDataSet(
        { { 1, QStringLiteral("a&<b"), QVariant() }, { 2, QStringLiteral("x, y"), QStringLiteral("n") } });
    TExcelExporter exporter;
    exporter.SetNullText(QStringLiteral("NULL"));
    // Export() checks the file with the test's own reader first, so a failure further down
    // concerns what the office suite makes of it.
    Export(*ds, exporter);
    QProcess office;
    office.setWorkingDirectory(m_dir.path());
    // The profile lies in the test's folder, so the run neither changes the user's settings nor
    // gets handed over to an office that is already open. The format csv turns the sheet into text
    // that can be compared.
    office.start(soffice,
        { QStringLiteral("-env:UserInstallation=file://") + Path(QStringLiteral("profile")),
            QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("csv"),
            QStringLiteral("--outdir"), m_dir.path(), Path(QStringLiteral("out.xlsx")) });
    // The first start has to build the profile, hence the long limit. Without a finished run there
    // is no CSV to read, so the test stops here.
    ASSERT_TRUE(office.waitForFinished(120000)) << "soffice did not finish";
    // The CSV shows the values as the suite understood them: a&<b has lost its XML escaping, and
    // "x, y" is quoted because of its comma. Carriage returns are removed so that the line ending
    // does not matter.
    EXPECT_EQ(QString::fromUtf8(ReadBytes(Path(QStringLiteral("out.csv")))).remove(u'\r'),
        QStringLiteral("ID,NAME,NOTE\n1,a&<b,NULL\n2,\"x, y\",n\n"));
}

} // namespace
