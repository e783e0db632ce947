/*
 * Checks colour conversion, contrast and blending on exact RGB values. System colours such as
 * clWindow are looked up in a table that SetSysColor changes for the whole process, and the blend
 * test resets it.
 */
#include "core/Colors.h"

#include <gtest/gtest.h>

TEST(Colors, HtmlGreyAndContrast)
{
    // The low byte is red: 0x0080FF has FF there and prints it first.
    EXPECT_EQ(ColorToHtml(0x0080FF), QStringLiteral("#FF8000"));
    // System colours are not resolved: the low three bytes are written.
    EXPECT_EQ(ColorToHtml(clBtnFace), QStringLiteral("#0F0000"));

    EXPECT_EQ(GrayscaleColor(clWhite), clWhite);
    EXPECT_EQ(GrayscaleColor(clRed), RGBColor(72, 72, 72));
    EXPECT_EQ(ContrastTextColor(clYellow), clBlack);
    EXPECT_EQ(ContrastTextColor(clNavy), clWhite);

    // Grey 128 exactly: both answer black.
    const TColor grey128 = RGBColor(128, 128, 128);
    EXPECT_EQ(ToMonochromeColor(grey128), clBlack);
    EXPECT_EQ(ContrastTextColor(grey128), clBlack);
    EXPECT_EQ(ToMonochromeColor(RGBColor(129, 129, 129)), clWhite);
}

TEST(Colors, BlendResolvesSystemColours)
{
    const TColor a = RGBColor(10, 200, 30);
    const TColor b = RGBColor(250, 0, 130);
    EXPECT_EQ(BlendColor(a, b, 0), a);
    EXPECT_EQ(BlendColor(a, b, 100), b);
    // Halfway per channel: red is (10 + 250) / 2 = 130.
    EXPECT_EQ(BlendColor(a, b, 50), RGBColor(130, 100, 80));

    SetSysColor(sciWindow, RGBColor(20, 40, 60));
    EXPECT_EQ(ColorToRGB(clWindow), RGBColor(20, 40, 60));
    EXPECT_EQ(BlendColor(clWindow, clBlack, 0), RGBColor(20, 40, 60));
    EXPECT_EQ(GrayscaleColor(clWindow), RGBColor(37, 37, 37));
    // Later tests would otherwise see the changed window colour.
    ResetSysColors();
    EXPECT_EQ(ColorToRGB(clWindow), clWhite);
    EXPECT_EQ(ColorToRGB(clNone), clNone);
}
