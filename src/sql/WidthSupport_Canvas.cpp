#include "sql/WidthSupport_Canvas.h"

#include <cmath>

TWidthSupport_Canvas::TWidthSupport_Canvas(const QString &sFontName, int nFontSize)
    : TWidthSupport(IsAmbiguousWideLocale(QLocale::system()))
    , m_Font(sFontName, nFontSize)
    , m_Metrics(m_Font)
{
    MeasureBase();
}

int TWidthSupport_Canvas::Width(QStringView sStr) const
{
    if (sStr.isEmpty())
        return 0;
    // The small allowance keeps n * w / w from landing just below n.
    return int(std::floor(m_Metrics.horizontalAdvance(sStr.toString()) / m_nBaseWidth + 1e-6));
}

void TWidthSupport_Canvas::SetFontName(const QString &sFontName)
{
    m_Font.setFamily(sFontName);
    m_Metrics = QFontMetricsF(m_Font);
    MeasureBase();
}

void TWidthSupport_Canvas::MeasureBase()
{
    // A font without a glyph for A must not divide by zero.
    m_nBaseWidth = m_Metrics.horizontalAdvance(QLatin1Char('A'));
    if (m_nBaseWidth <= 0)
        m_nBaseWidth = 1;
}
