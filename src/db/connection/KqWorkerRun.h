#pragma once

#include <functional>

class TKqBusyReservation;
class TKqExConnection;

// A wait on the calling thread for work on a worker, shaped as the main
// window's WaitForWork: Arm hands over the action the worker calls once the
// work has ended; Cancel asks the work to end soon.
using TKqWorkWait
    = std::function<void(const std::function<void(std::function<void()>)> &Arm, const std::function<void()> &Cancel)>;

// Runs Work on a worker thread inside the run of Reservation (held on the
// connection) while the main window waits for it (or Wait, when given: a
// dialog whose Cancel button stays live); Cancel is called when the user
// presses Esc and when the wait itself fails (then the failure passes on
// once the worker has ended). Rethrows what Work raised.
void RunReservedOnWorker(TKqExConnection &Connection, const TKqBusyReservation &Reservation,
    const std::function<void()> &Work, const std::function<void()> &Cancel, const TKqWorkWait &Wait = {});
