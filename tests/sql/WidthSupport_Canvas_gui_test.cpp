/*
 * Checks that the canvas measure counts text in widths of the letter A, first in a monospace font,
 * then after a switch to a serif one.
 */
#include "sql/WidthSupport_Canvas.h"

#include <gtest/gtest.h>

TEST(WidthSupportCanvas, MeasuresInWidthsOfTheLetterA)
{
    TWidthSupport_Canvas canvas(QStringLiteral("monospace"), 10);
    EXPECT_FALSE(canvas.IsAdditive());
    EXPECT_EQ(canvas.Width(QString()), 0);
    EXPECT_EQ(canvas.Width(QStringLiteral("AAAA")), 4);
    EXPECT_EQ(canvas.Width(QStringLiteral("select 1")), 8);

    canvas.SetFontName(QStringLiteral("serif"));
    EXPECT_EQ(canvas.FontName(), QStringLiteral("serif"));
    EXPECT_EQ(canvas.Width(QString()), 0);
    EXPECT_GE(canvas.Width(QStringLiteral("AAAA")), 3);
}
