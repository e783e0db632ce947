#include "shell/frmSqlEx.h"

#include "core/Logger.h"
#include "core/VelqError.h"
#include "db/connection/KqExConnection.h"
#include "db/vendor/DBVendorOpList.h"
#include "shell/DatabaseTree.h"
#include "shell/KeepAliveThread.h"
#include "shell/frmLogin.h"
#include "ui/components/TabInterface.h"
#include "shell/SqlExConnections.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

// The connections the main window holds and the services around them.

void TfrmSqlEx::CreateConnectionServices()
{
    m_Connections = std::make_unique<TSqlExConnections>();
    m_Connections->ProcessEvents = [] { QCoreApplication::processEvents(); };
    if (m_DatabaseTree)
        m_DatabaseTree->GetConnection = [this](const QString &sDatabase) { return GetConnection(sDatabase); };
    m_Connections->FindNode = [this](const QString &sDatabase) -> ISqlExDatabaseNode * {
        return m_DatabaseTree ? m_DatabaseTree->FindItemDB(sDatabase) : nullptr;
    };
    m_Connections->NodeOfConnection = [this](TKqExConnection *pConnection) -> ISqlExDatabaseNode * {
        const auto it = m_ConnectionDictionay.find(pConnection);
        return it == m_ConnectionDictionay.end() ? nullptr : it->second;
    };
    timerCheckDatabaseConnections = new QTimer(this);
    timerCheckDatabaseConnections->setObjectName(QStringLiteral("timerCheckDatabaseConnections"));
    timerCheckDatabaseConnections->setInterval(10000);
    connect(timerCheckDatabaseConnections, &QTimer::timeout, this, [this] {
        try {
            CheckDatabaseConnections();
        } catch (const std::exception &) {
            // The abort only stops a caller's work; the tick has none.
        }
    });
    timerCheckDatabaseConnections->start();
    timerTryDisposeConnections = new QTimer(this);
    timerTryDisposeConnections->setInterval(10000);
    connect(timerTryDisposeConnections, &QTimer::timeout, this, [this] {
        try {
            TryDisposeConnections();
        } catch (const std::exception &e) {
            // Retried on the next tick.
            GlobalLogger().WriteDebug(QStringLiteral("TryDisposeConnections : ") + QString::fromUtf8(e.what()));
        }
    });
    timerTryDisposeConnections->start();
    // Workers that meet a database error ask for the check too: it runs on
    // the main thread, where the lists live.
    TKqExConnection::SetConnectionCheckHandler([this] {
        if (QThread::currentThread() == thread()) {
            CheckDatabaseConnections();
            return;
        }
        QMetaObject::invokeMethod(
            this,
            [this] {
                try {
                    CheckDatabaseConnections();
                } catch (const std::exception &) {
                    // Nothing of the worker's caller is left to stop.
                }
            },
            Qt::QueuedConnection);
    });
}

void TfrmSqlEx::StartKeepAliveThread()
{
    m_KeepAliveThread = std::make_unique<TKeepAliveThread>([this] {
        return m_Connections ? m_Connections->Snapshot() : TKeepAliveThread::TConnectionSnapshot();
    });
    m_KeepAliveThread->start();
}

void TfrmSqlEx::StopKeepAliveThread(bool bServeEvents)
{
    if (!m_KeepAliveThread)
        return;
    m_KeepAliveThread->Terminate();
    // The close serves events meanwhile (about 2 seconds); the destruction
    // never does, since the thread needs none to end (it gives up a pending
    // copy of the list) and a half-destroyed window must not be served.
    for (int i = 0; bServeEvents && i < 200 && !m_KeepAliveThread->isFinished(); ++i) {
        QCoreApplication::processEvents();
        m_KeepAliveThread->wait(10);
    }
    if (!m_KeepAliveThread->wait(bServeEvents ? 0 : 2000)) {
        GlobalLogger().WriteError(QStringLiteral("Keep-aliveスレッドが終了しません。"));
        // Never freed while it runs.
        m_KeepAliveThread->wait();
    }
    m_KeepAliveThread.reset();
}

void TfrmSqlEx::DestroyConnectionServices()
{
    TKqExConnection::SetConnectionCheckHandler({});
    StopKeepAliveThread();
    if (!m_Connections)
        return;
    TSqlExConnections::TSnapshot connections = m_Connections->Snapshot();
    const TSqlExConnections::TSnapshot &disposing = m_Connections->DisposingConnections();
    connections.insert(connections.end(), disposing.begin(), disposing.end());
    for (const auto &connection : connections) {
        try {
            // A statement still running (an MCP run holds its own reference)
            // is stopped, and its connection disconnects when it is let go.
            if (connection->IsBusySql() || connection->IsBusySqlThread()) {
                connection->CancelAsyncSql();
                connection->SetDisposing(true);
            } else if (connection->Connected()) {
                // The close has disconnected them already, as a rule.
                connection->Disconnect();
            }
        } catch (const std::exception &e) {
            GlobalLogger().WriteDebug(QString::fromUtf8(e.what()));
        }
    }
    m_Connections.reset();
}

TKqExConnection *TfrmSqlEx::GetConnection(const QString &sDatabase) const
{
    return m_Connections ? m_Connections->GetConnection(sDatabase) : nullptr;
}

bool TfrmSqlEx::OpenDatabase(const QString &sDatabase, bool bLoginForm, bool bSelectTreeNode,
    const QString &sAsUserName, const QString &sAsPassword)
{
    if (!m_Connections->OpenDatabase(sDatabase, bLoginForm, sAsUserName, sAsPassword))
        return false;
    if (bSelectTreeNode && m_Connections->FindNode)
        if (ISqlExDatabaseNode *pNode = m_Connections->FindNode(sDatabase))
            pNode->SelectNode();
    return true;
}

void TfrmSqlEx::BeginTrans(const QString &sDatabaseName)
{
    m_Connections->BeginTrans(sDatabaseName);
}

void TfrmSqlEx::RollbackTrans(const QString &sDatabaseName)
{
    m_Connections->RollbackTrans(sDatabaseName);
}

void TfrmSqlEx::CommitTrans(const QString &sDatabaseName)
{
    m_Connections->CommitTrans(sDatabaseName);
}

void TfrmSqlEx::CheckDatabaseConnections()
{
    if (m_Connections)
        m_Connections->CheckDatabaseConnections();
}

void TfrmSqlEx::TryDisposeConnections()
{
    if (m_Connections)
        m_Connections->TryDisposeConnections();
}

TDBVendorOp *TfrmSqlEx::GetVendorOp(TKqExConnection *Connection) const
{
    if (!Connection || !m_DBVendorOpList)
        return nullptr;
    return m_DBVendorOpList->GetVendorOp(*Connection);
}

void TfrmSqlEx::ConfirmProductionDatabase(TKqExConnection *Connection)
{
    TSqlExConnections::ConfirmProductionDatabase(Connection);
}

void TfrmSqlEx::BeginMcpBlock()
{
    m_Connections->BeginMcpBlock();
}

void TfrmSqlEx::EndMcpBlock()
{
    m_Connections->EndMcpBlock();
}

int TfrmSqlEx::McpBlockCount() const
{
    return m_Connections ? m_Connections->McpBlockCount() : 0;
}

int TfrmSqlEx::ShowEseModal(QDialog *pForm)
{
    BeginMcpBlock();
    struct TEnd
    {
        TfrmSqlEx *pWindow;
        ~TEnd()
        {
            pWindow->EndMcpBlock();
            pWindow->raise();
            pWindow->activateWindow();
        }
    } end { this };
    pForm->setModal(false);
    pForm->show();
    QEventLoop loop;
    connect(pForm, &QDialog::finished, &loop, &QEventLoop::quit);
    // A form may also just hide itself.
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, [&loop, pForm] {
        if (!pForm->isVisible())
            loop.quit();
    });
    poll.start(50);
    if (pForm->isVisible())
        loop.exec();
    return pForm->result();
}

void TfrmSqlEx::AddConnection(const QString &sDatabaseName, std::shared_ptr<TKqExConnection> Connection)
{
    m_Connections->Add(sDatabaseName, std::move(Connection));
    // The active window sees the new connection (an editor lists it).
    if (TfrmKqMdiClientBase *pDocument = ActiveDocument()) {
        try {
            pDocument->FormActivate();
        } catch (const std::exception &e) {
            // The connection stands; the window catches up when activated.
            GlobalLogger().WriteError(QString::fromUtf8(e.what()));
        }
    }
}

int TfrmSqlEx::ShowLoginForm(TfrmLogin &Dialog)
{
    return OnShowLoginForm ? OnShowLoginForm(Dialog) : Dialog.exec();
}

void TfrmSqlEx::RepaintTabs()
{
    tabMDI->update();
}

void TfrmSqlEx::ReleaseConnectionWindows(TKqExConnection &Connection)
{
    for (int i = TabWindowCount() - 1; i >= 0; --i) {
        try {
            if (TfrmKqMdiClientBase *pWindow = TabWindow(i))
                pWindow->ConnectionClosing(Connection);
        } catch (const std::exception &e) {
            GlobalLogger().WriteDebug(QString::fromUtf8(e.what()));
        }
    }
}
