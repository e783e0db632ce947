/*
 * Runs a callback and turns the exceptions it catches into a false result, reporting those that
 * aren't a silent abort.
 */
#include "core/HandlerGuard.h"

#include "core/AppMessageBox.h"
#include "core/Logger.h"
#include "core/VelqError.h"

#include <QCoreApplication>
#include <QThread>

namespace {

void Report(const QString &sMessage)
{
    const QCoreApplication *pApp = QCoreApplication::instance();
    // Logged on every thread and before the box, so the entry doesn't wait for the user to answer.
    GlobalLogger().WriteError(sMessage);
    if (pApp && QThread::currentThread() == pApp->thread())
        AppMessageBox(sMessage, MB_OK | MB_ICONERROR);
}

} // namespace

bool GuardHandler(const std::function<void()> &work)
{
    try {
        work();
        return true;
    } catch (const EVelqAbort &) {
    } catch (const EVelqError &e) {
        Report(e.Message());
    } catch (const std::exception &e) {
        Report(QString::fromUtf8(e.what()));
    }
    return false;
}
