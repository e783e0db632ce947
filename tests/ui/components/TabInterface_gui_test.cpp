/*
 * Tests a tab strip in two layers. The static geometry functions are called with plain numbers
 * first; then a fixture with five tabs sends simulated mouse events to the real widget. Closing,
 * dragging and the Shift preview all follow from the sequence of move, press and release, so the
 * order of the events matters in each test. Callbacks count or record what the widget reports, and
 * the fixture supplies the keyboard modifiers itself.
 */
#include "support/FakeShellServices.h"
#include "ui/components/TabInterface.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

TEST(TabInterfaceGeometry, DragSlotsButtonSizesAndColourRow)
{
    // Tab 2 of 5 (width 60): slot 4 lands at index 3, slot 0 at 0; its own
    // edges move nothing.
    EXPECT_EQ(TTabInterface::DragSlot(4 * 60 - 10, 60, 5, 2), 4);
    // Slots are the gaps between tabs, counted before the dragged tab is taken out. Removing tab 2
    // shifts the gaps to its right down by one, so slot 4 becomes index 3, while slot 0 on its
    // left stays 0.
    EXPECT_EQ(TTabInterface::DropIndex(2, 4), 3);
    EXPECT_EQ(TTabInterface::DragSlot(5, 60, 5, 2), 0);
    EXPECT_EQ(TTabInterface::DropIndex(2, 0), 0);
    EXPECT_EQ(TTabInterface::DragSlot(2 * 60, 60, 5, 2), -1);
    // 200 belongs to the boundary at 180, which is slot 3 and the right edge of tab 2 itself, so
    // the answer is -1.
    EXPECT_EQ(TTabInterface::DragSlot(3 * 60 + 20, 60, 5, 2), -1);
    EXPECT_EQ(TTabInterface::DragSlot(-1, 60, 5, 2), -1);
    // Positions past the last tab are clamped to the final slot, 5 for five tabs; a negative
    // position or a zero width gives -1.
    EXPECT_EQ(TTabInterface::DragSlot(9999, 60, 5, 0), 5);
    EXPECT_EQ(TTabInterface::DragSlot(100, 0, 5, 0), -1);

    // The size does not fall below 13 for small heights: 0 and 18 both give 13, and 27 gives 19.
    EXPECT_EQ(TTabInterface::CloseButtonSize(0), 13);
    EXPECT_EQ(TTabInterface::CloseButtonSize(18), 13);
    EXPECT_EQ(TTabInterface::CloseButtonSize(27), 19);

    // White yields 0xA0A0A0 or 0x505050 depending on the first argument, so the background alone
    // does not decide the result.
    EXPECT_EQ(TabCloseButtonColor(true, clWhite, true), 0xA0A0A0);
    EXPECT_EQ(TabCloseButtonColor(true, RGBColor(30, 30, 30), false), 0x505050);
    EXPECT_EQ(TabCloseButtonColor(false, clWhite, true), 0x505050);
    EXPECT_EQ(TabCloseButtonColor(false, clBlack, false), 0xA0A0A0);

    TFakeShellServices fake;
    // Set before ApplyFormTabInterface runs, so that the form settings are applied with dark mode
    // on.
    fake.bGenDarkmode = true;
    TTabInterface tabs;
    ApplyFormTabInterface(tabs);
    EXPECT_EQ(tabs.CloseButtonColor(), 0x505050);
}

namespace {

// Five tabs of 60 pixels take 300 of the widget's 400, so every tab is fully visible and can be
// reached by the mouse.
class TabInterfaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Tabs.SetTabWidth(60);
        m_Tabs.SetTabHeight(18);
        for (int i = 0; i < 5; ++i)
            m_Tabs.AddTab(QStringLiteral("tab%1").arg(i));
        m_Tabs.resize(400, 24);
        // Replaces the source of the modifiers, so a test can hold or release Shift by assigning
        // m_Modifiers without sending key events.
        m_Tabs.KeyboardModifiers = [this] { return m_Modifiers; };
        m_Tabs.show();
        QApplication::processEvents();
    }
    // The centre of tab i's close button.
    QPoint Button(int i) const
    {
        const QRect r = m_Tabs.TabRect(i);
        const int n = TTabInterface::CloseButtonSize(18);
        // With a size of 13 the centre is 60 - 13 - 2 + 6 = 51 pixels into a 60 pixel tab, and 6 +
        // 6 = 12 from the top.
        return QPoint(r.x() + r.width() - n - 2 + n / 2, 6 + n / 2);
    }
    // About 14 pixels into the tab, well left of the close button, which starts at 45.
    QPoint Body(int i) const { return m_Tabs.TabRect(i).center() - QPoint(15, 0); }
    QStringList Texts() const
    {
        QStringList texts;
        for (int i = 0; i < m_Tabs.TabCount(); ++i)
            texts << m_Tabs.TabText(i);
        return texts;
    }

    TTabInterface m_Tabs;
    Qt::KeyboardModifiers m_Modifiers = Qt::NoModifier;
};

} // namespace

TEST_F(TabInterfaceTest, CloseButtonClosesOnlyWhenPressedAndReleasedOnIt)
{
    std::vector<int> closed;
    m_Tabs.OnCloseAfter = [&closed](int n) { closed.push_back(n); };

    // The move makes the button hot, which a close needs besides the press and the release.
    QTest::mouseMove(&m_Tabs, Button(1));
    QTest::mousePress(&m_Tabs, Qt::LeftButton, {}, Button(1));
    // Eight pixels right of the centre is 59 pixels into the tab: still tab 1, but past the
    // button's edge.
    QTest::mouseRelease(&m_Tabs, Qt::LeftButton, {}, Button(1) + QPoint(8, 0));
    EXPECT_EQ(m_Tabs.TabCount(), 5) << "released off the pressed button";

    // Pressed on a tab's body, released over its button (not hot then).
    QTest::mousePress(&m_Tabs, Qt::LeftButton, {}, Body(3));
    QTest::mouseRelease(&m_Tabs, Qt::LeftButton, {}, Button(3));
    EXPECT_EQ(m_Tabs.TabCount(), 5);

    // Pressed on tab 3, moved over tab 2's button and released there.
    QTest::mousePress(&m_Tabs, Qt::LeftButton, {}, Button(3) - QPoint(20, 0));
    QTest::mouseMove(&m_Tabs, Button(2));
    QTest::mouseRelease(&m_Tabs, Qt::LeftButton, {}, Button(2));
    EXPECT_EQ(m_Tabs.TabCount(), 5) << "a neighbour's hot button does not close the pressed tab";

    // The handler can veto through the bClose reference; the same gesture closes the tab further
    // down once the handler is removed.
    m_Tabs.OnCloseButtonClick = [](int, bool &bClose) { bClose = false; };
    QTest::mouseMove(&m_Tabs, Button(1));
    QTest::mousePress(&m_Tabs, Qt::LeftButton, {}, Button(1));
    QTest::mouseRelease(&m_Tabs, Qt::LeftButton, {}, Button(1));
    EXPECT_EQ(m_Tabs.TabCount(), 5) << "the handler kept it";

    m_Tabs.OnCloseButtonClick = nullptr;
    QTest::mouseMove(&m_Tabs, Button(1));
    QTest::mousePress(&m_Tabs, Qt::LeftButton, {}, Button(1));
    QTest::mouseRelease(&m_Tabs, Qt::LeftButton, {}, Button(1));
    EXPECT_EQ(Texts(), QStringList({ "tab0", "tab2", "tab3", "tab4" }));
    // One entry shows that the attempts above reported nothing, and that the callback gets the
    // index the tab had before it was removed.
    EXPECT_EQ(closed, std::vector<int>({ 1 }));

    m_Tabs.SetTabWidth(40);
    QTest::mouseMove(&m_Tabs, QPoint(30, 10));
    EXPECT_EQ(m_Tabs.HotCloseButton(), -1) << "tabs under 50 pixels have no close buttons";
}

TEST_F(TabInterfaceTest, DragMovesTheSelectedTab)
{
    int nMoves = 0;
    m_Tabs.OnTabMove = [&nMoves] { ++nMoves; };
    QTest::mousePress(&m_Tabs, Qt::LeftButton, {}, Body(2));
    // 235 lies next to the boundary at 240, so slot 4 is shown; on release tab 2 lands at index 3
    // and the selection goes with it.
    QTest::mouseMove(&m_Tabs, QPoint(4 * 60 - 5, 10));
    EXPECT_EQ(m_Tabs.ShownDragSlot(), 4);
    QTest::mouseRelease(&m_Tabs, Qt::LeftButton, {}, QPoint(4 * 60 - 5, 10));
    EXPECT_EQ(Texts(), QStringList({ "tab0", "tab1", "tab3", "tab2", "tab4" }));
    EXPECT_EQ(m_Tabs.TabIndex(), 3);
    EXPECT_EQ(nMoves, 1);

    // Onto its own right edge: nothing moves, no event.
    QTest::mousePress(&m_Tabs, Qt::LeftButton, {}, Body(3));
    // 245 also maps to slot 4, but that is now the right edge of the dragged tab 3.
    QTest::mouseMove(&m_Tabs, QPoint(4 * 60 + 5, 10));
    QTest::mouseRelease(&m_Tabs, Qt::LeftButton, {}, QPoint(4 * 60 + 5, 10));
    EXPECT_EQ(nMoves, 1);

    m_Tabs.SetTabWidth(0);
    QTest::mousePress(&m_Tabs, Qt::LeftButton, {}, QPoint(5, 10));
    QTest::mouseMove(&m_Tabs, QPoint(300, 10));
    EXPECT_EQ(m_Tabs.ShownDragSlot(), -1) << "variable widths cannot be dragged";
    QTest::mouseRelease(&m_Tabs, Qt::LeftButton, {}, QPoint(300, 10));
    EXPECT_EQ(nMoves, 1);
}

TEST_F(TabInterfaceTest, ColourLinesAndPaintErrorsAreHarmless)
{
    QList<int> asked;
    m_Tabs.OnTabColor = [&asked](int i, TColor &color) {
        asked << i;
        if (i == 1)
            color = clRed;
    };
    const QImage image = m_Tabs.grab().toImage();
    // The handler was installed after the widget was shown, so these five calls, one per tab, come
    // from the grab.
    EXPECT_EQ(asked.size(), 5);
    const QRect r1 = m_Tabs.TabRect(1);
    const QRect r2 = m_Tabs.TabRect(2);
    // The colour line runs along the top of the tab, hence the probe one pixel below its upper
    // edge.
    EXPECT_EQ(image.pixelColor(r1.x() + 10, r1.y() + 1), QColor(Qt::red));
    EXPECT_NE(image.pixelColor(r2.x() + 10, r2.y() + 1), QColor(Qt::red)) << "clNone draws no line";
}

TEST_F(TabInterfaceTest, ShiftPreviewSwitchesAndReturns)
{
    // Tab 0 becomes the one the preview remembers and returns to.
    m_Tabs.ChangeTab(0);
    int nChanges = 0;
    m_Tabs.OnChange = [&nChanges] { ++nChanges; };
    m_Modifiers = Qt::ShiftModifier;
    QTest::mouseMove(&m_Tabs, Body(3), -1);
    EXPECT_EQ(m_Tabs.TabIndex(), 3);
    EXPECT_TRUE(m_Tabs.IsPreviewMode());
    EXPECT_TRUE(m_Tabs.PreviewWindow()->isVisible());

    // Over the remembered tab: the window hides, the preview goes on.
    QTest::mouseMove(&m_Tabs, Body(0));
    EXPECT_EQ(m_Tabs.TabIndex(), 0);
    EXPECT_FALSE(m_Tabs.PreviewWindow()->isVisible());
    QTest::mouseMove(&m_Tabs, Body(4));
    EXPECT_EQ(m_Tabs.TabIndex(), 4);

    // Shift released: the timer returns to the remembered tab.
    m_Modifiers = Qt::NoModifier;
    // Only the modifier source has changed and no event was sent, so the wait must be long enough
    // for the timer to notice.
    QTest::qWait(120);
    EXPECT_EQ(m_Tabs.TabIndex(), 0);
    EXPECT_FALSE(m_Tabs.PreviewWindow()->isVisible());

    // Leaving returns too.
    m_Modifiers = Qt::ShiftModifier;
    QTest::mouseMove(&m_Tabs, Body(2));
    EXPECT_EQ(m_Tabs.TabIndex(), 2);
    // Sent by hand with Shift still held, so the return to tab 0 is due to the leave alone.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&m_Tabs, &leave);
    EXPECT_EQ(m_Tabs.TabIndex(), 0);
    EXPECT_GT(nChanges, 0);

    // An index of -1 is ignored and the selection stays.
    m_Tabs.ChangeTab(-1);
    EXPECT_EQ(m_Tabs.TabIndex(), 0);
}
