#pragma once

#include "core/Colors.h"

#include <QImage>
#include <QPolygon>
#include <QRect>

#include <optional>

struct TDarkModeColors;

// Shapes and colour rules of the dark painters, free of widgets so they can
// be checked without a screen. Rectangles are taken with an exclusive right
// and bottom edge (left + width, top + height), the way the painters measure
// them; sizes are logical pixels, so the pixel density is 96 unless a caller
// draws at another one.

inline constexpr int DarkLogicalPpi = 96;

// a x b / c, rounded half away from zero; 0 for c = 0.
int MulDiv(int a, int b, int c);

// The corner of a rounded button face: 5 at 96 ppi, never more than the
// rectangle's width or height, never negative.
int DarkRoundCorner(const QRect &rect, int nPpi = DarkLogicalPpi);
// How much higher the selected tab stands than the others.
int DarkTabRise(int nPpi = DarkLogicalPpi);

// A filled triangle pointing left or right: base first (top, bottom), tip last.
QPolygon SideArrowPolygon(const QRect &rect, bool bLeft);
// A filled triangle pointing up or down: base first (left, right), tip last.
QPolygon VerticalArrowPolygon(const QRect &rect, bool bUp);
// A combo box's drop arrow: the two upper corners, then the tip.
QPolygon DropArrowPolygon(const QRect &rect);
// The square at the right end of a menu item that holds its submenu arrow,
// one pixel in on every side; empty for an item too small.
QRect SubmenuArrowSquare(const QRect &item);
// The submenu arrow in that square: the vertical base (top, bottom), then the tip.
QPolygon SubmenuArrowPolygon(const QRect &square);
// The square of a menu-bar button's glyph (minimise, restore, close).
QRect MenuBarGlyphSquare(const QRect &button);

// The arrow colour of a submenu item: gray text when disabled, text when not
// highlighted, else black or white, whichever stands out on the highlight.
TColor SubmenuArrowColor(const TDarkModeColors &colors, bool bHighlighted, bool bDisabled);
// A tab's text: the selected one in text, the others text mixed 33 percent
// towards the background (each term rounded down by itself).
TColor DarkTabTextColor(const TDarkModeColors &colors, bool bSelected);

// A copy of a glyph bitmap with every pixel that is not the transparent
// colour painted in the text colour. The transparent colour is the given one,
// else the bottom-left pixel. An empty bitmap comes back unchanged.
QImage RecolorGlyph(const QImage &bitmap, TColor textColor, std::optional<QRgb> transparent = {});

// The cell of a bitmap that holds several glyphs side by side which a button
// shows: the second when disabled and there are two or more, the third when
// pressed and there are three or more, else the first. Its bottom-left pixel
// is the transparent colour, which comes back with alpha 0. A disabled button
// with a single glyph shows it grey, mixed with the gray text colour.
QImage ButtonGlyphCell(const QImage &bitmap, int nNumGlyphs, bool bDisabled, bool bPressed, TColor grayText);

// Where a glyph and its caption go when centred together in a rectangle.
struct TGlyphCaptionLayout
{
    QPoint GlyphPos;
    int nCaptionLeft = 0;
};
TGlyphCaptionLayout GlyphAndCaptionLayout(const QRect &rect, const QSize &glyph, int nTextWidth, int nSpacing);

// The image indexes of a button's glyph; -1 is none.
struct TGlyphIndexes
{
    int nImage = -1;
    int nDisabled = -1;
    int nPressed = -1;
    int nSelected = -1;
    int nHot = -1;
};
// The image a push button shows: the disabled one while disabled, the
// pressed one while pressed, else the normal one; -1 when that index is not
// in the list of nCount images.
int BitBtnImageIndex(const TGlyphIndexes &indexes, int nCount, bool bEnabled, bool bPressed);
// The image a flat tool button shows: the disabled one while disabled, else
// the selected one while down, else the pressed one while the mouse holds
// it, else the normal one, which the hot one replaces under the mouse.
int SpeedButtonImageIndex(
    const TGlyphIndexes &indexes, int nCount, bool bEnabled, bool bDown, bool bPressed, bool bHot);
