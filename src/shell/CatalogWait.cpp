#include "shell/CatalogWait.h"

#include "core/MainThreadWait.h"
#include "core/VelqError.h"
#include "db/connection/KqExConnection.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>

#include <atomic>
#include <exception>
#include <memory>
#include <thread>

namespace {

struct TWorkState
{
    std::function<void()> Work;
    std::exception_ptr Error;
    std::atomic<bool> bDone { false };
    TKqBusyReservation Reservation;
};

// Holds back user input during the wait; Esc ends it as cancelled.
class TInputBlocker : public QObject
{
public:
    explicit TInputBlocker(QEventLoop &Loop) : m_Loop(Loop) { }
    bool bCancelled = false;

protected:
    bool eventFilter(QObject *, QEvent *pEvent) override
    {
        switch (pEvent->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent *>(pEvent)->key() == Qt::Key_Escape) {
                bCancelled = true;
                m_Loop.quit();
            }
            return true;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::Close:
            return true;
        default:
            return false;
        }
    }

private:
    QEventLoop &m_Loop;
};

} // namespace

void WaitForCatalogWork(TKqExConnection &Connection, const std::function<void()> &Work)
{
    auto state = std::make_shared<TWorkState>();
    state->Work = Work;
    state->Reservation = Connection.ReserveBusy();
    TKqBusyState &busy = Connection.BusyState();
    const quint64 nToken = state->Reservation.Token();
    std::thread([state, &busy, nToken] {
        {
            const TKqRunScope scope(busy, nToken);
            try {
                state->Work();
            } catch (...) {
                state->Error = std::current_exception();
            }
        }
        state->Reservation.Release();
        state->bDone.store(true);
    }).detach();

    const TMainThreadWaitScope waiting;
    QEventLoop loop;
    TInputBlocker blocker(loop);
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (state->bDone.load())
            loop.quit();
    });
    QCoreApplication::instance()->installEventFilter(&blocker);
    poll.start();
    if (!state->bDone.load())
        loop.exec(QEventLoop::ExcludeSocketNotifiers);
    QCoreApplication::instance()->removeEventFilter(&blocker);

    if (!state->bDone.load()) {
        Connection.CancelAsyncSql();
        throw EVelqAbort();
    }
    if (state->Error)
        std::rethrow_exception(state->Error);
}
