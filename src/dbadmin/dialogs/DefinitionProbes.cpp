#include "dbadmin/dialogs/DefinitionProbes.h"

#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/KqExConnectionThread.h"

#include <QPointer>
#include <QThread>

#include <atomic>
#include <mutex>

namespace {

std::atomic<int> g_nLiveRuns { 0 };

// Counts a check from its start until every holder let go of it.
struct TLiveRun
{
    TLiveRun() { ++g_nLiveRuns; }
    ~TLiveRun() { --g_nLiveRuns; }
    TLiveRun(const TLiveRun &) = delete;
    TLiveRun &operator=(const TLiveRun &) = delete;
};

} // namespace

// What the main thread and the worker of one check share.
struct TDefinitionProbes::TRun
{
    std::shared_ptr<TLiveRun> Life = std::make_shared<TLiveRun>();
    TProbeWork Work;
    TProbeDone OnDone;
    std::unique_ptr<TKqExConnection> Connection;
    std::unique_ptr<TKqExConnectThread> ConnectThread;
    QThread *pWorker = nullptr;
    // Written by the worker before it ends, read after.
    TProbeResult Result;
    // The worker's connection, for a cancel from the main thread while the
    // work runs; null once the worker frees it.
    std::mutex Mutex;
    TKqExConnection *pWorking = nullptr;
};

TDefinitionProbes::TDefinitionProbes(QObject *pParent)
    : QObject(pParent)
{
}

TDefinitionProbes::~TDefinitionProbes()
{
    AbandonAll();
}

int TDefinitionProbes::LiveRuns()
{
    return g_nLiveRuns.load();
}

quint64 TDefinitionProbes::Start(const QString &sConnectionString, TProbeWork Work, TProbeDone OnDone)
{
    const quint64 nId = ++m_nNextId;
    auto run = std::make_shared<TRun>();
    run->Work = std::move(Work);
    run->OnDone = std::move(OnDone);
    run->Connection = std::make_unique<TKqExConnection>();
    run->Connection->SetConnectionString(sConnectionString);
    run->Connection->SetLoginPrompt(false);
    run->ConnectThread = std::make_unique<TKqExConnectThread>(*run->Connection);
    // The slot holds the check alive until the thread object goes, which an
    // abandoned connect decides on its own.
    connect(run->ConnectThread.get(), &QThread::finished, run->ConnectThread.get(),
        [nId, life = run->Life, pProbes = QPointer<TDefinitionProbes>(this)] {
            if (pProbes)
                pProbes->ConnectFinished(nId);
        });
    m_Runs.emplace(nId, run);
    run->ConnectThread->start();
    return nId;
}

void TDefinitionProbes::ConnectFinished(quint64 nId)
{
    const auto it = m_Runs.find(nId);
    if (it == m_Runs.end() || !it->second->ConnectThread)
        return;
    const std::shared_ptr<TRun> run = it->second;
    run->ConnectThread->wait();
    const QString sError = run->ConnectThread->Error();
    // Not deleted inside its own signal's delivery.
    run->ConnectThread.release()->deleteLater();
    if (!sError.isEmpty()) {
        run->Connection.reset();
        m_Runs.erase(it);
        TProbeResult result;
        result.sError = sError;
        if (run->OnDone)
            run->OnDone(result);
        return;
    }

    // The work and the disconnect both may wait on the network.
    run->Result.bConnected = true;
    run->pWorking = run->Connection.get();
    std::shared_ptr<TKqExConnection> connection(run->Connection.release());
    run->pWorker = QThread::create([run, connection]() mutable {
        try {
            if (run->Work)
                run->Work(*connection, run->Result);
        } catch (const std::exception &e) {
            run->Result.bStepFailed = true;
            run->Result.sStepError = ExceptionMessage(e);
        }
        {
            const std::lock_guard lock(run->Mutex);
            run->pWorking = nullptr;
        }
        connection.reset();
    });
    connect(run->pWorker, &QThread::finished, run->pWorker, &QObject::deleteLater);
    connect(run->pWorker, &QThread::finished, this, [this, nId] { WorkFinished(nId); });
    run->pWorker->start();
}

void TDefinitionProbes::WorkFinished(quint64 nId)
{
    const auto it = m_Runs.find(nId);
    if (it == m_Runs.end())
        return;
    const std::shared_ptr<TRun> run = it->second;
    m_Runs.erase(it);
    if (run->OnDone)
        run->OnDone(run->Result);
}

void TDefinitionProbes::Abandon(quint64 nId)
{
    const auto it = m_Runs.find(nId);
    if (it == m_Runs.end())
        return;
    const std::shared_ptr<TRun> run = it->second;
    m_Runs.erase(it);
    run->OnDone = nullptr;
    if (run->ConnectThread) {
        TKqExConnectThread::Abandon(std::move(run->ConnectThread), std::move(run->Connection));
        return;
    }
    const std::lock_guard lock(run->Mutex);
    if (run->pWorking)
        run->pWorking->CancelAsyncSQLCommand();
}

void TDefinitionProbes::AbandonAll()
{
    while (!m_Runs.empty())
        Abandon(m_Runs.begin()->first);
}
