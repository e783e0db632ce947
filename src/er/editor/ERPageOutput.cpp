/*
 * Does the arithmetic and file naming for exporting a page. DrawnExtent reads the laid-out
 * rectangles of the objects, ImageSize turns such an extent and a margin into a picture size, and
 * the PDF helpers work on the file path alone.
 */
#include "er/editor/ERPageOutput.h"

#include "er/model/ERDocument.h"
#include "er/model/ERRelation.h"

#include <QFileInfo>

#include <algorithm>

namespace ERPageOutput {

int ImageZoom(int nWidth, int nDPI, int nPageWidth)
{
    // There are 254 logical units to the inch. At 96 DPI a page 2100 wide is 793 pixels, so a
    // width of 1586 gives 200 percent; max keeps the divisor above zero.
    return nWidth * 100 / std::max(1, nDPI * nPageWidth / 254);
}

int Margin(int nDPI, int nZoom)
{
    return nDPI * 100 / 254 * nZoom / 100;
}

QSize ImageSize(int nWidth, int nPageWidth, int nPageHeight, bool bClipping, const QRect &Drawn, int nMargin)
{
    const int nFullHeight = static_cast<int>(static_cast<qint64>(nWidth) * nPageHeight / std::max(1, nPageWidth));
    if (!bClipping)
        return QSize(nWidth, nFullHeight);
    // Starting at the margin gives an empty page a picture of two margins each way, capped by the
    // full size.
    int w = nMargin;
    int h = nMargin;
    if (!Drawn.isNull()) {
        w = std::max(w, Drawn.right());
        h = std::max(h, Drawn.bottom());
    }
    return QSize(std::min(w + nMargin, nWidth), std::min(h + nMargin, nFullHeight));
}

QRect DrawnExtent(const TERDocument &Doc)
{
    const QString &sPage = Doc.CurrentPage();
    QRect Extent;
    // Each rectangle starts at the origin, so the union keeps just the furthest right and bottom
    // edges.
    for (const TERObject *Object : Doc.Objects()) {
        bool bOnPage = false;
        if (const auto *PageObject = dynamic_cast<const TERPageObject *>(Object))
            bOnPage = ERSameText(PageObject->Page(), sPage);
        else if (const auto *MultiPage = dynamic_cast<const TERMultiPageObject *>(Object))
            bOnPage = MultiPage->GetPosition(sPage) != nullptr;
        else if (const auto *Relation = dynamic_cast<const TERRelation *>(Object))
            bOnPage = Relation->GetPosition(sPage) != nullptr;
        if (!bOnPage)
            continue;
        const TRect R = Object->GetPRect();
        // The right and bottom edges as the rectangle gives them.
        Extent |= QRect(QPoint(0, 0), QPoint(R.Right, R.Bottom));
    }
    return Extent;
}

QString PdfFileName(const QString &sERFileName)
{
    const QString sName = QFileInfo(sERFileName).fileName();
    if (sName.isEmpty())
        return QString();
    const qsizetype nDot = sName.lastIndexOf(QLatin1Char('.'));
    if (nDot == 0)
        return QString();
    return (nDot < 0 ? sName : sName.left(nDot)) + QStringLiteral(".pdf");
}

QString PdfFolder(const QString &sERFileName)
{
    return sERFileName.isEmpty() ? QString() : QFileInfo(sERFileName).absolutePath();
}

} // namespace ERPageOutput
