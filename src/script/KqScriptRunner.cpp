/*
 * Runs a script in its own engine on its own thread and ties that thread to the main one. Run
 * starts Body, which creates the imported objects on the main thread, evaluates the source and
 * reports through signals. Work for the main thread is queued by CallOnMainThread, which blocks
 * until ProcessMainCalls has done it, so whoever waits for the script thread must keep serving
 * that queue. Stop and Body share the engine pointer under m_StopMutex, and the queue has its own
 * mutex.
 */
#include "script/KqScriptRunner.h"

#include "core/Logger.h"
#include "core/VelqError.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJSEngine>
#include <QThread>
#include <QTimer>

namespace KqScript {

namespace {

// Body names the source with this and ErrorLine looks for it in the stack, so both must use the
// same constant.
const QString kScriptFileName = QStringLiteral("velq-script");

// The line of the script where an uncaught error arose: the innermost frame
// of the script itself (host calls pass through the bridge's frames).
int ErrorLine(const QJSValue &Error)
{
    QStringList ssFrames = Error.property(QStringLiteral("stack")).toString().split(QLatin1Char('\n'));
    // A call that overflows the stack fails as its frame is entered, before
    // the engine knows the frame's line: the caller's frame has the line.
    if (Error.property(QStringLiteral("name")).toString() == QLatin1String("RangeError") && ssFrames.size() > 1)
        ssFrames.removeFirst();
    for (const QString &sFrame : std::as_const(ssFrames)) {
        const int nColon = sFrame.lastIndexOf(QLatin1Char(':'));
        if (nColon <= 0 || !QStringView(sFrame).left(nColon).endsWith(kScriptFileName))
            continue;
        bool bOk = false;
        const int nLine = sFrame.mid(nColon + 1).toInt(&bOk);
        if (bOk)
            return nLine;
    }
    return Error.property(QStringLiteral("lineNumber")).toInt();
}

// A host failure or a script's own Error gives its message; the engine's
// errors keep their kind ("ReferenceError: x is not defined").
QString ErrorText(const QJSValue &Error)
{
    if (Error.isError() && Error.property(QStringLiteral("name")).toString() == QLatin1String("Error"))
        return Error.property(QStringLiteral("message")).toString();
    return Error.toString();
}

} // namespace

TKqScriptRunner::TKqScriptRunner(QObject *pParent) : QObject(pParent) { }

// Stop comes before the join, which would otherwise last until the script ended by itself. After a
// finished run Stop returns at once and the join only collects the thread.
TKqScriptRunner::~TKqScriptRunner()
{
    if (!m_Thread)
        return;
    Stop();
    JoinThread();
}

// Body walks this list on the script thread without a lock, so imports may change only while no
// run is going.
void TKqScriptRunner::ImportObject(const QString &sName, TImportFactory Factory)
{
    m_lstImports.push_back({ sName, std::move(Factory) });
}

// A plain wait could hang, as the script thread may itself be blocked in CallOnMainThread. Waiting
// in slices of 10 ms lets its calls be served in between. Needs m_Thread to be set.
void TKqScriptRunner::JoinThread()
{
    while (!m_Thread->wait(QDeadlineTimer(10)))
        ProcessMainCalls();
    ProcessMainCalls();
    m_Thread.reset();
}

void TKqScriptRunner::Run(const QString &sSource)
{
    if (m_bRunning.load())
        throw EVelqError(QStringLiteral("現在スクリプトを実行中です。"));
    // The thread of the previous run is kept after its end, and is collected here before its
    // pointer is replaced.
    if (m_Thread)
        JoinThread();
    m_bStop.store(false);
    m_bRunning.store(true);
    // m_bRunning is already set, so a Stop made by an OnRun handler counts: Body finds m_bStop and
    // interrupts the engine before evaluating.
    emit OnRun();
    m_Thread.reset(QThread::create([this, sSource] { Body(sSource); }));
    // Deep recursion ends in the engine's own range error, well inside this.
    m_Thread->setStackSize(16 * 1024 * 1024);
    m_Thread->start();
}

void TKqScriptRunner::Stop()
{
    if (!m_bRunning.load())
        return;
    // Set before the lock is taken, while Body publishes its engine under the lock and then reads
    // the flag. So either Stop sees the engine or Body sees the flag, and no stop is lost.
    m_bStop.store(true);
    std::function<void()> cancel;
    {
        const std::lock_guard lock(m_StopMutex);
        if (m_pEngine)
            m_pEngine->setInterrupted(true);
        // Copied so that it runs outside the lock; the script thread can replace its handler
        // meanwhile without waiting for the cancel.
        cancel = m_CancelHandler;
    }
    if (cancel) {
        try {
            cancel();
        } catch (const std::exception &e) {
            GlobalLogger().WriteError(QStringLiteral("script stop: ") + QString::fromUtf8(e.what()));
        }
    }
}

bool TKqScriptRunner::WaitForDone(int nMilliseconds)
{
    if (m_bRunning.load()) {
        // The run's calls and its done signal arrive as events of this loop.
        QEventLoop loop;
        const QMetaObject::Connection done = connect(this, &TKqScriptRunner::OnDone, &loop, &QEventLoop::quit);
        QTimer::singleShot(nMilliseconds, &loop, &QEventLoop::quit);
        // Checked again after connecting: a run that ended in between may have sent OnDone too
        // early for this loop, which would then sit out the whole timeout.
        if (m_bRunning.load())
            loop.exec();
        disconnect(done);
        if (m_bRunning.load())
            return false;
    }
    // The done signal and the output before it are queued for this thread.
    QCoreApplication::processEvents();
    return true;
}

void TKqScriptRunner::SetCancelHandler(std::function<void()> Handler)
{
    const std::lock_guard lock(m_StopMutex);
    m_CancelHandler = std::move(Handler);
}

// For the script thread only: on the main thread it would wait for an event that the same thread
// has to deliver.
void TKqScriptRunner::CallOnMainThread(const std::function<void()> &Work)
{
    auto call = std::make_shared<TMainCall>();
    // A bare pointer is enough, because this method does not return before the work is done.
    call->pWork = &Work;
    {
        const std::lock_guard lock(m_CallMutex);
        m_lstCalls.push_back(call);
    }
    QMetaObject::invokeMethod(this, &TKqScriptRunner::ProcessMainCalls, Qt::QueuedConnection);
    std::unique_lock lock(m_CallMutex);
    // notify_all wakes each waiter, so the call's own flag decides, not the wake-up.
    m_CallDone.wait(lock, [&] { return call->bDone; });
    // A failure on the main thread continues here, as if the work had run on the script thread.
    if (call->Error)
        std::rethrow_exception(call->Error);
}

void TKqScriptRunner::ProcessMainCalls()
{
    for (;;) {
        std::shared_ptr<TMainCall> call;
        {
            const std::lock_guard lock(m_CallMutex);
            if (m_lstCalls.empty())
                return;
            // Taken off the queue and run unlocked, so work that leads back into this method
            // neither blocks nor runs twice.
            call = std::move(m_lstCalls.front());
            m_lstCalls.pop_front();
        }
        try {
            (*call->pWork)();
        } catch (...) {
            // Kept for the waiting caller instead of escaping into the event loop. It is stored
            // before bDone is set, so the waiter finds it complete.
            call->Error = std::current_exception();
        }
        {
            const std::lock_guard lock(m_CallMutex);
            call->bDone = true;
        }
        m_CallDone.notify_all();
    }
}

void TKqScriptRunner::Body(const QString &sSource)
{
    SetCurrentScriptRun(this);
    bool bError = false;
    int nLine = 0;
    QString sError;
    {
        QJSEngine engine;
        {
            const std::lock_guard lock(m_StopMutex);
            m_pEngine = &engine;
            if (m_bStop.load())
                engine.setInterrupted(true);
        }
        try {
            TJBridge bridge(engine);
            bridge.InstallConsole([this](const QString &sText) { emit OnStdout(sText); });
            try {
                for (const TImport &import : m_lstImports) {
                    TJObjectPtr object;
                    // Only the factory runs on the main thread; wrapping stays on this one, where
                    // the engine lives.
                    RunOnMainThread([&] { object = import.Factory(); });
                    engine.globalObject().setProperty(import.sName, bridge.Wrap(object));
                }
                const QJSValue result = engine.evaluate(sSource, kScriptFileName, 1);
                // Script errors come back as a value, not as a C++ exception. After a stop the
                // error is the interruption itself and is not reported.
                if (result.isError() && !m_bStop.load()) {
                    bError = true;
                    nLine = ErrorLine(result);
                    sError = ErrorText(result);
                }
            } catch (...) {
                // The bridge is detached on the failing path as well, while it and the engine
                // still exist.
                bridge.Detach();
                throw;
            }
            bridge.Detach();
        } catch (const EVelqAbort &) {
        } catch (const std::exception &e) {
            // A host failure outside the evaluation has no script line, so nLine stays 0.
            bError = !m_bStop.load();
            sError = QString::fromUtf8(e.what());
        }
        {
            // The pointer is cleared under the lock before the engine is destroyed, so Stop cannot
            // interrupt a dead engine.
            const std::lock_guard lock(m_StopMutex);
            m_pEngine = nullptr;
        }
    }
    // Host objects whose script objects the engine let go of.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetCurrentScriptRun(nullptr);
    if (bError)
        emit OnError(nLine, sError);
    // Cleared after OnError and before OnDone, so an OnDone handler may call Run again, which then
    // joins this thread.
    m_bRunning.store(false);
    emit OnDone();
}

} // namespace KqScript
