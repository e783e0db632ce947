/*
 * Checks that slow work can run while the calling thread goes on serving events, that errors of
 * the work reach the caller, and that Esc, a timeout or a cancel request ends the wait as it
 * should.
 */
#include "shell/LocalWait.h"

#include "core/VelqError.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>

namespace {

TEST(LocalWaitTest, EventsFlowWhileWorkRuns)
{
    int nTicks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&nTicks] { ++nTicks; });
    timer.start(100);
    std::atomic<bool> bRan { false };
    RunWithLocalWait(
        [&bRan] {
            QThread::msleep(800);
            bRan = true;
        },
        {});
    EXPECT_TRUE(bRan.load());
    // About eight ticks fit into 800 ms; asking for four leaves room for a slow machine.
    EXPECT_GE(nTicks, 4);
}

TEST(LocalWaitTest, WorkErrorsAreRaisedHere)
{
    EXPECT_THROW(RunWithLocalWait([] { throw EVelqError(QStringLiteral("lost")); }, {}), EVelqError);
}

TEST(LocalWaitTest, EscCancelsOnceAndWaitsForTheWorkToEnd)
{
    QLineEdit edit;
    edit.show();
    std::atomic<bool> bStop { false };
    std::atomic<bool> bEnded { false };
    int nCancels = 0;
    // Both key presses arrive within the wait, yet the cancel callback may run just once.
    QTimer::singleShot(150, &edit, [&edit] {
        QTest::keyClick(&edit, Qt::Key_Escape);
        QTest::keyClick(&edit, Qt::Key_Escape);
    });
    EXPECT_THROW(RunWithLocalWait(
                     [&] {
                         // At most 500 rounds of 10 ms, so the work ends after about five seconds
                         // even if no cancel arrives.
                         for (int i = 0; i < 500 && !bStop.load(); ++i)
                             QThread::msleep(10);
                         bEnded = true;
                         // After a cancel the work's own error gives way to EVelqAbort.
                         throw EVelqError(QStringLiteral("canceled"));
                     },
                     [&] {
                         ++nCancels;
                         bStop = true;
                     }),
        EVelqAbort);
    EXPECT_TRUE(bEnded.load());
    EXPECT_EQ(nCancels, 1);
}

TEST(LocalWaitTest, TimeoutAndCancelRequest)
{
    EXPECT_EQ(LocalWait([] { return false; }, {}, 50), lwrTimeout);
    EXPECT_EQ(LocalWait([] { return false; }, [] { return true; }, 5000), lwrCancelled);
    // A condition already met wins over both the cancel request and a timeout of zero.
    EXPECT_EQ(LocalWait([] { return true; }, [] { return true; }, 0), lwrDone);
}

} // namespace
