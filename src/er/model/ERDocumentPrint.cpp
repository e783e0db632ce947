// Printing a diagram page by page, page pictures, and the header and footer
// texts.
#include "core/DateTimeUtils.h"
#include "core/FormatSettings.h"
#include "core/Logger.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERGraphics.h"
#include "er/model/ERPrintTarget.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

namespace {

// The paper a page is printed on and the zoom that fits it there.
struct TPrintPaper
{
    // One of the ERPaper codes handed to the print target, not a TERPaperSize.
    int nPaperCode;
    int nOrientation;
    // In percent, used as the document's zoom while the sheet is drawn.
    int nScale;
};

TPrintPaper PrintPaperOf(TERPaperSize PaperSize)
{
    // Page long side and printed long side in millimetres; pages beyond A3
    // are reduced onto A3.
    int nPaperCode = ERPaperA3;
    // Lengths are 10 mm below the nominal sheet, such as 287 for the 297 mm of A4. The two start
    // equal, so A3 needs no change and is printed at 100.
    int nPageLong = 410;
    int nPrintedLong = 410;
    switch (PaperSize) {
    case psA4Landscape:
    case psA4Portrait:
        nPaperCode = ERPaperA4;
        nPageLong = nPrintedLong = 287;
        break;
    case psB4Landscape:
    case psB4Portrait:
        nPaperCode = ERPaperB4;
        nPageLong = nPrintedLong = 354;
        break;
    case psA3Landscape:
    case psA3Portrait:
        break;
    case psB3Landscape:
    case psB3Portrait:
        nPageLong = 505;
        break;
    case psA2Landscape:
    case psA2Portrait:
        nPageLong = 584;
        break;
    case psB2Landscape:
    case psB2Portrait:
        nPageLong = 718;
        break;
    case psA1Landscape:
    case psA1Portrait:
        nPageLong = 831;
        break;
    default:
        return {ERPaperA3, EROrientPortrait, 100};
    }
    // The enumeration pairs each landscape size with its portrait one.
    const int nOrientation = PaperSize % 2 == 0 ? EROrientLandscape : EROrientPortrait;
    // Integer division rounds down, which keeps the page within the paper: A2 gives 410 * 100 /
    // 584 = 70, A1 gives 49.
    return {nPaperCode, nOrientation, nPrintedLong * 100 / nPageLong};
}

} // namespace

// Borrows the document's own view, page, zoom, resolution and drawing surface for the job and
// gives them back on every way out. The print job starts with the first sheet, so without pages or
// without a chosen view no job is begun.
void TERDocument::Print(TERPrintTarget &Printer, const QStringList &ssPages, const QString &sFileName,
    bool bPhysicalViewPrint, bool bLogicalViewPrint, bool bBkColor, bool bShadow)
{
    const bool bKeptLogicalView = m_bLogicalView;
    const QString sKeptPage = m_sCurrentPage;
    const int nKeptScale = m_nScale;
    const int nKeptDPI = m_nDPI;
    QPainter *KeptCanvas = m_Canvas;
    TERGraphics *KeptGraphics = m_Graphics;
    const auto Restore = [&] {
        m_bLogicalView = bKeptLogicalView;
        SetCurrentPage(sKeptPage);
        m_nScale = nKeptScale;
        m_nDPI = nKeptDPI;
        RestoreSurface(KeptCanvas, KeptGraphics);
        Fit();
    };

    // The name alone, whether the path was written with "/" or "\\".
    const QString sTitle =
        sFileName.mid(std::max(sFileName.lastIndexOf(QLatin1Char('/')), sFileName.lastIndexOf(QLatin1Char('\\'))) + 1);
    bool bBegun = false;
    try {
        // A single resolution serves both directions, and the smaller one keeps the drawing on the
        // sheet in each.
        m_nDPI = std::min(Printer.PixelsPerInchX(), Printer.PixelsPerInchY());
        // A target that does not say whether it prints in colour is treated as printing without.
        const bool bColor = Printer.ColorField().value_or(false);
        QList<bool> views;
        if (bLogicalViewPrint)
            views.append(true);
        if (bPhysicalViewPrint)
            views.append(false);
        for (const QString &sPage : ssPages) {
            // Both views of a page come out together, logical first: two pages with both views
            // give four sheets, page one logical and physical, then page two.
            for (const bool bLogical : std::as_const(views)) {
                m_bLogicalView = bLogical;
                SetCurrentPage(sPage);
                const TERPage &Page = *m_CurrentPageInfo;
                const TPrintPaper Paper = PrintPaperOf(Page.PaperSize());
                // Lets go of the surface of the finished sheet before the target moves on to the
                // next one.
                if (bBegun)
                    SetCanvas(nullptr);
                // The paper is set before the sheet begins, for the first sheet as well as for
                // later ones, since sizes can differ from page to page.
                Printer.SetPaper(Paper.nPaperCode, Paper.nOrientation);
                if (!bBegun) {
                    Printer.SetTitle(sTitle);
                    Printer.BeginDoc();
                    // Set after BeginDoc has returned, so a job that failed to start is not
                    // aborted below.
                    bBegun = true;
                } else {
                    Printer.NewPage();
                }
                // Asked for anew on each sheet, after the sheet has begun. A target with its own
                // graphics is preferred; otherwise its canvas is used.
                if (TERGraphics *Graphics = Printer.Graphics())
                    SetGraphics(Graphics);
                else
                    SetCanvas(Printer.Canvas());
                m_nScale = Paper.nScale;
                Fit();
                DrawSheet(sTitle, QRectF(0, 0, Printer.PageWidth(), Printer.PageHeight()), bBkColor, bShadow, bColor);
            }
        }
    } catch (...) {
        // The job is ended and the drawing state given back before the error
        // goes on; a failure to end the job is logged, the first error wins.
        if (bBegun) {
            SetCanvas(nullptr);
            try {
                Printer.AbortDoc();
            } catch (const std::exception &Error) {
                GlobalLogger().WriteError(QStringLiteral("Ending a failed print job: ") + QString::fromUtf8(Error.what()));
            }
        }
        Restore();
        throw;
    }
    if (bBegun) {
        SetCanvas(nullptr);
        try {
            Printer.EndDoc();
        } catch (...) {
            // A failure to end the job reaches the caller, but the screen state is given back
            // first.
            Restore();
            throw;
        }
    }
    Restore();
}

QImage TERDocument::CreateBitmap(
    const QString &sPage, int nWidth, const QString &sERFileName, bool bBkColor, bool bShadow)
{
    if (nWidth <= 0)
        throw EERError(QStringLiteral("Invalid picture width: %1").arg(nWidth));
    const int nKeptScale = m_nScale;
    const QString sKeptPage = m_sCurrentPage;
    QPainter *KeptCanvas = m_Canvas;
    TERGraphics *KeptGraphics = m_Graphics;

    QImage Image;
    // Declared after the image so that it is destroyed before it; if drawing fails, the painter
    // must not outlive the image it paints on.
    QPainter Painter;
    try {
        SetCurrentPage(sPage);
        const TERPage &Page = *m_CurrentPageInfo;
        // Keeps the page's proportions. The product is formed in 64 bits because a wide picture
        // could overflow an int, and the next line ensures at least one row for very flat results.
        const int nHeight = static_cast<int>(static_cast<qint64>(nWidth) * Page.Height() / static_cast<double>(Page.Width()));
        Image = QImage(nWidth, std::max(nHeight, 1), QImage::Format_RGB888);
        Image.fill(Qt::white);
        Painter.begin(&Image);
        SetCanvas(&Painter);
        m_nDPI = m_nScreenPPI;
        // Page sizes are in tenths of a millimetre, 254 to the inch. A page 2540 wide at 96 dots
        // per inch is 960 pixels at full size, so a picture 480 wide gets zoom 50.
        m_nScale = nWidth * 100 / (m_nDPI * Page.Width() / 254);
        Fit();
        DrawSheet(sERFileName, QRectF(0, 0, Image.width(), Image.height()), bBkColor, bShadow, true);
    } catch (...) {
        m_nScale = nKeptScale;
        SetCurrentPage(sKeptPage);
        RestoreSurface(KeptCanvas, KeptGraphics);
        Fit();
        throw;
    }
    m_nScale = nKeptScale;
    SetCurrentPage(sKeptPage);
    // The document gives up the painter before the painter is ended, so it never holds one that is
    // no longer active.
    RestoreSurface(KeptCanvas, KeptGraphics);
    Painter.end();
    Fit();
    return Image;
}

// Later steps paint over earlier ones: background, header and footer, shadows, objects. The
// shadows are drawn in a loop of their own ahead of the objects, so that no shadow covers a
// neighbouring entity.
void TERDocument::DrawSheet(const QString &sFileName, const QRectF &Sheet, bool bBkColor, bool bShadow, bool bColor)
{
    if (!m_Graphics)
        return;
    if (bBkColor) {
        TERBrush Brush;
        Brush.Color = m_CurrentPageInfo->Color();
        m_Graphics->FillRect(Brush, Sheet);
    }
    DrawHeaderAndFooter(sFileName, 0);
    if (bShadow) {
        for (int i = Count() - 1; i >= 0; --i) {
            if (auto *Entity = dynamic_cast<TEREntity *>(m_List.at(i)))
                Entity->DrawShadow();
        }
    }
    Draw(false, bColor, false);
}

void TERDocument::RestoreSurface(QPainter *Canvas, TERGraphics *Graphics)
{
    // A kept canvas goes first, because setting it also provides the graphics that draws on it.
    // Without one the kept graphics is put back, which may be null.
    if (Canvas)
        SetCanvas(Canvas);
    else
        SetGraphics(Graphics);
}

QString TERDocument::ExpandHeaderMacros(const QString &sText, const QString &sFileName) const
{
    QString s = sText;
    s.replace(QStringLiteral("%FileName%"), sFileName);
    s.replace(QStringLiteral("%PageCount%"), QString::number(m_ssPages.Count()));
    // Counted from 1 by the page's place in the document, not by the sheets printed; the page
    // count likewise covers the whole document.
    s.replace(QStringLiteral("%PageNo%"), QString::number(m_ssPages.IndexOf(m_sCurrentPage) + 1));
    s.replace(QStringLiteral("%PageName%"), m_sCurrentPage);
    // Taken once, so date and time belong to the same moment even around midnight.
    const TDateTime Today = Now();
    s.replace(QStringLiteral("%Date%"), DateToStr(Today));
    s.replace(QStringLiteral("%Time%"), TimeToStr(Today));
    s.replace(QStringLiteral("%ProjectName%"), m_sProjectName);
    s.replace(QStringLiteral("%Author%"), m_sAuthor);
    // Has to come last. In "%Date%%Time%" the two middle signs would otherwise merge into one and
    // neither macro would be found. A text such as "100%%" ends as "100%".
    s.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return s;
}

void TERDocument::DrawHeaderAndFooter(const QString &sFileName, TColor clFontColor)
{
    if (!m_Graphics || !m_CurrentPageInfo)
        return;
    TERGraphics &G = *m_Graphics;
    G.SetFont(m_sFontName, CalcFontSize() * 0.92, m_nDPI);
    // The divisor joins 254 tenths of a millimetre per inch with 100 for the percent zoom: 2540 *
    // 96 * 50 / 25400 gives 480 pixels. The texts thus line up with the page, not with the sheet
    // it is drawn on.
    const double W = m_CurrentPageInfo->Width() * static_cast<double>(m_nDPI) * m_nScale / 25400.0;
    const double H = m_CurrentPageInfo->Height() * static_cast<double>(m_nDPI) * m_nScale / 25400.0;
    // Horizontal place 0 left, 1 centre, 2 right; vertical 0 top, 1 bottom.
    const struct
    {
        // A reference to the document's own text, which outlives this local table.
        const QString &sText;
        int nColumn;
        int nRow;
    } texts[] = {{m_sHeaderLeft, 0, 0}, {m_sHeaderCenter, 1, 0}, {m_sHeaderRight, 2, 0}, {m_sFooterLeft, 0, 1},
        {m_sFooterCenter, 1, 1}, {m_sFooterRight, 2, 1}};
    for (const auto &Text : texts) {
        const QString s = ExpandHeaderMacros(Text.sText, sFileName);
        if (s.isEmpty())
            continue;
        const double w = G.StringWidth(s);
        const double h = G.StringHeight(s);
        // With a page 480 wide and a text 100 wide, the centre column starts at 190 and the right
        // one at 380.
        const double x = Text.nColumn == 0 ? 0 : Text.nColumn == 1 ? W / 2 - w / 2 : W - w;
        const double y = Text.nRow == 0 ? 0 : H - h;
        G.DrawString(s, QPointF(x, y), clFontColor);
    }
}
