/*
 * Puts a title line and a page number on the pages of a QScintilla print and takes their height
 * out of the text area.
 */
#include "editor/SqlPrinter.h"

#include <QPainter>

TSqlPrinter::TSqlPrinter(QPrinter::PrinterMode Mode)
    : QsciPrinter(Mode)
{
}

QFont TSqlPrinter::HeaderFont()
{
    // 20 pixels at 96 per inch, in points so that the printer scales it.
    QFont font(QStringLiteral("Arial"));
    // 20 * 72 / 96 gives 15 points.
    font.setPointSizeF(20 * 72.0 / 96);
    return font;
}

void TSqlPrinter::formatPage(QPainter &painter, bool bDrawing, QRect &area, int nPageNumber)
{
    painter.save();
    painter.setFont(HeaderFont());
    const int nLine = painter.fontMetrics().height();
    const int nGap = nLine / 2;
    if (bDrawing)
    {
        // Each drawn page overwrites this, so the last one's number remains.
        m_nPageCount = nPageNumber;
        painter.setPen(Qt::black);
        painter.drawText(QRect(area.left(), area.top(), area.width(), nLine), Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(Title, Qt::ElideMiddle, area.width()));
        painter.drawText(QRect(area.left(), area.bottom() - nLine, area.width(), nLine), Qt::AlignHCenter | Qt::AlignVCenter,
                         QString::number(nPageNumber));
    }
    painter.restore();
    // Done on sizing calls too, so pages break at the same lines whether drawn or not.
    area.setTop(area.top() + nLine + nGap);
    area.setBottom(area.bottom() - nLine - nGap);
}
