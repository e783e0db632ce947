/*
 * Holds the paper table, the page that takes its size from it, and the ordered list that owns the
 * pages. Conversions between paper size, extent and text all read the same table, so a new paper
 * needs just a row there. The list checks each index before use and hands out raw pointers that
 * stay valid until the page is deleted or the list cleared.
 */
#include "er/model/ERPage.h"

#include "core/ListErrors.h"

namespace {

struct TPaperRow
{
    TERPaperSize PaperSize;
    int nWidth;
    int nHeight;
    const char *pszText;
};

constexpr TPaperRow kPapers[] = {
    {psA4Landscape, 2870, 2000, "A4Landscape"},
    {psA4Portrait, 2000, 2870, "A4Portrait"},
    {psB4Landscape, 3540, 2470, "B4Landscape"},
    {psB4Portrait, 2470, 3540, "B4Portrait"},
    {psA3Landscape, 4100, 2870, "A3Landscape"},
    {psA3Portrait, 2870, 4100, "A3Portrait"},
    {psB3Landscape, 5050, 3540, "B3Landscape"},
    {psB3Portrait, 3540, 5050, "B3Portrait"},
    {psA2Landscape, 5840, 4100, "A2Landscape"},
    {psA2Portrait, 4100, 5840, "A2Portrait"},
    {psB2Landscape, 7180, 5050, "B2Landscape"},
    {psB2Portrait, 5050, 7180, "B2Portrait"},
    {psA1Landscape, 8310, 5840, "A1Landscape"},
    {psA1Portrait, 5840, 8310, "A1Portrait"},
};

const TPaperRow &PaperRow(TERPaperSize PaperSize)
{
    for (const TPaperRow &row : kPapers) {
        if (row.PaperSize == PaperSize)
            return row;
    }
    // The B1 sizes have no row and end here, so the first row must stay A4 landscape.
    return kPapers[0];
}

} // namespace

TERPaperExtent GetPaperExtent(TERPaperSize PaperSize)
{
    const TPaperRow &row = PaperRow(PaperSize);
    return {row.PaperSize, row.nWidth, row.nHeight};
}

TERPage::TERPage()
{
    // Fills the width and height too, which would otherwise stay 0.
    SetPaperSize(psA3Landscape);
}

void TERPage::SetPaperSize(TERPaperSize PaperSize)
{
    const TERPaperExtent extent = GetPaperExtent(PaperSize);
    // Takes the size from the row, not the argument: psB1Portrait is stored as psA4Landscape with
    // 2870 by 2000, so size and extent agree.
    m_PaperSize = extent.PaperSize;
    m_nWidth = extent.nWidth;
    m_nHeight = extent.nHeight;
}

QString TERPage::PaperSizeCaption() const
{
    const QString sText = PaperSizeText();
    const bool bLandscape = sText.endsWith(QLatin1String("Landscape"));
    // Relies on each table text starting with a two-character paper name, as in "A4Landscape".
    return sText.left(2) + QLatin1Char(' ') + (bLandscape ? QStringLiteral("横") : QStringLiteral("縦"));
}

QString TERPage::PaperSizeText() const
{
    return QString::fromLatin1(PaperRow(m_PaperSize).pszText);
}

void TERPage::SetPaperSizeText(const QString &sText)
{
    SetPaperSize(StrToPaperSize(sText));
}

TERPaperSize TERPage::StrToPaperSize(const QString &sText)
{
    const QString sUpper = sText.toUpper();
    for (const TPaperRow &row : kPapers) {
        if (sUpper == QString::fromLatin1(row.pszText).toUpper())
            return row.PaperSize;
    }
    // Differs from the fallback for enum values: the text "B1Landscape" gives A3 landscape, while
    // psB1Landscape gives A4 landscape.
    return psA3Landscape;
}

const QString &TERPageList::Name(int nIdx) const
{
    CheckListIndex(nIdx, Count());
    return m_Pages[nIdx].sName;
}

TERPage *TERPageList::Page(int nIdx) const
{
    CheckListIndex(nIdx, Count());
    return m_Pages[nIdx].Page.get();
}

int TERPageList::IndexOf(const QString &sName) const
{
    for (int i = 0; i < Count(); ++i) {
        if (ERSameText(m_Pages[i].sName, sName))
            return i;
    }
    return -1;
}

TERPage *TERPageList::Add(const QString &sName, std::unique_ptr<TERPage> Page)
{
    return Insert(Count(), sName, std::move(Page));
}

TERPage *TERPageList::Insert(int nIdx, const QString &sName, std::unique_ptr<TERPage> Page)
{
    // One more than the count, because inserting at the end is allowed; Add depends on it.
    CheckListIndex(nIdx, Count() + 1);
    // Taken before the move below empties the pointer.
    TERPage *result = Page.get();
    m_Pages.insert(m_Pages.begin() + nIdx, TEntry{sName, std::move(Page)});
    return result;
}

void TERPageList::Delete(int nIdx)
{
    CheckListIndex(nIdx, Count());
    m_Pages.erase(m_Pages.begin() + nIdx);
}

// nTo is the index the page has afterwards: with A, B, C, D, moving 0 to 2 gives B, C, A, D.
void TERPageList::MoveTo(int nFrom, int nTo)
{
    CheckListIndex(nFrom, Count());
    CheckListIndex(nTo, Count());
    TEntry entry = std::move(m_Pages[nFrom]);
    m_Pages.erase(m_Pages.begin() + nFrom);
    m_Pages.insert(m_Pages.begin() + nTo, std::move(entry));
}

void TERPageList::Rename(int nIdx, const QString &sName)
{
    CheckListIndex(nIdx, Count());
    m_Pages[nIdx].sName = sName;
}
