#pragma once

#include <functional>

class QWidget;
class TKqExConnection;

// Runs work of the connection on its worker while an administration window
// or dialog waits (WaitForCatalogWork: input held, Esc cancels), and shows
// that it waits: a busy cursor at once and, when the server keeps it waiting
// longer (a lock held by another session, say), a note over the window that
// Esc stops the wait. Raises what the wait raises.
void WaitForPanelWork(QWidget &Window, TKqExConnection &Connection, const std::function<void()> &Work);
