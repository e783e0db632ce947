// The spreadsheet side of TCustomFriendOfExcel: work files read back into a
// workbook model, formatted, saved and opened.

#include "core/AppMessageBox.h"
#include "core/FloatText.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "sql/WidthSupport.h"
#include "transfer/CustomFriendOfExcel.h"
#include "transfer/ExcelExporter.h"
#include "transfer/ExcelWorkFile.h"
#include "transfer/XlsxWorkbook.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <limits>
#include <utility>

namespace {

// The spreadsheet program's default palette, colour index 1 to 56, as RGB.
constexpr quint32 kPalette[56] = { 0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC,
    0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
    0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99, 0x3366FF,
    0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966, 0x003300, 0x333300,
    0x993300, 0x993366, 0x333399, 0x333333 };

// Out-of-range indices are pulled to the nearest entry, so the table is not read out of bounds: 0
// gives the first colour and 60 the last. Index 3 reads kPalette[2], 0xFF0000, which the shifts
// split into 255, 0, 0.
TColor PaletteColor(int nIndex)
{
    const quint32 rgb = kPalette[std::clamp(nIndex, 1, 56) - 1];
    return RGBColor(int(rgb >> 16), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

// Black on a light colour, white on a dark one.
TColor ContrastColor(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    // A weighted mean with weights 2, 4 and 1, since green looks brightest and blue darkest. Pure
    // green gives 1020 / 7 = 145 and so black text; pure red gives 510 / 7 = 72 and so white text.
    return (2 * GetRValue(rgb) + 4 * GetGValue(rgb) + GetBValue(rgb)) / 7 >= 128 ? clBlack : clWhite;
}

// A cell reference of 1-based row and column, with names past ZZ too.
QString Ref(int nRow, int nCol)
{
    // ColumnLetters counts from 0 while the row here is already the number shown, so Ref(2, 1) is
    // "A2".
    return TExcelExporter::ColumnLetters(nCol - 1) + QString::number(nRow);
}

// Ties an option to the label and worksheet function of its block. The order of kStatistics is the
// order in which the blocks appear on the sheet.
struct TStatistic
{
    TFExcelOption Option;
    const char *pLabel;
    const char *pFunction;
};
constexpr TStatistic kStatistics[]
    = { { eoDisplayMin, "Min", "MINA" }, { eoDisplayMax, "Max", "MAXA" }, { eoDisplayAverage, "Average", "AVERAGEA" },
          { eoDisplayStdev, "Stdev", "STDEV" }, { eoDisplayTotal, "Total", "SUM" } };

// The result a formula gives over the cells, so the file shows it before
// any recalculation: the "A" functions count texts as 0, the others skip
// them. NaN stands for a division by zero.
double Compute(const TXlsxSheet &sheet, const char *pFunction, int nRow1, int nCol1, int nRow2, int nCol2)
{
    // The bounds are 0-based and inclusive, unlike the 1-based Ref used for the formula text. A
    // first row or column past the last one leaves the list empty: the "A" functions for minimum
    // and maximum then give 0, the average NaN and the sum 0.
    const QByteArray fn(pFunction);
    const bool bTextAsZero = fn.endsWith('A');
    std::vector<double> values;
    for (int r = nRow1; r <= nRow2; ++r)
        for (int c = nCol1; c <= nCol2; ++c) {
            const TXlsxSheet::TCell &cell = sheet.Cell(r, c);
            // A formula cell counts with the result stored beside it. Empty cells and texts of
            // length 0 add nothing, even for the functions that count a text as 0.
            if (cell.Kind == TXlsxSheet::ckNumber || cell.Kind == TXlsxSheet::ckFormula)
                values.push_back(cell.dNumber);
            else if (cell.Kind == TXlsxSheet::ckText && cell.nTextLength > 0 && bTextAsZero)
                values.push_back(0);
        }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    double sum = 0;
    for (double v : values)
        sum += v;
    if (fn == "MINA")
        return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
    if (fn == "MAXA")
        return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
    if (fn == "AVERAGEA")
        return values.empty() ? nan : sum / double(values.size());
    if (fn == "STDEV") {
        // The sample deviation divides by n - 1, so fewer than two values would divide by zero.
        // For 2 and 4 the mean is 3, the squares add up to 2 and the result is the root of 2 / 1,
        // about 1.414.
        if (values.size() < 2)
            return nan;
        const double mean = sum / double(values.size());
        double squares = 0;
        for (double v : values)
            squares += (v - mean) * (v - mean);
        return std::sqrt(squares / double(values.size() - 1));
    }
    // What is left of kStatistics at this point is SUM.
    return sum;
}

// How wide a cell shows, in characters.
int DisplayWidth(const TXlsxSheet &sheet, const TWidthSupport &width, int nRow, int nCol)
{
    const TXlsxSheet::TCell &cell = sheet.Cell(nRow, nCol);
    switch (cell.Kind) {
    case TXlsxSheet::ckEmpty:
        return 0;
    case TXlsxSheet::ckText: {
        int n = 0;
        // A text with line breaks is shown on several lines, so its longest line decides and not
        // its total length.
        for (const QString &line : sheet.Text(nRow, nCol).split(u'\n'))
            n = std::max(n, width.Width(line));
        return n;
    }
    case TXlsxSheet::ckNumber: {
        const QString &sFormat = sheet.Workbook().Style(cell.nStyle).sNumFormat;
        // The length of the format stands in for the formatted value, without the escaping
        // characters that are not displayed: "yyyy\/mm\/dd" counts as 10. The format "0" says
        // nothing about the number of digits, so such a number is measured by its own text below.
        if (!sFormat.isEmpty() && sFormat != QLatin1String("0"))
            return int(QString(sFormat).remove(u'\\').remove(u'"').size());
        break;
    }
    case TXlsxSheet::ckFormula:
        break;
    }
    return int(FloatToGeneralText(cell.dNumber, 11, u'.').size());
}

// No spreadsheet program prints here; no caller asks for it.
void RefusePrint(bool bPrint)
{
    // The public entry points call this before they create a book or a work file, so a refusal
    // leaves nothing behind to clean up.
    if (bPrint)
        throw EFExcelError(QStringLiteral("Printing through a spreadsheet program is not available"));
}

} // namespace

// A name that is still free comes back unchanged. Otherwise numbers from 2 are tried, and the name
// is shortened to make room for the suffix, because a sheet name may have at most 31 characters:
// with " (2)" at most 27 characters of the name remain.
QString TCustomFriendOfExcel::FreeSheetName(const TXlsxWorkbook &Book, const QString &sName)
{
    if (Book.SheetIndex(sName) < 0)
        return sName;
    for (int n = 2;; ++n) {
        const QString sSuffix = QStringLiteral(" (%1)").arg(n);
        const QString sTry = sName.left(31 - sSuffix.size()) + sSuffix;
        if (Book.SheetIndex(sTry) < 0)
            return sTry;
    }
}

// The sheet is added without a name, so the caller has to name it or take it out of the book again
// before saving. The base style carries the font into the cells, and a cancel through the callback
// leaves here as an exception.
TXlsxSheet &TCustomFriendOfExcel::ReadWorkFile(TXlsxWorkbook &Book, const QString &sWorkFile)
{
    TXlsxSheet &sheet = Book.AddSheet(QString());
    TXlsxStyle base;
    base.sFontName = m_sFontName;
    base.dFontSize = m_dFontSize;
    ReadExcelWorkFile(sWorkFile, sheet, base, m_NullFontColor, this, m_OnIntervalCallback);
    return sheet;
}

void TCustomFriendOfExcel::PageSetup(TXlsxSheet &Sheet) const
{
    // The printer default leaves the orientation of the sheet as it is instead of storing a value.
    if (m_Orientation != eoPrinterDefault)
        Sheet.nOrientation = int(m_Orientation);
    Sheet.nPaperSize = m_nPaperSize;
    Sheet.nPrintScale = m_nZoom;
    Sheet.sHeaderLeft = m_sHeaderLeft;
    Sheet.sHeaderCenter = m_sHeaderCenter;
    Sheet.sHeaderRight = m_sHeaderRight;
    Sheet.sFooterLeft = m_sFooterLeft;
    Sheet.sFooterCenter = m_sFooterCenter;
    Sheet.sFooterRight = m_sFooterRight;
    // Row 0 alone is repeated on the printed pages; both bounds are 0-based and inclusive.
    if (m_Options.Contains(eoFirstRowIsRowTitle)) {
        Sheet.nPrintTitleFirst = 0;
        Sheet.nPrintTitleLast = 0;
    }
}

// The title is the first column when the records run sideways and the first row otherwise. Later
// changes overwrite earlier ones, so m_HeaderColor wins over the palette colour when both are set.
void TCustomFriendOfExcel::TitleRange(TXlsxSheet &Sheet, int nRows, int nCols, bool bVertical, bool bFontColors) const
{
    if (nRows <= 0 || nCols <= 0)
        return;
    const int nLastRow = bVertical ? nRows - 1 : 0;
    const int nLastCol = bVertical ? 0 : nCols - 1;
    const auto change = [&](auto f) {
        Sheet.ChangeStyle(0, 0, nLastRow, nLastCol, f);
    };
    if (m_Options.Contains(eoFirstRowBold))
        change([](TXlsxStyle &s) { s.bBold = true; });
    if (m_nHeaderColorIndex != 0) {
        const TColor color = PaletteColor(m_nHeaderColorIndex);
        change([&](TXlsxStyle &s) { s.FillColor = color; });
    }
    // This switch governs the free header colours and the font colour; the bold face and the
    // palette fill above do not depend on it.
    if (!m_bHeaderColorUsing)
        return;
    if (m_HeaderColor != clNone && m_HeaderColor != clDefault) {
        const TColor color = ColorToRGB(m_HeaderColor);
        change([&](TXlsxStyle &s) { s.FillColor = color; });
    }
    if (!bFontColors)
        return;
    // An explicit font colour comes first; without one, black or white is picked to contrast with
    // the header colour. If neither yields a colour, font stays clNone and the cells keep the font
    // colour they have.
    TColor font = clNone;
    if (m_HeaderFontColor != clNone && m_HeaderFontColor != clDefault)
        font = ColorToRGB(m_HeaderFontColor);
    else if (m_HeaderColor != clNone)
        font = ContrastColor(m_HeaderColor);
    if (font != clNone)
        change([&](TXlsxStyle &s) { s.FontColor = font; });
}

void TCustomFriendOfExcel::CellFrame(TXlsxSheet &Sheet, int nRows, int nCols) const
{
    if (!m_Options.Contains(eoCellFrame) || nRows <= 0 || nCols <= 0)
        return;
    const int r2 = nRows - 1;
    const int c2 = nCols - 1;
    // The order matters: thin lines go on all sides first, then each outer edge is overwritten
    // with a medium one. The corner cells are touched by two of the edge calls, and a block of a
    // single cell ends up medium on all four sides.
    Sheet.ChangeStyle(0, 0, r2, c2, [](TXlsxStyle &s) { s.Left = s.Top = s.Right = s.Bottom = xbThin; });
    Sheet.ChangeStyle(0, 0, r2, 0, [](TXlsxStyle &s) { s.Left = xbMedium; });
    Sheet.ChangeStyle(0, c2, r2, c2, [](TXlsxStyle &s) { s.Right = xbMedium; });
    Sheet.ChangeStyle(0, 0, 0, c2, [](TXlsxStyle &s) { s.Top = xbMedium; });
    Sheet.ChangeStyle(r2, 0, r2, c2, [](TXlsxStyle &s) { s.Bottom = xbMedium; });
}

void TCustomFriendOfExcel::Statistics(TXlsxSheet &Sheet, int nRows, int nCols, bool bVertical) const
{
    if (nRows <= 0 || nCols <= 0)
        return;
    // Counted from 1, so a title row, or title column in the vertical layout, is skipped by
    // starting at 2.
    const int nFirst = m_Options.Contains(eoFirstRowIsRowTitle) ? 2 : 1;
    // Leaves one empty line after the data. With 10 rows the first label is in row 12 and its
    // formulas are in row 13; the next chosen statistic then uses rows 14 and 15. Options that are
    // not set take no space.
    int nAt = bVertical ? nCols + 2 : nRows + 2; // 1-based row or column of the next block
    const auto italic = [&](int r, int c) {
        Sheet.ChangeStyle(r, c, r, c, [](TXlsxStyle &s) { s.bItalic = true; });
    };
    for (const TStatistic &stat : kStatistics) {
        if (!m_Options.Contains(stat.Option))
            continue;
        const QString sLabel = QString::fromLatin1(stat.pLabel);
        const QString sFunction = QString::fromLatin1(stat.pFunction);
        if (bVertical) {
            Sheet.SetText(0, nAt - 1, sLabel);
            italic(0, nAt - 1);
            for (int r = 1; r <= nRows; ++r) {
                // In the vertical layout a record is a column, so a statistic runs along a row:
                // with 4 columns and a title column, row 3 gets "=SUM(B3:D3)". nCols is the count
                // from before the first block, which keeps earlier results out of the range.
                const QString sFormula = QStringLiteral("=%1(%2:%3)").arg(sFunction, Ref(r, nFirst), Ref(r, nCols));
                Sheet.SetFormula(
                    r - 1, nAt, sFormula, Compute(Sheet, stat.pFunction, r - 1, nFirst - 1, r - 1, nCols - 1));
                italic(r - 1, nAt);
            }
        } else {
            Sheet.SetText(nAt - 1, 0, sLabel);
            italic(nAt - 1, 0);
            for (int i = 1; i <= nCols; ++i) {
                const QString sFormula = QStringLiteral("=%1(%2:%3)").arg(sFunction, Ref(nFirst, i), Ref(nRows, i));
                // The formula goes one row below its label, because nAt is 1-based and is used
                // here as a 0-based row. The bounds for Compute are those of the formula text less
                // 1, and the two must stay in step or the stored result will differ from a
                // recalculated one.
                Sheet.SetFormula(
                    nAt, i - 1, sFormula, Compute(Sheet, stat.pFunction, nFirst - 1, i - 1, nRows - 1, i - 1));
                italic(nAt, i - 1);
            }
        }
        nAt += 2;
    }
}

void TCustomFriendOfExcel::FitColumns(TXlsxSheet &Sheet, int nFirstCol, int nLastCol, bool bAutoFit) const
{
    if (!bAutoFit)
        return; // the default width
    // Characters of ambiguous East Asian width count as wide or narrow depending on the user's
    // locale.
    const TWidthSupport width(IsAmbiguousWideLocale(QLocale()));
    // The lower bound of 0 covers an empty sheet, where nLastCol is -1 and a negative difference
    // would turn into a huge size_t.
    std::vector<int> widths(size_t(std::max(nLastCol - nFirstCol + 1, 0)), 0);
    for (int r = 0; r < Sheet.RowCount(); ++r)
        for (int c = nFirstCol; c <= std::min(nLastCol, Sheet.ColCount(r) - 1); ++c)
            widths[size_t(c - nFirstCol)] = std::max(widths[size_t(c - nFirstCol)], DisplayWidth(Sheet, width, r, c));
    // A column without visible content keeps the default width. The others get one character of
    // margin and are capped at m_nMaxColumnWidth, so a measured 12 becomes 13 if the cap allows
    // it.
    for (size_t i = 0; i < widths.size(); ++i)
        if (widths[i] > 0)
            Sheet.SetColumnWidth(nFirstCol + int(i), std::min(double(widths[i]) + 1.0, double(m_nMaxColumnWidth)));
}

// Moves the content down by one row and puts the title in A1. The callers do this after
// FitColumns, so that a long title does not widen the first column.
void TCustomFriendOfExcel::InsertTitleRow(TXlsxSheet &Sheet, const QString &sTitle) const
{
    if (sTitle.isEmpty())
        return;
    Sheet.InsertRowsAtTop(1);
    Sheet.SetText(0, 0, sTitle);
}

std::shared_ptr<TXlsxWorkbook> TCustomFriendOfExcel::WorkToExcel(
    const QString &sWorkFile, bool bSave, bool bPrint, bool bClose, bool bShow)
{
    RefusePrint(bPrint);
    auto book = std::make_shared<TXlsxWorkbook>();
    book->SetDefaultFont(m_sFontName, m_dFontSize);
    TXlsxSheet &sheet = ReadWorkFile(*book, sWorkFile);
    const bool bVertical = m_ColumnOrientation == fecoVertical;
    // Both counts are taken before Statistics adds cells, so that the filter, the title format and
    // the frame cover the data alone.
    const int nRows = sheet.RowCount();
    const int nCols = sheet.ColCount();
    PageSetup(sheet);
    if (m_Options.Contains(eoAutoFilter) && !bVertical && nRows > 0 && nCols > 0) {
        sheet.nFilterRow1 = 0;
        sheet.nFilterCol1 = 0;
        sheet.nFilterRow2 = nRows - 1;
        sheet.nFilterCol2 = nCols - 1;
    }
    TitleRange(sheet, nRows, nCols, bVertical, true);
    CellFrame(sheet, nRows, nCols);
    Statistics(sheet, nRows, nCols, bVertical);
    // The column count is read again because the vertical statistics have added columns that need
    // a width as well.
    FitColumns(sheet, 0, sheet.ColCount() - 1, m_Options.Contains(eoAutoFit));
    InsertTitleRow(sheet, m_sDataTitle);
    sheet.SetName(m_sSheetTitle.isEmpty() ? QStringLiteral("Sheet1") : m_sSheetTitle);
    Finish(book, bSave, bClose, bShow);
    // The caller gets the book if it is to stay open and a null pointer if it was to be closed.
    return bClose ? nullptr : book;
}

void TCustomFriendOfExcel::Finish(const std::shared_ptr<TXlsxWorkbook> &Book, bool bSave, bool bClose, bool bShow)
{
    // The counter is reset before saving, which may throw; otherwise the cut cells of a failed
    // output would be reported again with the next one.
    const int nCut = std::exchange(m_nCutCells, 0);
    if (bSave)
        Book->SaveToFile(m_sExcelFile);
    // The display works on a separate file that ShowWorkbook writes, not on m_sExcelFile.
    if (!bClose && bShow)
        ShowWorkbook(*Book);
    // Tells the user how many cell values were longer than 32,767 characters and were cut. It
    // comes last, so a failed save raises its error without this message.
    if (nCut > 0)
        AppMessageBox(
            QStringLiteral("%1 個のセルの値が 32,767 文字を超えていたため、切り詰めて出力しました。").arg(nCut),
            MB_OK | MB_ICONWARNING);
}

std::shared_ptr<TXlsxWorkbook> TCustomFriendOfExcel::ToExcelEx(bool bSave, bool bPrint, bool bClose, bool bShow)
{
    RefusePrint(bPrint);
    const QString sWorkFile = ToWorkFile();
    // Deletes the work file on return and on an exception alike. It holds a reference, which is
    // valid because sWorkFile is declared first and so is destroyed later.
    struct TRemove
    {
        const QString &sFile;
        ~TRemove() { QFile::remove(sFile); }
    } remove { sWorkFile };
    return WorkToExcel(sWorkFile, bSave, bPrint, bClose, bShow);
}

// The smallest free number is reserved by creating the file, then the workbook is saved under that
// name and opened by the desktop. The folder must end with a separator, as the name is appended
// directly. The file remains afterwards, since the opened program needs it.
QString TCustomFriendOfExcel::ShowWorkbook(const TXlsxWorkbook &Book)
{
    const QString sFolder = WorkFilesFolder();
    QFile reserved;
    for (int n = 1;; ++n) {
        reserved.setFileName(sFolder + QStringLiteral("Book%1.xlsx").arg(n));
        if (QFileInfo::exists(reserved.fileName()))
            continue;
        // NewOnly fails if another process has taken the name since the check above. If the file
        // exists by then, the next number is tried; if it does not, the failure has another cause
        // and is raised, or the loop would not end.
        if (reserved.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            break;
        if (!QFileInfo::exists(reserved.fileName()))
            throw EFileError(
                QStringLiteral("Cannot write file \"%1\": %2").arg(reserved.fileName(), reserved.errorString()));
    }
    // The empty file holds the name while the workbook is saved under it; the handle is closed
    // first so that it does not get in the way of SaveToFile.
    reserved.close();
    try {
        Book.SaveToFile(reserved.fileName());
    } catch (...) {
        // Without this an empty workbook would stay behind and block its number.
        reserved.remove();
        throw;
    }
    ShellServices().MainWindow().OpenWithDesktop(reserved.fileName());
    return reserved.fileName();
}

// Makes one sheet a work file, in the order of ssFiles. Both lists may be null or shorter than
// ssFiles; sheets without an entry go without a title of their own or get a derived name.
void TCustomFriendOfExcel::MultiFilesToExcel_MultiSheet(const QStringList &ssFiles, const QStringList *ssTitles,
    const QStringList *ssSheetNames, bool bSave, bool bPrint, bool bClose)
{
    RefusePrint(bPrint);
    auto book = std::make_shared<TXlsxWorkbook>();
    book->SetDefaultFont(m_sFontName, m_dFontSize);
    for (int i = 0; i < ssFiles.size(); ++i) {
        TXlsxSheet &sheet = ReadWorkFile(*book, ssFiles[i]);
        const int nRows = sheet.RowCount();
        const int nCols = sheet.ColCount();
        PageSetup(sheet);
        if (m_Options.Contains(eoAutoFilter) && m_ColumnOrientation == fecoHorizontal && nRows > 0 && nCols > 0) {
            sheet.nFilterRow1 = 0;
            sheet.nFilterCol1 = 0;
            sheet.nFilterRow2 = nRows - 1;
            sheet.nFilterCol2 = nCols - 1;
        }
        TitleRange(sheet, nRows, nCols, m_ColumnOrientation == fecoVertical, false);
        CellFrame(sheet, nRows, nCols);
        Statistics(sheet, nRows, nCols, false);
        if (m_Options.Contains(eoAutoFit))
            FitColumns(sheet, 0, sheet.ColCount() - 1, true);
        // The title of the file goes in first and the common data title is then inserted above it,
        // so with both set the common one is in row 1 and the file's own in row 2.
        if (ssTitles && i < ssTitles->size())
            InsertTitleRow(sheet, ssTitles->at(i));
        InsertTitleRow(sheet, m_sDataTitle);
        QString sName;
        if (ssSheetNames && i < ssSheetNames->size() && !ssSheetNames->at(i).isEmpty())
            sName = CleanSheetName(ssSheetNames->at(i));
        // Without a usable name of its own a sheet takes the common title: "Orders" for the first
        // file, "Orders_2" for the second. If that is empty too, it is "Sheet" and the number.
        // FreeSheetName then settles duplicates.
        if (sName.isEmpty() && !m_sSheetTitle.isEmpty())
            sName = i == 0 ? m_sSheetTitle : CleanSheetName(m_sSheetTitle + QStringLiteral("_%1").arg(i + 1));
        if (sName.isEmpty())
            sName = QStringLiteral("Sheet%1").arg(i + 1);
        sheet.SetName(FreeSheetName(*book, sName));
    }
    Finish(book, bSave, bClose, true);
}

// Stacks the contents of the work files on one sheet, each with an optional title line above it.
// The data start in column B, so the titles in column A stand out to the left.
void TCustomFriendOfExcel::MultiFilesToExcel_SingleSheet(
    const QStringList &ssFiles, const QStringList *ssTitles, bool bSave, bool bPrint, bool bClose)
{
    RefusePrint(bPrint);
    auto book = std::make_shared<TXlsxWorkbook>();
    book->SetDefaultFont(m_sFontName, m_dFontSize);
    TXlsxSheet &target = book->AddSheet(QString());
    PageSetup(target);
    int nRow = 1;
    int nMaxCols = 1;
    for (int i = 0; i < ssFiles.size(); ++i) {
        TXlsxSheet &source = ReadWorkFile(*book, ssFiles[i]);
        // The source is read into the book and taken out again at once, so the saved book holds
        // just the target. The pointer keeps the sheet alive for the rest of this pass, during
        // which source still refers to it.
        const std::unique_ptr<TXlsxSheet> done = book->TakeSheet(book->SheetCount() - 1);
        const int nRows = source.RowCount();
        const int nCols = source.ColCount();
        TitleRange(source, nRows, nCols, m_ColumnOrientation == fecoVertical, false);
        CellFrame(source, nRows, nCols);
        nMaxCols = std::max(nMaxCols, nCols);
        const bool bTitle = ssTitles && i < ssTitles->size() && !ssTitles->at(i).isEmpty();
        // A title stays text, whatever it begins with.
        const int nBlockRow = CheckSingleSheetRows(nRow, nRows, bTitle);
        if (bTitle)
            target.SetText(nRow - 1, 0, ssTitles->at(i));
        target.CopyBlock(source, nBlockRow - 1, 1);
        // Moves past the block and one empty row, counted from 1. A block of 5 rows that starts in
        // row 2 fills rows 2 to 6, row 7 stays empty and the next file starts at row 8.
        nRow = nBlockRow + nRows + 1;
    }
    if (m_Options.Contains(eoAutoFit)) {
        // The data are shifted by one column, hence the + 1. For 3 columns nLast is 4, and the
        // 0-based range 1 to 3 covers B to D; column A gets a fixed narrow width instead of the
        // width of its titles.
        const int nLast = std::min(nMaxCols + 1, 255);
        FitColumns(target, 1, nLast - 1, true);
        target.SetColumnWidth(0, 4);
    }
    InsertTitleRow(target, m_sDataTitle);
    target.SetName(m_sSheetTitle.isEmpty() ? QStringLiteral("Sheet1") : m_sSheetTitle);
    Finish(book, bSave, bClose, true);
}
