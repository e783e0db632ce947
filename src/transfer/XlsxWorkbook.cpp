#include "transfer/XlsxWorkbook.h"

#include "core/Utils.h"
#include "core/VelqError.h"
#include "transfer/XlsxSupport.h"

#include <xlsxwriter/third_party/queue.h>

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>

using xlsxsupport::LxwColor;
using xlsxsupport::RaiseFile;

bool TXlsxStyle::operator<(const TXlsxStyle &o) const
{
    return std::tie(sFontName, dFontSize, bBold, bItalic, bUnderline, FontColor, FillColor, sNumFormat, bWrap, bShrink,
               HAlign, VAlign, Left, Top, Right, Bottom)
        < std::tie(o.sFontName, o.dFontSize, o.bBold, o.bItalic, o.bUnderline, o.FontColor, o.FillColor, o.sNumFormat,
            o.bWrap, o.bShrink, o.HAlign, o.VAlign, o.Left, o.Top, o.Right, o.Bottom);
}

TXlsxBorder XlsxBorderOf(int nLineStyle, int nWeight)
{
    if (nWeight <= 0)
        return xbNone;
    const bool bDashed = nLineStyle == 4;
    if (nWeight == 1)
        return bDashed ? xbDashed : xbThin;
    return bDashed ? xbMediumDashed : xbMedium;
}

// ---- Sheet ----

TXlsxSheet::TXlsxSheet(TXlsxWorkbook &book, const QString &sName)
    : m_book(book)
    , m_sName(sName)
{
}

int TXlsxSheet::ColCount() const
{
    size_t n = 0;
    for (const auto &row : m_rows)
        n = std::max(n, row.size());
    return int(n);
}

const TXlsxSheet::TCell &TXlsxSheet::Cell(int nRow, int nCol) const
{
    static const TCell empty;
    if (nRow < 0 || nRow >= RowCount() || nCol < 0 || size_t(nCol) >= m_rows[size_t(nRow)].size())
        return empty;
    return m_rows[size_t(nRow)][size_t(nCol)];
}

std::string_view TXlsxSheet::TextBytes(int nRow, int nCol) const
{
    const TCell &cell = Cell(nRow, nCol);
    if (cell.Kind != ckText && cell.Kind != ckFormula)
        return {};
    return { m_texts.constData() + cell.nText, size_t(cell.nTextLength) };
}

QString TXlsxSheet::Text(int nRow, int nCol) const
{
    const TCell &cell = Cell(nRow, nCol);
    if (cell.Kind != ckText && cell.Kind != ckFormula)
        return QString();
    return QString::fromUtf8(m_texts.constData() + cell.nText, qsizetype(cell.nTextLength));
}

TXlsxSheet::TCell &TXlsxSheet::Put(int nRow, int nCol)
{
    if (size_t(nRow) >= m_rows.size())
        m_rows.resize(size_t(nRow) + 1);
    auto &row = m_rows[size_t(nRow)];
    if (size_t(nCol) >= row.size())
        row.resize(size_t(nCol) + 1);
    return row[size_t(nCol)];
}

void TXlsxSheet::CopyBlock(const TXlsxSheet &Source, int nRow, int nCol)
{
    for (int r = 0; r < Source.RowCount(); ++r) {
        const auto &row = Source.m_rows[size_t(r)];
        for (size_t c = 0; c < row.size(); ++c) {
            const TCell &from = row[c];
            TCell &to = Put(nRow + r, nCol + int(c));
            to = from;
            if (from.Kind == ckText || from.Kind == ckFormula)
                to.nText = AddText(QByteArray(Source.m_texts.constData() + from.nText, qsizetype(from.nTextLength)));
        }
    }
}

void TXlsxSheet::ReserveRow(int nRow, int nCols)
{
    if (size_t(nRow) >= m_rows.size())
        m_rows.resize(size_t(nRow) + 1);
    m_rows[size_t(nRow)].reserve(size_t(nCols));
}

quint32 TXlsxSheet::AddText(const QByteArray &utf8)
{
    const auto nOffset = quint32(m_texts.size());
    m_texts.append(utf8);
    m_texts.append('\0'); // the library takes C strings straight from here
    return nOffset;
}

void TXlsxSheet::SetText(int nRow, int nCol, const QByteArray &utf8)
{
    TCell &cell = Put(nRow, nCol);
    cell.nText = AddText(utf8);
    cell.nTextLength = quint32(utf8.size());
    cell.Kind = ckText;
}

void TXlsxSheet::SetText(int nRow, int nCol, const QString &text)
{
    SetText(nRow, nCol, text.toUtf8());
}

void TXlsxSheet::SetNumber(int nRow, int nCol, double value)
{
    TCell &cell = Put(nRow, nCol);
    cell.dNumber = value;
    cell.Kind = ckNumber;
}

void TXlsxSheet::SetFormula(int nRow, int nCol, const QString &sFormula, double dResult)
{
    SetText(nRow, nCol, sFormula);
    TCell &cell = Put(nRow, nCol);
    cell.dNumber = dResult;
    cell.Kind = ckFormula;
}

void TXlsxSheet::SetStyle(int nRow, int nCol, int nStyle)
{
    Put(nRow, nCol).nStyle = quint16(nStyle);
}

void TXlsxSheet::InsertRowsAtTop(int nCount)
{
    if (nCount <= 0)
        return;
    m_rows.insert(m_rows.begin(), size_t(nCount), {});
    static const QRegularExpression reference(QStringLiteral("\\b([A-Z]{1,3})([0-9]+)\\b"));
    for (auto &row : m_rows)
        for (TCell &cell : row) {
            if (cell.Kind != ckFormula)
                continue;
            QString sFormula = QString::fromUtf8(m_texts.constData() + cell.nText, qsizetype(cell.nTextLength));
            QString sMoved;
            qsizetype nAt = 0;
            for (const QRegularExpressionMatch &m : reference.globalMatch(sFormula)) {
                sMoved += QStringView(sFormula).mid(nAt, m.capturedStart() - nAt);
                sMoved += m.captured(1) + QString::number(m.captured(2).toInt() + nCount);
                nAt = m.capturedEnd();
            }
            sMoved += QStringView(sFormula).mid(nAt);
            const QByteArray utf8 = sMoved.toUtf8();
            cell.nText = AddText(utf8);
            cell.nTextLength = quint32(utf8.size());
        }
    if (nFilterRow1 >= 0) {
        nFilterRow1 += nCount;
        nFilterRow2 += nCount;
    }
    if (nPrintTitleFirst >= 0) {
        nPrintTitleFirst += nCount;
        nPrintTitleLast += nCount;
    }
}

double TXlsxSheet::ColumnWidth(int nCol) const
{
    return size_t(nCol) < m_widths.size() ? m_widths[size_t(nCol)] : -1;
}

void TXlsxSheet::SetColumnWidth(int nCol, double width)
{
    if (size_t(nCol) >= m_widths.size())
        m_widths.resize(size_t(nCol) + 1, -1);
    m_widths[size_t(nCol)] = width;
}

void TXlsxSheet::SetColumnWidthPoints(int nCol, double dPoints)
{
    // The package's character unit is 7 pixels of the default font's digit
    // plus 5 pixels of padding (12 pixels a unit below one unit).
    const double dPixels = dPoints * 4 / 3;
    SetColumnWidth(nCol, dPixels < 12 ? dPixels / 12 : (dPixels - 5) / 7);
}

void TXlsxSheet::MergeCells(int nRow1, int nCol1, int nRow2, int nCol2)
{
    if (nRow1 > nRow2)
        std::swap(nRow1, nRow2);
    if (nCol1 > nCol2)
        std::swap(nCol1, nCol2);
    if (nRow1 == nRow2 && nCol1 == nCol2)
        return;
    m_merges.push_back({ nRow1, nCol1, nRow2, nCol2 });
}

void TXlsxSheet::SetLink(int nRow, int nCol, const QString &sLocation)
{
    Put(nRow, nCol);
    m_links[{ nRow, nCol }] = sLocation;
}

QString TXlsxSheet::Link(int nRow, int nCol) const
{
    const auto it = m_links.find({ nRow, nCol });
    return it == m_links.end() ? QString() : it->second;
}

// ---- Workbook ----

TXlsxWorkbook::TXlsxWorkbook()
{
    AddStyle(TXlsxStyle());
}

TXlsxWorkbook::~TXlsxWorkbook() = default;

TXlsxSheet &TXlsxWorkbook::AddSheet(const QString &sName)
{
    m_sheets.push_back(std::make_unique<TXlsxSheet>(*this, sName));
    return *m_sheets.back();
}

TXlsxSheet &TXlsxWorkbook::InsertSheet(int i, const QString &sName)
{
    const auto at = m_sheets.begin() + std::clamp(i, 0, SheetCount());
    return **m_sheets.insert(at, std::make_unique<TXlsxSheet>(*this, sName));
}

TXlsxSheet &TXlsxWorkbook::AdoptSheet(std::unique_ptr<TXlsxSheet> sheet)
{
    TXlsxWorkbook &from = sheet->m_book;
    if (&from != this) {
        std::map<int, int> styles;
        for (auto &row : sheet->m_rows)
            for (TXlsxSheet::TCell &cell : row) {
                auto it = styles.find(cell.nStyle);
                if (it == styles.end())
                    it = styles.emplace(cell.nStyle, AddStyle(from.Style(cell.nStyle))).first;
                cell.nStyle = quint16(it->second);
            }
        auto moved = std::make_unique<TXlsxSheet>(*this, sheet->m_sName);
        std::swap(moved->m_rows, sheet->m_rows);
        std::swap(moved->m_texts, sheet->m_texts);
        std::swap(moved->m_widths, sheet->m_widths);
        std::swap(moved->m_merges, sheet->m_merges);
        std::swap(moved->m_links, sheet->m_links);
        moved->bFitToPage = sheet->bFitToPage;
        moved->nFitToWidth = sheet->nFitToWidth;
        moved->nFitToHeight = sheet->nFitToHeight;
        moved->nOrientation = sheet->nOrientation;
        moved->nPaperSize = sheet->nPaperSize;
        moved->nPrintScale = sheet->nPrintScale;
        moved->sHeaderLeft = sheet->sHeaderLeft;
        moved->sHeaderCenter = sheet->sHeaderCenter;
        moved->sHeaderRight = sheet->sHeaderRight;
        moved->sFooterLeft = sheet->sFooterLeft;
        moved->sFooterCenter = sheet->sFooterCenter;
        moved->sFooterRight = sheet->sFooterRight;
        moved->nPrintTitleFirst = sheet->nPrintTitleFirst;
        moved->nPrintTitleLast = sheet->nPrintTitleLast;
        moved->nFilterRow1 = sheet->nFilterRow1;
        moved->nFilterCol1 = sheet->nFilterCol1;
        moved->nFilterRow2 = sheet->nFilterRow2;
        moved->nFilterCol2 = sheet->nFilterCol2;
        sheet = std::move(moved);
    }
    m_sheets.push_back(std::move(sheet));
    return *m_sheets.back();
}

std::unique_ptr<TXlsxSheet> TXlsxWorkbook::TakeSheet(int i)
{
    std::unique_ptr<TXlsxSheet> sheet = std::move(m_sheets.at(size_t(i)));
    m_sheets.erase(m_sheets.begin() + i);
    return sheet;
}

int TXlsxWorkbook::SheetIndex(const QString &sName) const
{
    for (size_t i = 0; i < m_sheets.size(); ++i)
        if (m_sheets[i]->Name().compare(sName, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QString TXlsxWorkbook::SetCorrectedTitle(TXlsxSheet &Sheet, const QString &sTitle)
{
    constexpr int nMax = 31;
    // Cut without splitting a surrogate pair.
    const auto cut = [](const QString &s, int n) {
        if (s.size() <= n)
            return s;
        return s.left(s.at(n - 1).isHighSurrogate() ? n - 1 : n);
    };
    QString sBase = sTitle.trimmed();
    for (QChar &ch : sBase)
        if (QStringView(u"\\/*[]?:").contains(ch))
            ch = u' ';
    sBase = cut(sBase, nMax);
    if (sBase.isEmpty()) {
        int nSelf = 0;
        while (nSelf < SheetCount() && &Sheet != &this->Sheet(nSelf))
            ++nSelf;
        sBase = QStringLiteral("Sheet%1").arg(nSelf + 1);
    }
    if (sBase.startsWith(u'\'') || sBase.endsWith(u'\''))
        throw EVelqError(QStringLiteral("The sheet title \"%1\" cannot start or end with an apostrophe").arg(sBase));
    const auto taken = [&](const QString &s) {
        for (const auto &pOther : m_sheets)
            if (pOther.get() != &Sheet && pOther->Name().compare(s, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    QString sFinal = sBase;
    for (int n = 2; taken(sFinal); ++n) {
        const QString sSuffix = QStringLiteral(" (%1)").arg(n);
        sFinal = cut(sBase, nMax - int(sSuffix.size())) + sSuffix;
    }
    Sheet.SetName(sFinal);
    return sFinal;
}

int TXlsxWorkbook::AddStyle(const TXlsxStyle &style)
{
    const auto it = m_styleIndex.find(style);
    if (it != m_styleIndex.end())
        return it->second;
    if (m_styles.size() >= 0xFFFF)
        throw EVelqError(QStringLiteral("A workbook holds at most 65,535 cell styles"));
    m_styles.push_back(style);
    const int n = int(m_styles.size()) - 1;
    m_styleIndex.emplace(style, n);
    return n;
}

void TXlsxWorkbook::SetDefaultFont(const QString &sName, double dSize)
{
    TXlsxStyle style = m_styles[0];
    m_styleIndex.erase(style);
    style.sFontName = sName;
    style.dFontSize = dSize;
    m_styles[0] = style;
    m_styleIndex[style] = 0;
}

void TXlsxWorkbook::SetBaseStyle(const TXlsxStyle &style)
{
    m_styleIndex.erase(m_styles[0]);
    // An equal style added earlier keeps its index; the map then finds that one.
    m_styles[0] = style;
    m_styleIndex.emplace(style, 0);
}

namespace {

lxw_format *MakeFormat(lxw_workbook *pBook, const TXlsxStyle &style, const TXlsxStyle &base)
{
    lxw_format *f = workbook_add_format(pBook);
    if (!f)
        return nullptr;
    const QString &sFont = style.sFontName.isEmpty() ? base.sFontName : style.sFontName;
    if (!sFont.isEmpty())
        format_set_font_name(f, sFont.toUtf8().constData());
    format_set_font_size(f, style.dFontSize);
    if (style.bBold)
        format_set_bold(f);
    if (style.bItalic)
        format_set_italic(f);
    if (style.bUnderline)
        format_set_underline(f, LXW_UNDERLINE_SINGLE);
    if (style.FontColor != clNone && style.FontColor != clDefault)
        format_set_font_color(f, LxwColor(style.FontColor));
    if (style.FillColor != clNone && style.FillColor != clDefault) {
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_bg_color(f, LxwColor(style.FillColor));
    }
    if (!style.sNumFormat.isEmpty())
        format_set_num_format(f, style.sNumFormat.toUtf8().constData());
    if (style.bWrap)
        format_set_text_wrap(f);
    if (style.bShrink)
        format_set_shrink(f);
    static constexpr quint8 hAligns[] = { LXW_ALIGN_NONE, LXW_ALIGN_LEFT, LXW_ALIGN_CENTER, LXW_ALIGN_RIGHT };
    static constexpr quint8 vAligns[]
        = { LXW_ALIGN_NONE, LXW_ALIGN_VERTICAL_TOP, LXW_ALIGN_VERTICAL_CENTER, LXW_ALIGN_VERTICAL_BOTTOM };
    if (style.HAlign != xhaDefault)
        format_set_align(f, hAligns[style.HAlign]);
    if (style.VAlign != xvaDefault)
        format_set_align(f, vAligns[style.VAlign]);
    const auto border = [](TXlsxBorder b) -> quint8 {
        switch (b) {
        case xbThin:
            return LXW_BORDER_THIN;
        case xbMedium:
            return LXW_BORDER_MEDIUM;
        case xbDashed:
            return LXW_BORDER_DASHED;
        case xbMediumDashed:
            return LXW_BORDER_MEDIUM_DASHED;
        case xbNone:
            break;
        }
        return LXW_BORDER_NONE;
    };
    format_set_left(f, border(style.Left));
    format_set_top(f, border(style.Top));
    format_set_right(f, border(style.Right));
    format_set_bottom(f, border(style.Bottom));
    return f;
}

QByteArray HeaderFooter(const QString &sLeft, const QString &sCenter, const QString &sRight)
{
    QString s;
    if (!sLeft.isEmpty())
        s += QStringLiteral("&L") + sLeft;
    // Text before any section code is the centre section.
    if (!sCenter.isEmpty())
        s += (s.isEmpty() ? QString() : QStringLiteral("&C")) + sCenter;
    if (!sRight.isEmpty())
        s += QStringLiteral("&R") + sRight;
    return s.toUtf8();
}

// The package merges the block without writing its cells, which the sheet
// writes one by one with their own styles (the library's merge call would
// give them all one style and, row by row, cannot go back to a row).
lxw_error AddMerge(lxw_worksheet *ws, const TXlsxSheet::TRange &range)
{
    auto *pRange = static_cast<lxw_merged_range *>(calloc(1, sizeof(lxw_merged_range)));
    if (!pRange)
        return LXW_ERROR_MEMORY_MALLOC_FAILED;
    pRange->first_row = lxw_row_t(range.nRow1);
    pRange->first_col = lxw_col_t(range.nCol1);
    pRange->last_row = lxw_row_t(range.nRow2);
    pRange->last_col = lxw_col_t(range.nCol2);
    STAILQ_INSERT_TAIL(ws->merged_ranges, pRange, list_pointers);
    ++ws->merged_range_count;
    return LXW_NO_ERROR;
}

} // namespace

void TXlsxWorkbook::SaveToFile(const QString &sFileName) const
{
    xlsxsupport::TCLocaleScope cLocale;
    xlsxsupport::TWorkFile work(sFileName);
    const QByteArray tempDir = QFile::encodeName(GetTempDirectory());
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char *>(tempDir.constData());
    lxw_workbook *pBook = workbook_new_opt(QFile::encodeName(work.Name()).constData(), &options);
    if (!pBook)
        RaiseFile(sFileName, QStringLiteral("the workbook cannot be created"));
    struct TFree
    {
        lxw_workbook *p;
        ~TFree()
        {
            if (p)
                lxw_workbook_free(p);
        }
    } guard { pBook };
    const auto check = [&](lxw_error result) {
        if (result != LXW_NO_ERROR)
            RaiseFile(sFileName, QString::fromUtf8(lxw_strerror(result)));
    };
    QByteArray author = sAuthor.toUtf8();
    lxw_doc_properties properties = {};
    properties.author = author.data();
    properties.created = (dtCreated.isValid() ? dtCreated : QDateTime::currentDateTime()).toSecsSinceEpoch();
    check(workbook_set_properties(pBook, &properties));
    std::vector<lxw_format *> formats;
    for (const TXlsxStyle &style : m_styles) {
        formats.push_back(MakeFormat(pBook, style, m_styles[0]));
        if (!formats.back())
            RaiseFile(sFileName, QStringLiteral("out of memory"));
    }
    for (const auto &pSheet : m_sheets) {
        const TXlsxSheet &sheet = *pSheet;
        lxw_worksheet *ws = workbook_add_worksheet(pBook, sheet.Name().toUtf8().constData());
        if (!ws)
            RaiseFile(sFileName, QStringLiteral("the sheet \"%1\" cannot be added").arg(sheet.Name()));
        if (m_nActiveSheet > 0 && &sheet == m_sheets[size_t(std::min(m_nActiveSheet, SheetCount() - 1))].get())
            worksheet_activate(ws);
        for (size_t c = 0; c < sheet.m_widths.size(); ++c)
            if (sheet.m_widths[c] >= 0)
                check(worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), sheet.m_widths[c], nullptr));
        if (sheet.nOrientation == 1)
            worksheet_set_portrait(ws);
        else if (sheet.nOrientation == 2)
            worksheet_set_landscape(ws);
        if (sheet.nPaperSize > 0)
            worksheet_set_paper(ws, quint8(std::min(sheet.nPaperSize, 255)));
        if (sheet.nPrintScale != 100)
            worksheet_set_print_scale(ws, quint16(std::clamp(sheet.nPrintScale, 10, 400)));
        if (sheet.bFitToPage)
            worksheet_fit_to_pages(ws, quint16(sheet.nFitToWidth), quint16(sheet.nFitToHeight));
        for (const TXlsxSheet::TRange &range : sheet.m_merges)
            check(AddMerge(ws, range));
        const QByteArray header = HeaderFooter(sheet.sHeaderLeft, sheet.sHeaderCenter, sheet.sHeaderRight);
        if (!header.isEmpty())
            check(worksheet_set_header(ws, header.constData()));
        const QByteArray footer = HeaderFooter(sheet.sFooterLeft, sheet.sFooterCenter, sheet.sFooterRight);
        if (!footer.isEmpty())
            check(worksheet_set_footer(ws, footer.constData()));
        if (sheet.nPrintTitleFirst >= 0)
            check(worksheet_repeat_rows(ws, lxw_row_t(sheet.nPrintTitleFirst), lxw_row_t(sheet.nPrintTitleLast)));
        if (sheet.nFilterRow1 >= 0)
            check(worksheet_autofilter(ws, lxw_row_t(sheet.nFilterRow1), lxw_col_t(sheet.nFilterCol1),
                lxw_row_t(sheet.nFilterRow2), lxw_col_t(sheet.nFilterCol2)));
        const char *pTexts = sheet.m_texts.constData();
        for (size_t r = 0; r < sheet.m_rows.size(); ++r)
            for (size_t c = 0; c < sheet.m_rows[r].size(); ++c) {
                const TXlsxSheet::TCell &cell = sheet.m_rows[r][c];
                lxw_format *f = formats[cell.nStyle];
                const auto row = lxw_row_t(r);
                const auto col = lxw_col_t(c);
                switch (cell.Kind) {
                case TXlsxSheet::ckEmpty:
                    if (cell.nStyle)
                        check(worksheet_write_blank(ws, row, col, f));
                    break;
                case TXlsxSheet::ckNumber:
                    check(worksheet_write_number(ws, row, col, cell.dNumber, f));
                    break;
                case TXlsxSheet::ckText:
                    if (!sheet.m_links.empty() && sheet.m_links.count({ int(r), int(c) })) {
                        const QByteArray url
                            = QByteArrayLiteral("internal:") + sheet.m_links.at({ int(r), int(c) }).toUtf8();
                        check(worksheet_write_url_opt(ws, row, col, url.constData(), f,
                            cell.nTextLength ? pTexts + cell.nText : nullptr, nullptr));
                    } else if (cell.nTextLength == 0)
                        check(worksheet_write_blank(ws, row, col, f));
                    else
                        check(worksheet_write_string(ws, row, col, pTexts + cell.nText, f));
                    break;
                case TXlsxSheet::ckFormula:
                    if (std::isnan(cell.dNumber)) // a division by zero
                        check(worksheet_write_formula_str(ws, row, col, pTexts + cell.nText, f, "#DIV/0!"));
                    else
                        check(worksheet_write_formula_num(ws, row, col, pTexts + cell.nText, f, cell.dNumber));
                    break;
                }
            }
    }
    guard.p = nullptr;
    check(workbook_close(pBook));
    work.Commit();
}
