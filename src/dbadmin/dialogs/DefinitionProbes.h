#pragma once

#include "dbadmin/dialogs/DefinitionFrame.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>

// The checks a definition dialog runs on the server (test connection, list
// fetches), each on a private connection that is never registered: the
// connect runs on a connect thread, the work after it on a worker, and the
// answer comes back queued to this object's thread, so the dialog never
// waits on the network. An abandoned check hears nothing more: its
// connection is closed and freed on its own thread whenever the driver lets
// go.
class TDefinitionProbes : public QObject
{
    Q_OBJECT
public:
    using TProbeDone = std::function<void(const TProbeResult &Result)>;

    explicit TDefinitionProbes(QObject *pParent = nullptr);
    // Abandons every check still running.
    ~TDefinitionProbes() override;

    // Connects to the definition (never prompting for a login) and runs
    // Work on the open connection; a failure Work raises is the step's
    // failure. OnDone gets the outcome unless the check was abandoned.
    // Returns the check's id.
    quint64 Start(const QString &sConnectionString, TProbeWork Work, TProbeDone OnDone);
    void Abandon(quint64 nId);
    void AbandonAll();
    bool IsRunning(quint64 nId) const { return m_Runs.count(nId) != 0; }
    int RunningCount() const { return int(m_Runs.size()); }

    // Checks of the whole program whose connection is not yet freed,
    // abandoned ones included.
    static int LiveRuns();

private:
    struct TRun;
    void ConnectFinished(quint64 nId);
    void WorkFinished(quint64 nId);

    quint64 m_nNextId = 0;
    std::map<quint64, std::shared_ptr<TRun>> m_Runs;
};
