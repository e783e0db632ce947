#pragma once

#include <functional>

// Waits on the main thread for work that runs on a worker: Arm receives the
// action the worker calls (from its thread) once the work has ended, or calls
// it at once. Meanwhile a local event loop keeps painting and firing timers
// but takes no user input, except Esc, which calls Cancel (the work should
// then end soon). Returns once the action was called.
void WaitForWorkWithEscape(const std::function<void(std::function<void()>)> &Arm, const std::function<void()> &Cancel);
