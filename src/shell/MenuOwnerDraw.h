#pragma once

#include <QLine>
#include <QRect>
#include <QString>

#include <functional>
#include <vector>

// How the program draws its menus in the theme's colours and form font:
// the measures and marks, without a widget.

// One run of a caption: "&&" shows one "&", the character after a single
// "&" is underlined unless keyboard cues are hidden.
struct TMenuCaptionPiece
{
    QString sText;
    bool bUnderline = false;
    bool operator==(const TMenuCaptionPiece &) const = default;
};
std::vector<TMenuCaptionPiece> MenuCaptionPieces(const QString &sCaption, bool bHideCues);
// The caption as shown: "&&" one "&", single "&" removed.
QString MenuCaptionText(const QString &sCaption);

// A menu-bar item's width: the caption's width ("AA" added while a style of
// its own is active, room for its margins); a caption with "&" gets 2 minus
// the width of "&" more.
int MenuBarItemWidth(
    const QString &sCaption, bool bCustomStyle, const std::function<int(const QString &)> &TextWidth);
// A child item: the measured width + 40; a separator keeps its height,
// other items are |font height| x 1.4 (truncated) + 3 high.
int MenuChildItemWidth(int nMeasuredWidth);
int MenuChildItemHeight(bool bSeparator, int nMeasuredHeight, int nFontHeight);
// Child captions start 20 pixels (at 96 pixels per inch) from the left.
int MenuChildCaptionLeft(int nPixelsPerInch);
// The shortcut text ends 12 pixels before the item's right edge.
int MenuShortcutLeft(int nItemWidth, int nTextWidth);

// Where the check mark of an item stands.
QPoint MenuCheckOrigin(const QRect &Item);
// A tick: three parallel two-segment lines (six segments).
std::vector<QLine> MenuTickLines(QPoint Origin);
// A radio dot 7 x 7: rows of widths 3, 5, 7, 7, 7, 5, 3.
std::vector<QLine> MenuRadioDotRows(QPoint Origin);
// The submenu arrow: two strokes of two segments each (four segments).
std::vector<QLine> MenuArrowLines(const QRect &Item);

// The cell of an item's picture strip (h the bitmap's height): the left
// cell when enabled, the second when disabled and the strip holds two; an
// empty rectangle when nothing is drawn.
QRect MenuPictureCell(int nBitmapWidth, int nBitmapHeight, bool bEnabled);
