// The diagram window's page picture, printing and PDF output.
#include "er/editor/frmER.h"

#include "core/AppMessageBox.h"
#include "core/HandlerGuard.h"
#include "er/editor/ERPageOutput.h"
#include "er/editor/ERPrinterPrintTarget.h"
#include "er/editor/frmERCreateBitmap.h"
#include "er/editor/frmERPrintSelectedPages.h"
#include "er/model/ERDocument.h"
#include "er/model/ERPage.h"
#include "ui/components/ControlRoutines.h"
#include "ui/components/FileDialog.h"
#include "ui/components/ModalResult.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QCheckBox>
#include <QScopeGuard>
#include <QStyle>
#include <QSvgGenerator>
#include <QToolButton>

namespace {

// The sixteen colours of a four-bit picture.
QList<QRgb> SixteenColours()
{
    // The position in this list becomes the colour index in the picture: black is 0, light gray 7
    // and white 15.
    QList<QRgb> Colours;
    for (const Qt::GlobalColor Colour : {Qt::black, Qt::darkRed, Qt::darkGreen, Qt::darkYellow, Qt::darkBlue,
             Qt::darkMagenta, Qt::darkCyan, Qt::lightGray, Qt::gray, Qt::red, Qt::green, Qt::yellow, Qt::blue,
             Qt::magenta, Qt::cyan, Qt::white})
        Colours.append(QColor(Colour).rgb());
    return Colours;
}

QImage WithDepth(const QImage &Image, TPixelFormat PixelFormat)
{
    // Each case returns a converted copy and leaves the source image as it was; depths not named
    // here end up as 24-bit RGB.
    switch (PixelFormat) {
    case pf1bit:
        // Threshold dithering turns each pixel plainly black or white, which keeps thin lines and
        // text free of dot patterns.
        return Image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    case pf4bit:
        // QImage has no four-bit format, so the picture uses eight-bit indexes limited to the
        // sixteen-colour table.
        return Image.convertToFormat(QImage::Format_Indexed8, SixteenColours());
    case pf16bit:
        return Image.convertToFormat(QImage::Format_RGB16);
    default:
        return Image.convertToFormat(QImage::Format_RGB888);
    }
}

// The page-selection dialog's choices, printed on a copy of the document so
// that the window's own drawing state is never touched.
void PrintCopy(TERDocument &Document, TERPrintTarget &Target, const TfrmERPrintSelectedPages &Choice,
    const QStringList &ssPages, const QString &sFileName)
{
    const std::unique_ptr<TERDocument> Copy = Document.CreateCopy();
    // Each radio button rules out the other display, hence the negations. "Logical only" passes
    // false, true; "physical only" passes true, false; "both" passes true, true. One button of the
    // group is checked at a time, so the two are not both false.
    Copy->Print(Target, ssPages, sFileName, !Choice.rbLogicalView->isChecked(), !Choice.rbPhysicalView->isChecked(),
        Choice.ckPrintBkColor->isChecked(), Choice.ckPrintEntytyShadow->isChecked());
}

} // namespace

// Adds the print, PDF and picture commands to menus that already exist. menuFileFileExt,
// menuEditListEntity, menupopObjEditListEntity and SpeedButton5 mark the places and must have been
// created earlier.
void TfrmER::CreateOutputCommands()
{
    QAction *pPrint = new QAction(QStringLiteral("印刷(&P)..."), menuFile);
    pPrint->setObjectName(QStringLiteral("menuFilePrint"));
    pPrint->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    QAction *pPdf = new QAction(QStringLiteral("PDF出力..."), menuFile);
    pPdf->setObjectName(QStringLiteral("menuFilePDF"));
    // Both insertions go before the same item, so the order becomes print, PDF, separator,
    // menuFileFileExt.
    menuFile->insertActions(menuFileFileExt, {pPrint, pPdf});
    menuFile->insertSeparator(menuFileFileExt);
    connect(pPrint, &QAction::triggered, this, [this] { GuardHandler([this] { menuFilePrintClick(); }); });
    connect(pPdf, &QAction::triggered, this, [this] { GuardHandler([this] { menuFilePDFClick(); }); });

    QAction *pBitmap = new QAction(QStringLiteral("画像としてページをコピー(&P)..."), menuEdit);
    pBitmap->setObjectName(QStringLiteral("menuEditCreateBitmap"));
    pBitmap->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C));
    menuEdit->insertAction(menuEditListEntity, pBitmap);
    // A second action for the same command, without the shortcut: in Qt one key sequence on two
    // active actions is ambiguous and would trigger neither.
    QAction *pPopupBitmap = new QAction(QStringLiteral("画像としてページをコピー(&P)..."), popmenuObj);
    pPopupBitmap->setObjectName(QStringLiteral("menupopObjCreateBitmap"));
    popmenuObj->insertAction(menupopObjEditListEntity, pPopupBitmap);
    for (QAction *pAction : {pBitmap, pPopupBitmap})
        connect(pAction, &QAction::triggered, this, [this] { GuardHandler([this] { menuEditCreateBitmapClick(); }); });

    SpeedButton6 = InsertToolButton("SpeedButton6", QStringLiteral("印刷 (Ctrl+P)"), QStringLiteral("印刷"), SpeedButton5);
    connect(SpeedButton6, &QToolButton::clicked, this, [this] { GuardHandler([this] { menuFilePrintClick(); }); });

    // Held as a callable member, so the way the printer is chosen can be replaced without touching
    // menuFilePrintClick. It returns true only when the dialog was accepted.
    PrintDialog = [this](QPrinter &Printer) { return QPrintDialog(&Printer, this).exec() == QDialog::Accepted; };
    // One save dialog serves each PDF command; the fixed settings are made here, while folder and
    // file name are set before each use.
    PdfSaveDialog = std::make_unique<TSaveTextFileDialog>();
    PdfSaveDialog->Title = QStringLiteral("PDFファイルに出力");
    PdfSaveDialog->Filter = QStringLiteral("PDFファイル|*.pdf|すべてのファイル|*");
    PdfSaveDialog->DefaultExt = QStringLiteral("pdf");
    PdfSaveDialog->Options |= ofOverwritePrompt;
    PdfSaveDialog->ShowEncodingList = false;
}

void TfrmER::menuEditCreateBitmapClick()
{
    const TERPage *Page = m_Document->GetCurrentPageInfo();
    if (!Page)
        return;
    TfrmERCreateBitmap frmERCreateBitmap(this);
    if (frmERCreateBitmap.exec() != mrOk)
        return;
    // The order of these declarations matters. Locals are destroyed in reverse, so the guard runs
    // first, then the painter goes, and the image it paints on goes last.
    const int nKeptScale = m_Document->Scale();
    QImage Full;
    QPainter Painter;
    // Whatever happens, the window gets its zoom, resolution and canvas back.
    const auto Restore = qScopeGuard([&] {
        // The document lets go of the canvas before the painter ends, so it is not left pointing
        // at a finished painter. The painter may already have been ended on the normal path, hence
        // the check.
        m_Document->SetCanvas(nullptr);
        if (Painter.isActive())
            Painter.end();
        m_Document->SetScale(nKeptScale);
        Fit();
        Draw(false, true);
    });
    const int nWidth = frmERCreateBitmap.ERWidth;
    const int nDPI = PixelsPerInch();
    const int nZoom = ERPageOutput::ImageZoom(nWidth, nDPI, Page->Width());
    // The first size is that of the whole page without clipping, because the extent of the drawing
    // can be measured only after the document has been set up and fitted.
    const QSize Whole = ERPageOutput::ImageSize(nWidth, Page->Width(), Page->Height(), false, QRect(), 0);
    // At least one pixel each way: an image of zero width or height is null in Qt, and no painter
    // can begin on it.
    Full = QImage(Whole.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    Full.fill(Qt::white);
    Painter.begin(&Full);
    // Canvas, resolution and zoom are all set before Fit, and DrawnExtent is asked only after
    // that, so the measured extent belongs to the picture's zoom and not the window's.
    m_Document->SetCanvas(&Painter);
    m_Document->SetDPI(nDPI);
    m_Document->SetScale(nZoom);
    m_Document->Fit();
    const QSize Size = ERPageOutput::ImageSize(nWidth, Page->Width(), Page->Height(), frmERCreateBitmap.PageClipping,
        ERPageOutput::DrawnExtent(*m_Document), ERPageOutput::Margin(nDPI, nZoom));
    // A one-bit bitmap is drawn without colour from the start rather than reduced from a coloured
    // drawing.
    const bool bColor = frmERCreateBitmap.PixelFormat != pf1bit || frmERCreateBitmap.Format == cfMetafile;
    auto *pData = new QMimeData;
    if (frmERCreateBitmap.Format == cfBitmap) {
        m_Document->RenewGraphics();
        m_Document->Draw(false, bColor, false);
        m_Document->SetCanvas(nullptr);
        Painter.end();
        // The page was drawn at full size, so the chosen size is cut from its top left corner
        // before the depth is reduced.
        pData->setImageData(WithDepth(Full.copy(QRect(QPoint(0, 0), Size)), frmERCreateBitmap.PixelFormat));
    } else {
        // In this format the full image served only for measuring; the drawing is made afresh on
        // the two devices below.
        m_Document->SetCanvas(nullptr);
        Painter.end();
        // The drawing as SVG, and the same picture as PNG beside it.
        QBuffer Svg;
        Svg.open(QIODevice::WriteOnly);
        QSvgGenerator Generator;
        Generator.setOutputDevice(&Svg);
        // Size, view box and resolution must be set before a painter begins on the generator; Qt
        // does not accept changes while it is active.
        Generator.setSize(Size);
        Generator.setViewBox(QRect(QPoint(0, 0), Size));
        Generator.setResolution(nDPI);
        QImage Picture(Size, QImage::Format_RGB32);
        Picture.fill(Qt::white);
        // The same drawing is made twice, once as SVG and once in pixels. Each painter ends with
        // its pass, which completes the SVG text before Svg.data() is read.
        for (QPaintDevice *pDevice : {static_cast<QPaintDevice *>(&Generator), static_cast<QPaintDevice *>(&Picture)}) {
            QPainter Recorder(pDevice);
            m_Document->SetCanvas(&Recorder);
            m_Document->RenewGraphics();
            m_Document->Draw(false, true, false);
            m_Document->SetCanvas(nullptr);
        }
        pData->setData(QStringLiteral("image/svg+xml"), Svg.data());
        pData->setImageData(Picture);
    }
    // The clipboard takes ownership of pData, so it is not deleted here.
    QApplication::clipboard()->setMimeData(pData);
    AppMessageBox(QStringLiteral("ER図をクリップボードにコピーしました。"), MB_OK);
}

void TfrmER::menuFilePrintClick()
{
    TfrmERPrintSelectedPages frmPrint(this);
    if (frmPrint.ShowModalPrintSelectedPages(*m_Document) != mrOk)
        return;
    QStringList ssPages;
    // The names are read from the dialog's list, which keeps its check marks after the dialog has
    // closed.
    frmPrint.ListSelectedPages(ssPages);
    QPrinter Printer(QPrinter::HighResolution);
    // A missing PrintDialog counts as a cancelled one, so nothing is printed.
    if (!PrintDialog || !PrintDialog(Printer))
        return;
    TERPrinterPrintTarget Target(Printer);
    PrintCopy(*m_Document, Target, frmPrint, ssPages, m_sFileName);
}

void TfrmER::menuFilePDFClick()
{
    TfrmERPdfSelectedPages frmPdf(this);
    if (frmPdf.ShowModalPrintSelectedPages(*m_Document) != mrOk)
        return;
    QStringList ssPages;
    frmPdf.ListSelectedPages(ssPages);
    // A document without a file name leaves the dialog's folder and name as they are; otherwise
    // both are derived from the document's path.
    if (!m_sFileName.isEmpty()) {
        PdfSaveDialog->InitialDir = ERPageOutput::PdfFolder(m_sFileName);
        const QString sName = ERPageOutput::PdfFileName(m_sFileName);
        if (!sName.isEmpty())
            PdfSaveDialog->FileName = sName;
    }
    if (!PdfSaveDialog->Execute(this))
        return;
    const QString sPdf = PdfSaveDialog->FileName;
    {
        // The target lives only in this block, so it is destroyed before the finished file is
        // shown.
        TERPdfPrintTarget Target(sPdf);
        PrintCopy(*m_Document, Target, frmPdf, ssPages, m_sFileName);
    }
    ShowFileInExplorer(sPdf);
}
