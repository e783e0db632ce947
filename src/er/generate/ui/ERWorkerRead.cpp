/*
 * Runs a long read while keeping the dialog's widgets, cancel flag and running flag in step, and
 * undoes that on each way out.
 */
#include "er/generate/ui/ERWorkerRead.h"

#include "core/VelqError.h"
#include "shell/LocalWait.h"

#include <QPushButton>

bool RunCancellableRead(const QList<QWidget *> &Busy, QPushButton &Cancel, std::atomic<bool> &bCancel,
    bool &bRunning, const std::function<void()> &Read)
{
    bCancel = false;
    bRunning = true;
    for (QWidget *pWidget : Busy)
        pWidget->setEnabled(false);
    Cancel.setVisible(true);
    // Disconnected in Restore, or repeated runs would pile up handlers on the same button.
    const QMetaObject::Connection Clicked = QObject::connect(&Cancel, &QPushButton::clicked, [&bCancel] { bCancel = true; });
    const auto Restore = [&] {
        QObject::disconnect(Clicked);
        Cancel.setVisible(false);
        for (QWidget *pWidget : Busy)
            pWidget->setEnabled(true);
        bRunning = false;
    };
    try {
        RunWithLocalWait(Read, [&bCancel] { bCancel = true; }, [&bCancel] { return bCancel.load(); });
    } catch (const EVelqAbort &) {
        Restore();
        return false;
    } catch (...) {
        Restore();
        throw;
    }
    Restore();
    // A read may finish normally after Cancel was pressed; that still counts as cancelled.
    return !bCancel;
}
