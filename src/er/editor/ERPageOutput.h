#pragma once

#include <QRect>
#include <QSize>
#include <QString>

class TERDocument;

// The sums of the page picture and the PDF output of a diagram page.
namespace ERPageOutput {

// The zoom in percent at which a page nPageWidth logical units wide fills
// nWidth pixels at nDPI pixels per inch.
int ImageZoom(int nWidth, int nDPI, int nPageWidth);
// Ten millimetres in pixels at a zoom.
int Margin(int nDPI, int nZoom);
// The picture's size: the whole width nWidth and the page's proportion, or
// with clipping the drawn objects' extent (right and bottom edges in pixels,
// empty for none) and the margin, within that.
QSize ImageSize(int nWidth, int nPageWidth, int nPageHeight, bool bClipping, const QRect &Drawn, int nMargin);
// The pixel rectangle the objects of the current page cover, from the
// layout of the last Fit.
QRect DrawnExtent(const TERDocument &Doc);

// The PDF file name proposed for a diagram file: its name with the last
// extension replaced by ".pdf" ("a.b.kqer" -> "a.b.pdf", "a" -> "a.pdf");
// empty for no file and for a name whose only "." leads it.
QString PdfFileName(const QString &sERFileName);
// The folder of the diagram file; empty without one.
QString PdfFolder(const QString &sERFileName);

} // namespace ERPageOutput
