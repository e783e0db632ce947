/*
 * Prints a diagram into a PDF through a painter on a PDF writer, which writes to a save file. The
 * painter exists from BeginDoc until EndDoc or AbortDoc, and Canvas is null outside that span.
 * Only the commit in EndDoc replaces the target file.
 */
#include "er/model/ERPrintTarget.h"

#include "core/VelqError.h"

#include <QPageLayout>
#include <QPainter>

QPageSize ERPaperCodeToPageSize(int nPaperCode)
{
    switch (nPaperCode) {
    case ERPaperA4:
        return QPageSize(QPageSize::A4);
    case ERPaperB4:
        // JIS B4 is 257 by 364 millimetres, larger than ISO B4.
        return QPageSize(QPageSize::JisB4);
    default:
        return QPageSize(QPageSize::A3);
    }
}

TERPdfPrintTarget::TERPdfPrintTarget(const QString &sFileName, int nResolution)
    : m_File(sFileName)
    , m_Writer(&m_File)
{
    m_Writer.setResolution(nResolution);
    m_Writer.setCreator(QStringLiteral("Velq"));
}

TERPdfPrintTarget::~TERPdfPrintTarget()
{
    // A job left open is cancelled, so a partial PDF never replaces the target.
    if (m_Painter && m_Painter->isActive())
        AbortDoc();
}

void TERPdfPrintTarget::SetPaper(int nPaperCode, int nOrientation)
{
    const QPageLayout Layout(ERPaperCodeToPageSize(nPaperCode),
        nOrientation == EROrientLandscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(5, 5, 5, 5),
        QPageLayout::Millimeter);
    m_Writer.setPageLayout(Layout);
}

void TERPdfPrintTarget::SetTitle(const QString &sTitle)
{
    m_Writer.setTitle(sTitle);
}

void TERPdfPrintTarget::BeginDoc()
{
    if (!m_File.open(QIODevice::WriteOnly))
        throw EVelqError(m_File.fileName() + QStringLiteral(" : ") + m_File.errorString());
    m_Painter = std::make_unique<QPainter>();
    if (!m_Painter->begin(&m_Writer)) {
        // Without a painter, Canvas returns null and the destructor has nothing to abort.
        m_Painter.reset();
        m_File.cancelWriting();
        throw EVelqError(m_File.fileName() + QStringLiteral(" : the PDF document could not be started"));
    }
}

void TERPdfPrintTarget::NewPage()
{
    m_Writer.newPage();
}

void TERPdfPrintTarget::EndDoc()
{
    if (m_Painter)
        m_Painter->end();
    m_Painter.reset();
    if (!m_File.commit())
        throw EVelqError(m_File.fileName() + QStringLiteral(" : ") + m_File.errorString());
}

void TERPdfPrintTarget::AbortDoc()
{
    if (m_Painter)
        m_Painter->end();
    m_Painter.reset();
    m_File.cancelWriting();
}
