#pragma once

#include <functional>

// How WaitForWorkWithEscape treats Esc and sockets.
enum TWorkWaitOption : unsigned
{
    wwoNone = 0,
    // Esc also ends the wait at once; the work finishes on its own later.
    wwoEscapeEnds = 1,
    // Socket notifiers wait too, so no network peer is served meanwhile.
    wwoHoldSockets = 2,
};

// Waits on the main thread for work that runs on a worker: Arm receives the
// action the worker calls (from its thread) once the work has ended, or calls
// it at once. Meanwhile a local event loop keeps painting and firing timers
// but hands no user input to any window: keys, clicks and shortcuts are held
// and posted again, in order, when the wait ends (hovering and closing are
// dropped). Esc instead calls Cancel (the work should then end soon). The
// action stays safe to call after the wait has returned.
// Returns true once the action was called, false when the wait ended without
// it (Esc with wwoEscapeEnds, or the application quitting).
bool WaitForWorkWithEscape(const std::function<void(std::function<void()>)> &Arm, const std::function<void()> &Cancel,
    unsigned nOptions = wwoNone);
