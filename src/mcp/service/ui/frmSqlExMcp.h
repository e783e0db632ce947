#pragma once

#include "mcp/service/VelqMcpService.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TfrmER;
class TfrmKqMdiClientBase;
class TfrmSqlEx;
class TKqExConnection;

// The main window's side of the MCP service: the handlers of the pipe
// methods that reach windows, editors and connections, the checks they
// share, and the start, stop and option handling of the service. Every
// method runs on the main thread.
class TfrmSqlExMcp
{
public:
    explicit TfrmSqlExMcp(TfrmSqlEx &Main);
    ~TfrmSqlExMcp();
    TfrmSqlExMcp(const TfrmSqlExMcp &) = delete;
    TfrmSqlExMcp &operator=(const TfrmSqlExMcp &) = delete;

    // Raises EVelqMcpBusyError while the program closes, a modal dialog is
    // open or an operation holds the MCP block.
    void CheckMcpAvailable() const;
    // The connected, idle connection of the definition name; raises
    // otherwise.
    TKqExConnection &GetMcpConnection(const QString &sConnection) const;
    // Of the active document window: its connection's definition name and
    // its window type, empty without one. No check runs.
    QString GetMcpCurrentConnectionName() const;
    QString GetMcpActiveWindowType() const;
    // The active document window with a text editor, the active diagram
    // window; raise EVelqMcpWindowError otherwise.
    TfrmKqMdiClientBase &GetMcpTextWindow() const;
    TfrmER &GetMcpErEditor() const;

    // When the options enable it: hands the handlers to the service and
    // starts it (again: only the handlers change). Raises what the start
    // raised.
    void StartMcpService();
    // Releases the service, which stops it.
    void StopMcpService();
    // After a confirmed options dialog: starts the service (a failure logged
    // and shown, the program goes on) or stops it inside the MCP block.
    void ApplyMcpOption();
    void TouchMcpService();

    // The 21 handlers over this main window.
    TVelqMcpHandlers CreateHandlers();

    // Raises EVelqMcpWindowError unless the text starts with the diagram
    // format's header and holds its [Manager] (or [Document]) section.
    static void CheckErSource(const QString &sText);
    // The connected definition names in the main window's order.
    void CollectActiveConnections(QStringList &ssNames) const;

private:
    TfrmKqMdiClientBase *ActiveDocument() const;
    TKqExConnection *ConnectionOfWindow(TfrmKqMdiClientBase &Window) const;
    // Runs catalog work on the connection's worker under its reservation
    // while the main thread waits.
    static void RunOnConnection(TKqExConnection &Connection, const std::function<void()> &Work);

    void CollectInfo(TVelqMcpInstance &Instance);
    void CollectConnections(QStringList &ssNames, QStringList &ssConnectionStrings, bool bActive);
    void CollectSchemas(const QString &sConnection, QStringList &ssList);
    QString GetCurrentSchema(const QString &sConnection);
    void CollectConnectionInfo(const QString &sConnection, TVelqMcpConnectionInfo &Info);
    QString OpenSqlEditor(const QString &sConnection, const QString &sSql);
    QString GetActiveWindowText();
    void SetActiveWindowText(const QString &sText);
    QString GetErSource();
    void SetErSource(const QString &sText, bool bPatch);
    void CollectTables(const QString &sConnection, const QString &sSchema, TVelqMcpTableInfoList &List);
    void CollectColumns(
        const QString &sConnection, const QString &sSchema, const QString &sTable, TVelqMcpColumnInfoList &List);
    void CollectIndexes(
        const QString &sConnection, const QString &sSchema, const QString &sTable, TVelqMcpIndexInfoList &List);
    void CollectForeignKeys(
        const QString &sConnection, const QString &sSchema, const QString &sTable, TVelqMcpForeignKeyInfoList &List);
    void CollectExplain(const QString &sConnection, const QString &sSql, TVelqMcpExplainNodeList &Nodes);
    void CollectSqlError(TVelqMcpSqlErrorInfo &Info);
    void StartSql(TVelqMcpSqlExecution &Execution);

    TfrmSqlEx &m_Main;
    bool m_bStarted = false;
};

// Registers the MCP service's controls with the main window: it then starts
// the service at its start-up, follows the options, marks its activations
// and stops the service when it goes.
void RegisterMcpService(TfrmSqlEx &Main);
