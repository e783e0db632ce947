/*
 * Passes the print target's calls on to a borrowed QPrinter and paints through its own QPainter.
 * The painter is active from BeginDoc until EndDoc or AbortDoc; the first sheet starts with
 * BeginDoc, so NewPage is for the sheets after it.
 */
#include "er/editor/ERPrinterPrintTarget.h"

#include "core/VelqError.h"

#include <QPageLayout>
#include <QPrinter>

TERPrinterPrintTarget::~TERPrinterPrintTarget()
{
    // A target destroyed in mid-job, for instance by an exception, cancels the job. After EndDoc
    // the painter is inactive and nothing is aborted.
    if (m_Painter.isActive())
        AbortDoc();
}

int TERPrinterPrintTarget::PixelsPerInchX() const
{
    return m_Printer.resolution();
}

int TERPrinterPrintTarget::PixelsPerInchY() const
{
    return m_Printer.resolution();
}

std::optional<bool> TERPrinterPrintTarget::ColorField() const
{
    return m_Printer.colorMode() == QPrinter::Color;
}

void TERPrinterPrintTarget::SetPaper(int nPaperCode, int nOrientation)
{
    m_Printer.setPageSize(ERPaperCodeToPageSize(nPaperCode));
    m_Printer.setPageOrientation(nOrientation == EROrientLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void TERPrinterPrintTarget::SetTitle(const QString &sTitle)
{
    m_Printer.setDocName(sTitle);
}

void TERPrinterPrintTarget::BeginDoc()
{
    if (!m_Painter.begin(&m_Printer))
        throw EVelqError(QStringLiteral("The printer could not start printing: ") + m_Printer.printerName());
}

void TERPrinterPrintTarget::NewPage()
{
    if (!m_Printer.newPage())
        throw EVelqError(QStringLiteral("The printer could not begin a new sheet: ") + m_Printer.printerName());
}

void TERPrinterPrintTarget::EndDoc()
{
    if (m_Painter.isActive())
        m_Painter.end();
}

void TERPrinterPrintTarget::AbortDoc()
{
    m_Printer.abort();
    // Ending the painter as well keeps the destructor from aborting a second time.
    if (m_Painter.isActive())
        m_Painter.end();
}

int TERPrinterPrintTarget::PageWidth() const
{
    return m_Printer.width();
}

int TERPrinterPrintTarget::PageHeight() const
{
    return m_Printer.height();
}
