#include "sql/editor/WorkWait.h"

#include "core/MainThreadWait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QObject>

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

void WaitForWorkWithEscape(const std::function<void(std::function<void()>)> &Arm, const std::function<void()> &Cancel)
{
    const TMainThreadWaitScope waiting;
    QEventLoop loop;
    TInputBlocker blocker(Cancel);
    QCoreApplication::instance()->installEventFilter(&blocker);
    Arm([&loop] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); });
    loop.exec();
    QCoreApplication::instance()->removeEventFilter(&blocker);
}
