#pragma once

#include "script/JBridge.h"
#include "script/JObject.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QJSEngine;
class QThread;

namespace KqScript {

// Runs one script at a time on a thread of its own, in an engine made for
// that run, so the user interface stays live and Stop ends any script, also
// one that never calls anything. The engine knows the built-in objects,
// print and println (output without and with a line break) and the imported
// objects, nothing else.
//
// Made and used on the main thread. Host objects that belong to the main
// thread are reached by blocking calls into it (see TJObject); while a call
// waits on a server, Stop cancels the statement. The run's objects are freed
// once the script no longer reaches them, at the end of the run at the
// latest, before OnDone. Destroying a running runner stops the run and waits
// for it, serving its calls meanwhile.
class TKqScriptRunner : public QObject, private IScriptRun
{
    Q_OBJECT
public:
    // Makes the object a script sees under an imported name; called on the
    // main thread at the start of each run.
    using TImportFactory = std::function<TJObjectPtr()>;

    explicit TKqScriptRunner(QObject *pParent = nullptr);
    ~TKqScriptRunner() override;

    void ImportObject(const QString &sName, TImportFactory Factory);
    void ClearImports() { m_lstImports.clear(); }

    // Starts the script and returns at once (OnRun has been emitted). Raises
    // when a run is going.
    void Run(const QString &sSource);
    // Ends the running script without an error report; a statement it waits
    // for is cancelled at the server.
    void Stop();
    bool IsRunning() const { return m_bRunning.load(); }
    // Serves the run's calls until it has ended or nMilliseconds passed;
    // true when it ended.
    bool WaitForDone(int nMilliseconds);

signals:
    void OnRun();
    void OnDone();
    // A compile or run-time error that ended the script: its line (1-based,
    // 0 when unknown) and text.
    void OnError(int nLine, const QString &sMessage);
    // Text written by print and println.
    void OnStdout(const QString &sText);

private:
    struct TImport
    {
        QString sName;
        TImportFactory Factory;
    };
    struct TMainCall
    {
        const std::function<void()> *pWork = nullptr;
        std::exception_ptr Error;
        bool bDone = false;
    };

    // IScriptRun (script thread)
    void CallOnMainThread(const std::function<void()> &Work) override;
    void SetCancelHandler(std::function<void()> Handler) override;
    bool StopRequested() const override { return m_bStop.load(); }

    void Body(const QString &sSource);
    void ProcessMainCalls();
    void JoinThread();

    std::vector<TImport> m_lstImports;
    std::unique_ptr<QThread> m_Thread;
    std::atomic<bool> m_bRunning { false };
    std::atomic<bool> m_bStop { false };

    // Guards the engine of the run and the cancel handler against Stop.
    std::mutex m_StopMutex;
    QJSEngine *m_pEngine = nullptr;
    std::function<void()> m_CancelHandler;

    std::mutex m_CallMutex;
    std::condition_variable m_CallDone;
    std::deque<std::shared_ptr<TMainCall>> m_lstCalls;
};

} // namespace KqScript
