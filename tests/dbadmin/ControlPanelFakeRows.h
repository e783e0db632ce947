#pragma once

#include "support/FakeVendorConnection.h"
#include "ui/components/StringGrid.h"

#include <QColor>
#include <QImage>
#include <QStringList>

#include <cstdlib>

// What the administration windows' tests on the fake server share: canned
// text results and a look at how a grid cell was drawn.

// A result of text columns, one list of texts per row.
inline TCannedResult Texts(const QStringList &ssColumns, const QList<QStringList> &Rows)
{
    TCannedResult Result;
    for (const QString &sColumn : ssColumns)
        Result.Column(sColumn);
    for (const QStringList &ssRow : Rows) {
        QVariantList Values;
        for (const QString &sValue : ssRow)
            Values << sValue;
        Result.Row(Values);
    }
    return Result;
}

// The pixels of a part of a picture in about that colour.
inline int PixelsIn(const QImage &Image, const QRect &Rect, const QColor &Color)
{
    int nCount = 0;
    for (int y = Rect.top(); y <= Rect.bottom(); ++y)
        for (int x = Rect.left(); x <= Rect.right(); ++x) {
            const QColor Pixel = Image.pixelColor(x, y);
            nCount += std::abs(Pixel.red() - Color.red()) <= 4 && std::abs(Pixel.green() - Color.green()) <= 4
                && std::abs(Pixel.blue() - Color.blue()) <= 4;
        }
    return nCount;
}

// The pixels of a cell drawn in about that colour, as the grid shows it.
inline int PixelsOf(TCustomGrid &Grid, int nCol, int nRow, const QColor &Color)
{
    return PixelsIn(Grid.viewport()->grab().toImage(), Grid.CellRect(nCol, nRow), Color);
}
