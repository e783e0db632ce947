#pragma once

#include <QList>

#include <atomic>
#include <functional>

class QPushButton;
class QWidget;

// Runs a catalog read on a worker while the dialog waits in a local event
// loop: the widgets of Busy are disabled and the Cancel button shown; the
// button or Esc sets bCancel, which the read checks before each table.
// bRunning is on meanwhile, so the dialog can refuse to close. False when
// the read was cancelled (its answer is to be dropped); the read's failure
// is raised.
bool RunCancellableRead(const QList<QWidget *> &Busy, QPushButton &Cancel, std::atomic<bool> &bCancel,
    bool &bRunning, const std::function<void()> &Read);
