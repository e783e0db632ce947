#include "sql/editor/WorkWait.h"

#include "core/MainThreadWait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QPointer>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// Keeps user input away from every window while the loop waits and hands
// it on, in order, once the wait is over: a key typed or a button clicked
// meanwhile is late, never lost. Esc cancels instead.
class TInputHolder : public QObject
{
public:
    explicit TInputHolder(std::function<void()> Cancel)
        : m_Cancel(std::move(Cancel))
    {
    }

    // Posts what was held to the receivers still alive; the event loop
    // delivers it after the code that waited has gone on.
    void Release()
    {
        for (auto &[Receiver, Event] : m_Held)
            if (Receiver)
                QCoreApplication::postEvent(Receiver, Event.release());
        m_Held.clear();
    }

protected:
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override
    {
        switch (pEvent->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent *>(pEvent)->key() == Qt::Key_Escape) {
                if (m_Cancel)
                    m_Cancel();
                return true;
            }
            return Hold(pWatched, *pEvent);
        case QEvent::KeyRelease:
            if (static_cast<QKeyEvent *>(pEvent)->key() == Qt::Key_Escape)
                return true;
            return Hold(pWatched, *pEvent);
        case QEvent::ShortcutOverride:
            // Esc must arrive as a key press, whatever shortcut it has;
            // other keys go the usual way, to a shortcut that is then held.
            if (static_cast<QKeyEvent *>(pEvent)->key() == Qt::Key_Escape) {
                pEvent->accept();
                return true;
            }
            return false;
        case QEvent::MouseMove:
            // Hovering is of no use later; a drag is.
            if (static_cast<QMouseEvent *>(pEvent)->buttons() == Qt::NoButton)
                return true;
            return Hold(pWatched, *pEvent);
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::InputMethod:
            return Hold(pWatched, *pEvent);
        case QEvent::Close:
            return true;
        default:
            return false;
        }
    }

private:
    bool Hold(QObject *pReceiver, const QEvent &Event)
    {
        m_Held.emplace_back(QPointer<QObject>(pReceiver), std::unique_ptr<QEvent>(Event.clone()));
        return true;
    }

    std::function<void()> m_Cancel;
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> m_Held;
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
    TInputHolder holder([&] {
        if (Cancel)
            Cancel();
        if (nOptions & wwoEscapeEnds)
            loop.quit();
    });
    {
        const std::lock_guard lock(shared->Mutex);
        shared->pLoop = &loop;
    }
    QCoreApplication::instance()->installEventFilter(&holder);
    Arm([shared] {
        const std::lock_guard lock(shared->Mutex);
        shared->bDone = true;
        if (shared->pLoop)
            QMetaObject::invokeMethod(shared->pLoop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    if (!isDone())
        loop.exec(nOptions & wwoHoldSockets ? QEventLoop::ExcludeSocketNotifiers : QEventLoop::AllEvents);
    QCoreApplication::instance()->removeEventFilter(&holder);
    holder.Release();
    {
        const std::lock_guard lock(shared->Mutex);
        shared->pLoop = nullptr;
    }
    return isDone();
}
