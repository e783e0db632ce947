#pragma once

#include "core/Colors.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QWidget;
class TDBVendorOp;
class TKqExConnection;
class TfrmLogin;

// What connecting a registered database asks of the main window.
class ISqlExConnectHost
{
public:
    virtual ~ISqlExConnectHost() = default;
    // The parent of the login dialog (none: the dialog stands alone).
    virtual QWidget *ConnectDialogParent() const = 0;
    virtual void BeginMcpBlock() = 0;
    virtual void EndMcpBlock() = 0;
    virtual TDBVendorOp *GetVendorOp(TKqExConnection *Connection) const = 0;
    virtual void SetStatusBarText(int nIdx, const QString &sText) = 0;
    // Lists the new connection under the database name.
    virtual void AddConnection(const QString &sDatabaseName, std::shared_ptr<TKqExConnection> Connection) = 0;
    // Milliseconds a connect is given before it times out.
    virtual int ConnectTimeoutMs() const { return 180000; }
    // Shows the login dialog modally and answers its modal result.
    virtual int ShowLoginForm(TfrmLogin &Dialog);
};

// One connect of a registered database: reads the definition, prepares and
// (when asked) shows the login dialog, rewrites the definition from what the
// user changed, connects on a thread of its own while the main thread's
// events keep flowing, sets the new connection up, saves the changed login
// values and lists the connection with the main window. The tree node runs
// it and then owns the connection.
class TSqlExConnector
{
public:
    struct TRequest
    {
        QString sDatabaseName;
        // An ODBC data source listed automatically, not a registered definition.
        bool bAutoODBC = false;
        bool bLoginForm = true;
        // Another user (and password) for this connect.
        QString sAsUserName;
        QString sAsPassword;
        TColor Color = clNone;
    };
    struct TResult
    {
        std::shared_ptr<TKqExConnection> Connection;
        QString sUserId;
    };

    explicit TSqlExConnector(ISqlExConnectHost &Host);
    ~TSqlExConnector();

    // Milliseconds the connect thread is given: the host's.
    int nTimeoutMs;
    // Shows the dialog modally and answers its modal result: the host's.
    std::function<int(TfrmLogin &Dialog)> ShowLoginForm;
    // Called with true when the background connect starts and with false
    // when it ends, however it ends (the node shows "接続中..." meanwhile).
    std::function<void(bool bConnecting)> OnConnecting;

    // Raises the failure; a cancelled login or a cancelled set-up (Esc) is a
    // silent abort.
    TResult Connect(const TRequest &Request);

    // While the background connect runs: asks it to give up (the connect
    // then raises its cancel message). Any thread.
    void CancelConnect() { m_bCancelRequest = true; }
    bool IsConnecting() const { return m_bConnecting.load(); }

private:
    ISqlExConnectHost &m_Host;
    std::atomic<bool> m_bCancelRequest { false };
    std::atomic<bool> m_bConnecting { false };
};
