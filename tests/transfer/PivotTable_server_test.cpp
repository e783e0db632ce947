/*
 * Builds cross-tab sheets from a small sales table and compares them with sums and deviations
 * worked out in plain C++. The fixture loads kSales into a SQLite table, opens it as a result set
 * and hands that to TDBFriendOfExcel; the finished workbook reaches a fake shell, which records
 * its path. Tests take the path from there and read the cells back, and one workbook is also
 * converted by LibreOffice where that is installed. The rest covers empty choices, refused ones
 * and the parsing of value entries.
 */
#include "TransferServerFixture.h"
#include "core/DataSet.h"
#include "support/FakeShellServices.h"
#include "support/XlsxReadBack.h"
#include "transfer/DBFriendOfExcel.h"
#include "transfer/PivotTable.h"
#include "transfer/XlsxWorkbook.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <map>

namespace {

using velqtest::TXlsxReadBack;

struct TSale
{
    const char *pszRegion;
    const char *pszProduct;
    int nMonth;
    double dAmount;
};
// Two regions by three months, two sales each.
constexpr TSale kSales[] = { { "West", "pen", 2, 12.5 }, { "East", "ink", 1, 10 }, { "East", "pen", 1, 14 },
    { "West", "ink", 1, 7 }, { "West", "pen", 1, 9.25 }, { "East", "ink", 2, 3 }, { "East", "pen", 2, 8 },
    { "West", "ink", 2, 1 }, { "East", "ink", 3, 20 }, { "East", "pen", 3, 21.5 }, { "West", "ink", 3, 4 },
    { "West", "pen", 3, 6 } };

// Sum and sample deviation of the amounts a group holds, computed plainly.
struct TGroup
{
    std::vector<double> values;
    double Sum() const
    {
        double d = 0;
        for (double v : values)
            d += v;
        return d;
    }
    // Divides by n - 1, so a group needs at least two values; a single one would give 0/0. Each
    // region and month in kSales has two. For East in month 1, 10 and 14 have mean 12 and squares
    // 4 + 4 = 8, so the result is the root of 8/1, about 2.83.
    double Stdev() const
    {
        const double mean = Sum() / double(values.size());
        double d = 0;
        for (double v : values)
            d += (v - mean) * (v - mean);
        return std::sqrt(d / double(values.size() - 1));
    }
};

class PivotTableTest : public velqtest::TransferServerTest
{
protected:
    void SetUp() override
    {
        TransferServerTest::SetUp();
        ConnectSqlite();
        m_sTable = NewTable(QStringLiteral("Region varchar(10), Product varchar(10), Month int, Amount double"),
            QStringLiteral("sales_"));
        // The rows go in before the result set is opened below, so that it sees all twelve.
        // QString's arg writes doubles with a decimal point whatever the locale, which SQL needs.
        for (const TSale &sale : kSales)
            m_connection->ExecuteSQL(QStringLiteral("insert into %1 values ('%2', '%3', %4, %5)")
                    .arg(m_sTable, QLatin1String(sale.pszRegion), QLatin1String(sale.pszProduct))
                    .arg(sale.nMonth)
                    .arg(sale.dAmount));
        m_DataSet = m_connection->CreateResultSet(QStringLiteral("select * from ") + m_sTable);
        m_Excel.SetTargetDataSet(m_DataSet.get());
        m_Excel.SetWorkFolder(m_dir.path());
    }
    // The workbook shown for the user; exactly one.
    QString Shown() const
    {
        EXPECT_EQ(m_shell.DesktopOpenedFiles.size(), 1u);
        return m_shell.DesktopOpenedFiles.empty() ? QString() : m_shell.DesktopOpenedFiles.back();
    }
    // A cell counts as a number only if its type is absent or "n", so digits stored as text fail.
    // A missing cell fails as well, because its empty value doesn't convert.
    static double Number(const TXlsxReadBack &Book, const QString &sRef)
    {
        const TXlsxReadBack::TCell cell = Book.cells.value(sRef);
        bool bNumber = false;
        const double d = cell.sValue.toDouble(&bNumber);
        EXPECT_TRUE(bNumber && (cell.sType.isEmpty() || cell.sType == QLatin1String("n")))
            << sRef.toStdString() << " " << cell.sType.toStdString() << " " << cell.sValue.toStdString();
        return d;
    }

    TFakeShellServices m_shell;
    QString m_sTable;
    // Declared before m_Excel, which gets its raw pointer, so that the data set is destroyed after
    // its user.
    std::unique_ptr<TDataSet> m_DataSet;
    TDBFriendOfExcel m_Excel;
};

// Regions down, months across, the sum and the deviation of each group as a
// plain computation gives them, with the totals of both directions; the same
// below a data title and with the month given twice; LibreOffice sees the
// same table.
TEST_F(PivotTableTest, RegionsByMonthsMatchAPlainComputation)
{
    // The null region name stands for all regions, so each sale lands in four groups. West, month
    // 2, 12.5 goes to West/2, West/0, all/2 and all/0, which gives the totals of both directions
    // without separate code.
    std::map<QString, std::map<int, TGroup>> groups; // region -> month (0: all) -> amounts
    for (const TSale &sale : kSales)
        for (const QString &sRegion : { QString::fromLatin1(sale.pszRegion), QString() })
            for (int nMonth : { sale.nMonth, 0 })
                groups[sRegion][nMonth].values.push_back(sale.dAmount);

    for (const QString &sDataTitle : { QString(), QStringLiteral("売上") }) {
        SCOPED_TRACE(sDataTitle.toStdString());
        // Drops the path from the previous pass; otherwise Shown would find two files.
        m_shell.DesktopOpenedFiles.clear();
        m_Excel.SetDataTitle(sDataTitle);
        // A field given twice (in any case) counts once.
        const QStringList ssColumns = sDataTitle.isEmpty() ? QStringList { QStringLiteral("Month") }
                                                           : QStringList { QStringLiteral("Month"), QStringLiteral("month") };
        ExcelPivotTableOutput(m_Excel, ssColumns, { QStringLiteral("Region") },
            { QStringLiteral("Amount:SUM"), QStringLiteral("Amount:STDEV") });
        const TXlsxReadBack book(Shown(), 1);
        ASSERT_TRUE(book.bOk);
        EXPECT_EQ(book.sheetNames, (QStringList { QStringLiteral("クロス集計"), QStringLiteral("Sheet1") }));
        // The table starts at row 3: the column field's name is in A3, the headings are in row 4,
        // East and West in rows 5 and 6, and the totals in row 7.
        EXPECT_EQ(book.cells.value(QStringLiteral("A3")).sValue, QStringLiteral("Month"));
        EXPECT_FALSE(book.cells.contains(QStringLiteral("A1")));
        EXPECT_EQ(book.cells.value(QStringLiteral("A4")).sValue, QStringLiteral("Region"));
        EXPECT_EQ(book.cells.value(QStringLiteral("B4")).sValue, QStringLiteral("Amount:合計"));
        EXPECT_EQ(book.cells.value(QStringLiteral("C4")).sValue, QStringLiteral("Amount:標準偏差"));
        // Three months with two values each fill B to G, so the totals across start at H.
        EXPECT_EQ(book.cells.value(QStringLiteral("H3")).sValue, QStringLiteral("総計"));
        EXPECT_EQ(book.cells.value(QStringLiteral("A7")).sValue, QStringLiteral("総計"));
        // Both lists follow the order on the sheet and end with the key of the totals, which lets
        // one pair of loops check regions, months and totals alike.
        const QStringList ssRegions { QStringLiteral("East"), QStringLiteral("West"), QString() };
        const QList<int> months { 1, 2, 3, 0 };
        for (int r = 0; r < ssRegions.size(); ++r) {
            if (!ssRegions[r].isEmpty()) {
                EXPECT_EQ(book.cells.value(QStringLiteral("A%1").arg(5 + r)).sValue, ssRegions[r]);
            }
            for (int m = 0; m < months.size(); ++m) {
                const TGroup &group = groups[ssRegions[r]][months[m]];
                // Each month takes two columns, the sum and then the deviation. For West (r = 1)
                // and month 2 (m = 1) these are D6 and E6, and D6 holds 12.5 + 1 = 13.5.
                const QString sSum = QStringLiteral("%1%2").arg(QChar(u'B' + 2 * m)).arg(5 + r);
                const QString sDev = QStringLiteral("%1%2").arg(QChar(u'C' + 2 * m)).arg(5 + r);
                // The amounts may be added in another order than here, so the last bits of a
                // double can differ; hence a tolerance instead of equality.
                EXPECT_NEAR(Number(book, sSum), group.Sum(), 1e-9) << sSum.toStdString();
                EXPECT_NEAR(Number(book, sDev), group.Stdev(), 1e-9) << sDev.toStdString();
            }
        }
        // A month's number stands over the first of its two columns, so the headings are in B3, D3
        // and F3.
        for (int m = 0; m < 3; ++m)
            EXPECT_EQ(book.cells.value(QStringLiteral("%1%2").arg(QChar(u'B' + 2 * m)).arg(3)).sValue,
                QString::number(m + 1));
    }

    // The skip comes after the cell checks on purpose: they have already run, and a failure among
    // them still counts.
    if (QStandardPaths::findExecutable(QStringLiteral("libreoffice")).isEmpty())
        GTEST_SKIP() << "no libreoffice";
    // A profile of its own keeps the conversion apart from the user's settings and from a
    // LibreOffice that is already running.
    QTemporaryDir profile;
    QProcess office;
    office.start(QStringLiteral("libreoffice"),
        { QStringLiteral("-env:UserInstallation=file://") + profile.path(), QStringLiteral("--headless"),
            QStringLiteral("--convert-to"), QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"),
            QStringLiteral("--outdir"), m_dir.path(), Shown() });
    // The limit is in milliseconds, so three minutes. The CSV file may be read only once the
    // process has ended.
    ASSERT_TRUE(office.waitForFinished(180000));
    const QStringList ssLines
        = QString::fromUtf8(ReadBytes(m_dir.filePath(QFileInfo(Shown()).completeBaseName() + QStringLiteral(".csv"))))
              .split(u'\n', Qt::SkipEmptyParts);
    // Line index n is sheet row n + 1, as a blank sheet row still yields a line of commas. The
    // figures are for month 1: East has 10 + 14 = 24, and the total row adds 7 and 9.25 to reach
    // 40.25.
    ASSERT_GE(ssLines.size(), 7);
    EXPECT_TRUE(ssLines[3].startsWith(QStringLiteral("Region,Amount:合計,Amount:標準偏差"))) << ssLines[3].toStdString();
    EXPECT_TRUE(ssLines[4].startsWith(QStringLiteral("East,24,"))) << ssLines[4].toStdString();
    EXPECT_TRUE(ssLines[6].startsWith(QStringLiteral("総計,40.25,"))) << ssLines[6].toStdString();
}

// Nothing chosen: an empty cross-tab sheet. An unknown field or a result too
// large to open: the error, and the workbook keeps its one sheet.
TEST_F(PivotTableTest, NothingChosenGivesAnEmptySheetAndBadChoicesAddNone)
{
    ExcelPivotTableOutput(m_Excel, {}, {}, {});
    const TXlsxReadBack empty(Shown(), 1);
    ASSERT_TRUE(empty.bOk);
    EXPECT_EQ(empty.sheetNames.value(0), QStringLiteral("クロス集計"));
    EXPECT_TRUE(empty.cells.isEmpty());

    const std::shared_ptr<TXlsxWorkbook> book = m_Excel.ToExcelEx(false, false, false, false);
    // One more than the records, for the heading row: 12 sales give 13 rows.
    const int nRows = m_DataSet->RecordCount() + 1;
    // Expects an error that names the offending word and a workbook that still has just its data
    // sheet. The calls share one workbook, so a sheet left behind by the first would also fail the
    // second.
    const auto refused = [&](const QStringList &ssColumns, const QStringList &ssValues, const QString &sText) {
        try {
            CreateExcelPivotTable(*book, 1, 1, nRows, 4, ssColumns, { QStringLiteral("Region") }, ssValues);
            ADD_FAILURE() << "no error";
        } catch (const EFExcelError &e) {
            EXPECT_TRUE(e.Message().contains(sText)) << e.Message().toStdString();
        }
        EXPECT_EQ(book->SheetCount(), 1);
    };
    refused({ QStringLiteral("Quarter") }, {}, QStringLiteral("Quarter"));
    refused({}, { QStringLiteral("Amount:MEDIAN") }, QStringLiteral("MEDIAN"));
    // The empty cross-tab above was shown too; it has to be cleared before the check that a failed
    // output shows nothing.
    m_shell.DesktopOpenedFiles.clear();
    m_Excel.SetDataTitle(QString());
    EXPECT_THROW(ExcelPivotTableOutput(m_Excel, { QStringLiteral("Quarter") }, {}, {}), EFExcelError);
    EXPECT_TRUE(m_shell.DesktopOpenedFiles.empty());

    // 3,200 distinct row keys by 3,200 column keys: past ten million cells.
    TXlsxWorkbook large;
    TXlsxSheet &data = large.AddSheet(QStringLiteral("Sheet1"));
    data.SetText(0, 0, QStringLiteral("R"));
    data.SetText(0, 1, QStringLiteral("C"));
    // Row i holds the pair (i, i), so 3,200 source rows are enough to ask for 3,200 x 3,200 =
    // 10,240,000 result cells. Cells are addressed from 0 here, while the range passed to
    // CreateExcelPivotTable counts from 1 and includes the heading, hence 3201.
    for (int i = 1; i <= 3200; ++i) {
        data.SetNumber(i, 0, i);
        data.SetNumber(i, 1, i);
    }
    EXPECT_THROW(
        CreateExcelPivotTable(large, 1, 1, 3201, 2, { QStringLiteral("C") }, { QStringLiteral("R") }, {}), EFExcelError);
    EXPECT_EQ(large.SheetCount(), 1);
}

// The value entries: the aggregate words in any case, the count without one.
TEST(PivotValueFieldTest, EntriesGiveTheirAggregateAndCaption)
{
    struct TCase
    {
        const char16_t *pszEntry;
        TPivotFunction Function;
        const char16_t *pszCaption;
    };
    // A missing word and an empty one after the colon both mean the count, and the caption carries
    // the Japanese name of the aggregate whatever the case of the word.
    for (const TCase &c : { TCase { u"Amount:STDEV", pfStdev, u"Amount:標準偏差" }, { u"Amount:sum", pfSum, u"Amount:合計" },
             { u"Amount:AVERAGE", pfAverage, u"Amount:平均" }, { u"Amount", pfCount, u"Amount:個数" },
             { u"Amount:", pfCount, u"Amount:個数" } }) {
        const QString sEntry = QString::fromUtf16(c.pszEntry);
        const TPivotValueField field = TPivotValueField::Parse(sEntry);
        EXPECT_EQ(field.Function, c.Function) << sEntry.toStdString();
        EXPECT_EQ(field.sCaption, QString::fromUtf16(c.pszCaption));
    }
    // Split at the first colon only: "b:MAX" is no aggregate word.
    EXPECT_THROW(TPivotValueField::Parse(QStringLiteral("a:b:MAX")), EFExcelError);
    // Index 5 has no word and gives an empty string instead of an error.
    EXPECT_EQ(PivotFunctionWord(4), QStringLiteral("STDEV"));
    EXPECT_EQ(PivotFunctionWord(5), QString());
}

} // namespace
