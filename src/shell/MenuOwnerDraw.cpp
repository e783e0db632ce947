/*
 * Turns captions, font measures and item rectangles into text runs, sizes and line lists that a
 * painter can use as they are. The functions keep no state, and text is measured by a callback, so
 * the results depend on the arguments alone. MenuCaptionPieces does the reading of "&" and
 * MenuCaptionText joins its pieces, while MenuBarItemWidth measures the raw caption and corrects
 * for the mark afterwards.
 */
#include "shell/MenuOwnerDraw.h"

#include <cmath>
#include <cstdlib>

std::vector<TMenuCaptionPiece> MenuCaptionPieces(const QString &sCaption, bool bHideCues)
{
    std::vector<TMenuCaptionPiece> Pieces;
    QString sRun;
    const auto flush = [&] {
        if (!sRun.isEmpty())
            Pieces.push_back({ sRun, false });
        sRun.clear();
    };
    for (qsizetype i = 0; i < sCaption.size(); ++i) {
        // An "&" at the very end has no character to mark, so it lands here and is shown as it is.
        if (sCaption[i] != QLatin1Char('&') || i + 1 >= sCaption.size()) {
            sRun += sCaption[i];
            continue;
        }
        const QChar Next = sCaption[++i];
        // With cues hidden "&File" stays one run, "File"; otherwise it gives an underlined "F" and
        // then "ile".
        if (Next == QLatin1Char('&') || bHideCues) {
            sRun += Next;
            continue;
        }
        flush();
        Pieces.push_back({ QString(Next), true });
    }
    flush();
    return Pieces;
}

QString MenuCaptionText(const QString &sCaption)
{
    QString sText;
    for (const TMenuCaptionPiece &Piece : MenuCaptionPieces(sCaption, true))
        sText += Piece.sText;
    return sText;
}

int MenuBarItemWidth(
    const QString &sCaption, bool bCustomStyle, const std::function<int(const QString &)> &TextWidth)
{
    int nWidth = TextWidth(bCustomStyle ? sCaption + QStringLiteral("AA") : sCaption);
    // The correction is made once, however many "&" there are: at 8 pixels a character "&File"
    // measures 40 and becomes 34.
    if (sCaption.contains(QLatin1Char('&')))
        nWidth += 2 - TextWidth(QStringLiteral("&"));
    return nWidth;
}

int MenuChildItemWidth(int nMeasuredWidth)
{
    return nMeasuredWidth + 40;
}

int MenuChildItemHeight(bool bSeparator, int nMeasuredHeight, int nFontHeight)
{
    // A negative font height counts like a positive one: -12 gives 16.8, cut to 16, plus 3 is 19.
    return bSeparator ? nMeasuredHeight : int(std::abs(nFontHeight) * 1.4) + 3;
}

int MenuChildCaptionLeft(int nPixelsPerInch)
{
    return int(std::lround(20.0 * nPixelsPerInch / 96));
}

int MenuShortcutLeft(int nItemWidth, int nTextWidth)
{
    return nItemWidth - nTextWidth - 12;
}

QPoint MenuCheckOrigin(const QRect &Item)
{
    // Right and bottom as the other platform counts them: one past the last pixel.
    return { Item.left() + 6, (Item.top() + Item.top() + Item.height()) / 2 - 4 };
}

std::vector<QLine> MenuTickLines(QPoint Origin)
{
    std::vector<QLine> Lines;
    const int x = Origin.x();
    const int y = Origin.y();
    // Each stroke lies one pixel below the last, which makes the tick three pixels thick.
    for (int k = 0; k < 3; ++k) {
        Lines.emplace_back(x, y + k + 3, x + 2, y + k + 5);
        Lines.emplace_back(x + 2, y + k + 5, x + 7, y + k);
    }
    return Lines;
}

std::vector<QLine> MenuRadioDotRows(QPoint Origin)
{
    static const int widths[] = { 3, 5, 7, 7, 7, 5, 3 };
    std::vector<QLine> Rows;
    for (int i = 0; i < 7; ++i) {
        // A row of width 3 starts 2 pixels in and ends at 4, since a QLine includes its end point.
        const int nLeft = Origin.x() + (7 - widths[i]) / 2;
        Rows.emplace_back(nLeft, Origin.y() + i, nLeft + widths[i] - 1, Origin.y() + i);
    }
    return Rows;
}

std::vector<QLine> MenuArrowLines(const QRect &Item)
{
    const int h = Item.height();
    const int a = h / 6;
    const int nRight = Item.left() + Item.width();
    const int nMiddle = Item.top() + h / 2;
    std::vector<QLine> Lines;
    // For height 24 and right edge 200 the first tip is at x 188, its upper end at 184 and its
    // lower end at 183; the second stroke lies one pixel further left.
    for (int i = 0; i < 2; ++i) {
        const QPoint Top(nRight - h / 2 - a - i, nMiddle - a);
        const QPoint Tip(nRight - h / 2 - i, nMiddle);
        const QPoint Bottom(nRight - h / 2 - a - i - 1, nMiddle + a + 1);
        Lines.emplace_back(Top, Tip);
        Lines.emplace_back(Tip, Bottom);
    }
    return Lines;
}

QRect MenuPictureCell(int nBitmapWidth, int nBitmapHeight, bool bEnabled)
{
    const int h = nBitmapHeight;
    if (h <= 0)
        return {};
    if (bEnabled)
        return { 0, 0, h, h };
    return nBitmapWidth >= 2 * h ? QRect(h, 0, h, h) : QRect();
}
