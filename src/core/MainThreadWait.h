#pragma once

#include <functional>

// The main thread's local event loops that wait for work (catalog reads,
// statements, workers): how many run now. Services that run calls on the main
// thread hold them while such a wait runs, as a blocked main thread would.
// Main thread only.
class TMainThreadWaitScope
{
public:
    TMainThreadWaitScope();
    ~TMainThreadWaitScope();
    TMainThreadWaitScope(const TMainThreadWaitScope &) = delete;
    TMainThreadWaitScope &operator=(const TMainThreadWaitScope &) = delete;
};

int MainThreadWaitDepth();

// Called each time the last running wait has ended (none: nothing); returns
// the one it replaces.
std::function<void()> SetMainThreadWaitsEndedHook(std::function<void()> Hook);
