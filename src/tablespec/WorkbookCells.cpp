/*
 * Shared building blocks for specification workbooks: they write styled text, set up the workbook
 * and its sheets, name and link sheets, and draw the framed blocks on them. Rows and columns count
 * from 0. The range helpers take left, top, right, bottom, whereas the sheet's own ChangeStyle and
 * MergeCells take row before column, so the order must be watched when moving between them. Blocks
 * are stacked downwards through a next-row position, which each block reads at its start and moves
 * past its last row at its end.
 */
#include "tablespec/WorkbookCells.h"

#include "core/Colors.h"
#include "core/Utils.h"
#include "core/VelqError.h"
#include "settings/KqOption.h"
#include "transfer/XlsxWorkbook.h"

namespace WorkbookCells {

void ChangeRange(
    TXlsxSheet &Sheet, int nLeft, int nTop, int nRight, int nBottom, const std::function<void(TXlsxStyle &)> &change)
{
    // A range with no columns or no rows is skipped, so callers may pass one whose bottom lies
    // above its top.
    if (nLeft > nRight || nTop > nBottom)
        return;
    Sheet.ChangeStyle(nTop, nLeft, nBottom, nRight, change);
}

void SetHeaderColors(TXlsxSheet &Sheet, int nLeft, int nTop, int nRight, int nBottom)
{
    const TKqOption &option = GlobalOption();
    const TColor fill = option.ExcelHeaderColor;
    // Without a font colour of its own, the header gets one that contrasts with the fill.
    const TColor font
        = option.ExcelHeaderFontColor == clNone ? ContrastTextColor(ColorToRGB(fill)) : option.ExcelHeaderFontColor;
    ChangeRange(Sheet, nLeft, nTop, nRight, nBottom, [&](TXlsxStyle &s) {
        // clNone is passed on unconverted so that it still means no fill.
        s.FillColor = fill == clNone ? clNone : ColorToRGB(fill);
        s.FontColor = ColorToRGB(font);
    });
}

void WriteTitle(TXlsxSheet &Sheet, int nRow, int nCol, const QString &sText)
{
    Sheet.SetText(nRow, nCol, sText);
    // Wrapping and shrinking from the base style are switched off, so a long title runs on over
    // the empty cells beside it instead of being squeezed into the narrow first column.
    Sheet.ChangeStyle(nRow, nCol, nRow, nCol, [](TXlsxStyle &s) {
        s.bBold = s.bItalic = true;
        s.bWrap = s.bShrink = false;
    });
}

void WriteBold(TXlsxSheet &Sheet, int nRow, int nCol, const QString &sText)
{
    Sheet.SetText(nRow, nCol, sText);
    Sheet.ChangeStyle(nRow, nCol, nRow, nCol, [](TXlsxStyle &s) { s.bBold = true; });
}

void WriteText(TXlsxSheet &Sheet, int nRow, int nCol, const QString &sText)
{
    // Empty text leaves the cell untouched.
    if (!sText.isEmpty())
        Sheet.SetText(nRow, nCol, sText);
}

void SetUpWorkbook(TXlsxWorkbook &Book, TCellFit CellFit, const QString &sAuthor, const QDateTime &dtCreated)
{
    TXlsxStyle base;
    base.sFontName = QStringLiteral("游ゴシック");
    base.dFontSize = QStringLiteral("9").toInt();
    // At most one of the two is set; with any other CellFit both stay off.
    base.bWrap = CellFit == ecfWrapText;
    base.bShrink = CellFit == ecfShrinkToFit;
    Book.SetBaseStyle(base);
    Book.sAuthor = sAuthor;
    Book.dtCreated = dtCreated;
}

void SetUpSheet(TXlsxSheet &Sheet, std::initializer_list<double> Widths, const QString &sBookTitle, bool bTitleLeft)
{
    int c = 0;
    for (const double dWidth : Widths)
        Sheet.SetColumnWidthPoints(c++, dWidth);
    Sheet.bFitToPage = true;
    if (bTitleLeft) {
        // Zero leaves the number of pages in height open, so only the width is fitted to the page.
        Sheet.nFitToHeight = 0;
        Sheet.sHeaderLeft = sBookTitle;
        Sheet.sHeaderRight = QStringLiteral("&D");
    } else {
        Sheet.sHeaderCenter = sBookTitle + QStringLiteral("    &D");
    }
    Sheet.sFooterCenter = QStringLiteral("&P/&N");
}

void SetUpDefinitionSheet(TXlsxSheet &Sheet, const QString &sBookTitle)
{
    SetUpSheet(Sheet, { 18, 120, 120, 120, 120, 120, 120 }, sBookTitle, false);
}

namespace {

bool TryTitle(TXlsxWorkbook &Book, TXlsxSheet &Sheet, const QString &sText)
{
    // An empty text counts as a failed attempt, so TitleSheet goes on to its next candidate. A
    // title the workbook refuses with EVelqError does the same; other exceptions pass through.
    if (sText.isEmpty())
        return false;
    try {
        Book.SetCorrectedTitle(Sheet, ReplaceInvalidFileNameChars(sText, QStringLiteral("_")));
        return true;
    } catch (const EVelqError &) {
        return false;
    }
}

} // namespace

// Tries sFirst, then sSecond, then the start of sSecond with a number: "ORDER_DETAIL" with nCut 5
// gives "ORDER~1", "ORDER~2" and so on up to 99. If all are refused the sheet keeps the name it
// had. Links must use the returned name, as it can differ from both texts.
QString TitleSheet(TXlsxWorkbook &Book, TXlsxSheet &Sheet, const QString &sFirst, const QString &sSecond, int nCut)
{
    if (TryTitle(Book, Sheet, sFirst) || TryTitle(Book, Sheet, sSecond))
        return Sheet.Name();
    for (int n = 1; n <= 99; ++n)
        if (TryTitle(Book, Sheet, sSecond.left(nCut) + u'~' + QString::number(n)))
            break;
    return Sheet.Name();
}

void LinkToSheet(TXlsxSheet &Sheet, int nRow, int nCol, const QString &sTitle)
{
    // An apostrophe inside a quoted sheet name is doubled.
    QString sQuoted = sTitle;
    sQuoted.replace(u'\'', QStringLiteral("''"));
    // The target is the top left cell: a sheet named it's gives 'it''s'!A1.
    Sheet.SetLink(nRow, nCol, u'\'' + sQuoted + QStringLiteral("'!A1"));
    Sheet.ChangeStyle(nRow, nCol, nRow, nCol, [](TXlsxStyle &s) {
        s.FontColor = 0xFF0000; // blue 255, as 0x00BBGGRR
        s.bUnderline = true;
    });
}

// Lays out rows 0 to 9 with labels only; the values are left to the caller. Labels stand in
// columns 1 and 4, their values in the merged cells 2-3 and 5-6. Each side has room for five
// labels, since row 6 is merged across and rows 7 to 9 form one large text cell.
void WriteInformationFrame(TXlsxSheet &Sheet, const QString &sTitle, const QStringList &LeftLabels,
    const QStringList &RightLabels, bool bColor)
{
    WriteTitle(Sheet, 0, 0, sTitle);
    for (int i = 0; i < int(LeftLabels.size()); ++i)
        WriteBold(Sheet, i + 1, 1, LeftLabels[i]);
    for (int i = 0; i < int(RightLabels.size()); ++i)
        WriteBold(Sheet, i + 1, 4, RightLabels[i]);
    for (int nRow = 1; nRow <= 5; ++nRow) {
        Sheet.MergeCells(nRow, 2, nRow, 3);
        Sheet.MergeCells(nRow, 5, nRow, 6);
    }
    Sheet.MergeCells(6, 1, 6, 6);
    Sheet.MergeCells(7, 1, 9, 6);
    Sheet.ChangeStyle(7, 1, 9, 6, [](TXlsxStyle &s) { s.VAlign = xvaTop; });
    SetRangeBorder(Sheet, 1, 1, 6, 9, kContinuous, kMedium, kContinuous, kThin);
    if (bColor) {
        SetHeaderColors(Sheet, 1, 1, 1, 5);
        SetHeaderColors(Sheet, 4, 1, 4, 5);
    }
}

// Leaves row nNextRow blank. From 10 with 3 lines, the title goes to row 11, the heading to 12,
// the lines to 13-15, and nNextRow becomes 16.
void WriteSourceBlock(TXlsxSheet &Sheet, int &nNextRow, const QStringList &Lines, bool bColor)
{
    const int nHeading = nNextRow + 2;
    WriteTitle(Sheet, nNextRow + 1, 0, QStringLiteral("ビューのソース"));
    WriteBold(Sheet, nHeading, 0, QStringLiteral("No."));
    WriteBold(Sheet, nHeading, 1, QStringLiteral("ソース"));
    Sheet.ChangeStyle(nHeading, 0, nHeading, kLastColumn, [](TXlsxStyle &s) { s.Bottom = xbMedium; });
    if (bColor)
        SetHeaderColors(Sheet, 0, nHeading, kLastColumn, nHeading);
    const auto nLines = int(Lines.size());
    for (int k = 0; k < nLines; ++k) {
        Sheet.SetNumber(nHeading + 1 + k, 0, k + 1);
        WriteText(Sheet, nHeading + 1 + k, 1, Lines[k]);
    }
    // Starts at the heading so that it spans the same columns as the lines; with no lines it is
    // the only row merged.
    for (int nRow = nHeading; nRow <= nHeading + nLines; ++nRow)
        Sheet.MergeCells(nRow, 1, nRow, kLastColumn);
    Sheet.ChangeStyle(nHeading, 1, nHeading + nLines, 1, [](TXlsxStyle &s) { s.Left = xbThin; });
    SetRangeBorder(Sheet, 0, nHeading, kLastColumn, nHeading + nLines, kContinuous, kMedium, kContinuous, 0);
    nNextRow = nHeading + nLines + 1;
}

// Writes title and heading at once but does not move the next-row position, so a block has to be
// finished before another one starts from it.
TBlock::TBlock(TXlsxSheet &Sheet, int &nNextRow, const QString &sTitle, THeadings Headings, TMerges Merges)
    : m_Sheet(Sheet)
    , m_nNextRow(nNextRow)
    , m_nHeading(nNextRow + 2)
    , m_Merges(Merges)
{
    WriteTitle(Sheet, nNextRow + 1, 0, sTitle);
    for (const auto &[nCol, pText] : Headings)
        WriteBold(Sheet, m_nHeading, nCol, QString::fromUtf16(pText));
    Merge(m_nHeading);
}

int TBlock::AddRow()
{
    // m_nRows is raised within this expression: the first row lands right below the heading and is
    // numbered 1. The caller fills the other columns of the returned row.
    const int nRow = m_nHeading + 1 + m_nRows++;
    m_Sheet.SetNumber(nRow, 0, m_nRows);
    Merge(nRow);
    return nRow;
}

// Call once after the last AddRow, as the border is drawn around the rows counted so far. Without
// rows it encloses the heading alone.
void TBlock::Finish()
{
    SetTableRangeBorder(m_Sheet, 0, m_nHeading, kLastColumn, m_nHeading + m_nRows);
    m_nNextRow = m_nHeading + m_nRows + 1;
}

void TBlock::Merge(int nRow)
{
    for (const auto &[nFrom, nTo] : m_Merges)
        m_Sheet.MergeCells(nRow, nFrom, nRow, nTo);
}

} // namespace WorkbookCells
