#pragma once

#include "tablespec/TableSpecificationExcel.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

class TXlsxSheet;
class TXlsxWorkbook;
struct TXlsxStyle;

// The cell formats and blocks both definition workbooks (of tables and of
// entities) are made of.
namespace WorkbookCells {

constexpr std::uint8_t kContinuous = 1;
constexpr std::uint8_t kDash = 4;
constexpr std::uint8_t kThin = 1;
constexpr std::uint8_t kMedium = 2;

// The last column (G) of the seven a definition sheet spans.
constexpr int kLastColumn = 6;

// Changes every cell of the range; an empty range changes nothing.
void ChangeRange(
    TXlsxSheet &Sheet, int nLeft, int nTop, int nRight, int nBottom, const std::function<void(TXlsxStyle &)> &change);
// The heading colours of the options; text "none" takes the colour that
// reads on the fill.
void SetHeaderColors(TXlsxSheet &Sheet, int nLeft, int nTop, int nRight, int nBottom);
// Bold and italic, never wrapped or shrunk.
void WriteTitle(TXlsxSheet &Sheet, int nRow, int nCol, const QString &sText);
void WriteBold(TXlsxSheet &Sheet, int nRow, int nCol, const QString &sText);
// An empty text leaves the cell as it is.
void WriteText(TXlsxSheet &Sheet, int nRow, int nCol, const QString &sText);

// The base style ("游ゴシック" 9 fitted as asked), author and creation time.
void SetUpWorkbook(TXlsxWorkbook &Book, TCellFit CellFit, const QString &sAuthor, const QDateTime &dtCreated);
// Column widths in points, fit to page and the page numbers in the footer;
// headed by the book's title, four blanks and the date, fitted one page
// wide, or with bTitleLeft the title on the left and the date on the right,
// as many pages high as needed.
void SetUpSheet(TXlsxSheet &Sheet, std::initializer_list<double> Widths, const QString &sBookTitle, bool bTitleLeft);
// Seven columns: A 18 points, B to G 120, headed as SetUpSheet.
void SetUpDefinitionSheet(TXlsxSheet &Sheet, const QString &sBookTitle);

// Gives the sheet the first title the workbook accepts of sFirst, sSecond
// and the first nCut characters of sSecond followed by "~1" .. "~99" (each
// with the characters not allowed in file names replaced by "_"); when all
// fail it keeps its title. Returns the title it ends with.
QString TitleSheet(TXlsxWorkbook &Book, TXlsxSheet &Sheet, const QString &sFirst, const QString &sSecond, int nCut);
// The cell links to A1 of the sheet titled sTitle, in the link format.
void LinkToSheet(TXlsxSheet &Sheet, int nRow, int nCol, const QString &sTitle);

// The information block at the top of a definition sheet: the title in A1,
// bold labels down column B and column E from row 2, the values' cells
// merged C:D and F:G on rows 2 to 6, B7:G7 and the comment block B8:G10
// (top-aligned) merged, all framed; with bColor the label columns in the
// heading colours. The caller writes the values.
void WriteInformationFrame(TXlsxSheet &Sheet, const QString &sTitle, const QStringList &LeftLabels,
    const QStringList &RightLabels, bool bColor);

// A view's source below the previous block: title, a heading row in the
// heading colours (with bColor), one numbered row per line, B:G merged.
void WriteSourceBlock(TXlsxSheet &Sheet, int &nNextRow, const QStringList &Lines, bool bColor);

// Column (0-based) and text of a block's heading cells.
using THeadings = std::initializer_list<std::pair<int, const char16_t *>>;
// Column spans merged on the heading and every data row.
using TMerges = std::initializer_list<std::pair<int, int>>;

// One block below the previous one: an empty row, the title, the heading row
// and the rows the caller writes after it. The row after the block follows.
class TBlock
{
public:
    TBlock(TXlsxSheet &Sheet, int &nNextRow, const QString &sTitle, THeadings Headings, TMerges Merges);

    // The next data row, numbered from 1 in column A.
    int AddRow();
    // Framed as a table; the next block starts after the last data row.
    void Finish();

private:
    void Merge(int nRow);

    TXlsxSheet &m_Sheet;
    int &m_nNextRow;
    int m_nHeading;
    std::vector<std::pair<int, int>> m_Merges;
    int m_nRows = 0;
};

} // namespace WorkbookCells
