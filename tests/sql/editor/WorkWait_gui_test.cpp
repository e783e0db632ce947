#include "sql/editor/WorkWait.h"

#include <QLineEdit>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Esc asks the work to stop but the wait lasts until the worker says it has
// ended; keys and clicks meanwhile reach no window.
TEST(WorkWaitTest, EscCancelsAndTheWaitEndsWithTheWork)
{
    QLineEdit edit;
    edit.show();
    std::atomic<bool> bStop { false };
    int nCancels = 0;
    QTimer::singleShot(100, &edit, [&edit] {
        QTest::keyClicks(&edit, QStringLiteral("ab"));
        QTest::keyClick(&edit, Qt::Key_Escape);
    });
    std::thread worker;
    const bool bDone = WaitForWorkWithEscape(
        [&](std::function<void()> Done) {
            worker = std::thread([&bStop, Done] {
                for (int i = 0; i < 1000 && !bStop.load(); ++i)
                    QThread::msleep(5);
                QThread::msleep(100);
                Done();
            });
        },
        [&] {
            ++nCancels;
            bStop = true;
        });
    worker.join();
    EXPECT_TRUE(bDone);
    EXPECT_EQ(nCancels, 1);
    EXPECT_TRUE(edit.text().isEmpty());
}

// When Esc ends the wait at once, the worker's later "done" finds no loop and
// does nothing; the next waits still last until their own work is done.
TEST(WorkWaitTest, ADoneAfterAnEscapedWaitIsHarmless)
{
    QLineEdit edit;
    edit.show();
    QTimer::singleShot(100, &edit, [&edit] { QTest::keyClick(&edit, Qt::Key_Escape); });
    std::function<void()> late;
    EXPECT_FALSE(WaitForWorkWithEscape([&](std::function<void()> Done) { late = std::move(Done); }, {},
        wwoEscapeEnds | wwoHoldSockets));
    std::thread worker(late);
    worker.join();
    QTest::qWait(20);

    std::thread next;
    EXPECT_TRUE(WaitForWorkWithEscape(
        [&](std::function<void()> Done) {
            next = std::thread([Done] {
                QThread::msleep(100);
                Done();
            });
        },
        {}));
    next.join();
    EXPECT_TRUE(WaitForWorkWithEscape([](std::function<void()> Done) { Done(); }, {}));
}

} // namespace
