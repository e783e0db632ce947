/*
 * Counts nested wait scopes and runs the installed hook when the count returns to 0. Count and
 * hook are plain globals without a lock, which is why one thread must own them.
 */
#include "core/MainThreadWait.h"

#include "core/Logger.h"

#include <exception>

namespace {

int g_nDepth = 0;
std::function<void()> g_WaitsEnded;

} // namespace

TMainThreadWaitScope::TMainThreadWaitScope()
{
    ++g_nDepth;
}

TMainThreadWaitScope::~TMainThreadWaitScope()
{
    if (--g_nDepth > 0 || !g_WaitsEnded)
        return;
    // A destructor is noexcept by default, so an exception leaving it would end the program.
    try {
        g_WaitsEnded();
    } catch (const std::exception &e) {
        GlobalLogger().WriteError(QStringLiteral("After a wait: ") + QString::fromUtf8(e.what()));
    }
}

int MainThreadWaitDepth()
{
    return g_nDepth;
}

std::function<void()> SetMainThreadWaitsEndedHook(std::function<void()> Hook)
{
    std::function<void()> Previous = std::move(g_WaitsEnded);
    g_WaitsEnded = std::move(Hook);
    return Previous;
}
