#pragma once

#include "core/Colors.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

// Borders a cell style draws, per edge.
enum TXlsxBorder : std::uint8_t
{
    xbNone,
    xbThin,
    xbMedium,
    xbDashed,
    xbMediumDashed
};

// The border of a line style (1 continuous, 4 dash) and a weight (1 thin,
// 2 medium; 0 no line) as spreadsheet programs number them.
TXlsxBorder XlsxBorderOf(int nLineStyle, int nWeight);

enum TXlsxHAlign : std::uint8_t
{
    xhaDefault,
    xhaLeft,
    xhaCenter,
    xhaRight
};

enum TXlsxVAlign : std::uint8_t
{
    xvaDefault,
    xvaTop,
    xvaCenter,
    xvaBottom
};

// How a cell looks: font, number format, wrapping, fill and frame. Colours
// are 0x00BBGGRR values; clNone leaves the automatic colour or no fill.
struct TXlsxStyle
{
    QString sFontName;
    double dFontSize = 11;
    bool bBold = false;
    bool bItalic = false;
    bool bUnderline = false;
    TColor FontColor = clNone;
    TColor FillColor = clNone;
    // An Excel number format code; empty: General.
    QString sNumFormat;
    bool bWrap = false;
    bool bShrink = false;
    TXlsxHAlign HAlign = xhaDefault;
    TXlsxVAlign VAlign = xvaDefault;
    TXlsxBorder Left = xbNone;
    TXlsxBorder Top = xbNone;
    TXlsxBorder Right = xbNone;
    TXlsxBorder Bottom = xbNone;

    bool operator<(const TXlsxStyle &o) const;
    bool operator==(const TXlsxStyle &o) const = default;
};

class TXlsxWorkbook;

// One worksheet of the model: rows of cells, addressed 0-based. A cell holds
// a number, a text, a Boolean or a formula with its computed result, plus a
// style of its workbook. Texts are kept once as UTF-8 in one buffer of the
// sheet, so a million rows cost little more than their values.
class TXlsxSheet
{
public:
    enum TKind : std::uint8_t
    {
        ckEmpty,
        ckNumber,
        ckText,
        ckFormula
    };
    struct TCell
    {
        double dNumber = 0; // the number, or the formula's result
        quint32 nText = 0; // offset of the text (or formula) in the buffer
        quint32 nTextLength = 0;
        quint16 nStyle = 0;
        TKind Kind = ckEmpty;
    };

    TXlsxSheet(TXlsxWorkbook &book, const QString &sName);

    TXlsxWorkbook &Workbook() const { return m_book; }
    const QString &Name() const { return m_sName; }
    void SetName(const QString &s) { m_sName = s; }

    int RowCount() const { return int(m_rows.size()); }
    // Columns of the longest row.
    int ColCount() const;
    int ColCount(int nRow) const { return nRow < RowCount() ? int(m_rows[size_t(nRow)].size()) : 0; }
    const TCell &Cell(int nRow, int nCol) const;
    QString Text(int nRow, int nCol) const;
    // The UTF-8 bytes of a text (or formula) cell, valid until the sheet
    // changes; empty for other cells.
    std::string_view TextBytes(int nRow, int nCol) const;
    // A text, number or formula cell keeps the style it has.
    void SetText(int nRow, int nCol, const QString &text);
    void SetText(int nRow, int nCol, const QByteArray &utf8);
    void SetNumber(int nRow, int nCol, double value);
    void SetFormula(int nRow, int nCol, const QString &sFormula, double dResult);
    void SetStyle(int nRow, int nCol, int nStyle);
    int Style(int nRow, int nCol) const { return Cell(nRow, nCol).nStyle; }
    // Changes the style of every cell of the range (inclusive), empty ones
    // too; change(TXlsxStyle &) is called once per distinct style.
    template<class F> void ChangeStyle(int nRow1, int nCol1, int nRow2, int nCol2, F change);
    // Pushes every row down; formulas, filter and print titles follow.
    void InsertRowsAtTop(int nCount);
    // Copies every cell of Source (a sheet of the same workbook), values and
    // styles, so that its A1 lands on (nRow, nCol).
    void CopyBlock(const TXlsxSheet &Source, int nRow, int nCol);
    // Drops every cell.
    void Clear()
    {
        m_rows.clear();
        m_texts.clear();
    }
    // Reserves room for a row that is about to be filled.
    void ReserveRow(int nRow, int nCols);

    // Width of a column in character units; negative: the default.
    double ColumnWidth(int nCol) const;
    void SetColumnWidth(int nCol, double width);
    // The width in points, as the character units of the default font.
    void SetColumnWidthPoints(int nCol, double dPoints);

    // A merged block, 0-based and inclusive. Its cells keep their own styles,
    // so a frame drawn across it shows on every edge.
    struct TRange
    {
        int nRow1, nCol1, nRow2, nCol2;
    };
    void MergeCells(int nRow1, int nCol1, int nRow2, int nCol2);
    const std::vector<TRange> &Merges() const { return m_merges; }
    // A link from the cell to a place in the workbook ("'Sheet'!A1").
    void SetLink(int nRow, int nCol, const QString &sLocation);
    QString Link(int nRow, int nCol) const;

    // Page set-up: 0 orientation leaves the printer's; paper 0 the printer's.
    int nOrientation = 0; // 1 portrait, 2 landscape
    int nPaperSize = 0;
    int nPrintScale = 100;
    // Fit to pages: the width and height in pages, 0 for as many as needed.
    bool bFitToPage = false;
    int nFitToWidth = 1;
    int nFitToHeight = 1;
    QString sHeaderLeft, sHeaderCenter, sHeaderRight, sFooterLeft, sFooterCenter, sFooterRight;
    // The 0-based rows repeated on every printed page, -1 for none.
    int nPrintTitleFirst = -1;
    int nPrintTitleLast = -1;
    // The auto filter's range, none while nFilterRow1 is negative.
    int nFilterRow1 = -1, nFilterCol1 = 0, nFilterRow2 = 0, nFilterCol2 = 0;

private:
    friend class TXlsxWorkbook;
    TCell &Put(int nRow, int nCol);
    quint32 AddText(const QByteArray &utf8);

    TXlsxWorkbook &m_book;
    QString m_sName;
    std::vector<std::vector<TCell>> m_rows;
    QByteArray m_texts;
    std::vector<double> m_widths;
    std::vector<TRange> m_merges;
    std::map<std::pair<int, int>, QString> m_links;
};

// The workbook that every output to a spreadsheet builds in memory and then
// writes once as an .xlsx package: sheets in order and their shared styles.
class TXlsxWorkbook
{
public:
    TXlsxWorkbook();
    ~TXlsxWorkbook();
    TXlsxWorkbook(const TXlsxWorkbook &) = delete;
    TXlsxWorkbook &operator=(const TXlsxWorkbook &) = delete;

    int SheetCount() const { return int(m_sheets.size()); }
    TXlsxSheet &Sheet(int i) const { return *m_sheets.at(size_t(i)); }
    TXlsxSheet &AddSheet(const QString &sName);
    // A new sheet at position i (0 first), as a spreadsheet program adds one
    // before the active sheet.
    TXlsxSheet &InsertSheet(int i, const QString &sName);
    // The sheet a spreadsheet program shows first when it opens the file.
    int ActiveSheetIndex() const { return m_nActiveSheet; }
    void SetActiveSheetIndex(int i) { m_nActiveSheet = i; }
    // Moves a sheet (made with AddSheet, possibly of a scratch workbook that
    // shares no styles) to the end of this workbook.
    TXlsxSheet &AdoptSheet(std::unique_ptr<TXlsxSheet> sheet);
    std::unique_ptr<TXlsxSheet> TakeSheet(int i);
    int SheetIndex(const QString &sName) const;
    // Gives the sheet a title the package accepts: trimmed, \ / * [ ] ? :
    // blanked, cut to 31 characters, a default name when nothing is left, and
    // " (2)", " (3)" ... appended (the base cut to stay within 31) while
    // another sheet holds it, ignoring case. A title starting or ending with
    // an apostrophe is refused with EVelqError and the sheet keeps its title.
    // Returns the title given.
    QString SetCorrectedTitle(TXlsxSheet &Sheet, const QString &sTitle);

    // The index of an equal style, added when new. Index 0 is the default.
    int AddStyle(const TXlsxStyle &style);
    const TXlsxStyle &Style(int i) const { return m_styles.at(size_t(i)); }
    int StyleCount() const { return int(m_styles.size()); }
    // The font of the default style and of every style added without one.
    void SetDefaultFont(const QString &sName, double dSize);
    // Replaces the default style, the one every unformatted cell has and
    // every change of such a cell starts from.
    void SetBaseStyle(const TXlsxStyle &style);

    // Document properties; the author is also the last author.
    QString sAuthor;
    // Invalid: the time of saving.
    QDateTime dtCreated;

    // Writes the package to sFileName, replaced only once complete; raises
    // EFileError naming the file.
    void SaveToFile(const QString &sFileName) const;

private:
    std::vector<std::unique_ptr<TXlsxSheet>> m_sheets;
    int m_nActiveSheet = 0;
    std::vector<TXlsxStyle> m_styles;
    std::map<TXlsxStyle, int> m_styleIndex;
};

template<class F> void TXlsxSheet::ChangeStyle(int nRow1, int nCol1, int nRow2, int nCol2, F change)
{
    std::map<int, int> changed; // old style -> new style
    for (int r = nRow1; r <= nRow2; ++r)
        for (int c = nCol1; c <= nCol2; ++c) {
            TCell &cell = Put(r, c);
            auto it = changed.find(cell.nStyle);
            if (it == changed.end()) {
                TXlsxStyle style = m_book.Style(cell.nStyle);
                change(style);
                it = changed.emplace(cell.nStyle, m_book.AddStyle(style)).first;
            }
            cell.nStyle = quint16(it->second);
        }
}
