#pragma once

#include "sql/WidthSupport.h"

#include <QFont>
#include <QFontMetricsF>
#include <QString>

#include <limits>

// Width in cells of a font's own glyphs: the width of the text divided by that
// of the letter A, rounded down. Fractional advances are kept, so a text of n
// letters A is n cells whatever the rounding of single glyphs. For callers that lay text out in a
// particular font; needs a running QGuiApplication.
class TWidthSupport_Canvas : public TWidthSupport
{
public:
    TWidthSupport_Canvas(const QString &sFontName, int nFontSize);

    using TWidthSupport::Width;
    int Width(QStringView sStr) const override;
    bool IsAdditive() const override { return false; }
    qsizetype WidthBound(qsizetype) const override { return std::numeric_limits<qsizetype>::max(); }

    QString FontName() const { return m_Font.family(); }
    void SetFontName(const QString &sFontName);

private:
    void MeasureBase();

    QFont m_Font;
    QFontMetricsF m_Metrics;
    qreal m_nBaseWidth = 1;
};
