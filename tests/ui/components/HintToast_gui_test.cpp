/*
 * Checks the placing, sizing and closing of the hint window and the toast. Both are reached
 * through shared instances, so the tests that create one also free it. The toast tests replace the
 * clock with a counter and call the timer handlers directly, which lets a fade run step by step
 * without waiting.
 */
#include "support/FakeShellServices.h"
#include "ui/components/HintWindow.h"
#include "ui/components/Toast.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

TEST(HintWindow, SizedToTheTextAndKeptOnTheScreen)
{
    TFakeShellServices fake;
    ShowHintWindow(100, 100, QStringLiteral("one\ntwo\nthree"), 0);
    TfrmHintWindow *pHint = GetHintWindow();
    ASSERT_TRUE(pHint->isVisible());
    const QFontMetrics metrics(pHint->memoHint()->font());
    // Three text lines, each the font height plus 2, and 1 pixel over.
    EXPECT_EQ(pHint->height(), 1 + 3 * (metrics.height() + 2));
    // The widest line sets the width, with the width of one A as margin.
    EXPECT_EQ(pHint->width(), metrics.horizontalAdvance(QStringLiteral("three")) + metrics.horizontalAdvance('A'));
    EXPECT_EQ(fake.ApplyFormCalls.size(), 1u);
    EXPECT_FALSE(pHint->TimerClose().isActive()) << "close time 0 keeps it";

    const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
    // Saved before the next call, because the right-edge position is expected to follow from the
    // width the window had before its new text.
    const int nOldWidth = pHint->width();
    ShowHintWindow(desk.right() - 2, 100, QStringLiteral("one"), 500);
    EXPECT_EQ(pHint->x(), desk.x() + desk.width() - nOldWidth);
    EXPECT_TRUE(pHint->TimerClose().isActive());

    QTest::mouseMove(pHint->memoHint()->viewport(), QPoint(3, 3));
    EXPECT_FALSE(pHint->isVisible()) << "hidden when the mouse moves over it";

    ShowHintWindow(10, 10, QStringLiteral("x"), 0);
    // A call at position 0, 0 with the text already shown hides the window.
    ShowHintWindow(0, 0, QStringLiteral("x"), 0);
    EXPECT_FALSE(pHint->isVisible());
    FreeHintWindow();
}

namespace {

// Gives the toast a visible 800 x 600 main window to sit in and a clock that moves when a test
// changes m_nTicks.
class ToastTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Fake.pMainWindow = &m_Main;
        m_Main.resize(800, 600);
        m_Main.show();
        TfrmToast::SetTickSource([this] { return m_nTicks; });
    }
    void TearDown() override
    {
        // The toast is a child of m_Main, so it is freed while that window still exists.
        TfrmToast::FreeToast();
        TfrmToast::SetFadingAllowed(std::nullopt);
        // The tick source captures this fixture and would outlive it if it were not cleared.
        TfrmToast::SetTickSource(nullptr);
    }
    TFakeShellServices m_Fake;
    QWidget m_Main;
    quint32 m_nTicks = 1000;
};

} // namespace

TEST_F(ToastTest, PlacedNearTheBottomAndClosedWhenOpaque)
{
    TfrmToast::SetFadingAllowed(false);
    TfrmToast::ShowToast(QStringLiteral("実行中です"), 2);
    TfrmToast *pToast = TfrmToast::Instance();
    ASSERT_NE(pToast, nullptr);
    const QFontMetrics metrics(pToast->font());
    const int w = metrics.horizontalAdvance(QStringLiteral("AA")) + metrics.horizontalAdvance(QStringLiteral("実行中です"));
    EXPECT_EQ(pToast->width(), w);
    EXPECT_EQ(pToast->height(), qRound(metrics.height() * 1.3));
    EXPECT_EQ(pToast->x(), (800 - w) / 2);
    // 480 is four fifths of the window height of 600.
    EXPECT_EQ(pToast->y(), 480);
    EXPECT_EQ(pToast->parentWidget(), &m_Main);
    // The display time is given in seconds, the timer interval in milliseconds.
    EXPECT_EQ(pToast->CloseTimer().interval(), 2000);
    EXPECT_TRUE(pToast->isVisible());
    pToast->CloseTimerTimer();
    EXPECT_FALSE(pToast->isVisible());
}

TEST_F(ToastTest, FadeClosesWhenTheElapsedTimeReachesTheAlpha)
{
    TfrmToast::SetFadingAllowed(true);
    TfrmToast::ShowToast(QStringLiteral("a"), 1);
    TfrmToast *pToast = TfrmToast::Instance();
    EXPECT_EQ(pToast->Alpha(), 180);
    pToast->CloseTimerTimer();
    EXPECT_TRUE(pToast->FeedOutTimer().isActive());
    // Alpha falls by one for each tick since the fade began: 180 - 50 = 130.
    m_nTicks += 50;
    pToast->FeedOutTimerTimer();
    EXPECT_EQ(pToast->Alpha(), 130);

    // A new text during the fade: alpha 180 again, the fade goes on.
    TfrmToast::ShowToast(QStringLiteral("b"), 1);
    EXPECT_EQ(pToast->Alpha(), 180);
    EXPECT_EQ(pToast->Message(), QStringLiteral("b"));
    EXPECT_TRUE(pToast->FeedOutTimer().isActive());
    m_nTicks += 100; // 150 since the fade began
    pToast->FeedOutTimerTimer();
    // The new text did not restart the fade clock, so 180 - 150 leaves 30.
    EXPECT_EQ(pToast->Alpha(), 30);
    EXPECT_TRUE(pToast->isVisible());
    // The clock has not moved, but the elapsed 150 is now past the alpha of 30 left by the last
    // step, so this call closes the toast.
    pToast->FeedOutTimerTimer();
    EXPECT_FALSE(pToast->isVisible());
    EXPECT_FALSE(pToast->FeedOutTimer().isActive());
}

TEST(Toast, NothingWithoutAMainWindow)
{
    // The fake has no main window set, so no toast is created and there is none to free.
    TFakeShellServices fake;
    TfrmToast::ShowToast(QStringLiteral("a"), 1);
    EXPECT_EQ(TfrmToast::Instance(), nullptr);
}
