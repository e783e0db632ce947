/*
 * Checks the pure helper functions behind grid zooming: scaling and clamping, wheel movement, zoom
 * keys, colour swatches and the text form of a column layout. Each test calls the functions
 * directly, without a grid or dataset, mostly from a table of inputs and expected results. Only
 * the layout test touches global state, the default locale, which it has to put back itself.
 */
#include "ui/components/KVDBGridZoom.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace KVDBGridZoom;

TEST(KVDBGridZoomTest, ZoomFontHeightRoundsHalfEvenAndKeepsTheSign)
{
    // The sign survives and a non-zero height never shrinks below one unit: -8 at 20 % is -1.6 and
    // gives -2, while 2 at 20 % is 0.4 and gives 1.
    EXPECT_EQ(ZoomFontHeight(-8, 20), -2);
    EXPECT_EQ(ZoomFontHeight(0, 250), 0);
    EXPECT_EQ(ZoomFontHeight(-1, 20), -1);
    EXPECT_EQ(ZoomFontHeight(2, 20), 1);
    EXPECT_EQ(ZoomFontHeight(-10, 105), -10); // 10.5 goes to the even 10
    EXPECT_EQ(ZoomFontHeight(-11, 150), -16); // 16.5 goes to 16
    EXPECT_EQ(ClampZoom(10), 20);
    EXPECT_EQ(ClampZoom(900), 500);
    EXPECT_TRUE(SameZoom(100, 100 + 1e-11));
    EXPECT_FALSE(SameZoom(100, 100.001));
}

TEST(KVDBGridZoomTest, TakeWheelSteps)
{
    struct Case
    {
        int nStart;
        QList<int> deltas;
        QList<int> steps;
        int nRest;
    };
    // One step is 120 units and the rest stays in the accumulator: 100 + 150 = 250 gives 2 steps
    // and leaves 10. A change of direction drops what was collected, so 80 followed by -40 leaves
    // -40, not 40.
    const Case cases[] = {
        { 0, { 40, 40, 40 }, { 0, 0, 1 }, 0 },
        { 80, { -40 }, { 0 }, -40 },
        { 0, { -240 }, { -2 }, 0 },
        { 100, { 150 }, { 2 }, 10 },
    };
    for (const Case &c : cases) {
        int acc = c.nStart;
        for (qsizetype i = 0; i < c.deltas.size(); ++i)
            EXPECT_EQ(TakeWheelSteps(acc, c.deltas[i]), c.steps[i]) << c.nStart;
        EXPECT_EQ(acc, c.nRest) << c.nStart;
    }
}

TEST(KVDBGridZoomTest, ZoomKeys)
{
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    struct Case
    {
        int nKey;
        Qt::KeyboardModifiers mods;
        TZoomKeyAction action;
    };
    // Ctrl is required and Alt blocks the action. Shift is accepted with plus and minus but not
    // with 0, and the keypad flag makes no difference.
    const Case cases[] = {
        { Qt::Key_Plus, ctrl, zkaIn },
        { Qt::Key_Equal, ctrl, zkaIn },
        { Qt::Key_Plus, ctrlShift, zkaIn },
        { Qt::Key_Plus, ctrl | Qt::AltModifier, zkaNone },
        { Qt::Key_Plus, ctrl | Qt::KeypadModifier, zkaIn },
        { Qt::Key_Minus, ctrl | Qt::KeypadModifier, zkaOut },
        { Qt::Key_Minus, ctrlShift, zkaOut },
        { Qt::Key_0, ctrl, zkaReset },
        { Qt::Key_0, ctrl | Qt::KeypadModifier, zkaReset },
        { Qt::Key_0, ctrlShift, zkaNone },
        { Qt::Key_Plus, Qt::NoModifier, zkaNone },
        { Qt::Key_Plus, Qt::ShiftModifier, zkaNone },
        { Qt::Key_A, ctrl, zkaNone },
    };
    for (const Case &c : cases)
        EXPECT_EQ(ZoomKeyAction(c.nKey, c.mods), c.action) << c.nKey << " " << int(c.mods);
}

TEST(KVDBGridZoomTest, ColorSwatchRoom)
{
    for (const char *s : { "#FFCC00", "#FC0", "red", "Navy" })
        EXPECT_TRUE(HasColorSwatch(QString::fromLatin1(s))) << s;
    for (const char *s : { "#GGHHII", "#12", "reddish", "", "#-1F" })
        EXPECT_FALSE(HasColorSwatch(QString::fromLatin1(s))) << s;
}

TEST(KVDBGridZoomTest, LayoutItems)
{
    const QLocale old;
    // German writes 112.5 with a decimal comma, which would collide with the comma between layout
    // items, so the output has to ignore the locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FormatColumnLayoutItem(QStringLiteral("ID"), 64, 112.5), QStringLiteral("ID:64:112.5"));
    EXPECT_EQ(FormatColumnLayoutItem(QStringLiteral("ID"), 64, 100), QStringLiteral("ID:64:100"));
    EXPECT_EQ(FormatColumnLayoutItem(QStringLiteral("ID"), 70, 0), QStringLiteral("ID:70"));
    // The last two arguments replace an unreadable width and a missing, unreadable or negative
    // zoom. A width of 0 is kept, extra parts are ignored, and an item without a colon still takes
    // up a blank entry so that later positions do not shift.
    const auto items = ParseColumnLayout(QStringLiteral("A:abc,B:0,C:50:112.5:x,D:40:zz,E:30:-3,,F"), 64, 105);
    // Restored before the first ASSERT, which would leave the function and carry the German locale
    // into later tests.
    QLocale::setDefault(old);
    ASSERT_EQ(items.size(), 7);
    const struct
    {
        const char *name;
        int width;
        double zoom;
    } expected[] = { { "A", 64, 105 }, { "B", 0, 105 },  { "C", 50, 112.5 }, { "D", 40, 105 },
                     { "E", 30, 105 }, { "", 0, 0 }, { "", 0, 0 } };
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(items[i].Name, QString::fromLatin1(expected[i].name)) << i;
        EXPECT_EQ(items[i].Width, expected[i].width) << i;
        EXPECT_EQ(items[i].Zoom, expected[i].zoom) << i;
    }
}
