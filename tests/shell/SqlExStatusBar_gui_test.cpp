/*
 * Renders the status bar off screen in the dark theme and checks single pixels against the theme's
 * colours. The panel texts and the text colour callback are set before ApplyDarkMode and the
 * render, because the image captures the bar only as it stands at that moment.
 */
#include "settings/KqOption.h"
#include "shell/SqlExStatusBar.h"
#include "ui/components/DarkMode.h"
#include "ui/components/GDIPlusHelper.h"

#include <QImage>

#include <gtest/gtest.h>

TEST(SqlExStatusBar, DarkPanelsSitOnTheBackgroundWithSeparatorsAndATopLine)
{
    // The theme index is shared by the whole process, so it is put back on the last line. EXPECT
    // checks, unlike ASSERT, let a failing run still get there.
    const int nSavedIndex = GlobalOption().GenThemeColorIndex3;
    GlobalOption().GenThemeColorIndex3 = 1;
    const TDarkModeColors colors = DarkModeColorsOf(1);
    TSqlExStatusBar bar;
    bar.resize(600, 24);
    // Emptied panels leave no glyphs under the probes taken at half height.
    for (int i = 0; i < bar.PanelCount(); ++i)
        bar.SetPanelText(i, QString());
    bar.OnPanelTextColor = [](int) {
        return QColor(Qt::red);
    };
    bar.SetPanelText(1, QStringLiteral("HHHH"));
    ApplyDarkMode(&bar);

    QImage image(bar.size(), QImage::Format_RGB32);
    bar.render(&image);
    const int y = bar.height() / 2;
    const auto at = [&](int x) {
        return image.pixelColor(x, y);
    };
    EXPECT_EQ(image.pixelColor(300, 0), ColorToQColor(colors.Border));
    // The loop stops one short because the last panel has no separator: its right edge shows plain
    // background.
    for (int i = 0; i + 1 < bar.PanelCount(); ++i)
        EXPECT_EQ(at(bar.PanelRect(i).right()), ColorToQColor(colors.Border)) << i;
    EXPECT_EQ(at(bar.PanelRect(bar.PanelCount() - 1).right()), ColorToQColor(colors.Background));
    EXPECT_EQ(at(bar.PanelRect(0).center().x()), ColorToQColor(colors.Background));
    // Texts start 4 pixels in, in the owner's colour.
    int nFirstRed = -1;
    const QRect panel = bar.PanelRect(1);
    for (int x = panel.left(); x <= panel.right() && nFirstRed < 0; ++x)
        for (int row = panel.top(); row <= panel.bottom(); ++row) {
            const QColor c = image.pixelColor(x, row);
            // The loose limits also accept glyph edges blended with the dark background.
            if (c.red() > 128 && c.green() < 64 && nFirstRed < 0)
                nFirstRed = x;
        }
    EXPECT_GE(nFirstRed, panel.left() + 4);
    EXPECT_LT(nFirstRed, panel.left() + 8);
    GlobalOption().GenThemeColorIndex3 = nSavedIndex;
}
