/*
 * Pins the palette's order and groups, the conversion between a colour and its eight-digit
 * hexadecimal text, and the pixel layout of a colour sample, through plain calls that share no
 * state.
 */
#include "er/editor/ERAttributeColors.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(ERAttributeColorsTest, PaletteAndColorCodes)
{
    const QList<TERPaletteColor> &Palette = ERAttributePalette();
    ASSERT_EQ(Palette.size(), 19);
    EXPECT_EQ(std::count_if(Palette.begin(), Palette.end(),
                  [](const TERPaletteColor &c) { return c.sGroup == ERPrimaryColorGroup(); }),
        10);
    EXPECT_EQ(Palette.at(2).sCaption, QStringLiteral("赤"));
    // Red sits in the lowest byte, so pure red is 0x000000FF and 0x000028FF has red 255 and green
    // 40.
    EXPECT_EQ(Palette.at(2).Color, 0x000000FF);
    EXPECT_EQ(Palette.at(10).sGroup, ERCudColorGroup());
    EXPECT_EQ(Palette.at(10).Color, 0x000028FF);
    EXPECT_EQ(Palette.at(18).sCaption, QStringLiteral("茶"));
    EXPECT_EQ(Palette.at(18).Color, 0x00003366);

    const struct
    {
        TColor Color;
        const char *pCode;
    } codes[] = { { -1, "FFFFFFFF" }, { -2, "FFFFFFFE" }, { 0x000028FF, "000028FF" }, { 0x006BA135, "006BA135" },
        { 0, "00000000" } };
    for (const auto &c : codes) {
        EXPECT_EQ(ERColorCodeText(c.Color), QLatin1String(c.pCode));
        EXPECT_EQ(ERColorCodeValue(QLatin1String(c.pCode)), c.Color);
    }
    // Empty, non-hexadecimal and nine-digit texts fall back to the default colour.
    for (const char *pBad : { "", "zz", "12G4", "FFFFFFFFF" })
        EXPECT_EQ(ERColorCodeValue(QLatin1String(pBad)), kAttributeDefaultColor) << pBad;
    EXPECT_EQ(ERColorCodeValue(QStringLiteral("00ff4100")), 0x00FF4100);
}

TEST(ERAttributeColorsTest, SampleGeometryFollowsTheItemEdges)
{
    // Left 10, top 20, bottom 38. QRect takes both corners as inclusive, so the square is 15 wide
    // and 16 high.
    const TERColorSampleGeometry g = ERColorSampleGeometry(10, 20, 38);
    EXPECT_EQ(g.Square, QRect(QPoint(11, 21), QPoint(25, 36)));
    // M = (20 + 1 + 38) / 2 = 29.
    EXPECT_EQ(g.HiddenLine1, QLine(14, 29, 23, 29));
    EXPECT_EQ(g.HiddenLine2, QLine(14, 28, 23, 28));
    EXPECT_EQ(g.Outer, QRect(QPoint(12, 23), QPoint(24, 34)));
    EXPECT_EQ(g.Inner, QRect(QPoint(14, 25), QPoint(22, 32)));
    EXPECT_EQ(g.nTextLeft, 28);
    EXPECT_EQ(g.nTextTop, 21);
}
