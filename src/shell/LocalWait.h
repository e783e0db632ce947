#pragma once

#include <functional>

// Waits on the main thread for work running elsewhere while the program's
// events keep flowing: timers fire, windows repaint and commands run. Esc
// pressed in any window of the program asks the wait to cancel.
enum TLocalWaitResult
{
    lwrDone,
    lwrCancelled,
    lwrTimeout,
};

// Serves the main thread's events until Done answers true (checked at least
// every 10 ms), CancelRequested answers true or Esc is pressed (cancelled),
// or nTimeoutMs have passed (negative: no limit).
TLocalWaitResult LocalWait(const std::function<bool()> &Done, const std::function<bool()> &CancelRequested = {},
    int nTimeoutMs = -1);

// True while a LocalWait serves events (the main window's close then first
// cancels it).
bool LocalWaitRunning();
// Cancels every LocalWait running now, as Esc would; waits begun later are
// not touched.
void CancelLocalWaits();

// Runs Work on a thread of its own and waits for it with LocalWait, without a
// time limit. Esc (or CancelRequested) calls OnCancel once, which must make
// Work end soon (by cancelling its statement); the wait goes on until Work has
// ended. Work's failure is raised here; a cancelled wait ends in a silent
// abort once Work has ended, whatever the cancel made of Work.
void RunWithLocalWait(const std::function<void()> &Work, const std::function<void()> &OnCancel,
    const std::function<bool()> &CancelRequested = {});
