#pragma once

#include <QApplication>
#include <QTimer>

#include <functional>

// Runs Act on the modal dialog of type TDialog that Click opens, from a
// timer, as a user would act on it; a dialog still open afterwards is
// cancelled. Returns whether such a dialog opened: a click that opens none
// returns once the polling has run out.
template<class TDialog>
bool DriveModalDialog(const std::function<void()> &Click, const std::function<void(TDialog &)> &Act)
{
    constexpr int kTries = 50;
    bool bSeen = false;
    int nTries = 0;
    std::function<void()> Poll;
    Poll = [&] {
        auto *pDialog = qobject_cast<TDialog *>(QApplication::activeModalWidget());
        if (!pDialog) {
            if (++nTries < kTries)
                QTimer::singleShot(10, Poll);
            return;
        }
        bSeen = true;
        Act(*pDialog);
        if (pDialog->isVisible())
            pDialog->reject();
    };
    QTimer::singleShot(0, Poll);
    Click();
    while (!bSeen && nTries < kTries)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return bSeen;
}
