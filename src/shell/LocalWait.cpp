/*
 * Keeps the main thread serving events while it waits for a condition or a worker thread.
 * LocalWait tests its conditions from a timer inside a nested event loop; RunWithLocalWait starts
 * the thread, repeats LocalWait until the work has ended and then joins it. Waits can nest, so the
 * running count and the cancel generation are shared by them all.
 */
#include "shell/LocalWait.h"

#include "core/MainThreadWait.h"
#include "core/VelqError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>

#include <atomic>
#include <exception>
#include <thread>

namespace {

// Notices Esc anywhere in the program while a wait runs, and swallows it.
class TEscapeFilter : public QObject
{
public:
    TEscapeFilter() { QCoreApplication::instance()->installEventFilter(this); }
    ~TEscapeFilter() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool bPressed = false;

protected:
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override
    {
        if (pEvent->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(pEvent)->key() == Qt::Key_Escape) {
            bPressed = true;
            // The filter installed last is asked first, so with nested waits one Esc reaches the
            // innermost wait only.
            return true;
        }
        return QObject::eventFilter(pWatched, pEvent);
    }
};

// Waits running now, and a generation number each wait compares with the
// one it began in: CancelLocalWaits moves it on. Main thread only.
int g_nRunningWaits = 0;
quint64 g_nCancelGeneration = 0;

} // namespace

bool LocalWaitRunning()
{
    return g_nRunningWaits > 0;
}

void CancelLocalWaits()
{
    ++g_nCancelGeneration;
}

TLocalWaitResult LocalWait(
    const std::function<bool()> &Done, const std::function<bool()> &CancelRequested, int nTimeoutMs)
{
    const TMainThreadWaitScope waiting;
    TEscapeFilter escape;
    const quint64 nGeneration = g_nCancelGeneration;
    struct TRunning
    {
        TRunning() { ++g_nRunningWaits; }
        ~TRunning() { --g_nRunningWaits; }
    } running;
    QElapsedTimer elapsed;
    elapsed.start();
    QEventLoop loop;
    QTimer poll;
    TLocalWaitResult result = lwrDone;
    const auto check = [&] {
        // Done is asked first, so finished work wins over a cancel or timeout seen in the same
        // round. A limit of 0 times out at the first check unless one of the others applies.
        if (Done()) {
            result = lwrDone;
        } else if (escape.bPressed || nGeneration != g_nCancelGeneration || (CancelRequested && CancelRequested())) {
            result = lwrCancelled;
        } else if (nTimeoutMs >= 0 && elapsed.elapsed() >= nTimeoutMs) {
            result = lwrTimeout;
        } else {
            return false;
        }
        loop.quit();
        return true;
    };
    // Tested before the loop starts, because a quit before exec has no effect on it.
    if (check())
        return result;
    QObject::connect(&poll, &QTimer::timeout, &loop, check);
    poll.start(10);
    loop.exec(QEventLoop::AllEvents);
    return result;
}

void RunWithLocalWait(
    const std::function<void()> &Work, const std::function<void()> &OnCancel, const std::function<bool()> &CancelRequested)
{
    std::atomic<bool> bDone { false };
    std::exception_ptr error;
    std::thread worker([&] {
        try {
            Work();
        } catch (...) {
            error = std::current_exception();
        }
        bDone.store(true);
    });
    bool bCancelled = false;
    // After a cancel the wait starts again without CancelRequested; one that keeps answering true
    // would otherwise end each new wait at once. Another Esc only restarts the wait, as bCancelled
    // holds OnCancel to one call.
    while (LocalWait([&] { return bDone.load(); }, bCancelled ? std::function<bool()>() : CancelRequested)
        == lwrCancelled) {
        if (!bCancelled && OnCancel)
            OnCancel();
        bCancelled = true;
    }
    worker.join();
    // A statement stopped by the cancel fails; the user asked for that.
    if (bCancelled)
        throw EVelqAbort();
    if (error)
        std::rethrow_exception(error);
}
