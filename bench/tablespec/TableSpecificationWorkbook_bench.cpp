/*
 * The same layout is written twice, once through TXlsxWorkbook and once straight through
 * libxlsxwriter, with the sizes and texts taken from shared constants and helpers. The model may
 * fill its cells in any order, so it goes back to the list sheet while adding table sheets and
 * draws frames after the texts. The plain loop has to give each cell its final format at once and
 * go down each sheet row by row. Both build and save a whole workbook in every iteration, so
 * saving is part of both times.
 */
#include "tablespec/TableSpecificationExcel.h"
#include "transfer/XlsxWorkbook.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <vector>

// A table specification of 1,000 tables: a list sheet linking to 1,000 table
// sheets of an information block and a framed column block. The workbook
// model (cells, merges, links, frames drawn cell by cell, styles shared and
// saved once) beside a plain libxlsxwriter loop that writes the same cells
// with formats made beforehand. Compare the two times: the model should keep
// at least 0.7 of the plain loop's speed.

namespace {

constexpr int kTables = 1000;
constexpr int kColumns = 20; // rows of each column block
constexpr int kHeading = 12; // 0-based heading row of the column block

// Pads the number to four digits, so 7 gives table_0007. The plain loop uses this name for both
// the sheet and its link, which must agree.
QString TableName(int i)
{
    return QStringLiteral("table_%1").arg(i, 4, 10, QLatin1Char('0'));
}

// Table 3, row 5, column 2 gives "t3 r5 c2". The column block passes its own row count, not the
// sheet row, so this text stands in both blocks of a sheet.
QString CellText(int nTable, int nRow, int nCol)
{
    return QStringLiteral("t%1 r%2 c%3").arg(nTable).arg(nRow).arg(nCol);
}

void BM_TableSheetsThroughTheModel(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString sFile = dir.filePath(QStringLiteral("model.xlsx"));
    for (auto _ : state) {
        TXlsxWorkbook book;
        TXlsxStyle base;
        base.sFontName = QStringLiteral("游ゴシック");
        base.dFontSize = 9;
        book.SetBaseStyle(base);
        // This reference is used again after each of the 1,000 later AddSheet calls, so the
        // workbook must not move its sheets when it grows.
        TXlsxSheet &list = book.AddSheet(QStringLiteral("テーブル一覧"));
        for (int i = 0; i < kTables; ++i) {
            list.SetNumber(i + 2, 0, i + 1);
            list.SetText(i + 2, 2, TableName(i));
        }
        // The border helpers take column before row, while MergeCells and SetText take row before
        // column. This frame covers columns 0 to 3 and rows 1 to 1001; the last table, i = 999,
        // sits on row 1001.
        SetTableRangeBorder(list, 0, 1, 3, kTables + 1);
        for (int i = 0; i < kTables; ++i) {
            TXlsxSheet &sheet = book.AddSheet(QString());
            // The link uses the title that was really set, not TableName, so it still finds the
            // sheet if the title had to be corrected.
            const QString sTitle = book.SetCorrectedTitle(sheet, TableName(i));
            list.SetLink(i + 2, 2, u'\'' + sTitle + QStringLiteral("'!A1"));
            sheet.SetText(0, 0, QStringLiteral("テーブル情報"));
            for (int r = 1; r <= 5; ++r) {
                sheet.SetText(r, 1, CellText(i, r, 1));
                sheet.SetText(r, 2, CellText(i, r, 2));
                sheet.MergeCells(r, 2, r, 3);
                sheet.MergeCells(r, 5, r, 6);
            }
            sheet.MergeCells(7, 1, 9, 6);
            // Covers columns 1 to 6 and rows 1 to 9, which takes in the merged block of rows 7 to
            // 9.
            SetRangeBorder(sheet, 1, 1, 6, 9, 1, 2, 1, 1);
            sheet.SetText(kHeading - 1, 0, QStringLiteral("カラム情報"));
            for (int c = 0; c < 7; ++c)
                sheet.SetText(kHeading, c, CellText(i, kHeading, c));
            for (int r = 1; r <= kColumns; ++r) {
                sheet.SetNumber(kHeading + r, 0, r);
                for (int c = 1; c < 7; ++c)
                    sheet.SetText(kHeading + r, c, CellText(i, r, c));
            }
            // Frames the heading on row 12 and the 20 data rows down to row 32, across columns 0
            // to 6.
            SetTableRangeBorder(sheet, 0, kHeading, 6, kHeading + kColumns);
        }
        book.SaveToFile(sFile);
    }
}
BENCHMARK(BM_TableSheetsThroughTheModel)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TableSheetsPlainLoop(benchmark::State &state)
{
    QTemporaryDir dir;
    const QByteArray file = QFile::encodeName(dir.filePath(QStringLiteral("plain.xlsx")));
    for (auto _ : state) {
        lxw_workbook_options options = {};
        // Only the current row of a sheet stays in memory, so no write may go back to an earlier
        // row of that sheet.
        options.constant_memory = LXW_TRUE;
        lxw_workbook *book = workbook_new_opt(file.constData(), &options);
        // Makes a new format on each call, owned by the workbook and gone after workbook_close;
        // that is why the formats are made inside the timed loop. A 0 leaves that side without a
        // line.
        const auto format = [&](uint8_t left, uint8_t top, uint8_t right, uint8_t bottom) {
            lxw_format *f = workbook_add_format(book);
            format_set_font_name(f, "游ゴシック");
            format_set_font_size(f, 9);
            format_set_left(f, left);
            format_set_top(f, top);
            format_set_right(f, right);
            format_set_bottom(f, bottom);
            return f;
        };
        lxw_format *title = format(0, 0, 0, 0);
        format_set_bold(title);
        format_set_italic(title);
        lxw_format *heading = format(LXW_BORDER_THIN, LXW_BORDER_MEDIUM, 0, LXW_BORDER_MEDIUM);
        format_set_bold(heading);
        format_set_pattern(heading, LXW_PATTERN_SOLID);
        format_set_bg_color(heading, 0x87E7AD);
        lxw_format *info = format(LXW_BORDER_THIN, LXW_BORDER_THIN, 0, 0);
        lxw_format *data = format(LXW_BORDER_THIN, LXW_BORDER_DASHED, 0, 0);
        // Used for a single cell of each table sheet, the bottom right one at r = 20 and c = 6;
        // the other cells of the last row take the data format.
        lxw_format *last = format(LXW_BORDER_THIN, LXW_BORDER_DASHED, LXW_BORDER_MEDIUM, LXW_BORDER_MEDIUM);
        lxw_format *link = format(LXW_BORDER_THIN, LXW_BORDER_DASHED, 0, 0);
        format_set_underline(link, LXW_UNDERLINE_SINGLE);
        format_set_font_color(link, 0x0000FF);
        lxw_worksheet *list = workbook_add_worksheet(book, "テーブル一覧");
        for (int i = 0; i < kTables; ++i) {
            worksheet_write_number(list, lxw_row_t(i + 2), 0, i + 1, data);
            // Columns 1 and 3 have no text, but a border shows only on a cell that is written, so
            // they get formatted blanks.
            worksheet_write_blank(list, lxw_row_t(i + 2), 1, data);
            const QByteArray name = TableName(i).toUtf8();
            const QByteArray url = "internal:'" + name + "'!A1";
            worksheet_write_url_opt(list, lxw_row_t(i + 2), 2, url.constData(), link, name.constData(), nullptr);
            worksheet_write_blank(list, lxw_row_t(i + 2), 3, data);
        }
        for (int i = 0; i < kTables; ++i) {
            lxw_worksheet *sheet = workbook_add_worksheet(book, TableName(i).toUtf8().constData());
            worksheet_write_string(sheet, 0, 0, "テーブル情報", title);
            // The information block: every framed cell, merges written the
            // library's way, row by row.
            for (int r = 1; r <= 6; ++r) {
                worksheet_write_string(sheet, lxw_row_t(r), 1, CellText(i, r, 1).toUtf8().constData(), info);
                // Rows 1 to 5 hold two merged pairs each; row 6 has none, so its columns 2 to 6
                // are framed as separate blanks.
                if (r <= 5) {
                    worksheet_merge_range(
                        sheet, lxw_row_t(r), 2, lxw_row_t(r), 3, CellText(i, r, 2).toUtf8().constData(), info);
                    worksheet_write_blank(sheet, lxw_row_t(r), 4, info);
                    worksheet_merge_range(sheet, lxw_row_t(r), 5, lxw_row_t(r), 6, "", info);
                } else {
                    for (int c = 2; c < 7; ++c)
                        worksheet_write_blank(sheet, lxw_row_t(r), lxw_col_t(c), info);
                }
            }
            // The library also writes the format to the covered cells, so this one call frames all
            // 18 cells of three rows and six columns.
            worksheet_merge_range(sheet, 7, 1, 9, 6, "", info);
            worksheet_write_string(sheet, kHeading - 1, 0, "カラム情報", title);
            for (int c = 0; c < 7; ++c)
                worksheet_write_string(
                    sheet, kHeading, lxw_col_t(c), CellText(i, kHeading, c).toUtf8().constData(), heading);
            for (int r = 1; r <= kColumns; ++r) {
                worksheet_write_number(sheet, lxw_row_t(kHeading + r), 0, r, data);
                for (int c = 1; c < 7; ++c)
                    worksheet_write_string(sheet, lxw_row_t(kHeading + r), lxw_col_t(c),
                        CellText(i, r, c).toUtf8().constData(), r == kColumns && c == 6 ? last : data);
            }
        }
        // The file is completed only here, and the workbook, sheets and formats are freed, so none
        // of them may be used afterwards.
        if (workbook_close(book) != LXW_NO_ERROR)
            state.SkipWithError("the plain workbook was not written");
    }
}
BENCHMARK(BM_TableSheetsPlainLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
