/*
 * Runs the start-up steps in order and turns an exception from one into a log entry, a message and
 * a decision on whether to go on. The caller's callbacks carry the effects. The loop itself ends
 * early only through fnStop or a re-raised exception, so a fatal failure stops the run only if
 * fnStop returns true after fnFatal.
 */
#include "shell/StartupSequence.h"

#include "core/Logger.h"
#include "core/VelqError.h"

#include <exception>

namespace {

// The message of the exception being handled; empty for the silent abort.
QString CurrentErrorMessage(bool &bSilent)
{
    bSilent = false;
    try {
        // Raises the exception in flight again to sort it by type, so this may be called only from
        // within a catch block.
        throw;
    } catch (const EVelqAbort &) {
        bSilent = true;
    } catch (const EVelqError &e) {
        return e.Message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

} // namespace

QString StartupStepErrorText(const QString &sName, const QString &sMessage)
{
    return QStringLiteral("起動シーケンス \"%1\" でエラーが発生しました。 :").arg(sName) + sMessage
           + QStringLiteral("\r\r");
}

bool RunStartupSteps(const std::vector<TStartupStep> &steps, const std::function<void(const QString &)> &fnShow,
                     const std::function<void()> &fnFatal, const std::function<bool()> &fnStop)
{
    for (const TStartupStep &step : steps) {
        bool bFailed = false;
        try {
            step.Run();
        } catch (...) {
            bFailed = true;
            bool bSilent = false;
            const QString sMessage = CurrentErrorMessage(bSilent);
            GlobalLogger().WriteError(QStringLiteral("起動シーケンス \"%1\": %2").arg(step.sName, sMessage));
            if (!bSilent)
                fnShow(step.Kind == sskMessageOnly ? sMessage : StartupStepErrorText(step.sName, sMessage));
            // Leaves with the step's own exception; fnStop and the later steps are not reached.
            if (step.Kind == sskRethrow)
                throw;
        }
        if (bFailed && step.Kind == sskFatal)
            fnFatal();
        // A step that ends start-up returns at once, without its end line.
        if (fnStop())
            return false;
        // A failed step that lets start-up go on still gets its end line.
        if (step.Kind != sskNoEndLine)
            GlobalLogger().Write(QStringLiteral("起動シーケンス \"%1\" の終了").arg(step.sName));
    }
    return true;
}
