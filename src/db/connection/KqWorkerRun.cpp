/*
 * Runs work on a thread of its own under the reservation's token while the calling thread waits.
 * The mutex guards bDone and wake, by which the worker tells the waiting side that it has ended.
 * The worker is joined on both paths, as it uses locals of this function by reference.
 */
#include "db/connection/KqWorkerRun.h"

#include "core/ShellServices.h"
#include "db/connection/KqExConnection.h"

#include <exception>
#include <mutex>
#include <thread>

void RunReservedOnWorker(TKqExConnection &Connection, const TKqBusyReservation &Reservation,
    const std::function<void()> &Work, const std::function<void()> &Cancel, const TKqWorkWait &Wait)
{
    std::exception_ptr error;
    std::mutex mutex;
    bool bDone = false;
    std::function<void()> wake;
    std::thread worker([&] {
        {
            const TKqRunScope scope(Connection.BusyState(), Reservation.Token());
            try {
                Work();
            } catch (...) {
                error = std::current_exception();
            }
        }
        std::function<void()> notify;
        {
            const std::lock_guard lock(mutex);
            bDone = true;
            // Copied under the lock but called after it, so the wake action never runs with the
            // mutex held.
            notify = wake;
        }
        if (notify)
            notify();
    });
    const auto arm = [&](std::function<void()> Wake) {
        bool bAlreadyDone = false;
        {
            const std::lock_guard lock(mutex);
            wake = Wake;
            // Work may end before the wait arms itself; the worker then found no wake to call, so
            // it is called here.
            bAlreadyDone = bDone;
        }
        if (bAlreadyDone)
            Wake();
    };
    try {
        if (Wait)
            Wait(arm, Cancel);
        else
            ShellServices().MainWindow().WaitForWork(arm, Cancel);
    } catch (...) {
        Cancel();
        worker.join();
        throw;
    }
    worker.join();
    if (error)
        std::rethrow_exception(error);
}
