/*
 * Tests the Excel table specification at three levels: border drawing on an in-memory sheet, whole
 * workbooks written to a temporary folder, and the proposed file name. The workbook tests run
 * OutputExcel against the fixture's fake connection, then reopen the saved file and look up single
 * cells by reference, so the expected row numbers depend on how many columns the fake tables have.
 * Flags on the fixture's vendor object choose which catalog reads fail and must be set before
 * OutputExcel runs; its counters and call list are read afterwards.
 */
#include "core/Colors.h"
#include "core/VelqError.h"
#include "db/connection/ColumnList.h"
#include "db/connection/ConstraintList.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqDBException.h"
#include "db/connection/TableList.h"
#include "support/FakeVendorConnection.h"
#include "support/OptionRestorer.h"
#include "support/QtPrinters.h"
#include "support/XlsxReadBack.h"
#include "tablespec/TableSpecificationExcel.h"
#include "tablespec/TableSpecificationFake.h"
#include "transfer/XlsxWorkbook.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using velqtest::TableSpecificationFakeTest;
using velqtest::TXlsxReadBack;

// Each cell's left, top, right and bottom border: "." none, "t" thin,
// "M" medium, "d" dashed.
QString BorderGrid(const TXlsxSheet &Sheet)
{
    // The default branch takes every style other than the three named, so such a style shows as
    // "." just like a missing border.
    const auto letter = [](TXlsxBorder b) {
        switch (b) {
        case xbThin:
            return QChar(u't');
        case xbMedium:
            return QChar(u'M');
        case xbDashed:
            return QChar(u'd');
        default:
            return QChar(u'.');
        }
    };
    QStringList rows;
    // The size matches the range 0,0 to 3,3 that the cases draw on; a border set outside it would
    // not show in the grid.
    for (int r = 0; r < 4; ++r) {
        QStringList cells;
        for (int c = 0; c < 4; ++c) {
            const TXlsxStyle &s = Sheet.Workbook().Style(Sheet.Style(r, c));
            // The letters keep a fixed order, so "Mt.." is a cell with a medium left edge, a thin
            // top edge and nothing on the right or below.
            cells << QString(letter(s.Left)) + letter(s.Top) + letter(s.Right) + letter(s.Bottom);
        }
        rows << cells.join(u' ');
    }
    return rows.join(u'\n');
}

TEST(TableSpecificationBorderTest, FramesOfAFourByFourBlock)
{
    const TOptionRestorer restore;
    GlobalOption().ExcelHeaderColor = 0x00400000; // dark blue
    // With no header font colour chosen, white is expected on this dark fill; the last loop checks
    // it.
    GlobalOption().ExcelHeaderFontColor = clNone;
    struct TCase
    {
        const char *pName;
        std::function<void(TXlsxSheet &)> draw;
        // One text row per sheet row. An inner line is expected on one cell only, as the left edge
        // of the right-hand cell or the top edge of the lower one, so right and bottom letters
        // mark the outer frame. The header of the table block is the exception: it holds the line
        // below itself, which is why "MM.M" is followed by "M..." without a top edge.
        const char *pGrid;
    } cases[] = {
        { "outer medium, inner thin", [](TXlsxSheet &s) { SetRangeBorder(s, 0, 0, 3, 3, 1, 2, 1, 1); },
            "MM.. tM.. tM.. tMM.\n"
            "Mt.. tt.. tt.. ttM.\n"
            "Mt.. tt.. tt.. ttM.\n"
            "Mt.M tt.M tt.M ttMM" },
        { "inner dashed only", [](TXlsxSheet &s) { SetRangeBorder(s, 0, 0, 3, 3, 1, 0, 4, 1); },
            ".... d... d... d...\n"
            ".d.. dd.. dd.. dd..\n"
            ".d.. dd.. dd.. dd..\n"
            ".d.. dd.. dd.. dd.." },
        { "table block", [](TXlsxSheet &s) { SetTableRangeBorder(s, 0, 0, 3, 3); },
            "MM.M tM.M tM.M tMMM\n"
            "M... t... t... t.M.\n"
            "Md.. td.. td.. tdM.\n"
            "Md.M td.M td.M tdMM" },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.pName);
        TXlsxWorkbook book;
        TXlsxSheet &sheet = book.AddSheet(QStringLiteral("S"));
        // Borders are added to what a cell already has.
        sheet.ChangeStyle(1, 1, 1, 1, [](TXlsxStyle &s) { s.bBold = true; });
        c.draw(sheet);
        EXPECT_EQ(BorderGrid(sheet), QString::fromLatin1(c.pGrid));
        EXPECT_TRUE(book.Style(sheet.Style(1, 1)).bBold);
    }
    // A fresh sheet for the header colours: row 0 must get fill and font colour, while row 1 keeps
    // clNone for both.
    TXlsxWorkbook book;
    TXlsxSheet &sheet = book.AddSheet(QStringLiteral("S"));
    SetTableRangeBorder(sheet, 0, 0, 3, 3);
    for (int r = 0; r < 2; ++r) {
        const TXlsxStyle &s = book.Style(sheet.Style(r, 2));
        EXPECT_EQ(s.FillColor, r == 0 ? TColor(0x00400000) : clNone) << r;
        EXPECT_EQ(s.FontColor, r == 0 ? clWhite : clNone) << r;
    }
}

TEST_F(TableSpecificationFakeTest, OneColumnQueryForTheSchemaProgressAndMaterializedViewSource)
{
    std::vector<std::pair<int, int>> progress;
    TTableSpecificationExcelOptions options;
    options.bWithSchema = true;
    TTableSpecificationExcel::OutputExcel(File("spec.xlsx"), m_Fake.Connection(), m_Tables, options,
        [&](int nPosition, int nMax) { progress.emplace_back(nPosition, nMax); });

    // Three tables run against a maximum of 4. Comparing the whole vector also fixes the order and
    // shows that no step is left out or reported twice.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>> { { 0, 4 }, { 1, 4 }, { 2, 4 }, { 3, 4 }, { 4, 4 } }));
    // One query for schema s has to serve all three tables, so the read for a single table must
    // not turn up among the provider calls.
    EXPECT_EQ(m_VendorOp.nSchemaColumnQueries, 1);
    EXPECT_FALSE(m_Fake.Server().ProviderCalls.join(u' ').contains(QLatin1String("CreateTableColumnDetailList")));
    // The list has one entry because the two plain tables must not be asked for a source.
    EXPECT_EQ(m_VendorOp.sourceCalls, QStringList { QStringLiteral("MATERIALIZED VIEW:s.mv") });
    const TXlsxReadBack list(File("spec.xlsx"));
    ASSERT_TRUE(list.bOk);
    EXPECT_EQ(list.sheetNames,
        (QStringList {
            QStringLiteral("テーブル一覧"), QStringLiteral("s.t1"), QStringLiteral("s.t2"), QStringLiteral("s.mv") }));
    // A key column without NOT NULL keeps the blank before " (PK)".
    const TXlsxReadBack table(File("spec.xlsx"), 2);
    // Sheets are numbered from 1 with the table list first, so 2 is s.t1 and 4 is s.mv. The
    // columns id and code fill rows 14 and 15; both belong to the key, but only id is NOT NULL.
    EXPECT_EQ(table.cells.value(QStringLiteral("E14")).sValue, QStringLiteral("Yes (PK)"));
    EXPECT_EQ(table.cells.value(QStringLiteral("E15")).sValue, QStringLiteral(" (PK)"));
    const TXlsxReadBack view(File("spec.xlsx"), 4);
    EXPECT_EQ(view.cells.value(QStringLiteral("A17")).sValue, QStringLiteral("ビューのソース"));
    // The fake source has a line break after "select id", and each of its lines gets a row of its
    // own.
    EXPECT_EQ(view.cells.value(QStringLiteral("B19")).sValue, QStringLiteral("select id"));
    EXPECT_EQ(view.cells.value(QStringLiteral("B20")).sValue, QStringLiteral("from s.t1"));
}

// Without column details the probe's columns are listed; unreadable index
// and constraint lists give blocks of title and heading only.
TEST_F(TableSpecificationFakeTest, FailingListsFallBack)
{
    // This one flag fails the schema-wide column read as well as the index and constraint lists,
    // so the canned answer below is what supplies a column.
    m_VendorOp.bFailLists = true;
    m_Fake.Server().AnswerQuery(QStringLiteral("s.t1"), TCannedResult().Column(QStringLiteral("probed"), ftInteger));
    TTableSpecificationExcelOptions options;
    options.bOutputIndex = options.bOutputConstraints = true;
    TNamedList one;
    one.AddObject(m_Tables.Strings(0), m_Tables.Objects(0));
    TTableSpecificationExcel::OutputExcel(File("fallback.xlsx"), m_Fake.Connection(), one, options);
    const TXlsxReadBack table(File("fallback.xlsx"), 2);
    ASSERT_TRUE(table.bOk);
    const auto at = [&](const char *pRef) {
        return table.cells.value(QLatin1String(pRef)).sValue;
    };
    // The single probed column takes row 14. The index block then has its title in row 16 and
    // heading in row 17, and with no entries below, the constraint block follows at rows 19 and
    // 20.
    EXPECT_EQ(at("C14"), QStringLiteral("probed"));
    EXPECT_EQ(at("A16"), QStringLiteral("インデックス情報"));
    EXPECT_EQ(at("B17"), QStringLiteral("インデックス名"));
    EXPECT_EQ(at("A19"), QStringLiteral("制約情報"));
    EXPECT_EQ(at("B20"), QStringLiteral("制約名"));
    EXPECT_EQ(table.StyleOf(QStringLiteral("A20")).sBorders, QStringLiteral("medium,,medium,medium"));
    EXPECT_EQ(table.sDimension, QStringLiteral("A1:G20")) << "nothing after the last heading";
}

// A run that does not finish leaves no file, and an old one as it was.
TEST_F(TableSpecificationFakeTest, FailuresLeaveTheOldFile)
{
    struct TCase
    {
        const char *pName;
        // A null function leaves the table list as the fixture built it.
        std::function<void(TNamedList &)> prepare;
        bool bCancelAfterFirst = false;
        bool bFailSource = false;
        bool bBusyIndexes = false;
        const char *pMessagePart;
    } cases[] = {
        { "cancel after the first table", nullptr, true, false, false, "" },
        { "no table", [](TNamedList &l) { l.Clear(); }, false, false, false, "No table" },
        { "no table information", [](TNamedList &l) { l.AddObject(QStringLiteral("s.bare"), nullptr); }, false, false,
            false, "s.bare" },
        { "view source fails", nullptr, false, true, false, "source unreadable" },
        { "busy connection", nullptr, false, false, true, "" },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.pName);
        const QString sFile = File("old.xlsx");
        QFile old(sFile);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("old");
        old.close();
        // Each case works on its own list, so clearing it or adding "s.bare" does not carry over
        // to the next case.
        TNamedList tables = m_Tables;
        if (c.prepare)
            c.prepare(tables);
        // The vendor object lives through all cases, so both flags are assigned every time; one
        // left set would make the following case fail for the wrong reason.
        m_VendorOp.bFailSource = c.bFailSource;
        m_VendorOp.bBusyIndexes = c.bBusyIndexes;
        TTableSpecificationExcelOptions options;
        // The busy error is thrown from CreateIndexList, so that case needs index output. Unlike a
        // plain read error, which gives an empty block, a busy connection has to end the run.
        options.bOutputIndex = true;
        std::atomic<bool> cancel { false };
        try {
            TTableSpecificationExcel::OutputExcel(
                sFile, m_Fake.Connection(), tables, options,
                [&](int nPosition, int) {
                    // Raising the flag inside the progress callback stops the run partway, not
                    // before it has begun.
                    if (c.bCancelAfterFirst && nPosition == 2)
                        cancel = true;
                },
                &cancel);
            ADD_FAILURE() << "no error";
        } catch (const EVelqAbort &) {
            // An abort is right for the cancel case only; any other case that ends this way fails
            // here.
            EXPECT_TRUE(c.bCancelAfterFirst);
        } catch (const EVelqError &e) {
            const QString sMessage = ExceptionMessage(e);
            EXPECT_TRUE(sMessage.contains(QLatin1String(c.pMessagePart))) << sMessage.toStdString();
            if (c.bBusyIndexes) {
                EXPECT_EQ(sMessage, KqConnectionText::BusySql());
            }
        }
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("old"));
        old.close();
        // Listing the folder also catches a temporary file left behind by the broken run.
        EXPECT_EQ(QDir(m_Dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("old.xlsx") });
    }
}

} // namespace

namespace {

// A slash cannot stay in a file name, so "a/b" becomes "a_b"; a system "a" and a subsystem "b" are
// joined as "a-b" inside the brackets.
TEST(TableSpecificationExcelNames, ProposedFileName)
{
    const struct
    {
        const char *pSystem;
        const char *pSubsystem;
        const char *pExpected;
    } cases[] = {
        { "", "", "テーブル定義書.xlsx" },
        { "a/b", "", "テーブル定義書(a_b).xlsx" },
        { "a", "b", "テーブル定義書(a-b).xlsx" },
        { "", "b", "テーブル定義書(b).xlsx" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(TTableSpecificationExcel::DefaultFileName(QString::fromUtf8(c.pSystem), QString::fromUtf8(c.pSubsystem)),
            QString::fromUtf8(c.pExpected));
}

} // namespace
