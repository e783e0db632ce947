#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

// Waits (through the event loop) until a modal window of type T is in front,
// then lets Act answer it. Call before the code that runs the dialog.
template<class T> void WhenModal(std::function<void(T &)> Act, int nTries = 200)
{
    QTimer::singleShot(10, [Act, nTries] {
        auto *pDialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (pDialog && pDialog->isVisible())
            Act(*pDialog);
        else if (nTries > 0)
            WhenModal<T>(Act, nTries - 1);
    });
}
