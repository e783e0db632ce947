#pragma once

#include <functional>

class TKqBusyReservation;
class TKqExConnection;

// Runs Work on a worker thread inside the run of Reservation (held on the
// connection) while the main window waits for it; Cancel is called when the
// user presses Esc and when the wait itself fails (then the failure passes on
// once the worker has ended). Rethrows what Work raised.
void RunReservedOnWorker(TKqExConnection &Connection, const TKqBusyReservation &Reservation,
    const std::function<void()> &Work, const std::function<void()> &Cancel);
