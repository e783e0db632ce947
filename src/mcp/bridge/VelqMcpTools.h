#pragma once

#include "McpStdioServer.h"
#include "mcp/protocol/McpJson.h"

#include <QString>

// The arguments of one tool call, already checked against the tool's
// parameters.
class TVelqMcpToolArgs
{
public:
    explicit TVelqMcpToolArgs(const TMcpJson &Arguments) : m_Arguments(Arguments) {}
    QString String(const char *szName) const;
    int Integer(const char *szName) const;
    bool Boolean(const char *szName) const;

private:
    const TMcpJson &m_Arguments;
};

// The 29 tools besides the activate tool: the selection tools and one pipe
// call each to the selected instance.
class TVelqMcpInstanceTool
{
public:
    using TToolMethod = QString (TVelqMcpInstanceTool::*)(const TVelqMcpToolArgs &);
    // The method of a tool name, null for a name that is no instance tool.
    static TToolMethod FindMethod(const char *szToolName);

    QString ListInstances(const TVelqMcpToolArgs &);
    QString SelectInstance(const TVelqMcpToolArgs &Args);
    QString CurrentInstance(const TVelqMcpToolArgs &);
    QString InstanceInfo(const TVelqMcpToolArgs &);
    QString CreateConnectionsResult(const TVelqMcpToolArgs &);
    QString CreateActiveConnectionsResult(const TVelqMcpToolArgs &);
    QString CreateActiveWindowTypeResult(const TVelqMcpToolArgs &);
    QString CreateActiveWindowTextResult(const TVelqMcpToolArgs &);
    QString CreateSetActiveWindowTextResult(const TVelqMcpToolArgs &Args);
    QString CreateGetErSourceResult(const TVelqMcpToolArgs &);
    QString CreateSetErSourceResult(const TVelqMcpToolArgs &Args);
    QString CreatePatchErSourceResult(const TVelqMcpToolArgs &Args);
    QString CreateReadKqerSpecificationResult(const TVelqMcpToolArgs &);
    QString CreateReadManualResult(const TVelqMcpToolArgs &);
    QString CreateCurrentConnectionResult(const TVelqMcpToolArgs &);
    QString CreateConnectionInfoResult(const TVelqMcpToolArgs &Args);
    QString CreateOpenSqlEditorResult(const TVelqMcpToolArgs &Args);
    QString CreateSchemasResult(const TVelqMcpToolArgs &Args);
    QString CreateCurrentSchemaResult(const TVelqMcpToolArgs &Args);
    QString CreateTableListResult(const TVelqMcpToolArgs &Args);
    QString CreateTableColumnListResult(const TVelqMcpToolArgs &Args);
    QString CreateIndexListResult(const TVelqMcpToolArgs &Args);
    QString CreateForeignKeyListResult(const TVelqMcpToolArgs &Args);
    QString CreateExplainResult(const TVelqMcpToolArgs &Args);
    QString CreateSqlErrorResult(const TVelqMcpToolArgs &);
    QString CreateExecuteSqlResult(const TVelqMcpToolArgs &Args);
    QString CreateFetchRowsResult(const TVelqMcpToolArgs &Args);
    QString CreateBenchmarkSqlResult(const TVelqMcpToolArgs &Args);
    QString CreateCompareResultsResult(const TVelqMcpToolArgs &Args);

    // Hunks, added and removed lines of a unified diff.
    struct TPatchCounts
    {
        int nHunks = 0;
        int nAdded = 0;
        int nRemoved = 0;
    };
    static TPatchCounts CountPatch(const QString &sPatch);

private:
    // One call to the selected instance.
    TMcpJson Call(const QString &sMethod, const TMcpJson &Params, quint32 nTimeout);
    QString ReadDocument(const QString &sFileName, const QString &sMethod, const QString &sMissingFormat);
};

// Whether the tool list offers the activate tool alone. Process-wide.
class TVelqMcpToolGate
{
public:
    static void SetEnabled(bool bEnabled);
    static void HideDeferredTools(TMCPToolsConfig &ToolsConfig);
    // Shows every tool; true only for the call that opened the gate.
    static bool RevealDeferredTools(TMCPToolsConfig &ToolsConfig);
};

// velq_activate: opens the toolset and reports the selection.
class TVelqMcpGateTool
{
public:
    QString Activate();

    TMCPToolsConfig *McpConfig = nullptr;
    TMCPResponseQueue *ResponseQueue = nullptr;
};

class TVelqMcpServerConfigurator
{
public:
    static void ConfigureServer(TMcpStdioServer &JRPCServer);
};
