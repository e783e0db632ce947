#pragma once

#include <Qsci/qsciprinter.h>

#include <QString>

// The printer of the SQL editor: the window caption heads every page and the
// page number stands at its foot.
class TSqlPrinter : public QsciPrinter
{
public:
    explicit TSqlPrinter(QPrinter::PrinterMode Mode = QPrinter::ScreenResolution);

    QString Title;
    // The pages laid out by the last print.
    int PageCount() const { return m_nPageCount; }

    void formatPage(QPainter &painter, bool bDrawing, QRect &area, int nPageNumber) override;

    // Header and footer font: "Arial" at 20 logical pixels.
    static QFont HeaderFont();
    // Text font: "Segoe UI" at 18 logical pixels, in points for the printer.
    static constexpr int kTextPixelSize = 18;
    static QString TextFontName() { return QStringLiteral("Segoe UI"); }

private:
    int m_nPageCount = 0;
};
