/*
 * Computes the triangles, squares, positions, colours and recoloured glyphs that the dark painters
 * put on screen, without needing a painter or a widget. The functions keep no state of their own,
 * so callers may use them in any order. Two small helpers give the exclusive right and bottom
 * edges, and integer division then settles which pixel counts as the middle. Degenerate input
 * yields a minimum size, an empty rectangle, a null image or -1 rather than an error.
 */
#include "ui/components/DarkPaintGeometry.h"

#include "ui/components/DarkMode.h"

#include <algorithm>
#include <cstdlib>

namespace {

// QRect::right() is x + width - 1; the centring sums below need the edge one past it.
int Right(const QRect &r)
{
    return r.x() + r.width();
}

int Bottom(const QRect &r)
{
    return r.y() + r.height();
}

// An odd size has a middle pixel on which the tip of an arrow can sit.
int MakeOdd(int n)
{
    return n % 2 == 0 ? n + 1 : n;
}

int Luminance(QRgb pixel)
{
    return (qRed(pixel) * 77 + qGreen(pixel) * 151 + qBlue(pixel) * 28) >> 8;
}

} // namespace

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return 0;
    // Widened before multiplying, because the product of two ints may not fit in 32 bits.
    const long long product = static_cast<long long>(a) * b;
    long long quotient = product / c;
    // Division truncates towards zero, so a remainder of at least half the divisor moves the
    // result one step outwards: 5 x 144 / 96 is 7 remainder 48 and becomes 8.
    if (2 * std::llabs(product % c) >= std::llabs(static_cast<long long>(c)))
        quotient += (product < 0) != (c < 0) ? -1 : 1;
    return static_cast<int>(quotient);
}

int DarkRoundCorner(const QRect &rect, int nPpi)
{
    const int d = std::min({ MulDiv(5, nPpi, DarkLogicalPpi), rect.width(), rect.height() });
    return std::max(d, 0);
}

int DarkTabRise(int nPpi)
{
    return MulDiv(2, nPpi, DarkLogicalPpi);
}

QPolygon SideArrowPolygon(const QRect &rect, bool bLeft)
{
    const int cx = (rect.x() + Right(rect)) / 2;
    const int cy = (rect.y() + Bottom(rect)) / 2;
    // The minimum of 5 wins over the rectangle, so an arrow can stick out of a tiny one. A 16 x 16
    // rectangle at the origin gives s = 5 and the left arrow (9, 6), (9, 11), (6, 8).
    const int s = MakeOdd(std::max(std::min(rect.height() / 3, rect.width() - 4), 5));
    const int l = s + 1;
    const int h = s / 2;
    const int baseX = bLeft ? cx + l / 4 : cx - l / 4;
    const int tipX = bLeft ? cx + l / 4 - l / 2 : cx + l / 2 - l / 4;
    return QPolygon({ QPoint(baseX, cy - h), QPoint(baseX, cy + h + 1), QPoint(tipX, cy) });
}

QPolygon VerticalArrowPolygon(const QRect &rect, bool bUp)
{
    // In a 16 x 9 rectangle at the origin s is 5, and the down arrow is (6, 3), (10, 3), (8, 5).
    const int s = MakeOdd(std::max(std::min(rect.width() / 4, (rect.height() - 2) * 2), 5));
    const int l = s / 2;
    const int cx = (rect.x() + Right(rect)) / 2;
    const int cy = (rect.y() + Bottom(rect)) / 2;
    const int t = s + 1;
    const int baseY = bUp ? cy + t / 4 : cy - t / 4;
    const int tipY = bUp ? cy + t / 4 - t / 2 + 1 : cy + t / 2 - t / 4 - 1;
    return QPolygon({ QPoint(cx - l, baseY), QPoint(cx + l, baseY), QPoint(cx, tipY) });
}

QPolygon DropArrowPolygon(const QRect &rect)
{
    // An 18 x 20 button at the origin gives 6, made odd as 7, and the points (6, 8), (13, 8), (9,
    // 12).
    const int w = MakeOdd(std::max(rect.width() / 3, 3));
    const int cx = (rect.x() + Right(rect)) / 2;
    const int cy = (rect.y() + Bottom(rect)) / 2;
    const int h = (w + 1) / 2;
    const int top = cy - h / 2;
    return QPolygon({ QPoint(cx - w / 2, top), QPoint(cx + w / 2 + 1, top), QPoint(cx, top + h) });
}

QRect SubmenuArrowSquare(const QRect &item)
{
    // An item narrower than it is high starts at its own left edge. An item of 100 x 20 at the
    // origin gives the 18 x 18 square at (81, 1).
    const int left = std::max(Right(item) - item.height(), item.x());
    const QRect square(QPoint(left, item.y()), QPoint(Right(item) - 1, Bottom(item) - 1));
    const QRect inner = square.adjusted(1, 1, -1, -1);
    return inner.isValid() ? inner : QRect();
}

QPolygon SubmenuArrowPolygon(const QRect &square)
{
    const int s = std::max(square.height() / 2, 4);
    const int x = (square.x() + Right(square)) / 2 - s / 4;
    const int cy = (square.y() + Bottom(square)) / 2;
    return QPolygon({ QPoint(x, cy - s / 2), QPoint(x, cy - s / 2 + s), QPoint(x + s / 2, cy) });
}

QRect MenuBarGlyphSquare(const QRect &button)
{
    // At least 6, even if the button is smaller; a 24 x 20 button gives a 10 x 10 square at (7,
    // 5).
    const int s = std::max(std::min(button.width(), button.height()) / 2, 6);
    const int left = (button.x() + Right(button)) / 2 - s / 2;
    const int top = (button.y() + Bottom(button)) / 2 - s / 2;
    return QRect(left, top, s, s);
}

TColor SubmenuArrowColor(const TDarkModeColors &colors, bool bHighlighted, bool bDisabled)
{
    if (bDisabled)
        return colors.GrayText;
    if (!bHighlighted)
        return colors.Text;
    return ToMonochromeColor(colors.Highlight) == clWhite ? clBlack : clWhite;
}

TColor DarkTabTextColor(const TDarkModeColors &colors, bool bSelected)
{
    if (bSelected)
        return colors.Text;
    const TColor text = ColorToRGB(colors.Text);
    const TColor background = ColorToRGB(colors.Background);
    // Text 240 over background 32 gives 160 + 10 = 170.
    const auto mix = [](int x, int y) {
        return x * 67 / 100 + y * 33 / 100;
    };
    return RGBColor(mix(GetRValue(text), GetRValue(background)), mix(GetGValue(text), GetGValue(background)),
        mix(GetBValue(text), GetBValue(background)));
}

QImage RecolorGlyph(const QImage &bitmap, TColor textColor, std::optional<QRgb> transparent)
{
    if (bitmap.isNull())
        return bitmap;
    QImage copy = bitmap.convertToFormat(QImage::Format_RGB32);
    // Pixels of an RGB32 image carry alpha 255, so a given colour with another alpha would match
    // none of them without this.
    const QRgb key = (transparent ? *transparent : copy.pixel(0, copy.height() - 1)) | 0xFF000000u;
    const TColor text = ColorToRGB(textColor);
    const QRgb paint = qRgb(GetRValue(text), GetGValue(text), GetBValue(text));
    for (int y = 0; y < copy.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(copy.scanLine(y));
        for (int x = 0; x < copy.width(); ++x)
            if (line[x] != key)
                line[x] = paint;
    }
    return copy;
}

QImage ButtonGlyphCell(const QImage &bitmap, int nNumGlyphs, bool bDisabled, bool bPressed, TColor grayText)
{
    const int nCount = std::max(nNumGlyphs, 1);
    // A bitmap narrower than its glyph count has cells of width 0 and yields a null image.
    const int nWidth = bitmap.isNull() ? 0 : bitmap.width() / nCount;
    if (nWidth <= 0)
        return QImage();
    int nCell = 0;
    if (bDisabled && nCount > 1)
        nCell = 1;
    else if (bPressed && nCount > 2)
        nCell = 2;
    QImage cell = bitmap.copy(nCell * nWidth, 0, nWidth, bitmap.height()).convertToFormat(QImage::Format_ARGB32);
    // Read before the loop, which clears this very pixel. The comparison includes alpha.
    const QRgb key = cell.pixel(0, cell.height() - 1);
    const bool bGrey = bDisabled && nCount == 1;
    const int nGrayRed = GetRValue(ColorToRGB(grayText));
    for (int y = 0; y < cell.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(cell.scanLine(y));
        for (int x = 0; x < cell.width(); ++x) {
            if (line[x] == key) {
                line[x] = 0;
            } else if (bGrey) {
                // The red channel stands for the whole gray text colour: a white pixel with red
                // 128 gives (255 + 128) / 2 = 191.
                const int g = (Luminance(line[x]) + nGrayRed) / 2;
                line[x] = qRgb(g, g, g);
            }
        }
    }
    return cell;
}

TGlyphCaptionLayout GlyphAndCaptionLayout(const QRect &rect, const QSize &glyph, int nTextWidth, int nSpacing)
{
    // In an 80 x 24 rectangle a 16 x 16 glyph, spacing 4 and text 30 make 50, so the glyph goes to
    // (15, 4) and the caption starts at 35.
    const int nTotal = glyph.width() + nSpacing + nTextWidth;
    const int x = rect.x() + (rect.width() - nTotal) / 2;
    const int y = (rect.y() + Bottom(rect) - glyph.height()) / 2;
    return { QPoint(x, y), x + glyph.width() + nSpacing };
}

namespace {

int InList(int nIndex, int nCount)
{
    return nIndex >= 0 && nIndex < nCount ? nIndex : -1;
}

} // namespace

int BitBtnImageIndex(const TGlyphIndexes &indexes, int nCount, bool bEnabled, bool bPressed)
{
    int nIndex = indexes.nImage;
    // A disabled button without a disabled image falls through to the pressed test. An index that
    // is set but outside the list gives -1, not the normal image.
    if (!bEnabled && indexes.nDisabled != -1)
        nIndex = indexes.nDisabled;
    else if (bPressed && indexes.nPressed != -1)
        nIndex = indexes.nPressed;
    return InList(nIndex, nCount);
}

int SpeedButtonImageIndex(const TGlyphIndexes &indexes, int nCount, bool bEnabled, bool bDown, bool bPressed, bool bHot)
{
    int nIndex = indexes.nImage;
    if (!bEnabled && indexes.nDisabled != -1)
        nIndex = indexes.nDisabled;
    else if (bDown && indexes.nSelected != -1)
        nIndex = indexes.nSelected;
    else if (bPressed && indexes.nPressed != -1)
        nIndex = indexes.nPressed;
    else if (bHot && indexes.nHot != -1)
        nIndex = indexes.nHot;
    return InList(nIndex, nCount);
}
