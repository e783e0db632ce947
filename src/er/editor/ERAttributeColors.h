#pragma once

#include "core/Colors.h"

#include <QLine>
#include <QList>
#include <QRect>
#include <QString>

// The colours the attribute colour dialog offers and how it writes and draws
// an attribute's colour code.

// An attribute drawn in the entity's text colour, and one not drawn at all.
inline constexpr TColor kAttributeDefaultColor = -1;
inline constexpr TColor kAttributeHiddenColor = -2;
// The red of the hidden mark.
inline constexpr TColor kAttributeHiddenMarkColor = 0x000028FF;

struct TERPaletteColor
{
    QString sGroup;
    QString sCaption;
    TColor Color;
};

// The palette buttons in their order: ten primary colours, then the nine
// accent colours of the colour-universal-design set.
const QList<TERPaletteColor> &ERAttributePalette();
// The group captions of the palette.
QString ERPrimaryColorGroup();
QString ERCudColorGroup();

// The grid's text of a colour: the 32-bit value as eight upper-case
// hexadecimal digits ("FFFFFFFF" the default colour, "FFFFFFFE" hidden).
QString ERColorCodeText(TColor Color);
// The colour of a grid text: empty text and anything that is not a
// hexadecimal number are the default colour.
TColor ERColorCodeValue(const QString &sCode);

// Where the sample of one list entry is drawn, for an item rectangle whose
// left, top and bottom edges are L, T and B (QRect's inclusive right and
// bottom edges: B = rect.bottom() + 1 is the item's lower edge).
struct TERColorSampleGeometry
{
    QRect Square; // (L + 1, T + 1) to (L + 16, B - 1), the entity's background
    QLine HiddenLine1; // x L + 4 .. L + 13 at y M, M = (T + 1 + B) / 2
    QLine HiddenLine2; // the same at M - 1
    QRect Outer; // (L + 2, T + 3) to (L + 15, B - 3), corner 6: explicit colours
    QRect Inner; // (L + 4, T + 5) to (L + 13, B - 5), corner 4: every colour shown
    int nTextLeft; // L + 18
    int nTextTop; // T + 1
};
// Right and bottom of the rectangles are exclusive edges as the drawing
// calls take them (x2, y2), so QRect's width is x2 - x1.
TERColorSampleGeometry ERColorSampleGeometry(int L, int T, int B);
