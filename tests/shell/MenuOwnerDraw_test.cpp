/*
 * Checks caption parsing and pixel geometry for owner-drawn menus against worked numbers, with no
 * menu or painter created. Text is measured through a function handed in, here Width, so no font
 * affects the results. The tick and the radio dot both start from the origin that MenuCheckOrigin
 * derives from the item's rectangle, while the arrow is worked out from the rectangle itself.
 */
#include "shell/MenuOwnerDraw.h"

#include <gtest/gtest.h>

namespace {

// Every character 10 pixels wide, "&" 6.
int Width(const QString &sText)
{
    int n = 0;
    for (const QChar c : sText)
        n += c == QLatin1Char('&') ? 6 : 10;
    return n;
}

} // namespace

TEST(MenuOwnerDraw, CaptionPiecesUnderlineTheAccelerator)
{
    using P = TMenuCaptionPiece;
    // A doubled "&" yields a literal one, while a single "&" vanishes and makes the next character
    // a piece of its own. The parentheses round the expected vector keep the macro from splitting
    // it at its commas.
    EXPECT_EQ(MenuCaptionPieces(QStringLiteral("&&Save &Copy"), false),
        (std::vector<P> { { QStringLiteral("&Save "), false }, { QStringLiteral("C"), true }, { QStringLiteral("opy"), false } }));
    // Cues hidden: nothing underlined.
    EXPECT_EQ(MenuCaptionPieces(QStringLiteral("&&Save &Copy"), true), (std::vector<P> { { QStringLiteral("&Save Copy"), false } }));
    EXPECT_EQ(MenuCaptionPieces(QStringLiteral("ファイル(&F)"), false),
        (std::vector<P> { { QStringLiteral("ファイル("), false }, { QStringLiteral("F"), true }, { QStringLiteral(")"), false } }));
    // A last lone "&" stays as it is.
    EXPECT_EQ(MenuCaptionText(QStringLiteral("A&")), QStringLiteral("A&"));
    EXPECT_EQ(MenuCaptionText(QStringLiteral("&&Save &Copy")), QStringLiteral("&Save Copy"));
}

TEST(MenuOwnerDraw, ItemMeasures)
{
    // "&File": 4 letters and "&" (46), + 2 - 6 for the "&".
    EXPECT_EQ(MenuBarItemWidth(QStringLiteral("&File"), false, Width), 42);
    EXPECT_EQ(MenuBarItemWidth(QStringLiteral("&File"), true, Width), 62);
    // Without an "&" nothing is corrected: 4 x 10 stays 40.
    EXPECT_EQ(MenuBarItemWidth(QStringLiteral("Help"), false, Width), 40);
    EXPECT_EQ(MenuChildItemWidth(100), 140);
    EXPECT_EQ(MenuChildItemHeight(true, 9, 16), 9);
    // |-16| x 1.4 = 22.4 -> 22, + 3.
    EXPECT_EQ(MenuChildItemHeight(false, 9, -16), 25);
    EXPECT_EQ(MenuChildCaptionLeft(96), 20);
    // The left edge scales with the argument: 20 x 144 / 96 = 30.
    EXPECT_EQ(MenuChildCaptionLeft(144), 30);
    // 200 - 50 leaves 150, less 12 gives 138.
    EXPECT_EQ(MenuShortcutLeft(200, 50), 138);
}

TEST(MenuOwnerDraw, MarksAndArrow)
{
    const QRect Item(0, 10, 120, 24);
    const QPoint Origin = MenuCheckOrigin(Item);
    EXPECT_EQ(Origin, QPoint(6, 18));
    const std::vector<QLine> Tick = MenuTickLines(Origin);
    ASSERT_EQ(Tick.size(), 6u);
    EXPECT_EQ(Tick[0], QLine(6, 21, 8, 23));
    EXPECT_EQ(Tick[1], QLine(8, 23, 13, 18));
    // The same stroke as Tick[1], 2 pixels lower.
    EXPECT_EQ(Tick[5], QLine(8, 25, 13, 20));

    std::vector<int> widths;
    for (const QLine &Row : MenuRadioDotRows(Origin)) {
        EXPECT_EQ(Row.y1(), Row.y2());
        // Both end points belong to the row, hence the + 1: 8 to 10 is 3 pixels.
        widths.push_back(Row.x2() - Row.x1() + 1);
    }
    EXPECT_EQ(widths, (std::vector<int> { 3, 5, 7, 7, 7, 5, 3 }));
    EXPECT_EQ(MenuRadioDotRows(Origin).front(), QLine(8, 18, 10, 18));

    // h = 24, a = 4: from (120-12-4-i, 22-4) to (108-i, 22) to (103-i, 27).
    const std::vector<QLine> Arrow = MenuArrowLines(Item);
    ASSERT_EQ(Arrow.size(), 4u);
    EXPECT_EQ(Arrow[0], QLine(104, 18, 108, 22));
    EXPECT_EQ(Arrow[1], QLine(108, 22, 103, 27));
    EXPECT_EQ(Arrow[2], QLine(103, 18, 107, 22));
}

TEST(MenuOwnerDraw, PictureCellOfAStrip)
{
    EXPECT_EQ(MenuPictureCell(32, 16, true), QRect(0, 0, 16, 16));
    // The cell is a square of the picture's height, and the disabled one starts a cell further
    // right, at x = 16.
    EXPECT_EQ(MenuPictureCell(32, 16, false), QRect(16, 0, 16, 16));
    // A one-cell picture: none for a disabled item.
    EXPECT_TRUE(MenuPictureCell(16, 16, false).isNull());
    EXPECT_TRUE(MenuPictureCell(16, 0, true).isNull());
}
