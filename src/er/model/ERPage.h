#pragma once

#include "er/model/ERTypes.h"

#include <QString>

#include <memory>
#include <vector>

// Paper sizes of a page. The B1 sizes are not supported and stand for A4
// landscape.
enum TERPaperSize : quint8
{
    psA4Landscape,
    psA4Portrait,
    psB4Landscape,
    psB4Portrait,
    psA3Landscape,
    psA3Portrait,
    psB3Landscape,
    psB3Portrait,
    psA2Landscape,
    psA2Portrait,
    psB2Landscape,
    psB2Portrait,
    psA1Landscape,
    psA1Portrait,
    psB1Landscape,
    psB1Portrait
};

// The drawable size of a paper (the paper less 10 millimetres each way), in
// 0.1 millimetre; an unsupported size gives A4 landscape's.
struct TERPaperExtent
{
    TERPaperSize PaperSize;
    int nWidth;
    int nHeight;
};
TERPaperExtent GetPaperExtent(TERPaperSize PaperSize);

// One page of a diagram.
class TERPage
{
public:
    TERPage();

    TERPaperSize PaperSize() const { return m_PaperSize; }
    void SetPaperSize(TERPaperSize PaperSize);
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    TColor Color() const { return m_Color; }
    void SetColor(TColor Color) { m_Color = Color; }
    bool EqualsLandPWidth() const { return m_bEqualsLandPWidth; }
    void SetEqualsLandPWidth(bool bValue) { m_bEqualsLandPWidth = bValue; }
    // "A4 横" and the like.
    QString PaperSizeCaption() const;
    // "A4Landscape" and the like.
    QString PaperSizeText() const;
    void SetPaperSizeText(const QString &sText);

    // Any case; unknown text gives A3 landscape.
    static TERPaperSize StrToPaperSize(const QString &sText);

    TERViewMode ViewMode = vmAttribute;

private:
    TERPaperSize m_PaperSize = psA3Landscape;
    int m_nWidth = 0;
    int m_nHeight = 0;
    TColor m_Color = 0xFFFFFF;
    bool m_bEqualsLandPWidth = false;
};

// The pages of a document in page order; names unique without regard to
// case. Owns its pages.
class TERPageList
{
public:
    int Count() const { return static_cast<int>(m_Pages.size()); }
    const QString &Name(int nIdx) const;
    TERPage *Page(int nIdx) const;
    // Case-blind; -1 when none.
    int IndexOf(const QString &sName) const;
    TERPage *Add(const QString &sName, std::unique_ptr<TERPage> Page);
    TERPage *Insert(int nIdx, const QString &sName, std::unique_ptr<TERPage> Page);
    void Delete(int nIdx);
    void MoveTo(int nFrom, int nTo);
    void Rename(int nIdx, const QString &sName);
    void Clear() { m_Pages.clear(); }

private:
    struct TEntry
    {
        QString sName;
        std::unique_ptr<TERPage> Page;
    };
    std::vector<TEntry> m_Pages;
};
