#include "sql/editor/WorkWait.h"

#include "core/MainThreadWait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QObject>

#include <memory>
#include <mutex>

namespace {

// Keeps user input away from every window while the loop waits; Esc cancels.
class TInputBlocker : public QObject
{
public:
    explicit TInputBlocker(std::function<void()> Cancel)
        : m_Cancel(std::move(Cancel))
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *pEvent) override
    {
        switch (pEvent->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent *>(pEvent)->key() == Qt::Key_Escape && m_Cancel)
                m_Cancel();
            return true;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::InputMethod:
        case QEvent::Close:
            return true;
        default:
            return false;
        }
    }

private:
    std::function<void()> m_Cancel;
};

} // namespace

bool WaitForWorkWithEscape(
    const std::function<void(std::function<void()>)> &Arm, const std::function<void()> &Cancel, unsigned nOptions)
{
    // The worker may call the action after this wait is over (a wait that Esc
    // ended), so it reaches the loop only through state it shares, never
    // through this stack frame.
    struct TShared
    {
        std::mutex Mutex;
        QEventLoop *pLoop = nullptr;
        bool bDone = false;
    };
    const auto shared = std::make_shared<TShared>();
    const auto isDone = [&shared] {
        const std::lock_guard lock(shared->Mutex);
        return shared->bDone;
    };

    const TMainThreadWaitScope waiting;
    QEventLoop loop;
    TInputBlocker blocker([&] {
        if (Cancel)
            Cancel();
        if (nOptions & wwoEscapeEnds)
            loop.quit();
    });
    {
        const std::lock_guard lock(shared->Mutex);
        shared->pLoop = &loop;
    }
    QCoreApplication::instance()->installEventFilter(&blocker);
    Arm([shared] {
        const std::lock_guard lock(shared->Mutex);
        shared->bDone = true;
        if (shared->pLoop)
            QMetaObject::invokeMethod(shared->pLoop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    if (!isDone())
        loop.exec(nOptions & wwoHoldSockets ? QEventLoop::ExcludeSocketNotifiers : QEventLoop::AllEvents);
    QCoreApplication::instance()->removeEventFilter(&blocker);
    {
        const std::lock_guard lock(shared->Mutex);
        shared->pLoop = nullptr;
    }
    return isDone();
}
