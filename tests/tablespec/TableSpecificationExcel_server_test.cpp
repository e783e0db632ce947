/*
 * Exports workbooks from a live PostgreSQL schema and reads the saved files back to check
 * contents, styles and layout. Each test sets the global colour options first, opens the fixture's
 * schema, exports the chosen tables and then loads one sheet at a time by number. The first test
 * follows a full export through the list sheet, the sheet of emp and that of a view, working out
 * block positions from row counts; the second checks only the heading colours on a light fill.
 */
#include "core/Colors.h"
#include "core/DateTimeUtils.h"
#include "core/FormatSettings.h"
#include "db/connection/FKList.h"
#include "db/connection/TableList.h"
#include "db/connection/native/NativeTestSupport.h"
#include "db/vendor/DBVendorOp_PostgreSQL.h"
#include "sql/SqlSplitter.h"
#include "support/OptionRestorer.h"
#include "support/QtPrinters.h"
#include "support/TestData.h"
#include "support/XlsxReadBack.h"
#include "tablespec/TableSpecificationExcel.h"
#include "tablespec/TableSpecificationServer.h"

#include <QFile>

namespace {

using velqtest::TableSpecificationServerTest;
using velqtest::TXlsxReadBack;

// The row (1-based) whose column A holds the text, 0 when none.
int RowOf(const TXlsxReadBack &back, const QString &sText)
{
    // Cells are keyed by address, so the row is what follows the letter A. If a text occurs twice,
    // the first in iteration order wins, which need not be the topmost, so this suits texts that
    // appear once in column A.
    for (auto it = back.cells.cbegin(); it != back.cells.cend(); ++it)
        if (it.key().startsWith(u'A') && it.value().sValue == sText)
            return it.key().mid(1).toInt();
    return 0;
}

// A cell absent from the sheet reads as an empty string, just like an empty one.
QString At(const TXlsxReadBack &back, char cCol, int nRow)
{
    return back.cells.value(QLatin1Char(cCol) + QString::number(nRow)).sValue;
}

TEST_F(TableSpecificationServerTest, PostgreSqlWorkbookReadsBack)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    const TOptionRestorer restore;
    // The option holds blue, green and red from high byte to low, so 0x00400000 is blue 40 and
    // reads back as FF000040 in alpha, red, green, blue order.
    GlobalOption().ExcelHeaderColor = 0x00400000; // dark blue
    GlobalOption().ExcelHeaderFontColor = clNone;
    GlobalOption().TableCommentSeparator = 4; // a colon ends the logical name
    TKqExConnection &c = OpenFixture(pg);
    // A fatal assertion inside a helper ends only that helper, so the test has to stop here
    // itself.
    ASSERT_FALSE(HasFailure());
    // This order fixes the sheet numbers used below: the list is sheet 1, so dept is 2, emp is 3
    // and emp_view is 6.
    const TNamedList tables = Choose(c,
        { QStringLiteral("dept"), QStringLiteral("emp"), QStringLiteral("Emp"), QStringLiteral("emp_hist"),
            QStringLiteral("emp_view"), QStringLiteral("dept_count"), QStringLiteral("staff_a"),
            QStringLiteral("staff_b"), QStringLiteral("plain") });
    ASSERT_FALSE(HasFailure());
    TTableSpecificationExcelOptions options;
    options.bSheetLogicalName = true;
    options.cmCommentMode = cmLNameAndComment;
    options.CellFit = ecfWrapText;
    options.bOutputIndex = options.bOutputConstraints = options.bOutputFk = options.bOutputTrigger = true;
    options.bOutputRDBMSInfo = true;
    options.sSystemName = QStringLiteral("販売");
    options.sSubSystemName = QStringLiteral("受注");
    options.sAuthor = QStringLiteral("山田");
    // A fixed clock makes the date on the sheets predictable. The lambda refers to this variable,
    // which must therefore outlive the export.
    const QDateTime dtNow(QDate(2026, 3, 4), QTime(10, 0));
    options.Now = [&] {
        return dtNow;
    };
    const QString sFile = m_Dir.filePath(QStringLiteral("spec.xlsx"));
    TTableSpecificationExcel::OutputExcel(sFile, c, tables, options);

    const TXlsxReadBack list(sFile);
    ASSERT_TRUE(list.bOk);
    // Sheet names come from the logical names, or the physical name where a table has none. Excel
    // ignores case when comparing sheet names, so STAFF and Staff would collide and the second
    // gets a number.
    const QStringList titles = { QStringLiteral("部署"), QStringLiteral("O'Brien"), QStringLiteral("Emp"),
        QStringLiteral("社員履歴"), QStringLiteral("社員ビュー"), QStringLiteral("dept_count"), QStringLiteral("STAFF"),
        QStringLiteral("Staff (2)"), QStringLiteral("plain") };
    EXPECT_EQ(list.sheetNames, QStringList { QStringLiteral("テーブル一覧") } + titles);
    EXPECT_EQ(list.sCreator, QStringLiteral("山田"));
    EXPECT_EQ(list.sLastModifiedBy, QStringLiteral("山田"));

    // The list sheet.
    EXPECT_EQ(At(list, 'A', 1), QStringLiteral("テーブル一覧"));
    EXPECT_TRUE(list.StyleOf(QStringLiteral("A1")).bBold && list.StyleOf(QStringLiteral("A1")).bItalic);
    EXPECT_FALSE(list.StyleOf(QStringLiteral("A1")).bWrap);
    EXPECT_EQ(QStringList({ At(list, 'A', 2), At(list, 'B', 2), At(list, 'C', 2), At(list, 'D', 2) }),
        QStringList({ QStringLiteral("No."), QStringLiteral("論理テーブル名"), QStringLiteral("物理テーブル名"),
            QStringLiteral("備考") }));
    EXPECT_TRUE(list.StyleOf(QStringLiteral("B2")).bBold);
    const QStringList physical = { QStringLiteral("dept"), QStringLiteral("emp"), QStringLiteral("Emp"),
        QStringLiteral("emp_hist"), QStringLiteral("emp_view"), QStringLiteral("dept_count"), QStringLiteral("staff_a"),
        QStringLiteral("staff_b"), QStringLiteral("plain") };
    for (int i = 0; i < physical.size(); ++i) {
        // Row 1 is the title and row 2 the heading, so the first table is in row 3 and the ninth
        // in row 11.
        const int nRow = i + 3;
        SCOPED_TRACE(physical[i].toStdString());
        EXPECT_EQ(At(list, 'A', nRow), QString::number(i + 1));
        EXPECT_EQ(At(list, 'C', nRow), physical[i]);
        // Inside a quoted sheet reference an apostrophe is doubled: O'Brien is linked as
        // 'O''Brien'!A1.
        QString sQuoted = titles[i];
        sQuoted.replace(u'\'', QStringLiteral("''"));
        EXPECT_EQ(list.links.value(QStringLiteral("C%1").arg(nRow)), u'\'' + sQuoted + QStringLiteral("'!A1"));
        EXPECT_EQ(list.StyleOf(QStringLiteral("C%1").arg(nRow)).sFontColor, QStringLiteral("FF0000FF"));
        EXPECT_TRUE(list.StyleOf(QStringLiteral("C%1").arg(nRow)).bUnderline);
    }
    EXPECT_EQ(At(list, 'B', 3), QStringLiteral("部署"));
    EXPECT_TRUE(At(list, 'D', 3).isEmpty()) << "a remark equal to the logical name";
    EXPECT_EQ(At(list, 'B', 4), QStringLiteral("O'Brien"));
    EXPECT_EQ(At(list, 'D', 4), QStringLiteral("従業員の台帳"));
    ASSERT_EQ(list.widths.size(), 4u);
    // Widths are stored in characters. At 7 pixels a character and 0.75 points a pixel, 24 points
    // are about 4.57 characters; the tolerance is one pixel.
    const double points[] = { 24, 180, 180, 180 };
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(list.widths[i] * 7 * 0.75, points[i], 0.75) << i;
    EXPECT_EQ(list.sHeader, QStringLiteral("&Lテーブル定義書&R&D"));
    EXPECT_EQ(list.sFooter, QStringLiteral("&P/&N"));
    EXPECT_TRUE(list.bFitToPage);
    EXPECT_EQ(list.nFitToWidth, 1);
    // Zero leaves the number of pages down open, so a long list keeps a readable width. A table
    // sheet, by contrast, is fitted to one page both ways.
    EXPECT_EQ(list.nFitToHeight, 0);
    // Frame: medium outside and under the heading, dashed between rows, thin
    // between columns; the heading white on the dark fill.
    EXPECT_EQ(list.StyleOf(QStringLiteral("A2")).sBorders, QStringLiteral("medium,,medium,medium"));
    // Borders are listed as left, right, top, bottom. The first data row has no top border of its
    // own because the heading's medium bottom line already separates them.
    EXPECT_EQ(list.StyleOf(QStringLiteral("B3")).sBorders, QStringLiteral("thin,,,"));
    EXPECT_EQ(list.StyleOf(QStringLiteral("B4")).sBorders, QStringLiteral("thin,,dashed,"));
    // D11 is the lower right corner of the list, so its right and bottom sides belong to the outer
    // frame.
    EXPECT_EQ(list.StyleOf(QStringLiteral("D11")).sBorders, QStringLiteral("thin,medium,dashed,medium"));
    EXPECT_EQ(list.StyleOf(QStringLiteral("A2")).sFillColor, QStringLiteral("FF000040"));
    EXPECT_EQ(list.StyleOf(QStringLiteral("A2")).sFontColor, QStringLiteral("FFFFFFFF"));

    // The sheet of emp.
    const TXlsxReadBack emp(sFile, 3);
    ASSERT_TRUE(emp.bOk);
    EXPECT_EQ(emp.sHeader, QStringLiteral("テーブル定義書    &D"));
    EXPECT_EQ(emp.sFooter, QStringLiteral("&P/&N"));
    EXPECT_TRUE(emp.bFitToPage);
    EXPECT_EQ(emp.nFitToWidth, 1);
    EXPECT_EQ(emp.nFitToHeight, 1);
    EXPECT_EQ(At(emp, 'A', 1), QStringLiteral("テーブル情報"));
    // The date is expected through DateToStr, the form the sheet uses, rather than as fixed text.
    EXPECT_EQ(QStringList({ At(emp, 'B', 2), At(emp, 'C', 2), At(emp, 'C', 3), At(emp, 'C', 4), At(emp, 'C', 5),
                  At(emp, 'C', 6), At(emp, 'E', 2), At(emp, 'F', 2), At(emp, 'F', 3), At(emp, 'F', 4), At(emp, 'B', 7),
                  At(emp, 'B', 8) }),
        QStringList({ QStringLiteral("システム名"), QStringLiteral("販売"), QStringLiteral("受注"), QString(),
            QStringLiteral("O'Brien"), QStringLiteral("emp"), QStringLiteral("作成者"), QStringLiteral("山田"),
            DateToStr(QDateToDateTime(dtNow.date())), QString(), QStringLiteral("備考"),
            QStringLiteral("従業員の台帳") }));
    // The rest of the text depends on the server in use, so only the product name is checked.
    EXPECT_TRUE(At(emp, 'F', 5).startsWith(QLatin1String("PostgreSQL "))) << At(emp, 'F', 5).toStdString();
    for (const char *pMerge : { "C2:D2", "C6:D6", "F2:G2", "F6:G6", "B7:G7", "B8:G10" })
        EXPECT_TRUE(emp.merges.contains(QLatin1String(pMerge))) << pMerge;
    EXPECT_EQ(emp.StyleOf(QStringLiteral("B8")).sVertical, QStringLiteral("top"));
    EXPECT_EQ(emp.StyleOf(QStringLiteral("B2")).sFillColor, QStringLiteral("FF000040"));
    EXPECT_EQ(emp.StyleOf(QStringLiteral("G10")).sBorders, QStringLiteral("thin,medium,thin,medium"));
    // An empty row separates the table block, which ends at row 10, from the column block.
    for (char cCol = 'A'; cCol <= 'G'; ++cCol)
        EXPECT_TRUE(At(emp, cCol, 11).isEmpty()) << cCol;
    EXPECT_EQ(At(emp, 'A', 12), QStringLiteral("カラム情報"));
    EXPECT_TRUE(emp.StyleOf(QStringLiteral("A12")).bBold && emp.StyleOf(QStringLiteral("A12")).bItalic);
    EXPECT_FALSE(emp.StyleOf(QStringLiteral("A12")).bWrap);
    EXPECT_EQ(At(emp, 'E', 13), QStringLiteral("Not Null"));
    // The column block has its title in row 12 and its heading in row 13, so the first column is
    // in row 14 and the third in row 16.
    EXPECT_EQ(QStringList({ At(emp, 'A', 14), At(emp, 'C', 14), At(emp, 'D', 14), At(emp, 'E', 14) }),
        QStringList(
            { QStringLiteral("1"), QStringLiteral("emp_id"), QStringLiteral("integer"), QStringLiteral("Yes (PK)") }));
    EXPECT_EQ(At(emp, 'B', 16), QStringLiteral("氏名"));
    EXPECT_EQ(At(emp, 'E', 16), QStringLiteral("Yes"));
    EXPECT_TRUE(At(emp, 'F', 16).contains(QLatin1String("nobody")));
    const TXlsxReadBack::TStyle &data = emp.StyleOf(QStringLiteral("C14"));
    EXPECT_EQ(data.sFontName, QStringLiteral("游ゴシック"));
    EXPECT_EQ(data.dFontSize, 9);
    EXPECT_TRUE(data.bWrap);
    EXPECT_EQ(emp.StyleOf(QStringLiteral("A13")).sBorders, QStringLiteral("medium,,medium,medium"));
    EXPECT_EQ(emp.StyleOf(QStringLiteral("B15")).sBorders, QStringLiteral("thin,,dashed,"));

    const int nIndexes = RowOf(emp, QStringLiteral("インデックス情報"));
    // Columns fill rows 14 to 17 and row 18 is empty. The rows below rest on this position, so a
    // wrong one ends the test.
    ASSERT_EQ(nIndexes, 19); // four columns, then an empty row
    int nUx = 0;
    // The index is looked up by name, so the order of the indexes does not matter.
    for (int r = nIndexes + 2; r < nIndexes + 6; ++r)
        if (At(emp, 'B', r) == QLatin1String("emp_id_ux"))
            nUx = r;
    ASSERT_NE(nUx, 0);
    EXPECT_EQ(At(emp, 'E', nUx), QStringLiteral("Yes")) << "the index on exactly the key";
    EXPECT_EQ(At(emp, 'F', nUx), QStringLiteral("Yes"));
    EXPECT_TRUE(emp.merges.contains(QStringLiteral("C%1:D%1").arg(nUx)));

    const int nConstraints = RowOf(emp, QStringLiteral("制約情報"));
    ASSERT_GT(nConstraints, nIndexes);
    bool bCheck = false;
    // An empty cell converts to 0, so the loop stops at the first row without a number, which is
    // the end of the block.
    for (int r = nConstraints + 2; At(emp, 'A', r).toInt() > 0; ++r)
        bCheck = bCheck || At(emp, 'B', r) == QLatin1String("emp_salary_ck");
    EXPECT_TRUE(bCheck);

    // The twin "Emp"'s key is listed for emp by the connection: only emp's own
    // is written, numbered and framed without a gap.
    ASSERT_EQ(c.CreateFkList(QString(), tables.Strings(1))->Count(), 2);
    const int nFk = RowOf(emp, QStringLiteral("外部キー情報"));
    ASSERT_GT(nFk, nConstraints);
    EXPECT_EQ(QStringList({ At(emp, 'A', nFk + 2), At(emp, 'B', nFk + 2), At(emp, 'C', nFk + 2), At(emp, 'D', nFk + 2),
                  At(emp, 'E', nFk + 2) }),
        QStringList({ QStringLiteral("1"), QStringLiteral("emp_dept_fk"), QStringLiteral("dept_id"),
            QStringLiteral("dept"), QStringLiteral("dept_id") }));
    // The only row is both first and last: no top line under the heading, but the frame's medium
    // line at the bottom.
    EXPECT_EQ(emp.StyleOf(QStringLiteral("A%1").arg(nFk + 2)).sBorders, QStringLiteral("medium,,,medium"));
    // Title, heading, one row and an empty row make 4. Had the twin's key been written too, the
    // next block would start at nFk + 5.
    EXPECT_EQ(RowOf(emp, QStringLiteral("外部キー情報(PK側)")), nFk + 4);
    const int nPkSide = nFk + 4;
    // Here emp is the referenced table, so the row names the table whose key points to it.
    EXPECT_EQ(QStringList({ At(emp, 'A', nPkSide + 2), At(emp, 'B', nPkSide + 2), At(emp, 'C', nPkSide + 2),
                  At(emp, 'D', nPkSide + 2), At(emp, 'E', nPkSide + 2) }),
        QStringList({ QStringLiteral("1"), QStringLiteral("emp_hist_emp_fk"), QStringLiteral("emp_id"),
            QStringLiteral("emp_hist"), QStringLiteral("emp_id") }));
    const int nTriggers = RowOf(emp, QStringLiteral("トリガー情報"));
    // One key on this side again, so the same distance of 4 applies.
    ASSERT_EQ(nTriggers, nPkSide + 4);
    EXPECT_EQ(QStringList({ At(emp, 'B', nTriggers + 2), At(emp, 'C', nTriggers + 2), At(emp, 'E', nTriggers + 2) }),
        QStringList({ QStringLiteral("emp_touch_tr"), QStringLiteral("Insert,Update(name,salary)"),
            QStringLiteral("Before row") }));
    EXPECT_GT(RowOf(emp, QStringLiteral("RDBMS固有の情報")), nTriggers);

    // The view's source follows its two columns.
    const TXlsxReadBack view(sFile, 6);
    // With two columns in rows 14 and 15 and row 16 empty, the source block has its title in row
    // 17, its heading in 18 and its first line in 19.
    EXPECT_EQ(At(view, 'A', 17), QStringLiteral("ビューのソース"));
    EXPECT_EQ(At(view, 'B', 18), QStringLiteral("ソース"));
    EXPECT_EQ(At(view, 'A', 19), QStringLiteral("1"));
    // PostgreSQL returns a view's text in its own formatting, so only its presence is checked.
    EXPECT_FALSE(At(view, 'B', 19).isEmpty());
    EXPECT_TRUE(view.merges.contains(QStringLiteral("B19:G19")));
    EXPECT_EQ(view.StyleOf(QStringLiteral("B19")).sBorders.section(u',', 0, 0), QStringLiteral("thin"));
}

// With the text colour option "none", the heading text is black on a light fill.
TEST_F(TableSpecificationServerTest, LightHeadingGetsBlackText)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    const TOptionRestorer restore;
    // In the same byte order as above, blue is E0 and green and red are FF, which reads back as
    // FFFFFFE0.
    GlobalOption().ExcelHeaderColor = 0x00E0FFFF;
    GlobalOption().ExcelHeaderFontColor = clNone;
    TKqExConnection &c = OpenFixture(pg);
    ASSERT_FALSE(HasFailure());
    const QString sFile = m_Dir.filePath(QStringLiteral("light.xlsx"));
    // Default options and a single table: the list is sheet 1 and the table sheet 2, with its
    // column heading in row 13.
    TTableSpecificationExcel::OutputExcel(sFile, c, Choose(c, { QStringLiteral("plain") }), {});
    const TXlsxReadBack table(sFile, 2);
    ASSERT_TRUE(table.bOk);
    EXPECT_EQ(table.sheetNames.value(1), QStringLiteral("plain"));
    EXPECT_EQ(table.StyleOf(QStringLiteral("A13")).sFillColor, QStringLiteral("FFFFFFE0"));
    EXPECT_EQ(table.StyleOf(QStringLiteral("A13")).sFontColor, QStringLiteral("FF000000"));
}

} // namespace
