#pragma once

#include <functional>

// Runs the work of a Qt slot or event handler so that no exception leaves
// it: a silent abort (EVelqAbort) ends it quietly; any other failure is shown
// through AppMessageBox on the main thread and logged on any other thread.
// Returns true when the work ran to its end.
bool GuardHandler(const std::function<void()> &work);
