/*
 * Checks the gradient box through the pixels of its bitmap, its render count and its number of
 * paints. The first test reads the bitmap without showing the box; the second needs a visible
 * parent and processed events, because paints arrive through the event loop.
 */
#include "ui/components/GradationBox.h"

#include <QApplication>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// TColor and QRgb order their channels differently, so the colour is rebuilt channel by channel.
QRgb Pixel(TColor c)
{
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

} // namespace

TEST(GradationBox, VerticalFadeIsCachedAndReversible)
{
    TGradationBox box;
    // 41 rows put the last row at 40 and the middle one at 20.
    box.resize(100, 41);
    box.SetColor1(clWhite);
    box.SetColor2(clGray);
    const QImage image = box.Bitmap();
    EXPECT_EQ(image.pixel(0, 0), Pixel(clWhite));
    EXPECT_EQ(image.pixel(99, 0), Pixel(clWhite));
    EXPECT_EQ(image.pixel(50, 40), Pixel(clGray));
    EXPECT_GT(qRed(image.pixel(0, 20)), 128);
    EXPECT_LT(qRed(image.pixel(0, 20)), 255);
    const int nRenders = box.RenderCount();
    box.Bitmap();
    EXPECT_EQ(box.RenderCount(), nRenders);

    box.SetReverse(true);
    EXPECT_EQ(box.Bitmap().pixel(0, 0), Pixel(clGray));
    // Reverse is still on, so the horizontal fade has Color2 at the left edge.
    box.SetDirection(diHorizon);
    EXPECT_EQ(box.Bitmap().pixel(0, 40), Pixel(clGray));
    EXPECT_EQ(box.Bitmap().pixel(99, 0), Pixel(clWhite));
}

TEST(GradationBox, ThirdColourShowsOnlyInTheFourCornerBlend)
{
    QWidget parent;
    auto *pBox = new TGradationBox(&parent);
    pBox->resize(16, 16);
    int nPaints = 0;
    pBox->OnPaint = [&nPaints](QPainter &) { ++nPaints; };
    parent.show();
    QApplication::processEvents();
    // The number of paints on showing is not fixed, so later counts are compared with this one.
    const int nShown = nPaints;
    ASSERT_GT(nShown, 0);

    pBox->SetColor1(RGBColor(0, 0, 0));
    pBox->SetColor2(RGBColor(255, 0, 0));
    QApplication::processEvents();
    const int nAfterColor2 = nPaints;
    EXPECT_GT(nAfterColor2, nShown);
    pBox->SetColor3(RGBColor(0, 255, 0));
    pBox->SetColor4(RGBColor(0, 0, 255));
    QApplication::processEvents();
    EXPECT_EQ(nPaints, nAfterColor2) << "no repaint under diVertical";

    pBox->SetDirection(diVerticalHorizon);
    QApplication::processEvents();
    EXPECT_GT(nPaints, nAfterColor2);
    const QImage image = pBox->Bitmap();
    // Near the middle the red, green and blue corners each give about a quarter of 255, which is
    // 63.75.
    EXPECT_EQ(image.pixel(8, 8), qRgb(64, 64, 63));
    EXPECT_EQ(image.pixel(15, 15), qRgb(64, 64, 63));
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0));
}
