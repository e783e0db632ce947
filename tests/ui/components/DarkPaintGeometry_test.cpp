/*
 * Pins down the arithmetic behind the dark painters with fixed numbers: where arrows, corners and
 * glyph squares fall, which colour a text or arrow takes, and which image a button shows. The
 * tests paint no widget and change no theme option, so a failure points at a rule and not at a
 * style or a setting. Several checks are tables whose name or index is printed with a failure.
 */
#include "ui/components/DarkMode.h"
#include "ui/components/DarkPaintGeometry.h"

#include <gtest/gtest.h>

namespace {

// QPolygon compares point by point in order, so the expected lists follow the functions: the two
// ends of the base, then the tip.
QPolygon Points(std::initializer_list<QPoint> points)
{
    return QPolygon(QList<QPoint>(points));
}

} // namespace

TEST(DarkPaintGeometryTest, ArrowsSitWhereTheDrawingRulesPutThem)
{
    struct Case
    {
        const char *name;
        QPolygon polygon;
        QPolygon expected;
    };
    // Opposite arrows mirror each other about the middle of the rectangle: in a width of 20, left
    // and right have bases at 11 and 9 and tips at 8 and 12, each pair around x = 10.
    const Case cases[] = {
        { "left side arrow", SideArrowPolygon(QRect(0, 0, 20, 12), true), Points({ { 11, 4 }, { 11, 9 }, { 8, 6 } }) },
        { "right side arrow", SideArrowPolygon(QRect(0, 0, 20, 12), false), Points({ { 9, 4 }, { 9, 9 }, { 12, 6 } }) },
        { "drop arrow", DropArrowPolygon(QRect(0, 0, 17, 20)), Points({ { 6, 9 }, { 11, 9 }, { 8, 12 } }) },
        // A tiny drop button still gets the smallest arrow, 3 wide.
        { "tiny drop arrow", DropArrowPolygon(QRect(0, 0, 4, 4)), Points({ { 1, 1 }, { 4, 1 }, { 2, 3 } }) },
        // s = min(20 / 4, 8 x 2) = 5; t = 6: base 1 below the centre, tip 1 above.
        { "up arrow", VerticalArrowPolygon(QRect(0, 0, 20, 10), true), Points({ { 8, 6 }, { 12, 6 }, { 10, 4 } }) },
        { "down arrow", VerticalArrowPolygon(QRect(0, 10, 20, 10), false),
            Points({ { 8, 14 }, { 12, 14 }, { 10, 16 } }) },
        { "submenu arrow", SubmenuArrowPolygon(QRect(80, 1, 18, 18)), Points({ { 87, 6 }, { 87, 15 }, { 91, 10 } }) },
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.polygon, c.expected) << c.name;
}

TEST(DarkPaintGeometryTest, SquaresAndCornersKeepTheirMinimumSizes)
{
    // The corner is 5 at the default resolution, limited by the shorter side, so a height of 4
    // gives 4. At 144 it grows to 5 x 144 / 96 = 7.5, rounded to 8.
    EXPECT_EQ(DarkRoundCorner(QRect(0, 0, 75, 23)), 5);
    EXPECT_EQ(DarkRoundCorner(QRect(0, 0, 75, 4)), 4);
    EXPECT_EQ(DarkRoundCorner(QRect(0, 0, 3, 23)), 3);
    EXPECT_EQ(DarkRoundCorner(QRect(0, 0, 75, 23), 144), 8);
    // An empty or inverted rectangle never gives a negative corner.
    EXPECT_EQ(DarkRoundCorner(QRect(0, 0, -4, 10)), 0);
    EXPECT_EQ(DarkTabRise(), 2);
    EXPECT_EQ(DarkTabRise(192), 4);
    EXPECT_EQ(MulDiv(5, 120, 96), 6);
    EXPECT_EQ(MulDiv(-5, 120, 96), -6);
    EXPECT_EQ(MulDiv(1, 1, 0), 0);

    // One pixel is left free all round: height 20 gives a side of 18, and 81 + 18 = 99 ends one
    // short of the width of 100.
    EXPECT_EQ(SubmenuArrowSquare(QRect(0, 0, 100, 20)), QRect(81, 1, 18, 18));
    // An item narrower than it is high keeps its own left edge.
    EXPECT_EQ(SubmenuArrowSquare(QRect(10, 0, 12, 20)), QRect(11, 1, 10, 18));
    EXPECT_TRUE(SubmenuArrowSquare(QRect(0, 0, 2, 2)).isNull());

    // The side is half the height, centred: (26 - 10) / 2 = 8 and (20 - 10) / 2 = 5. At height 8
    // half would be 4, so the minimum of 6 applies.
    EXPECT_EQ(MenuBarGlyphSquare(QRect(0, 0, 26, 20)), QRect(8, 5, 10, 10));
    EXPECT_EQ(MenuBarGlyphSquare(QRect(0, 0, 8, 8)), QRect(1, 1, 6, 6));
}

TEST(DarkPaintGeometryTest, ArrowAndTabTextColoursFollowThePalette)
{
    struct Case
    {
        int nIndex;
        TColor highlighted;
    };
    // Palette 3's highlight is white and palette 2's a bright orange: black
    // arrows on them; the dark highlight of palette 31 takes a white arrow.
    for (const Case &c : { Case { 1, clBlack }, Case { 2, clBlack }, Case { 3, clBlack }, Case { 31, clWhite } }) {
        const TDarkModeColors colors = DarkModeColorsOf(c.nIndex);
        EXPECT_EQ(SubmenuArrowColor(colors, true, false), c.highlighted) << c.nIndex;
        EXPECT_EQ(SubmenuArrowColor(colors, false, false), colors.Text) << c.nIndex;
        // The last flag, for a disabled item, wins over the highlight.
        EXPECT_EQ(SubmenuArrowColor(colors, true, true), colors.GrayText) << c.nIndex;
    }
    const TDarkModeColors standard = DarkModeColorsOf(1);
    EXPECT_EQ(DarkTabTextColor(standard, false), TColor(0xA9A9A9));
    EXPECT_EQ(DarkTabTextColor(standard, true), standard.Text);
}

TEST(DarkPaintGeometryTest, GlyphsAreRecolouredGreyedAndPickedByCell)
{
    const QRgb key = qRgb(255, 0, 255);
    // Two glyphs of 2 x 2: the first red with one transparent pixel, the second blue.
    QImage strip(4, 2, QImage::Format_RGB32);
    // Once the pixels are set, row 0 reads red, red, blue, key and row 1 reads key, key, key,
    // blue. The bottom-left pixel of each glyph is the transparent colour.
    strip.fill(key);
    strip.setPixel(0, 0, qRgb(200, 100, 50));
    strip.setPixel(1, 0, qRgb(200, 100, 50));
    strip.setPixel(2, 0, qRgb(0, 0, 255));
    strip.setPixel(3, 1, qRgb(0, 0, 255));
    strip.setPixel(2, 1, key);

    const QImage single = ButtonGlyphCell(strip.copy(0, 0, 2, 2), 1, true, false, 0x808080);
    // The lone glyph is greyed with the weights of Qt's qGray: (200 x 11 + 100 x 16 + 50 x 5) / 32
    // = 126.
    EXPECT_EQ(single.pixel(0, 0), qRgb(126, 126, 126));
    EXPECT_EQ(qAlpha(single.pixel(0, 1)), 0);

    // With a second glyph the disabled state has its own picture, which is used ungreyed.
    const QImage second = ButtonGlyphCell(strip, 2, true, false, 0x808080);
    EXPECT_EQ(second.size(), QSize(2, 2));
    EXPECT_EQ(second.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(second.pixel(1, 1), qRgb(0, 0, 255));
    EXPECT_EQ(qAlpha(second.pixel(0, 1)), 0);
    // Pressed with only two glyphs: the first.
    EXPECT_EQ(ButtonGlyphCell(strip, 2, false, true, 0x808080).pixel(0, 0), qRgb(200, 100, 50));
    // A count below one counts as one; an empty bitmap has no cell.
    EXPECT_EQ(ButtonGlyphCell(strip, 0, false, false, 0x808080).size(), QSize(4, 2));
    EXPECT_TRUE(ButtonGlyphCell(QImage(), 2, false, false, 0x808080).isNull());

    const QImage recoloured = RecolorGlyph(strip, 0xEEEEEE);
    EXPECT_EQ(recoloured.pixel(0, 0), qRgb(0xEE, 0xEE, 0xEE));
    EXPECT_EQ(recoloured.pixel(2, 1), key);
    EXPECT_EQ(recoloured.pixel(3, 1), qRgb(0xEE, 0xEE, 0xEE));
    // A fixed transparent colour wins over the corner pixel.
    const QImage fixed = RecolorGlyph(strip, 0xEEEEEE, qRgb(0, 0, 255));
    EXPECT_EQ(fixed.pixel(2, 0), qRgb(0, 0, 255));
    EXPECT_EQ(fixed.pixel(0, 1), qRgb(0xEE, 0xEE, 0xEE));
    EXPECT_TRUE(RecolorGlyph(QImage(), 0xEEEEEE).isNull());

    // Glyph 16, gap 4 and caption 40 make 60, centred in 100 at (100 - 60) / 2 = 20. The caption
    // starts at 20 + 16 + 4 = 40, and the glyph's top is (24 - 16) / 2 = 4.
    const TGlyphCaptionLayout layout = GlyphAndCaptionLayout(QRect(0, 0, 100, 24), QSize(16, 16), 40, 4);
    EXPECT_EQ(layout.GlyphPos, QPoint(20, 4));
    EXPECT_EQ(layout.nCaptionLeft, 40);
}

TEST(DarkPaintGeometryTest, ButtonsPickTheirImageByState)
{
    // The order is normal, disabled, pressed, down, hot. An index of -1 means no image for that
    // state, which then falls back to the normal one.
    const TGlyphIndexes all { 0, 1, 2, 3, 4 };
    const TGlyphIndexes plain { 0, -1, -1, -1, -1 };
    struct Case
    {
        const char *name;
        TGlyphIndexes indexes;
        int nCount;
        bool bEnabled, bDown, bPressed, bHot;
        int nBitBtn, nSpeed;
    };
    // The first state that holds decides: disabled, then down, pressed and hot. An index beyond
    // nCount gives -1 and does not fall back to the normal image.
    const Case cases[] = {
        { "normal", all, 5, true, false, false, false, 0, 0 },
        { "disabled", all, 5, false, true, true, true, 1, 1 },
        { "disabled without its image", plain, 5, false, false, false, false, 0, 0 },
        // Down wins over the mouse holding it.
        { "down and pressed", all, 5, true, true, true, true, 2, 3 },
        { "pressed", all, 5, true, false, true, true, 2, 2 },
        { "hot", all, 5, true, false, false, true, 0, 4 },
        { "hot without its image", plain, 5, true, false, false, true, 0, 0 },
        { "index past the list", all, 2, true, false, true, false, -1, -1 },
        { "no image", TGlyphIndexes {}, 5, true, false, false, false, -1, -1 },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(BitBtnImageIndex(c.indexes, c.nCount, c.bEnabled, c.bPressed || c.bDown), c.nBitBtn) << c.name;
        EXPECT_EQ(SpeedButtonImageIndex(c.indexes, c.nCount, c.bEnabled, c.bDown, c.bPressed, c.bHot), c.nSpeed)
            << c.name;
    }
}

TEST(DarkPaintGeometryTest, DegenerateRectanglesStillGiveArrowsOfTheMinimumSize)
{
    for (const QRect &rect : { QRect(0, 0, 0, 0), QRect(10, 10, -6, -4), QRect(0, 0, 3, 40) }) {
        for (const QPolygon &polygon : { SideArrowPolygon(rect, true), SideArrowPolygon(rect, false),
                 VerticalArrowPolygon(rect, true), VerticalArrowPolygon(rect, false), DropArrowPolygon(rect) }) {
            // QPolygon's bounding box counts both end points, so an arrow collapsed into one
            // column has width 1 and fails the check.
            const QRect box = polygon.boundingRect();
            EXPECT_GT(box.width(), 1) << rect.x() << ',' << rect.width() << ',' << rect.height();
            EXPECT_GT(box.height(), 1) << rect.x() << ',' << rect.width() << ',' << rect.height();
        }
        EXPECT_GE(MenuBarGlyphSquare(rect).width(), 6);
    }
}
