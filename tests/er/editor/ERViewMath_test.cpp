/*
 * Checks the arithmetic of the diagram view: zoom limits, page size in pixels, scrolling after a
 * zoom, wheel and pinch input, tab widths, and picture paths relative to the diagram's folder. The
 * functions are static and take plain values, so no window is needed. Page lengths are tenths of a
 * millimetre, turned into pixels by the pixels per inch and a zoom in percent.
 */
#include "er/editor/ERViewMath.h"

#include <QList>

#include <gtest/gtest.h>

TEST(ERViewMath, ZoomLimitsAndTrackBarSteps)
{
    const struct
    {
        int nIn;
        int nClamped;
    } clamps[] = {{300, 200}, {5, 20}, {100, 100}, {20, 20}, {200, 200}};
    for (const auto &c : clamps)
        EXPECT_EQ(TERViewMath::ClampScale(c.nIn), c.nClamped) << c.nIn;
    // One above a multiple of 5 falls back, two above already goes on: 21 gives 20 but 22 gives
    // 25, unlike rounding to the nearest step.
    const struct
    {
        int nPosition;
        int nStep;
    } steps[] = {{22, 25}, {21, 20}, {24, 25}, {20, 20}, {23, 25}, {200, 200}, {198, 200}};
    for (const auto &c : steps)
        EXPECT_EQ(TERViewMath::TrackBarStep(c.nPosition), c.nStep) << c.nPosition;
}

TEST(ERViewMath, PageGeometryAndGrid)
{
    // A4 landscape at 96 ppi: 2870 units are 1085 pixels at 100 %.
    EXPECT_EQ(TERViewMath::PagePixels(2870, 96, 100), 1085);
    // Rounded once, after the zoom: 2870 / 254 * 96 * 2 = 2169.4, whereas doubling the rounded
    // 1085 would give 2170.
    EXPECT_EQ(TERViewMath::PagePixels(2870, 96, 200), 2169);
    EXPECT_EQ(TERViewMath::GridLineCount(2870), 30);
    QList<int> solid;
    for (int a = 0; a < TERViewMath::GridLineCount(2870); ++a)
        if (TERViewMath::GridLineSolid(a))
            solid << a;
    EXPECT_EQ(solid, QList<int>({0, 5, 10, 15, 20, 25}));
    // The point at the view centre stays there, both ways.
    EXPECT_EQ(TERViewMath::ScrollAfterZoom(400, 600, 100, 200), 1000);
    // The 600 is the fixed point counted at 100 %. Doubling the zoom moves it by 600 * (200 - 100)
    // / 100 = 600 pixels, so the scroll position goes from 400 to 1000, and back by the same
    // amount.
    EXPECT_EQ(TERViewMath::ScrollAfterZoom(1000, 600, 200, 100), 400);
    // Halves go to the even neighbour.
    EXPECT_EQ(TERViewMath::Round(2.5), 2);
    EXPECT_EQ(TERViewMath::Round(3.5), 4);
}

TEST(ERViewMath, WheelPinchAndTabs)
{
    using W = TERViewMath;
    // With bWheelScroll the plain wheel scrolls and Ctrl or bRight zooms; without it the two swap.
    // Shift alone scrolls sideways in the first mode but still zooms in the second, where sideways
    // needs Ctrl as well.
    const struct
    {
        bool bWheelScroll, bCtrl, bShift, bRight;
        W::TWheelAction Action;
    } wheel[] = {
        {true, true, false, false, W::waZoom},
        {true, false, true, false, W::waScrollH},
        {true, false, false, true, W::waZoom},
        {true, false, false, false, W::waScrollV},
        {false, true, true, false, W::waScrollH},
        {false, true, false, false, W::waScrollV},
        {false, false, true, false, W::waZoom},
        {false, false, true, true, W::waScrollV},
        {false, false, false, true, W::waScrollV},
        {false, false, false, false, W::waZoom},
    };
    for (const auto &c : wheel)
        EXPECT_EQ(W::WheelAction(c.bWheelScroll, c.bCtrl, c.bShift, c.bRight), c.Action)
            << c.bWheelScroll << c.bCtrl << c.bShift << c.bRight;
    EXPECT_EQ(W::WheelScrollStep(96), 32);

    EXPECT_EQ(W::PinchScale(100, 1.0, 2.0), 200);
    // 100 * 1.23 = 123 goes on to the track bar step 125. Only the ratio counts, so 200 to 246
    // gives the same.
    EXPECT_EQ(W::PinchScale(100, 1.0, 1.23), 125);
    EXPECT_EQ(W::PinchScale(100, 200.0, 246.0), 125);

    // The widths fit 4 pixels kept free: (504 - 4) / 5 = 100 and (1000 - 4) / 3 = 332. The latter
    // is cut to 200 at 96 pixels per inch but not at 192.
    EXPECT_EQ(W::TabWidth(1000, 3, 96), 200);
    EXPECT_EQ(W::TabWidth(504, 5, 96), 100);
    EXPECT_EQ(W::TabWidth(1000, 3, 192), 332);
}

TEST(ERViewMath, PicturePathsRelativeToTheDiagramFolder)
{
    const QString sFile = QStringLiteral("/data/D/diagram.kqer");
    // The folder has to match as a whole name and in case, so neither /data/d nor /data/DX counts
    // as /data/D. Paths outside it, relative paths and paths of a diagram without a file name come
    // back unchanged.
    const struct
    {
        const char *pszFile;
        const char *pszPath;
        const char *pszRelative;
    } cases[] = {
        {"/data/D/diagram.kqer", "/data/D/img/a.png", "img/a.png"},
        {"/data/D/diagram.kqer", "/data/d/img/a.png", "/data/d/img/a.png"},
        {"/data/D/diagram.kqer", "/data/DX/img/a.png", "/data/DX/img/a.png"},
        {"/data/D/diagram.kqer", "/other/img/a.png", "/other/img/a.png"},
        {"/data/D/diagram.kqer", "img/a.png", "img/a.png"},
        {"", "/data/D/img/a.png", "/data/D/img/a.png"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TERViewMath::PathToRelative(QString::fromUtf8(c.pszFile), QString::fromUtf8(c.pszPath)),
            QString::fromUtf8(c.pszRelative))
            << c.pszPath;
    EXPECT_EQ(TERViewMath::PathToAbsolute(sFile, QStringLiteral("img/a.png")), QStringLiteral("/data/D/img/a.png"));
    EXPECT_EQ(TERViewMath::PathToAbsolute(sFile, QStringLiteral("/x/a.png")), QStringLiteral("/x/a.png"));
    EXPECT_EQ(TERViewMath::PathToAbsolute(QString(), QStringLiteral("img/a.png")), QStringLiteral("img/a.png"));
    // Drive and share paths count as absolute next to those with a leading slash; a lone backslash
    // does not.
    const struct
    {
        const char *pszPath;
        bool bAbsolute;
    } paths[] = {
        {"/a", true},
        {"a/b", false},
        {"\\\\srv\\a.png", true},
        {"C:\\work\\a.png", true},
        {"img\\a.png", false},
        {"\\", false},
        {"", false},
    };
    for (const auto &p : paths)
        EXPECT_EQ(TERViewMath::IsAbsolutePath(QString::fromUtf8(p.pszPath)), p.bAbsolute) << p.pszPath;
    // A share kept by a diagram from another system gets no folder in front.
    EXPECT_EQ(TERViewMath::PathToAbsolute(sFile, QStringLiteral("\\\\srv\\a.png")), QStringLiteral("\\\\srv\\a.png"));
}
