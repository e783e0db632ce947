#pragma once

#include <functional>

class TKqExConnection;

// Runs catalog work of a connection on a worker thread while the calling
// (user-interface) thread waits in a local event loop: windows paint and
// timers run, but keyboard and mouse input is held back until the wait ends
// (see WaitForWorkWithEscape), except Esc, which cancels. The work runs under the connection's busy reservation, so no
// other statement reaches the connection meanwhile.
//
// A cancelled wait asks the connection to cancel its statement, leaves the
// worker to finish on its own (its answer is dropped: Work must own what it
// writes, e.g. through a shared pointer) and raises the silent abort. An
// error of the work is raised here; a connection already busy raises the
// busy error without running anything.
void WaitForCatalogWork(TKqExConnection &Connection, const std::function<void()> &Work);
