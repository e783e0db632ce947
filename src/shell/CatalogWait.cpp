/*
 * One shared state block carries the work to a detached thread and its exception back, while the
 * calling thread waits for Done or Esc.
 */
#include "shell/CatalogWait.h"

#include "core/VelqError.h"
#include "db/connection/KqExConnection.h"
#include "sql/editor/WorkWait.h"

#include <exception>
#include <memory>
#include <thread>

namespace {

struct TWorkState
{
    std::function<void()> Work;
    std::exception_ptr Error;
    TKqBusyReservation Reservation;
};

} // namespace

void WaitForCatalogWork(TKqExConnection &Connection, const std::function<void()> &Work)
{
    auto state = std::make_shared<TWorkState>();
    state->Work = Work;
    state->Reservation = Connection.ReserveBusy();
    TKqBusyState &busy = Connection.BusyState();
    const quint64 nToken = state->Reservation.Token();
    const bool bDone = WaitForWorkWithEscape(
        [&](std::function<void()> Done) {
            std::thread([state, &busy, nToken, Done = std::move(Done)] {
                {
                    // The inner block closes the run scope first, so the scope's destructor still
                    // runs under a held reservation; only then is the reservation released and the
                    // waiting thread told.
                    const TKqRunScope scope(busy, nToken);
                    try {
                        state->Work();
                    } catch (...) {
                        state->Error = std::current_exception();
                    }
                }
                state->Reservation.Release();
                Done();
            }).detach();
        },
        {}, wwoEscapeEnds | wwoHoldSockets);
    // On this path state->Error stays unread, as the worker may still be writing it.
    if (!bDone) {
        Connection.CancelAsyncSql();
        throw EVelqAbort();
    }
    if (state->Error)
        std::rethrow_exception(state->Error);
}
