#include "sql/editor/WorkWait.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// A wait for a worker that sleeps nMilliseconds, then says it is done.
bool WaitForWorkerSleeping(int nMilliseconds)
{
    std::thread worker;
    const bool bDone = WaitForWorkWithEscape(
        [&](std::function<void()> Done) {
            worker = std::thread([Done, nMilliseconds] {
                QThread::msleep(nMilliseconds);
                Done();
            });
        },
        {});
    worker.join();
    return bDone;
}

// Esc asks the work to stop but the wait lasts until the worker says it has
// ended; keys typed meanwhile reach their window only after the wait, in
// order, and Esc is not among them.
TEST(WorkWaitTest, EscCancelsAndKeysTypedMeanwhileArriveAfterTheWait)
{
    QLineEdit edit;
    edit.show();
    std::atomic<bool> bStop { false };
    int nCancels = 0;
    QString sDuringWait;
    QTimer::singleShot(100, &edit, [&] {
        QTest::keyClicks(&edit, QStringLiteral("ab"));
        QTest::keyClick(&edit, Qt::Key_Escape);
        QTest::keyClicks(&edit, QStringLiteral("c"));
        sDuringWait = edit.text();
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
    EXPECT_TRUE(sDuringWait.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(edit.text(), QStringLiteral("abc"));
}

// Clicks and shortcuts of the wait are delivered after it, to the windows
// that were meant; a window gone meanwhile gets nothing.
TEST(WorkWaitTest, ClicksAndShortcutsOfTheWaitFollowIt)
{
    QWidget window;
    auto *pButton = new QPushButton(QStringLiteral("b"), &window);
    auto *pEdit = new QLineEdit(&window);
    QAction action(&window);
    action.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    window.addAction(&action);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    pEdit->setFocus();
    QStringList ssSeen;
    QObject::connect(pButton, &QPushButton::clicked, [&] { ssSeen << QStringLiteral("click"); });
    QObject::connect(&action, &QAction::triggered, [&] { ssSeen << QStringLiteral("shortcut"); });
    auto *pGone = new QLineEdit(&window);
    QTimer::singleShot(50, &window, [&] {
        QTest::mouseClick(pButton, Qt::LeftButton);
        QTest::keyClick(pEdit, Qt::Key_J, Qt::ControlModifier);
        QTest::keyClicks(pGone, QStringLiteral("x"));
        delete pGone;
    });
    EXPECT_TRUE(WaitForWorkerSleeping(200));
    EXPECT_TRUE(ssSeen.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(ssSeen, QStringList({ QStringLiteral("click"), QStringLiteral("shortcut") }));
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

    EXPECT_TRUE(WaitForWorkerSleeping(100));
    EXPECT_TRUE(WaitForWorkWithEscape([](std::function<void()> Done) { Done(); }, {}));
}

} // namespace
